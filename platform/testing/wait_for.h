// Real-time polling, for what other threads and processes do (the virtual
// clock does not move them).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ce::testing {

// Whether cond came true within ms, looking again every pollMs.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 5000, int pollMs = 5) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

}  // namespace ce::testing
