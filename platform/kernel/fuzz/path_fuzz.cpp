// Device paths from outside input: whatever the bytes, a mapped path stays
// below the device root, and a name accepted as relative never climbs out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/ce_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* root = [] {
        setenv("CE_ROOT", "/nonexistent-ce-fuzz-root", 1);
        return "/nonexistent-ce-fuzz-root";
    }();
    std::u16string dev(size / 2, u'\0');
    if (size / 2) memcpy(dev.data(), data, (size / 2) * 2);
    std::string host;
    if (ce::HostPath(std::u16string_view(dev), host)) {
        if (host.compare(0, strlen(root), root) != 0) abort();
        if (host.find("/../") != std::string::npos ||
            (host.size() >= 3 && host.compare(host.size() - 3, 3, "/..") == 0))
            abort();
    }
    std::u16string joined;
    if (ce::JoinSafe(u"\\SDMMC\\tarvik", dev, joined)) {
        if (!ce::HostPath(std::u16string_view(joined), host)) abort();
        if (host.compare(0, strlen(root) + 13, std::string(root) + "/SDMMC/tarvik") != 0) abort();
    }
    return 0;
}
