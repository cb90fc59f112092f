// Whether another thread of this process sleeps in a poll: a reader that has
// reached its wait, so that what the test does next lands inside that wait
// (a new mask, an abort, a stop) rather than before it.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "wait_for.h"

namespace ce::testing {

// The calling thread's id, for InPoll from another thread.
inline pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

inline bool InPoll(pid_t tid) {
    // The system call a sleeping thread is in; "running" while it runs.
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long nr = -1;
    if (!(f >> nr)) return false;
#ifdef SYS_poll
    if (nr == SYS_poll) return true;
#endif
    return nr == SYS_ppoll;
}

// Real time only bounds how long a thread that never reaches its wait may
// take to show.
inline bool UntilInPoll(pid_t tid, int ms = 10000) {
    return WaitFor([tid] { return InPoll(tid); }, ms, 1);
}

}  // namespace ce::testing
