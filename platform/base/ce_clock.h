// The platform clock. Real in a running program; virtual in tests, where the
// test moves time on and timers, Sleep and time-outs follow it, so that timer
// behaviour is tested without sleeping.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "ce_types.h"

extern "C" {
// Milliseconds since the clock started (wraps at 2^32 as on the device).
CE_API DWORD GetTickCount();
// Real mode: sleeps. Virtual mode: moves the virtual clock on by ms (timers
// that fall due fire through the advance hook); Sleep(0) yields.
CE_API void Sleep(DWORD ms);
CE_API void GetLocalTime(SYSTEMTIME* st);
CE_API void GetSystemTime(SYSTEMTIME* st);
CE_API BOOL SetLocalTime(const SYSTEMTIME* st);
CE_API BOOL SetSystemTime(const SYSTEMTIME* st);
CE_API BOOL QueryPerformanceCounter(int64_t* count);
CE_API BOOL QueryPerformanceFrequency(int64_t* freq);
}

namespace ce::clock {

// 64-bit milliseconds of the platform clock.
CE_API uint64_t NowMs();
CE_API bool IsVirtual();
// Switches to virtual time, starting at startMs. Tests call this first.
CE_API void UseVirtual(uint64_t startMs = 0);
CE_API void UseReal();
// Moves virtual time on and wakes every waiter. No effect in real mode.
CE_API void Advance(uint64_t ms);
// Set the virtual time to a value (never backwards).
CE_API void AdvanceTo(uint64_t ms);

// One lock and condition for everything that waits on the platform clock or
// on platform objects: a wait re-checks its condition whenever the clock
// moves or any object it may wait for changes (Notify). Coarse, but waits are
// few and short on this system, and it makes virtual time simple and correct.
CE_API std::mutex& WaitMutex();
CE_API void Notify();  // call with or without WaitMutex held
// Waits under `lock` (which holds WaitMutex()) until pred() or the platform
// clock reaches deadlineMs (UINT64_MAX: no deadline). Returns pred().
CE_API bool WaitUntil(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs,
                      const std::function<bool()>& pred);
// The number of threads inside WaitUntil with a deadline: once a test sees
// its waiter counted, the waiter's deadline was taken from the time before
// the test's next Advance.
CE_API int TimedWaiters();
// Hook called after every Advance (the window layer fires timers from it).
CE_API void SetAdvanceHook(void (*hook)());

// A wait that sleeps on something other than WaitMutex (a descriptor's poll)
// and ends at a time of the platform clock. While it lives, every Advance
// calls wake(context) once the time has moved, and it counts in
// TimedWaiters, as a wait inside WaitUntil with a deadline does.
class CE_API TimedWatch {
public:
    TimedWatch(void (*wake)(void*), void* context);
    ~TimedWatch();
    TimedWatch(const TimedWatch&) = delete;
    TimedWatch& operator=(const TimedWatch&) = delete;

private:
    void (*wake_)(void*);
    void* context_;
};

}  // namespace ce::clock
