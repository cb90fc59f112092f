/*
 * Answers destination searches by turning a town or county code into map cells, scanning the
 * points or links of those cells and collecting matches as PlaceRecords. The constructor loads the
 * two tables this rests on: towns per county and cells per zone. Place, road and keyword searches
 * share the buffer m_results, with the caller's count telling how much of it is in use, so one
 * search overwrites or extends what another returned; road crossings have their own list. Names
 * are stored and sorted as Big5 bytes, while keywords are matched as UTF-16.
 */
#include "ZoneSearch.h"

#include <algorithm>
#include <new>
#include <set>

#include "base/ce_text.h"

using navmap::RdU16;
using navmap::RdU32;

namespace {

// Each row ends with "-1", and the longest holds ten names, so the scan in GetPoiSubclassNames
// meets that mark within the twelve columns.
const char* const kSubclassNames[9][12] = {
    {"政府機關", "駐華機構", "稅捐法院", "-1"},
    {"道路救援", "汽車維修", "汽車賣場", "憲警消防", "醫院衛生所", "水電瓦斯", "社會服務", "-1"},
    {"銀行", "郵局", "農漁會", "-1"},
    {"幼稚園", "國民小學", "國民中學", "高中高職", "大專院校", "特殊教育", "-1"},
    {"游泳健身", "高爾夫球", "體育場", "戶外休閒", "保齡球", "KTV", "三溫暖", "溫泉", "電影院", "書局藝文", "-1"},
    {"餐廳小吃", "飯店", "便利商店", "速食店", "百貨超市", "-1"},
    {"高速公路", "鐵路車站", "捷運車站", "公路車站", "航空港口", "-1"},
    {"地名", "社區", "大廈", "工業區", "公司行號", "宗教", "墓園", "自然景觀", "橋樑隧道", "-1"},
    {"其他地標", "其他", "-1"},
};
// class 1..9 -> row 1..9
const int kClassRow[10] = {0, 6, 5, 7, 2, 3, 1, 4, 8, 9};

// Caches by the address of s, not by its characters, so s must be a literal or live as long. The
// seven literals passed in this file fit the eight slots even if equal ones have different
// addresses.
const std::string& Big5Of(const char16_t* s) {
    static thread_local std::string cache[8];
    static thread_local const char16_t* keys[8] = {};
    for (int i = 0; i < 8; ++i)
        if (keys[i] == s) return cache[i];
    for (int i = 0; i < 8; ++i)
        if (!keys[i]) {
            keys[i] = s;
            cache[i] = ce::ToBig5(s);
            return cache[i];
        }
    static thread_local std::string tmp;
    // With all slots taken, the next such call overwrites this string, so two of these references
    // must not be held at once.
    tmp = ce::ToBig5(s);
    return tmp;
}

bool StartsWithDigit(const char* s) { return *s >= '0' && *s <= '9'; }

int NameCompare(const PlaceRecord& a, const PlaceRecord& b) { return std::strncmp(a.name, b.name, 60); }

// The town part between "【" and "】" of a listed road name.
std::string TownPart(const char* name) {
    const std::string& open = Big5Of(u"【");
    const std::string& close = Big5Of(u"】");
    std::string s(name, strnlen(name, 60));
    size_t a = s.find(open);
    if (a == std::string::npos) return std::string();
    size_t b = s.find(close, a + open.size());
    // For "中山路【中壢市】" the brackets are at bytes 6 and 14, so 14 - 6 - 2 = 6 bytes are taken from
    // byte 8. Without a closing bracket, the rest of the name counts as the town.
    return s.substr(a + open.size(), b == std::string::npos ? std::string::npos : b - a - open.size());
}

}  // namespace

CZoneSearch::CZoneSearch(const WCHAR* folder, CMapData* map) : m_map(map), m_folder(folder) {
    m_results.reset(static_cast<PlaceRecord*>(std::calloc(kMaxResults, sizeof(PlaceRecord))));
    if (!m_results) throw std::bad_alloc();
    CString terr = m_folder + u"\\Territory.bin";
    std::vector<uint8_t> t;
    if (!navmap::ReadWholeFile(terr, t)) {
        // the counts stay 0: nothing is read from a file that is not open
        navmap::ShowMessage(CString(u"無法開啟") + terr);
    } else if (t.size() >= kCounties * 4) {
        // The file opens with 25 counts of four bytes, so the town records start at byte 100.
        size_t at = kCounties * 4;
        for (int c = 0; c < kCounties; ++c) {
            int32_t n = int32_t(RdU32(&t[size_t(c) * 4]));
            if (n < 0) n = 0;
            for (int32_t k = 0; k < n && at + 24 <= t.size(); ++k, at += 24) {
                TerritoryTown town;
                town.code = int32_t(RdU32(&t[at]));
                std::memcpy(town.name, &t[at + 4], 20);
                town.name[19] = 0;
                // Counties 5 and 13 get no towns, but their records are still stepped over, or
                // each later county would read the wrong ones.
                if (c != 5 && c != 13) m_towns[c].push_back(town);
            }
            m_townCount[c] = int(m_towns[c].size());
        }
    }
    std::vector<uint8_t> z;
    if (navmap::ReadWholeFile(m_folder + u"\\ZoneGridNum.tab", z)) {
        // A row is a 2-byte code and 21 cell numbers of 2 bytes. Rows stay in file order and
        // GetTownCells does a binary search on them, so the file must be sorted by ascending code.
        for (size_t at = 0; at + 44 <= z.size(); at += 44) {
            Zone zone;
            zone.code = RdU16(&z[at]);
            for (int i = 0; i < 21; ++i) zone.cells[i] = RdU16(&z[at + 2 + size_t(i) * 2]);
            m_zones.push_back(zone);
        }
    }
}

// Class 7 with subclass 6 accepts codes 7600 to 7699, and with subclass -1 it accepts 7000 to
// 7999. Class 99 stands for the single code 2238.
bool CZoneSearch::KindPasses(int code, int cls, int sub) {
    if (cls == 99) return code == 2238;
    if (sub == -1) return code / 1000 == cls;
    return code / 100 == cls * 10 + sub;
}

// A town code that is a multiple of 1000 means the whole county: 3000 accepts 3000 to 3999, while
// 3012 accepts only itself.
bool CZoneSearch::TownPasses(int code, int town) {
    if (town % 1000 == 0) return code / 1000 == town / 1000;
    return code == town;
}

// Prefers the row stored under the exact code, which a county code may have too. Only without one
// is a county pieced together from the rows of its towns.
int CZoneSearch::GetTownCells(int town, std::vector<int>& cells) const {
    cells.clear();
    const int cellCount = m_map->GetCellCount();
    const uint16_t key = uint16_t(town);
    auto it = std::lower_bound(m_zones.begin(), m_zones.end(), key,
                               [](const Zone& z, uint16_t k) { return z.code < k; });
    // The range test matters because key keeps only 16 bits: town 66536 would otherwise find the
    // row of 1000.
    if (town >= 0 && town <= 0xFFFF && it != m_zones.end() && it->code == key) {
        // A 0 ends the list early, so a row cannot name cell 0. Numbers beyond the map are left
        // out.
        for (int i = 0; i < 21 && it->cells[i] != 0; ++i)
            if (it->cells[i] < cellCount) cells.push_back(it->cells[i]);
        return int(cells.size());
    }
    if (town > 0 && town % 1000 == 0) {
        for (const Zone& z : m_zones) {
            if (z.code / 1000 != town / 1000) continue;
            for (int i = 0; i < 21 && z.cells[i] != 0; ++i) {
                int c = z.cells[i];
                // Towns of a county can share a cell, and a cell listed twice would be searched
                // twice.
                if (c < cellCount && std::find(cells.begin(), cells.end(), c) == cells.end() &&
                    int(cells.size()) < kMaxCountyCells)
                    cells.push_back(c);
            }
        }
    }
    return int(cells.size());
}

// The pointer leads into a list that only the constructor fills, so it stays valid as long as this
// object does. Counties 5 and 13, like an empty or unknown one, give null and a count of 0.
const TerritoryTown* CZoneSearch::GetCountyTowns(int county, int& count) const {
    count = 0;
    if (county < 0 || county >= kCounties || county == 5 || county == 13 || m_towns[county].empty()) return nullptr;
    count = m_townCount[county];
    return m_towns[county].data();
}

void CZoneSearch::GetTownName(int town, char out[21]) const {
    out[0] = 0;
    // Division rounds toward zero, so without this test -5 would be looked up in county 0.
    if (town < 0) return;
    int county = town / 1000;
    if (county < 0 || county >= kCounties) return;
    for (const TerritoryTown& t : m_towns[county])
        if (t.code == town) {
            std::memcpy(out, t.name, 20);
            out[20] = 0;
            return;
        }
}

// kind is a place's code, or -1 when item is the number of a link rather than of a point.
void CZoneSearch::FillRecord(PlaceRecord& r, int kind, int cell, int item, const char* name, POINT p, int town) const {
    r = PlaceRecord{};
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.kind = kind;
    r.cell = int16_t(cell);
    r.item = int16_t(item);
    navmap::CopyBig5(r.name, 60, name, 255);
    r.x = p.x;
    r.y = p.y;
    r.town = int16_t(town);
}

bool CZoneSearch::Add(int& count, const PlaceRecord& r) {
    if (count < 0) count = 0;
    if (count >= kMaxResults) return false;
    m_results[size_t(count++)] = r;
    // The mark only rises here, so it still covers the records of an earlier, longer result, which
    // ListTownRoads has to blank.
    if (size_t(count) > m_dirty) m_dirty = size_t(count);
    return true;
}

// count goes in as well as out: with a positive type and a count in range, places are added behind
// those already in the buffer. Type 1 keeps only names containing 高鐵, type 2 only the others, and
// other values apply no name test.
PlaceRecord* CZoneSearch::SearchPlacesByKind(int county, int cls, int sub, int& count, int town, int type) {
    navmap::ShowPopup(CString(u"資料載入中，請稍候"));
    if (town == -1) town = county * 1000;
    if (type <= 0 || count < 0 || count > kMaxResults) count = 0;
    const std::string& hsr = Big5Of(u"高鐵");
    std::vector<int> cells;
    GetTownCells(town, cells);
    for (int cell : cells) {
        int n = m_map->GetRecordCount(cell, 5);
        // one filter for every point of the cell, the first as the later ones
        for (int i = 0; i < n; ++i) {
            int code = m_map->GetPointCode(cell, i);
            if (!TownPasses(m_map->GetPointTown(cell, i), town) || !KindPasses(code, cls, sub)) continue;
            if (code == 7674) continue;
            // A search for all of class 7 leaves out its subclasses 0 and 2; they appear only when
            // asked for by number.
            if (sub == -1 && (code / 100 == 70 || code / 100 == 72)) continue;
            char name[60];
            m_map->GetPointNameBig5(cell, i, name, sizeof name);
            bool isHsr = std::strstr(name, hsr.c_str()) != nullptr;
            if ((type == 1 && !isHsr) || (type == 2 && isHsr)) continue;
            PlaceRecord r;
            FillRecord(r, code, cell, i, name, m_map->GetPointPosition(cell, i), 0);
            if (!Add(count, r)) break;
        }
    }
    // Records kept from an earlier call are sorted together with the new ones, which gives one
    // list in one order.
    std::stable_sort(m_results.get(), m_results.get() + count,
                     [](const PlaceRecord& a, const PlaceRecord& b) { return NameCompare(a, b) < 0; });
    auto end = std::remove_if(m_results.get(), m_results.get() + count,
                              [](const PlaceRecord& r) { return r.name[0] == 0; });
    count = int(end - m_results.get());
    navmap::ShowPopup(CString(u"資料載入完成，請稍候"));
    return m_results.get();
}

// Gathers names from the links, sorts them so that equal ones meet, then squeezes out repeats in
// place. Unlike the place search, it starts from an empty list whatever count holds.
PlaceRecord* CZoneSearch::ListTownRoads(int county, int town, int& count) {
    navmap::ShowPopup(CString(u"資料載入中，請稍候"));
    if (town == -1) town = county * 1000;
    const bool wholeCounty = town % 1000 == 0;
    count = 0;
    std::memset(static_cast<void*>(m_results.get()), 0xFF, sizeof(PlaceRecord) * m_dirty);
    m_dirty = 0;
    CNaviData& nd = m_map->GetNaviData();
    const std::string& open = Big5Of(u"【");
    const std::string& close = Big5Of(u"】");
    std::vector<int> cells;
    GetTownCells(town, cells);
    for (int cell : cells) {
        int n = nd.GetLinkCount(cell);
        int k = 0;
        while (k < n && !TownPasses(nd.GetLinkZipCode(cell, k), town)) ++k;
        char last[64] = {};
        // Reads one unbroken run of matching links and stops at the first one outside the town, so
        // it relies on a cell's links being grouped by zip code.
        for (; k < n; ++k) {
            int zip = nd.GetLinkZipCode(cell, k);
            if (!TownPasses(zip, town)) break;
            uint16_t id = nd.GetRoadNameId(cell, k);
            if (id == 0xFFFF) continue;
            char name[64];
            if (nd.GetRoadNameBig5(id, name, sizeof name) == 0 || std::strcmp(name, last) == 0) continue;
            std::strcpy(last, name);
            if (StartsWithDigit(name)) continue;
            if (nd.GetRoadClass(cell, k) == 1 && (CrossActive() || AddressActive())) continue;
            std::string text = name;
            // In a county list the town in brackets keeps roads of the same name apart: 中山路 in two
            // towns gives two entries. With the address flag set no town is added, and they merge
            // into one.
            if (wholeCounty && !AddressActive()) {
                char tn[21];
                GetTownName(zip, tn);
                text += open + tn + close;
            }
            PlaceRecord r;
            FillRecord(r, -1, cell, k, text.c_str(), nd.GetLinkPoint(cell, k, 0), zip);
            if (!Add(count, r)) break;
        }
    }
    // With the crossroad flag set, a county list is grouped by town first. Equal names have equal
    // town parts, so repeats still end up side by side for the loop below.
    const bool byTown = wholeCounty && CrossActive() && county != 5 && county != 13;
    std::stable_sort(m_results.get(), m_results.get() + count, [&](const PlaceRecord& a, const PlaceRecord& b) {
        if (byTown) {
            int t = TownPart(a.name).compare(TownPart(b.name));
            if (t != 0) return t < 0;
        }
        return NameCompare(a, b) < 0;
    });
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const PlaceRecord& r = m_results[size_t(i)];
        if (kept > 0 && NameCompare(r, m_results[size_t(kept - 1)]) == 0) continue;
        if (std::strstr(r.name, "na")) continue;
        // kept never passes i, so no record is overwritten before it has been read.
        m_results[size_t(kept++)] = r;
    }
    count = kept;
    navmap::ShowPopup(CString(u"資料載入完成，請稍候"));
    return m_results.get();
}

// Walks the road from the given link, then looks at both ends of its links for links with another
// name. The result stays in m_crossings until the next call and leaves the list in m_results
// untouched; when count is 0 the pointer may be null.
PlaceRecord* CZoneSearch::FindRoadCrossings(const PlaceRecord& road, int& count) {
    navmap::ShowPopup(CString(u"資料載入中，請稍候"));
    CNaviData& nd = m_map->GetNaviData();
    m_crossings.clear();
    count = 0;
    const uint16_t own = nd.GetRoadNameId(road.cell, road.item);
    // 0xFFFF marks a link without a name; following it would join unrelated nameless links into
    // one road.
    if (own == 0xFFFF) {
        navmap::ShowPopup(CString(u"資料載入完成，請稍候"));
        return m_crossings.data();
    }
    // the road: every link of the same name reached through connections
    std::vector<std::pair<int, int>> links, stack{{road.cell, road.item}};
    std::set<std::pair<int, int>> seen{{road.cell, road.item}};
    // A link is marked as seen when it is pushed, so a road that forms a ring cannot add one
    // twice. The cap ends the walk on a long road, and crossings past that point are not listed.
    while (!stack.empty() && int(links.size()) < kMaxRoadLinks) {
        auto [c, l] = stack.back();
        stack.pop_back();
        links.push_back({c, l});
        for (int end = 0; end < 2; ++end) {
            NaviConnection con[8];
            int n = nd.GetConnections(c, l, end, con);
            for (int i = 0; i < n; ++i) {
                std::pair<int, int> key{con[i].cell, con[i].link};
                if (seen.count(key) || nd.GetRoadNameId(key.first, key.second) != own) continue;
                seen.insert(key);
                stack.push_back(key);
            }
        }
    }
    for (auto [c, l] : links)
        for (int end = 0; end < 2; ++end) {
            POINT p = nd.GetNodePosition(c, l, end);
            int n = nd.GetLinkCount(c);
            for (int k = 0; k < n; ++k) {
                POINT a = nd.GetNodePosition(c, k, 0), b = nd.GetNodePosition(c, k, 1);
                // Links meet where their node positions are exactly equal. Only cell c, which
                // holds the road's own link, is scanned.
                if (!((a.x == p.x && a.y == p.y) || (b.x == p.x && b.y == p.y))) continue;
                uint16_t id = nd.GetRoadNameId(c, k);
                if (id == 0xFFFF || id == own) continue;
                char name[64];
                if (nd.GetRoadNameBig5(id, name, sizeof name) == 0) continue;
                PlaceRecord r;
                FillRecord(r, -1, c, k, name, p, nd.GetLinkZipCode(c, k));
                m_crossings.push_back(r);
            }
        }
    std::stable_sort(m_crossings.begin(), m_crossings.end(),
                     [](const PlaceRecord& a, const PlaceRecord& b) { return NameCompare(a, b) < 0; });
    std::vector<PlaceRecord> kept;
    // A road met at several nodes keeps the first one found, because the sort is stable. The cap
    // counts names that passed the filters, so it cuts off the end of the sorted list.
    for (const PlaceRecord& r : m_crossings) {
        if (!kept.empty() && NameCompare(r, kept.back()) == 0) continue;
        if (StartsWithDigit(r.name) || std::strstr(r.name, "na")) continue;
        if (int(kept.size()) >= kMaxCrossings) break;
        kept.push_back(r);
    }
    m_crossings.swap(kept);
    count = int(m_crossings.size());
    navmap::ShowPopup(CString(u"資料載入完成，請稍候"));
    return m_crossings.data();
}

// Keeps the order in which FindNearestPoints returns the points instead of sorting by name, and
// restarts count at 0 whatever comes in.
PlaceRecord* CZoneSearch::SearchPlacesNear(int x, int y, int filter, int maxDistance, int maxCount, int& count,
                                           bool quiet) {
    if (!quiet) navmap::ShowPopup(CString(u"資料載入中，請稍候"));
    std::vector<NearPoint> near;
    m_map->FindNearestPoints(POINT{x, y}, filter, std::min(maxCount, kMaxResults), maxDistance, near);
    count = 0;
    for (const NearPoint& p : near) {
        char name[60];
        m_map->GetPointNameBig5(p.cell, p.item, name, sizeof name);
        PlaceRecord r;
        FillRecord(r, m_map->GetPointCode(p.cell, p.item), p.cell, p.item, name,
                   m_map->GetPointPosition(p.cell, p.item), m_map->GetPointTown(p.cell, p.item));
        Add(count, r);
    }
    if (!quiet) navmap::ShowPopup(CString(u"資料載入完成，請稍候"));
    return m_results.get();
}

// Class 1 maps to row 6, which is index 5 and starts with 餐廳小吃. names needs room for ten entries
// of 100 bytes, and an unknown class gives a count of 0.
void CZoneSearch::GetPoiSubclassNames(int cls, char names[][100], int& count) const {
    count = 0;
    if (cls < 1 || cls > 9) return;
    const char* const* row = kSubclassNames[kClassRow[cls] - 1];
    for (int i = 0; i < 12 && std::strcmp(row[i], "-1") != 0; ++i) {
        std::string b = ce::ToBig5(ce::FromUtf8(row[i]));
        std::memset(names[count], 0, 100);
        navmap::CopyBig5(names[count], 100, b.c_str(), b.size());
        ++count;
    }
}

// Remembers the answer per name id, with -1 for not yet tested. The cache does not record the key,
// so it holds for one search only.
int CZoneSearch::RoadNameMatch(uint16_t id, const std::u16string& key) {
    if (id >= m_roadMatch.size()) m_roadMatch.resize(size_t(id) + 1, -1);
    int8_t& m = m_roadMatch[id];
    if (m < 0) {
        char b[64];
        m_map->GetNaviData().GetRoadNameBig5(id, b, sizeof b);
        // Searching decoded text rather than Big5 bytes avoids a false match that starts on the
        // second byte of a character. An empty key matches every name.
        m = ce::FromBig5(b).find(key) != std::u16string::npos ? 1 : 0;
    }
    return m;
}

// Results stay in cell order, and only a repeat of the record just before is dropped. count goes
// in and out as in SearchPlacesByKind. limitFlag is set to 1 here but never cleared, so the caller
// has to clear it first.
PlaceRecord* CZoneSearch::SearchByKeyword(const WCHAR* keyword, int county, bool roads, int& count, int& limitFlag,
                                          int limit) {
    navmap::ShowPopup(CString(u"搜尋中，請稍候"));
    const std::u16string key = keyword ? std::u16string(keyword) : std::u16string();
    if (count < 0 || count > kMaxResults) count = 0;
    // Answers for the previous keyword would give wrong matches if they were kept.
    m_roadMatch.clear();
    m_placeMatch.clear();
    std::vector<int> cells;
    if (county == 0)
        for (int c = 0; c < m_map->GetCellCount(); ++c) cells.push_back(c);
    else
        GetTownCells(county * 1000, cells);
    CNaviData& nd = m_map->GetNaviData();
    const std::string& open = Big5Of(u"【");
    const std::string& close = Big5Of(u"】");
    auto lastName = [&]() -> const char* { return count > 0 ? m_results[size_t(count - 1)].name : ""; };
    auto full = [&]() {
        // A limit of 200 stops the search with 201 records in the buffer. A full buffer stops it
        // too, but without setting the flag.
        if (limit > 0 && count > limit) {
            limitFlag = 1;
            return true;
        }
        return count >= kMaxResults;
    };
    const std::u16string empty;
    std::vector<CNaviData::LinkName> names;
    std::vector<CMapData::PointName> points;
    std::vector<std::string> roadNames;
    for (int cell : cells) {
        if (roads) {
            const int n = nd.ReadLinkNames(cell, names);
            for (int k = 0; k < n; ++k) {
                const int zip = names[size_t(k)].zip;
                if (zip <= 0 || (county != 0 && zip / 1000 != county)) continue;
                const uint16_t id = names[size_t(k)].nameId;
                if (id == 0xFFFF || !RoadNameMatch(id, key)) continue;
                // A common word matches most links of the island, under few
                // names: each name is built once a search.
                if (id >= roadNames.size()) roadNames.resize(size_t(id) + 1);
                std::string& built = roadNames[id];
                if (built.empty()) {
                    char name[64];
                    nd.GetRoadNameBig5(id, name, sizeof name);
                    built.assign(1, '\x01').append(name);  // marked as built, even when empty
                }
                char tn[21];
                GetTownName(zip, tn);
                std::string text = built.substr(1);
                // The town is added before the test for repeats, so roads of the same name in two
                // towns are both listed.
                if (tn[0]) text += open + tn + close;
                PlaceRecord r;
                FillRecord(r, -1, cell, k, text.c_str(), nd.GetLinkPoint(cell, k, 0), zip);
                if (std::strncmp(r.name, lastName(), 60) == 0) continue;
                Add(count, r);
                if (full()) goto done;
            }
        } else {
            const int n = m_map->ReadPointNames(cell, points);
            for (int i = 0; i < n; ++i) {
                const int town = points[size_t(i)].town;
                if (town <= 0 || (county != 0 && town / 1000 != county)) continue;
                const uint16_t id = points[size_t(i)].nameId;
                if (id == 0xFFFF) continue;
                if (id >= m_placeMatch.size()) m_placeMatch.resize(size_t(id) + 1, -1);
                char name[60];
                if (m_placeMatch[id] == 0) continue;
                m_map->GetPointNameBig5(cell, i, name, sizeof name);
                // Points with the same name id share this answer, so the text is decoded and
                // searched once per id.
                if (m_placeMatch[id] < 0) m_placeMatch[id] = ce::FromBig5(name).find(key) != std::u16string::npos;
                if (!m_placeMatch[id]) continue;
                PlaceRecord r;
                FillRecord(r, m_map->GetPointCode(cell, i), cell, i, name, m_map->GetPointPosition(cell, i), town);
                if (std::strncmp(r.name, lastName(), 60) == 0) continue;
                Add(count, r);
                if (full()) goto done;
            }
        }
    }
done:
    navmap::ShowPopup(CString(u"搜尋完成，請稍候"));
    return m_results.get();
}
