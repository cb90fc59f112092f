#include "map_test_util.h"

#include <filesystem>
#include <fstream>

#include "base/ce_text.h"

namespace maptest {

void UseFolder(const std::string& hostDir) {
    std::string dev = hostDir;
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

std::string CopyOfTiny(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dst = fs::temp_directory_path() / ("navmap_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dst);
    fs::copy(TinyDir(), dst, fs::copy_options::recursive);
    return dst.string();
}

std::string Utf8(const CString& s) { return ce::ToUtf8(s.str()); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace maptest
