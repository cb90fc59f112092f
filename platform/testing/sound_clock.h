// Virtual time for code that waits on its own thread for its sound to be
// played (a speaking call that returns once its buffers are heard, a
// synchronous PlaySound): while a SoundClock lives, the virtual clock moves
// by itself to the end of each wave-out buffer and each synchronous play as
// it plays, and stands still otherwise. Nothing waits in real time, and what
// the code sees of the clock is what a listener would. The test switches to
// the virtual clock first; while a sound plays, nothing else should move the
// clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/ce_audio.h"
#include "base/ce_clock.h"

namespace ce::testing {

// Moves the virtual clock to t unless it is past it already. The test
// driver's helpers that move the clock from threads of their own go through
// it, so that two of them reaching for the same end move the clock there
// once.
inline void MoveClockTo(uint64_t t) {
    static std::mutex m;
    std::lock_guard<std::mutex> l(m);
    ce::clock::AdvanceTo(t);
}

// Waits until the sound caught up with the clock: every buffer whose end the
// clock passed handed back, every one written taken up, every synchronous
// play whose end it passed returned (10 s of real time at most). Returns
// when the next one ends: UINT64_MAX when none plays, or when a sound never
// catches up (it must not stop time).
inline uint64_t SoundCaughtUp() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
    uint64_t end = UINT64_MAX;
    ce::clock::WaitUntil(l, UINT64_MAX, [&] {
        end = ce::audio::NextSoundEnd();
        return end > ce::clock::NowMs() || std::chrono::steady_clock::now() > giveUp;
    });
    return end > ce::clock::NowMs() ? end : UINT64_MAX;
}

class SoundClock {
public:
    SoundClock() : SoundClock([] { return ce::audio::NextSoundEnd(); }) {}
    // Moves the clock to the ends that nextEnd gives (called with
    // ce::clock::WaitMutex() held, as NextSoundEnd is) and to no others.
    explicit SoundClock(std::function<uint64_t()> nextEnd)
        : m_nextEnd(std::move(nextEnd)), m_thread([this] { Run(); }) {}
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
            // An end the clock passed is the sound's to catch up with first.
            ce::clock::WaitUntil(l, UINT64_MAX, [&] {
                end = m_nextEnd();
                return m_stop || (end != UINT64_MAX && end > ce::clock::NowMs());
            });
            if (m_stop) return;
            l.unlock();
            MoveClockTo(end);
            l.lock();
        }
    }
    std::atomic<bool> m_stop{false};
    std::function<uint64_t()> m_nextEnd;
    std::thread m_thread;  // last: it runs once the rest exists
};

}  // namespace ce::testing
