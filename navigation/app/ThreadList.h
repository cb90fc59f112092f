// The threads of this process as the kernel lists them, for the shut-down's
// account of what is still running.
#pragma once

#include <string>
#include <vector>

struct LiveThread {
    int tid = 0;
    std::string name;  // the thread's name, or the program's when never named
};

// Every thread of the process except the calling one.
std::vector<LiveThread> OtherLiveThreads();

// "none" or "tid name, tid name, ...".
std::string DescribeThreads(const std::vector<LiveThread>& threads);
