#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "base/ce_clock.h"
#include "kernel/ce_kernel.h"
#include "device_root.h"
#include "wait_for.h"

namespace {

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override { ce::clock::UseVirtual(1000); }
    void TearDown() override { ce::clock::UseReal(); }
};

struct Waiter {
    HANDLE handles[4];
    DWORD count;
    DWORD ms;
    std::atomic<DWORD> result{0xDEAD};
    std::atomic<bool> started{false};
    std::thread th{};
    // Returns once the thread is about to wait: the virtual clock stands
    // still until the test moves it, so the wait's deadline is fixed.
    void Start() {
        th = std::thread([this] {
            started = true;
            result = WaitForMultipleObjects(count, handles, FALSE, ms);
        });
        while (!started) std::this_thread::yield();
    }
    bool Done() const { return result != 0xDEAD; }
};

// Real time only bounds how long a broken wait may take to show.
bool Eventually(const std::function<bool()>& f) { return ce::testing::WaitFor(f, 4000, 1); }

// Before the clock moves, the waiters must have taken their deadlines: one
// that took it after the move would wait for time that never comes.
void UntilTimedWaiters(int n) {
    ASSERT_TRUE(ce::testing::WaitFor([n] { return ce::clock::TimedWaiters() >= n; }, 10000, 1));
}

TEST_F(SyncTest, TimeOutsFollowTheVirtualClock) {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Waiter w{{e}, 1, 500};
    w.Start();
    UntilTimedWaiters(1);
    ce::clock::Advance(500);
    w.th.join();
    EXPECT_EQ(w.result.load(), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // One millisecond short it still waits: the event set then is its answer.
    Waiter shy{{e}, 1, 500};
    shy.Start();
    UntilTimedWaiters(1);
    ce::clock::Advance(499);
    SetEvent(e);
    shy.th.join();
    EXPECT_EQ(shy.result.load(), WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST_F(SyncTest, ManualAndAutoResetEvents) {
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE autoe = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // reset by the wait
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // An auto-reset event set once releases one of two waiters: the other
    // is still there for a second event, which answers with its own index.
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Waiter a{{autoe, release}, 2, INFINITE}, b{{autoe, release}, 2, INFINITE};
    a.Start();
    b.Start();
    SetEvent(autoe);
    EXPECT_TRUE(Eventually([&] { return a.Done() || b.Done(); }));
    SetEvent(release);
    a.th.join();
    b.th.join();
    EXPECT_EQ((a.result == WAIT_OBJECT_0) + (b.result == WAIT_OBJECT_0), 1);
    EXPECT_EQ((a.result == WAIT_OBJECT_0 + 1) + (b.result == WAIT_OBJECT_0 + 1), 1);
    EXPECT_EQ(WaitForSingleObject(autoe, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(release);

    // A pulse releases the waiters of the moment and leaves the event clear.
    // Their time-out never comes (the clock stands still); it only makes
    // them counted once they are inside their waits.
    Waiter c{{manual}, 1, 1000000}, d{{manual}, 1, 1000000};
    c.Start();
    d.Start();
    UntilTimedWaiters(2);
    PulseEvent(manual);
    if (!Eventually([&] { return c.Done() && d.Done(); })) {
        ADD_FAILURE() << "a pulse left a waiter waiting";
        SetEvent(manual);
    }
    c.th.join();
    d.th.join();
    EXPECT_EQ(c.result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(d.result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(manual);
    CloseHandle(autoe);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
}

TEST_F(SyncTest, MultipleObjectsLowestSignalledIndexWins) {
    HANDLE ev[4];
    for (auto& h : ev) h = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    SetEvent(ev[3]);
    SetEvent(ev[1]);
    EXPECT_EQ(WaitForMultipleObjects(4, ev, FALSE, 0), WAIT_OBJECT_0 + 1);
    ResetEvent(ev[1]);
    EXPECT_EQ(WaitForMultipleObjects(4, ev, FALSE, 0), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(WaitForMultipleObjects(4, ev, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    for (auto& h : ev) SetEvent(h);
    EXPECT_EQ(WaitForMultipleObjects(4, ev, TRUE, 0), WAIT_OBJECT_0);
    // A waiting thread sees the event set by another, then times out on the next.
    for (auto& h : ev) ResetEvent(h);
    Waiter w{{ev[0], ev[1], ev[2], ev[3]}, 4, 10 * 500};
    w.Start();
    SetEvent(ev[2]);
    w.th.join();
    EXPECT_EQ(w.result.load(), WAIT_OBJECT_0 + 2);
    HANDLE bad[2] = {ev[0], reinterpret_cast<HANDLE>(0x77)};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    for (auto& h : ev) CloseHandle(h);
}

DWORD WINAPI Worker(LPVOID p) {
    HANDLE stop = static_cast<HANDLE>(p);
    // A reader thread's loop: wait for the stop event in 500 ms slices.
    while (WaitForSingleObject(stop, 500) == WAIT_TIMEOUT) {
    }
    return 42;
}

TEST_F(SyncTest, ThreadsEndAndReportTheirExitCode) {
    HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD tid = 0;
    HANDLE t = CreateThread(nullptr, 0, Worker, stop, 0, &tid);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_HIGHEST);
    EXPECT_FALSE(TerminateThread(t, 1));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ce::clock::Advance(2000);  // four slices go by
    EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
    // Started suspended, then let go; ExitThread gives its own code.
    t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { ExitThread(7); }, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
    CloseHandle(stop);
}

TEST_F(SyncTest, MutexesAreRecursiveAndOwned) {
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // again by its owner
    std::atomic<DWORD> other{0xDEAD};
    std::thread th([&] { other = WaitForSingleObject(m, 100); });
    UntilTimedWaiters(1);
    EXPECT_TRUE(ReleaseMutex(m));
    ce::clock::Advance(100);
    th.join();
    EXPECT_EQ(other.load(), static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
    std::thread th2([&] {
        other = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    EXPECT_TRUE(ReleaseMutex(m));
    th2.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(m));  // not the owner any more
    CloseHandle(m);

    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::atomic<bool> got{true};
    std::thread th3([&] { got = TryEnterCriticalSection(&cs); });
    th3.join();
    EXPECT_FALSE(got.load());
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread th4([&] {
        got = TryEnterCriticalSection(&cs);
        if (got) LeaveCriticalSection(&cs);
    });
    th4.join();
    EXPECT_TRUE(got.load());
    DeleteCriticalSection(&cs);
}

using NamedMutexTest = ce::testing::DeviceRoot;

TEST_F(NamedMutexTest, ASecondProcessSeesTheNameUntilTheHolderDies) {
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE m = CreateMutex(nullptr, FALSE, u"Wayfen");
        char c = (m && GetLastError() == 0) ? 'y' : 'n';
        (void)!write(up[1], &c, 1);
        (void)!read(down[0], &c, 1);  // hold until the parent lets go of us
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(up[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    HANDLE m = CreateMutex(nullptr, FALSE, u"Wayfen");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(m);
    // Another name is free.
    HANDLE other = CreateMutex(nullptr, FALSE, u"Scrivel");
    EXPECT_EQ(GetLastError(), 0u);
    // The holder dies without closing anything: the name is free again.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    m = CreateMutex(nullptr, FALSE, u"Wayfen");
    EXPECT_EQ(GetLastError(), 0u);
    // Within one process a second create of the name says it exists.
    HANDLE again = CreateMutex(nullptr, FALSE, u"Wayfen");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
    CloseHandle(m);
    CloseHandle(other);
    for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
}

}  // namespace
