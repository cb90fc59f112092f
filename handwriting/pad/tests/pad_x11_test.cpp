// The pad program as the navigation program meets it, under an X server of
// the test's own: another program's focused edit box receives the text on
// OK; Cancel posts message 2023 once to that program's active window; a
// second start brings the running pad to the front and ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/ce_text.h"
#include "windows.h"
#include "xvfb.h"

extern char** environ;

// fontconfig keeps its caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

using Clock = std::chrono::steady_clock;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ce::testing::Xvfb::Start(&error)) << error;
    }
};
[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

bool WaitFor(const std::function<bool()>& cond, int ms = 8000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A child program; its standard output read line by line.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0 && !Ended(0)) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // Whether it ended within ms; its exit status in *status.
    bool Ended(int ms, int* status = nullptr) {
        if (done_) {
            if (status) *status = status_;
            return true;
        }
        bool ended = WaitFor([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, ms);
        if (ended) done_ = true;
        if (status) *status = status_;
        return ended;
    }
    bool Expect(const std::string& line, int ms = 8000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            for (size_t i = next_; i < lines_.size(); ++i)
                if (lines_[i] == line) {
                    next_ = i + 1;
                    return true;
                }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0 || !Read(left)) return false;
        }
    }
    int Count(const std::string& prefix) {
        while (Read(0)) {
        }
        int n = 0;
        for (auto& l : lines_) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    std::string Seen() const {
        std::string s;
        for (auto& l : lines_) s += l + "; ";
        return s;
    }

private:
    bool Read(int ms) {
        if (out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[512];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        partial_.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
        return true;
    }
    pid_t pid_ = 0;
    int out_ = -1;
    int status_ = 0;
    bool done_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// The calling program: a full-screen window whose edit box has the focus.
struct Caller {
    explicit Caller(const char* text) : child({CE_X11_PEER, "Search", "0", "0", "480", "234", text}) {}
    bool ToFront() {
        if (!window && (!child.Expect("ready") ||
                        !WaitFor([&] { return (window = FindWindow(nullptr, u"Search")) != nullptr; })))
            return false;
        SetForegroundWindow(window);
        return WaitFor([&] { return ActiveIs(window); });
    }
    static bool ActiveIs(HWND h) {
        GUITHREADINFO gi{};
        gi.cbSize = sizeof gi;
        return GetForegroundInfo(&gi) && gi.hwndActive == h && gi.hwndFocus;
    }
    Child child;
    HWND window = nullptr;
};

HWND WaitForPad() {
    HWND pad = nullptr;
    WaitFor([&] { return (pad = FindWindow(nullptr, u"Scrivel")) != nullptr && Caller::ActiveIs(pad); });
    return pad && Caller::ActiveIs(pad) ? pad : nullptr;
}

void TapAt(int x, int y) {
    auto abs = [](int v, int size) { return static_cast<DWORD>((v * 65536 + size - 1) / size); };
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, abs(x, 480), abs(y, 234), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// A stroke with the pen: down at the first point, moves, up at the last.
void Stroke(std::vector<POINT> pts) {
    auto abs = [](int v, int size) { return static_cast<DWORD>((v * 65536 + size - 1) / size); };
    auto to = [&](POINT p) { mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, abs(p.x, 480), abs(p.y, 234), 0, 0); };
    to(pts[0]);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    for (size_t i = 1; i < pts.size(); ++i)
        for (int k = 1; k <= 10; ++k)
            to(POINT{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * k / 10, pts[i - 1].y + (pts[i].y - pts[i - 1].y) * k / 10});
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

void Key(BYTE vk) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

TEST(PadHandBack, OkWritesIntoTheCallersFocusedEditBox) {
    Caller caller("ab");
    ASSERT_TRUE(caller.ToFront()) << caller.child.Seen();
    Child pad({PENPAD_PROGRAM});
    ASSERT_NE(WaitForPad(), nullptr);
    // The "-" key goes in at the caret (the start of the copied text), then
    // a character written with the pen after it.
    TapAt(245 + 2 * 42 + 21, 138 + 21);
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
    })) << "the pad's text stayed " << ce::ToUtf8(text);
    EXPECT_EQ(std::u16string(text), u"-十ab");
    Key(VK_RETURN);
    EXPECT_TRUE(caller.child.Expect("change -?ab")) << caller.child.Seen();

    int status = -1;
    ASSERT_TRUE(pad.Ended(8000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(caller.child.Count("cancelled"), 0);
    ASSERT_TRUE(caller.ToFront());
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    ASSERT_TRUE(GetForegroundInfo(&gi) && gi.hwndFocus);
    WCHAR back[81] = {};
    GetWindowText(gi.hwndFocus, back, 81);
    EXPECT_EQ(std::u16string(back), u"-十ab");
}

TEST(PadHandBack, SecondStartBringsTheFirstForwardAndCancelArrivesOnce) {
    Caller caller("ab");
    ASSERT_TRUE(caller.ToFront()) << caller.child.Seen();
    Child first({PENPAD_PROGRAM});
    HWND pad = WaitForPad();
    ASSERT_NE(pad, nullptr);

    ASSERT_TRUE(caller.ToFront());
    Child second({PENPAD_PROGRAM});
    int status = -1;
    ASSERT_TRUE(second.Ended(8000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitFor([&] { return Caller::ActiveIs(pad); }));
    EXPECT_FALSE(first.Ended(0));

    Key(VK_F13);
    EXPECT_TRUE(caller.child.Expect("cancelled 9 9")) << caller.child.Seen();
    ASSERT_TRUE(first.Ended(8000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Nothing of the pad's reached the edit box, and a key sent after the
    // cancel arrives after any second copy of it would have.
    ASSERT_TRUE(caller.ToFront());
    keybd_event(VK_F6, 0, 0, 0);
    keybd_event(VK_F6, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_TRUE(caller.child.Expect("keyup 0x75")) << caller.child.Seen();
    EXPECT_EQ(caller.child.Count("cancelled"), 1);
    EXPECT_EQ(caller.child.Count("change"), 0);
}

}  // namespace
