// Timers: SetTimer, KillTimer, and the WM_TIMER a queue makes when one is due.
#include <algorithm>

#include "window_internal.h"

namespace ce::window::detail {
namespace {
UINT_PTR g_nextThreadTimer = 0x7F00;
}  // namespace

// A timer makes its WM_TIMER when it is taken, never more than one waiting:
// the next one is due a period after that.
bool TakeTimer(Queue* q, MSG* out, HWND hwnd, bool remove, uint64_t now, uint64_t* nextDue) {
    Timer* best = nullptr;
    for (auto& t : q->timers) {
        if (hwnd && !IsAncestorOrSelf(hwnd, t.hwnd)) continue;
        if (t.due <= now && (!best || t.due < best->due)) best = &t;
        *nextDue = std::min(*nextDue, t.due);
    }
    if (!best) return false;
    *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), 0, {}};
    StampMsg(*out);
    if (remove) best->due = now + std::max<UINT>(best->period, 1);
    return true;
}

bool TimerDue(Queue* q, HWND hwnd, uint64_t now) {
    for (auto& t : q->timers)
        if (t.due <= now && (!hwnd || IsAncestorOrSelf(hwnd, t.hwnd))) return true;
    return false;
}

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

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

namespace ce::window {

uint64_t NextTimerDue() {
    std::lock_guard<std::mutex> lk(Lock());
    uint64_t due = UINT64_MAX;
    for (auto& [tid, q] : g_queues)
        for (auto& t : q->timers) due = std::min(due, t.due);
    return due;
}

}  // namespace ce::window
