#include "map_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ce_text.h"

namespace maptest {

std::string TinyDir() {
    const char* d = std::getenv("MAP_TINY_DIR");
    return d ? d : MAP_TINY_DIR_DEFAULT;
}

void UseFolder(const std::string& hostDir) {
    std::string dev = hostDir;
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

std::vector<std::vector<std::string>> Answers(const std::string& key) {
    std::ifstream f(TinyDir() + "/answers.txt");
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        std::string w;
        while (in >> w) words.push_back(w);
        if (!words.empty() && words[0] == key) out.push_back(words);
    }
    return out;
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
