// Destination searches over the map: places of a kind in a town or county,
// the roads of a town, the crossings of a road, places near a point and
// names that contain a keyword. Every search fills one result buffer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "MapCommon.h"
#include "MapData.h"

// A town of "Territory.bin": 24 bytes, as the dialogs read it.
struct TerritoryTown {
    int32_t code;
    char name[20];
};
static_assert(sizeof(TerritoryTown) == 24, "territory record");

class CZoneSearch {
public:
    static constexpr int kMaxResults = 30000;
    static constexpr int kMaxCountyCells = 100;
    static constexpr int kMaxRoadLinks = 400;
    static constexpr int kMaxCrossings = 400;
    static constexpr int kCounties = 25;

    CZoneSearch(const WCHAR* folder, CMapData* map);

    // The navigation state's two flags that change the road listing (the
    // crossroads dialog and the address dialog hold them while they run).
    void BindSearchFlags(const uint8_t* crossRoadActive, const uint8_t* addressActive) {
        m_crossRoadActive = crossRoadActive;
        m_addressActive = addressActive;
    }

    int GetTownCells(int town, std::vector<int>& cells) const;
    const TerritoryTown* GetCountyTowns(int county, int& count) const;
    void GetTownName(int town, char out[21]) const;

    PlaceRecord* SearchPlacesByKind(int county, int cls, int sub, int& count, int town, int type);
    PlaceRecord* ListTownRoads(int county, int town, int& count);
    PlaceRecord* FindRoadCrossings(const PlaceRecord& road, int& count);
    PlaceRecord* SearchPlacesNear(int x, int y, int filter, int maxDistance, int maxCount, int& count, bool quiet);
    void GetPoiSubclassNames(int cls, char names[][100], int& count) const;
    PlaceRecord* SearchByKeyword(const WCHAR* keyword, int county, bool roads, int& count, int& limitFlag,
                                 int limit);

    static bool KindPasses(int code, int cls, int sub);
    static bool TownPasses(int code, int town);

private:
    struct Zone {
        uint16_t code;
        uint16_t cells[21];
    };
    bool Add(int& count, const PlaceRecord& r);
    void FillRecord(PlaceRecord& r, int kind, int cell, int item, const char* name, POINT p, int town) const;
    bool CrossActive() const { return m_crossRoadActive && *m_crossRoadActive; }
    bool AddressActive() const { return m_addressActive && *m_addressActive; }
    int RoadNameMatch(uint16_t id, const std::u16string& key);
    int PlaceNameMatch(int cell, int item, const std::u16string& key, char* big5, size_t cap);

    CMapData* m_map;
    std::vector<Zone> m_zones;
    CString m_folder;
    // The result buffer of kMaxResults records, allocated once and zero: its
    // pages are taken only as results reach them. A road listing blanks the
    // records earlier searches wrote (0xFF, every byte) and leaves those no
    // search has reached as they are, blank too: all those from m_dirty on.
    struct FreeBytes {
        void operator()(PlaceRecord* p) const { std::free(p); }
    };
    std::unique_ptr<PlaceRecord[], FreeBytes> m_results;
    size_t m_dirty = 0;
    std::vector<PlaceRecord> m_crossings;
    int m_townCount[kCounties] = {};
    std::vector<TerritoryTown> m_towns[kCounties];
    const uint8_t* m_crossRoadActive = nullptr;
    const uint8_t* m_addressActive = nullptr;
    // keyword matches cached per road name id and place name id of one search
    std::vector<int8_t> m_roadMatch, m_placeMatch;
};
