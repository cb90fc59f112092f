#include "ThreadList.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

std::vector<LiveThread> OtherLiveThreads() {
    std::vector<LiveThread> out;
    const int self = static_cast<int>(::syscall(SYS_gettid));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const std::string id = e.path().filename().string();
        char* end = nullptr;
        long tid = std::strtol(id.c_str(), &end, 10);
        if (!end || *end || tid <= 0 || tid == self) continue;
        LiveThread t;
        t.tid = static_cast<int>(tid);
        // A thread that ended between the listing and this read has no name
        // left to give; it is gone, so it is not counted.
        std::ifstream comm(e.path() / "comm");
        if (!std::getline(comm, t.name)) continue;
        out.push_back(t);
    }
    return out;
}

std::string DescribeThreads(const std::vector<LiveThread>& threads) {
    if (threads.empty()) return "none";
    std::string s;
    for (const LiveThread& t : threads) {
        if (!s.empty()) s += ", ";
        s += std::to_string(t.tid) + " " + t.name;
    }
    return s;
}
