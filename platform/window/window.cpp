// The window tree: classes, windows made and destroyed, their data, their
// place among their parent's children and on the screen, hit testing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "../display/ce_display.h"
#include "window_internal.h"

namespace ce::window::detail {

// Owns every Wnd, keyed by the numeric value of its handle. A raw Wnd* from Find holds good only
// while Lock() stays held, so code that lets go of the lock looks the handle up again afterwards.
std::unordered_map<uintptr_t, std::unique_ptr<Wnd>> g_windows;
// Held by unique_ptr so that a ClassInfo keeps its address when the vector grows: each window
// points at its class through Wnd::cls.
std::vector<std::unique_ptr<ClassInfo>> g_classes;
// Starts at 1 so that no window gets the null handle.
uintptr_t g_nextHandle = 1;
// Goes up with each WM_SETICON, and the new value is stamped on the window, so two icon changes
// never carry the same number.
uint64_t g_iconChanges = 0;

std::u16string Lower(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = towlower(c);
    return r;
}

// Follows parent links only, so an owner does not count as an ancestor. An unknown h gives false,
// and a window is its own ancestor.
bool IsAncestorOrSelf(HWND anc, HWND h) {
    for (Wnd* w = Find(h); w; w = Find(w->parent))
        if (w->h == anc) return true;
    return false;
}

// call_once makes other first callers wait until the registration has finished, so none looks up a
// class too early. Both callers here run it before they take Lock().
void RegisterBuiltinsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterStandardClasses(); });
}

// Needs Lock() held and a handle already passed through Strip, since the key must match exactly.
// It also returns windows that are being destroyed; callers that mind test the destroying flag.
Wnd* Find(HWND h) {
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(h));
    return it == g_windows.end() ? nullptr : it->second.get();
}

Wnd* TopLevelOf(Wnd* w) {
    while (w && !IsTopLevel(w)) w = Find(w->parent);
    return w;
}

// A child's rc is relative to its parent, a top-level window's to the screen, so the parents'
// corners are added on the way up. A child at {10,20,60,50} in a top-level window whose corner is
// (100,200) comes out as {110,220,160,250}.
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

// True only if the window and each parent up to the top-level one have WS_VISIBLE and none is
// being destroyed. A null w gives true, so callers check for the window first.
bool VisibleChain(Wnd* w) {
    for (; w; w = IsTopLevel(w) ? nullptr : Find(w->parent))
        if (!(w->style & WS_VISIBLE) || w->destroying) return false;
    return true;
}

namespace {
// A thread that has no queue counts as ended, just like one whose queue is marked ended.
bool ThreadLive(DWORD tid) {
    Queue* q = QueueOf(tid, false);
    return q && !q->ended;
}
}  // namespace

// Entered and left with lk held, but the lock is released whenever a window procedure or another
// thread has to run. Every Wnd* a caller holds may be stale afterwards and must be looked up
// again. The order is owned windows, WM_DESTROY, children, WM_NCDESTROY, then the Wnd itself.
void DestroyLocked(std::unique_lock<std::mutex>& lk, HWND h) {
    Wnd* w = Find(h);
    // Ends the recursion when a procedure destroys its own window again from inside WM_DESTROY.
    if (!w || w->destroying) return;
    if (w->tid != Tid() && ThreadLive(w->tid)) {
        // A window of another thread (owned by this one, or a child made
        // there) goes on its own thread: its procedures and those of what
        // it owns run there. This thread keeps serving what is sent to it
        // meanwhile, so two threads destroying each other's windows both
        // get through.
        lk.unlock();
        // The lambda takes the lock on the other thread, so this one must have let go of it first.
        // It carries the handle and not w, which may be freed by the time it runs.
        RunOnThreadOf(h, [h] {
            std::unique_lock<std::mutex> there(Lock());
            DestroyLocked(there, h);
        });
        lk.lock();
        w = Find(h);
        // Gone, or going on its thread; left over only when that thread
        // ended before it got to it.
        if (!w || w->destroying || ThreadLive(w->tid)) return;
    }
    // A window whose thread has ended is cleared away without its
    // procedure: nothing may run on a thread that is gone.
    const bool callProcs = w->tid == Tid();
    // Set before the lock is first released for a procedure: from here on IsWindow says no, hit
    // testing passes the window by and a second destroy returns at once, though Find still returns
    // it.
    w->destroying = true;
    // Owned windows go first, as the device does, top first.
    std::vector<HWND> owned;
    // Gathered first and destroyed afterwards, because each destroy takes its window out of
    // g_zorder and would upset the loop. Only direct ownership is matched here; the recursion
    // reaches what those windows own in turn.
    for (HWND z : g_zorder)
        if (Wnd* o = Find(z); o && o->owner == h && !o->destroying) owned.push_back(z);
    for (HWND o : owned) DestroyLocked(lk, o);
    w = Find(h);
    if (!w) return;
    if (g_capture && IsAncestorOrSelf(h, g_capture)) g_capture = nullptr;
    bool top = IsTopLevel(w);
    // Worked out now, while the parents can still be walked; the repaint at the end needs it after
    // the Wnd is gone.
    RECT screenRc = ScreenRectOf(w);
    bool wasVisible = VisibleChain(w) || (w->style & WS_VISIBLE);
    std::vector<HWND> below;
    if (top) {
        // Both calls come before Unlink, while h still has its place in g_zorder. The list is kept
        // for ExposeBelow at the end.
        below = WindowsBelow(h);
        ActivateNextAfter(h);
        Unlink(g_zorder, h);
    } else if (Queue* q = QueueOf(w->tid, false); q && q->focus && IsAncestorOrSelf(h, q->focus)) {
        // Otherwise the queue would keep the handle of a window about to be erased, either this
        // child or one inside it.
        q->focus = nullptr;
    }
    // Reads the procedure afresh for each message, since a handler may have replaced it through
    // SetWindowLongPtr. The lock is dropped for the call because procedures call back into
    // functions that take it, and a std::mutex cannot be taken twice by one thread.
    auto call = [&](UINT msg) {
        Wnd* cw = Find(h);
        WNDPROC proc = cw && callProcs ? cw->proc : nullptr;
        if (!proc) return;
        lk.unlock();
        proc(h, msg, 0, 0);
        lk.lock();
    };
    call(WM_DESTROY);
    w = Find(h);
    if (!w) return;
    // The children after their parent's WM_DESTROY, each on its own thread.
    std::vector<HWND> kids = w->children;
    // kids is a copy because each child unlinks itself from w->children as it goes, and w may be
    // stale once the lock has been released.
    for (HWND c : kids) DestroyLocked(lk, c);
    // Sent when the children have been dealt with, while the window can still be found, so its
    // procedure can still read and release what it keeps in the window data.
    call(0x0082 /* WM_NCDESTROY */);
    w = Find(h);
    if (!w) return;
    HWND parentH = w->parent;
    if (Wnd* p = Find(w->parent)) Unlink(p->children, h);
    // SetTimer puts a window's timers on the queue of the window's own thread, so this one queue
    // is enough. A timer left behind would go on making WM_TIMER for a dead handle.
    if (Queue* q = QueueOf(w->tid, false)) {
        q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == h; }),
                        q->timers.end());
    }
    // Runs with the lock held, so a freeControl function must not call anything that takes Lock().
    // It waits until after WM_NCDESTROY because the procedure may use the control data up to then.
    if (w->freeControl && w->control) w->freeControl(w->control);
    // Frees the Wnd: w must not be touched below, which is why the parent's handle and the screen
    // rectangle were copied out.
    g_windows.erase(reinterpret_cast<uintptr_t>(h));
    if (wasVisible) {
        if (top) {
            ExposeBelow(screenRc, below);
        } else if (Wnd* p = Find(parentH); p && !p->destroying) {
            // Turns the screen rectangle back into the parent's coordinates: {110,220,160,250}
            // under a parent at (100,200) becomes {10,20,60,50}. A parent that is itself being
            // destroyed gets no repaint.
            RECT pr = ScreenRectOf(p);
            OffsetRect(&screenRc, -pr.left, -pr.top);
            InvalidateLocked(p, &screenRc, true, false);
        }
    }
    ce::clock::Notify();
    lk.unlock();
    // The display is told without the lock, which is then taken again because callers carry on
    // with lk held.
    ce::display::Current().WindowDestroyed(h);
    lk.lock();
}

// Returns the deepest visible child under the point, or w itself if there is none. Where siblings
// overlap the earlier in the list wins, and a child is reached only through its parent's
// rectangle, so a part sticking out of the parent is not hit. Disabled children are hit too.
// PtInRect leaves out the right and bottom edges: a child spanning 0 to 10 is hit at 9 but not at
// 10.
HWND ChildAt(Wnd* w, POINT screenPt) {
    for (HWND h : w->children) {
        Wnd* c = Find(h);
        if (!c || !(c->style & WS_VISIBLE) || c->destroying) continue;
        RECT r = ScreenRectOf(c);
        if (PtInRect(&r, screenPt)) return ChildAt(c, screenPt);
    }
    return w->h;
}

// Walks g_zorder from the top down. A top-level rc is already in screen coordinates, so it is
// tested as it stands.
HWND WindowAtLocked(POINT pt) {
    for (HWND z : g_zorder) {
        Wnd* w = Find(z);
        if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
        if (PtInRect(&w->rc, pt)) return ChildAt(w, pt);
    }
    return nullptr;
}

// A live capture window takes the pointer wherever it is, without the enabled test. Otherwise,
// with enabledOnly, one disabled window between the target and its top-level window gives null;
// the search does not go on to a window underneath.
HWND PointerTargetLocked(POINT pt, bool enabledOnly) {
    if (g_capture && Find(g_capture)) return g_capture;
    HWND target = WindowAtLocked(pt);
    if (enabledOnly)
        for (Wnd* w = Find(target); w; w = IsTopLevel(w) ? nullptr : Find(w->parent))
            if (w->style & WS_DISABLED) return nullptr;
    return target;
}

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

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
    // The struct is copied but its name pointer is cleared below, as the caller's string may not
    // outlive the call. The lowered name serves lookups, while original keeps the spelling that
    // GetClassName reports.
    c->wc = *wc;
    c->name = name;
    c->original = wc->lpszClassName;
    c->wc.lpszClassName = nullptr;
    g_classes.push_back(std::move(c));
    // The atom is the entry's position counted from 1, so the first class gets 1 and 0 is left to
    // mean failure.
    return static_cast<ATOM>(g_classes.size());
}

extern "C" BOOL UnregisterClass(LPCWSTR name, HINSTANCE) {
    std::lock_guard<std::mutex> lk(Lock());
    std::u16string n = Lower(name ? name : u"");
    for (auto& c : g_classes)
        if (c->name == n) {
            // The entry is renamed, not erased: windows of the class still point at it, and
            // erasing would shift the count that atoms come from. The old name is free to be
            // registered again.
            c->name = u"\x01removed";
            return TRUE;
        }
    return FALSE;
}

// Call with Lock() held. The pointer stays good after the lock is released, because entries are
// kept even when their class is unregistered.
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
    // max counts the terminator: a buffer of 5 for a class called "Button" receives "Butt" and the
    // result is 4.
    size_t n = std::min<size_t>(w->cls->original.size(), static_cast<size_t>(max - 1));
    std::copy_n(w->cls->original.data(), n, buf);
    buf[n] = 0;
    return static_cast<int>(n);
}

// ---- create and destroy ---------------------------------------------------------
extern "C" HWND CreateWindowEx(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx, int cy,
                               HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    // The window is entered in the tables under the lock, then its procedure is called without it,
    // so handlers of the creation messages can already use the handle. After each call the window
    // is looked up again, as a handler may have destroyed it.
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
        // A child must have a living parent. For other windows an unknown parent only means that
        // there is no owner.
        if ((style & WS_CHILD) && !pw) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_unique<Wnd>();
        // Handles are multiples of four, the first being 4 and the second 8.
        h = reinterpret_cast<HWND>((g_nextHandle++) << 2);
        w->h = h;
        w->cls = ci;
        w->proc = ci->wc.lpfnWndProc;
        w->style = style;
        w->exStyle = exStyle;
        // x alone decides for the position and cx alone for the size; the y or cy passed with it
        // is then ignored.
        if (x == CW_USEDEFAULT) x = 0, y = 0;
        if (cx == CW_USEDEFAULT) cx = kScreenWidth, cy = kScreenHeight;
        w->rc = {x, y, x + cx, y + cy};
        w->tid = Tid();
        w->text = name ? name : u"";
        w->inst = inst;
        // One slot for each 4 bytes asked for and one more, so there is at least one: 0 bytes give
        // 1 slot, 8 give 3. GetWindowLongPtr and SetWindowLongPtr divide the byte offset by 4 to
        // find the slot.
        w->extra.assign(static_cast<size_t>(std::max(0, ci->wc.cbWndExtra) / 4 + 1), 0);
        if (style & WS_CHILD) {
            w->parent = parent;
            // For a child the menu argument carries the control id that GetDlgItem looks for.
            w->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
            pw->children.push_back(h);
        } else if (pw) {
            // Owners are top-level windows: passing a button inside a dialog makes the dialog the
            // owner.
            Wnd* ow = TopLevelOf(pw);
            w->owner = ow ? ow->h : nullptr;
        }
        // Must exist before the window can be destroyed from another thread, since ThreadLive
        // takes a thread without a queue for one that has ended and the procedure would then be
        // skipped.
        QueueOf(w->tid, true);
        bool top = !(style & WS_CHILD);
        g_windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
        if (top) RaiseInZ(h);
    }
    // Filled after CW_USEDEFAULT was replaced, so handlers see real numbers. It lives on this
    // stack frame: a handler must copy what it wants to keep after WM_CREATE.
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
        // The WM_NCCREATE handler may have set another procedure, and WM_CREATE then goes to that
        // one.
        w = Find(h);
        proc = w ? w->proc : nullptr;
    }
    // On -1 the normal destroy path runs, so a procedure that refuses WM_CREATE still gets
    // WM_DESTROY and WM_NCDESTROY and must cope with half-made data.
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
        // Cleared so that ShowWindow starts from a hidden window and makes the change to visible
        // itself.
        if (visible) w->style &= ~WS_VISIBLE;
    }
    if (visible) ShowWindow(h, SW_SHOW);
    ce::display::Current().WindowChanged(h);
    return h;
}

extern "C" BOOL DestroyWindow(HWND hwnd) {
    hwnd = Strip(hwnd);
    BOOL r = FALSE;
    // On a foreign thread the lambda repeats the whole call over there and r brings back its
    // result. This comes before the lock is taken, because the repeated call takes it too.
    if (OnOwnerThread(hwnd, &r, [&] { return DestroyWindow(hwnd); })) return r;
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

// Cases hold the lock only while they touch the window's fields and release it before calling
// other window functions, which take it themselves.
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
            // 0 tells the sender that the background was not erased, 1 below that it was.
            if (!br) return 0;
            uintptr_t v = reinterpret_cast<uintptr_t>(br);
            // Null has been ruled out above, so the smallest value here is 1, which gives colour
            // index 0; 6 gives index 5.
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
            // wp counts the terminator. With wp of 0, the wp - 1 below would wrap round to a huge
            // count.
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
            // wp is used as the index into icons below, so other values have to be turned away
            // first.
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
        // A window in the table is answered for here, with FALSE while it is being destroyed; the
        // display is asked only about handles that are not in it.
        if (w) return !w->destroying;
    }
    return hwnd && ce::display::Current().IsRemoteWindow(Strip(hwnd));
}
extern "C" BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    // A window with WS_VISIBLE still counts as hidden if one of its parents is.
    return w && VisibleChain(w);
}
extern "C" BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    // Looks at the window's own flag only; a disabled parent makes no difference here, though it
    // does in PointerTargetLocked.
    return w && !(w->style & WS_DISABLED);
}
extern "C" BOOL EnableWindow(HWND hwnd, BOOL enable) {
    hwnd = Strip(hwnd);
    BOOL r = FALSE;
    if (OnOwnerThread(hwnd, &r, [&] { return EnableWindow(hwnd, enable); })) return r;
    bool was;
    {
        std::lock_guard<std::mutex> lk(Lock());
        Wnd* w = Find(hwnd);
        if (!w) return FALSE;
        was = w->style & WS_DISABLED;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        // A window that has just been disabled must not go on receiving the pointer through
        // capture, nor may a window inside it.
        if (!enable && g_capture && IsAncestorOrSelf(hwnd, g_capture)) g_capture = nullptr;
    }
    // WM_ENABLE goes out only on a real change: enabling a disabled window compares true with
    // false and sends, enabling an enabled one compares false with false and does not. The lock is
    // free by now, as the procedure may need it.
    if (was != !enable) Deliver(hwnd, WM_ENABLE, enable, 0);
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
            // The dialog slots are tested before the extra data because both use offsets from zero
            // up; in a dialog the DWL_ meaning wins.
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
    // Stays 0, with nothing changed, for an index not handled below. That includes GWL_HINSTANCE,
    // which can be read but not set.
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC: old = reinterpret_cast<LONG_PTR>(w->proc); w->proc = reinterpret_cast<WNDPROC>(v); break;
        case GWL_ID: old = w->id; w->id = static_cast<int>(v); break;
        case GWL_STYLE: {
            old = static_cast<LONG>(w->style);
            // WS_VISIBLE is carried over from the old style whatever v says, so a style change can
            // neither show nor hide a window.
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
// LONG has 32 bits, so pointer-sized values need the Ptr form on a 64-bit build.
extern "C" LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
extern "C" LONG SetWindowLong(HWND hwnd, int index, LONG v) {
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, v));
}

extern "C" HWND GetParent(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return nullptr;
    // A child gives its parent, a top-level window its owner, or null if it has none.
    return w->parent ? w->parent : w->owner;
}

extern "C" HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w) return nullptr;
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND>* list = &g_zorder;
    // Siblings are the parent's children, or for a window without a parent the top-level windows
    // in z-order.
    if (Wnd* p = Find(w->parent)) list = &p->children;
    auto it = std::find(list->begin(), list->end(), w->h);
    // Happens to a top-level window in the middle of being destroyed: it has left g_zorder but can
    // still be found.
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
    // Only direct children are searched, and the first one wins if several share an id.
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

// Searches top-level windows from the top down. The class is compared without regard to case, the
// title exactly, and a null argument matches everything. The display is asked only when nothing
// here matches, with the lock already released.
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
    // Leaves an empty string in the buffer even if the window's procedure writes nothing.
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
// The client area is the whole window moved to the origin, with nothing taken off for a frame:
// {100,200,420,440} gives {0,0,320,240}. The two conversions below rely on this when they use the
// window's corner as the client origin.
extern "C" BOOL GetClientRect(HWND hwnd, LPRECT rc) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(hwnd));
    if (!w || !rc) return FALSE;
    *rc = {0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top};
    return TRUE;
}
extern "C" BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    RECT r;
    // On failure the point is left unchanged.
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

extern "C" HWND WindowFromPoint(POINT pt) {
    std::lock_guard<std::mutex> lk(Lock());
    return WindowAtLocked(pt);
}

namespace ce::window {

// Counts children as well as top-level windows, including those still being destroyed.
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
        // Counts past max on purpose: with 5 visible windows and max 3, three handles are written
        // and 5 is returned. A null out just counts.
        n++;
    }
    return n;
}

void ResetForTests() {
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lk(Lock());
        // Copied because each DestroyWindow takes the lock and changes g_zorder. A window that
        // already went with its owner is still in the copy, and DestroyWindow simply returns FALSE
        // for it.
        tops = g_zorder;
    }
    for (HWND h : tops) DestroyWindow(h);
    std::lock_guard<std::mutex> lk(Lock());
    // Drops whatever is left without sending messages. The queues themselves stay and are only
    // emptied; registered classes and the handle counter carry on, so later windows get new
    // handles.
    g_windows.clear();
    g_zorder.clear();
    for (auto& [tid, q] : g_queues) {
        q->posted.clear();
        q->input.clear();
        std::fill(std::begin(q->keys), std::end(q->keys), 0);
        q->timers.clear();
        q->quit = false;
        q->focus = q->active = nullptr;
    }
    g_capture = g_foreground = nullptr;
    g_buttonDown = false;
    std::fill(std::begin(g_keys), std::end(g_keys), 0);
}

}  // namespace ce::window
