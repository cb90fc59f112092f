// The receiver's serial line on its own, a pseudo-terminal standing for the GPS.
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "SerialPort.h"
#include "thread_wait.h"

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        setenv("CE_COM4", name, 1);
    }
    void TearDown() override {
        unsetenv("CE_COM4");
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    int master_ = -1, slave_ = -1;
};

}  // namespace

// A stop request can land anywhere around the reader's own look at the stop
// flag and its wait for a port event; wherever it lands, the reader must end
// with kStopped and never go back to waiting on the silent line. The stop is
// spread from before the reader starts to well inside its wait.
TEST_F(SerialPortTest, StopIsNeverLostAroundTheWait) {
    using clock = std::chrono::steady_clock;
    const auto runUntil = clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    for (; rounds < 2000 && clock::now() < runUntil; ++rounds) {
        CSerialPort sp;
        ASSERT_EQ(sp.Open(4, 4800), CSerialPort::kOpened);
        std::atomic<int> res{-1};
        std::atomic<bool> entering{false};
        std::thread reader([&] {
            uint8_t b;
            entering = true;
            res = sp.ReadByte(b);
        });
        while (!entering) std::this_thread::yield();
        const int spin = (rounds * 613) % 6000;
        for (int k = 0; k < spin; ++k) std::atomic_signal_fence(std::memory_order_seq_cst);  // a busy wait the compiler keeps
        if (rounds % 16 == 15) std::this_thread::sleep_for(std::chrono::microseconds(300));
        sp.RequestStop();
        // Only a lost stop takes this long: a loaded machine may take its time.
        const auto until = clock::now() + std::chrono::seconds(10);
        while (res < 0 && clock::now() < until) std::this_thread::yield();
        const int got = res.load();
        if (got < 0) (void)!write(master_, "x", 1);  // free the reader so the test can end
        reader.join();
        ASSERT_EQ(got, CSerialPort::kStopped) << "round " << rounds << ", stop after " << spin << " spins";
        sp.Close();
        tcflush(master_, TCIOFLUSH);
    }
    EXPECT_GE(rounds, 100);
}

// A stop asked for before the port opens, or before any read, is kept for
// the first read; one taken is gone, and the next read waits for the line.
TEST_F(SerialPortTest, StopBeforeOpenIsKeptAndTakenOnce) {
    CSerialPort sp;
    sp.RequestStop();
    ASSERT_EQ(sp.Open(4, 4800), CSerialPort::kOpened);
    uint8_t b = 0;
    EXPECT_EQ(sp.ReadByte(b), CSerialPort::kStopped);
    std::atomic<int> res{-1};
    std::atomic<pid_t> tid{0};
    std::thread reader([&] {
        tid = ce::testing::ThreadId();
        res = sp.ReadByte(b);
    });
    ASSERT_TRUE(ce::testing::WaitFor([&] { return tid != 0; }));
    EXPECT_TRUE(ce::testing::UntilInPoll(tid));
    EXPECT_EQ(res.load(), -1);  // waiting on the silent line
    ASSERT_EQ(write(master_, "$", 1), 1);
    reader.join();
    EXPECT_EQ(res.load(), CSerialPort::kByte);
    EXPECT_EQ(b, '$');
    // Cleared before it was taken: no stop.
    sp.RequestStop();
    sp.ClearStop();
    ASSERT_EQ(write(master_, "G", 1), 1);
    EXPECT_EQ(sp.ReadByte(b), CSerialPort::kByte);
    EXPECT_EQ(b, 'G');
}
