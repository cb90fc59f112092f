// The settings file that names what a reboot runs and which devices the
// ports open counts only when no other user could have written it; the
// failing-card hook and the whole-file read tell a read error from a short
// or missing file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "base/ce_debug.h"
#include "kernel/ce_kernel.h"
#include "kernel/ce_read.h"
#include "device_root.h"

namespace {

// Collects the debug text for the tests to search. The lock keeps appends from different threads
// apart.
std::mutex g_logLock;
std::string g_log;
void Capture(const std::string& s) {
    std::lock_guard<std::mutex> l(g_logLock);
    g_log += s;
}

// Adds a captured debug log to the device root and undoes the process-wide hooks afterwards.
class FileTrustTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        g_log.clear();
        ce::SetDebugSink(Capture);
    }
    // The debug sink and the failing path are global state; left set, they would reach into the
    // tests that run next.
    void TearDown() override {
        ce::SetDebugSink(nullptr);
        ce::SetFailingReads("");
        DeviceRoot::TearDown();
    }
};

// Each case begins with a file that counts, spoils one property of it or its folder, and expects
// the defaults plus a logged reason. Most cases leave the text untouched, so answers remembered
// from the earlier read would fail here.
TEST_F(FileTrustTest, PlatformSettingsCountOnlyWhenOnlyTheirOwnerCanWrite) {
    const std::string reboot = "Reboot=/bin/true\nCOM3=/dev/null\n";
    struct Case {
        const char* what;
        // Gets the host paths of the settings file and of its folder, and breaks one condition of
        // trust.
        std::function<void(const std::string& file, const std::string& folder)> spoil;
        const char* why;
    } cases[] = {
        {"others may write the file", [](auto& f, auto&) { chmod(f.c_str(), 0646); }, "writable by other users"},
        {"its group may write the file", [](auto& f, auto&) { chmod(f.c_str(), 0664); }, "writable by other users"},
        {"another user owns the file", [](auto& f, auto&) { ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0); },
         "owned by another user"},
        {"others may rename in its folder", [](auto&, auto& d) { chmod(d.c_str(), 0777); },
         "in a folder other users can write"},
        {"another user owns its folder", [](auto&, auto& d) { ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0); },
         "in a folder other users can write"},
        {"a folder in its place", [](auto& f, auto&) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(f);
         }, "not readable"},
    };
    // Without root, chown to another user fails, so the whole test is skipped rather than only
    // those cases.
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left another owner, open permissions or a folder in the
        // file's place, so everything is built anew.
        std::filesystem::remove_all(Host(".ce"));
        Put(".ce/platform.ini", reboot);
        // Modes are set explicitly because the ones given at creation depend on the umask.
        chmod(Host(".ce").c_str(), 0755);
        chmod(Host(".ce/platform.ini").c_str(), 0644);
        // Proves that the settings are in effect before they are spoiled; otherwise the defaults
        // below would prove nothing.
        EXPECT_EQ(ce::PlatformSetting("Reboot"), "/bin/true");
        EXPECT_EQ(ce::SerialDevicePath(3), "/dev/null");
        c.spoil(Host(".ce/platform.ini"), Host(".ce"));
        // Drops earlier text, so the reason found below belongs to this case.
        g_log.clear();
        // The defaults: no reboot command, the port's own device.
        EXPECT_EQ(ce::PlatformSetting("Reboot"), "");
        EXPECT_FALSE(KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
        EXPECT_NE(ce::SerialDevicePath(3), "/dev/null");
        EXPECT_NE(g_log.find(c.why), std::string::npos) << g_log;
        EXPECT_NE(g_log.find("platform.ini ignored"), std::string::npos) << g_log;
    }
}

TEST_F(FileTrustTest, WholeFileReadsTellMissingFromUnreadable) {
    // Begins with old contents to show that a missing file does not leave them in the caller's
    // string.
    std::string out = "old";
    EXPECT_EQ(ce::ReadHostFile(Host("none.dat"), out), ce::ReadResult::kMissing);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ce::ReadHostFile(Host("none/deeper.dat"), out), ce::ReadResult::kMissing);
    Put("short.dat", "");
    EXPECT_EQ(ce::ReadHostFile(Host("short.dat"), out), ce::ReadResult::kRead);
    Put("ten.dat", "0123456789");
    EXPECT_EQ(ce::ReadHostFile(Host("ten.dat"), out), ce::ReadResult::kRead);
    EXPECT_EQ(out, "0123456789");
    // The third argument is the largest size accepted, inclusive: ten bytes fail with a limit of 9
    // and pass with 10.
    EXPECT_EQ(ce::ReadHostFile(Host("ten.dat"), out, 9), ce::ReadResult::kFailed);
    EXPECT_EQ(ce::ReadHostFile(Host("ten.dat"), out, 10), ce::ReadResult::kRead);
    std::filesystem::create_directory(Host("folder.dat"));
    EXPECT_EQ(ce::ReadHostFile(Host("folder.dat"), out), ce::ReadResult::kFailed);

    // The failing card: the file opens and has its size, its reads fail,
    // and other files read as before.
    ce::SetFailingReads(Host("./ten.dat"));
    EXPECT_EQ(ce::ReadHostFile(Host("ten.dat"), out), ce::ReadResult::kFailed);
    EXPECT_EQ(ce::ReadHostFile(Host("short.dat"), out), ce::ReadResult::kRead);
    HANDLE h = CreateFile(u"\\TEN.DAT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    char buf[10];
    // Starts at a value no read of ten bytes can give, so the 0 below must have been written by
    // the failed call.
    DWORD got = 99;
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    CloseHandle(h);
    EXPECT_FALSE(CopyFile(u"\\ten.dat", u"\\copy.dat", FALSE));
    // A copy whose source cannot be read must not leave an empty or partial target behind.
    EXPECT_FALSE(Exists("copy.dat"));
    ce::SetFailingReads("");
    EXPECT_TRUE(CopyFile(u"\\ten.dat", u"\\copy.dat", FALSE));
    EXPECT_EQ(Get("copy.dat"), "0123456789");
}

// A change to the registry rewrites its file, so a change made after a failed read could wipe the
// values that were not read. Set, query and delete must therefore all fail and leave the file byte
// for byte as it was.
TEST_F(FileTrustTest, AnUnreadableRegistryIsLeftWhole) {
    HKEY k;
    DWORD disp;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Wayfen", 0, nullptr, 0, 0, nullptr, &k, &disp), ERROR_SUCCESS);
    DWORD five = 5;
    ASSERT_EQ(RegSetValueEx(k, u"Volume", 0, REG_DWORD, reinterpret_cast<BYTE*>(&five), 4), ERROR_SUCCESS);
    const std::string before = Get(".ce/registry.txt");
    // Confirms that the value is already on disk, so the comparison with this copy means
    // something.
    ASSERT_NE(before.find("Volume"), std::string::npos);
    ce::SetFailingReads(Host(".ce/registry.txt"));
    DWORD six = 6, v = 0, size = 4;
    EXPECT_NE(RegSetValueEx(k, u"Other", 0, REG_DWORD, reinterpret_cast<BYTE*>(&six), 4), ERROR_SUCCESS);
    EXPECT_NE(RegQueryValueEx(k, u"Volume", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_NE(RegDeleteValue(k, u"Volume"), ERROR_SUCCESS);
    EXPECT_EQ(Get(".ce/registry.txt"), before);
    ce::SetFailingReads("");
    // The key opened before the failure is still usable once reads work again, and the old value 5
    // is back without reopening it.
    EXPECT_EQ(RegQueryValueEx(k, u"Volume", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);
    RegCloseKey(k);
}

}  // namespace
