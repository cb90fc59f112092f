// Damaged map databases: the input replaces "MapData.dat" or "NaviData.dat"
// (first byte chooses) of a copy of the tiny set, then every accessor runs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "MapData.h"
#include "base/ce_text.h"

namespace {
std::string Folder() {
    static std::string dir = [] {
        namespace fs = std::filesystem;
        fs::path d = fs::temp_directory_path() / ("fuzz_map_" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::copy(MAP_TINY_DIR_DEFAULT, d, fs::copy_options::recursive);
        std::string dev = d.string();
        for (char& c : dev)
            if (c == '/') c = '\\';
        navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
        return d.string();
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string dir = Folder();
    const char* name = (data[0] & 1) ? "/NaviData.dat" : "/MapData.dat";
    static std::string original[2];
    std::string& keep = original[data[0] & 1];
    if (keep.empty()) {
        std::ifstream in(dir + name, std::ios::binary);
        keep.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    {
        std::ofstream out(dir + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    {
        CMapData m;
        m.SetHeapBudget(size_t(64) << 10);
        m.Open();
        CNaviData& nd = m.GetNaviData();
        for (int c = 0; c < nd.GetCellCount() && c < 2000; ++c) {
            for (int l = 0; l < 7; ++l) m.GetRecordCount(c, l);
            int n = nd.GetLinkCount(c);
            for (int k = 0; k < n && k < 64; ++k) {
                NaviConnection con[8];
                nd.GetConnections(c, k, 0, con);
                nd.GetConnections(c, k, 1, con);
                std::vector<POINT> pts;
                nd.GetLinkPoints(c, k, pts);
                nd.GetRoadName(c, k);
                nd.GetLinkTravelCost(c, k);
                int cnt, known, g, d;
                m.FindFacility(c, k, cnt, known, g, d);
            }
            for (int i = 0; i < 4; ++i) {
                m.GetPointName(c, i);
                m.GetPointAddress(c, i);
                m.GetAreaName(c, i);
                std::vector<POINT> pts;
                m.GetShapePoints(c, 0, i, pts);
                m.GetShapePoints(c, 4, i, pts);
            }
        }
    }
    std::ofstream restore(dir + name, std::ios::binary | std::ios::trunc);
    restore << keep;
    return 0;
}
