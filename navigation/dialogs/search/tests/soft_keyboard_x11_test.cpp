// The handwriting key on a real X display (a server of the test's own): the
// page starts the pad program beside it, the pad takes the box's text and
// writes its own back into the box; a pad the page did not start is heard
// neither with its text nor with its cancel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "child_process.h"
#include "keyboard_host.h"
#include "pad_x11_driver.h"
#include "testing/ce_testing.h"
#include "wait_for.h"
#include "x_screen.h"
#include "xvfb.h"

namespace {

using namespace kbtest;
using ce::testing::ChildProcess;

using padx11::ActiveIs;
using padx11::kPatience;
using padx11::WaitFor;
using padx11::WaitForPad;

[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new ce::testing::XvfbEnvironment);

std::mutex g_debugLock;
std::vector<std::string> g_debug;
void Debug(const std::string& line) {
    std::lock_guard<std::mutex> l(g_debugLock);
    g_debug.push_back(line);
}
int DebugLines(const std::string& part) {
    std::lock_guard<std::mutex> l(g_debugLock);
    int n = 0;
    for (const std::string& s : g_debug) n += s.find(part) != std::string::npos;
    return n;
}

class PadOnX : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is the test's own build folder, where the build
        // put Penpad.exe beside it.
        unsetenv("CE_ROOT");
        ce::SetDebugSink(Debug);
        {
            std::lock_guard<std::mutex> l(g_debugLock);
            g_debug.clear();
        }
        ui.Start([this] {
            HostDlg dlg(kKeywordKeyboard);
            host = &dlg;
            dlg.DoModal();
            host = nullptr;
        });
        ASSERT_NE(host.load(), nullptr);
        ::SendMessage(host.load()->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ab"));
        ASSERT_TRUE(ToFront());
    }
    void TearDown() override {
        // The next test's pad must not meet this one's on its way out.
        if (host.load()) {
            EXPECT_TRUE(WaitFor([&] { return !host.load()->keyboard.PadRunning(); }));
        }
        if (ui.Running()) {
            ASSERT_TRUE(ToFront());
            ui.Key(VK_F13);
            ui.Join();
        }
        ce::SetDebugSink(nullptr);
        unsetenv("CE_ROOT");
    }
    HWND Dialog() { return host.load()->GetSafeHwnd(); }
    std::u16string Text() {
        WCHAR buf[128] = {};
        int n = ::GetWindowText(host.load()->edit, buf, 128);
        return std::u16string(buf, size_t(n > 0 ? n : 0));
    }
    // The page in front on the X screen, taking the keys.
    bool ToFront() {
        SetForegroundWindow(Dialog());
        return WaitFor([&] {
            ce::testing::XTopLevel w = ce::testing::FindXTopLevel("Search page");
            return ActiveIs(Dialog()) && w.ShownAt(0, 0, 480, 234) && w.keyboard;
        });
    }
    void TapKey(int key) {
        const softkbd::KeyRect& r = softkbd::kZhuyinKeys[size_t(key)];
        ui.Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    ce::testing::Ui ui;
    std::atomic<HostDlg*> host{nullptr};
};

TEST_F(PadOnX, ThePadStartedFromTheKeyWritesBackIntoTheBox) {
    TapKey(softkbd::kZhuyinHandwriting);
    ASSERT_NE(WaitForPad(), nullptr) << "the pad did not come up in front";
    // The page keeps nothing of its own on the screen while the pad covers it.
    padx11::TapDash();  // at the caret, the start of the text the pad took over
    padx11::Key(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return Text() == u"-ab"; })) << ce::ToUtf8(Text());
    ui.Idle();
    // The caret follows the text to its end.
    DWORD a = 0, b = 0;
    ::SendMessage(host.load()->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(DebugLines("refused"), 0);

    // Its cancel comes back too, once the pad is gone.
    // The pad is one at a time: a start while the last one still ends would
    // only bring that one forward.
    ASSERT_TRUE(WaitFor([&] { return !host.load()->keyboard.PadRunning(); }));
    ASSERT_TRUE(ToFront());
    host.load()->busy = true;
    TapKey(softkbd::kZhuyinHandwriting);
    ASSERT_NE(WaitForPad(), nullptr);
    padx11::Key(VK_F13);
    EXPECT_TRUE(WaitFor([&] { return !host.load()->busy; }));
    EXPECT_EQ(Text(), u"-ab");
}

TEST_F(PadOnX, AHandBackFromAPadThisPageDidNotStartIsRefused) {
    host.load()->busy = true;
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "text");
        ASSERT_TRUE(ToFront());
        ChildProcess other({PENPAD_PROGRAM});
        ASSERT_NE(WaitForPad(), nullptr) << "the other pad did not come up in front";
        if (cancel) {
            padx11::Key(VK_F13);
        } else {
            padx11::TapDash();
            padx11::Key(VK_RETURN);
        }
        // The pad asks and is answered before it ends.
        int status = -1;
        ASSERT_TRUE(other.Ended(kPatience, &status));
        ui.Idle();
        EXPECT_EQ(Text(), u"ab");
        EXPECT_TRUE(host.load()->busy);
        EXPECT_EQ(DebugLines("refused"), 1) << (cancel ? "the posted cancel" : "the text");
        std::lock_guard<std::mutex> l(g_debugLock);
        g_debug.clear();
    }
}

TEST_F(PadOnX, AMissingPadLeavesThePageAsItWasAndSaysWhy) {
    char tmpl[] = "/tmp/ce_root_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    setenv("CE_ROOT", tmpl, 1);  // a device without the pad program
    TapKey(Z(u'ㄅ'));
    TapKey(softkbd::kZhuyinHandwriting);
    EXPECT_EQ(DebugLines("Penpad.exe cannot be run"), 1);
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(Text(), u"ab");
    EXPECT_EQ(ce::ToUtf8(host.load()->keyboard.Composition().str()), "ㄅ");
    EXPECT_EQ(host.load()->keyboard.HighlightedKey(), softkbd::kZhuyinHandwriting);
    EXPECT_EQ(FindWindow(nullptr, u"Scrivel"), nullptr);
    // A Penpad.exe that is no program is not handed to the host's opener.
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string folder = std::string(tmpl) + std::string(exe, size_t(n)).substr(0, std::string(exe, size_t(n)).rfind('/'));
    std::filesystem::create_directories(folder);
    { std::ofstream(folder + "/Penpad.exe") << "not a program"; }
    TapKey(softkbd::kZhuyinHandwriting);
    EXPECT_EQ(DebugLines("Penpad.exe cannot be run"), 2);
    EXPECT_EQ(Text(), u"ab");
    unsetenv("CE_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

}  // namespace
