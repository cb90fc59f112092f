// Screen metrics and colours, scroll bar state, rectangles, the process end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "window_internal.h"

using namespace ce::window;
using namespace ce::window::detail;

// Answers queries about a fixed screen and palette, keeps scroll bar state, and does rectangle
// arithmetic. Only the scroll bars have state: a map keyed by stripped window handle and bar, read
// and written under the window system's Lock(). The rectangle functions are pure arithmetic on the
// caller's structures, and those returning a BOOL treat null pointers as a plain result, not an
// error code.
extern "C" int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return kScreenWidth;
        case SM_CYSCREEN: return kScreenHeight;
        case SM_CXBORDER: case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 0;  // frames are not drawn on this screen
        case SM_CYCAPTION: return 0;
        default: return 0;
    }
}

extern "C" DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: return RGB(0, 0, 0);
        case COLOR_BTNFACE: return RGB(192, 192, 192);
        case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_GRAYTEXT: return RGB(128, 128, 128);
        default: return RGB(192, 192, 192);
    }
}

namespace {
std::map<std::pair<HWND, int>, SCROLLINFO> g_scroll;
}  // namespace

extern "C" int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL) {
    if (!si) return 0;
    std::lock_guard<std::mutex> lk(Lock());
    if (!Find(Strip(hwnd))) return 0;
    // The first call for a bar creates a zeroed entry; later calls change only the fields named in
    // fMask, so the rest keep their earlier values.
    SCROLLINFO& s = g_scroll[{Strip(hwnd), bar}];
    if (si->fMask & SIF_RANGE) { s.nMin = si->nMin; s.nMax = si->nMax; }
    if (si->fMask & SIF_PAGE) s.nPage = si->nPage;
    if (si->fMask & SIF_POS) s.nPos = si->nPos;
    // The last position still shows a full page: range 0 to 99 with page 10 gives 99 - 9 = 90, so
    // a request for 95 is stored as 90.
    int hi = s.nMax - (s.nPage ? static_cast<int>(s.nPage) - 1 : 0);
    // A page larger than the range puts hi below nMin (0 to 5 with page 10 gives -4). The inner
    // max lifts it back, because std::clamp needs its bounds in order.
    s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, hi));
    return s.nPos;
}
extern "C" BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
    if (!si) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    auto it = g_scroll.find({Strip(hwnd), bar});
    // Until SetScrollInfo has stored something for this bar, the caller's structure is left
    // untouched.
    if (it == g_scroll.end()) return FALSE;
    UINT mask = si->fMask;
    if (mask & SIF_RANGE) { si->nMin = it->second.nMin; si->nMax = it->second.nMax; }
    if (mask & SIF_PAGE) si->nPage = it->second.nPage;
    // No separate drag position is kept, so either flag fills both fields with the stored one.
    if (mask & (SIF_POS | SIF_TRACKPOS)) si->nPos = si->nTrackPos = it->second.nPos;
    return TRUE;
}
extern "C" BOOL SystemParametersInfo(UINT action, UINT, PVOID out, UINT) {
    if (action == SPI_GETWORKAREA && out) {
        *static_cast<RECT*>(out) = {0, 0, kScreenWidth, kScreenHeight};
        return TRUE;
    }
    if (action == 0x0068 /* SPI_GETWHEELSCROLLLINES */ && out) {
        *static_cast<UINT*>(out) = 3;
        return TRUE;
    }
    return FALSE;
}

// ---- rectangles -----------------------------------------------------------------------
extern "C" BOOL SetRect(LPRECT rc, int l, int t, int r, int b) {
    if (!rc) return FALSE;
    *rc = {l, t, r, b};
    return TRUE;
}
extern "C" BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }
extern "C" BOOL CopyRect(LPRECT dst, LPCRECT src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
extern "C" BOOL IsRectEmpty(LPCRECT rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }
extern "C" BOOL PtInRect(LPCRECT rc, POINT pt) {
    // Right and bottom edges are outside: a rectangle from 0 to 10 holds 9 but not 10.
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
extern "C" BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    // Built in a local, so dst may be a or b. Rectangles that only touch, 0 to 10 and 10 to 20,
    // give left = right = 10, which counts as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
extern "C" BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle adds nothing, so its corners must not stretch the result. With both
    // empty, dst becomes a copy of b and the answer is FALSE.
    if (IsRectEmpty(a)) { *dst = *b; return !IsRectEmpty(b); }
    if (IsRectEmpty(b)) { *dst = *a; return TRUE; }
    *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
    return TRUE;
}
extern "C" BOOL OffsetRect(LPRECT rc, int dx, int dy) {
    if (!rc) return FALSE;
    rc->left += dx; rc->right += dx; rc->top += dy; rc->bottom += dy;
    return TRUE;
}
extern "C" BOOL InflateRect(LPRECT rc, int dx, int dy) {
    if (!rc) return FALSE;
    // Both sides move, so the width grows by 2 * dx; negative values shrink it.
    rc->left -= dx; rc->right += dx; rc->top -= dy; rc->bottom += dy;
    return TRUE;
}
extern "C" BOOL EqualRect(LPCRECT a, LPCRECT b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

