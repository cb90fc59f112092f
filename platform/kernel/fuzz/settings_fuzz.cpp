// The platform's own files, read from memory: the first byte chooses the
// registry ("registry.txt") or the settings file ("platform.ini"); the rest
// replaces it. Keys and values are looked up (a change would write the file
// back to disk, with a sync, at every input), the port devices and the reboot
// command are read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/ce_kernel.h"
#include "kernel/ce_read.h"

namespace {

const std::string& Root() {
    static std::string root = [] {
        std::string r = (std::filesystem::temp_directory_path() / ("fuzz_settings_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(r + "/.ce");
        chmod(r.c_str(), 0755);
        chmod((r + "/.ce").c_str(), 0755);
        for (const char* f : {"registry.txt", "platform.ini"}) std::ofstream(r + "/.ce/" + f) << "";
        setenv("CE_ROOT", r.c_str(), 1);
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string file = Root() + "/.ce/" + ((data[0] & 1) ? "platform.ini" : "registry.txt");
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    ce::SetMemoryFile(file, bytes);
    if (data[0] & 1) {
        for (const char* key : {"Reboot", "COM1", "COM3", "COM8", "COM10"}) ce::PlatformSetting(key);
        for (int n = 1; n <= 10; ++n) ce::SerialDevicePath(n);
    } else {
        HKEY k = nullptr;
        for (const char16_t* sub : {u"Software\\Wayfen", u"Software\\Kestrova\\IME\\Parlo32", u"a"}) {
            if (RegOpenKeyEx(HKEY_CURRENT_USER, sub, 0, 0, &k) != ERROR_SUCCESS) continue;
            BYTE buf[64];
            for (const char16_t* name : {u"Volume", u"Path", u"Blob", u"", u"a"}) {
                DWORD type = 0, n = sizeof buf;
                RegQueryValueEx(k, name, nullptr, &type, buf, &n);
                n = 0;
                RegQueryValueEx(k, name, nullptr, &type, nullptr, &n);
            }
            RegCloseKey(k);
        }
    }
    return 0;
}
