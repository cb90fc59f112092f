// Windows, queues, sent and posted messages, timers, painting order, focus,
// capture, activation and injected input.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "../display/ce_display.h"
#include "window_internal.h"

namespace ce::window::detail {
void DestroyLocked(std::unique_lock<std::mutex>& lk, HWND h);
namespace {

std::unordered_map<uintptr_t, std::unique_ptr<Wnd>> g_windows;
std::vector<std::unique_ptr<ClassInfo>> g_classes;
std::map<DWORD, std::unique_ptr<Queue>> g_queues;
std::vector<HWND> g_zorder;  // top-level windows, top first
uintptr_t g_nextHandle = 1;
UINT_PTR g_nextThreadTimer = 0x7F00;
HWND g_capture = nullptr;
HWND g_foreground = nullptr;
POINT g_cursor{0, 0};
bool g_buttonDown = false;
uint8_t g_keys[256];
bool (*g_preHook)(MSG*) = nullptr;
std::atomic<ce::window::ModalStartHook> g_modalStartHook{nullptr};
uint64_t g_iconChanges = 0;  // lock held
std::u16string Lower(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = towlower(c);
    return r;
}

bool IsTopLevel(const Wnd* w) { return !(w->style & WS_CHILD); }

void Unlink(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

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

void InvalidateLocked(Wnd* w, const RECT* clientRc, bool erase, bool children);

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

void InvalidateLocked(Wnd* w, const RECT* clientRc, bool erase, bool children) {
    RECT client{0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
    RECT r = client;
    if (clientRc && !IntersectRect(&r, clientRc, &client)) return;
    if (IsRectEmpty(&r)) return;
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
            OffsetRect(&i, -cr.left, -cr.top);
            InvalidateLocked(cw, &i, erase, true);
        }
    }
    ce::clock::Notify();
}

// The thread's window that should paint next: bottom of the z-order first,
// a parent before its children.
Wnd* FindPaintable(Wnd* w, DWORD tid, HWND filter) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->invalid && w->tid == tid && (!filter || filter == w->h)) return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Wnd* cw = Find(*it))
            if (Wnd* p = FindPaintable(cw, tid, filter)) return p;
    return nullptr;
}

Wnd* NextPaint(DWORD tid, HWND filter) {
    for (auto it = g_zorder.rbegin(); it != g_zorder.rend(); ++it)
        if (Wnd* w = Find(*it))
            if (Wnd* p = FindPaintable(w, tid, filter)) return p;
    return nullptr;
}

bool IsAncestorOrSelf(HWND anc, HWND h) {
    for (Wnd* w = Find(h); w; w = Find(w->parent))
        if (w->h == anc) return true;
    return false;
}

bool MatchFilter(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd && !IsAncestorOrSelf(hwnd, m.hwnd)) return false;
    if (first || last) {
        if (m.message < first || m.message > last) return false;
    }
    return true;
}

void StampMsg(MSG& m) {
    m.time = static_cast<DWORD>(ce::clock::NowMs());
    m.pt = g_cursor;
}

// Handles the messages other threads sent to this one. Lock held on entry
// and exit; released around each call.
bool ServeSent(std::unique_lock<std::mutex>& lk, Queue* q) {
    bool any = false;
    while (!q->sent.empty()) {
        SentMsg* sm = q->sent.front();
        q->sent.pop_front();
        Wnd* w = Find(sm->hwnd);
        bool live = w && !w->destroying;
        WNDPROC proc = live ? w->proc : nullptr;
        if (live && sm->run) {
            q->inSend++;
            lk.unlock();
            (*sm->run)();
            lk.lock();
            q->inSend--;
            sm->result = 1;
        } else if (proc) {
            q->inSend++;
            lk.unlock();
            LRESULT r = proc(sm->hwnd, sm->msg, sm->wp, sm->lp);
            lk.lock();
            q->inSend--;
            sm->result = r;
        }
        sm->done = true;
        any = true;
        ce::clock::Notify();
    }
    return any;
}

void ActivateNextAfter(HWND gone) {
    Wnd* w = Find(gone);
    HWND next = nullptr;
    if (w && w->owner && Find(w->owner) && VisibleChain(Find(w->owner))) next = w->owner;
    if (!next)
        for (HWND z : g_zorder) {
            Wnd* zw = Find(z);
            if (z != gone && zw && (zw->style & WS_VISIBLE) && !zw->destroying && !(zw->style & WS_DISABLED)) {
                next = z;
                break;
            }
        }
    if (g_foreground == gone) g_foreground = next;
    if (w) {
        if (Queue* q = QueueOf(w->tid, false)) {
            if (q->active == gone) q->active = next;
            if (q->focus && IsAncestorOrSelf(gone, q->focus)) {
                q->focus = nullptr;
                if (Wnd* nw = Find(next); nw && nw->tid == w->tid) q->focus = next;
            }
        }
    }
}

void RegisterBuiltinsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterStandardClasses(); });
}

}  // namespace

Wnd* Find(HWND h) {
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(h));
    return it == g_windows.end() ? nullptr : it->second.get();
}

namespace {
// Ends the calling thread's queue when the thread ends: a sender waiting on
// it is let go (result 0) instead of waiting for ever.
struct QueueGuard {
    DWORD tid = 0;
    ~QueueGuard() {
        if (!tid) return;
        std::lock_guard<std::mutex> lk(Lock());
        auto it = g_queues.find(tid);
        if (it == g_queues.end()) return;
        Queue* q = it->second.get();
        q->ended = true;
        for (SentMsg* sm : q->sent) sm->done = true;
        q->sent.clear();
        q->posted.clear();
        q->timers.clear();
        ce::clock::Notify();
    }
};
thread_local QueueGuard t_queueGuard;
}  // namespace

Queue* QueueOf(DWORD tid, bool create) {
    auto it = g_queues.find(tid);
    if (it != g_queues.end()) {
        if (it->second->ended && create && tid == GetCurrentThreadId()) it->second->ended = false;  // id reused
        return it->second.get();
    }
    if (!create) return nullptr;
    auto q = std::make_unique<Queue>();
    q->tid = tid;
    Queue* raw = q.get();
    g_queues[tid] = std::move(q);
    if (tid == GetCurrentThreadId()) t_queueGuard.tid = tid;
    return raw;
}

Wnd* TopLevelOf(Wnd* w) {
    while (w && !IsTopLevel(w)) w = Find(w->parent);
    return w;
}

RECT ScreenRectOf(Wnd* w) {
    RECT r = w->rc;
    for (Wnd* c = w; !IsTopLevel(c);) {
        Wnd* p = Find(c->parent);
        if (!p) break;
        OffsetRect(&r, p->rc.left, p->rc.top);
        c = p;
    }
    return r;
}

bool VisibleChain(Wnd* w) {
    for (; w; w = IsTopLevel(w) ? nullptr : Find(w->parent))
        if (!(w->style & WS_VISIBLE) || w->destroying) return false;
    return true;
}

bool GetDrawArea(HWND h, DrawArea* area) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(h);
    if (!w) return false;
    RECT r = ScreenRectOf(w);
    area->origin = {r.left, r.top};
    RECT clip = r;
    for (Wnd* p = IsTopLevel(w) ? nullptr : Find(w->parent); p; p = IsTopLevel(p) ? nullptr : Find(p->parent)) {
        RECT pr = ScreenRectOf(p);
        IntersectRect(&clip, &clip, &pr);
    }
    RECT screen{0, 0, kScreenWidth, kScreenHeight};
    IntersectRect(&clip, &clip, &screen);
    if (!VisibleChain(w)) SetRectEmpty(&clip);
    area->clip = clip;
    area->occluders.clear();
    Wnd* top = TopLevelOf(w);
    for (HWND z : g_zorder) {
        if (top && z == top->h) break;
        Wnd* zw = Find(z);
        if (zw && (zw->style & WS_VISIBLE) && !zw->destroying) area->occluders.push_back(zw->rc);
    }
    return true;
}

void DestroyLocked(std::unique_lock<std::mutex>& lk, HWND h) {
    Wnd* w = Find(h);
    if (!w || w->destroying) return;
    w->destroying = true;
    // Owned windows go first, as the device does.
    std::vector<HWND> owned;
    for (auto& [k, o] : g_windows)
        if (o->owner == h && !o->destroying) owned.push_back(o->h);
    for (HWND o : owned) DestroyLocked(lk, o);
    w = Find(h);
    if (g_capture && IsAncestorOrSelf(h, g_capture)) g_capture = nullptr;
    bool top = IsTopLevel(w);
    RECT screenRc = ScreenRectOf(w);
    bool wasVisible = VisibleChain(w) || (w->style & WS_VISIBLE);
    std::vector<HWND> below;
    if (top) {
        below = WindowsBelow(h);
        ActivateNextAfter(h);
        Unlink(g_zorder, h);
    } else if (Queue* q = QueueOf(w->tid, false); q && q->focus && IsAncestorOrSelf(h, q->focus)) {
        q->focus = nullptr;
    }
    WNDPROC proc = w->proc;
    lk.unlock();
    if (proc) proc(h, WM_DESTROY, 0, 0);
    lk.lock();
    w = Find(h);
    if (!w) return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) {
        if (Wnd* cw = Find(c)) cw->destroying = false;  // let the child run its own destroy
        DestroyLocked(lk, c);
    }
    w = Find(h);
    if (!w) return;
    proc = w->proc;
    lk.unlock();
    if (proc) proc(h, 0x0082 /* WM_NCDESTROY */, 0, 0);
    lk.lock();
    w = Find(h);
    if (!w) return;
    HWND parentH = w->parent;
    if (Wnd* p = Find(w->parent)) Unlink(p->children, h);
    if (Queue* q = QueueOf(w->tid, false)) {
        q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
                        q->timers.end());
    }
    if (w->freeControl && w->control) w->freeControl(w->control);
    g_windows.erase(reinterpret_cast<uintptr_t>(h));
    if (wasVisible) {
        if (top) {
            ExposeBelow(screenRc, below);
        } else if (Wnd* p = Find(parentH); p && !p->destroying) {
            RECT pr = ScreenRectOf(p);
            OffsetRect(&screenRc, -pr.left, -pr.top);
            InvalidateLocked(p, &screenRc, true, false);
        }
    }
    ce::clock::Notify();
    lk.unlock();
    ce::display::Current().WindowDestroyed(h);
    lk.lock();
}

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

namespace {
DWORD Tid() { return GetCurrentThreadId(); }
HWND Strip(HWND h) { return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(h) & ~uintptr_t(3)); }
}  // namespace

// ---- classes ------------------------------------------------------------------
extern "C" ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName) return 0;
    std::lock_guard<std::mutex> lk(Lock());
    std::u16string name = Lower(wc->lpszClassName);
    for (auto& c : g_classes)
        if (c->name == name) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_unique<ClassInfo>();
    c->wc = *wc;
    c->name = name;
    c->original = wc->lpszClassName;
    c->wc.lpszClassName = nullptr;
    g_classes.push_back(std::move(c));
    return static_cast<ATOM>(g_classes.size());
}

extern "C" BOOL UnregisterClass(LPCWSTR name, HINSTANCE) {
    std::lock_guard<std::mutex> lk(Lock());
    std::u16string n = Lower(name ? name : u"");
    for (auto& c : g_classes)
        if (c->name == n) {
            c->name = u"\x01removed";
            return TRUE;
        }
    return FALSE;
}

static const ClassInfo* FindClass(LPCWSTR name) {
    std::u16string n = Lower(name ? name : u"");
    for (auto& c : g_classes)
        if (c->name == n) return c.get();
    return nullptr;
}

extern "C" BOOL GetClassInfo(HINSTANCE, LPCWSTR name, WNDCLASS* wc) {
    RegisterBuiltinsOnce();
    std::lock_guard<std::mutex> lk(Lock());
    const ClassInfo* c = FindClass(name);
    if (!c) return FALSE;
    if (wc) *wc = c->wc;
    return TRUE;
}

extern "C" int GetClassName(HWND hwnd, LPWSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) {
        buf[0] = 0;
        return 0;
    }
    size_t n = std::min<size_t>(w->cls->original.size(), static_cast<size_t>(max - 1));
    std::copy_n(w->cls->original.data(), n, buf);
    buf[n] = 0;
    return static_cast<int>(n);
}

// ---- create and destroy ---------------------------------------------------------
extern "C" HWND CreateWindowEx(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx, int cy,
                               HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    RegisterBuiltinsOnce();
    parent = Strip(parent);
    HWND h;
    {
        std::lock_guard<std::mutex> lk(Lock());
        const ClassInfo* ci = FindClass(cls);
        if (!ci) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        Wnd* pw = Find(parent);
        if ((style & WS_CHILD) && !pw) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Wnd>();
        h = reinterpret_cast<HWND>((g_nextHandle++) << 2);
        w->h = h;
        w->cls = ci;
        w->proc = ci->wc.lpfnWndProc;
        w->style = style;
        w->exStyle = exStyle;
        if (x == CW_USEDEFAULT) x = 0, y = 0;
        if (cx == CW_USEDEFAULT) cx = kScreenWidth, cy = kScreenHeight;
        w->rc = {x, y, x + cx, y + cy};
        w->tid = Tid();
        w->text = name ? name : u"";
        w->inst = inst;
        w->extra.assign(static_cast<size_t>(std::max(0, ci->wc.cbWndExtra) / 4 + 1), 0);
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
            pw->children.push_back(h);
        } else if (pw) {
            Wnd* ow = TopLevelOf(pw);
            w->owner = ow ? ow->h : nullptr;
        }
        QueueOf(w->tid, true);
        bool top = !(style & WS_CHILD);
        g_windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
        if (top) RaiseInZ(h);
    }
    CREATESTRUCT cs{param, inst, menu, parent, cy, cx, y, x, static_cast<LONG>(style), name, cls, exStyle};
    Wnd* w;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lk(Lock());
        w = Find(h);
        proc = w ? w->proc : nullptr;
    }
    if (proc && proc(h, 0x0081 /* WM_NCCREATE */, 0, reinterpret_cast<LPARAM>(&cs)) == 0 &&
        proc != DefWindowProc) {
        // A class procedure refusing WM_NCCREATE is rare; treat only an
        // explicit refusal from a non-default procedure as failure.
    }
    {
        std::lock_guard<std::mutex> lk(Lock());
        w = Find(h);
        proc = w ? w->proc : nullptr;
    }
    if (!proc || proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    bool visible;
    {
        std::lock_guard<std::mutex> lk(Lock());
        w = Find(h);
        if (!w) return nullptr;
        visible = w->style & WS_VISIBLE;
        if (visible) w->style &= ~WS_VISIBLE;
    }
    if (visible) ShowWindow(h, SW_SHOW);
    ce::display::Current().WindowChanged(h);
    return h;
}

extern "C" BOOL DestroyWindow(HWND hwnd) {
    hwnd = Strip(hwnd);
    std::unique_lock<std::mutex> lk(Lock());
    if (!Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DestroyLocked(lk, hwnd);
    return TRUE;
}

extern "C" LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return proc ? proc(hwnd, msg, wp, lp) : 0;
}

extern "C" LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case 0x0081:  // WM_NCCREATE
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH br = nullptr;
            {
                std::lock_guard<std::mutex> lk(Lock());
                if (Wnd* w = Find(hwnd)) br = w->cls->wc.hbrBackground;
            }
            if (!br) return 0;
            uintptr_t v = reinterpret_cast<uintptr_t>(br);
            if (v <= 31) br = SysColorBrush(static_cast<int>(v) - 1);  // (HBRUSH)(COLOR_x + 1)
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc, br);
            return 1;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT: {
            std::lock_guard<std::mutex> lk(Lock());
            if (Wnd* w = Find(hwnd)) w->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard<std::mutex> lk(Lock());
            Wnd* w = Find(hwnd);
            if (!w || wp == 0 || !lp) return 0;
            size_t n = std::min<size_t>(w->text.size(), wp - 1);
            auto* out = reinterpret_cast<WCHAR*>(lp);
            std::copy_n(w->text.data(), n, out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard<std::mutex> lk(Lock());
            Wnd* w = Find(hwnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_SETFONT: {
            bool known;
            {
                std::lock_guard<std::mutex> lk(Lock());
                Wnd* w = Find(hwnd);
                known = w != nullptr;
                if (w) w->font = reinterpret_cast<HFONT>(wp);
            }
            // InvalidateRect takes the lock itself.
            if (known && lp) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_GETFONT: {
            std::lock_guard<std::mutex> lk(Lock());
            Wnd* w = Find(hwnd);
            return w ? reinterpret_cast<LRESULT>(w->font) : 0;
        }
        case WM_SETICON: {
            if (wp != ICON_SMALL && wp != ICON_BIG) return 0;
            HICON was;
            {
                std::lock_guard<std::mutex> lk(Lock());
                Wnd* w = Find(hwnd);
                if (!w) return 0;
                was = w->icons[wp];
                w->icons[wp] = reinterpret_cast<HICON>(lp);
                w->iconChange = ++g_iconChanges;
            }
            ce::display::Current().WindowChanged(hwnd);
            return reinterpret_cast<LRESULT>(was);
        }
        case WM_GETICON: {
            if (wp != ICON_SMALL && wp != ICON_BIG) return 0;
            std::lock_guard<std::mutex> lk(Lock());
            Wnd* w = Find(hwnd);
            return w ? reinterpret_cast<LRESULT>(w->icons[wp]) : 0;
        }
        default:
            return 0;
    }
}

// ---- window data --------------------------------------------------------------
extern "C" BOOL IsWindow(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(Strip(hwnd));
        if (w) return !w->destroying;
    }
    return hwnd && ce::display::Current().IsRemoteWindow(Strip(hwnd));
}
extern "C" BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    return w && VisibleChain(w);
}
extern "C" BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    return w && !(w->style & WS_DISABLED);
}
extern "C" BOOL EnableWindow(HWND hwnd, BOOL enable) {
    hwnd = Strip(hwnd);
    bool was;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w) return FALSE;
        was = w->style & WS_DISABLED;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        if (!enable && g_capture && IsAncestorOrSelf(hwnd, g_capture)) g_capture = nullptr;
        proc = w->proc;
    }
    if (was != !enable && proc) proc(hwnd, WM_ENABLE, enable, 0);
    return was;
}

extern "C" LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->inst);
        case GWL_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        case GWL_USERDATA: return w->userData;
        default:
            if (w->isDialog && index == DWL_MSGRESULT) return w->msgResult;
            if (w->isDialog && index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
            if (w->isDialog && index == DWL_USER) return w->dlgUser;
            if (index >= 0 && static_cast<size_t>(index / 4) < w->extra.size()) return w->extra[index / 4];
            return 0;
    }
}

extern "C" LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR v) {
    hwnd = Strip(hwnd);
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC: old = reinterpret_cast<LONG_PTR>(w->proc); w->proc = reinterpret_cast<WNDPROC>(v); break;
        case GWL_ID: old = w->id; w->id = static_cast<int>(v); break;
        case GWL_STYLE: {
            old = static_cast<LONG>(w->style);
            DWORD keepVisible = w->style & WS_VISIBLE;
            w->style = (static_cast<DWORD>(v) & ~WS_VISIBLE) | keepVisible;
            break;
        }
        case GWL_EXSTYLE: {
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(v);
            if (IsTopLevel(w)) RaiseInZ(hwnd);
            break;
        }
        case GWL_USERDATA: old = w->userData; w->userData = v; break;
        default:
            if (w->isDialog && index == DWL_MSGRESULT) { old = w->msgResult; w->msgResult = v; break; }
            if (w->isDialog && index == DWL_DLGPROC) { old = reinterpret_cast<LONG_PTR>(w->dlgProc); w->dlgProc = reinterpret_cast<DLGPROC>(v); break; }
            if (w->isDialog && index == DWL_USER) { old = w->dlgUser; w->dlgUser = v; break; }
            if (index >= 0 && static_cast<size_t>(index / 4) < w->extra.size()) {
                old = w->extra[index / 4];
                w->extra[index / 4] = v;
            }
    }
    return old;
}
extern "C" LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
extern "C" LONG SetWindowLong(HWND hwnd, int index, LONG v) {
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, v));
}

extern "C" HWND GetParent(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

extern "C" HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return nullptr;
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND>* list = &g_zorder;
    if (Wnd* p = Find(w->parent)) list = &p->children;
    auto it = std::find(list->begin(), list->end(), w->h);
    if (it == list->end()) return nullptr;
    switch (cmd) {
        case GW_HWNDFIRST: return list->front();
        case GW_HWNDLAST: return list->back();
        case GW_HWNDNEXT: return it + 1 == list->end() ? nullptr : *(it + 1);
        case GW_HWNDPREV: return it == list->begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

extern "C" HWND GetDlgItem(HWND dlg, int id) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(dlg));
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Wnd* cw = Find(c); cw && cw->id == id) return c;
    return nullptr;
}

extern "C" int GetDlgCtrlID(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    return w ? w->id : 0;
}

extern "C" DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return 0;
    if (pid) *pid = GetCurrentProcessId();
    return w->tid;
}

extern "C" HWND FindWindow(LPCWSTR cls, LPCWSTR title) {
    {
        std::lock_guard<std::mutex> lk(Lock());
        std::u16string c = cls ? Lower(cls) : u"";
        for (HWND z : g_zorder) {
            Wnd* w = Find(z);
            if (!w || w->destroying) continue;
            if (cls && w->cls->name != c) continue;
            if (title && w->text != title) continue;
            return z;
        }
    }
    return ce::display::Current().FindRemoteWindow(cls, title);
}

extern "C" BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}
extern "C" int GetWindowText(HWND hwnd, LPWSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    buf[0] = 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}
extern "C" int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
extern "C" BOOL SetDlgItemText(HWND dlg, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowText(c, text) : FALSE;
}
extern "C" UINT GetDlgItemText(HWND dlg, int id, LPWSTR buf, int max) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) {
        if (buf && max > 0) buf[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, buf, max));
}
extern "C" LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wp, lp) : 0;
}

// ---- geometry ---------------------------------------------------------------------
extern "C" BOOL GetWindowRect(HWND hwnd, LPRECT rc) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w || !rc) return FALSE;
    *rc = ScreenRectOf(w);
    return TRUE;
}
extern "C" BOOL GetClientRect(HWND hwnd, LPRECT rc) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w || !rc) return FALSE;
    *rc = {0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
    return TRUE;
}
extern "C" BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    RECT r;
    if (!pt || !GetWindowRect(hwnd, &r)) return FALSE;
    pt->x -= r.left;
    pt->y -= r.top;
    return TRUE;
}
extern "C" BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    RECT r;
    if (!pt || !GetWindowRect(hwnd, &r)) return FALSE;
    pt->x += r.left;
    pt->y += r.top;
    return TRUE;
}

static BOOL ShowWindowImpl(HWND hwnd, int cmd, bool raise);

extern "C" BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    hwnd = Strip(hwnd);
    bool sized = false, show = false, hide = false;
    WNDPROC proc;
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
        proc = w->proc;
        newRc = r;
    }
    // Shown where the call put it in the z-order; with SWP_NOZORDER it comes
    // up as ShowWindow brings it.
    if (show) ShowWindowImpl(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW, (flags & SWP_NOZORDER) != 0);
    if (hide) ShowWindow(hwnd, SW_HIDE);
    if (sized && proc) proc(hwnd, WM_SIZE, 0, MAKELPARAM(newRc.right - newRc.left, newRc.bottom - newRc.top));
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

// A top-level window shown with activation becomes the foreground and active
// window. It takes the focus from a window that owns it (a dialog, modal or
// not, from the window that opened it): its keys then go to it, not to the
// opener. The focus elsewhere stays where it is. Returns whether the focus
// must move. Lock held.
static bool ActivateShown(Wnd* w) {
    g_foreground = w->h;
    Queue* q = QueueOf(w->tid, false);
    if (!q) return false;
    q->active = w->h;
    Wnd* focusTop = TopLevelOf(Find(q->focus));
    if (!focusTop || focusTop == w) return false;
    for (Wnd* o = Find(w->owner); o; o = Find(o->owner))
        if (o == focusTop) return true;
    return false;
}

// raise: a top-level window shown comes to the top of its band.
static BOOL ShowWindowImpl(HWND hwnd, int cmd, bool raise) {
    hwnd = Strip(hwnd);
    bool was;
    WNDPROC proc;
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
        proc = w->proc;
    }
    if (proc) proc(hwnd, WM_SHOWWINDOW, show, 0);
    if (focus && IsWindow(hwnd)) SetFocus(hwnd);
    ce::display::Current().WindowChanged(hwnd);
    return was;
}

extern "C" BOOL ShowWindow(HWND hwnd, int cmd) { return ShowWindowImpl(hwnd, cmd, true); }

extern "C" BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

static HWND ChildAt(Wnd* w, POINT screenPt) {
    for (HWND h : w->children) {
        Wnd* c = Find(h);
        if (!c || !(c->style & WS_VISIBLE) || c->destroying) continue;
        RECT r = ScreenRectOf(c);
        if (PtInRect(&r, screenPt)) return ChildAt(c, screenPt);
    }
    return w->h;
}

static HWND WindowAtLocked(POINT pt) {
    for (HWND z : g_zorder) {
        Wnd* w = Find(z);
        if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
        if (PtInRect(&w->rc, pt)) return ChildAt(w, pt);
    }
    return nullptr;
}

extern "C" HWND WindowFromPoint(POINT pt) {
    std::lock_guard<std::mutex> lk(Lock());
    return WindowAtLocked(pt);
}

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

// ---- focus, capture, activation -------------------------------------------------
// A window of another process (the display backend knows it): the thread
// of that window in its process takes the focus or the activation. The
// caller gets back its own thread's focus or active window, which stay.
static bool IsLocal(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    return Find(hwnd) != nullptr;
}

extern "C" HWND SetFocus(HWND hwnd) {
    hwnd = Strip(hwnd);
    if (hwnd && !IsLocal(hwnd)) {
        HWND mine = GetFocus();
        return ce::display::Current().SetFocusRemote(hwnd) ? mine : nullptr;
    }
    HWND old = nullptr;
    WNDPROC oldProc = nullptr, newProc = nullptr;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Queue* q = QueueOf(Tid(), true);
        old = q->focus;
        if (hwnd) {
            Wnd* w = Find(hwnd);
            if (!w || w->destroying) return nullptr;
            if (w->tid != Tid()) {
                // Focus belongs to the window's own thread.
                Queue* oq = QueueOf(w->tid, true);
                old = oq->focus;
                oq->focus = hwnd;
                return old;
            }
            if (old == hwnd) return old;
            q->focus = hwnd;
            newProc = w->proc;
            if (Wnd* top = TopLevelOf(w)) q->active = top->h;
        } else {
            q->focus = nullptr;
        }
        if (Wnd* ow = Find(old); ow && !ow->destroying) oldProc = ow->proc;
    }
    if (oldProc) oldProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (newProc && IsWindow(hwnd)) newProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

extern "C" HWND GetFocus() {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), false);
    return q ? q->focus : nullptr;
}

extern "C" HWND SetCapture(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    HWND old = g_capture;
    g_capture = Find(Strip(hwnd)) ? Strip(hwnd) : nullptr;
    return old;
}
extern "C" BOOL ReleaseCapture() {
    HWND old;
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lk(Lock());
        old = g_capture;
        g_capture = nullptr;
        if (Wnd* w = Find(old)) proc = w->proc;
    }
    if (proc) proc(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}
extern "C" HWND GetCapture() {
    std::lock_guard<std::mutex> lk(Lock());
    return g_capture;
}

extern "C" HWND SetActiveWindow(HWND hwnd) {
    hwnd = Strip(hwnd);
    if (hwnd && !IsLocal(hwnd)) {
        HWND mine = GetActiveWindow();
        return ce::display::Current().SetActiveRemote(hwnd) ? mine : nullptr;
    }
    HWND old, front = nullptr;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Queue* q = QueueOf(Tid(), true);
        old = q->active;
        Wnd* w = Find(hwnd);
        if (!w) return nullptr;
        Wnd* top = TopLevelOf(w);
        q->active = top ? top->h : hwnd;
        if (top) {
            RaiseInZ(top->h);
            g_foreground = front = top->h;
        }
    }
    if (front)
        if (ce::display::Backend* b = ce::display::CurrentIfCreated()) b->Activated(front);
    return old;
}
extern "C" HWND GetActiveWindow() {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), false);
    return q ? q->active : nullptr;
}
extern "C" BOOL SetForegroundWindow(HWND hwnd) {
    hwnd = Strip(hwnd);
    if (!IsLocal(hwnd)) return hwnd && ce::display::Current().SetForegroundRemote(hwnd) ? TRUE : FALSE;
    HWND front;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w) return FALSE;
        Wnd* top = TopLevelOf(w);
        if (!top) return FALSE;
        RaiseInZ(top->h);
        g_foreground = front = top->h;
        if (Queue* q = QueueOf(top->tid, true)) q->active = top->h;
        ce::clock::Notify();
    }
    if (ce::display::Backend* b = ce::display::CurrentIfCreated()) b->Activated(front);
    return TRUE;
}
extern "C" HWND GetForegroundWindow() {
    if (HWND remote = ce::display::Current().RemoteForeground()) return remote;
    std::lock_guard<std::mutex> lk(Lock());
    if (g_foreground && !Find(g_foreground)) g_foreground = nullptr;
    return g_foreground;
}
extern "C" BOOL GetGUIThreadInfo(DWORD tid, GUITHREADINFO* info) {
    if (!info) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(tid, false);
    if (!q) return FALSE;
    info->hwndActive = q->active;
    info->hwndFocus = q->focus;
    info->hwndCapture = g_capture;
    return TRUE;
}
extern "C" BOOL GetForegroundInfo(GUITHREADINFO* info) {
    if (!info) return FALSE;
    if (ce::display::Current().RemoteForeground()) return ce::display::Current().RemoteForegroundInfo(info);
    DWORD tid;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(g_foreground);
        if (!w) return FALSE;
        tid = w->tid;
    }
    return GetGUIThreadInfo(tid, info);
}

// ---- messages ---------------------------------------------------------------------
namespace {
// Hands sm to the thread tid and waits until it has been handled, serving
// what other threads send to this one meanwhile. Lock held.
void SendToThread(std::unique_lock<std::mutex>& lk, DWORD tid, SentMsg* sm) {
    Queue* target = QueueOf(tid, true);
    Queue* self = QueueOf(Tid(), true);
    if (target->ended) return;
    target->sent.push_back(sm);
    ce::clock::Notify();
    while (!sm->done) {
        ce::clock::WaitUntil(lk, UINT64_MAX, [&] { return sm->done || !self->sent.empty(); });
        if (!sm->done) ServeSent(lk, self);
    }
}
}  // namespace

bool ce::window::detail::RunOnThreadOf(HWND h, const std::function<void()>& fn) {
    std::unique_lock<std::mutex> lk(Lock());
    Wnd* w = Find(h);
    if (!w || w->destroying) return false;
    if (w->tid == Tid()) {
        lk.unlock();
        fn();
        return true;
    }
    SentMsg sm{h, 0, 0, 0};
    sm.run = &fn;
    SendToThread(lk, w->tid, &sm);
    return sm.result != 0;
}

extern "C" LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    hwnd = Strip(hwnd);
    std::unique_lock<std::mutex> lk(Lock());
    Wnd* w = Find(hwnd);
    // A window being destroyed still takes sent messages until it is gone
    // (its WM_DESTROY handler reads its own state).
    if (!w) {
        lk.unlock();
        LRESULT r = 0;
        if (hwnd) ce::display::Current().SendRemote(hwnd, msg, wp, lp, &r);
        return r;
    }
    if (w->tid == Tid()) {
        WNDPROC proc = w->proc;
        lk.unlock();
        return proc ? proc(hwnd, msg, wp, lp) : 0;
    }
    SentMsg sm{hwnd, msg, wp, lp};
    SendToThread(lk, w->tid, &sm);
    return sm.result;
}

static bool PostLocked(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Wnd* w = Find(hwnd);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Queue* q = QueueOf(w->tid, true);
    MSG m{hwnd, msg, wp, lp, 0, {}};
    StampMsg(m);
    q->posted.push_back(m);
    ce::clock::Notify();
    return true;
}

extern "C" BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    hwnd = Strip(hwnd);
    {
        std::lock_guard<std::mutex> lk(Lock());
        if (!hwnd) {
            Queue* q = QueueOf(Tid(), true);
            MSG m{nullptr, msg, wp, lp, 0, {}};
            StampMsg(m);
            q->posted.push_back(m);
            ce::clock::Notify();
            return TRUE;
        }
        if (Find(hwnd)) return PostLocked(hwnd, msg, wp, lp);
    }
    if (ce::display::Current().PostRemote(hwnd, msg, wp, lp)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

extern "C" BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM wp, LPARAM lp) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(tid, false);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MSG m{nullptr, msg, wp, lp, 0, {}};
    StampMsg(m);
    q->posted.push_back(m);
    ce::clock::Notify();
    return TRUE;
}

extern "C" void PostQuitMessage(int code) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    q->quit = true;
    q->quitCode = code;
    ce::clock::Notify();
}

// One round of looking for a message. Lock held. Returns true with *out set
// when one was found.
static bool TakeMessage(std::unique_lock<std::mutex>& lk, Queue* q, MSG* out, HWND hwnd, UINT first, UINT last,
                        bool remove, uint64_t* nextDue) {
    ServeSent(lk, q);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!MatchFilter(*it, hwnd, first, last)) continue;
        *out = *it;
        if (remove) q->posted.erase(it);
        q->last = *out;
        return true;
    }
    bool wantsQuit = !first && !last;
    if (q->quit && (wantsQuit || (WM_QUIT >= first && WM_QUIT <= last))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {}};
        StampMsg(*out);
        if (remove) q->quit = false;
        return true;
    }
    if (!first && !last ? true : (WM_PAINT >= first && WM_PAINT <= last)) {
        if (Wnd* w = NextPaint(q->tid, hwnd)) {
            *out = MSG{w->h, WM_PAINT, 0, 0, 0, {}};
            StampMsg(*out);
            return true;
        }
    }
    uint64_t now = ce::clock::NowMs();
    *nextDue = UINT64_MAX;
    if (!first && !last ? true : (WM_TIMER >= first && WM_TIMER <= last)) {
        Timer* best = nullptr;
        for (auto& t : q->timers) {
            if (hwnd && !IsAncestorOrSelf(hwnd, t.hwnd)) continue;
            if (t.due <= now && (!best || t.due < best->due)) best = &t;
            *nextDue = std::min(*nextDue, t.due);
        }
        if (best) {
            *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), 0, {}};
            StampMsg(*out);
            if (remove) best->due = now + std::max<UINT>(best->period, 1);
            q->last = *out;
            return true;
        }
    }
    return false;
}

extern "C" BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    hwnd = Strip(hwnd);
    std::unique_lock<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    for (;;) {
        uint64_t due;
        if (TakeMessage(lk, q, msg, hwnd, first, last, true, &due)) return msg->message != WM_QUIT;
        bool fed;
        lk.unlock();
        fed = ce::display::Current().Pump();
        lk.lock();
        if (fed) continue;
        q->waiting = true;
        ce::clock::Notify();
        ce::clock::WaitUntil(lk, due, [&] {
            if (!q->sent.empty() || q->quit) return true;
            for (auto& m : q->posted)
                if (MatchFilter(m, hwnd, first, last)) return true;
            return NextPaint(q->tid, hwnd) != nullptr;
        });
        q->waiting = false;
    }
}

extern "C" BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    hwnd = Strip(hwnd);
    {
        std::unique_lock<std::mutex> lk(Lock());
        Queue* q = QueueOf(Tid(), true);
        uint64_t due;
        if (TakeMessage(lk, q, msg, hwnd, first, last, remove & PM_REMOVE, &due)) return TRUE;
    }
    if (ce::display::Current().Pump()) {
        std::unique_lock<std::mutex> lk(Lock());
        Queue* q = QueueOf(Tid(), true);
        uint64_t due;
        return TakeMessage(lk, q, msg, hwnd, first, last, remove & PM_REMOVE, &due);
    }
    return FALSE;
}

extern "C" BOOL WaitMessage() {
    std::unique_lock<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    uint64_t due = UINT64_MAX;
    for (auto& t : q->timers) due = std::min(due, t.due);
    q->waiting = true;
    ce::clock::Notify();
    ce::clock::WaitUntil(lk, due, [&] {
        return !q->sent.empty() || q->quit || !q->posted.empty() || NextPaint(q->tid, nullptr) != nullptr;
    });
    q->waiting = false;
    return TRUE;
}

extern "C" DWORD GetQueueStatus(UINT flags) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    DWORD s = 0;
    for (auto& m : q->posted) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) s |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE) s |= QS_MOUSEMOVE;
        else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) s |= QS_MOUSEBUTTON;
        else s |= QS_POSTMESSAGE;
    }
    if (q->quit) s |= QS_POSTMESSAGE;
    if (NextPaint(q->tid, nullptr)) s |= QS_PAINT;
    uint64_t now = ce::clock::NowMs();
    for (auto& t : q->timers)
        if (t.due <= now) s |= QS_TIMER;
    if (!q->sent.empty()) s |= QS_SENDMESSAGE;
    return (s & flags) | ((s & flags) << 16);
}

extern "C" DWORD GetMessagePos() {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    return static_cast<DWORD>(MAKELONG(q->last.pt.x, q->last.pt.y));
}
extern "C" LONG GetMessageTime() {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    return static_cast<LONG>(q->last.time);
}
extern "C" BOOL InSendMessage() {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    return q->inSend > 0;
}

extern "C" BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam);
    WCHAR ch = 0;
    if (vk >= '0' && vk <= '9') ch = static_cast<WCHAR>(vk);
    else if (vk >= 'A' && vk <= 'Z') ch = static_cast<WCHAR>((g_keys[VK_SHIFT] & 0x80) ? vk : vk + 32);
    else if (vk == VK_SPACE || vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE) ch = static_cast<WCHAR>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) ch = static_cast<WCHAR>('0' + vk - VK_NUMPAD0);
    if (!ch) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(msg->hwnd);
    if (!w) return FALSE;
    Queue* q = QueueOf(w->tid, true);
    MSG m{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt};
    q->posted.push_front(m);
    return TRUE;
}

extern "C" LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(msg->hwnd);
        // A message to a window that is gone is dropped.
        if (!w || w->destroying) return 0;
        proc = w->proc;
    }
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

// The kernel's wait, when the kernel area is part of the library.
extern "C" DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
    __attribute__((weak));

extern "C" DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                           DWORD wakeMask) {
    // Polls the objects with a zero time-out between checks of the queue, on
    // the platform clock, so that it also works under virtual time.
    uint64_t deadline = ms == INFINITE ? UINT64_MAX : ce::clock::NowMs() + ms;
    for (;;) {
        if (count && handles && WaitForMultipleObjects) {
            DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (r < WAIT_OBJECT_0 + count) return r;
        }
        if (GetQueueStatus(wakeMask) & 0xFFFF) return WAIT_OBJECT_0 + count;
        std::unique_lock<std::mutex> lk(Lock());
        if (ce::clock::NowMs() >= deadline) return WAIT_TIMEOUT;
        Queue* q = QueueOf(Tid(), true);
        uint64_t until = std::min<uint64_t>(deadline, ce::clock::NowMs() + 10);
        ce::clock::WaitUntil(lk, until, [&] { return !q->posted.empty() || !q->sent.empty(); });
    }
}

extern "C" UINT RegisterWindowMessage(LPCWSTR name) {
    static std::map<std::u16string, UINT> names;
    std::lock_guard<std::mutex> lk(Lock());
    std::u16string n = Lower(name ? name : u"");
    auto it = names.find(n);
    if (it != names.end()) return it->second;
    UINT id = 0xC000 + static_cast<UINT>(names.size());
    names[n] = id;
    return id;
}

// ---- timers -----------------------------------------------------------------------
extern "C" UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
    hwnd = Strip(hwnd);
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q;
    if (hwnd) {
        Wnd* w = Find(hwnd);
        if (!w || w->destroying) return 0;
        q = QueueOf(w->tid, true);
    } else {
        q = QueueOf(Tid(), true);
        if (!id) id = ++g_nextThreadTimer;
    }
    uint64_t due = ce::clock::NowMs() + std::max<UINT>(ms, 1);
    for (auto& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            // Same id: the new period replaces the old one, counted from now.
            t.period = ms;
            t.due = due;
            t.proc = proc;
            ce::clock::Notify();
            return hwnd ? (id ? id : 1) : id;
        }
    q->timers.push_back(Timer{hwnd, id, ms, due, proc});
    ce::clock::Notify();
    return hwnd ? (id ? id : 1) : id;
}

extern "C" BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    hwnd = Strip(hwnd);
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = nullptr;
    if (Wnd* w = Find(hwnd)) q = QueueOf(w->tid, false);
    else q = QueueOf(Tid(), false);
    if (!q) return FALSE;
    auto before = q->timers.size();
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                    q->timers.end());
    return before != q->timers.size();
}

// ---- painting -----------------------------------------------------------------------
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
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w || !w->invalid || !VisibleChain(w)) return TRUE;
        proc = w->proc;
    }
    if (proc) proc(hwnd, WM_PAINT, 0, 0);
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
        w->invalid = false;
        w->erase = false;
    }
    HDC dc = MakeWindowDC(hwnd, &update);
    ps->hdc = dc;
    ps->rcPaint = update;
    ps->fErase = TRUE;
    if (erase && !IsRectEmpty(&update)) {
        if (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) ps->fErase = FALSE;
    } else {
        ps->fErase = FALSE;
    }
    return dc;
}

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

// ---- dialogs ------------------------------------------------------------------------
extern "C" BOOL EndDialog(HWND dlg, INT_PTR result) {
    dlg = Strip(dlg);
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(dlg);
    if (!w) return FALSE;
    w->dlgEnded = true;
    w->dlgResult = result;
    // Wake the loop that runs the dialog.
    PostLocked(dlg, WM_NULL, 0, 0);
    return TRUE;
}

namespace ce::window {

void SetPreTranslateHook(bool (*pre)(MSG*)) { g_preHook = pre; }
bool PreTranslate(MSG* msg) { return g_preHook ? g_preHook(msg) : false; }

void SetModalStartHook(ModalStartHook hook) { g_modalStartHook = hook; }

INT_PTR RunModalLoop(HWND dlg, bool (*pre)(MSG*, void*), void* ctx) {
    dlg = Strip(dlg);
    if (ModalStartHook hook = g_modalStartHook.load()) hook(dlg);
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(Lock());
            Wnd* w = Find(dlg);
            if (!w || w->destroying) return -1;
            if (w->dlgEnded) return w->dlgResult;
        }
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // WM_QUIT inside a modal loop: end the loop and pass the quit on.
            PostQuitMessage(static_cast<int>(m.wParam));
            return -1;
        }
        bool consumed = pre ? pre(&m, ctx) : PreTranslate(&m);
        if (!consumed && !IsDialogMessage(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

bool ThreadIdle(DWORD tid) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(tid, false);
    if (!q || !q->waiting) return false;
    if (!q->posted.empty() || !q->sent.empty() || q->quit || NextPaint(tid, nullptr)) return false;
    uint64_t now = ce::clock::NowMs();
    for (auto& t : q->timers)
        if (t.due <= now) return false;
    return true;
}

uint64_t NextTimerDue() {
    std::lock_guard<std::mutex> lk(Lock());
    uint64_t due = UINT64_MAX;
    for (auto& [tid, q] : g_queues)
        for (auto& t : q->timers) due = std::min(due, t.due);
    return due;
}

int WindowCount() {
    std::lock_guard<std::mutex> lk(Lock());
    return static_cast<int>(g_windows.size());
}

int TopLevelWindows(HWND* out, int max) {
    std::lock_guard<std::mutex> lk(Lock());
    int n = 0;
    for (HWND z : g_zorder) {
        Wnd* w = Find(z);
        if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
        if (n < max && out) out[n] = z;
        n++;
    }
    return n;
}

void ResetForTests() {
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lk(Lock());
        tops = g_zorder;
    }
    for (HWND h : tops) DestroyWindow(h);
    std::lock_guard<std::mutex> lk(Lock());
    g_windows.clear();
    g_zorder.clear();
    for (auto& [tid, q] : g_queues) {
        q->posted.clear();
        q->timers.clear();
        q->quit = false;
        q->focus = q->active = nullptr;
    }
    g_capture = g_foreground = nullptr;
    g_buttonDown = false;
    std::fill(std::begin(g_keys), std::end(g_keys), 0);
}

// ---- injected input -------------------------------------------------------------
void InjectPointer(int x, int y, UINT what) {
    std::lock_guard<std::mutex> lk(Lock());
    g_cursor = {x, y};
    if (what == WM_LBUTTONDOWN) g_buttonDown = true;
    if (what == WM_LBUTTONUP) g_buttonDown = false;
    g_keys[VK_LBUTTON] = g_buttonDown ? 0x80 : 0;
    HWND target = g_capture;
    if (!target) {
        target = WindowAtLocked({x, y});
        if (!target) return;
        // Input never reaches a disabled window (the owner of a modal dialog).
        for (Wnd* w = Find(target); w; w = IsTopLevel(w) ? nullptr : Find(w->parent))
            if (w->style & WS_DISABLED) return;
        if (what == WM_LBUTTONDOWN) {
            Wnd* top = TopLevelOf(Find(target));
            if (top && g_foreground != top->h) {
                g_foreground = top->h;
                if (Queue* q = QueueOf(top->tid, false)) q->active = top->h;
            }
        }
    }
    Wnd* w = Find(target);
    if (!w) return;
    RECT r = ScreenRectOf(w);
    MSG m{target, what, static_cast<WPARAM>(g_buttonDown ? MK_LBUTTON : 0),
          MAKELPARAM(x - r.left, y - r.top), 0, {}};
    StampMsg(m);
    QueueOf(w->tid, true)->posted.push_back(m);
    ce::clock::Notify();
}

void InjectKey(BYTE vk, bool down) {
    std::lock_guard<std::mutex> lk(Lock());
    g_keys[vk] = down ? 0x80 : 0;
    Wnd* fg = Find(g_foreground);
    if (!fg) return;
    Queue* q = QueueOf(fg->tid, true);
    HWND target = q->focus && Find(q->focus) ? q->focus : (q->active && Find(q->active) ? q->active : fg->h);
    MSG m{target, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), vk, down ? 1 : static_cast<LPARAM>(0xC0000001u), 0, {}};
    StampMsg(m);
    q->posted.push_back(m);
    ce::clock::Notify();
}

}  // namespace ce::window

extern "C" void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
    bool down = !(flags & KEYEVENTF_KEYUP);
    // While another process has the foreground, the key goes there.
    if (ce::display::Current().RemoteForeground() && ce::display::Current().InjectRemoteKey(vk, down)) return;
    InjectKey(vk, down);
}

extern "C" void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD, ULONG_PTR) {
    POINT p;
    {
        std::lock_guard<std::mutex> lk(Lock());
        p = g_cursor;
    }
    if (flags & MOUSEEVENTF_MOVE) {
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            p.x = static_cast<LONG>((static_cast<uint64_t>(dx) * kScreenWidth) / 65536);
            p.y = static_cast<LONG>((static_cast<uint64_t>(dy) * kScreenHeight) / 65536);
        } else {
            p.x += static_cast<int32_t>(dx);
            p.y += static_cast<int32_t>(dy);
        }
        p.x = std::clamp<LONG>(p.x, 0, kScreenWidth - 1);
        p.y = std::clamp<LONG>(p.y, 0, kScreenHeight - 1);
    }
    auto deliver = [&](UINT what) {
        if (ce::display::Current().RemoteForeground() && ce::display::Current().InjectRemotePointer(p.x, p.y, what)) {
            std::lock_guard<std::mutex> lk(Lock());
            g_cursor = p;
            return;
        }
        InjectPointer(p.x, p.y, what);
    };
    if (flags & MOUSEEVENTF_MOVE) deliver(WM_MOUSEMOVE);
    if (flags & MOUSEEVENTF_LEFTDOWN) deliver(WM_LBUTTONDOWN);
    if (flags & MOUSEEVENTF_LEFTUP) deliver(WM_LBUTTONUP);
}

extern "C" BOOL SetCursorPos(int x, int y) {
    POINT p{std::clamp(x, 0, kScreenWidth - 1), std::clamp(y, 0, kScreenHeight - 1)};
    {
        std::lock_guard<std::mutex> lk(Lock());
        g_cursor = p;
    }
    // A display with a pointer of its own puts that there too, so that what
    // is read from it next (where it is, the window under it) agrees.
    ce::display::Current().MovePointer(p.x, p.y);
    return TRUE;
}
extern "C" BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    *pt = g_cursor;
    return TRUE;
}
extern "C" SHORT GetKeyState(int vk) { return (g_keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0; }
extern "C" SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// ---- cursor and scroll state -------------------------------------------------------
namespace {
std::atomic<int> g_cursorCount{0};
HCURSOR g_cursorShape = nullptr;
std::map<std::pair<HWND, int>, SCROLLINFO> g_scroll;
}  // namespace

extern "C" HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lk(Lock());
    HCURSOR old = g_cursorShape;
    g_cursorShape = cursor;
    return old;
}
namespace ce::window {
int CursorCount() { return g_cursorCount.load(); }
}  // namespace ce::window

extern "C" int ShowCursor(BOOL show) {
    int count = show ? ++g_cursorCount : --g_cursorCount;
    // As on the device: the pointer shows while the count is not negative.
    // Programs hide it from static initialisers, before any display is
    // chosen; a backend made later asks for the state itself.
    if (auto* b = ce::display::CurrentIfCreated()) b->ShowPointer(count >= 0);
    return count;
}

extern "C" void ExitProcess(UINT code) {
    // Static destructors would run while the program's other threads still
    // use what they free; the C streams are all that needs writing out.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(code));
}
extern "C" HCURSOR LoadCursor(HINSTANCE, LPCWSTR name) {
    // A stable token per name: the pen has no picture to load.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name) | 1);
}

extern "C" int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL) {
    if (!si) return 0;
    std::lock_guard<std::mutex> lk(Lock());
    if (!Find(Strip(hwnd))) return 0;
    SCROLLINFO& s = g_scroll[{Strip(hwnd), bar}];
    if (si->fMask & SIF_RANGE) { s.nMin = si->nMin; s.nMax = si->nMax; }
    if (si->fMask & SIF_PAGE) s.nPage = si->nPage;
    if (si->fMask & SIF_POS) s.nPos = si->nPos;
    int hi = s.nMax - (s.nPage ? static_cast<int>(s.nPage) - 1 : 0);
    s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, hi));
    return s.nPos;
}
extern "C" BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
    if (!si) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    auto it = g_scroll.find({Strip(hwnd), bar});
    if (it == g_scroll.end()) return FALSE;
    UINT mask = si->fMask;
    if (mask & SIF_RANGE) { si->nMin = it->second.nMin; si->nMax = it->second.nMax; }
    if (mask & SIF_PAGE) si->nPage = it->second.nPage;
    if (mask & (SIF_POS | SIF_TRACKPOS)) si->nPos = si->nTrackPos = it->second.nPos;
    return TRUE;
}
extern "C" BOOL SystemParametersInfo(UINT action, UINT, PVOID out, UINT) {
    if (action == SPI_GETWORKAREA && out) {
        *static_cast<RECT*>(out) = {0, 0, kScreenWidth, kScreenHeight};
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
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
extern "C" BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b) return FALSE;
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
    rc->left -= dx; rc->right += dx; rc->top -= dy; rc->bottom += dy;
    return TRUE;
}
extern "C" BOOL EqualRect(LPCRECT a, LPCRECT b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
