// Damaged map side tables: the input replaces one of them (the first byte
// chooses which: road and place names with their indexes, the freeway files,
// the speed cameras, the address words and area codes, "Territory.bin", the
// zone grid and the "Address DB" files), read from memory; then the reader of
// that table loads it and answers what it is asked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AddressDB.h"
#include "MapData.h"
#include "NameTable.h"
#include "ZoneSearch.h"
#include "map_fuzz_files.h"

namespace {

// The intact database, opened once before the first input damages a file:
// the zone search reads it, and its grid sizes the per-cell tables.
CMapData& IntactMap() {
    static CMapData* map = [] {
        auto* m = new CMapData;
        m->Open();
        return m;
    }();
    return *map;
}

int Cells() { return IntactMap().GetNaviData().GetCellCount(); }

void Names(const mapfuzz::FuzzSet& t, const char* stem) {
    const std::string s = stem;
    CNameTable n;
    n.Load(t.Device(s + "Name.dat"), t.Device(s + "Index.tab"), t.Device(s + "Offset.idx"));
    char buf[64];
    for (uint32_t i = 0; i < n.GetNameCount() && i < 256; ++i) n.BuildName(i, buf, sizeof buf);
    n.BuildName(0xFFFFFFFFu, buf, sizeof buf);
    for (size_t i = 0; i < n.GetEndingCount() && i < 64; ++i) n.GetEnding(i);
}

void Freeways(const mapfuzz::FuzzSet& t) {
    static CMapHeap heap(size_t(64) << 10);  // every block is freed again below
    CFreewayIndex idx;
    idx.SetHeap(&heap);
    if (idx.Load(t.Device("FreeWayIndex.dat"), Cells()))
        for (int c = 0; c < Cells(); ++c) {
            if (idx.ReserveBlock(c, 8) != 0) continue;
            idx.FillBlock();
            int index, direction;
            for (int k = 0; k < 8; ++k) idx.GetEntry(c, k, index, direction);
            idx.FreeBlock(c);
        }
    CFreewayPoi poi;
    if (poi.Load(t.Device("FreeWayPoi.dat")))
        for (int g = 0; g < CFreewayPoi::kGroups; ++g) {
            FacilityRecord r;
            for (int k = 0; k <= poi.GetGroupSize(g) && k < 64; ++k) poi.GetRecord(g, k, r);
        }
}

void Cameras(const mapfuzz::FuzzSet& t) {
    CSpeedCameraTable cams;
    if (!cams.Load(t.Device("SpeedPhoto.dat"), Cells())) return;
    for (int c = 0; c < Cells(); ++c)
        for (int k = 0; k <= cams.GetCount(c) && k < 16; ++k) cams.Get(c, k);
}

void Texts(const mapfuzz::FuzzSet& t, const char* name, size_t entry) {
    CFixedTextList l(entry);
    l.Load(t.Device(name));
    for (size_t i = 0; i <= l.GetCount() && i < 256; ++i) l.GetEntry(i);
}

// The zone search over the intact database.
void Zones() {
    CZoneSearch zs(u"", &IntactMap());  // the program folder
    int count = 0, limit = 0, searched = 0;
    for (int county = 0; county < CZoneSearch::kCounties; ++county) {
        int towns = 0;
        const TerritoryTown* tt = zs.GetCountyTowns(county, towns);
        for (int i = 0; i < towns && searched < 4; ++i, ++searched) {
            std::vector<int> cells;
            zs.GetTownCells(tt[i].code, cells);
            char name[21];
            zs.GetTownName(tt[i].code, name);
            PlaceRecord* roads = zs.ListTownRoads(county, tt[i].code, count);
            if (roads && count > 0) zs.FindRoadCrossings(roads[0], count);
        }
    }
    zs.SearchByKeyword(u"中正", 1, true, count, limit, 50);
}

void Addresses() {
    CAddressDB db;
    uint8_t result[16];
    for (const char16_t* county : {u"台北市", u"台北縣"}) {
        int r = db.FindAddress(county, u"中正區", u"中山路", 0, 0, 12, result);
        db.FormatAddress(r, 0);
        r = db.FindAddress(county, u"板橋區", u"文化路", 3, 1, 5, result);
        db.FormatAddress(r, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const mapfuzz::FuzzSet& t = mapfuzz::FuzzSet::Get();
    IntactMap();
    static const std::vector<size_t> mine = mapfuzz::Among(t, mapfuzz::kDatabaseFiles, false);
    const size_t which = mine[data[0] % mine.size()];
    const std::string& name = t.files[which];
    mapfuzz::Damaged damaged(t, which, data + 1, size - 1);
    if (name.rfind("Road", 0) == 0) Names(t, "Road");
    else if (name.rfind("Place", 0) == 0) Names(t, "Place");
    else if (name.rfind("FreeWay", 0) == 0) Freeways(t);
    else if (name == "SpeedPhoto.dat") Cameras(t);
    else if (name == "AddrName.dat") Texts(t, "AddrName.dat", 30);
    else if (name == "AreaCode.tab") Texts(t, "AreaCode.tab", 5);
    else if (name == "Territory.bin" || name == "ZoneGridNum.tab") Zones();
    else if (name.rfind("Address DB/", 0) == 0) Addresses();
    // The branch tables are read by the guidance's own reader.
    return 0;
}
