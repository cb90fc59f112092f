// The input script's wait for a screen, on the headless screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ce_testing.h"
#include "display/ce_display.h"
#include "wait_for.h"
#include "window/ce_window.h"

namespace {

std::atomic<int> g_asked{0};  // the times the script read a window's text

LRESULT Counting(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETTEXT) ++g_asked;
    return DefWindowProc(h, msg, wp, lp);
}

class ScriptWait : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = Counting;
        wc.lpszClassName = u"ScriptWaitBox";
        RegisterClass(&wc);
    }
    // Pumps this thread's messages (the script asks the windows for their
    // text on their own thread) until done holds; real time only bounds a
    // wait that never ends.
    bool PumpUntil(const std::function<bool()>& done, bool moveClock = false) {
        return ce::testing::WaitFor([&] {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) quit_ = true;
                DispatchMessage(&m);
            }
            if (moveClock) ce::clock::Advance(10000);
            return done();
        }, 20000, 1);
    }
    ce::testing::Ui ui_;
    bool quit_ = false;
};

// A pop-up that draws its lines itself keeps them in hidden controls: the
// script waits until the pop-up is shown and painted, whichever of its
// windows holds the text.
TEST_F(ScriptWait, WaitsUntilAShownWindowHoldsTheTextAndIsPainted) {
    HWND screen = CreateWindowEx(0, u"ScriptWaitBox", u"Wayfen", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    HWND box = CreateWindowEx(0, u"ScriptWaitBox", u"", WS_POPUP, 100, 40, 250, 150, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(box, nullptr);
    HWND line = CreateWindowEx(0, u"STATIC", u"是否要繼續上一次的行程", WS_CHILD, 5, 10, 239, 35, box, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(line, nullptr);
    std::atomic<int> result{-1};
    std::atomic<bool> shownThen{false}, paintedThen{false};
    std::thread script([&] {
        result = ce::display::RunScriptLine("waitfor 繼續上一次");
        shownThen = IsWindowVisible(box) != FALSE;
        paintedThen = GetUpdateRect(box, nullptr, FALSE) == FALSE;
    });
    // Hidden, the box holds the text but is not on the screen: the script
    // looks at the screen again and again and goes on waiting.
    g_asked = 0;
    ASSERT_TRUE(PumpUntil([&] { return g_asked >= 3; }));
    EXPECT_EQ(result.load(), -1);
    ShowWindow(box, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return result >= 0; }));
    script.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_TRUE(shownThen.load());
    EXPECT_TRUE(paintedThen.load());

    // A text no window holds: the wait ends false once its time is over, and
    // a line without a text is a bad line.
    result = -1;
    std::thread never([&] { result = ce::display::RunScriptLine("waitfor 找不到的字"); });
    ASSERT_TRUE(PumpUntil([&] { return result >= 0; }, true));
    never.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(ce::display::RunScriptLine("waitfor   "));
    DestroyWindow(box);
    DestroyWindow(screen);
}

// A screen that never comes ends the run there: the lines after it were
// written for that screen.
TEST_F(ScriptWait, AScreenThatNeverCameEndsTheRun) {
    std::string dir = ::testing::TempDir();
    std::string path = dir + "/script_waitfor.txt", shot = dir + "/script_waitfor.png";
    std::filesystem::remove(shot);
    std::ofstream(path) << "waitfor 找不到的字\nshot " << shot << "\n";
    ASSERT_TRUE(ce::display::StartScript(path));
    ASSERT_TRUE(PumpUntil([&] { return quit_; }, true));
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
