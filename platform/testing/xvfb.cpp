/*
 * Spawns one Xvfb child per process, learns its display number through a pipe and exports it in
 * DISPLAY and CE_DISPLAY. g_pid and g_display are set once the number has arrived, so a failed
 * Start leaves them as they were and can be called again. An exit handler then ends the child.
 * Nothing here takes a lock, so Start belongs on one thread, before anything opens a display.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace ce::testing {
namespace {
pid_t g_pid = 0;
std::string g_display;

void StopServer() {
    if (g_pid <= 0) return;
    kill(g_pid, SIGTERM);
    int st;
    // Reaps the child, so the process does not go on exiting while the server is still shutting
    // down.
    waitpid(g_pid, &st, 0);
    g_pid = 0;
}
}  // namespace

const std::string& Xvfb::Display() { return g_display; }

bool Xvfb::Start(std::string* error) {
    if (g_pid > 0) return true;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (error) *error = "pipe failed";
        return false;
    }
    // Xvfb picks a free display number itself and writes it to -displayfd.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "480x234x24", "-nolisten", "tcp",
                                     "-noreset"};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's copy of the write end closed, read returns 0 if the server dies early
    // instead of waiting out the deadline.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        if (error) *error = std::string("cannot start Xvfb: ") + std::strerror(rc);
        return false;
    }
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // The time left is worked out afresh each round, so a number arriving in pieces still has
        // 20 seconds in all.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (error) *error = "Xvfb did not report a display";
        return false;
    }
    g_pid = pid;
    g_display = ":" + number;
    setenv("DISPLAY", g_display.c_str(), 1);
    setenv("CE_DISPLAY", "x11", 1);
    // Registered before the backend starts, so it runs after the backend's
    // own exit handler has closed its connections.
    std::atexit(StopServer);
    return true;
}

}  // namespace ce::testing
