// Invalidation, the order of WM_PAINT, BeginPaint and window DCs.
#include <algorithm>

#include "window_internal.h"

namespace ce::window::detail {

// Needs the lock held. clientRc is in w's client coordinates, and null means the whole client
// area; a rectangle that misses it changes nothing.
void InvalidateLocked(Wnd* w, const RECT* clientRc, bool erase, bool children) {
    RECT client{0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
    RECT r = client;
    if (clientRc && !IntersectRect(&r, clientRc, &client)) return;
    if (IsRectEmpty(&r)) return;
    // The update area is one bounding rectangle: {0,0,10,10} joined with {90,90,100,100} gives
    // {0,0,100,100}. While invalid is false, update may still hold an area already painted, so it
    // is replaced, not joined.
    if (w->invalid)
        UnionRect(&w->update, &w->update, &r);
    else
        w->update = r;
    w->invalid = true;
    if (erase) w->erase = true;
    if (children && !(w->style & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            Wnd* cw = Find(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            RECT cr = cw->rc, i;
            if (!IntersectRect(&i, &cr, &r)) continue;
            // From the parent's client coordinates to the child's: for a child at (20,30),
            // {25,40,60,70} becomes {5,10,40,40}.
            OffsetRect(&i, -cr.left, -cr.top);
            InvalidateLocked(cw, &i, erase, true);
        }
    }
    // A thread waiting in GetMessage tests HasMessage, which asks NextPaint, so it has to be woken
    // to see the new area.
    ce::clock::Notify();
}

// The thread's window that should paint next: bottom of the z-order first,
// a parent before its children.
Wnd* FindPaintable(Wnd* w, DWORD tid, HWND filter) {
    // A hidden window holds back its whole subtree, but the invalid flags stay set for when it is
    // shown.
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->invalid && w->tid == tid && (!filter || filter == w->h)) return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Wnd* cw = Find(*it))
            if (Wnd* p = FindPaintable(cw, tid, filter)) return p;
    return nullptr;
}

// Changes nothing: the same window is found again until BeginPaint or ValidateRect clears its
// invalid flag.
Wnd* NextPaint(DWORD tid, HWND filter) {
    for (auto it = g_zorder.rbegin(); it != g_zorder.rend(); ++it)
        if (Wnd* w = Find(*it))
            if (Wnd* p = FindPaintable(w, tid, filter)) return p;
    return nullptr;
}

bool GetDrawArea(HWND h, DrawArea* area) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(h);
    if (!w) return false;
    RECT r = ScreenRectOf(w);
    area->origin = {r.left, r.top};
    RECT clip = r;
    // Each ancestor up to and including the top-level window cuts the clip; a top-level window's
    // own parent does not.
    for (Wnd* p = IsTopLevel(w) ? nullptr : Find(w->parent); p; p = IsTopLevel(p) ? nullptr : Find(p->parent)) {
        RECT pr = ScreenRectOf(p);
        IntersectRect(&clip, &clip, &pr);
    }
    RECT screen{0, 0, kScreenWidth, kScreenHeight};
    IntersectRect(&clip, &clip, &screen);
    // A window hidden by itself or an ancestor still succeeds, with nothing to draw into.
    if (!VisibleChain(w)) SetRectEmpty(&clip);
    area->clip = clip;
    area->occluders.clear();
    Wnd* top = TopLevelOf(w);
    // g_zorder runs from the front, so the windows met before this one's top-level window are
    // those that can cover it.
    for (HWND z : g_zorder) {
        if (top && z == top->h) break;
        Wnd* zw = Find(z);
        if (zw && (zw->style & WS_VISIBLE) && !zw->destroying) area->occluders.push_back(zw->rc);
    }
    return true;
}

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

extern "C" BOOL InvalidateRect(HWND hwnd, LPCRECT rc, BOOL erase) {
    hwnd = Strip(hwnd);
    std::lock_guard<std::mutex> lk(Lock());
    if (!hwnd) {
        for (HWND z : g_zorder)
            if (Wnd* w = Find(z)) InvalidateLocked(w, nullptr, erase, true);
        return TRUE;
    }
    Wnd* w = Find(hwnd);
    if (!w || w->destroying) return FALSE;
    InvalidateLocked(w, rc, erase, true);
    return TRUE;
}

// Validating {0,0,100,40} of an update area {0,0,100,50} leaves all of it invalid, as one
// rectangle is all that is kept.
extern "C" BOOL ValidateRect(HWND hwnd, LPCRECT rc) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return FALSE;
    if (!rc) {
        w->invalid = false;
        w->erase = false;
    } else if (w->invalid) {
        RECT i;
        // A validated part that covers the whole update area clears it;
        // otherwise the bounding update area stays.
        if (IntersectRect(&i, &w->update, rc) && EqualRect(&i, &w->update)) w->invalid = w->erase = false;
    }
    return TRUE;
}

extern "C" BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w || !w->invalid) {
        if (rc) SetRectEmpty(rc);
        return FALSE;
    }
    if (rc) *rc = w->update;
    return TRUE;
}

extern "C" BOOL UpdateWindow(HWND hwnd) {
    hwnd = Strip(hwnd);
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w || !w->invalid || !VisibleChain(w)) return TRUE;
    }
    // Goes straight to the window procedure, not through the queue, and returns once it is
    // handled. Deliver takes the lock itself, so the block above must have released it.
    Deliver(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

extern "C" HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    hwnd = Strip(hwnd);
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    bool erase;
    RECT update;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w) return nullptr;
        if (w->invalid) {
            update = w->update;
        } else {
            SetRectEmpty(&update);
        }
        erase = w->erase;
        // Cleared before WM_ERASEBKGND goes out, so that an area invalidated by that handler or
        // during the painting survives and brings another WM_PAINT.
        w->invalid = false;
        w->erase = false;
    }
    HDC dc = MakeWindowDC(hwnd, &update);
    ps->hdc = dc;
    ps->rcPaint = update;
    // Stays TRUE only if an erase was due and the WM_ERASEBKGND handler returned 0, which leaves
    // the background to the caller.
    ps->fErase = TRUE;
    if (erase && !IsRectEmpty(&update)) {
        if (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) ps->fErase = FALSE;
    } else {
        ps->fErase = FALSE;
    }
    return dc;
}

// Only the DC is given back here; BeginPaint has already validated the window.
extern "C" BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) FreeWindowDC(ps->hdc);
    return TRUE;
}

extern "C" HDC GetDC(HWND hwnd) {
    hwnd = Strip(hwnd);
    if (!hwnd) return MakeWindowDC(nullptr, nullptr);
    if (!IsWindow(hwnd)) return nullptr;
    return MakeWindowDC(hwnd, nullptr);
}
extern "C" HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }
extern "C" int ReleaseDC(HWND, HDC dc) {
    if (dc) FreeWindowDC(dc);
    return 1;
}
