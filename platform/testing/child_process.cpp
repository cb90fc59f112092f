/*
 * Starts a program with fork and exec, its standard output on a pipe, and hands that output on as
 * whole lines. The constructor returns once the exec has succeeded or failed, so Started is
 * settled from then on. Expect and Count both draw bytes through Read into one list of lines;
 * Expect moves a cursor along it, while Count looks at the whole list. Ended and Stop share done_:
 * once it is set, the pid is neither waited for nor signalled again.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "wait_for.h"

extern char** environ;

namespace ce::testing {

ChildProcess::ChildProcess(std::vector<std::string> args, const std::vector<std::string>& env, uid_t uid) {
    // Everything the child needs is built before the fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& kv : env) {
            size_t eq = kv.find('=');
            // The comparison takes in the '=', so an entry for "PATH=" does not replace
            // "PATHEXT=...".
            if (eq != std::string::npos && std::strncmp(*e, kv.c_str(), eq + 1) == 0) replaced = true;
        }
        if (!replaced) vars.emplace_back(*e);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child writes its errno to the second pipe when it cannot run the
    // program; a successful exec closes it empty.
    int fds[2], errs[2];
    if (args.empty() || pipe2(fds, O_CLOEXEC) != 0) return;
    if (pipe2(errs, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        int code = 127;
        // The group goes first: after setuid the process no longer has the right to change it.
        if (uid && (setgid(uid) != 0 || setuid(uid) != 0)) code = 126;
        else execve(argv[0], argv.data(), envp.data());
        int e = errno;
        [[maybe_unused]] ssize_t w = write(errs[1], &e, sizeof e);
        _exit(code);
    }
    // The parent drops its write ends, or the reads below would never see the end of either pipe.
    close(fds[1]);
    close(errs[1]);
    if (pid_ < 0) {
        pid_ = 0;
        close(fds[0]);
        close(errs[0]);
        return;
    }
    out_ = fds[0];
    int e = 0;
    ssize_t n;
    while ((n = read(errs[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(errs[0]);
    // A whole errno means the exec failed and the child is exiting, so it is reaped at once; no
    // bytes mean the exec closed the pipe.
    if (n == static_cast<ssize_t>(sizeof e)) {
        waitpid(pid_, &status_, 0);
        done_ = true;
    } else {
        started_ = true;
    }
}

ChildProcess::~ChildProcess() {
    Stop();
    if (out_ >= 0) close(out_);
}

bool ChildProcess::Ended(int ms, int* status) {
    if (pid_ <= 0) done_ = true;
    if (done_) {
        if (status) *status = status_;
        return true;
    }
    // WaitFor tests before it looks at the time, so ms = 0 still asks once.
    bool ended = WaitFor([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, ms);
    if (ended) done_ = true;
    if (status) *status = status_;
    return ended;
}

void ChildProcess::Stop() {
    if (pid_ > 0 && !Ended(0)) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status_, 0);
        done_ = true;
    }
}

bool ChildProcess::Expect(const std::string& line, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        for (size_t i = next_; i < lines_.size(); ++i)
            if (lines_[i] == line) {
                // Lines passed over are used up too: with a, b, c waiting, taking b leaves only c.
                // A failed search leaves the cursor alone.
                next_ = i + 1;
                return true;
            }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !Read(left)) return false;
    }
}

int ChildProcess::Count(const std::string& prefix) {
    while (Read(0)) {
    }
    int n = 0;
    for (auto& l : lines_) n += l.rfind(prefix, 0) == 0;
    return n;
}

std::string ChildProcess::Seen() const {
    std::string s;
    for (auto& l : lines_) s += l + "; ";
    return s;
}

bool ChildProcess::Read(int ms) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[512];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    partial_.append(buf, static_cast<size_t>(n));
    // Bytes after the last newline wait for the next read: "ab\ncd" yields "ab" and keeps "cd".
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
    return true;
}

}  // namespace ce::testing
