// The large map set of the benchmarks (made by the map maker on first use,
// and again when the maker is newer) and the plain reference of the keyword
// searches: every road and place name in memory.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MapData.h"
#include "MapCommon.h"
#include "base/ce_text.h"

namespace benchset {

inline const std::string& LargeDir() {
    static std::string dir = [] {
        std::string d = MAP_LARGE_DIR;
        struct stat st {}, maker {};
        // made again when missing or older than the maker
        bool stale = ::stat((d + "/MapData.dat").c_str(), &st) != 0 ||
                     (::stat(MAPMAKER_PATH, &maker) == 0 && maker.st_mtime > st.st_mtime);
        if (stale) {
            ::mkdir(d.c_str(), 0755);
            pid_t pid = ::fork();
            if (pid == 0) {
                const char* argv[] = {MAPMAKER_PATH, "large", d.c_str(), nullptr};
                ::execv(MAPMAKER_PATH, const_cast<char* const*>(argv));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        std::string dev = d;
        for (char& c : dev)
            if (c == '/') c = '\\';
        navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
        return d;
    }();
    return dir;
}

// The plain scan: every road and place name of the map in memory as UTF-16,
// one substring search each.
struct NameList {
    std::vector<std::u16string> names;
};

inline NameList& AllNames(CMapData& m) {
    static NameList list;
    if (!list.names.empty()) return list;
    CNaviData& nd = m.GetNaviData();
    for (int c = 0; c < m.GetCellCount(); ++c) {
        for (int k = 0, n = nd.GetLinkCount(c); k < n; ++k) list.names.push_back(nd.GetRoadName(c, k).str());
        for (int i = 0, n = m.GetRecordCount(c, 5); i < n; ++i) list.names.push_back(m.GetPointName(c, i).str());
    }
    return list;
}

}  // namespace benchset
