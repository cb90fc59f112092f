// Virtual time for code that waits on its own thread for its sound to be
// played (a speaking call that returns once its buffers are heard): while a
// SoundClock lives, the virtual clock moves by itself to the end of each
// wave-out buffer as it plays, and stands still otherwise. Nothing waits in
// real time, and what the code sees of the clock is what a listener would.
// The test switches to the virtual clock first; while a buffer plays,
// nothing else should move the clock.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "audio/ce_audio.h"
#include "base/ce_clock.h"

namespace ce::testing {

// Waits until the sound devices caught up with the clock: every buffer
// whose end the clock passed handed back, every one written taken up (10 s
// of real time at most). Returns when the next one ends: UINT64_MAX when
// none plays, or when a device never catches up (it must not stop time).
inline uint64_t SoundCaughtUp() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
    uint64_t end = UINT64_MAX;
    ce::clock::WaitUntil(l, UINT64_MAX, [&] {
        end = ce::audio::NextBufferEnd();
        return end > ce::clock::NowMs() || std::chrono::steady_clock::now() > giveUp;
    });
    return end > ce::clock::NowMs() ? end : UINT64_MAX;
}

class SoundClock {
public:
    SoundClock() : m_thread([this] { Run(); }) {}
    ~SoundClock() {
        {
            std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
            m_stop = true;
        }
        ce::clock::Notify();
        m_thread.join();
    }
    SoundClock(const SoundClock&) = delete;
    SoundClock& operator=(const SoundClock&) = delete;

private:
    void Run() {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        for (;;) {
            uint64_t end = UINT64_MAX;
            // An end the clock passed is the device's to hand back first.
            ce::clock::WaitUntil(l, UINT64_MAX, [&] {
                end = ce::audio::NextBufferEnd();
                return m_stop || (end != UINT64_MAX && end > ce::clock::NowMs());
            });
            if (m_stop) return;
            l.unlock();
            ce::clock::AdvanceTo(end);
            l.lock();
        }
    }
    std::atomic<bool> m_stop{false};
    std::thread m_thread;  // last: it runs once the flag exists
};

}  // namespace ce::testing
