/*
 * Prepares the folders and text files that rendering tests run on, and points navmap at such a
 * folder after turning its path separators into backslashes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "MapCommon.h"
#include "base/ce_text.h"
#include "scratch_folder.h"

namespace rendertest {

inline std::string TempFolder(const std::string& name) {
    return ce::testing::ProcessScratchFolder("maprender", name);
}

inline void UseFolder(const std::string& host) {
    std::string dev = host;
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
}

inline void Write(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends exactly as the caller wrote them.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

}  // namespace rendertest
