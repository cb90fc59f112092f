// The status bar and the toolbar of the common controls.
#include <algorithm>
#include <string>
#include <vector>

#include "ce_commctrl.h"
#include "window_internal.h"

namespace {

template <typename T>
T* StateOfBar(HWND h) {
    return reinterpret_cast<T*>(GetWindowLongPtr(h, GWL_USERDATA));
}

HWND NotifyTarget(HWND h) { return GetParent(h); }

void FillColor(HDC dc, const RECT& rc, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &rc, b);
    DeleteObject(b);
}

// Light on the top and left, dark on the bottom and right (raised), or the
// other way round (sunken).
void Edge(HDC dc, const RECT& rc, bool sunken) {
    COLORREF light = RGB(255, 255, 255), dark = RGB(128, 128, 128);
    HPEN a = CreatePen(PS_SOLID, 1, sunken ? dark : light), b = CreatePen(PS_SOLID, 1, sunken ? light : dark);
    HGDIOBJ old = SelectObject(dc, a);
    MoveToEx(dc, rc.left, rc.bottom - 1, nullptr);
    LineTo(dc, rc.left, rc.top);
    LineTo(dc, rc.right - 1, rc.top);
    SelectObject(dc, b);
    LineTo(dc, rc.right - 1, rc.bottom - 1);
    LineTo(dc, rc.left, rc.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(a);
    DeleteObject(b);
}

// ---- status bar ---------------------------------------------------------------------
constexpr int kStatusHeight = 20;
constexpr int kMaxParts = 256;

struct StatusPart {
    int right = -1;
    std::u16string text;
    UINT type = 0;  // SBT_NOBORDERS, SBT_OWNERDRAW
    LPARAM data = 0;
};

struct StatusState {
    std::vector<StatusPart> parts{StatusPart{}};
};

void LayoutStatus(HWND h) {
    HWND parent = GetParent(h);
    if (!parent || !(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return;
    RECT pc;
    GetClientRect(parent, &pc);
    bool top = (GetWindowLong(h, GWL_STYLE) & CCS_BOTTOM) == CCS_TOP;
    SetWindowPos(h, nullptr, 0, top ? 0 : pc.bottom - kStatusHeight, pc.right, kStatusHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT PartRect(HWND h, StatusState* s, int i) {
    RECT rc;
    GetClientRect(h, &rc);
    int left = i == 0 ? 0 : s->parts[size_t(i - 1)].right;
    int right = s->parts[size_t(i)].right;
    if (right < 0 || right > rc.right) right = rc.right;
    if (left < 0) left = rc.right;
    return RECT{left, rc.top, std::max(left, right), rc.bottom};
}

// Begins painting a bar: the whole of it in the face colour.
HDC BeginFace(HWND h, PAINTSTRUCT* ps) {
    HDC dc = BeginPaint(h, ps);
    RECT rc;
    GetClientRect(h, &rc);
    FillColor(dc, rc, GetSysColor(COLOR_BTNFACE));
    return dc;
}

void PaintStatus(HWND h, StatusState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginFace(h, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < int(s->parts.size()); ++i) {
        const StatusPart& p = s->parts[size_t(i)];
        RECT r = PartRect(h, s, i);
        if (r.right <= r.left) continue;
        if (!(p.type & SBT_NOBORDERS)) Edge(dc, r, true);
        RECT in = r;
        InflateRect(&in, -1, -1);
        if (p.type & SBT_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = UINT(GetDlgCtrlID(h));
            dis.itemID = UINT(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = in;
            dis.itemData = ULONG_PTR(p.data);
            if (HWND t = NotifyTarget(h)) SendMessage(t, WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
        } else if (!p.text.empty()) {
            in.left += 2;
            DrawText(dc, p.text.c_str(), int(p.text.size()), &in, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

LRESULT StatusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    StatusState* s = StateOfBar<StatusState>(h);
    switch (msg) {
        case WM_CREATE:
            SetWindowLongPtr(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new StatusState));
            LayoutStatus(h);
            return 0;
        case WM_DESTROY:
            SetWindowLongPtr(h, GWL_USERDATA, 0);
            delete s;
            return 0;
    }
    if (!s) return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case WM_SIZE:
            LayoutStatus(h);
            return 0;
        case WM_PAINT:
            PaintStatus(h, s);
            return 0;
        case SB_SETPARTS: {
            int n = int(wp);
            auto* edges = reinterpret_cast<const int*>(lp);
            if (n <= 0 || n > kMaxParts || !edges) return FALSE;
            s->parts.resize(size_t(n));
            for (int i = 0; i < n; ++i) s->parts[size_t(i)].right = edges[i];
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case SB_GETPARTS: {
            int n = int(s->parts.size());
            if (auto* out = reinterpret_cast<int*>(lp))
                for (int i = 0; i < std::min(n, int(wp)); ++i) out[i] = s->parts[size_t(i)].right;
            return n;
        }
        case SB_GETRECT: {
            int i = int(wp);
            if (i < 0 || i >= int(s->parts.size()) || !lp) return FALSE;
            *reinterpret_cast<RECT*>(lp) = PartRect(h, s, i);
            return TRUE;
        }
        case SB_SETTEXTW: {
            int i = int(wp & 0xFF);
            if (i >= int(s->parts.size())) return FALSE;
            StatusPart& p = s->parts[size_t(i)];
            p.type = UINT(wp & 0xFF00);
            if (p.type & SBT_OWNERDRAW) {
                p.data = lp;
                p.text.clear();
            } else {
                p.text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
                p.data = 0;
            }
            RECT r = PartRect(h, s, i);
            InvalidateRect(h, &r, TRUE);
            return TRUE;
        }
        case SB_GETTEXTLENGTHW:
        case SB_GETTEXTW: {
            int i = int(wp);
            if (i < 0 || i >= int(s->parts.size())) return 0;
            const StatusPart& p = s->parts[size_t(i)];
            if (p.type & SBT_OWNERDRAW) return p.data;
            if (msg == SB_GETTEXTW && lp) {
                auto* out = reinterpret_cast<WCHAR*>(lp);
                std::copy(p.text.begin(), p.text.end(), out);
                out[p.text.size()] = 0;
            }
            return MAKELONG(WORD(p.text.size()), WORD(p.type));
        }
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- toolbar ---------------------------------------------------------------------------
struct ToolState {
    std::vector<TBBUTTON> buttons;
    HBITMAP bitmap = nullptr;
    int bw = 24, bh = 22, iw = 16, ih = 15;
    int pressed = -1;  // index held down
    bool inside = false;
};

constexpr int kSeparator = 8;

RECT ButtonRect(ToolState* s, int i) {
    int x = 2;
    for (int k = 0; k < i; ++k) {
        const TBBUTTON& b = s->buttons[size_t(k)];
        if (b.fsState & TBSTATE_HIDDEN) continue;
        x += (b.fsStyle & TBSTYLE_SEP) ? kSeparator : s->bw;
    }
    const TBBUTTON& b = s->buttons[size_t(i)];
    int w = (b.fsState & TBSTATE_HIDDEN) ? 0 : (b.fsStyle & TBSTYLE_SEP) ? kSeparator : s->bw;
    return RECT{x, 2, x + w, 2 + s->bh};
}

int ButtonAt(ToolState* s, POINT p) {
    for (int i = 0; i < int(s->buttons.size()); ++i) {
        const TBBUTTON& b = s->buttons[size_t(i)];
        if ((b.fsStyle & TBSTYLE_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
        RECT r = ButtonRect(s, i);
        if (PtInRect(&r, p)) return i;
    }
    return -1;
}

int IndexOf(ToolState* s, int command) {
    for (int i = 0; i < int(s->buttons.size()); ++i)
        if (s->buttons[size_t(i)].idCommand == command && !(s->buttons[size_t(i)].fsStyle & TBSTYLE_SEP)) return i;
    return -1;
}

void PaintButton(HDC dc, ToolState* s, int i, HDC images) {
    const TBBUTTON& b = s->buttons[size_t(i)];
    if ((b.fsStyle & TBSTYLE_SEP) || (b.fsState & TBSTATE_HIDDEN)) return;
    RECT r = ButtonRect(s, i);
    bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || (s->pressed == i && s->inside);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    FillColor(dc, r, face);
    Edge(dc, r, down);
    if (!images) return;
    int x = r.left + (s->bw - s->iw) / 2 + (down ? 1 : 0), y = r.top + (s->bh - s->ih) / 2 + (down ? 1 : 0);
    BitBlt(dc, x, y, s->iw, s->ih, images, b.iBitmap * s->iw, 0, SRCCOPY);
    if (!(b.fsState & TBSTATE_ENABLED) || (b.fsState & TBSTATE_INDETERMINATE)) {
        // Greyed: every pixel of the picture becomes the shadow grey on a
        // checker of the face, so that no colour of the picture is left.
        COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
        for (int yy = 0; yy < s->ih; ++yy)
            for (int xx = 0; xx < s->iw; ++xx) SetPixel(dc, x + xx, y + yy, ((xx + yy) & 1) ? face : grey);
    }
}

void PaintToolbar(HWND h, ToolState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginFace(h, &ps);
    HDC images = nullptr;
    HGDIOBJ old = nullptr;
    if (s->bitmap) {
        images = CreateCompatibleDC(dc);
        old = SelectObject(images, s->bitmap);
    }
    for (int i = 0; i < int(s->buttons.size()); ++i) PaintButton(dc, s, i, images);
    if (images) {
        SelectObject(images, old);
        DeleteDC(images);
    }
    EndPaint(h, &ps);
}

LRESULT SetButtonFlag(HWND h, ToolState* s, WPARAM command, BYTE flag, bool on) {
    int i = IndexOf(s, int(command));
    if (i < 0) return FALSE;
    BYTE& st = s->buttons[size_t(i)].fsState;
    st = on ? BYTE(st | flag) : BYTE(st & ~flag);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

LRESULT ToolProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ToolState* s = StateOfBar<ToolState>(h);
    switch (msg) {
        case WM_CREATE:
            SetWindowLongPtr(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new ToolState));
            return 0;
        case WM_DESTROY:
            SetWindowLongPtr(h, GWL_USERDATA, 0);
            if (s && s->bitmap) DeleteObject(s->bitmap);
            delete s;
            return 0;
    }
    if (!s) return DefWindowProc(h, msg, wp, lp);
    auto flagOf = [](UINT m) -> BYTE {
        switch (m) {
            case TB_ENABLEBUTTON: case TB_ISBUTTONENABLED: return TBSTATE_ENABLED;
            case TB_CHECKBUTTON: case TB_ISBUTTONCHECKED: return TBSTATE_CHECKED;
            case TB_PRESSBUTTON: case TB_ISBUTTONPRESSED: return TBSTATE_PRESSED;
            case TB_HIDEBUTTON: case TB_ISBUTTONHIDDEN: return TBSTATE_HIDDEN;
            default: return TBSTATE_INDETERMINATE;
        }
    };
    switch (msg) {
        case WM_PAINT:
            PaintToolbar(h, s);
            return 0;
        case TB_ENABLEBUTTON:
        case TB_CHECKBUTTON:
        case TB_PRESSBUTTON:
        case TB_HIDEBUTTON:
        case TB_INDETERMINATE:
            return SetButtonFlag(h, s, wp, flagOf(msg), LOWORD(lp) != 0);
        case TB_ISBUTTONENABLED:
        case TB_ISBUTTONCHECKED:
        case TB_ISBUTTONPRESSED:
        case TB_ISBUTTONHIDDEN:
        case TB_ISBUTTONINDETERMINATE: {
            int i = IndexOf(s, int(wp));
            return i < 0 ? 0 : (s->buttons[size_t(i)].fsState & flagOf(msg)) != 0;
        }
        case TB_GETSTATE: {
            int i = IndexOf(s, int(wp));
            return i < 0 ? -1 : s->buttons[size_t(i)].fsState;
        }
        case TB_SETSTATE: {
            int i = IndexOf(s, int(wp));
            if (i < 0) return FALSE;
            s->buttons[size_t(i)].fsState = BYTE(LOWORD(lp));
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case TB_BUTTONCOUNT:
            return LRESULT(s->buttons.size());
        case TB_BUTTONSTRUCTSIZE:
            return 0;
        case TB_GETITEMRECT: {
            int i = int(wp);
            if (i < 0 || i >= int(s->buttons.size()) || !lp) return FALSE;
            *reinterpret_cast<RECT*>(lp) = ButtonRect(s, i);
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            int i = ButtonAt(s, POINT{short(LOWORD(lp)), short(HIWORD(lp))});
            if (i < 0 || !(s->buttons[size_t(i)].fsState & TBSTATE_ENABLED)) return 0;
            s->pressed = i;
            s->inside = true;
            SetCapture(h);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->pressed >= 0) {
                bool in = ButtonAt(s, POINT{short(LOWORD(lp)), short(HIWORD(lp))}) == s->pressed;
                if (in != s->inside) {
                    s->inside = in;
                    InvalidateRect(h, nullptr, TRUE);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            int i = s->pressed;
            if (i < 0) return 0;
            bool in = ButtonAt(s, POINT{short(LOWORD(lp)), short(HIWORD(lp))}) == i;
            s->pressed = -1;
            s->inside = false;
            ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            TBBUTTON& b = s->buttons[size_t(i)];
            if (in && (b.fsState & TBSTATE_ENABLED)) {
                if (b.fsStyle & TBSTYLE_CHECK) b.fsState ^= TBSTATE_CHECKED;
                if (HWND t = NotifyTarget(h))
                    SendMessage(t, WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED), reinterpret_cast<LPARAM>(h));
            }
            return 0;
        }
    }
    return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

namespace ce::window::detail {

LRESULT StatusBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return StatusProc(h, msg, wp, lp); }
LRESULT ToolbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return ToolProc(h, msg, wp, lp); }

}  // namespace ce::window::detail

extern "C" HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int, HINSTANCE bmInst, UINT_PTR bmId,
                                LPCTBBUTTON buttons, int count, int dxButton, int dyButton, int dxBitmap, int dyBitmap,
                                UINT structSize) {
    if (structSize != sizeof(TBBUTTON) || count < 0 || (count > 0 && !buttons)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ToolState probe;
    int bw = dxButton > 0 ? dxButton : probe.bw, bh = dyButton > 0 ? dyButton : probe.bh;
    int width = 4;
    for (int i = 0; i < count; ++i) width += (buttons[i].fsStyle & TBSTYLE_SEP) ? kSeparator : bw;
    int x = 0, y = 0;
    if (parent && (style & WS_CHILD)) {
        RECT pc;
        GetClientRect(parent, &pc);
        width = pc.right;
    }
    HWND h = CreateWindowEx(0, TOOLBARCLASSNAME, u"", style, x, y, width, bh + 4, parent,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), bmInst, nullptr);
    if (!h) return nullptr;
    ToolState* s = StateOfBar<ToolState>(h);
    if (!s) return h;
    s->bw = bw, s->bh = bh;
    if (dxBitmap > 0) s->iw = dxBitmap;
    if (dyBitmap > 0) s->ih = dyBitmap;
    s->buttons.assign(buttons, buttons + count);
    if (bmInst && bmId) s->bitmap = LoadBitmap(bmInst, MAKEINTRESOURCE(bmId));
    InvalidateRect(h, nullptr, TRUE);
    return h;
}
