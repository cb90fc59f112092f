#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapCommon.h"
#include "base/ce_text.h"

namespace rendertest {

// The scratch folders of a test process go when the process ends.
struct MadeFolders {
    std::vector<std::string> paths;
    ~MadeFolders() {
        std::error_code ec;
        for (const std::string& p : paths) std::filesystem::remove_all(p, ec);
    }
};

inline std::string TempFolder(const std::string& name) {
    namespace fs = std::filesystem;
    static MadeFolders made;
    fs::path d = fs::temp_directory_path() / ("maprender_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    made.paths.push_back(d.string());
    return d.string();
}

inline void UseFolder(const std::string& host) {
    std::string dev = host;
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

inline void Write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

}  // namespace rendertest
