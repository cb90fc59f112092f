// keyhost.exe as the device runs it, under an X server of the test's own: a
// byte from the remote and a touch frame from the panel reach the window in
// front as its key and pen messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/x11/ce_x11.h"
#include "windows.h"
#include "xvfb.h"

extern char** environ;

// fontconfig keeps its caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ce::testing::Xvfb::Start(&error)) << error;
    }
};
[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::vector<std::string> g_seen;

LRESULT FrontProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    char line[64] = {};
    if (msg == WM_KEYDOWN || msg == WM_KEYUP)
        std::snprintf(line, sizeof line, "%s 0x%02X", msg == WM_KEYDOWN ? "keydown" : "keyup",
                      static_cast<unsigned>(wp));
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
        std::snprintf(line, sizeof line, "%s %d %d", msg == WM_LBUTTONDOWN ? "pendown" : "penup",
                      static_cast<int>(static_cast<short>(LOWORD(lp))), static_cast<int>(static_cast<short>(HIWORD(lp))));
    if (line[0]) g_seen.push_back(line);
    return DefWindowProc(h, msg, wp, lp);
}

// Handles this thread's messages until cond holds (real time).
bool PumpUntil(const std::function<bool()>& cond, int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        if (cond()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Seen(const std::string& line) {
    for (auto& s : g_seen)
        if (s == line) return true;
    return false;
}

std::string Join() {
    std::string s;
    for (auto& l : g_seen) s += l + "; ";
    return s;
}

struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = ptsname(master);
        termios t;
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~Pty() {
        if (master >= 0) close(master);
    }
    bool Send(const std::vector<int>& bytes) const {
        std::string s;
        for (int b : bytes) s += static_cast<char>(b);
        return write(master, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    }
    int master = -1;
    std::string slave;
};

std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(KeyhostUnderX, RemoteKeyAndPanelTouchReachTheWindowInFront) {
    char tmpl[] = "/tmp/keyhost_x11_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    fs::create_directories(root + "/SDMMC/tarvik");
    fs::copy_file(KEYHOST_STANDIN, root + "/SDMMC/tarvik/tarvik.exe");
    Pty com3, com8;
    ASSERT_GE(com3.master, 0);
    ASSERT_GE(com8.master, 0);

    // The window in front: the whole screen, as the navigation program's.
    WNDCLASS wc{};
    wc.lpfnWndProc = FrontProc;
    wc.lpszClassName = u"FrontWindow";
    RegisterClass(&wc);
    HWND front = CreateWindowEx(0, u"FrontWindow", u"Front", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(front, nullptr);

    // The launcher, with its ports on the pseudo-terminals and its debug text in a file.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("CE_ROOT=" + root);
    env.push_back("CE_COM3=" + com3.slave);
    env.push_back("CE_COM8=" + com8.slave);
    env.push_back("CE_DEBUGLOG=" + root + "/debug.txt");
    env.push_back("KEYHOST_TEST_LOG=" + root + "/log.txt");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = KEYHOST_EXE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    EXPECT_TRUE(PumpUntil([&] { return ReadAll(root + "/debug.txt").find("com 8 OK") != std::string::npos; }))
        << ReadAll(root + "/debug.txt");
    EXPECT_TRUE(PumpUntil([&] { return ReadAll(root + "/log.txt") == "started argc=1\n"; }));
    // Its own window stays out of sight; ours is in front.
    PumpUntil([] { return false; }, 300);
    SetForegroundWindow(front);
    SetFocus(front);
    ce::x11::Flush();
    PumpUntil([] { return false; }, 100);

    ASSERT_TRUE(com3.Send({0x0D}));
    EXPECT_TRUE(PumpUntil([] { return Seen("keyup 0x0D"); })) << Join();
    EXPECT_TRUE(Seen("keydown 0x0D")) << Join();

    // A touch at cell (25, 12) is a tap at (230, 110), released when the panel goes quiet.
    ASSERT_TRUE(com8.Send({0xE0, 0x04, 0xA0, 25, 12, 0}));
    EXPECT_TRUE(PumpUntil([] { return Seen("penup 230 110"); })) << Join();
    EXPECT_TRUE(Seen("pendown 230 110")) << Join();

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    DestroyWindow(front);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
