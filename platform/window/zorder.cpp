// The z-order of top-level windows and of children among their siblings,
// SetWindowPos, ShowWindow, and what a change of places repaints.
#include <algorithm>

#include "../display/ce_display.h"
#include "window_internal.h"

namespace ce::window::detail {

std::vector<HWND> g_zorder;

namespace {
bool Topmost(HWND h) {
    Wnd* w = Find(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

ptrdiff_t ZIndex(const std::vector<HWND>& order, HWND h) {
    auto it = std::find(order.begin(), order.end(), h);
    return it == order.end() ? -1 : it - order.begin();
}

// The windows h owns, top of the z-order first.
std::vector<HWND> OwnedBy(HWND h) {
    std::vector<HWND> owned;
    for (HWND o : g_zorder)
        if (Wnd* w = Find(o); w && w->owner == h && o != h) owned.push_back(o);
    return owned;
}

// An owned window is never below its owner, so the window of a topmost
// owner is topmost itself.
void TakeOwnersBand(Wnd* w) {
    if (Wnd* o = Find(w->owner); o && (o->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
}

}  // namespace

// Puts a top-level window at the top of its band (topmost or not), then its
// owned windows above it, keeping their order.
void RaiseInZ(HWND h) {
    Wnd* w = Find(h);
    if (!w) return;
    TakeOwnersBand(w);
    Unlink(g_zorder, h);
    bool top = Topmost(h);
    auto it = g_zorder.begin();
    if (!top)
        while (it != g_zorder.end() && Topmost(*it)) ++it;
    g_zorder.insert(it, h);
    std::vector<HWND> owned = OwnedBy(h);
    for (auto o = owned.rbegin(); o != owned.rend(); ++o) RaiseInZ(*o);
}

// The windows h owns follow it to just above it, keeping their order, and

namespace {
// theirs the same; one of a higher band (a topmost window owned by one that
// is not) stays where it is.
void BringOwned(HWND h) {
    for (HWND o : OwnedBy(h)) {
        TakeOwnersBand(Find(o));
        if (Topmost(o) == Topmost(h) || ZIndex(g_zorder, o) > ZIndex(g_zorder, h)) {
            Unlink(g_zorder, o);
            g_zorder.insert(g_zorder.begin() + ZIndex(g_zorder, h), o);
        }
        BringOwned(o);
    }
}

// A window that landed below its owner goes to just above it.
void KeepAboveOwner(HWND h) {
    Wnd* w = Find(h);
    if (!w || !Find(w->owner)) return;
    TakeOwnersBand(w);
    ptrdiff_t owner = ZIndex(g_zorder, w->owner);
    if (owner < 0 || owner > ZIndex(g_zorder, h)) return;
    Unlink(g_zorder, h);
    g_zorder.insert(g_zorder.begin() + ZIndex(g_zorder, w->owner), h);
}

void ClearTopmost(HWND h) {
    if (Wnd* w = Find(h)) w->exStyle &= ~WS_EX_TOPMOST;
    for (HWND o : OwnedBy(h)) ClearTopmost(o);
}
}  // namespace

// Where SetWindowPos puts a child among its siblings (top first): HWND_TOP
// the top, HWND_BOTTOM the bottom, a sibling's handle just below it; the
// topmost band is for top-level windows only, so HWND_TOPMOST and
// HWND_NOTOPMOST, like any other handle, move nothing. The siblings it now
// overlaps differently repaint what they share with it.
void RestackChild(Wnd* w, HWND after, bool redraw) {
    Wnd* p = Find(w->parent);
    if (!p) return;
    std::vector<HWND>& sib = p->children;
    std::vector<HWND> before = sib;
    if (after == HWND_TOP) {
        Unlink(sib, w->h);
        sib.insert(sib.begin(), w->h);
    } else if (after == HWND_BOTTOM) {
        Unlink(sib, w->h);
        sib.push_back(w->h);
    } else if (after != HWND_TOPMOST && after != HWND_NOTOPMOST && after != w->h &&
               std::find(sib.begin(), sib.end(), after) != sib.end()) {
        Unlink(sib, w->h);
        sib.insert(std::find(sib.begin(), sib.end(), after) + 1, w->h);
    }
    if (!redraw || before == sib || !(w->style & WS_VISIBLE)) return;
    auto rank = [](const std::vector<HWND>& v, HWND h) { return std::find(v.begin(), v.end(), h) - v.begin(); };
    for (HWND o : sib) {
        Wnd* ow = Find(o);
        if (!ow || o == w->h || !(ow->style & WS_VISIBLE)) continue;
        if ((rank(before, o) < rank(before, w->h)) == (rank(sib, o) < rank(sib, w->h))) continue;
        RECT shared;
        if (!IntersectRect(&shared, &w->rc, &ow->rc)) continue;
        // The one now on top repaints the shared part, and so does every
        // sibling above it there: siblings do not clip each other, and
        // painting goes bottom first.
        const auto upper = rank(sib, o) < rank(sib, w->h) ? rank(sib, o) : rank(sib, w->h);
        for (auto i = upper; i >= 0; --i) {
            Wnd* s = Find(sib[static_cast<size_t>(i)]);
            RECT part;
            if (!s || !(s->style & WS_VISIBLE) || !IntersectRect(&part, &shared, &s->rc)) continue;
            OffsetRect(&part, -s->rc.left, -s->rc.top);
            InvalidateLocked(s, &part, true, true);
        }
    }
}

// Where SetWindowPos puts a top-level window in the z-order (top first):
// HWND_TOP the top of its band; HWND_TOPMOST the top of the topmost band,
// with its owned windows; HWND_NOTOPMOST the top of the others, when it was
// topmost (its owners and owned windows leave the topmost band with it);
// HWND_BOTTOM the bottom, out of the topmost band; a window handle just
// below that window, in the band of the place it lands in. An owned window
// never goes below its owner; the windows it owns go with it.
void Restack(HWND h, HWND after) {
    Wnd* w = Find(h);
    if (!w) return;
    if (after == HWND_TOP) {
        RaiseInZ(h);
    } else if (after == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        RaiseInZ(h);
    } else if (after == HWND_NOTOPMOST) {
        if (!(w->exStyle & WS_EX_TOPMOST)) return;
        HWND root = h;
        for (Wnd* o = Find(w->owner); o && (o->exStyle & WS_EX_TOPMOST); o = Find(o->owner)) root = o->h;
        ClearTopmost(root);
        RaiseInZ(root);
    } else if (after == HWND_BOTTOM) {
        w->exStyle &= ~WS_EX_TOPMOST;
        Unlink(g_zorder, h);
        g_zorder.push_back(h);
        KeepAboveOwner(h);
        BringOwned(h);
    } else {
        after = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(after) & ~uintptr_t(3));
        Wnd* aw = Find(after);
        // Not another top-level window: the order stays.
        if (!aw || after == h || !IsTopLevel(aw) || aw->destroying || ZIndex(g_zorder, after) < 0) return;
        Unlink(g_zorder, h);
        auto it = g_zorder.insert(g_zorder.begin() + ZIndex(g_zorder, after) + 1, h);
        if (!Topmost(after))
            w->exStyle &= ~WS_EX_TOPMOST;
        else if (it + 1 != g_zorder.end() && Topmost(*(it + 1)))
            w->exStyle |= WS_EX_TOPMOST;
        // Right below the last topmost window it keeps its own band.
        KeepAboveOwner(h);
        BringOwned(h);
    }
}

// The top-level windows below h, top first.
std::vector<HWND> WindowsBelow(HWND h) {
    ptrdiff_t i = ZIndex(g_zorder, h);
    if (i < 0) return {};
    return std::vector<HWND>(g_zorder.begin() + i + 1, g_zorder.end());
}

// A window went from a screen area (hidden, moved, destroyed): the windows
// that were below it repaint what they have there.
void ExposeBelow(const RECT& screenRc, const std::vector<HWND>& below) {
    for (HWND h : below) {
        Wnd* w = Find(h);
        if (!w || !VisibleChain(w)) continue;
        RECT r = ScreenRectOf(w), i;
        if (!IntersectRect(&i, &r, &screenRc)) continue;
        OffsetRect(&i, -r.left, -r.top);
        InvalidateLocked(w, &i, true, true);
    }
}

// After a change of the z-order: a visible window that rose above another
// visible one repaints what they share.
void ExposeRaised(const std::vector<HWND>& before) {
    for (size_t i = 0; i < g_zorder.size(); ++i) {
        Wnd* a = Find(g_zorder[i]);
        ptrdiff_t was = ZIndex(before, g_zorder[i]);
        if (!a || !VisibleChain(a) || was < 0) continue;
        for (size_t j = i + 1; j < g_zorder.size(); ++j) {
            Wnd* b = Find(g_zorder[j]);
            ptrdiff_t bWas = ZIndex(before, g_zorder[j]);
            if (!b || !VisibleChain(b) || bWas < 0 || bWas > was) continue;
            RECT shared;
            if (!IntersectRect(&shared, &a->rc, &b->rc)) continue;
            OffsetRect(&shared, -a->rc.left, -a->rc.top);
            InvalidateLocked(a, &shared, true, true);
        }
    }
}

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

static BOOL ShowWindowImpl(HWND hwnd, int cmd, bool raise);

extern "C" BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    hwnd = Strip(hwnd);
    BOOL r = FALSE;
    if (OnOwnerThread(hwnd, &r, [&] { return SetWindowPos(hwnd, after, x, y, cx, cy, flags); })) return r;
    bool sized = false, show = false, hide = false;
    RECT newRc;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w) return FALSE;
        RECT old = ScreenRectOf(w);
        bool wasVisible = VisibleChain(w);
        RECT r = w->rc;
        if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
        if (!(flags & SWP_NOSIZE)) {
            sized = (r.right - r.left) != cx || (r.bottom - r.top) != cy;
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        bool moved = !EqualRect(&r, &w->rc);
        w->rc = r;
        bool redraw = !(flags & SWP_NOREDRAW);
        std::vector<HWND> below = WindowsBelow(hwnd);
        if (!(flags & SWP_NOZORDER) && IsTopLevel(w)) {
            std::vector<HWND> before = g_zorder;
            Restack(hwnd, after);
            if (redraw && before != g_zorder) ExposeRaised(before);
        } else if (!(flags & SWP_NOZORDER)) {
            RestackChild(w, after, redraw);
        }
        show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
        hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
        if (moved && wasVisible && redraw) {
            if (IsTopLevel(w)) ExposeBelow(old, below);
            else if (Wnd* p = Find(w->parent)) {
                RECT pr = ScreenRectOf(p);
                OffsetRect(&old, -pr.left, -pr.top);
                InvalidateLocked(p, &old, true, false);
            }
            InvalidateLocked(w, nullptr, true, true);
        }
        newRc = r;
    }
    // Shown where the call put it in the z-order; with SWP_NOZORDER it comes
    // up as ShowWindow brings it.
    if (show) ShowWindowImpl(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW, (flags & SWP_NOZORDER) != 0);
    if (hide) ShowWindow(hwnd, SW_HIDE);
    if (sized) Deliver(hwnd, WM_SIZE, 0, MAKELPARAM(newRc.right - newRc.left, newRc.bottom - newRc.top));
    if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER)) {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (w && IsTopLevel(w) && (w->style & WS_VISIBLE)) g_foreground = hwnd;
    }
    ce::display::Current().WindowChanged(hwnd);
    return TRUE;
}

extern "C" BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// raise: a top-level window shown comes to the top of its band.
static BOOL ShowWindowImpl(HWND hwnd, int cmd, bool raise) {
    hwnd = Strip(hwnd);
    BOOL r = FALSE;
    if (OnOwnerThread(hwnd, &r, [&] { return ShowWindowImpl(hwnd, cmd, raise); })) return r;
    bool was;
    bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    bool focus = false;
    {
        std::unique_lock<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w) return FALSE;
        was = w->style & WS_VISIBLE;
        if (was == show) {
            if (show && IsTopLevel(w) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
                if (raise) RaiseInZ(hwnd);
                focus = ActivateShown(w);
            }
            lk.unlock();
            if (focus) SetFocus(hwnd);
            return was;
        }
        RECT sr = ScreenRectOf(w);
        if (show) {
            w->style |= WS_VISIBLE;
            InvalidateLocked(w, nullptr, true, true);
            if (IsTopLevel(w)) {
                if (raise) RaiseInZ(hwnd);
                if (cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) focus = ActivateShown(w);
            }
        } else {
            w->style &= ~WS_VISIBLE;
            if (IsTopLevel(w)) {
                ActivateNextAfter(hwnd);
                ExposeBelow(sr, WindowsBelow(hwnd));
            } else if (Wnd* p = Find(w->parent)) {
                InvalidateLocked(p, &w->rc, true, false);
                if (Queue* q = QueueOf(w->tid, false); q && q->focus && IsAncestorOrSelf(hwnd, q->focus))
                    q->focus = nullptr;
            }
            if (g_capture && IsAncestorOrSelf(hwnd, g_capture)) g_capture = nullptr;
        }
    }
    Deliver(hwnd, WM_SHOWWINDOW, show, 0);
    if (focus && IsWindow(hwnd)) SetFocus(hwnd);
    ce::display::Current().WindowChanged(hwnd);
    return was;
}

extern "C" BOOL ShowWindow(HWND hwnd, int cmd) { return ShowWindowImpl(hwnd, cmd, true); }

extern "C" BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
