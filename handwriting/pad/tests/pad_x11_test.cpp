// The pad program as the navigation program meets it, under an X server of
// the test's own: another program's focused edit box receives the text on
// OK; Cancel posts message 2023 once to that program's active window; a
// second start brings the running pad to the front and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "child_process.h"
#include "wait_for.h"
#include "windows.h"
#include "pad_x11_driver.h"
#include "x_screen.h"
#include "xvfb.h"

namespace {

using ce::testing::ChildProcess;

using padx11::Key;
using padx11::kPatience;
using padx11::TapAt;
using padx11::WaitFor;
using padx11::WaitForPad;

[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new ce::testing::XvfbEnvironment);

// The calling program: a full-screen window whose edit box has the focus.
struct Caller {
    explicit Caller(const char* text) : child({CE_X11_PEER, "Search", "0", "0", "480", "234", text}) {}
    bool ToFront() {
        if (!window && (!child.Expect("ready", kPatience) ||
                        !WaitFor([&] { return (window = FindWindow(nullptr, u"Search")) != nullptr; })))
            return false;
        SetForegroundWindow(window);
        return WaitFor([&] { return ActiveIs(window); });
    }
    static bool ActiveIs(HWND h) { return padx11::ActiveIs(h); }
    ChildProcess child;
    HWND window = nullptr;
};

// A stroke with the pen: down at the first point, moves, up at the last.
void Stroke(std::vector<POINT> pts) {
    auto to = [&](POINT p) {
        mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, padx11::Absolute(p.x, 480), padx11::Absolute(p.y, 234), 0, 0);
    };
    to(pts[0]);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    for (size_t i = 1; i < pts.size(); ++i)
        for (int k = 1; k <= 10; ++k)
            to(POINT{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * k / 10, pts[i - 1].y + (pts[i].y - pts[i - 1].y) * k / 10});
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

TEST(PadHandBack, OkWritesIntoTheCallersFocusedEditBox) {
    Caller caller("ab");
    ASSERT_TRUE(caller.ToFront()) << caller.child.Seen();
    ChildProcess pad({PENPAD_PROGRAM});
    ASSERT_NE(WaitForPad(), nullptr) << "the pad did not come up in front on the X screen";
    // The "-" key goes in at the caret (the start of the copied text), then
    // a character written with the pen after it.
    padx11::TapDash();
    Stroke({{40, 102}, {200, 102}});
    Stroke({{120, 28}, {120, 200}});
    HWND padEdit = nullptr;
    WCHAR text[81] = {};
    ASSERT_TRUE(WaitFor([&] {
        GUITHREADINFO gi{};
        gi.cbSize = sizeof gi;
        if (!GetForegroundInfo(&gi) || !gi.hwndFocus) return false;
        padEdit = gi.hwndFocus;
        return GetWindowText(padEdit, text, 81) == 4;
    })) << "the pad's text stayed " << ce::ToUtf8(text) << "; the caller saw: " << caller.child.Seen();
    // Nothing of the pen went through the pad to the program below it.
    EXPECT_EQ(caller.child.Count("pen"), 0) << caller.child.Seen();
    // Which character the injected strokes come out as depends on how the X
    // server timed them (the headless tests pin the recognition itself);
    // what must hold here is that the pad's own text is what comes back.
    const std::u16string written(text);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], u'-');
    EXPECT_GE(written[1], 0x4E00);
    EXPECT_LE(written[1], 0x9FFF);
    EXPECT_EQ(written.substr(2), u"ab");
    Key(VK_RETURN);
    EXPECT_TRUE(caller.child.Expect("change -?ab", kPatience)) << caller.child.Seen();

    int status = -1;
    ASSERT_TRUE(pad.Ended(kPatience, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(caller.child.Count("cancelled"), 0);
    ASSERT_TRUE(caller.ToFront());
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    ASSERT_TRUE(GetForegroundInfo(&gi) && gi.hwndFocus);
    WCHAR back[81] = {};
    GetWindowText(gi.hwndFocus, back, 81);
    EXPECT_EQ(std::u16string(back), written);
}

TEST(PadHandBack, SecondStartBringsTheFirstForwardAndCancelArrivesOnce) {
    Caller caller("ab");
    ASSERT_TRUE(caller.ToFront()) << caller.child.Seen();
    ChildProcess first({PENPAD_PROGRAM});
    HWND pad = WaitForPad();
    ASSERT_NE(pad, nullptr) << "the pad did not come up in front on the X screen";

    ASSERT_TRUE(caller.ToFront());
    ChildProcess second({PENPAD_PROGRAM});
    int status = -1;
    ASSERT_TRUE(second.Ended(kPatience, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitFor([&] { return Caller::ActiveIs(pad); }));
    EXPECT_FALSE(first.Ended(0));

    Key(VK_F13);
    EXPECT_TRUE(caller.child.Expect("cancelled 9 9", kPatience)) << caller.child.Seen();
    ASSERT_TRUE(first.Ended(kPatience, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Nothing of the pad's reached the edit box, and a key sent after the
    // cancel arrives after any second copy of it would have.
    ASSERT_TRUE(caller.ToFront());
    keybd_event(VK_F6, 0, 0, 0);
    keybd_event(VK_F6, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_TRUE(caller.child.Expect("keyup 0x75", kPatience)) << caller.child.Seen();
    EXPECT_EQ(caller.child.Count("cancelled"), 1);
    EXPECT_EQ(caller.child.Count("change"), 0);
}

}  // namespace
