/*
 * Keeps one millisecond clock, fed either by the host's steady clock or by a counter that Advance
 * moves, and builds waits, Sleep, tick counts and performance counters on it. Waiters block on a
 * shared mutex and condition variable; Advance changes the time under that mutex, then notifies
 * them, wakes the registered watches and last runs the hook. Calendar time takes a separate path:
 * host wall time plus an offset, which virtual time does not move.
 */
#include "ce_clock.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ce::clock {
namespace {

// Never destroyed: threads that outlive main (an asynchronous play, a
// device thread) may still wait on them while the process ends.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_cv = *new std::condition_variable;
std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_virtualNow{0};
std::atomic<void (*)()> g_hook{nullptr};
// Offset applied to the wall clock by SetLocalTime/SetSystemTime.
std::atomic<int64_t> g_wallOffsetMs{0};

const auto g_start = std::chrono::steady_clock::now();

uint64_t RealNow() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start)
            .count());
}

bool EnvVirtual() {
    const char* v = std::getenv("CE_CLOCK");
    return v && std::string_view(v) == "virtual";
}

// Runs during static initialisation, so CE_CLOCK=virtual takes effect without a call to
// UseVirtual; time then starts at 0.
struct EnvInit {
    EnvInit() {
        if (EnvVirtual()) g_virtual = true;
    }
} g_envInit;

}  // namespace

uint64_t NowMs() { return g_virtual ? g_virtualNow.load() : RealNow(); }
bool IsVirtual() { return g_virtual; }

void UseVirtual(uint64_t startMs) {
    {
        std::lock_guard<std::mutex> l(g_mutex);
        // Time before flag: NowMs reads both without the lock, and a reader that sees the flag set
        // must not find the previous virtual time.
        g_virtualNow = startMs;
        g_virtual = true;
    }
    g_cv.notify_all();
}

void UseReal() {
    {
        std::lock_guard<std::mutex> l(g_mutex);
        g_virtual = false;
    }
    g_cv.notify_all();
}

namespace {
// The live TimedWatches. Their own lock: a wake-up writes to a descriptor and
// never waits, so an Advance may call them from anywhere.
std::mutex& g_watchMutex = *new std::mutex;
std::vector<std::pair<void (*)(void*), void*>>& g_watches = *new std::vector<std::pair<void (*)(void*), void*>>;
std::atomic<int> g_timedWaiters{0};
}  // namespace

void Advance(uint64_t ms) {
    if (!g_virtual) return;
    {
        // With the lock taken here, a waiter has either not yet read the time or is already asleep
        // on g_cv, so it cannot miss the notification below.
        std::lock_guard<std::mutex> l(g_mutex);
        g_virtualNow += ms;
    }
    g_cv.notify_all();
    {
        std::lock_guard<std::mutex> l(g_watchMutex);
        // The callbacks run under g_watchMutex, so a wake must not create or destroy a TimedWatch.
        // In return, a destructor waits out a pass in progress before its context can go away.
        for (auto& w : g_watches) w.first(w.second);
    }
    // Called with both locks released, so the hook may itself wait, notify or add watches.
    if (auto h = g_hook.load()) h();
}

TimedWatch::TimedWatch(void (*wake)(void*), void* context) : wake_(wake), context_(context) {
    {
        std::lock_guard<std::mutex> l(g_watchMutex);
        g_watches.emplace_back(wake, context);
    }
    // Counted only after registration, so a caller that sees the count knows the next Advance will
    // wake this watch.
    ++g_timedWaiters;
}

TimedWatch::~TimedWatch() {
    --g_timedWaiters;
    std::lock_guard<std::mutex> l(g_watchMutex);
    for (auto it = g_watches.begin(); it != g_watches.end(); ++it)
        if (it->first == wake_ && it->second == context_) {
            g_watches.erase(it);
            break;
        }
}

void AdvanceTo(uint64_t ms) {
    uint64_t now = g_virtualNow.load();
    if (ms > now) Advance(ms - now);
}

std::mutex& WaitMutex() { return g_mutex; }
void Notify() { g_cv.notify_all(); }

int TimedWaiters() { return g_timedWaiters.load(); }

// The predicate runs with the lock held, so it must not lock WaitMutex itself. It is tested before
// the deadline, so a condition met exactly on time still counts as success.
bool WaitUntil(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs, const std::function<bool()>& pred) {
    struct Counted {
        bool on;
        explicit Counted(bool timed) : on(timed) {
            if (on) ++g_timedWaiters;
        }
        ~Counted() {
            if (on) --g_timedWaiters;
        }
    } counted(deadlineMs != UINT64_MAX);
    for (;;) {
        if (pred()) return true;
        // Read again on each pass because a wake-up may come early: with a deadline of 1000 and a
        // time of 400, the real branch sleeps for up to 600 ms, then looks again.
        uint64_t now = NowMs();
        if (deadlineMs != UINT64_MAX && now >= deadlineMs) return false;
        if (g_virtual || deadlineMs == UINT64_MAX) {
            // Virtual time moves only by Advance, which notifies; a short real
            // bound keeps a wait from hanging on a missed notification.
            g_cv.wait_for(lock, std::chrono::milliseconds(50));
        } else {
            g_cv.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
        }
    }
}

void SetAdvanceHook(void (*hook)()) { g_hook = hook; }

}  // namespace ce::clock

using namespace ce::clock;

extern "C" DWORD GetTickCount() { return static_cast<DWORD>(NowMs()); }

// A virtual sleep runs Advance, and with it the hook, on the calling thread, so the caller must
// not hold WaitMutex.
extern "C" void Sleep(DWORD ms) {
    if (!IsVirtual()) {
        if (ms == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // In virtual time the sleeper itself moves the clock on: a test that
    // calls code which sleeps must not hang waiting for someone else.
    Advance(ms);
}

namespace {
void ToSystemTime(int64_t ms, bool local, SYSTEMTIME* st) {
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm tmv {};
    if (local)
        localtime_r(&secs, &tmv);
    else
        gmtime_r(&secs, &tmv);
    st->wYear = static_cast<WORD>(tmv.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tmv.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tmv.tm_wday);
    st->wDay = static_cast<WORD>(tmv.tm_mday);
    st->wHour = static_cast<WORD>(tmv.tm_hour);
    st->wMinute = static_cast<WORD>(tmv.tm_min);
    st->wSecond = static_cast<WORD>(tmv.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms % 1000);
}
int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           g_wallOffsetMs.load();
}
// wDayOfWeek is ignored, and out-of-range fields are carried over: 31 April becomes 1 May. A
// tm_isdst of -1 lets mktime work out whether daylight saving applies.
int64_t FromSystemTime(const SYSTEMTIME* st, bool local) {
    struct tm tmv {};
    tmv.tm_year = st->wYear - 1900;
    tmv.tm_mon = st->wMonth - 1;
    tmv.tm_mday = st->wDay;
    tmv.tm_hour = st->wHour;
    tmv.tm_min = st->wMinute;
    tmv.tm_sec = st->wSecond;
    tmv.tm_isdst = -1;
    time_t t = local ? mktime(&tmv) : timegm(&tmv);
    return static_cast<int64_t>(t) * 1000 + st->wMilliseconds;
}
}  // namespace

extern "C" void GetLocalTime(SYSTEMTIME* st) { ToSystemTime(WallMs(), true, st); }
extern "C" void GetSystemTime(SYSTEMTIME* st) { ToSystemTime(WallMs(), false, st); }
// The host clock is not ours to set: the program's view of it moves instead.
extern "C" BOOL SetLocalTime(const SYSTEMTIME* st) {
    if (!st) return FALSE;
    int64_t want = FromSystemTime(st, true);
    // Cleared first so that WallMs returns bare host time. With an old offset of 5000 and a target
    // 8000 ahead of the host, leaving it would store 3000 instead of 8000.
    g_wallOffsetMs = 0;
    g_wallOffsetMs = want - WallMs();
    return TRUE;
}
extern "C" BOOL SetSystemTime(const SYSTEMTIME* st) {
    if (!st) return FALSE;
    int64_t want = FromSystemTime(st, false);
    g_wallOffsetMs = 0;
    g_wallOffsetMs = want - WallMs();
    return TRUE;
}
// Counts microseconds in both modes to match the fixed frequency of 1000000; in virtual time
// Advance(5) moves it by 5000.
extern "C" BOOL QueryPerformanceCounter(int64_t* count) {
    if (!count) return FALSE;
    *count = IsVirtual() ? static_cast<int64_t>(NowMs()) * 1000
                         : std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - g_start)
                               .count();
    return TRUE;
}
extern "C" BOOL QueryPerformanceFrequency(int64_t* freq) {
    if (!freq) return FALSE;
    *freq = 1000000;
    return TRUE;
}
