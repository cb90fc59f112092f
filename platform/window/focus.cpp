// Focus, capture, activation and the foreground window.
#include <algorithm>

#include "../display/ce_display.h"
#include "window_internal.h"

namespace ce::window::detail {

HWND g_capture = nullptr;
HWND g_foreground = nullptr;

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


// A top-level window shown with activation becomes the foreground and active
// window. It takes the focus from a window that owns it (a dialog, modal or
// not, from the window that opened it): its keys then go to it, not to the
// opener. The focus elsewhere stays where it is. Returns whether the focus
// must move. Lock held.
bool ActivateShown(Wnd* w) {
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

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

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

// The calling thread's focus or active window.
static HWND OwnThreads(HWND Queue::*which) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), false);
    return q ? q->*which : nullptr;
}

extern "C" HWND GetFocus() { return OwnThreads(&Queue::focus); }

extern "C" HWND SetCapture(HWND hwnd) {
    std::lock_guard<std::mutex> lk(Lock());
    HWND old = g_capture;
    g_capture = Find(Strip(hwnd)) ? Strip(hwnd) : nullptr;
    // Pointer input waiting in a queue goes where the capture now says:
    // a thread waiting for messages looks again.
    ce::clock::Notify();
    return old;
}
extern "C" BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard<std::mutex> lk(Lock());
        old = g_capture;
        g_capture = nullptr;
        ce::clock::Notify();
    }
    if (old) Deliver(old, WM_CAPTURECHANGED, 0, 0);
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
extern "C" HWND GetActiveWindow() { return OwnThreads(&Queue::active); }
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
