/*
 * Ties window objects to system windows and gives them fonts, device contexts and text drawing.
 * Create leads to CreateWindowObject, which leaves the object in g_pending; MainWndProc picks it
 * up at WM_CREATE, stores the handle in it and adds it to LiveWindows. Later messages find their
 * object by handle in that list and go to its WndProc, which calls the virtual handlers. OnDestroy
 * undoes the binding: it takes the object off the list, clears the handle and ends a running
 * DoModal. Painting borrows a DC through PrepareWindowDC and must give it back through
 * RestoreWindowDC.
 */
#include "WndBase.h"

#include <algorithm>
#include <cstring>

#include "base/ce_module.h"

namespace talk {
namespace {

// The object whose window is being created. It is how MainWndProc learns which object a new handle
// belongs to, since no object holds that handle yet.
CWndBase* g_pending = nullptr;
// Carries Create's centre argument to CreateWindowObject, which has no parameter for it.
int g_centre = 0;

// CreateWindowObject does not register names found here, so such a window keeps the procedure its
// class already has instead of MainWndProc. The comparison ignores case.
bool IsSystemClass(const WCHAR* name) {
    static const WCHAR* names[] = {u"edit", u"button", u"static", u"combox", u"msctls_statusbar32", u"listbox"};
    for (const WCHAR* n : names)
        if (_wcsicmp(name, n) == 0) return true;
    return false;
}

size_t Len(const WCHAR* s) {
    size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

}  // namespace

CWndList& LiveWindows() {
    static CWndList list;
    return list;
}

// Looks the module up by the address of MainWndProc, so class registration and window creation use
// the same instance handle.
HINSTANCE FrameworkInstance() { return ce::ModuleOf(reinterpret_cast<const void*>(&MainWndProc)); }

// A COLORREF holds blue, green, red from high byte to low, so index 0 (0x0000FF) is red and index
// 1 (0xFF0000) is blue. An index without a case, such as 3 or 24, gives light grey.
COLORREF ColorFromIndex(int index) {
    switch (index) {
        case 0: return 0x0000FF;
        case 1: case 34: return 0xFF0000;
        case 2: return 0xFFFF00;
        case 4: return 0x000000;
        case 6: return 0xFFFFFF;
        case 7: return 0x00FF00;
        case 8: return 0x370082;
        case 9: return 0x00FFFF;
        case 10: return 0x800000;
        case 21: return 0xFF8000;
        case 22: return 0xFFFFB4;
        case 23: return 0xE8D0FF;
        case 25: return 0x64FF64;
        case 26: return 0x1359EA;
        case 27: return 0xE1FFFF;
        case 28: return 0xFF00FF;
        case 33: return 0x828282;
        case 35: return 0x008000;
        case 39: return 0x800080;
        case 40: return 0x808080;
        case 41: return 0xC8D0D4;
        // System colours: menu, menu text, highlight, highlighted text, active caption, window.
        case 50: return GetSysColor(4);
        case 51: return GetSysColor(7);
        case 52: return GetSysColor(13);
        case 53: return GetSysColor(14);
        case 55: return GetSysColor(2);
        case 57: return GetSysColor(5);
        default: return 0xC0C0C0;
    }
}

// Uses the high word of colors, the background index; DrawWindowFrame uses the low word.
void FillRectWithColor(HDC dc, const RECT& rc, DWORD colors) {
    HBRUSH b = CreateSolidBrush(ColorFromIndex(int(colors >> 16)));
    FillRect(dc, &rc, b);
    DeleteObject(b);
}

void DrawWindowFrame(HWND hwnd, DWORD colors) {
    if (!hwnd) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    HBRUSH b = CreateSolidBrush(ColorFromIndex(int(colors & 0xFFFF)));
    FrameRect(dc, &rc, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
}

int RegisterWndClass(const WCHAR* name, WNDPROC proc, HBRUSH brush) {
    HINSTANCE inst = FrameworkInstance();
    // Drops an earlier registration of the name first, so that the new procedure and brush can
    // take effect.
    UnregisterClass(name, inst);
    WNDCLASS wc{};
    wc.style = 0x0001000B;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 32;
    wc.hInstance = inst;
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    return RegisterClass(&wc) ? 1 : 0;
}

void DestroyAllWindows() {
    CWndList& live = LiveWindows();
    // Works from the end of the list. DestroyWindow normally brings WM_DESTROY, and OnDestroy then
    // shortens the list; the guard ends the loop after 1000 rounds in case windows keep appearing.
    for (int guard = 0; live.GetCount() > 0 && guard < 1000; ++guard) {
        CWndBase* w = live.GetAt(live.GetCount() - 1);
        HWND h = w ? w->m_hwnd : nullptr;
        if (h) DestroyWindow(h);
        else live.RemoveAt(live.GetCount() - 1);
        // Removes the entry if OnDestroy did not, or the same window would be tried again. Here w
        // is only compared, not dereferenced, because its object may be gone.
        if (live.GetCount() > 0 && live.GetAt(live.GetCount() - 1) == w) live.RemoveAt(live.GetCount() - 1);
    }
}

// ------------------------------------------------------------ drawing surface

HDC CDrawSurface::AcquireWindowDC(HWND hwnd) {
    if (!hwnd) return nullptr;
    // Order of preference: the off-screen DC, then a supplied DC, then the window's own. Just the
    // last is counted in m_dcUses.
    if (HDC off = GetOffscreenDC()) return off;
    if (m_suppliedDC[0]) return m_suppliedDC[0];
    if (m_suppliedDC[1]) return m_suppliedDC[1];
    for (int i = 0; !m_windowDC && i < 20; ++i) m_windowDC = GetDC(hwnd);
    if (m_windowDC) ++m_dcUses;
    return m_windowDC;
}

void CDrawSurface::ReleaseWindowDC(HWND hwnd) {
    if (m_suppliedDC[0] || m_suppliedDC[1] || !hwnd || !m_windowDC) return;
    // Nested users share one DC: after two acquires the first release lowers the count to 1 and
    // keeps it, and the second reaches 0 and returns it to the system.
    if (--m_dcUses <= 0) {
        ReleaseDC(hwnd, m_windowDC);
        m_windowDC = nullptr;
        m_dcUses = 0;
    }
}

CFontHolder::~CFontHolder() {
    if (m_font) DeleteObject(m_font);
}

void CFontHolder::GetLogFont(LOGFONT* lf) {
    std::memset(lf, 0, sizeof *lf);
    // Starts from the stock system font and then overrides height, character set and face. The
    // memset before it leaves defined values should GetObject fail.
    GetObject(GetStockObject(SYSTEM_FONT), sizeof *lf, lf);
    lf->lfHeight = 18;
    lf->lfCharSet = 136;
    const WCHAR face[] = u"細明體";
    // sizeof face includes the terminating zero, so the name ends properly.
    std::memcpy(lf->lfFaceName, face, sizeof face);
}

void CFontHolder::CreateWindowFont(HDC dc) {
    if (m_font) DeleteObject(m_font);
    LOGFONT lf;
    GetLogFont(&lf);
    m_font = CreateFontIndirect(&lf);
    // Without a DC the font is made but not measured, and the cell size keeps its former value.
    if (!dc || !m_font) return;
    SelectObject(dc, m_font);
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) {
        m_cellWidth = std::max<int>(1, tm.tmAveCharWidth);
        int h = tm.tmHeight + 2;
        // Adds spacing to small fonts: a text height of 20 gives 22 and then 24, while 24 gives 26
        // and stays. The result is capped at 100.
        if (h < 26) h += 2;
        m_cellHeight = std::min(h, 100);
    }
}

// Notes in rec what it changes, so that RestoreWindowDC puts back just that. A bkMode of 0 leaves
// the background mode alone. After a null result there is nothing to restore.
HDC CTextPainter::PrepareWindowDC(HWND hwnd, PaintRecord& rec, int bkMode) {
    rec = PaintRecord{};
    rec.dc = AcquireWindowDC(hwnd);
    if (!rec.dc) return nullptr;
    if (m_font) rec.oldFont = SelectObject(rec.dc, m_font);
    if (bkMode) {
        rec.modeSet = true;
        rec.oldMode = SetBkMode(rec.dc, bkMode);
    }
    return rec.dc;
}

void CTextPainter::RestoreWindowDC(HWND hwnd, PaintRecord& rec) {
    // The old font and mode go back before the release, which may hand the DC back to the system.
    if (rec.dc && rec.oldFont) SelectObject(rec.dc, rec.oldFont);
    if (rec.dc && rec.modeSet) SetBkMode(rec.dc, rec.oldMode);
    ReleaseWindowDC(hwnd);
    rec = PaintRecord{};
}

// The low word of colors is the text colour, the high word the background, which shows only in
// opaque mode. Both stay set in the DC afterwards. DT_VCENTER works only together with
// DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as itself; fmt adds to these flags.
void CTextPainter::DrawTextInRect(HDC dc, const RECT& rc, const WCHAR* text, DWORD colors, UINT fmt) {
    if (!dc || !text || !*text) return;
    SetBkColor(dc, ColorFromIndex(int(colors >> 16)));
    SetTextColor(dc, ColorFromIndex(int(colors & 0xFFFF)));
    RECT r = rc;
    InflateRect(&r, -1, -1);
    DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | fmt);
}

void CTextPainter::DrawTextAtCell(HDC dc, int col, int row, const WCHAR* text, DWORD colors) {
    if (!text || !*text) return;
    RECT r;
    // With cells of 8 by 24 and no top margin, column 3 of row 2 starts at x 24, y 48.
    r.left = col * m_cellWidth;
    r.top = row * m_cellHeight + GetTextTopMargin();
    r.right = r.left + int(Len(text)) * m_cellWidth;
    r.bottom = r.top + m_cellHeight;
    DrawTextInRect(dc, r, text, colors, 0);
}

void CTextPainter::DrawTextShadowed(HDC dc, int l, int t, int r, int b, const WCHAR* text, DWORD colors, bool fill,
                                    UINT fmt) {
    if (!dc || !text || !*text) return;
    RECT rc{l, t, r, b};
    if (fill) FillRectWithColor(dc, rc, colors);
    // Transparent mode keeps the second pass from painting over the first.
    int old = SetBkMode(dc, TRANSPARENT);
    // Only the left and top edges move. Left-aligned text shifts 2 pixels right, but vertically
    // centred text just 1 pixel down, half of the edge's move.
    RECT moved{l + 2, t + 2, r, b};
    DrawTextInRect(dc, moved, text, 0x00060006, fmt);
    DrawTextInRect(dc, rc, text, colors, fmt);
    SetBkMode(dc, old);
}

void CTextPainter::DrawTextSunken(HDC dc, int l, int t, int r, int b, const WCHAR* text, DWORD colors, bool fill,
                                  UINT fmt) {
    if (!dc || !text || !*text) return;
    RECT rc{l, t, r, b};
    if (fill) FillRectWithColor(dc, rc, colors);
    int old = SetBkMode(dc, TRANSPARENT);
    RECT moved{l + 2, t + 2, r, b};
    // The reverse of DrawTextShadowed: the copy in colour 6 stays in place and the coloured text
    // is the one moved.
    DrawTextInRect(dc, rc, text, 0x00060006, fmt);
    DrawTextInRect(dc, moved, text, colors, fmt);
    SetBkMode(dc, old);
}

void CTextPainter::DrawTextByCells(HDC dc, const RECT& rc, const WCHAR* text, DWORD colors, UINT fmt) {
    if (!dc || !text || !*text) return;
    int x = rc.left;
    for (const WCHAR* p = text; *p; ++p) {
        // Characters from 256 up take two cells. With a cell width of 8, a Latin letter followed
        // by a Chinese character covers 0 to 8 and 8 to 24, so columns line up whatever the
        // glyphs' own widths.
        int w = (*p < 256 ? 1 : 2) * m_cellWidth;
        WCHAR one[2] = {*p, 0};
        RECT cell{x, rc.top, x + w, rc.bottom};
        DrawTextInRect(dc, cell, one, colors, fmt);
        x += w;
    }
}

POINT CTextPainter::PointToCell(int x, int y) const {
    // Integer division rounds towards zero, so without this test x = -5 would land in column 0.
    if (x < 0 || y < 0) return POINT{-1, -1};
    return POINT{x / std::max(1, m_cellWidth), y / std::max(1, m_cellHeight)};
}

// ----------------------------------------------------------------- windows

// Building the list of live windows before any window object finishes
// construction makes it outlive every window, static ones included: the
// destructor below still needs it while static objects are destroyed.
CWndBase::CWndBase() { LiveWindows(); }

CWndBase::~CWndBase() {
    // Neither a parent nor a child keeps a pointer to an object that is gone.
    if (m_parent) m_parent->m_children.Remove(this);
    for (int i = 0; i < m_children.GetCount(); ++i)
        if (CWndBase* c = m_children.GetAt(i)) c->m_parent = nullptr;
    // From here on MainWndProc cannot find the object, and messages still arriving for its handle
    // go to DefWindowProc.
    LiveWindows().Remove(this);
    if (g_pending == this) g_pending = nullptr;
}

WNDPROC CWndBase::GetWndProc() { return MainWndProc; }

int CWndBase::Create(CWndBase* parent, int centre, int topmost) {
    if (m_hwnd) return 1;
    m_topmost = topmost;
    g_centre = centre;
    if (!CreateWindowObject(FrameworkInstance(), parent)) return 0;
    // Sent through the parent's window procedure, which adds this object to its children. The
    // handle in wParam lets the receiver check that it is the one meant.
    if (parent && parent->m_hwnd) SendMessage(parent->m_hwnd, kMsgAddChild, WPARAM(parent->m_hwnd), LPARAM(this));
    SetWindowText(m_hwnd, GetTitle());
    return 1;
}

int CWndBase::CreateWindowObject(HINSTANCE inst, CWndBase* parent) {
    if (m_hwnd) return 1;
    // Must be set before CreateWindowEx, because WM_CREATE arrives inside that call.
    g_pending = this;
    m_parent = parent;
    if (!IsSystemClass(GetClassName())) {
        RegisterWndClass(GetClassName(), GetWndProc(), GetBackgroundBrush());
    } else if (g_centre) {
        POINT p = CentreInParent(parent);
        m_x = p.x, m_y = p.y;
    }
    // Makes the font before the window exists, so handlers that run during creation already have
    // one. The call after creation measures it with a real DC.
    CreateWindowFont(nullptr);
    if (g_centre) {
        // A null argument makes CentreInParent fall back to m_parent, set above.
        POINT p = CentreInParent(nullptr);
        m_x = p.x, m_y = p.y;
    }
    HWND h = CreateWindowEx(0, GetClassName(), GetTitle(), GetStyle(), GetX(), GetY(), GetWidth(), GetHeight(),
                            parent ? parent->m_hwnd : nullptr, reinterpret_cast<HMENU>(GetMenuOrId()), inst, nullptr);
    if (!h) return 0;
    m_hwnd = h;
    if (HDC dc = GetDC(h)) {
        CreateWindowFont(dc);
        ReleaseDC(h, dc);
    }
    ShowWindow(h, SW_SHOW);
    UpdateWindow(h);
    return 1;
}

int CWndBase::CreateAt(int x, int y, CWndBase* parent, int topmost) {
    m_x = x, m_y = y;
    return Create(parent, 0, topmost);
}

// Adopts an existing window without adding the object to LiveWindows, so MainWndProc does not
// route its messages here. An object that already has a handle keeps it. A null hwnd creates a
// centred window without a parent.
int CWndBase::AttachOrCreate(HWND hwnd, int topmost) {
    if (hwnd) {
        if (!m_hwnd) {
            m_hwnd = hwnd;
            if (!m_font) {
                HDC dc = GetDC(hwnd);
                CreateWindowFont(dc);
                if (dc) ReleaseDC(hwnd, dc);
            }
        }
        return 1;
    }
    return Create(nullptr, 1, topmost);
}

POINT CWndBase::CentreInParent(CWndBase* parent) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int aw = sw, ah = sh;
    HWND ref = parent ? parent->m_hwnd : (m_parent ? m_parent->m_hwnd : nullptr);
    if (ref) {
        RECT rc;
        ::GetClientRect(ref, &rc);
        aw = rc.right - rc.left, ah = rc.bottom - rc.top;
    }
    int w = std::min(GetWidth(), sw), h = std::min(GetHeight(), sh);
    // In an area of 800 by 600 with a caption of 20, a 200 by 200 window goes to x 300, y 190. A
    // window wider than its parent gets a negative x.
    return POINT{(aw - w) / 2, (ah - GetSystemMetrics(SM_CYCAPTION) - h) / 2};
}

void CWndBase::CentreAndMove(CWndBase* parent) {
    POINT p = CentreInParent(parent);
    m_x = p.x, m_y = p.y;
    if (m_hwnd) MoveTo(p.x, p.y);
}

// Hides the window, applies the style and then sets position and size. It reappears through
// SWP_SHOWWINDOW in GetShowFlags, so an override that drops this flag leaves it hidden.
void CWndBase::MoveTo(int x, int y) {
    if (!m_hwnd) return;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int w = std::min(GetWidth(), sw);
    int h = GetHeight();
    if (h >= sh) {
        h = sh;
    } else {
        if (GetStyle() & WS_CAPTION) h += GetSystemMetrics(SM_CYCAPTION);
        // WS_CAPTION includes the WS_DLGFRAME bit, so a captioned window gets both additions:
        // height 200, caption 20 and frame 3 give 226.
        if (GetStyle() & WS_DLGFRAME) h += 2 * GetSystemMetrics(SM_CYDLGFRAME);
    }
    ShowWindow(m_hwnd, SW_HIDE);
    SetWindowLong(m_hwnd, GWL_STYLE, LONG(GetStyle()));
    // Without m_topmost, SWP_NOZORDER keeps the present stacking order and the null handle is
    // ignored.
    SetWindowPos(m_hwnd, m_topmost ? HWND_TOPMOST : nullptr, x, y, w, h, GetShowFlags() | (m_topmost ? 0 : SWP_NOZORDER));
}

int CWndBase::GetFrameHeight() {
    return GetHeight() + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
}

void CWndBase::GetClientRect(RECT* rc) {
    if (!m_hwnd) {
        SetRectEmpty(rc);
        return;
    }
    ::GetClientRect(m_hwnd, rc);
}

int CWndBase::MessageBox(const WCHAR* text, const WCHAR* caption, UINT flags) {
    return ::MessageBox(m_hwnd, text, caption ? caption : u"Msg", flags);
}

int CWndBase::DoModal(int quitAfter, int timeout) {
    if (m_hwnd) InvalidateRect(m_hwnd, nullptr, TRUE);
    if (m_hwnd) {
        m_modal = 1;
        if (timeout != -1) SetTimer(m_hwnd, kAutoCloseTimer, UINT(timeout), nullptr);
        MSG msg{};
        bool outerQuit = false;
        int outerCode = 0;
        // Ends when OnDestroy or the auto-close timer clears m_modal. WaitMessage sleeps while the
        // queue is empty.
        while (m_modal) {
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // The quit of a loop further out: it gets it again.
                    outerQuit = true;
                    outerCode = int(msg.wParam);
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else {
                WaitMessage();
            }
        }
        // Without the repost the outer loop would never see its quit. With quitAfter set, the call
        // below posts one anyway, with code 0.
        if (outerQuit && !quitAfter) PostQuitMessage(outerCode);
    }
    if (quitAfter) PostQuitMessage(0);
    return 0;
}

void CWndBase::OnDestroy() {
    // Parts of other owners stay in the list.
    for (int i = m_parts.GetCount() - 1; i >= 0; --i) {
        CDrawPart* p = m_parts.GetAt(i);
        if (p && p->GetOwnerHwnd() == m_hwnd) m_parts.RemoveAt(i);
    }
    for (int i = 0; i < m_children.GetCount(); ++i)
        if (CWndBase* c = m_children.GetAt(i)) {
            // Cleared first so the child no longer points back here. Its OnDestroy also takes it
            // off the live list, so its own later WM_DESTROY does not reach it again.
            c->m_parent = nullptr;
            c->OnDestroy();
        }
    m_children.Free();
    LiveWindows().Remove(this);
    if (m_hwnd) KillTimer(m_hwnd, kAutoCloseTimer);
    m_modal = 0;
    // Cleared last, since the part comparison and KillTimer above still need the handle.
    m_hwnd = nullptr;
}

// Both words are 24, which has no case in ColorFromIndex, so the frame is light grey.
void CWndBase::DrawFrame() { DrawWindowFrame(m_hwnd, 0x00180018); }

void CWndBase::OnKey(WPARAM key) {
    if (key == 27 && m_hwnd) DestroyWindow(m_hwnd);
}

void CWndBase::PaintParts() {
    // Children are painted before parts and get a null DC, so an OnPaint override must cope with
    // null.
    for (int i = 0; i < m_children.GetCount(); ++i)
        if (CWndBase* c = m_children.GetAt(i)) c->OnPaint(nullptr);
    for (int i = 0; i < m_parts.GetCount(); ++i)
        if (CDrawPart* p = m_parts.GetAt(i)) p->Paint(nullptr);
}

LRESULT CWndBase::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            m_hwnd = hwnd;
            OnCreate();
            break;
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_MOVE: {
            RECT rc;
            GetWindowRect(hwnd, &rc);
            m_x = rc.left, m_y = rc.top;
            // OnMove gets screen coordinates; afterwards the position is made relative to the
            // parent. With the parent's client area at 100,80, a window at 130,100 reports 130,100
            // and stores 30,20.
            OnMove(rc.left, rc.top);
            if (HWND parent = GetParent(hwnd)) {
                POINT p{m_x, m_y};
                ScreenToClient(parent, &p);
                m_x = p.x, m_y = p.y;
            }
            break;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Needed although ps.hdc is not used: BeginPaint validates the window, and without it
            // WM_PAINT would keep coming.
            BeginPaint(hwnd, &ps);
            PaintRecord rec;
            if (HDC dc = PrepareWindowDC(hwnd, rec, 0)) {
                OnPaint(dc);
                PaintParts();
                RestoreWindowDC(hwnd, rec);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        // A key that yields a character calls OnKey twice, once with the key code and once with
        // the character code.
        case WM_KEYDOWN:
        case WM_CHAR:
            OnKey(wp);
            break;
        case WM_DRAWITEM:
            OnDrawItem(wp, lp);
            for (int i = 0; i < m_children.GetCount(); ++i)
                if (CWndBase* c = m_children.GetAt(i)) c->OnDrawItem(wp, lp);
            break;
        case WM_COMMAND:
            // Only commands carrying this marker reach OnCommand; others go on to DefWindowProc.
            if (lp == kPartCommand) {
                OnCommand(wp);
                return 1;
            }
            break;
        case WM_TIMER:
            if (wp == kAutoCloseTimer) {
                m_modal = 0;
                KillTimer(hwnd, kAutoCloseTimer);
                // OnTimer runs while the window still exists, as DestroyWindow below clears m_hwnd
                // through OnDestroy.
                OnTimer(wp);
                DestroyWindow(hwnd);
                return 0;
            }
            OnTimer(wp);
            break;
        case kMsgAddChild:
            if (HWND(wp) == m_hwnd) m_children.Append(reinterpret_cast<CWndBase*>(lp));
            break;
        case kMsgAddPart:
            if (HWND(wp) == m_hwnd) m_parts.Append(reinterpret_cast<CDrawPart*>(lp));
            break;
        case WM_MOUSEWHEEL: {
            POINT pt;
            GetCursorPos(&pt);
            HWND under = WindowFromPoint(pt);
            // Passes the wheel to the listed window under the pointer, which need not be the one
            // that received the message.
            if (under && under != hwnd) {
                CWndList& live = LiveWindows();
                for (int i = 0; i < live.GetCount(); ++i) {
                    CWndBase* w = live.GetAt(i);
                    if (w && w->GetHwnd() == under) {
                        w->OnMouseWheel(under, wp);
                        break;
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    if (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) {
        for (int i = 0; i < m_parts.GetCount(); ++i) {
            CDrawPart* p = m_parts.GetAt(i);
            // The first part of this window to return non-zero takes the message; OnMouse and
            // DefWindowProc then do not see it.
            if (p && p->GetOwnerHwnd() == hwnd && p->OnMouseMessage(msg, lp)) return 1;
        }
        if (OnMouse(msg, lp)) return 1;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CWndList& live = LiveWindows();
    if (msg == WM_CREATE && g_pending) {
        CWndBase* w = g_pending;
        bool listed = false;
        for (int i = 0; i < live.GetCount(); ++i)
            if (live.GetAt(i) == w) listed = true;
        if (!listed) {
            // MoveTo does nothing without a handle, and messages it causes are looked up in the
            // list, so both are set before it runs.
            w->m_hwnd = hwnd;
            live.Append(w);
        }
        w->MoveTo(w->GetX(), w->GetY());
        return w->WndProc(hwnd, msg, wp, lp);
    }
    for (int i = 0; i < live.GetCount(); ++i) {
        CWndBase* w = live.GetAt(i);
        if (w && w->GetHwnd() == hwnd) return w->WndProc(hwnd, msg, wp, lp);
    }
    // Also serves messages that arrive before WM_CREATE, when no object holds the handle yet.
    return DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace talk
