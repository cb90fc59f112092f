// A damaged map database: the input replaces one of the files the database
// opens with its road network (the first byte chooses which), read from
// memory; then the database opens and its accessors run over the cells.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MapData.h"
#include "map_fuzz_files.h"

namespace {

// blocks: the network's own files are damaged ("MapData.dat", "NaviData.dat"),
// which feed every block. The other six are the links' side tables, read by
// the link getters alone: the block records, points and areas would read the
// intact set, the same on every input, so they are asked only here.
void ExerciseDatabase(CMapData& m, bool blocks) {
    CNaviData& nd = m.GetNaviData();
    // The set has five cells with content; a damaged grid or offset
    // table can give every cell some. Past 32 of them only their blocks are
    // loaded (so that the heap fills and evicts): the accessors would repeat
    // what they ran on the first ones, and each run stays quick.
    int busy = 0;
    for (int c = 0; c < nd.GetCellCount() && c < 2000; ++c) {
        // Most cells of a set are empty: those whose header entries say so
        // are left after the first, so that a run stays quick.
        bool any = c == 0 || nd.GetNodeCount(c) != 0;
        for (int l = 0; l < CMapData::kLayers && !any && m.HasCellHeader(c); ++l)
            any = m.GetBlockCount(c, 0, l) || m.GetBlockCount(c, 1, l);
        if (!any) continue;
        for (int l = 0; l < 7 && blocks; ++l) m.GetRecordCount(c, l);
        int n = nd.GetLinkCount(c);
        if (++busy > 32) continue;
        for (int k = 0; k < n && k < 64; ++k) {
            NaviConnection con[8];
            nd.GetConnections(c, k, 0, con);
            nd.GetConnections(c, k, 1, con);
            std::vector<POINT> pts;
            nd.GetLinkPoints(c, k, pts);
            nd.GetRoadName(c, k);
            nd.GetDistrictName(c, k);
            nd.GetLinkTravelCost(c, k);
            nd.GetLinkSpeedLimit(c, k);
            int cnt, known, g, d;
            m.FindFacility(c, k, cnt, known, g, d);
        }
        if (!blocks) continue;
        for (int i = 0; i < 16 && i <= m.GetBlockCount(c, 0, 5); ++i) {
            m.GetPointName(c, i);
            m.GetPointAddress(c, i);
            m.GetPointPhone(c, i);
        }
        for (int i = 0; i < 16 && i <= m.GetBlockCount(c, 0, 6); ++i) {
            m.GetAreaName(c, i);
            std::vector<POINT> pts;
            m.GetShapePoints(c, 6, i, pts);
        }
        m.GetCamera(c, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const mapfuzz::FuzzSet& t = mapfuzz::FuzzSet::Get();
    // The database's own files; the side tables have fuzz_map_tables.
    static const std::vector<size_t> mine = mapfuzz::Among(t, mapfuzz::kDatabaseFiles, true);
    const size_t which = mine[data[0] % mine.size()];
    mapfuzz::Damaged damaged(t, which, data + 1, size - 1);
    CMapData m;
    // A small budget now and then, so that loads also meet a full heap.
    m.SetHeapBudget(data[0] & 0x80 ? size_t(16) << 10 : size_t(1) << 20);
    m.Open();
    ExerciseDatabase(m, t.files[which] == "MapData.dat" || t.files[which] == "NaviData.dat");
    return 0;
}
