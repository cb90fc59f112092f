// Property sheets and wizards: pages from dialog templates under a row of
// tabs (or Back / Next / Finish), run modally.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ce_commctrl.h"

struct _PSP {
    PROPSHEETPAGEW page;
};

namespace {

constexpr int kTabHeight = 24;
constexpr int kButtonRow = 34;
constexpr int kButtonWidth = 70;

struct Page {
    PROPSHEETPAGEW record{};
    CE_DLGTEMPLATE childTemplate{};
    HWND hwnd = nullptr;
    std::u16string title;
};

struct Sheet {
    DWORD flags = 0;
    std::vector<Page> pages;
    int active = -1;
    HWND hwnd = nullptr;
    RECT pageArea{};
    DWORD wizButtons = PSWIZB_NEXT;
    bool Wizard() const { return (flags & PSH_WIZARD) != 0; }
};

const CE_DLGTEMPLATE* TemplateOf(const PROPSHEETPAGEW& p) {
    if (p.dwFlags & PSP_DLGINDIRECT) return p.pResource;
    HRSRC r = FindResourceW(p.hInstance, p.pszTemplate, RT_DIALOG);
    if (!r) return nullptr;
    return static_cast<const CE_DLGTEMPLATE*>(LockResource(LoadResource(p.hInstance, r)));
}

LRESULT NotifyPage(Sheet* s, int i, UINT code) {
    if (i < 0 || i >= int(s->pages.size()) || !s->pages[size_t(i)].hwnd) return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = s->hwnd;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    return SendMessage(s->pages[size_t(i)].hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

RECT TabRect(Sheet* s, int i) {
    RECT rc;
    GetClientRect(s->hwnd, &rc);
    int n = std::max<int>(1, int(s->pages.size()));
    int w = std::max<int>(1, int(rc.right) / n);
    return RECT{i * w, 0, (i + 1) * w, kTabHeight};
}

void UpdateWizardButtons(Sheet* s) {
    if (!s->Wizard()) return;
    EnableWindow(GetDlgItem(s->hwnd, IDC_PS_BACK), (s->wizButtons & PSWIZB_BACK) != 0);
    bool finish = (s->wizButtons & PSWIZB_FINISH) != 0;
    ShowWindow(GetDlgItem(s->hwnd, IDC_PS_NEXT), finish ? SW_HIDE : SW_SHOW);
    EnableWindow(GetDlgItem(s->hwnd, IDC_PS_NEXT), (s->wizButtons & PSWIZB_NEXT) != 0);
    ShowWindow(GetDlgItem(s->hwnd, IDC_PS_FINISH), finish ? SW_SHOW : SW_HIDE);
}

bool Activate(Sheet* s, int i) {
    if (i < 0 || i >= int(s->pages.size()) || i == s->active) return false;
    // The page that goes may keep the sheet on it (a non-zero answer).
    if (s->active >= 0 && NotifyPage(s, s->active, PSN_KILLACTIVE)) return false;
    Page& p = s->pages[size_t(i)];
    if (!p.hwnd) {
        p.hwnd = ce::window::CreateDialogWindow(p.record.hInstance, &p.childTemplate, s->hwnd, nullptr,
                                                p.record.pfnDlgProc, reinterpret_cast<LPARAM>(&p.record));
        if (!p.hwnd) return false;
    }
    if (s->active >= 0 && s->pages[size_t(s->active)].hwnd) ShowWindow(s->pages[size_t(s->active)].hwnd, SW_HIDE);
    s->active = i;
    if (s->Wizard()) {
        s->wizButtons = (i > 0 ? PSWIZB_BACK : 0) | (i + 1 < int(s->pages.size()) ? PSWIZB_NEXT : PSWIZB_FINISH);
        UpdateWizardButtons(s);
    }
    NotifyPage(s, i, PSN_SETACTIVE);
    ShowWindow(p.hwnd, SW_SHOW);
    if (HWND first = GetWindow(p.hwnd, GW_CHILD)) SetFocus(first);
    InvalidateRect(s->hwnd, nullptr, TRUE);
    return true;
}

// Every page made so far gets the code; a non-zero answer stops the round.
bool NotifyAll(Sheet* s, UINT code) {
    for (int i = 0; i < int(s->pages.size()); ++i)
        if (NotifyPage(s, i, code)) return false;
    return true;
}

void Press(Sheet* s, int button) {
    switch (button) {
        case PSBTN_OK:
            if (NotifyPage(s, s->active, PSN_KILLACTIVE) == 0 && NotifyAll(s, PSN_APPLY)) EndDialog(s->hwnd, 1);
            break;
        case PSBTN_APPLYNOW:
            if (NotifyPage(s, s->active, PSN_KILLACTIVE) == 0) NotifyAll(s, PSN_APPLY);
            break;
        case PSBTN_CANCEL:
            NotifyAll(s, PSN_RESET);
            EndDialog(s->hwnd, 0);
            break;
        case PSBTN_BACK:
            if ((s->wizButtons & PSWIZB_BACK) && NotifyPage(s, s->active, PSN_WIZBACK) != -1) Activate(s, s->active - 1);
            break;
        case PSBTN_NEXT:
            if ((s->wizButtons & PSWIZB_NEXT) && NotifyPage(s, s->active, PSN_WIZNEXT) != -1) Activate(s, s->active + 1);
            break;
        case PSBTN_FINISH:
            if (NotifyPage(s, s->active, PSN_WIZFINISH) == 0) EndDialog(s->hwnd, 1);
            break;
    }
}

void PaintTabs(Sheet* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s->hwnd, &ps);
    if (!s->Wizard()) {
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < int(s->pages.size()); ++i) {
            RECT r = TabRect(s, i);
            HBRUSH b = CreateSolidBrush(i == s->active ? RGB(255, 255, 255) : RGB(192, 192, 192));
            FillRect(dc, &r, b);
            DeleteObject(b);
            HBRUSH f = CreateSolidBrush(RGB(0, 0, 0));
            FrameRect(dc, &r, f);
            DeleteObject(f);
            const std::u16string& t = s->pages[size_t(i)].title;
            DrawText(dc, t.c_str(), int(t.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        }
        SelectObject(dc, oldFont);
    }
    EndPaint(s->hwnd, &ps);
}

INT_PTR SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Sheet* s = reinterpret_cast<Sheet*>(GetWindowLongPtr(h, DWL_USER));
    if (msg == WM_INITDIALOG) {
        s = reinterpret_cast<Sheet*>(lp);
        s->hwnd = h;
        SetWindowLongPtr(h, DWL_USER, lp);
        return FALSE;
    }
    if (!s) return FALSE;
    auto answer = [&](LONG_PTR v) {
        SetWindowLongPtr(h, DWL_MSGRESULT, v);
        return TRUE;
    };
    switch (msg) {
        case WM_PAINT:
            PaintTabs(s);
            return TRUE;
        case WM_LBUTTONDOWN: {
            POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
            for (int i = 0; !s->Wizard() && i < int(s->pages.size()); ++i) {
                RECT r = TabRect(s, i);
                if (PtInRect(&r, p)) Activate(s, i);
            }
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case IDOK: Press(s, s->Wizard() ? PSBTN_NEXT : PSBTN_OK); break;
                case IDCANCEL: Press(s, PSBTN_CANCEL); break;
                case IDC_PS_APPLY: Press(s, PSBTN_APPLYNOW); break;
                case IDC_PS_BACK: Press(s, PSBTN_BACK); break;
                case IDC_PS_NEXT: Press(s, PSBTN_NEXT); break;
                case IDC_PS_FINISH: Press(s, PSBTN_FINISH); break;
                default: return FALSE;
            }
            return TRUE;
        case PSM_PRESSBUTTON:
            Press(s, int(wp));
            return TRUE;
        case PSM_SETCURSEL:
            return answer(Activate(s, int(wp)) ? TRUE : FALSE);
        case PSM_SETWIZBUTTONS:
            s->wizButtons = DWORD(lp);
            UpdateWizardButtons(s);
            return TRUE;
        case PSM_GETCURRENTPAGEHWND:
            return answer(s->active >= 0 ? reinterpret_cast<LONG_PTR>(s->pages[size_t(s->active)].hwnd) : 0);
    }
    return FALSE;
}

}  // namespace

extern "C" HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
    if (!page || page->dwSize != sizeof(PROPSHEETPAGEW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* h = new (std::nothrow) _PSP;
    if (!h) return nullptr;
    h->page = *page;
    return h;
}

extern "C" BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    delete page;
    return page ? TRUE : FALSE;
}

extern "C" INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
    if (!header || header->dwSize != sizeof(PROPSHEETHEADERW) || header->nPages == 0 || header->nPages > 64 ||
        !header->ppsp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto sheet = std::make_unique<Sheet>();
    sheet->flags = header->dwFlags;
    // With PSH_PROPSHEETPAGE the header holds the page records themselves,
    // else handles made by CreatePropertySheetPage.
    int w = 0, h = 0;
    for (UINT i = 0; i < header->nPages; ++i) {
        const PROPSHEETPAGEW* rec = (header->dwFlags & PSH_PROPSHEETPAGE) ? &header->ppsp[i]
                                                                          : header->phpage[i] ? &header->phpage[i]->page
                                                                                              : nullptr;
        if (!rec || rec->dwSize != sizeof(PROPSHEETPAGEW)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        const CE_DLGTEMPLATE* tpl = TemplateOf(*rec);
        if (!tpl) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return -1;
        }
        Page p;
        p.record = *rec;
        p.childTemplate = *tpl;
        p.childTemplate.style = (tpl->style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
        p.title = (rec->dwFlags & PSP_USETITLE) && rec->pszTitle ? rec->pszTitle : tpl->caption ? tpl->caption : u"";
        w = std::max(w, tpl->cx);
        h = std::max(h, tpl->cy);
        sheet->pages.push_back(p);
    }
    bool wizard = sheet->Wizard();
    int top = wizard ? 0 : kTabHeight;
    for (Page& p : sheet->pages) p.childTemplate.x = 0, p.childTemplate.y = top;
    int cw = std::min(std::max(w, 4 * (kButtonWidth + 6) + 6), ce::window::kScreenWidth);
    int ch = std::min(top + h + kButtonRow, ce::window::kScreenHeight - 20);
    std::vector<CE_DLGITEM> items;
    auto button = [&](LPCWSTR text, int id, int slot, bool def) {
        int x = cw - (slot + 1) * (kButtonWidth + 6);
        items.push_back(CE_DLGITEM{u"BUTTON", text, DWORD(WS_VISIBLE | WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : 0)), x,
                                   ch - kButtonRow + 4, kButtonWidth, kButtonRow - 8, id, 0});
    };
    if (wizard) {
        button(u"Cancel", IDCANCEL, 0, false);
        button(u"Finish", IDC_PS_FINISH, 1, false);
        button(u"Next >", IDC_PS_NEXT, 1, true);
        button(u"< Back", IDC_PS_BACK, 2, false);
    } else {
        if (!(header->dwFlags & PSH_NOAPPLYNOW)) button(u"Apply", IDC_PS_APPLY, 0, false);
        int k = (header->dwFlags & PSH_NOAPPLYNOW) ? 0 : 1;
        button(u"Cancel", IDCANCEL, k, false);
        button(u"OK", IDOK, k + 1, true);
    }
    std::u16string caption = header->pszCaption ? header->pszCaption : u"";
    if ((header->dwFlags & PSH_PROPTITLE) && !caption.empty()) caption = u"Properties for " + caption;
    CE_DLGTEMPLATE sheetTpl{0, caption.c_str(), DWORD(WS_POPUP | WS_CAPTION), (ce::window::kScreenWidth - cw) / 2, 0,
                            cw, ch, items.data(), int(items.size()), 0};
    HWND parent = header->hwndParent;
    HWND owner = parent;
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    HWND hs = ce::window::CreateDialogWindow(header->hInstance, &sheetTpl, owner, nullptr, SheetProc,
                                             reinterpret_cast<LPARAM>(sheet.get()));
    if (!hs) return -1;
    UINT start = std::min(header->nStartPage, header->nPages - 1);
    if (!Activate(sheet.get(), int(start))) {
        DestroyWindow(hs);
        return -1;
    }
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(hs, PSCB_INITIALIZED, 0);
    bool disabled = owner && IsWindowEnabled(owner);
    if (disabled) EnableWindow(owner, FALSE);
    ShowWindow(hs, SW_SHOW);
    INT_PTR r = ce::window::RunModalLoop(hs, nullptr, nullptr);
    if (disabled) EnableWindow(owner, TRUE);
    if (owner) SetActiveWindow(owner);
    if (IsWindow(hs)) DestroyWindow(hs);
    return r < 0 ? 0 : r;
}
