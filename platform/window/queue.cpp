// Each thread's message queue: messages sent across threads, posted
// messages, what GetMessage takes next, dispatch and the modal loop.
#include <algorithm>
#include <atomic>
#include <climits>
#include <map>

#include "../display/ce_display.h"
#include "../kernel/ce_sync.h"
#include "window_internal.h"

namespace ce::window::detail {

std::map<DWORD, std::unique_ptr<Queue>> g_queues;

namespace {
bool (*g_preHook)(MSG*) = nullptr;
std::atomic<ce::window::ModalStartHook> g_modalStartHook{nullptr};
}  // namespace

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
        q->input.clear();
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

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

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

bool ce::window::detail::OtherLiveThread(HWND h) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(h);
    if (!w || w->tid == Tid()) return false;
    Queue* q = QueueOf(w->tid, false);
    return q && !q->ended;
}

// A window being destroyed still takes sent messages until it is gone (its
// WM_DESTROY handler reads its own state).
static bool DeliverLocal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    std::unique_lock<std::mutex> lk(Lock());
    Wnd* w = Find(hwnd);
    if (!w) return false;
    if (w->tid == Tid()) {
        WNDPROC proc = w->proc;
        lk.unlock();
        *result = proc ? proc(hwnd, msg, wp, lp) : 0;
        return true;
    }
    SentMsg sm{hwnd, msg, wp, lp};
    SendToThread(lk, w->tid, &sm);
    *result = sm.result;
    return true;
}

LRESULT ce::window::detail::Deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    DeliverLocal(Strip(h), msg, wp, lp, &r);
    return r;
}

extern "C" LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    hwnd = Strip(hwnd);
    LRESULT r = 0;
    if (!DeliverLocal(hwnd, msg, wp, lp, &r) && hwnd) ce::display::Current().SendRemote(hwnd, msg, wp, lp, &r);
    return r;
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

namespace {
bool InRange(UINT msg, UINT first, UINT last) { return (!first && !last) || (msg >= first && msg <= last); }

// Takes the first message of list that passes the filter.
bool TakeFrom(std::deque<MSG>& list, MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!MatchFilter(*it, hwnd, first, last)) continue;
        *out = *it;
        if (remove) list.erase(it);
        return true;
    }
    return false;
}

// The thread's key state follows the input messages it takes.
void TrackKeys(Queue* q, const MSG& m) {
    switch (m.message) {
        case WM_KEYDOWN: q->keys[m.wParam & 0xFF] = 0x80; break;
        case WM_KEYUP: q->keys[m.wParam & 0xFF] = 0; break;
        case WM_LBUTTONDOWN: q->keys[VK_LBUTTON] = 0x80; break;
        case WM_LBUTTONUP: q->keys[VK_LBUTTON] = 0; break;
    }
}

bool IsPointer(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }

// Appends m to q's input. A hover move that nothing has taken yet is only
// where the pointer went on the way: the newest move takes its place (its
// window is chosen when it is taken, so where the older one was does not
// matter). Moves with the pen down are the strokes that handwriting draws
// and reads, every point of them kept.
void AppendInput(Queue* q, const MSG& m) {
    if (m.message == WM_MOUSEMOVE && !(m.wParam & MK_LBUTTON) && !q->input.empty()) {
        MSG& back = q->input.back();
        if (back.message == WM_MOUSEMOVE && !(back.wParam & MK_LBUTTON)) {
            back = m;
            ce::clock::Notify();
            return;
        }
    }
    q->input.push_back(m);
    ce::clock::Notify();
}

// Gives the pointer message at *it the window it goes to now, in that
// window's coordinates, and returns true. One that no window takes (or a
// window of an ended thread) is dropped; one that goes to a window of
// another thread moves to that thread's queue: then false, with *it the
// entry after it. Lock held.
bool Retarget(Queue* q, std::deque<MSG>::iterator* it) {
    MSG& m = **it;
    Wnd* w = Find(PointerTargetLocked(m.pt, true));
    if (w && w->tid == q->tid) {
        RECT r = ScreenRectOf(w);
        m.hwnd = w->h;
        m.lParam = MAKELPARAM(m.pt.x - r.left, m.pt.y - r.top);
        return true;
    }
    MSG moved = m;
    *it = q->input.erase(*it);
    if (Queue* there = w ? QueueOf(w->tid, false) : nullptr; there && !there->ended) {
        moved.hwnd = w->h;
        AppendInput(there, moved);
    }
    return false;
}

// The first input message that passes the filter, pointer messages aimed
// as they are taken. A press taken without a capture brings its window to
// the front. Lock held.
bool TakeInput(Queue* q, MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    for (auto it = q->input.begin(); it != q->input.end();) {
        if (IsPointer(it->message) && !Retarget(q, &it)) continue;
        if (!MatchFilter(*it, hwnd, first, last)) {
            ++it;
            continue;
        }
        *out = *it;
        if (!remove) return true;
        q->input.erase(it);
        TrackKeys(q, *out);
        if (out->message == WM_LBUTTONDOWN && !g_capture) {
            Wnd* top = TopLevelOf(Find(out->hwnd));
            if (top && g_foreground != top->h) {
                g_foreground = top->h;
                if (Queue* tq = QueueOf(top->tid, false)) tq->active = top->h;
            }
        }
        return true;
    }
    return false;
}
}  // namespace

bool ce::window::detail::HasMessage(Queue* q, HWND hwnd, UINT first, UINT last, bool timers) {
    if (!q->sent.empty()) return true;
    for (auto& m : q->posted)
        if (MatchFilter(m, hwnd, first, last)) return true;
    for (auto& m : q->input) {
        if (IsPointer(m.message)) {
            // One that would be dropped or moved to another thread is work
            // for this thread all the same.
            Wnd* w = Find(PointerTargetLocked(m.pt, true));
            if (!w || w->tid != q->tid) return true;
            MSG aimed = m;
            aimed.hwnd = w->h;
            if (MatchFilter(aimed, hwnd, first, last)) return true;
        } else if (MatchFilter(m, hwnd, first, last)) {
            return true;
        }
    }
    if (q->quit && InRange(WM_QUIT, first, last)) return true;
    if (InRange(WM_PAINT, first, last) && NextPaint(q->tid, hwnd)) return true;
    return timers && InRange(WM_TIMER, first, last) && TimerDue(q, hwnd, ce::clock::NowMs());
}

void ce::window::detail::QueueInput(const MSG& m) {
    Wnd* w = Find(m.hwnd);
    if (!w) return;
    AppendInput(QueueOf(w->tid, true), m);
}

// One round of looking for a message, in the device's order: what other
// threads sent (handled here), posted messages, input, WM_QUIT, WM_PAINT,
// WM_TIMER. Lock held. Returns true with *out set when one was found.
static bool TakeMessage(std::unique_lock<std::mutex>& lk, Queue* q, MSG* out, HWND hwnd, UINT first, UINT last,
                        bool remove, uint64_t* nextDue) {
    ServeSent(lk, q);
    *nextDue = UINT64_MAX;
    if (TakeFrom(q->posted, out, hwnd, first, last, remove)) {
        q->last = *out;
        return true;
    }
    if (TakeInput(q, out, hwnd, first, last, remove)) {
        q->last = *out;
        return true;
    }
    if (q->quit && InRange(WM_QUIT, first, last)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {}};
        StampMsg(*out);
        if (remove) q->quit = false;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        if (Wnd* w = NextPaint(q->tid, hwnd)) {
            *out = MSG{w->h, WM_PAINT, 0, 0, 0, {}};
            StampMsg(*out);
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last) && TakeTimer(q, out, hwnd, remove, ce::clock::NowMs(), nextDue)) {
        q->last = *out;
        return true;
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
        ce::clock::WaitUntil(lk, due, [&] { return HasMessage(q, hwnd, first, last, false); });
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
    ce::clock::WaitUntil(lk, due, [&] { return HasMessage(q, nullptr, 0, 0, false); });
    q->waiting = false;
    return TRUE;
}

extern "C" DWORD GetQueueStatus(UINT flags) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), true);
    DWORD s = 0;
    if (!q->posted.empty()) s |= QS_POSTMESSAGE;
    for (auto& m : q->input) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) s |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE) s |= QS_MOUSEMOVE;
        else s |= QS_MOUSEBUTTON;
    }
    if (q->quit) s |= QS_POSTMESSAGE;
    if (NextPaint(q->tid, nullptr)) s |= QS_PAINT;
    if (TimerDue(q, nullptr, ce::clock::NowMs())) s |= QS_TIMER;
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
    // Shift as it was when this thread took the key.
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    WCHAR ch = 0;
    if (vk >= '0' && vk <= '9') ch = static_cast<WCHAR>(vk);
    else if (vk >= 'A' && vk <= 'Z') ch = static_cast<WCHAR>(shift ? vk : vk + 32);
    else if (vk == VK_SPACE || vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE) ch = static_cast<WCHAR>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) ch = static_cast<WCHAR>('0' + vk - VK_NUMPAD0);
    if (!ch) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(msg->hwnd);
    if (!w) return FALSE;
    Queue* q = QueueOf(w->tid, true);
    // Posted ahead of everything: the character comes right after its key.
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


extern "C" DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                           DWORD wakeMask) {
    // Polls the objects with a zero time-out between checks of the queue, on
    // the platform clock, so that it also works under virtual time.
    uint64_t deadline = ms == INFINITE ? UINT64_MAX : ce::clock::NowMs() + ms;
    for (;;) {
        if (count && handles) {
            DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (r < WAIT_OBJECT_0 + count) return r;
        }
        if (GetQueueStatus(wakeMask) & 0xFFFF) return WAIT_OBJECT_0 + count;
        std::unique_lock<std::mutex> lk(Lock());
        if (ce::clock::NowMs() >= deadline) return WAIT_TIMEOUT;
        Queue* q = QueueOf(Tid(), true);
        uint64_t until = std::min<uint64_t>(deadline, ce::clock::NowMs() + 10);
        ce::clock::WaitUntil(lk, until, [&] { return !q->posted.empty() || !q->input.empty() || !q->sent.empty(); });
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
    return !HasMessage(q, nullptr, 0, 0, true);
}

}  // namespace ce::window
