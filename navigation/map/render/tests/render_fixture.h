#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "MapCommon.h"
#include "base/ce_text.h"

namespace rendertest {

inline std::string TempFolder(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path d = fs::temp_directory_path() / ("maprender_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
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
