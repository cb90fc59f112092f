// The demo set the device tree gets: made here into a temporary folder and
// checked as a whole (every connection meets its link at the same node, the
// searches find the real towns).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "AddressDB.h"
#include "NetCheck.h"
#include "ZoneSearch.h"
#include "base/ce_text.h"
#include "map_test_util.h"

namespace {

class DemoSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { made = maptest::MakeSet("demo", dir); }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
    void SetUp() override {
        ASSERT_TRUE(made);
        maptest::UseFolder(dir);
        ASSERT_TRUE(map.Open());
    }
    static std::string dir;
    static bool made;
    CMapData map;
};
std::string DemoSet::dir;
bool DemoSet::made = false;

TEST_F(DemoSet, ConnectionsMeetAtTheirNodes) {
    CNaviData& nd = map.GetNaviData();
    long links = 0, bad = 0, steps = 0;
    for (int c = 0; c < nd.GetCellCount(); ++c) {
        int n = nd.GetLinkCount(c);
        links += n;
        for (int k = 0; k < n; ++k)
            for (int e = 0; e < 2; ++e) {
                NaviConnection con[8];
                int m = nd.GetConnections(c, k, e, con);
                POINT p = nd.GetNodePosition(c, k, e);
                steps += nd.GetEndCellDelta(c, k, e) != 0;
                for (int i = 0; i < m; ++i) {
                    POINT q = nd.GetNodePosition(con[i].cell, con[i].link, 1 - con[i].direction);
                    bad += q.x != p.x || q.y != p.y;
                }
            }
    }
    EXPECT_GT(links, 15000);
    EXPECT_GT(steps, 100);
    EXPECT_EQ(bad, 0);
    EXPECT_LE(map.GetHeap().Peak(), CMapData::kHeapBudget);

    // driving by the turn flags from one street reaches nearly every link
    std::set<std::tuple<int, int, int>> seen;
    std::set<std::pair<int, int>> links2;
    std::vector<std::tuple<int, int, int>> stack;
    int start = -1;
    for (int c = 0; c < nd.GetCellCount() && start < 0; ++c)
        if (nd.GetLinkCount(c) > 100) start = c;
    ASSERT_GE(start, 0);
    stack.push_back({start, 0, 1});
    stack.push_back({start, 0, 0});
    while (!stack.empty()) {
        auto [c, l, dir] = stack.back();
        stack.pop_back();
        links2.insert({c, l});
        int end = dir == 1 ? 1 : 0;
        NaviConnection con[8];
        int m = nd.GetConnections(c, l, end, con);
        for (int i = 0; i < m; ++i)
            if (nd.TestConnectionFlagB(c, l, end, i) && seen.insert({con[i].cell, con[i].link, con[i].direction}).second)
                stack.push_back({con[i].cell, con[i].link, con[i].direction});
    }
    EXPECT_GT(double(links2.size()), 0.99 * double(links));
}

// Read back whole through the readers: no connection dangles or is one-sided,
// and nearly every link end lies in one strongly connected part.
TEST_F(DemoSet, NetworkIsSound) {
    mapcheck::NetCheckReport r;
    mapcheck::CheckNetwork(map, r);
    EXPECT_EQ(r.Faults(), 0) << mapcheck::FormatReport(r);
    EXPECT_GT(r.links, 15000);
    EXPECT_GE(r.ShareFree(), 0.95);
    EXPECT_GE(r.ShareTurns(), 0.95);
    EXPECT_LE(r.largestTurns, r.largestFree);
}

// With every link made one-way from its start (streets run south to north and
// west to east) no way leads back: the strongly connected part falls apart,
// while the connections themselves stay sound.
TEST_F(DemoSet, CheckerSeesOneWayStreetsSplitTheNetwork) {
    std::string copy = dir + "_oneway";
    std::filesystem::remove_all(copy);
    std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive);
    std::vector<uint8_t> navi = maptest::ReadBytes(copy + "/NaviData.dat");
    CNaviData& nd = map.GetNaviData();
    auto rd32 = [&](size_t at) {
        return uint32_t(navi[at]) | uint32_t(navi[at + 1]) << 8 | uint32_t(navi[at + 2]) << 16 |
               uint32_t(navi[at + 3]) << 24;
    };
    for (int c = 0; c < nd.GetCellCount(); ++c) {
        size_t block = rd32(56 + size_t(c) * 4);
        if (block == 0) continue;
        for (uint32_t k = 0, n = rd32(block); k < n; ++k) {
            size_t w1 = block + 8 + size_t(k) * 16 + 4;
            navi[w1 + 3] = uint8_t((navi[w1 + 3] & ~0x06) | 0x02);  // direction bits 25-26 = 1
        }
    }
    maptest::WriteBytes(copy + "/NaviData.dat", navi);
    maptest::UseFolder(copy);
    CMapData damaged;
    ASSERT_TRUE(damaged.Open());
    mapcheck::NetCheckReport r;
    mapcheck::CheckNetwork(damaged, r);
    std::filesystem::remove_all(copy);
    EXPECT_EQ(r.Faults(), 0);
    EXPECT_EQ(r.travelStates, r.links);
    EXPECT_LT(r.ShareFree(), 0.05);
}

TEST_F(DemoSet, RealTownsStreetsAndAddresses) {
    CZoneSearch z(GetAppFolder(), &map);
    int n = 0;
    const TerritoryTown* towns = z.GetCountyTowns(2, n);  // 台北市
    ASSERT_EQ(n, 12);
    EXPECT_EQ(maptest::Utf8(Big5ToString(towns[0].name)), "中正區");
    EXPECT_EQ(towns[0].code, 2100);
    int count = 0;
    PlaceRecord* roads = z.ListTownRoads(2, 2100, count);
    ASSERT_GT(count, 5);
    bool zhongshan = false;
    for (int i = 0; i < count; ++i) zhongshan = zhongshan || maptest::Utf8(Big5ToString(roads[i].name)) == "中山路";
    EXPECT_TRUE(zhongshan);
    int flag = 0;
    count = 0;
    z.SearchByKeyword(u"101", 0, false, count, flag, 100);
    EXPECT_GE(count, 1);
    CAddressDB db;
    uint8_t result[16];
    EXPECT_EQ(db.FindAddress(u"台北市", u"中正區", u"中山路", 0, 0, 15, result), 0);
    EXPECT_EQ(maptest::Utf8(db.FormatAddress(0, 0)), "台北市中正區中山路15號");
    EXPECT_EQ(db.FindAddress(u"台北市", u"中正區", u"中山路", 5, 3, 4, result), 0);
    EXPECT_EQ(maptest::Utf8(db.FormatAddress(0, 0)), "台北市中正區中山路5巷3弄4號");
    // freeway 1 has its interchanges, tolls and rest areas
    int fw = 0;
    CNaviData& nd = map.GetNaviData();
    for (int c = 0; c < nd.GetCellCount(); ++c)
        for (int k = 0; k < nd.GetLinkCount(c); ++k) {
            int cnt, known, g, d;
            if (nd.GetRoadNumber(c, k) == 10 && map.FindFacility(c, k, cnt, known, g, d) && cnt > 0) ++fw;
        }
    EXPECT_GT(fw, 50);
    // the carriageways run on: a freeway link's end meets the next freeway link
    int joined = 0;
    for (int c = 0; c < nd.GetCellCount(); ++c)
        for (int k = 0; k < nd.GetLinkCount(c); ++k) {
            if (nd.GetRoadKind(c, k) != 2 || nd.GetRoadClass(c, k) != 1) continue;
            NaviConnection con[8];
            int m = nd.GetConnections(c, k, 1, con);
            for (int i = 1; i < m; ++i)
                if (nd.GetRoadKind(con[i].cell, con[i].link) == 2 && nd.TestConnectionFlagB(c, k, 1, i)) {
                    ++joined;
                    break;
                }
        }
    EXPECT_GT(joined, 200);
}

}  // namespace
