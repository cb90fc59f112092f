// keyhost.exe as the device runs it, under an X server of the test's own: a
// byte from the remote and a touch frame from the panel reach the window in
// front as its key and pen messages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "display/x11/ce_x11.h"
#include "pseudo_terminal.h"
#include "windows.h"
#include "x_screen.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ce::testing::Pty;

[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new ce::testing::XvfbEnvironment);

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
    ce::testing::ChildProcess keyhost({KEYHOST_EXE}, {"CE_ROOT=" + root, "CE_COM3=" + com3.slave,
                                                      "CE_COM8=" + com8.slave, "CE_DEBUGLOG=" + root + "/debug.txt",
                                                      "KEYHOST_TEST_LOG=" + root + "/log.txt"});
    ASSERT_TRUE(keyhost.Started());

    EXPECT_TRUE(PumpUntil([&] { return ReadAll(root + "/debug.txt").find("com 8 OK") != std::string::npos; }))
        << ReadAll(root + "/debug.txt");
    EXPECT_TRUE(PumpUntil([&] { return ReadAll(root + "/log.txt") == "started argc=1\n"; }));
    // Its window is shown as it is made and hidden after: only then is the
    // screen as a running launcher leaves it.
    EXPECT_TRUE(PumpUntil([&] { return ReadAll(root + "/debug.txt").find("window hidden") != std::string::npos; }))
        << ReadAll(root + "/debug.txt");
    // Ours is in front as the X server has it: over the whole screen and
    // taking the keys, where the launcher's injected key and tap go. The
    // launcher's own window, shown as it is made and hidden at once, is
    // nowhere on the screen (had it come up, it would have taken both).
    SetForegroundWindow(front);
    SetFocus(front);
    ASSERT_TRUE(ce::x11::Flush());
    ce::testing::XTopLevel ours, launcher;
    EXPECT_TRUE(PumpUntil([&] {
        ours = ce::testing::FindXTopLevel("Front");
        launcher = ce::testing::FindXTopLevel("Keyback");
        return ours.viewable && ours.At(0, 0, 480, 234) && ours.onTop && ours.keyboard && !launcher.viewable;
    })) << "ours: viewable " << ours.viewable << " on top " << ours.onTop << " focused " << ours.focused
        << " keys " << ours.keyboard << "; the launcher's viewable " << launcher.viewable;

    ASSERT_TRUE(com3.Send({0x0D}));
    EXPECT_TRUE(PumpUntil([] { return Seen("keyup 0x0D"); })) << Join();
    EXPECT_TRUE(Seen("keydown 0x0D")) << Join();

    // A touch at cell (25, 12) is a tap at (230, 110), released when the panel goes quiet.
    ASSERT_TRUE(com8.Send({0xE0, 0x04, 0xA0, 25, 12, 0}));
    EXPECT_TRUE(PumpUntil([] { return Seen("penup 230 110"); })) << Join();
    EXPECT_TRUE(Seen("pendown 230 110")) << Join();

    keyhost.Stop();
    DestroyWindow(front);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
