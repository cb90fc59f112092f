// The map set the map fuzzers damage: the tiny set's content in the smallest
// grid that holds it (mapmaker fuzz; an opening walks the whole grid, and the
// island's empty cells would take most of every input's time), read where
// the build wrote it, with the damaged file held in memory through the
// platform's file layer (nothing is written to disk per input). The set's
// folder is the device root, so a device path has one name to look up. The
// files are numbered for the selector byte in the order make_seeds.py --set
// numbers them: every data file below the folder, by name in byte order,
// without the settings and the answers.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MapCommon.h"
#include "base/ce_text.h"
#include "kernel/ce_read.h"

namespace mapfuzz {

// What the database opens with its road network (fuzz_map_blocks); the other
// files are side tables (fuzz_map_tables). CMakeLists.txt names them alike.
inline const std::vector<std::string> kDatabaseFiles = {"MapData.dat", "NaviData.dat", "RoadNode.dat", "RoadNum.tab",
                                                        "SDST.dat", "SDSTGrid.tab", "SpeedLimit.dat", "ZipCode.tab"};

inline std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string rel = std::filesystem::relative(e.path(), dir).string();
        if (rel == "answers.txt" || e.path().extension() == ".ini") continue;
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct FuzzSet {
    std::string dir;
    std::vector<std::string> files;  // relative, in the selector's order

    static const FuzzSet& Get() {
        static FuzzSet t = [] {
            FuzzSet s;
            s.dir = MAP_FUZZ_DIR_DEFAULT;
            s.files = Files(s.dir);
            setenv("CE_ROOT", s.dir.c_str(), 1);
            navmap::SetAppFolder(CString());  // the program folder is the root
            navmap::SetMessageSink([](const CString&) {});
            return s;
        }();
        return t;
    }
    CString Device(const std::string& rel) const {
        std::string p = "/" + rel;
        for (char& c : p)
            if (c == '/') c = '\\';
        return CString(ce::FromUtf8(p));
    }
};

// The files of the set among names (in the set's order), or all but those:
// the numbers of a fuzzer's selector byte (make_seeds.py --only / --except).
inline std::vector<size_t> Among(const FuzzSet& t, const std::vector<std::string>& names, bool keep) {
    std::vector<size_t> v;
    for (size_t i = 0; i < t.files.size(); ++i)
        if ((std::find(names.begin(), names.end(), t.files[i]) != names.end()) == keep) v.push_back(i);
    return v;
}

// File `which` holds the input until the scope ends, then its own bytes on
// disk again.
class Damaged {
public:
    Damaged(const FuzzSet& set, size_t which, const uint8_t* data, size_t size) {
        ce::SetMemoryFile(set.dir + "/" + set.files[which], std::string(reinterpret_cast<const char*>(data), size));
    }
    ~Damaged() { ce::ClearMemoryFiles(); }
};

}  // namespace mapfuzz
