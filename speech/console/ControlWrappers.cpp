/*
 * Puts sheets, bars, scrolling, a selectable row list and the shell's dialogs behind small classes
 * and functions. Most wrappers collect their data first and hand it to the control in one call, so
 * pages and buttons have to be added before the sheet runs or the toolbar is created. Sheet pages
 * join the same live list as ordinary dialogs and leave it when the sheet ends. The status bar
 * owns the records of its bitmap parts and draws from them on request, while the scroll controller
 * keeps the position and reports each change to a callback or an override.
 */
#include "ControlWrappers.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "GdiHelpers.h"
#include "Progress.h"
#include "StrUtil.h"
#include "base/ce_text.h"
#include "kernel/ce_handle.h"
#include "kernel/ce_system.h"

namespace talk {
namespace {

// Cuts to size - 1 characters and ends with a terminator whenever there is room for one: "abcdef"
// into 4 places gives "abc". A null source gives an empty string.
void CopyBounded(WCHAR* dst, size_t size, const WCHAR* src) {
    if (!dst || size == 0) return;
    size_t n = std::min(src ? WStrLen(src) : 0, size - 1);
    if (n) std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}

}  // namespace

// ---- property sheets ------------------------------------------------------------
INT_PTR PageDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object has to be listed and given its window here, because later messages find it by
    // comparing window handles in the live list.
    if (msg == WM_INITDIALOG && lp) {
        // The page record carries the page object; it binds like a dialog.
        auto* rec = reinterpret_cast<const PROPSHEETPAGEW*>(lp);
        auto* page = reinterpret_cast<CPropertyPageDialog*>(rec->lParam);
        if (page) {
            CDialogList& live = LiveDialogs();
            // A page listed twice would get each WM_COMMAND twice, as the base dialog procedure
            // calls every entry with a matching window.
            bool listed = false;
            for (int i = 0; i < live.GetCount(); ++i) listed |= live.GetAt(i) == page;
            if (!listed) live.Append(page);
            page->m_hwnd = hwnd;
            return page->DialogProc(hwnd, msg, wp, lp);
        }
    }
    if (msg == WM_NOTIFY && lp) {
        CDialogList& live = LiveDialogs();
        for (int i = 0; i < live.GetCount(); ++i) {
            // The live list also holds dialogs that are not pages; the cast skips them.
            auto* page = dynamic_cast<CPropertyPageDialog*>(live.GetAt(i));
            if (page && page->m_hwnd == hwnd) {
                int answer = page->OnNotify(reinterpret_cast<NMHDR*>(lp)->code);
                if (answer) {
                    // A dialog procedure's return value only says that the message was handled.
                    // The answer itself travels in DWL_MSGRESULT, and a zero answer falls through
                    // to the common procedure.
                    SetWindowLongPtr(hwnd, DWL_MSGRESULT, answer);
                    return 1;
                }
            }
        }
    }
    return DialogProc(hwnd, msg, wp, lp);
}

CPropertySheetPages::~CPropertySheetPages() { DestroyHandles(); }

void CPropertySheetPages::DestroyHandles() {
    for (HPROPSHEETPAGE h : m_handles) DestroyPropertySheetPage(h);
    m_handles.clear();
}

// The record keeps the title pointer, not a copy, so the string must live until Run has returned.
// Without a title the flag stays off and the caption of the template is used.
void CPropertySheetPages::AddPage(int templateId, HICON icon, const WCHAR* title, DLGPROC proc, LPARAM parameter,
                                  DWORD flags) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = flags | (title ? PSP_USETITLE : 0);
    p.hInstance = FrameworkInstance();
    p.pszTemplate = MAKEINTRESOURCE(templateId);
    p.hIcon = icon;
    p.pszTitle = title;
    p.pfnDlgProc = proc;
    p.lParam = parameter;
    m_records.push_back(p);
}

void CPropertySheetPages::AddPage(CPropertyPageDialog* page, int templateId, const WCHAR* title) {
    AddPage(templateId, nullptr, title, PageDialogProc, reinterpret_cast<LPARAM>(page), PSP_DEFAULT);
}

int CPropertySheetPages::Run(HWND parent, const WCHAR* caption, DWORD flags, UINT startPage,
                             PFNPROPSHEETCALLBACK callback) {
    // Cancel counts as a run: only -1 from the sheet, an empty page list or a page that cannot be
    // created gives 0. In the last two cases LastResult keeps its earlier value.
    if (m_records.empty()) return 0;
    // The layer's sheet takes the records themselves exactly when the header
    // says PSH_PROPSHEETPAGE: the wrapper tests that same flag.
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags | (callback ? PSH_USECALLBACK : 0);
    h.hwndParent = parent;
    h.hInstance = FrameworkInstance();
    h.pszCaption = caption;
    h.nPages = UINT(m_records.size());
    h.nStartPage = startPage;
    h.pfnCallback = callback;
    DestroyHandles();
    // The header's two page pointers share one place, so the flag decides which is read.
    // kWizardFlags is 8 + 32 + 128 = 168 and contains PSH_PROPSHEETPAGE (8), so wizards pass the
    // records directly.
    if (flags & PSH_PROPSHEETPAGE) {
        h.ppsp = m_records.data();
    } else {
        for (const PROPSHEETPAGEW& r : m_records) {
            HPROPSHEETPAGE p = CreatePropertySheetPage(&r);
            if (!p) {
                // One failing page gives up the whole sheet, and the handles made before it are
                // released.
                DestroyHandles();
                return 0;
            }
            m_handles.push_back(p);
        }
        h.phpage = m_handles.data();
    }
    m_lastResult = PropertySheet(&h);
    DestroyHandles();
    // The pages leave the live list with the sheet.
    CDialogList& live = LiveDialogs();
    for (const PROPSHEETPAGEW& r : m_records)
        if (r.pfnDlgProc == PageDialogProc) {
            // Only with this procedure is lParam known to be a page object; for others it is the
            // caller's own value. Clearing the window keeps a later window with the same handle
            // value from matching the page.
            auto* page = reinterpret_cast<CPropertyPageDialog*>(r.lParam);
            live.Remove(page);
            if (page) page->m_hwnd = nullptr;
        }
    return m_lastResult != -1 ? 1 : 0;
}

// ---- status bar -------------------------------------------------------------------
CStatusBarWnd::~CStatusBarWnd() {
    // The control is not bound to the object: its window goes with it here.
    if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    // The records go after the window, since its owner-drawn parts hold pointers to them.
    Clear();
}

int CStatusBarWnd::Create(CWndBase* parent) {
    // GetStyle looks at the parent to choose between a child and a top-level style, so it is set
    // before the window is made.
    m_parent = parent;
    return CWndBase::Create(parent, 1, 0);
}

// The control wants right edges, not widths, so the widths are summed up: 100, 50, -1, 0 becomes
// the edges 100, 150, -1. The closing 0 is required, because the loop otherwise reads on past the
// arguments until it has 64 parts. Returns the number of parts set, or 0.
int CStatusBarWnd::SetParts(int first, ...) {
    if (!m_hwnd) return 0;
    int edges[64];
    int n = 0, edge = 0;
    va_list ap;
    va_start(ap, first);
    for (int w = first; w != 0 && n < 64; w = va_arg(ap, int)) {
        if (w == -1) {
            edges[n++] = -1;
        } else {
            edge += w;
            edges[n++] = edge;
        }
    }
    va_end(ap);
    if (n == 0) return 0;
    return SendMessage(m_hwnd, SB_SETPARTS, WPARAM(n), LPARAM(edges)) ? n : 0;
}

int CStatusBarWnd::SetPartText(int part, const WCHAR* text, int border) {
    if (!m_hwnd) return 0;
    // The low byte is the part number and the drawing flags lie above it, hence the mask.
    WPARAM wp = WPARAM(part & 0xFF) | (border ? 0 : SBT_NOBORDERS);
    return int(SendMessage(m_hwnd, SB_SETTEXTW, wp, LPARAM(text ? text : u"")));
}

// Makes the part owner-drawn, with the record's address in place of a text. The control then asks
// for the drawing through OnDrawItem, which finds the record again by its part number.
int CStatusBarWnd::SetPartBitmap(int part, const WCHAR* bitmapFile, int border) {
    if (!m_hwnd || !bitmapFile) return 0;
    auto* item = static_cast<ScrollViewItem*>(HeapAllocZero(sizeof(ScrollViewItem)));
    if (!item) return 0;
    item->part = part;
    CopyBounded(item->path, 260, bitmapFile);
    // A part shows one bitmap: a new one replaces the record before it.
    for (int i = m_items.GetCount() - 1; i >= 0; --i)
        if (ScrollViewItem* old = m_items.GetAt(i); old && old->part == part) {
            // The loop runs down from the end, so a removal does not shift the entries still to be
            // visited.
            m_items.RemoveAt(i);
            HeapFree(old);
        }
    if (!m_items.Append(item)) {
        // Ownership passes to the list only when Append succeeds; until then the record is freed
        // here.
        HeapFree(item);
        return 0;
    }
    WPARAM wp = WPARAM(part & 0xFF) | SBT_OWNERDRAW | (border ? 0 : SBT_NOBORDERS);
    return int(SendMessage(m_hwnd, SB_SETTEXTW, wp, LPARAM(item)));
}

void CStatusBarWnd::OnDrawItem(WPARAM id, LPARAM lp) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    // Draw requests of other controls can arrive here as well; both the id and the window must be
    // the bar's own.
    if (id != kId || !dis || !m_hwnd || dis->hwndItem != m_hwnd) return;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        ScrollViewItem* item = m_items.GetAt(i);
        if (!item || item->part != int(dis->itemID)) continue;
        // The file is loaded anew for each drawing, so nothing but its path is kept, and the file
        // must remain in place while the part is shown.
        CMemoryBitmap holder;
        HWND target = m_parent && m_parent->GetHwnd() ? m_parent->GetHwnd() : m_hwnd;
        if (!holder.LoadBitmapFileForWindow(target, item->path)) return;
        BlitMemoryBitmap(holder, dis->hDC, &dis->rcItem, SRCCOPY);
        return;
    }
}

void CStatusBarWnd::Clear() {
    for (int i = 0; i < m_items.GetCount(); ++i) HeapFree(m_items.GetAt(i));
    m_items.Free();
}

// ---- toolbar ------------------------------------------------------------------------
CToolBarWnd::~CToolBarWnd() {
    if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
}

// Only collects the button; Create hands over the whole array, so a button added after it does not
// appear in the existing toolbar.
void CToolBarWnd::AddButton(int bitmap, int command, BYTE state, BYTE style) {
    TBBUTTON b{};
    b.iBitmap = bitmap;
    b.idCommand = command;
    b.fsState = state;
    b.fsStyle = style;
    m_buttons.push_back(b);
}

int CToolBarWnd::Create(UINT id, HWND parent) {
    DWORD style = parent ? DWORD(WS_CHILD | WS_VISIBLE | WS_BORDER) : DWORD(WS_VISIBLE | WS_BORDER);
    // The button count is also given as the number of pictures, so the bitmap is expected to hold
    // one for each button. The structure size at the end tells the control which TBBUTTON layout
    // it gets.
    m_hwnd = CreateToolbarEx(parent, style, id, int(m_buttons.size()), FrameworkInstance(), UINT_PTR(GetBitmapId()),
                             m_buttons.data(), int(m_buttons.size()), GetButtonWidth(), GetButtonHeight(),
                             GetBitmapWidth(), GetBitmapHeight(), sizeof(TBBUTTON));
    return m_hwnd ? 1 : 0;
}

LRESULT CToolBarWnd::SendButtonMessage(UINT msg, int command, LPARAM value) {
    return m_hwnd ? SendMessage(m_hwnd, msg, WPARAM(command), value) : 0;
}

// ---- scroll view ----------------------------------------------------------------------
void CScrollController::ReadWheelLines() {
    UINT lines = 0;
    if (!SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 0;
    m_wheelLines = int(lines);
    // One wheel notch is 120 units. With 3 lines a notch the step is 40, so a full notch scrolls
    // three times; with 0 lines the step is 0 and the wheel is ignored.
    m_wheelStep = lines ? 120 / int(lines) : 0;
}

// Returns 1 just for the two scroll messages, which the view then keeps from its base class. The
// others are only observed here and go on to the base.
int CScrollController::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
        case WM_CREATE:
        case WM_SETTINGCHANGE:
        case WM_INITDIALOG:
            ReadWheelLines();
            return 0;
        case WM_DESTROY:
            // Position and wheel state start afresh for a new window, but the limits stay.
            m_x = m_y = 0;
            m_page = 5;
            m_wheelStep = m_wheelSum = m_wheelLines = 0;
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            bool vertical = msg == WM_VSCROLL;
            // The reference lets one switch serve both axes. Each step is held within 0 and the
            // limit: from 3, a page of 5 up ends at 0.
            int& pos = vertical ? m_y : m_x;
            int max = vertical ? m_maxY : m_maxX;
            switch (LOWORD(wp)) {
                case 0: pos = std::max(0, pos - 1); break;            // SB_LINEUP / SB_LINELEFT
                case 1: pos = std::min(max, pos + 1); break;          // SB_LINEDOWN / SB_LINERIGHT
                case 2: pos = std::max(0, pos - m_page); break;       // SB_PAGEUP
                case 3: pos = std::min(max, pos + m_page); break;     // SB_PAGEDOWN
                case 4: case 5: pos = std::clamp(int(short(HIWORD(wp))), 0, max); break;  // SB_THUMBPOSITION / TRACK
                // Other codes, such as the end of a scroll, leave the position alone but still
                // report it below.
                default: break;
            }
            m_info.cbSize = sizeof m_info;
            m_info.fMask = SIF_POS;
            m_info.nPos = pos;
            SetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &m_info, TRUE);
            // A callback, when set, replaces the override rather than adding to it.
            if (m_callback) m_callback(hwnd, m_x, m_y);
            else Scrolled(hwnd, m_x, m_y);
            return 1;
        }
        case WM_MOUSEWHEEL:
            if (m_wheelStep) {
                // Turns smaller than a step add up. With a step of 40, two turns of 30 make 60:
                // one line is scrolled and 20 stays for the next turn.
                m_wheelSum += short(HIWORD(wp));
                while (m_wheelSum >= m_wheelStep) {
                    // Sent as an ordinary scroll message (0 is line up, 1 line down), so the
                    // position, the bar and the report are all handled by the case above.
                    SendMessage(hwnd, WM_VSCROLL, 0, 0);
                    m_wheelSum -= m_wheelStep;
                }
                while (m_wheelSum <= -m_wheelStep) {
                    SendMessage(hwnd, WM_VSCROLL, 1, 0);
                    m_wheelSum += m_wheelStep;
                }
            }
            return 0;
        default:
            return 0;
    }
}

int CScrollViewWnd::Create(CWndBase* parent, int hRange, int vRange, int controlId, int topmost) {
    m_hRange = hRange, m_vRange = vRange;
    // The style and limits come before the window, because GetStyle returns m_style. The ranges of
    // the bars can be set only once the window exists.
    m_style = parent ? DWORD(WS_CHILD | WS_VISIBLE) : CWndBase::GetStyle();
    if (hRange) m_style |= WS_HSCROLL;
    if (vRange) m_style |= WS_VSCROLL;
    m_scroll.m_maxX = hRange;
    m_scroll.m_maxY = vRange;
    if (!CWndBase::Create(parent, controlId, topmost)) return 0;
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, hRange, 0, 0, 0};
    SetScrollInfo(m_hwnd, SB_HORZ, &si, TRUE);
    si.nMax = vRange;
    SetScrollInfo(m_hwnd, SB_VERT, &si, TRUE);
    return 1;
}

int CScrollViewWnd::CreateAt(int x, int y, CWndBase* parent, int hRange, int vRange, int controlId, int topmost) {
    if (!Create(parent, hRange, vRange, controlId, topmost)) return 0;
    MoveTo(x, y);
    return 1;
}

LRESULT CScrollViewWnd::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (m_scroll.OnMessage(hwnd, msg, wp, lp)) return 0;
    return CWndBase::WndProc(hwnd, msg, wp, lp);
}

// ---- row list ------------------------------------------------------------------------
RECT CRowListWnd::RowRect(int row) {
    RECT client;
    GetClientRect(&client);
    // For a cell height of 20, row 2 spans 40 to 60. The left edge starts two pixels outside the
    // client area.
    return RECT{client.left - 2, row * GetCellHeight(), client.right, (row + 1) * GetCellHeight()};
}

// Inverting the same row twice restores it, which is how a selection is removed. Row -1, no
// selection, is ignored.
void CRowListWnd::InvertRow(HDC dc, int row) {
    if (!dc || row < 0) return;
    RECT r = RowRect(row);
    int old = SetROP2(dc, R2_NOT);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // With the null pen Rectangle stops one pixel short at the right and bottom, so both get one
    // more. R2_NOT ignores the brush colour, but the interior needs a brush to be filled.
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SetROP2(dc, old);
}

int CRowListWnd::OnMouse(UINT msg, LPARAM pos) {
    if (msg != WM_LBUTTONUP || !m_hwnd) return 0;
    POINT cell = PointToCell(short(LOWORD(pos)), short(HIWORD(pos)));
    if (cell.y < 0) return 0;
    HDC dc = AcquireWindowDC(m_hwnd);
    if (!dc) return 0;
    InvertRow(dc, m_selected);
    InvertRow(dc, cell.y);
    RECT r = RowRect(cell.y);
    // Sampled after the inversion, two pixels inside the window, so it records how the selected
    // row looks; PaintRows compares the same point.
    m_selectedColor = GetPixel(dc, r.left + 2 + 2, r.top + 2);
    m_selected = cell.y;
    ReleaseWindowDC(m_hwnd);
    return 1;
}

void CRowListWnd::PaintRows(HDC dc, DWORD colors, int rows) {
    if (!dc) return;
    for (int i = 0; i < rows; ++i) {
        RECT r = RowRect(i);
        FillRectWithColor(dc, r, colors);
        HBRUSH frame = CreateSolidBrush(ColorFromIndex(int(0x003D0004 & 0xFFFF)));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
    }
    // The selection is drawn again when the repaint covered it.
    if (m_selected >= 0) {
        RECT r = RowRect(m_selected);
        // If the pixel still has the selected colour, the paint did not reach the row, and another
        // inversion would remove the highlight.
        if (GetPixel(dc, r.left + 4, r.top + 2) != m_selectedColor) InvertRow(dc, m_selected);
    }
}

// ---- shell and file dialog ---------------------------------------------------------------
int StartDocument(const WCHAR* prefix, const WCHAR* target, const WCHAR* parameters, WCHAR* message, int size) {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SHELLEXECUTEINFO info{};
    info.cbSize = 60;
    info.lpFile = target;
    // The parameters stay apart from the target: never one command text.
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    // An empty target is not passed to the shell.
    BOOL ok = target && *target && ShellExecuteEx(&info);
    SetCursor(old);
    if (ok) {
        // Closing the handle does not end the started process.
        if (info.hProcess) CloseHandle(info.hProcess);
        return 1;
    }
    if (message && size > 0) {
        LPWSTR text = nullptr;
        FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                      nullptr, GetLastError(), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
        // Copied so that the system's buffer can be released at once.
        std::u16string sys = text ? text : u"";
        if (text) LocalFree(text);
        while (!sys.empty() && (sys.back() == u'\n' || sys.back() == u'\r')) sys.pop_back();
        const WCHAR* t = target ? target : u"";
        // Compares four letters regardless of case, so http and https addresses both get the
        // browser wording. Any other target gives "<prefix><target> - <system text>".
        bool web = _wcsnicmp(t, u"http", 4) == 0;
        std::u16string out = ce::Format(web ? u"[Browser] --%s%s - %s" : u"%s%s - %s", prefix ? prefix : u"", t,
                                        sys.c_str());
        CopyBounded(message, size_t(size), out.c_str());
    }
    return 0;
}

int AskOpenFileName(HWND owner, WCHAR* out, int size, const WCHAR* pattern, const WCHAR* description, DWORD flags) {
    static bool open = false;
    // The dialog runs its own message loop, through which a second request could arrive while the
    // first is open; the flag turns it away.
    if (open || !out || size <= 0 || !pattern || !description) return 0;
    std::u16string filter = ce::Format(u"%s (%s)", description, pattern);
    // The filter is a list of terminated strings closed by an empty one, such as "Txt Files
    // (*.Txt)", 0, "*.Txt", 0, 0. The zeros are pushed singly because appending a string stops at
    // its terminator.
    filter.push_back(0);
    filter += pattern;
    filter.push_back(0);
    filter.push_back(0);
    // The dialog is told the size the buffer really has.
    // What out holds already is where the dialog starts.
    WCHAR path[kFileDialogChars] = {};
    // The buffer must therefore hold a terminated string on entry, even if an empty one.
    CopyBounded(path, kFileDialogChars, out);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = FrameworkInstance();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = kFileDialogChars;
    ofn.lpstrTitle = u"Open";
    ofn.lpstrDefExt = u"*";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | flags;
    open = true;
    BOOL ok = GetOpenFileName(&ofn);
    open = false;
    if (!ok) return 0;
    // A path that does not fit is refused and out keeps its old text, since a shortened path would
    // name another file: 300 characters do not go into 260.
    if (WStrLen(path) + 1 > size_t(size)) return 0;
    CopyBounded(out, size_t(size), path);
    return 1;
}

int AskOpenTextFile(HWND owner, WCHAR* out, int size) {
    return AskOpenFileName(owner, out, size, u"*.Txt", u"Txt Files", 0);
}

int AskOpenAnyFile(HWND owner, WCHAR* out, int size) {
    return AskOpenFileName(owner, out, size, u"*.*", u"All Files", 0);
}

void WaitWithMessages(DWORD ms) { PumpMessagesFor(ms); }

void SetDefaultText(WCHAR* buffer, int size, const WCHAR* text) {
    // Text already in the buffer is kept.
    if (buffer && size > 0 && buffer[0] == 0) CopyBounded(buffer, size_t(size), text);
}

}  // namespace talk
