// Zone, place, road, keyword and address searches on the tiny set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "AddressDB.h"
#include "ZoneSearch.h"
#include "base/ce_text.h"
#include "map_test_util.h"

namespace {

using maptest::Utf8;

// The sinks installed in SetUp append here, so a test can check what the user would have been
// told. Both lists outlive a single test, so SetUp clears them, or front() and back() could see
// texts of an earlier one.
std::vector<std::string> g_popups, g_messages;

class Search : public ::testing::Test {
protected:
    // The folder is set first because the map is opened from it and GetAppFolder() hands it to the
    // search. The sinks come before the search object because its constructor can already report a
    // file that does not open. If Open fails, gtest skips the test body, so no test runs with a
    // null zone.
    void SetUp() override {
        maptest::UseFolder(maptest::TinyDir());
        ASSERT_TRUE(map.Open());
        g_popups.clear();
        g_messages.clear();
        navmap::SetPopupSink([](const CString& s) { g_popups.push_back(Utf8(s)); });
        navmap::SetMessageSink([](const CString& s) { g_messages.push_back(Utf8(s)); });
        zone = std::make_unique<CZoneSearch>(GetAppFolder(), &map);
        // The search keeps the addresses of the flags, so a test switches a mode by writing the
        // member, with no further call.
        zone->BindSearchFlags(&crossActive, &addressActive);
    }
    void TearDown() override {
        navmap::SetPopupSink(nullptr);
        navmap::SetMessageSink(nullptr);
    }
    // Keeps the order of the records, so comparing the whole vector checks the sorting as well as
    // the content.
    static std::vector<std::string> Names(const PlaceRecord* r, int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(Utf8(Big5ToString(r[i].name)));
        return v;
    }
    // Declared before zone, which holds a pointer to it: members are destroyed in reverse order,
    // so the search goes first.
    CMapData map;
    std::unique_ptr<CZoneSearch> zone;
    uint8_t crossActive = 0, addressActive = 0;
};

TEST_F(Search, CountiesAndTowns) {
    for (int county : {5, 13, -1, 25, 0}) {
        // Starts at a wrong value to show that the call itself sets the count to 0.
        int n = 7;
        EXPECT_EQ(zone->GetCountyTowns(county, n), nullptr);
        EXPECT_EQ(n, 0) << county;
    }
    int n = 0;
    // A town code is the county number times 1000 plus the town's part, so 2100 belongs to county
    // 2.
    const TerritoryTown* t = zone->GetCountyTowns(2, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(t[0].code, 2100);
    EXPECT_EQ(Utf8(Big5ToString(t[0].name)), "中正區");
    char name[21];
    zone->GetTownName(2106, name);
    EXPECT_EQ(Utf8(Big5ToString(name)), "大安區");
    // The buffer still holds the name read before, so an empty text here shows that an unknown
    // code clears it.
    zone->GetTownName(-5, name);
    EXPECT_EQ(name[0], 0);
    std::vector<int> cells;
    EXPECT_GT(zone->GetTownCells(2100, cells), 0);
    EXPECT_EQ(zone->GetTownCells(2999, cells), 0);  // not in the zone list
    int one = zone->GetTownCells(2100, cells);
    EXPECT_GE(zone->GetTownCells(2000, cells), one);  // the whole county
    // A cell shared by several towns must be listed once for the county. The check would also fail
    // if the county's cells were simply appended to those of 2100 still in the vector.
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_NE(cells[i], cells[j]);
}

// "town CODE CELLS NAME": every town of "Territory.bin" by its name, and the
// cells of its zone record; a town listed there without a zone record (0
// cells) has no cells, roads or places, and its county keeps the cells of
// its other towns.
TEST_F(Search, TownsAndTheirZones) {
    auto towns = maptest::Answers("town");
    // Keeps the loop from passing on an empty or shortened list of answers.
    ASSERT_GE(towns.size(), 6u);
    int zoneless = 0;
    for (const auto& w : towns) {
        const int code = std::stoi(w[1]), cells = std::stoi(w[2]);
        SCOPED_TRACE(w[1] + " " + w[3]);
        char name[21];
        zone->GetTownName(code, name);
        EXPECT_EQ(Utf8(Big5ToString(name)), w[3]);
        int n = 0;
        const TerritoryTown* t = zone->GetCountyTowns(code / 1000, n);
        ASSERT_NE(t, nullptr);
        // Counted rather than searched for, so a town listed twice fails too.
        EXPECT_EQ(std::count_if(t, t + n, [&](const TerritoryTown& x) { return x.code == code; }), 1);
        std::vector<int> own, county;
        EXPECT_EQ(zone->GetTownCells(code, own), cells);
        // The integer division drops the town part: 2106 / 1000 * 1000 is 2000, the code that
        // stands for the whole county.
        zone->GetTownCells(code / 1000 * 1000, county);
        for (int c : own) EXPECT_NE(std::find(county.begin(), county.end(), c), county.end()) << c;
        if (cells > 0) continue;
        ++zoneless;
        EXPECT_FALSE(county.empty());
        int count = 0;
        zone->ListTownRoads(code / 1000, code, count);
        EXPECT_EQ(count, 0);
        for (int cls : {1, 6, 7, 9}) {
            count = 0;
            zone->SearchPlacesByKind(code / 1000, cls, -1, count, code, 0);
            EXPECT_EQ(count, 0) << cls;
        }
    }
    // Shows that the checks after the continue really ran, and for one town only.
    EXPECT_EQ(zoneless, 1);
}

TEST_F(Search, PlacesByKind) {
    struct Case {
        const char* what;
        // A sub of -1 sets no sub-kind; for class 7 that leaves petrol out, and sub 0 asks for it.
        // Type 0 sets no further condition, 1 keeps only high speed rail and 2 leaves it out.
        int cls, sub, type;
        std::vector<std::string> want;
    } cases[] = {
        {"restaurants", 6, -1, 0, {"中正餐廳", "阿美小吃"}},
        {"traffic without petrol", 7, -1, 0, {"台北車站", "台北高鐵站"}},
        {"petrol by sub-kind", 7, 0, 0, {"中正加油站"}},
        {"high speed rail only", 7, -1, 1, {"台北高鐵站"}},
        {"without high speed rail", 7, -1, 2, {"台北車站"}},
        {"code 2238, every point", 99, -1, 0, {"中正衛生所", "城中衛生所"}},
        {"code 2238 with a sub-kind", 99, 3, 0, {"中正衛生所", "城中衛生所"}},
        {"none", 3, -1, 0, {}},
    };
    for (const Case& c : cases) {
        int count = 0;
        PlaceRecord* r = zone->SearchPlacesByKind(2, c.cls, c.sub, count, 2100, c.type);
        auto names = Names(r, count);
        auto want = c.want;
        // results are sorted by Big5 bytes
        std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
            // Comparing the UTF-8 texts themselves would sort by Unicode code point, which is not
            // the order of the Big5 codes.
            return ce::ToBig5(ce::FromUtf8(a)) < ce::ToBig5(ce::FromUtf8(b));
        });
        EXPECT_EQ(names, want) << c.what;
        // Places carry no town code, unlike the records of a road listing, which hold the code
        // asked for.
        for (int i = 0; i < count; ++i) EXPECT_EQ(r[i].town, 0);
    }
    EXPECT_EQ(g_popups.front(), "資料載入中，請稍候");
    EXPECT_EQ(g_popups.back(), "資料載入完成，請稍候");
    // type > 0 appends after the caller's count
    int count = 0;
    // With type 0 the count starts afresh and gives the two restaurants. The next call has type 1
    // and finds nothing in 2110, so the 2 must survive it; a reset would leave 0.
    zone->SearchPlacesByKind(2, 6, -1, count, 2100, 0);
    zone->SearchPlacesByKind(2, 1, -1, count, 2110, 1);
    EXPECT_EQ(count, 2);
}

TEST_F(Search, RoadsOfATown) {
    int count = 0;
    PlaceRecord* r = zone->ListTownRoads(2, 2100, count);
    auto names = Names(r, count);
    // Names that start with a digit or contain "na" must not reach the list.
    for (const auto& n : names) {
        EXPECT_FALSE(n[0] >= '0' && n[0] <= '9') << n;
        EXPECT_EQ(n.find("na"), std::string::npos) << n;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "中山路"), names.end());
    EXPECT_EQ(std::count(names.begin(), names.end(), "民生路"), 1);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(r[i].kind, -1);
        EXPECT_EQ(r[i].town, 2100);
    }
    // a whole county appends the town name
    r = zone->ListTownRoads(2, -1, count);
    ASSERT_GT(count, 0);
    bool withTown = false;
    for (const auto& n : Names(r, count)) withTown = withTown || n.find("【中正區】") != std::string::npos;
    EXPECT_TRUE(withTown);
    // The same call now gives the bare road names, because the search reads this flag through the
    // pointer bound in SetUp.
    addressActive = 1;
    r = zone->ListTownRoads(2, -1, count);
    for (const auto& n : Names(r, count)) EXPECT_EQ(n.find("【"), std::string::npos);
}

// A road listing leaves nothing of earlier searches behind its results: the
// buffer as far as they reached reads as that of a search object that has
// only listed the roads, but for records no search ever reached there, which
// are blank (zero) there and blanked (0xFF) here.
TEST_F(Search, RoadListingAfterLongerSearchesLeavesNothingOfThem) {
    CZoneSearch fresh(GetAppFolder(), &map);
    int freshRoads = 0;
    const PlaceRecord* expected = fresh.ListTownRoads(2, 2100, freshRoads);
    int count = 0, flag = 0;
    // The high limit lets this search fill more records than the road listing needs; its count
    // marks how far the buffer was used.
    zone->SearchByKeyword(u"路", 0, true, count, flag, 100);
    const int reached = count;
    const std::vector<uint8_t> zero(sizeof(PlaceRecord), 0), blanked(sizeof(PlaceRecord), 0xFF);
    // The second round repeats the check after the buffer has been filled again, so clearing it
    // only once is not enough.
    for (int round = 0; round < 2; ++round) {
        int roads = 0;
        const PlaceRecord* r = zone->ListTownRoads(2, 2100, roads);
        ASSERT_EQ(roads, freshRoads);
        // Without records behind the listing the loop below would have no leftovers to look for.
        ASSERT_GT(reached, roads);
        for (int i = 0; i < reached; ++i) {
            // A record that is zero in the fresh object was not touched by the listing, so here it
            // must be blanked. Any other record, result or not, was written by the listing itself
            // and must match byte for byte.
            if (std::memcmp(&expected[i], zero.data(), zero.size()) == 0)
                EXPECT_EQ(std::memcmp(&r[i], blanked.data(), blanked.size()), 0) << "round " << round << " record " << i;
            else
                EXPECT_EQ(std::memcmp(&r[i], &expected[i], sizeof(PlaceRecord)), 0) << "round " << round << " record " << i;
        }
        // a search that runs past the listing again
        count = 0;
        zone->SearchByKeyword(u"路", 0, true, count, flag, 100);
        ASSERT_EQ(count, reached);
    }
}

TEST_F(Search, CrossingsOfARoad) {
    int count = 0;
    PlaceRecord* roads = zone->ListTownRoads(2, 2100, count);
    // A copy, so the starting road does not depend on a result buffer that later searches write
    // to. It stays unset if the name is not found, which the assertion after the loop catches.
    PlaceRecord road{};
    for (int i = 0; i < count; ++i)
        if (Utf8(Big5ToString(roads[i].name)) == "中山路") road = roads[i];
    ASSERT_TRUE(road.IsSet());
    int n = 0;
    PlaceRecord* x = zone->FindRoadCrossings(road, n);
    auto names = Names(x, n);
    EXPECT_NE(std::find(names.begin(), names.end(), "中正路"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "縣道106"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "中山路"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "1號道路"), names.end());
    for (int i = 0; i < n; ++i) EXPECT_TRUE(x[i].IsSet());
}

TEST_F(Search, NearestPlacesInOrder) {
    // the three pools: one at distance 0, two at 200 (order found kept)
    int cell = -1;
    // The cell is looked up by the pool's name, so the test does not depend on cell numbers. A
    // negative record count is taken as no records.
    for (int c = 0; c < map.GetCellCount() && cell < 0; ++c)
        for (int i = 0; i < std::max(0, map.GetRecordCount(c, 5)); ++i)
            if (Utf8(map.GetPointName(c, i)) == "甲泳池") cell = c;
    ASSERT_GE(cell, 0);
    POINT o = map.GetCellOrigin(cell);
    int count = 0;
    // The position is that of the first pool. The arguments after it are the kind (-1 for any),
    // the radius, the limit and the count; the last one suppresses the popups.
    PlaceRecord* r = zone->SearchPlacesNear(o.x + 8000, o.y + 8000, 50, 9000, 50, count, true);
    EXPECT_EQ(Names(r, count), (std::vector<std::string>{"甲泳池", "乙泳池", "丙泳池"}));
    EXPECT_TRUE(g_popups.empty());  // quiet
    // A radius of 100 keeps the pool at distance 0 and drops the two at 200.
    r = zone->SearchPlacesNear(o.x + 8000, o.y + 8000, 50, 100, 50, count, false);
    EXPECT_EQ(count, 1);
    r = zone->SearchPlacesNear(o.x + 8000, o.y + 8000, -1, 9000, 2, count, false);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(g_popups.empty());
    // a position off the grid finds nothing and reads nothing outside
    zone->SearchPlacesNear(-5, -5, -1, 9000, 5, count, true);
    EXPECT_EQ(count, 0);
}

TEST_F(Search, SubclassNames) {
    char names[12][100];
    int n = 0;
    zone->GetPoiSubclassNames(9, names, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Utf8(Big5ToString(names[0])), "其他地標");
    zone->GetPoiSubclassNames(1, names, n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(Utf8(Big5ToString(names[0])), "餐廳小吃");
    // The count goes from 5 back to 0, so an unknown class does not keep the earlier result.
    zone->GetPoiSubclassNames(0, names, n);
    EXPECT_EQ(n, 0);
}

TEST_F(Search, KeywordWithLimit) {
    int count = 0, flag = 0;
    PlaceRecord* r = zone->SearchByKeyword(u"路", 0, true, count, flag, 3);
    // One more than the limit of 3: the extra hit and the flag together tell that there was more
    // to find.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(flag, 1);
    count = 0;
    flag = 0;
    r = zone->SearchByKeyword(u"路", 0, true, count, flag, 100);
    EXPECT_EQ(flag, 0);
    for (int i = 1; i < count; ++i) EXPECT_NE(std::strcmp(r[i].name, r[i - 1].name), 0);
    int roads = count;
    // The count is not reset, so the three pools go behind the earlier hits and the first of them
    // is at r[roads].
    r = zone->SearchByKeyword(u"泳池", 0, false, count, flag, 100);
    EXPECT_EQ(count, roads + 3);
    EXPECT_EQ(r[roads].kind, 5001);
    EXPECT_EQ(g_popups.back(), "搜尋完成，請稍候");
}

// ---- addresses -------------------------------------------------------------
TEST_F(Search, AddressPasses) {
    struct Case {
        const char16_t *county, *district;
        // Result 0 means that the lane and alley asked for were used, 1 that the alley is missing
        // and its number was taken as a house in the lane, 2 that the lane is missing and its
        // number was taken as a house on the road, and 99 that nothing was found. The house found
        // is the number itself or the next smaller one on the same odd or even side, else a larger
        // one: 12 gives 10, and 4 gives 10 as well.
        int lane, alley, number, result, found, beside;
        const char* text;
    } cases[] = {
        {u"台北市", u"任何區", 0, 0, 14, 0, 14, -1, "台北市任何區中山路14號"},  // a city: district not compared
        {u"台北市", u"", 0, 0, 12, 0, 10, 14, "台北市中山路10號"},
        {u"台北市", u"", 0, 0, 4, 0, 10, -1, "台北市中山路10號"},  // nothing smaller on that side
        {u"台北市", u"", 0, 0, 7, 0, 5, 1 - 1, "台北市中山路5號"},
        {u"台北市", u"", 5, 2, 3, 0, 3, -1, "台北市中山路5巷2弄3號"},
        {u"台北市", u"", 5, 0, 4, 0, 4, -1, "台北市中山路5巷4號"},
        {u"台北市", u"", 5, 7, 0, 1, 7, -1, "台北市中山路5巷7號"},   // no alley 7: the lane's house 7
        {u"台北市", u"", 9, 0, 0, 2, 5, 1, "台北市中山路5號"},      // no lane 9: house near 9 on the road
        {u"台北縣", u"板橋區", 0, 0, 3, 0, 3, -1, "台北縣板橋區中山路3號"},
        {u"台北縣", u"新莊區", 0, 0, 3, 99, -1, -1, "Address can't be found from Database!"},
        {u"台北縣", u"中和新區", 0, 0, 20, 0, 20, -1, "台北縣中和新區中山路20號"},
        {u"台北縣", u"中和新", 0, 0, 20, 99, -1, -1, "Address can't be found from Database!"},
        {u"火星市", u"", 0, 0, 3, 99, -1, -1, "Address can't be found from Database!"},
    };
    for (const Case& c : cases) {
        // A new object for each row, so no records or indexes of the row before can answer for it.
        CAddressDB db;
        uint8_t result[16] = {};
        int got = db.FindAddress(c.county, c.district, u"中山路", c.lane, c.alley, c.number, result);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(Utf8(db.FormatAddress(got, 0)), c.text);
        // Without a found record there is no index to look up, so only the text is checked for
        // these rows.
        if (got == 99) continue;
        const auto& rec = db.GetRecords()[size_t(db.GetFoundIndex())];
        EXPECT_EQ(rec.number, c.found);
        // House 12 falls between 10 and 14 on the even side: 10 is the one found and 14 its
        // neighbour.
        if (c.beside > 0 && c.result == 0 && c.number == 12) {
            EXPECT_EQ(db.GetRecords()[size_t(db.GetBesideIndex())].number, 14);
        }
        double lon, lat;
        // The result is two doubles in a byte array, longitude first. They are copied out because
        // the array need not be aligned for a double.
        std::memcpy(&lon, result, 8);
        std::memcpy(&lat, result + 8, 8);
        // Records hold hundred-thousandths of a degree, so the tolerance is half a unit.
        EXPECT_NEAR(lon * 100000, rec.x, 0.5);
        EXPECT_NEAR(lat * 100000, rec.y, 0.5);
        // the stored positions come back as real map positions in their cell
        EXPECT_GE(map.CellOfPointChecked(POINT{rec.x, rec.y}), 0);
    }
    // An address that is not found is an ordinary answer; messages are kept for files that do not
    // open.
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(Search, AddressFilesMissing) {
    // Works on a copy, because the test deletes and overwrites files.
    auto dir = maptest::CopyOfTiny("address");
    maptest::UseFolder(dir);
    std::filesystem::remove(dir + "/Address DB/Address_tpec.dat");
    CAddressDB db;
    uint8_t result[16];
    EXPECT_EQ(db.FindAddress(u"台北市", u"", u"中山路", 0, 0, 1, result), 99);
    EXPECT_EQ(g_messages.back(), "Address.dat can't open!");
    std::filesystem::remove(dir + "/Address DB/Index_tpec.dat");
    // With both files gone the index is the one reported, so it is opened before the address file.
    // The same object is used again, so the files are opened on each call.
    EXPECT_EQ(db.FindAddress(u"台北市", u"", u"中山路", 0, 0, 1, result), 99);
    EXPECT_EQ(g_messages.back(), "Index.dat can't open!");
    // an index that claims more records than the file holds
    auto idx = maptest::ReadBytes(dir + "/Address DB/Index_tpeh.dat");
    navmap::WrU32(&idx[0], 1000000);
    // The index starts with a 4-byte road count and the first road's entry follows. Its record
    // count is at offset 36 of the entry, byte 40 of the file.
    navmap::WrU32(&idx[4 + 36], 1000000);
    maptest::WriteBytes(dir + "/Address DB/Index_tpeh.dat", idx);
    EXPECT_EQ(db.FindAddress(u"台北縣", u"板橋區", u"中山路", 0, 0, 1, result), 99);
    std::filesystem::remove_all(dir);
}

// The road's record count and first record in the index are checked against
// the address file before anything is sized from them: a damaged index gives
// "not found", never a huge allocation or a read past the file. 台北市中山路
// is the first road of "Index_tpec.dat" and holds the file's 11 records.
TEST_F(Search, DamagedAddressIndex) {
    // Far outside 32 bits, so it cannot be mistaken for a value under test, not even INT32_MIN.
    const int64_t kKeep = -(int64_t(1) << 40);
    struct Case {
        const char* what;
        int64_t roads, count, first;  // kKeep: as the maker wrote it
        size_t cutAddress;             // bytes cut off the end of the address file
        int lane, alley, number, result;
    } cases[] = {
        {"as made", kKeep, kKeep, kKeep, 0, 0, 0, 14, 0},
        {"huge count", kKeep, 0x7FFFFFFF, kKeep, 0, 0, 0, 14, 99},
        {"tens of millions", kKeep, 40000000, kKeep, 0, 0, 0, 14, 99},
        {"one record more than the file", kKeep, 12, kKeep, 0, 0, 0, 14, 99},
        {"all records from the second on", kKeep, 11, 1, 0, 0, 0, 14, 99},
        {"the last record alone", kKeep, 1, 10, 0, 5, 2, 3, 0},
        {"first record past the file", kKeep, 1, 11, 0, 5, 2, 3, 99},
        {"huge first record", kKeep, 1, 0x7FFFFFFF, 0, 5, 2, 3, 99},
        {"negative count", kKeep, -1, kKeep, 0, 0, 0, 14, 99},
        {"most negative count", kKeep, INT32_MIN, kKeep, 0, 0, 0, 14, 99},
        {"zero count", kKeep, 0, kKeep, 0, 0, 0, 14, 99},
        {"negative first record", kKeep, kKeep, -1, 0, 0, 0, 14, 99},
        {"address file cut inside its last record", kKeep, kKeep, kKeep, 3, 0, 0, 14, 99},
        {"address file without its mark", kKeep, kKeep, kKeep, 11 * 56 + 2, 0, 0, 14, 99},
        {"huge road count in the index head", 0x7FFFFFFF, kKeep, kKeep, 0, 0, 0, 14, 0},
        {"zero road count in the index head", 0, kKeep, kKeep, 0, 0, 0, 14, 99},
    };
    const auto dir = maptest::CopyOfTiny("address_index");
    maptest::UseFolder(dir);
    const std::string index = dir + "/Address DB/Index_tpec.dat", address = dir + "/Address DB/Address_tpec.dat";
    const auto idxMade = maptest::ReadBytes(index), adrMade = maptest::ReadBytes(address);
    ASSERT_GE(idxMade.size(), 4u + 48u);
    // A 4-byte mark and 11 records of 56 bytes make 620 bytes. First record 10 with count 1 just
    // fits, while first 1 with count 11 would need a twelfth record. Cutting 11 * 56 + 2 bytes
    // leaves 2, less than the mark.
    ASSERT_EQ(adrMade.size(), 4u + 11 * 56u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the bytes as made, so damage does not add up from one case to the
        // next.
        auto idx = idxMade, adr = adrMade;
        if (c.roads != kKeep) navmap::WrU32(&idx[0], uint32_t(c.roads));
        // The cast keeps the low 32 bits, so -1 is stored as 0xFFFFFFFF and reads back as a
        // negative count.
        if (c.count != kKeep) navmap::WrU32(&idx[4 + 36], uint32_t(c.count));
        if (c.first != kKeep) navmap::WrU32(&idx[4 + 40], uint32_t(c.first));
        adr.resize(adr.size() - c.cutAddress);
        maptest::WriteBytes(index, idx);
        maptest::WriteBytes(address, adr);
        CAddressDB db;
        uint8_t result[16] = {};
        EXPECT_EQ(db.FindAddress(u"台北市", u"", u"中山路", c.lane, c.alley, c.number, result), c.result);
        // Holds for every case, the failing ones included: no claimed count may size the list
        // beyond what the file has.
        EXPECT_LE(db.GetRecords().size(), 11u);
        if (c.result == 99) {
            EXPECT_EQ(Utf8(db.FormatAddress(99, 0)), "Address can't be found from Database!");
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(Search, TerritoryMissing) {
    auto dir = maptest::CopyOfTiny("territory");
    std::filesystem::remove(dir + "/Territory.bin");
    std::filesystem::remove(dir + "/ZoneGridNum.tab");
    maptest::UseFolder(dir);
    // A second search object over the map the fixture has already opened; only the territory and
    // zone files are missing, and the constructor reports that.
    CZoneSearch z(GetAppFolder(), &map);
    ASSERT_FALSE(g_messages.empty());
    // rfind with position 0 tests for a prefix, so whatever follows these words in the message is
    // left open.
    EXPECT_EQ(g_messages.back().rfind("無法開啟", 0), 0u);
    int n = 1;
    EXPECT_EQ(z.GetCountyTowns(2, n), nullptr);
    std::vector<int> cells;
    EXPECT_EQ(z.GetTownCells(2100, cells), 0);
    int count = 0;
    z.SearchPlacesByKind(2, 6, -1, count, 2100, 0);
    EXPECT_EQ(count, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
