/*
 * Exercises the kernel layer's file calls against a temporary device root, checking most results
 * twice: through the return value and last error, and through the host file system. Put and Get
 * work with host paths below the root, while the calls under test take device paths, so a wrong
 * mapping shows up as a difference between the two sides. Device names are deliberately spelled in
 * another case than the files on disk. One test forks and kills a writer to check that a replace
 * is atomic, and the last one moves CE_ROOT to the folder above the running program.
 */
#include <signal.h>
#include <algorithm>
#include <set>
#include <sys/wait.h>

#include "base/ce_text.h"
#include "kernel/ce_kernel.h"
#include "device_root.h"

namespace {

using FileTest = ce::testing::DeviceRoot;

TEST_F(FileTest, DevicePathsMapBelowTheRootWithoutRegardToCase) {
    Put("SDMMC/tarvik/Config.ini", "a=1\n");
    Put("SDMMC/tarvik/Sound/Start.wav", "RIFF");
    struct Case {
        const char16_t* dev;
        const char* host;  // below the root
    } cases[] = {
        {u"\\SDMMC\\tarvik\\Config.ini", "SDMMC/tarvik/Config.ini"},
        {u"\\sdmmc\\TARVIK\\config.INI", "SDMMC/tarvik/Config.ini"},
        {u"/SdMmc/tarvik//sound/./START.WAV", "SDMMC/tarvik/Sound/Start.wav"},
        // A name that does not exist yet keeps its spelling; its folder is found.
        {u"\\sdmmc\\tarvik\\HisDest.dat", "SDMMC/tarvik/HisDest.dat"},
        {u"\\sdmmc\\NoSuch\\Sub\\x.dat", "SDMMC/NoSuch/Sub/x.dat"},
    };
    // HostPath must give the spelling found on disk, not the caller's: \sdmmc\TARVIK\config.INI
    // comes back as SDMMC/tarvik/Config.ini. Doubled separators and "." parts vanish on the way.
    for (const auto& c : cases) {
        std::string host;
        ASSERT_TRUE(ce::HostPath(std::u16string_view(c.dev), host)) << ce::ToUtf8(c.dev);
        EXPECT_EQ(host, Host(c.host)) << ce::ToUtf8(c.dev);
    }
    HANDLE h = CreateFile(u"\\SDMMC\\TARVIK\\CONFIG.INI", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "a=1\n");
    EXPECT_TRUE(CloseHandle(h));
    // A handle is good for one close; the second must be recognised as stale and set the last
    // error.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileTest, PathsThatClimbOutAreRefused) {
    Put("SDMMC/a.txt", "x");
    Put("../outside.txt", "secret");  // beside the root, must stay out of reach
    // Each path must be refused by the mapping itself and by the calls built on it. The first one
    // really leads to the file beside the root, so a missing check would open or delete it instead
    // of merely failing to find it.
    for (const char16_t* bad : {u"\\SDMMC\\..\\..\\outside.txt", u"..\\outside.txt", u"\\SDMMC\\..",
                                u"C:\\SDMMC\\a.txt", u""}) {
        std::string host;
        EXPECT_FALSE(ce::HostPath(std::u16string_view(bad), host)) << ce::ToUtf8(bad);
        HANDLE h = CreateFile(bad, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileAttributes(bad), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(DeleteFile(bad));
    }
    // The file lies beside the device root, not in it, so it is removed here by name.
    std::filesystem::remove(Host("../outside.txt"));
    // Names from outside input stay inside their folder.
    std::u16string out;
    EXPECT_TRUE(ce::JoinSafe(u"\\SDMMC\\tarvik\\BunkiData", u"A12.mpq", out));
    EXPECT_EQ(out, u"\\SDMMC\\tarvik\\BunkiData\\A12.mpq");
    // Climbing is judged over the whole name: a\..\..\b goes down one and up two, ending above the
    // base folder. Absolute names, drive letters and empty names are refused as well.
    for (const char16_t* bad : {u"..\\Config.ini", u"\\etc\\passwd", u"/etc/passwd", u"a\\..\\..\\b", u"D:x", u""})
        EXPECT_FALSE(ce::JoinSafe(u"\\SDMMC", bad, out)) << ce::ToUtf8(bad);
}

TEST_F(FileTest, ReadWriteSeekSizeAndDispositions) {
    // Creates the folder, so that the failed open below is about the missing file and not a
    // missing path.
    Put("d/keep.dat", "");
    const char16_t* name = u"\\D\\new.dat";
    EXPECT_EQ(CreateFile(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE h = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    // Four back from the end of ten bytes is position 6, so the read of 8 that follows gets only
    // the four bytes "6789" and still succeeds.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buf[8] = {};
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "6789");
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    // The file is cut at the current pointer: with the pointer at 3, the ten bytes shrink to
    // "012".
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(Get("d/new.dat"), "012");
    EXPECT_EQ(CreateFile(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS succeeds on an existing file and yet sets ERROR_ALREADY_EXISTS, which is how a
    // caller tells opened from created. The contents must survive, unlike with CREATE_ALWAYS
    // below.
    h = CreateFile(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(h);
    EXPECT_EQ(Get("d/new.dat"), "012");
    h = CreateFile(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    EXPECT_EQ(Get("d/new.dat"), "");
    // A folder is not a file.
    EXPECT_EQ(CreateFile(u"\\d", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileAttributes(u"\\D") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(u"\\d\\KEEP.DAT") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // Bad handles fail without harm.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x1234), buf, 1, &n, nullptr));
    EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, buf, 1, &n, nullptr));
}

TEST_F(FileTest, FindCopyMoveDeleteAndFolders) {
    Put("Sound/Dir1.wav", "1");
    Put("Sound/dir2.WAV", "22");
    Put("Sound/Then.wav", "333");
    Put("Sound/readme", "x");
    // A set, because the order in which a search returns names is not fixed.
    std::set<std::string> names;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(u"\\sound\\DIR*.wav", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do names.insert(ce::ToUtf8(fd.cFileName));
    while (FindNextFile(h, &fd));
    // Checked before FindClose, which could change the last error. This code is what separates a
    // finished search from a broken one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(names, (std::set<std::string>{"Dir1.wav", "dir2.WAV"}));
    int all = 0;
    h = FindFirstFile(u"\\Sound\\*.*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do ++all;
    while (FindNextFile(h, &fd));
    FindClose(h);
    EXPECT_EQ(all, 4);  // "*.*" takes names without a dot too
    // A search without a match fails at the first call and gives no handle, so there is nothing to
    // close.
    EXPECT_EQ(FindFirstFile(u"\\Sound\\*.mpq", &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(CreateDirectory(u"\\Backup", nullptr));
    EXPECT_FALSE(CreateDirectory(u"\\backup", nullptr));
    // The last argument is "fail if exists": TRUE protects an existing target, FALSE further down
    // overwrites it.
    EXPECT_TRUE(CopyFile(u"\\sound\\then.wav", u"\\backup\\Then.wav", TRUE));
    EXPECT_FALSE(CopyFile(u"\\sound\\dir1.wav", u"\\backup\\then.wav", TRUE));  // exists, case aside
    EXPECT_EQ(Get("Backup/Then.wav"), "333");
    EXPECT_TRUE(CopyFile(u"\\sound\\dir1.wav", u"\\backup\\then.wav", FALSE));
    EXPECT_EQ(Get("Backup/Then.wav"), "1");
    EXPECT_FALSE(MoveFile(u"\\sound\\dir2.wav", u"\\backup\\THEN.wav"));  // never replaces
    EXPECT_TRUE(MoveFile(u"\\sound\\dir2.wav", u"\\backup\\Moved.wav"));
    EXPECT_EQ(Get("Backup/Moved.wav"), "22");
    EXPECT_FALSE(Exists("Sound/dir2.WAV"));
    EXPECT_TRUE(DeleteFile(u"\\BACKUP\\moved.wav"));
    EXPECT_FALSE(DeleteFile(u"\\BACKUP\\moved.wav"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(RemoveDirectory(u"\\backup"));  // not empty
    // Then.wav is the last file left in the folder, since Moved.wav was deleted above; only now
    // can the folder be removed.
    DeleteFile(u"\\backup\\then.wav");
    EXPECT_TRUE(RemoveDirectory(u"\\backup"));
}

TEST_F(FileTest, ReplaceLeavesTheOldFileOrTheNewOneNeverHalf) {
    Put("SDMMC/HisDest.dat", "old");
    EXPECT_TRUE(ce::ReplaceFileContents(u"\\sdmmc\\hisdest.dat", "new bytes", 9));
    EXPECT_EQ(Get("SDMMC/HisDest.dat"), "new bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("SDMMC")), {}), 1);  // no leftovers
    // A folder that does not exist: nothing written, the call fails.
    EXPECT_FALSE(ce::ReplaceFileContents(u"\\nosuch\\x.dat", "x", 1));
    EXPECT_FALSE(ce::ReplaceFileContents(u"\\..\\x.dat", "x", 1));

    // Kill a writer in the middle of its rewrites: every state the file is
    // left in is one whole version.
    const size_t size = 1 << 20;
    // Each version is one letter repeated, so a shortened file or a mix of both equals neither
    // string.
    std::string a(size, 'a'), b(size, 'b');
    Put("SDMMC/Big.dat", a);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child rewrites the file without end and never returns into the test framework; only the
    // SIGKILL below stops it.
    pid_t pid = fork();
    if (pid == 0) {
        for (int i = 0;; ++i) {
            const std::string& v = (i % 2) ? a : b;
            ce::ReplaceFileContents(u"\\SDMMC\\Big.dat", v.data(), v.size());
            // Signals after the fourth replace (i counts from 0), so the kill lands while rewrites
            // are under way and not before the first.
            if (i == 3) (void)!write(ready[1], "x", 1);
        }
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    // Reaping matters beyond tidiness: a zombie would keep its process ID, and the clean-up
    // checked below depends on the writer being gone.
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    std::string got = Get("SDMMC/Big.dat");
    EXPECT_TRUE(got == a || got == b) << "size " << got.size();

    // The killed writer's new file goes with the next replace of the file;
    // one of a writer still running stays.
    const std::string live = "SDMMC/.Big.dat.new" + std::to_string(getppid()) + "-0";
    Put(live, "in progress");
    EXPECT_TRUE(ce::ReplaceFileContents(u"\\SDMMC\\Big.dat", "c", 1));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Host("SDMMC"))) left.push_back(e.path().filename());
    // Directory order is not fixed. Sorted, the name with the leading dot comes first, then
    // Big.dat and HisDest.dat from the start of the test.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Big.dat.new" + std::to_string(getppid()) + "-0", "Big.dat",
                                              "HisDest.dat"}));
}

TEST_F(FileTest, ModuleFileNameIsTheDevicePathOfTheProgram) {
    char exe[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string path(exe, static_cast<size_t>(n));
    std::string dir = path.substr(0, path.find_last_of('/'));
    // The root becomes the parent of the program's folder: for /x/bin/prog the root is /x and the
    // expected device path is \bin\prog.
    std::string root = dir.substr(0, dir.find_last_of('/'));
    setenv("CE_ROOT", root.c_str(), 1);
    WCHAR buf[MAX_PATH];
    DWORD len = GetModuleFileName(nullptr, buf, MAX_PATH);
    std::string want = "\\" + dir.substr(root.size() + 1) + "\\" + path.substr(dir.size() + 1);
    EXPECT_EQ(ce::ToUtf8(std::u16string(buf, len)), want);
    // Mapping it back finds the same file.
    std::string host;
    ASSERT_TRUE(ce::HostPath(std::u16string_view(buf, len), host));
    EXPECT_EQ(host, path);
    WCHAR small[4];
    // A path too long for the buffer is cut to three characters and a terminator, and the return
    // value is the buffer size.
    EXPECT_EQ(GetModuleFileName(nullptr, small, 4), 4u);
    EXPECT_EQ(small[3], 0);
}

}  // namespace
