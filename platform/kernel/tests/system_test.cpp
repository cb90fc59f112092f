/*
 * Checks the kernel layer's processes, reboot call, version blocks, libraries, heaps and registry
 * through the calls a program would make. The tests run on the DeviceRoot fixture: Put and Get
 * write and read files below a device root, and Host turns a relative path into the host's.
 * Programs are run for real, so a test compares both the call's return value and the file the
 * program leaves behind. Device paths are deliberately spelled in a different case from the
 * installed files, since lookups must ignore case. Failure cases sit next to the matching success,
 * so that one changed argument explains the refusal.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "base/ce_module.h"
#include "base/ce_text.h"
#include "kernel/ce_kernel.h"
#include "device_root.h"

namespace {

// Adds a runnable program and a line reader to the device root; a test installs the helper itself
// before it starts or inspects it.
class SystemTest : public ce::testing::DeviceRoot {
protected:
    // The helper program as a device file.
    void InstallHelper(const std::string& rel) {
        // copy_file does not create directories, so the parents come first. It also throws if the
        // target exists, so a test may install to a given path once.
        std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
        std::filesystem::copy_file(CE_KERNEL_HELPER, Host(rel));
        // The file must carry the execute bit, or the host would refuse to start it.
        chmod(Host(rel).c_str(), 0755);
    }
    std::vector<std::string> Lines(const std::string& rel) {
        // A final newline adds no empty entry: "a\nb\n" gives two lines, which the size checks
        // below rely on.
        std::vector<std::string> v;
        std::istringstream s(Get(rel));
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }
};

// The helper writes CE_ROOT and then its arguments, one per line, to the file named by its first
// argument, and exits with the number in its second.
TEST_F(SystemTest, ProcessesStartWithoutAShellAndAreReaped) {
    InstallHelper("SDMMC/tarvik/Helper.exe");
    PROCESS_INFORMATION pi;
    // Everything a shell would interpret has to arrive as plain words, while the quotes still
    // group "two words" into one argument. The array is writable because CreateProcess takes a
    // non-const command line.
    WCHAR cmd[] = u"out.txt 7 \"two words\" ; $(id) `id` |cat";
    ASSERT_TRUE(CreateProcess(u"\\sdmmc\\TARVIK\\helper.exe", cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &pi))
        << GetLastError();
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Eight lines: the root from the environment, then seven arguments. A shell in between would
    // have split at the semicolon and replaced $(id).
    EXPECT_EQ(Lines("out.txt"), (std::vector<std::string>{"CE_ROOT=" + root_, "out.txt", "7", "two words", ";",
                                                          "$(id)", "`id`", "|cat"}));

    // The shell's "open" of a program file.
    SHELLEXECUTEINFO sei{};
    sei.cbSize = sizeof sei;
    // Without this flag the call returns no process handle to wait on; with it, the caller has to
    // close hProcess.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpVerb = u"open";
    sei.lpFile = u"\\SDMMC\\tarvik\\Helper.exe";
    sei.lpParameters = u"shell.txt 0";
    ASSERT_TRUE(ShellExecuteEx(&sei));
    ASSERT_NE(sei.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(sei.hProcess, INFINITE), WAIT_OBJECT_0);
    GetExitCodeProcess(sei.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(sei.hProcess);
    // CE_ROOT, "shell.txt" and "0" make three lines.
    EXPECT_EQ(Lines("shell.txt").size(), 3u);

    sei.lpFile = u"\\SDMMC\\tarvik\\Tourbook.exe";  // not installed
    EXPECT_FALSE(ShellExecuteEx(&sei));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The installed file is put back first, so the unsupported verb alone can cause the next
    // refusal.
    sei.lpFile = u"\\SDMMC\\tarvik\\Helper.exe";
    sei.lpVerb = u"print";
    EXPECT_FALSE(ShellExecuteEx(&sei));
    // A null verb asks for the default action, leaving the path as the reason to fail: climbing
    // with ".." must not reach the host's own /bin/sh.
    sei.lpVerb = nullptr;
    sei.lpFile = u"\\SDMMC\\..\\..\\bin\\sh";
    EXPECT_FALSE(ShellExecuteEx(&sei));
    // A directory exists under this name, but it is not a program.
    EXPECT_FALSE(CreateProcess(u"\\SDMMC\\tarvik", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                               &pi));
}

TEST_F(SystemTest, RebootRunsTheConfiguredCommandOrFails) {
    // No command is configured yet, and that has to be reported as unsupported rather than as
    // success.
    EXPECT_FALSE(KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(IOCTL_HAL_REBOOT, 0x0101003Cu);
    InstallHelper("bin/reboot");
    // The setting is written after a call has already failed without it, so it must be looked up
    // at the time of the call and not remembered from earlier.
    Put(".ce/platform.ini", "Reboot=" + Host("bin/reboot") + " rebooted.txt 0\n");
    EXPECT_TRUE(KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(Lines("rebooted.txt").size(), 3u);
    // The same command now exits with 1. The call turns that into FALSE, so it has to wait for the
    // command to finish.
    Put(".ce/platform.ini", "Reboot=" + Host("bin/reboot") + " rebooted.txt 1\n");
    EXPECT_FALSE(KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr));
    // The reboot command is still configured here, so an unknown control code must be refused on
    // its own account.
    EXPECT_FALSE(KernelIoControl(0x12345678, nullptr, 0, nullptr, 0, nullptr));
}

TEST_F(SystemTest, VersionBlockReadBackFromABuiltProgram) {
    InstallHelper("SDMMC/tarvik/Helper.exe");
    const char16_t* file = u"\\SDMMC\\tarvik\\helper.EXE";
    // Starts at 1 so that the call's writing of 0 can be seen.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSize(file, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A buffer one byte too small is refused outright, not filled in part.
    EXPECT_FALSE(GetFileVersionInfo(file, 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfo(file, 0, size, block.data()));
    struct LangCp {
        WORD lang, cp;
    } * trans;
    UINT len = 0;
    // VerQueryValue hands back pointers into block, so trans, text and fixed are valid only while
    // block lives and is not resized.
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&trans), &len));
    // Four bytes hold one pair of WORDs, language and code page; 0x03B6 is 950.
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(trans->lang, 0x0404);
    EXPECT_EQ(trans->cp, 0x03B6);
    WCHAR sub[64];
    // %04x yields the lower-case "040403b6", while the FileDescription query below spells it
    // "040403B6": the hex digits have to match in either case.
    swprintf(sub, u"\\StringFileInfo\\%04x%04x\\ProductVersion", trans->lang, trans->cp);
    WCHAR* text = nullptr;
    ASSERT_TRUE(VerQueryValue(block.data(), sub, reinterpret_cast<LPVOID*>(&text), &len));
    EXPECT_EQ(std::u16string(text), u"2.1.0.7");
    EXPECT_EQ(len, 8u);
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\StringFileInfo\\040403B6\\FileDescription",
                              reinterpret_cast<LPVOID*>(&text), &len));
    EXPECT_EQ(std::u16string(text), u"測試程式");
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Two 16-bit numbers share each DWORD: 0x00020001 is 2.1 and 0x00000008 is 0.8, so the file
    // version is 2.1.0.8. The product version ends in 0.7, which shows that the two are kept
    // apart.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000008u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000007u);
    // An absent language does not fall back to the one that is present.
    EXPECT_FALSE(VerQueryValue(block.data(), u"\\StringFileInfo\\04090000\\ProductVersion",
                               reinterpret_cast<LPVOID*>(&text), &len));
    EXPECT_FALSE(VerQueryValue(block.data(), u"\\StringFileInfo\\040403b6\\NoSuchName",
                               reinterpret_cast<LPVOID*>(&text), &len));

    // Files without a block, or cut short, answer nothing and harm nothing.
    Put("plain.txt", "CEVERSION 1\nProductVersion=9\n");
    EXPECT_EQ(GetFileVersionInfoSize(u"\\plain.txt", nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(u"\\missing.exe", nullptr), 0u);
    std::string whole = Get("SDMMC/tarvik/Helper.exe");
    // The last cut drops just the final 100 bytes, and even then the size must be 0 rather than
    // describe a block that is partly gone.
    for (size_t cut : {size_t{10}, size_t{64}, whole.size() / 2, whole.size() - 100}) {
        Put("cut.exe", whole.substr(0, cut));
        EXPECT_EQ(GetFileVersionInfoSize(u"\\cut.exe", nullptr), 0u) << cut;
    }
}

TEST_F(SystemTest, LibrariesLoadByNameAndTheCoreLibraryLacksTheMemoryDivision) {
    HMODULE lib = LoadLibrary(u"TESTLIB.DLL");  // beside the program, any case
    ASSERT_NE(lib, nullptr) << GetLastError();
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(lib, u"TestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // The narrow-string overload must find the same address as the wide one.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "TestAdd")), reinterpret_cast<void*>(add));
    EXPECT_EQ(GetProcAddress(lib, u"NoSuch"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Looking a module up takes no reference: the two LoadLibrary calls are balanced by two
    // FreeLibrary calls, and the third fails.
    EXPECT_EQ(GetModuleHandle(u"testlib.dll"), lib);
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(lib, path, MAX_PATH), 0u);
    // The name comes back as the file spells it, not as "TESTLIB.DLL" was asked for.
    EXPECT_EQ(ce::ToUtf8(path).substr(ce::ToUtf8(path).rfind('\\') + 1), "Testlib.dll");
    EXPECT_EQ(LoadLibrary(u"Testlib.dll"), lib);
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_FALSE(FreeLibrary(lib));

    EXPECT_EQ(LoadLibrary(u"Inkrec.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A name that climbs out of the library's directory is refused, although the file itself
    // exists there under its plain name.
    EXPECT_EQ(LoadLibrary(u"..\\Testlib.dll"), nullptr);

    HMODULE core = LoadLibrary(u"coredll.dll");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(GetProcAddress(core, u"GetSystemMemoryDivision"), nullptr);
    EXPECT_EQ(GetProcAddress(core, u"SetSystemMemoryDivision"), nullptr);
    // A known function is found, so the two nulls above mean absent functions and not a lookup
    // that always fails.
    EXPECT_NE(GetProcAddress(core, u"GetTickCount"), nullptr);
    EXPECT_TRUE(FreeLibrary(core));
}

TEST_F(SystemTest, HeapsRefuseAllocationsBeyondTheirBudget) {
    // The budget is 5 MiB, which the five 1 MiB blocks below use up exactly; any bookkeeping
    // charged to it would make the fifth one fail.
    HANDLE heap = HeapCreate(0, 4096, 5 * 1024 * 1024);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) {
        void* p = HeapAlloc(heap, 0, 1024 * 1024);
        ASSERT_NE(p, nullptr) << i;
        memset(p, i, 1024 * 1024);
        blocks.push_back(p);
    }
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);  // full to the byte
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(HeapFree(heap, 0, blocks[0]));  // evict the oldest, then it fits
    BYTE* z = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 1024 * 1024 - 3));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[1000], 0);
    // HeapSize reports the size asked for. By that count 3 bytes are still free, yet the next
    // one-byte request fails, so the budget is charged in units larger than a byte.
    EXPECT_EQ(HeapSize(heap, 0, z), 1024u * 1024 - 3);
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
    // Growing to 2 MiB beside the four other blocks would need 6 MiB of the 5.
    EXPECT_EQ(HeapReAlloc(heap, 0, z, 2 * 1024 * 1024), nullptr);  // would pass the budget
    int local = 0;
    EXPECT_FALSE(HeapFree(heap, 0, &local));  // not from this heap: refused, no harm
    EXPECT_EQ(HeapAlloc(heap, 0, 6 * 1024 * 1024), nullptr);
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
    // HeapDestroy released the remaining blocks too, so blocks[1] is gone and its heap handle no
    // longer counts.
    EXPECT_FALSE(HeapFree(heap, 0, blocks[1]));

    BYTE* l = static_cast<BYTE*>(LocalAlloc(LPTR, 100));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l[99], 0);
    l[0] = 42;
    // The old 100 bytes are carried over and the added part is zeroed, which l[0] and l[99999]
    // check at either end.
    l = static_cast<BYTE*>(LocalReAlloc(l, 100000, LMEM_MOVEABLE | LMEM_ZEROINIT));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l[0], 42);
    EXPECT_EQ(l[99999], 0);
    EXPECT_EQ(LocalSize(l), 100000u);
    // LocalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(LocalFree(l), nullptr);
    EXPECT_EQ(LocalFree(&local), static_cast<HLOCAL>(&local));  // refused: handed back

    MEMORYSTATUS ms{};
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwLength, sizeof ms);
    EXPECT_GT(ms.dwTotalPhys, 0u);
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
}

TEST_F(SystemTest, RegistryKeepsValuesInATextFileBelowTheRoot) {
    HKEY key = nullptr;
    const char16_t* path = u"Software\\Kestrova\\IME\\Parlo32";
    // Opening must not create the key.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    DWORD five = 5;
    EXPECT_EQ(RegSetValueEx(key, u"Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), 4), ERROR_SUCCESS);
    // Backslashes, quotes and non-ASCII characters exercise the file's escaping; sizeof includes
    // the terminator.
    const char16_t text[] = u"\\SDMMC\\tarvik \"語音\"";
    EXPECT_EQ(RegSetValueEx(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Speed was set first but Path is listed first, so the file's order is not the order of
    // setting. Backslashes and quotes gain a backslash, and the number is eight hex digits.
    EXPECT_EQ(Get(".ce/registry.txt"),
              "[HKEY_CURRENT_USER\\Software\\Kestrova\\IME\\Parlo32]\n"
              "\"Path\"=\"\\\\SDMMC\\\\tarvik \\\"語音\\\"\"\n"
              "\"Speed\"=dword:00000005\n\n");

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software\\KESTROVA\\ime\\parlo32", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0, value = 0;
    // A null data pointer asks just for the size, which then serves as the buffer size of the next
    // call.
    EXPECT_EQ(RegQueryValueEx(key, u"speed", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueEx(key, u"Speed", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 5u);
    WCHAR buf[8];
    size = sizeof buf;
    // The buffer has 16 bytes and the value needs 38 (18 characters and the terminator), so the
    // call fails and reports the size needed.
    EXPECT_EQ(RegQueryValueEx(key, u"Path", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    WCHAR big[64];
    size = sizeof big;
    EXPECT_EQ(RegQueryValueEx(key, u"Path", nullptr, &type, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(big), text);
    EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, u"SPEED"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, u"Speed", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // A damaged file reads as what can be understood.
    Put(".ce/registry.txt", "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n\"y\"=\"unterminated\ngarbage\n[broken\n");
    // The file was replaced behind the registry's back, and this open must see the new text. The
    // key exists even though its values are damaged.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"A", 0, 0, &key), ERROR_SUCCESS);
    // An unterminated string is dropped, not returned in part.
    EXPECT_EQ(RegQueryValueEx(key, u"y", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

}  // namespace
