// The launcher in the test process on the virtual clock: the navigation
// program started from the device path, the watchdog's reboot request, and
// the two serial controllers on pseudo-terminals, with the injected input
// caught at the launcher's input seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ce_testing.h"
#include "device_root.h"
#include "keyhost.h"
#include "pseudo_terminal.h"
#include "wait_for.h"

namespace {

namespace fs = std::filesystem;

using ce::testing::Pty;

// Real time, for what other threads and processes do, looked at every millisecond.
bool WaitFor(const std::function<bool()>& cond, int ms = 5000) { return ce::testing::WaitFor(cond, ms, 1); }

// What the launcher injected, in order: "key 0x0D 4", "cursor 10 20",
// "mouse 2 at 10 20" (flags, and where the cursor was).
class RecordingInput : public keyhost::InputSink {
public:
    void KeyEvent(BYTE vk, DWORD flags) override {
        char buf[32];
        std::snprintf(buf, sizeof buf, "key 0x%02X %u", vk, static_cast<unsigned>(flags));
        Add(buf);
    }
    void MouseEvent(DWORD flags) override {
        std::lock_guard<std::mutex> l(m_);
        Add(l, "mouse " + std::to_string(flags) + " at " + std::to_string(x_) + " " + std::to_string(y_));
    }
    void CursorTo(int x, int y) override {
        std::lock_guard<std::mutex> l(m_);
        x_ = x;
        y_ = y;
        Add(l, "cursor " + std::to_string(x) + " " + std::to_string(y));
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> l(m_);
        auto v = std::move(events_);
        events_.clear();
        return v;
    }
    size_t Count() {
        std::lock_guard<std::mutex> l(m_);
        return events_.size();
    }
    bool WaitCount(size_t n) { return WaitFor([&] { return Count() >= n; }); }

private:
    void Add(const std::string& e) {
        std::lock_guard<std::mutex> l(m_);
        Add(l, e);
    }
    void Add(std::lock_guard<std::mutex>&, const std::string& e) { events_.push_back(e); }
    std::mutex m_;
    std::vector<std::string> events_;
    int x_ = -1, y_ = -1;
};

std::mutex g_debugMutex;
std::vector<std::string> g_debug;
void CatchDebug(const std::string& s) {
    std::lock_guard<std::mutex> l(g_debugMutex);
    g_debug.push_back(s);
}

class LauncherTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        ASSERT_GE(com3_.master, 0);
        ASSERT_GE(com8_.master, 0);
        setenv("CE_COM3", com3_.slave.c_str(), 1);
        setenv("CE_COM8", com8_.slave.c_str(), 1);
        setenv("KEYHOST_TEST_LOG", (root_ + "/log.txt").c_str(), 1);
        setenv("CE_REBOOT", (std::string(KEYHOST_STANDIN) + " reboot").c_str(), 1);
        {
            std::lock_guard<std::mutex> l(g_debugMutex);
            g_debug.clear();
        }
        ce::SetDebugSink(CatchDebug);
    }
    void TearDown() override {
        keyhost::StopWorkers();
        if (ui_ && !ui_->Running()) ui_->Join();
        ui_.reset();
        UnregisterClass(u"KeyBackgr_V4", GetModuleHandle(nullptr));
        ce::SetDebugSink(nullptr);
        for (const char* v : {"CE_COM3", "CE_COM8", "KEYHOST_TEST_LOG", "CE_REBOOT"}) unsetenv(v);
        DeviceRoot::TearDown();
    }

    void InstallProgram(fs::perms extra = fs::perms::none) {
        fs::path p = root_ + "/SDMMC/tarvik/tarvik.exe";
        fs::create_directories(p.parent_path());
        fs::copy_file(KEYHOST_STANDIN, p);
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec | extra);
    }
    void Start() {
        ui_ = std::make_unique<ce::testing::Ui>();
        ui_->Start([this] { exit_ = keyhost::Run(GetModuleHandle(nullptr), input_); });
    }
    // The lines the stand-in programs wrote.
    std::vector<std::string> Log() {
        std::ifstream f(root_ + "/log.txt");
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        return v;
    }
    static std::vector<std::string> Debug() {
        std::lock_guard<std::mutex> l(g_debugMutex);
        return g_debug;
    }
    static int DebugCount(const std::string& line) {
        int n = 0;
        for (auto& d : Debug()) n += d == line;
        return n;
    }
    // Writes bytes to a port and waits until the launcher has acted on all of them.
    void Feed(Pty& pty, int port, const std::vector<int>& bytes) {
        uint64_t want = keyhost::BytesHandled(port) + bytes.size();
        std::string s;
        for (int b : bytes) s += static_cast<char>(b);
        ASSERT_EQ(write(pty.master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
        ASSERT_TRUE(WaitFor([&] { return keyhost::BytesHandled(port) >= want; }));
    }
    static std::vector<int> Touch(int p1, int p2) { return {0xE0, 0x04, 0xA0, p1, p2, 0}; }
    static std::vector<int> Volume(int level) { return {0xE0, 0x04, 0xA1, level, 0, 0}; }
    // Nothing more arrives for a moment of real time.
    bool Quiet() {
        size_t n = input_.Count();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return input_.Count() == n;
    }

    Pty com3_, com8_;
    RecordingInput input_;
    std::unique_ptr<ce::testing::Ui> ui_;
    int exit_ = -1;
};

TEST_F(LauncherTest, StartsTheProgramFromTheCardAndAsksOnceForARebootWhenItsFileIsGone) {
    InstallProgram();
    Start();
    ASSERT_TRUE(WaitFor([&] { return !Log().empty(); }));
    // Started from the device path, with no command line.
    EXPECT_EQ(Log(), std::vector<std::string>{"started argc=1"});
    // The last line comes once its window is hidden, after the program started.
    ASSERT_TRUE(WaitFor([&] { return Debug().size() >= 5; })) << Debug().size();
    EXPECT_EQ(Debug(), (std::vector<std::string>{"KT-641 V4 APP VER. V04-080703\r\n", "Create process OK\r\n",
                                                 "com 3 OK\r\n", "com 8 OK\r\n", "window hidden\r\n"}));
    HWND w = FindWindow(u"KeyBackgr_V4", u"Keyback");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_NODRAG);

    // While the file is there, the check comes back every second and does nothing.
    ui_->Advance(5000);
    EXPECT_EQ(Log().size(), 1u);
    fs::remove(root_ + "/SDMMC/tarvik/tarvik.exe");
    ui_->Advance(999);
    EXPECT_EQ(Log().size(), 1u);
    ui_->Advance(1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"started argc=1", "reboot"}));
    EXPECT_EQ(DebugCount("*File can't find. Rebooting!!\r\n"), 1);
    // One request: the check does not come back.
    ui_->Advance(5000);
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_TRUE(ui_->MessageBoxes().empty());
}

TEST_F(LauncherTest, WithoutItsWindowNothingStarts) {
    InstallProgram();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = u"KeyBackgr_V4";
    ASSERT_TRUE(RegisterClass(&wc));
    Start();
    ui_->Join();
    EXPECT_EQ(exit_, 16);
    EXPECT_TRUE(Debug().empty());
    // A start or a reboot would say so on the debug channel as it is
    // made, and a reboot is waited for: nothing of either.
    ui_->Advance(2000);
    EXPECT_TRUE(Debug().empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(LauncherTest, ProgramThatCannotStartIsReportedAndTheWatchdogRunsAllTheSame) {
    // No program on the card: the start fails and the first check reboots.
    Start();
    EXPECT_EQ(DebugCount("Create process ERROR!\r\n"), 1);
    ui_->Advance(1000);
    EXPECT_EQ(Log(), std::vector<std::string>{"reboot"});
}

TEST_F(LauncherTest, ProgramFileThatOtherUsersMayReplaceIsNotStarted) {
    InstallProgram(fs::perms::others_write);
    Start();
    EXPECT_EQ(DebugCount("Create process ERROR!\r\n"), 1);
    // The file is there: no reboot either, nor another try at the start.
    ui_->Advance(3000);
    EXPECT_EQ(DebugCount("Create process ERROR!\r\n"), 1);
    EXPECT_EQ(DebugCount("Create process OK\r\n"), 0);
    EXPECT_EQ(DebugCount("*File can't find. Rebooting!!\r\n"), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(LauncherTest, RemoteBytesBecomeKeyPresses) {
    InstallProgram();
    Start();
    Feed(com3_, 3, {0x0D, 0x0D, 0x26, 0x10});
    // Each byte is one press and release of that key, silent; a modifier is not left held.
    EXPECT_EQ(input_.Take(), (std::vector<std::string>{"key 0x0D 4", "key 0x0D 6", "key 0x0D 4", "key 0x0D 6",
                                                       "key 0x26 4", "key 0x26 6", "key 0x10 4", "key 0x10 6"}));
    EXPECT_EQ(DebugCount("IR and simulate keybroad down: 0xd\r\n"), 2);
    EXPECT_EQ(DebugCount("IR and simulate keybroad down: 0x26\r\n"), 1);
    // Every byte value passes unchanged (a raw line: no CR/LF or XON/XOFF handling).
    Feed(com3_, 3, {0x11, 0x13, 0x0A, 0xE0, 0xFF});
    auto keys = input_.Take();
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys[0], "key 0x11 4");
    EXPECT_EQ(keys[2], "key 0x13 4");
    EXPECT_EQ(keys[4], "key 0x0A 4");
    EXPECT_EQ(keys[6], "key 0xE0 4");
    EXPECT_EQ(keys[8], "key 0xFF 4");
}

TEST_F(LauncherTest, TouchPressesAtTheFirstPositionDragsAndReleasesAfterTheLastPacket) {
    InstallProgram();
    Start();
    ui_->Advance(1000);
    // Packets 100 ms apart at one place: one press there, no moves.
    Feed(com8_, 8, Touch(25, 12));
    ASSERT_TRUE(input_.WaitCount(2));
    for (int i = 0; i < 3; ++i) {
        ui_->Advance(100);
        Feed(com8_, 8, Touch(25, 12));
    }
    EXPECT_EQ(input_.Take(), (std::vector<std::string>{"cursor 230 110", "mouse 2 at 230 110"}));
    EXPECT_EQ(DebugCount("down!\r\n"), 1);
    // Released 300 ms after the last packet, not before.
    ui_->Advance(299);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(input_.Count(), 0u);
    ui_->Advance(1);
    ASSERT_TRUE(input_.WaitCount(1));
    EXPECT_EQ(input_.Take(), std::vector<std::string>{"mouse 4 at 230 110"});
    ASSERT_TRUE(WaitFor([] { return DebugCount("Thread Mouse up!\r\n") == 1; }));

    // A stroke: pressed at the first point, moved along, released at the last.
    ui_->Advance(1000);
    Feed(com8_, 8, Touch(49, 0));
    ASSERT_TRUE(input_.WaitCount(2));
    ui_->Advance(50);
    Feed(com8_, 8, Touch(0, 24));
    ui_->Advance(50);
    Feed(com8_, 8, Touch(0, 24));
    ui_->Advance(300);
    ASSERT_TRUE(input_.WaitCount(5));
    EXPECT_EQ(input_.Take(), (std::vector<std::string>{"cursor 0 0", "mouse 2 at 0 0", "cursor 469 220",
                                                       "mouse 1 at 469 220", "mouse 4 at 469 220"}));
    EXPECT_EQ(DebugCount("Mouse move 0 24\r\n"), 1);
}

TEST_F(LauncherTest, StrayCutAndDamagedFramesCostOnlyThemselves) {
    InstallProgram();
    Start();
    ui_->Advance(1000);
    // Off the grid, an unknown type, a cut frame: nothing.
    Feed(com8_, 8, {0xE0, 0x04, 0xA0, 50, 3, 0, 0xE0, 0x04, 0xA0, 3, 25, 0, 0xE0, 0x04, 0x7F, 1, 1, 0});
    Feed(com8_, 8, {0xE0, 0x04, 0xA0, 10});
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(input_.Count(), 0u);
    // The cut frame's successor, then after a stray byte (odd, so that
    // pairs would never line up again) the next frame: both are taken.
    Feed(com8_, 8, {0xE0, 0x04, 0xA0, 49, 24, 0});
    ASSERT_TRUE(input_.WaitCount(2));
    ui_->Advance(400);
    ASSERT_TRUE(input_.WaitCount(3));
    ui_->Advance(1000);
    Feed(com8_, 8, {0x33});
    Feed(com8_, 8, Touch(0, 0));
    ASSERT_TRUE(input_.WaitCount(5));
    EXPECT_EQ(input_.Take(), (std::vector<std::string>{"cursor 0 220", "mouse 2 at 0 220", "mouse 4 at 0 220",
                                                       "cursor 469 0", "mouse 2 at 469 0"}));
}

TEST_F(LauncherTest, VolumeReportsTapTheVolumeKeysOneStepAtATime) {
    InstallProgram();
    Start();
    Feed(com8_, 8, Volume(20));
    EXPECT_EQ(input_.Count(), 0u);
    EXPECT_EQ(DebugCount("VOL Simulate 14 0\n"), 1);
    // One tap: down, held at least 100 ms, up.
    std::string s;
    for (int b : Volume(25)) s += static_cast<char>(b);
    uint64_t want = keyhost::BytesHandled(8) + 6;
    ASSERT_EQ(write(com8_.master, s.data(), s.size()), 6);
    ASSERT_TRUE(input_.WaitCount(1));
    ui_->Advance(99);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(input_.Take(), std::vector<std::string>{"key 0x75 4"});
    ui_->Advance(1);
    ASSERT_TRUE(WaitFor([&] { return keyhost::BytesHandled(8) >= want; }));
    EXPECT_EQ(input_.Take(), std::vector<std::string>{"key 0x75 2"});
    EXPECT_EQ(DebugCount("Vol Simulate UP\r\n"), 1);

    // Four more reports reach 25; then a lower level steps down.
    auto report = [&](int level) {
        std::string bytes;
        for (int b : Volume(level)) bytes += static_cast<char>(b);
        uint64_t until = keyhost::BytesHandled(8) + 6;
        ASSERT_EQ(write(com8_.master, bytes.data(), bytes.size()), 6);
        while (!WaitFor([&] { return keyhost::BytesHandled(8) >= until; }, 20)) ui_->Advance(100);
    };
    for (int level : {25, 25, 25, 25, 25, 24}) report(level);
    EXPECT_EQ(input_.Take(), (std::vector<std::string>{"key 0x75 4", "key 0x75 2", "key 0x75 4", "key 0x75 2",
                                                       "key 0x75 4", "key 0x75 2", "key 0x75 4", "key 0x75 2",
                                                       "key 0x76 4", "key 0x76 2"}));
    EXPECT_EQ(DebugCount("Vol Simulate down\r\n"), 1);
}

TEST_F(LauncherTest, PortsThatAreNotThereAreTriedEverySecondAndReadOnceTheyCome) {
    InstallProgram();
    // COM8 named by the settings file, at first a device that does not exist.
    unsetenv("CE_COM8");
    fs::create_directories(root_ + "/.ce");
    std::ofstream(root_ + "/.ce/platform.ini") << "COM8=" << root_ << "/no-such-tty\n";
    Start();
    EXPECT_EQ(DebugCount("com 8 NOT ready\r\n"), 2);
    EXPECT_EQ(DebugCount("com 3 OK\r\n"), 1);
    ASSERT_EQ(ui_->MessageBoxes().size(), 1u);
    EXPECT_EQ(ui_->MessageBoxes()[0].text, u"Couldn't open com 8 ");
    EXPECT_EQ(ui_->MessageBoxes()[0].caption, u"error");
    auto attempts = [] {
        int n = 0;
        for (auto& d : Debug()) n += d.rfind("COM8: cannot open", 0) == 0;
        return n;
    };
    EXPECT_EQ(attempts(), 2);
    // One attempt a second, no more.
    ui_->Advance(3000);
    EXPECT_EQ(attempts(), 5);
    EXPECT_EQ(ui_->MessageBoxes().size(), 1u);

    // The port comes: the next attempt opens it, sets it up and reads it.
    {
        std::ofstream(root_ + "/.ce/platform.ini.new") << "COM8=" << com8_.slave << "\n";
    }
    fs::rename(root_ + "/.ce/platform.ini.new", root_ + "/.ce/platform.ini");
    ui_->Advance(1000);
    EXPECT_EQ(DebugCount("*com 8 OK\r\n"), 1);
    ui_->Advance(3000);
    EXPECT_EQ(DebugCount("*com 8 OK\r\n"), 1);
    EXPECT_EQ(attempts(), 5);  // no more tries once it is open
    Feed(com8_, 8, Touch(49, 0));
    ASSERT_TRUE(input_.WaitCount(2));
    EXPECT_EQ(input_.Take(), (std::vector<std::string>{"cursor 0 0", "mouse 2 at 0 0"}));
    // The remote on COM3 went on working all along.
    Feed(com3_, 3, {0x0D});
    ASSERT_TRUE(input_.WaitCount(2));
}

TEST_F(LauncherTest, ALostLineSendsNothing) {
    InstallProgram();
    Start();
    Feed(com3_, 3, {0x0D});
    ASSERT_TRUE(input_.WaitCount(2));
    input_.Take();
    uint64_t before = keyhost::BytesHandled(3);
    com3_.Close();
    // The reader waits and reads again, without spinning; a failed read is no key.
    clock_t cpu = clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT((clock() - cpu) * 1000 / CLOCKS_PER_SEC, 150);
    for (int i = 0; i < 5; ++i) ui_->Advance(1000);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(input_.Count(), 0u);
    EXPECT_EQ(keyhost::BytesHandled(3), before);
    // The other port is not disturbed.
    Feed(com8_, 8, Volume(3));
    Feed(com8_, 8, Volume(3));
    EXPECT_EQ(input_.Count(), 0u);
}

}  // namespace
