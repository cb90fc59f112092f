#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/ce_clock.h"
#include "kernel/ce_kernel.h"
#include "device_root.h"
#include "thread_wait.h"
#include "wait_for.h"

namespace {

// A pseudo-terminal pair: the test holds the master, the port under test
// opens the slave through the COMn mapping.
class SerialTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        ce::testing::DeviceRoot::SetUp();
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = ptsname(master_);
        // The master side must not change bytes either.
        termios t;
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
        unsetenv("CE_COM3");
        ce::testing::DeviceRoot::TearDown();
    }
    std::string ReadMaster(size_t n) {
        std::string got;
        while (got.size() < n) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            char buf[64];
            ssize_t r = read(master_, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0) break;
            got.append(buf, static_cast<size_t>(r));
        }
        return got;
    }
    // Until the port's side holds n bytes unread (they pass from the master
    // to the slave on the kernel's own time).
    static bool UntilQueued(HANDLE port, DWORD n) {
        return ce::testing::WaitFor([&] {
            COMSTAT st{};
            return ClearCommError(port, nullptr, &st) && st.cbInQue >= n;
        }, 10000, 1);
    }
    // Before the virtual clock moves, the reader must have taken its deadline.
    static void UntilTimedWaiters(int n) {
        ASSERT_TRUE(ce::testing::WaitFor([n] { return ce::clock::TimedWaiters() >= n; }, 10000, 1));
    }
    int master_ = -1;
    std::string slave_;
};

TEST_F(SerialTest, BytesPassUnchangedBothWays) {
    // Mapped through the platform settings file.
    Put(".ce/platform.ini", "; ports\nCOM3 = " + slave_ + "\n");
    EXPECT_EQ(ce::SerialDevicePath(3), slave_);
    HANDLE port = CreateFile(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port, &dcb));
    DCB back{};
    GetCommState(port, &back);
    EXPECT_EQ(back.BaudRate, 9600u);
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};  // return at once with what is there
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    EXPECT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
    EXPECT_TRUE(EscapeCommFunction(port, SETDTR));

    // Carriage return, XON, XOFF, the controller's frame start, newline, NUL, DEL.
    const std::string bytes("\x0D\x11\x13\xE0\x04\x0A\x00\x7F\xFF", 9);
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(SetCommMask(port, EV_RXCHAR));
    DWORD ev = 0;
    ASSERT_TRUE(WaitCommEvent(port, &ev, nullptr));
    EXPECT_EQ(ev, EV_RXCHAR);
    ASSERT_TRUE(UntilQueued(port, static_cast<DWORD>(bytes.size())));
    char buf[16];
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), bytes);
    // Nothing more there: the read answers at once with nothing.
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    DWORD errors = 1;
    COMSTAT st;
    EXPECT_TRUE(ClearCommError(port, &errors, &st));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(st.cbInQue, 0u);

    DWORD put = 0;
    ASSERT_TRUE(WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    EXPECT_EQ(put, bytes.size());
    EXPECT_EQ(ReadMaster(bytes.size()), bytes);
    EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialTest, ReadTimeOutsFollowTheVirtualClock) {
    setenv("CE_COM3", slave_.c_str(), 1);  // the environment wins over the file
    Put(".ce/platform.ini", "COM3=/dev/null\n");
    ce::clock::UseVirtual(0);
    HANDLE port = CreateFile(u"com3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t{0, 0, 500, 0, 0};
    SetCommTimeouts(port, &t);
    std::atomic<int> state{0};
    DWORD n = 99;
    std::thread reader([&] {
        char buf[8];
        state = 1;
        BOOL ok = ReadFile(port, buf, sizeof buf, &n, nullptr);
        state = ok ? 2 : 3;
    });
    UntilTimedWaiters(1);
    EXPECT_EQ(state.load(), 1);  // no time has passed on the platform clock
    ce::clock::Advance(500);
    reader.join();
    EXPECT_EQ(state.load(), 2);
    EXPECT_EQ(n, 0u);  // timed out with nothing

    // One millisecond short of its time-out the read still waits: a byte
    // that comes then is its answer.
    char c = 0;
    std::thread oneByte([&] { ReadFile(port, &c, 1, &n, nullptr); });
    UntilTimedWaiters(1);
    ce::clock::Advance(499);
    ASSERT_EQ(write(master_, "Z", 1), 1);
    oneByte.join();
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(c, 'Z');

    // The interval time-out ends a read after the bytes that came.
    COMMTIMEOUTS t2{50, 0, 0, 0, 0};
    SetCommTimeouts(port, &t2);
    ASSERT_EQ(write(master_, "$GP", 3), 3);
    ASSERT_TRUE(UntilQueued(port, 3));
    std::string got;
    std::thread reader2([&] {
        char buf[8];
        ReadFile(port, buf, sizeof buf, &n, nullptr);
        got.assign(buf, n);
    });
    UntilTimedWaiters(1);  // after the bytes, waiting for more
    ce::clock::Advance(50);
    reader2.join();
    EXPECT_EQ(got, "$GP");

    // A new mask from another thread ends a blocked WaitCommEvent.
    SetCommMask(port, EV_RXCHAR);
    std::atomic<int> waited{0};
    std::atomic<pid_t> waiter{0};
    DWORD ev = 99;
    std::thread w([&] {
        waiter = ce::testing::ThreadId();
        waited = WaitCommEvent(port, &ev, nullptr) ? 1 : 2;
    });
    ASSERT_TRUE(ce::testing::WaitFor([&] { return waiter != 0; }));
    ASSERT_TRUE(ce::testing::UntilInPoll(waiter));
    SetCommMask(port, 0);
    w.join();
    EXPECT_EQ(waited.load(), 1);
    EXPECT_EQ(ev, 0u);
    CloseHandle(port);
    ce::clock::UseReal();
}

// The abort holds off every wait while it stands, also one that begins
// after it was raised (a new mask reaches only a wait in progress).
TEST_F(SerialTest, AbortEndsWaitsThatBeginAfterIt) {
    setenv("CE_COM3", slave_.c_str(), 1);
    HANDLE port = CreateFile(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    COMMTIMEOUTS t{};  // reads wait for their bytes with no limit
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    ASSERT_TRUE(ce::SetCommAbort(port, true));
    for (int i = 0; i < 2; ++i) {  // it stands until lowered
        DWORD ev = 99;
        EXPECT_TRUE(WaitCommEvent(port, &ev, nullptr));
        EXPECT_EQ(ev, 0u);
        char c;
        DWORD n = 99;
        EXPECT_FALSE(ReadFile(port, &c, 1, &n, nullptr));
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(GetLastError(), 995u);  // ERROR_OPERATION_ABORTED
    }
    // Bytes already there are still read.
    ASSERT_EQ(write(master_, "A", 1), 1);
    ASSERT_TRUE(UntilQueued(port, 1));
    char c = 0;
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(port, &c, 1, &n, nullptr));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(c, 'A');

    // Lowered: the port waits for the line again; raised during a wait, it
    // ends that wait.
    ASSERT_TRUE(ce::SetCommAbort(port, false));
    for (int round = 0; round < 2; ++round) {
        std::atomic<int> state{0};
        std::atomic<pid_t> waiter{0};
        DWORD ev = 99;
        std::thread w([&] {
            waiter = ce::testing::ThreadId();
            state = 1;
            // A standing abort would answer every wait at once: a few
            // answers of 0 in a row show it without spinning for good.
            int zeros = 0;
            do ev = 99; while (WaitCommEvent(port, &ev, nullptr) && ev == 0 && state == 1 && ++zeros < 100);
            state = 2;
        });
        ASSERT_TRUE(ce::testing::WaitFor([&] { return state != 0; }));
        ASSERT_TRUE(ce::testing::UntilInPoll(waiter)) << "the wait ended: " << ev;
        EXPECT_EQ(state.load(), 1);
        if (round == 0) {
            ASSERT_EQ(write(master_, "B", 1), 1);
            w.join();
            EXPECT_EQ(ev, EV_RXCHAR);
            ReadFile(port, &c, 1, &n, nullptr);
        } else {
            state = 3;  // the loop above ends at the next mask-0 answer
            ce::SetCommAbort(port, true);
            w.join();
            EXPECT_EQ(ev, 0u);
        }
    }
    EXPECT_FALSE(ce::SetCommAbort(INVALID_HANDLE_VALUE, true));
    CloseHandle(port);
}

TEST_F(SerialTest, ALineThatWentAwayIsAReadFaultNotALoop) {
    setenv("CE_COM3", slave_.c_str(), 1);
    HANDLE port = CreateFile(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    // Every time-out zero but the interval: a reader that waits for bytes.
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = 0;
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    close(master_);
    master_ = -1;
    char buf[16];
    DWORD got = 99;
    EXPECT_FALSE(ReadFile(port, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    CloseHandle(port);
}

TEST_F(SerialTest, PortsThatCannotBeOpenedOrConfiguredFail) {
    Put("plain.txt", "not a port");
    Put(".ce/platform.ini", "COM4=/nonexistent/tty\nCOM5=" + Host("plain.txt") + "\nCOM3=" + slave_ + "\n");
    EXPECT_EQ(CreateFile(u"COM4:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateFile(u"COM5:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(CreateFile(u"COM11:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    HANDLE port = CreateFile(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DCB dcb{};
    GetCommState(port, &dcb);
    for (auto bad : {std::make_pair(12345u, 8), std::make_pair(9600u, 9), std::make_pair(0u, 8)}) {
        DCB d = dcb;
        d.BaudRate = bad.first;
        d.ByteSize = static_cast<BYTE>(bad.second);
        EXPECT_FALSE(SetCommState(port, &d));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    CloseHandle(port);
    // Comm calls on something that is not a port.
    HANDLE file = CreateFile(u"\\plain.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(GetCommState(file, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(file);
    // Without a setting: the USB adapter's name when present, else the UART's.
    EXPECT_TRUE(ce::SerialDevicePath(7) == "/dev/ttyUSB6" || ce::SerialDevicePath(7) == "/dev/ttyS6");
}

}  // namespace
