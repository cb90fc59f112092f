// The road network of the tiny set read back against the maker's answers.
#include <gtest/gtest.h>

#include <sstream>

#include "MapData.h"
#include "map_test_util.h"

namespace {

// Opens the tiny set afresh for each test. The folder has to be set before Open, and a failed Open
// keeps the test body from running.
class RoadNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        maptest::UseFolder(maptest::TinyDir());
        ASSERT_TRUE(map.Open());
    }
    CMapData map;
};

// Each answer is a list of words: cell and link in w[1] and w[2], plain attributes in w[3] to
// w[10], then one group of words for each side of the link, and the road name at the end.
TEST_F(RoadNetwork, EveryLinkMatchesTheMaker) {
    auto links = maptest::Answers("link");
    // Without this an empty answer list would let the loop pass with nothing compared.
    ASSERT_GT(links.size(), 30u);
    CNaviData& nd = map.GetNaviData();
    for (const auto& w : links) {
        int cell = std::stoi(w[1]), link = std::stoi(w[2]);
        SCOPED_TRACE("cell " + w[1] + " link " + w[2]);
        EXPECT_EQ(nd.GetRoadClass(cell, link), std::stoi(w[3]));
        EXPECT_EQ(nd.GetOneWay(cell, link), std::stoi(w[4]));
        EXPECT_EQ(nd.GetLinkForm(cell, link), std::stoi(w[5]));
        EXPECT_EQ(nd.GetRoadKind(cell, link), std::stoi(w[6]));
        EXPECT_EQ(nd.GetRoadNumber(cell, link), std::stoi(w[7]));
        EXPECT_EQ(nd.GetLinkZipCode(cell, link), std::stoi(w[8]));
        EXPECT_EQ(nd.GetLinkSpeedLimit(cell, link), std::stoi(w[9]));
        EXPECT_EQ(nd.GetLinkPointCount(cell, link), std::stoi(w[10]));
        // the two sides: "|step a:A:B ..."
        size_t i = 12;
        // A side starts with a word such as "|3", the step code, followed by entries such as
        // "5:0:1" (link, flag A, flag B). The next word that begins with '|' ends it, so i carries
        // over from the first side to the second.
        for (int end = 0; end < 2; ++end) {
            ASSERT_EQ(w[i][0], '|');
            int stepCode = std::stoi(w[i].substr(1));
            static const int cols = nd.GetColumnCount();
            // Step codes index this table: 0 stays in the cell, 1 and 4 go one row back or on, 2
            // and 3 one column back or on. With 28 columns, code 4 leads from cell 860 to 888 and
            // code 3 to 861.
            const int steps[5] = {0, -cols, -1, 1, cols};
            EXPECT_EQ(nd.GetEndCellDelta(cell, link, end), steps[stepCode]);
            ++i;
            int k = 0;
            NaviConnection conns[8];
            int n = nd.GetConnections(cell, link, end, conns);
            for (; i < w.size() && w[i][0] != '|'; ++i, ++k) {
                int l2, a, b;
                char c1, c2;
                std::istringstream in(w[i]);
                in >> l2 >> c1 >> a >> c2 >> b;
                EXPECT_EQ(nd.GetConnectedLink(cell, link, end, k), l2) << "entry " << k;
                EXPECT_EQ(nd.TestConnectionFlagA(cell, link, end, k), a) << "entry " << k;
                EXPECT_EQ(nd.TestConnectionFlagB(cell, link, end, k), b) << "entry " << k;
                EXPECT_EQ(map.TestConnectionFlagA(cell, link, end, k), a);
                // Stops before conns[k] is read beyond the n entries that GetConnections filled.
                ASSERT_LT(k, n);
                EXPECT_EQ(conns[k].link, l2);
                // The direction is the inverse of flag A: an entry with a = 1 has direction 0.
                EXPECT_EQ(conns[k].direction, 1 - a);
                // Only entry 1 of a side with a step lies in the neighbour cell. For cell 860 with
                // code 3 it is in 861, while the side's other entries stay in 860.
                EXPECT_EQ(conns[k].cell, (k == 1 && stepCode) ? cell + steps[stepCode] : cell);
            }
            // k now holds the number of entries the maker listed, so surplus entries fail here as
            // well as missing ones.
            EXPECT_EQ(nd.GetConnectionCount(cell, link, end), k);
            EXPECT_EQ(n, k);
        }
        // A closing "|" as the last word means that the road has no name.
        std::string name = w.back() == "|" ? "" : w.back();
        EXPECT_EQ(maptest::Utf8(nd.GetRoadName(cell, link)), name);
    }
}

TEST_F(RoadNetwork, GridDateAndFixedValues) {
    CNaviData& nd = map.GetNaviData();
    EXPECT_EQ(nd.GetColumnCount(), 28);
    EXPECT_EQ(nd.GetRowCount(), 38);
    // 28 columns times 38 rows.
    EXPECT_EQ(nd.GetCellCount(), 1064);
    EXPECT_EQ(nd.GetMapDate(), 20070305);
    EXPECT_EQ(nd.GetRecordSize(0, 1), 12);  // the header says 16
    int minX, minY;
    nd.GetBounds(minX, minY);
    // The bounds count in cells of 10000 units. Cells are numbered along x first, so one cell
    // further in x adds 1 and one cell further in y adds 28.
    EXPECT_EQ(map.CellOfPoint(POINT{minX * 10000, minY * 10000}), 0);
    EXPECT_EQ(map.CellOfPoint(POINT{minX * 10000 + 10000, minY * 10000}), 1);
    EXPECT_EQ(map.CellOfPoint(POINT{minX * 10000, minY * 10000 + 10000}), 28);
}

// The rectangles have top above bottom, as y grows upwards. In the second case x runs from column
// 0 to 3 (35000 / 10000) and y from row 0 to 2, giving 4 by 3. The third is one unit wide and high
// but straddles a border both ways, so it touches 2 by 2 cells.
TEST_F(RoadNetwork, CellSpansAndOffGridPoints) {
    int minX, minY;
    map.GetNaviData().GetBounds(minX, minY);
    const int x0 = minX * 10000, y0 = minY * 10000;
    struct Case {
        RECT r;
        int cols, rows;
    } cases[] = {
        {{x0 + 100, y0 + 900, x0 + 200, y0 + 100}, 1, 1},
        {{x0 + 100, y0 + 25000, x0 + 35000, y0 + 100}, 4, 3},
        {{x0 + 9999, y0 + 10000, x0 + 10000, y0 + 9999}, 2, 2},
    };
    for (const Case& c : cases) {
        int cols = 0, rows = 0;
        map.GetCellSpan(c.r, cols, rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(rows, c.rows);
    }
    // The far edges are already outside: x0 + 280000 would be column 28, and the last one is 27.
    // The final point lies in row 37, column 27, and 37 * 28 + 27 = 1063.
    EXPECT_EQ(map.CellOfPointChecked(POINT{x0 - 1, y0}), -1);
    EXPECT_EQ(map.CellOfPointChecked(POINT{x0 + 28 * 10000, y0}), -1);
    EXPECT_EQ(map.CellOfPointChecked(POINT{x0, y0 + 38 * 10000}), -1);
    EXPECT_EQ(map.CellOfPointChecked(POINT{x0 + 27 * 10000 + 5, y0 + 37 * 10000 + 5}), 1063);
}

TEST_F(RoadNetwork, TravelCostAndPointsOfAFreewayLink) {
    CNaviData& nd = map.GetNaviData();
    bool seen = false;
    for (const auto& w : maptest::Answers("link")) {
        int cell = std::stoi(w[1]), link = std::stoi(w[2]);
        // Class and limit come from the answers, the width from the accessor. The flag seen makes
        // sure that at least one link got through this filter.
        if (w[3] != "1" || w[9] != "100" || nd.GetLinkWidth(cell, link) != 4) continue;
        // class 1, width 4, limit 100: (110 x 60 + 100 x 40) / 360
        EXPECT_EQ(nd.GetLinkTravelCost(cell, link), 29);
        std::vector<POINT> pts;
        nd.GetLinkPoints(cell, link, pts);
        // These links have no shape points, so their two points must be the start and end nodes.
        ASSERT_EQ(pts.size(), 2u);
        POINT a = nd.GetNodePosition(cell, link, 0), b = nd.GetNodePosition(cell, link, 1);
        EXPECT_EQ(pts[0].x, a.x);
        EXPECT_EQ(pts[1].y, b.y);
        seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST_F(RoadNetwork, TravelCostAtTheNominalWidth) {
    CNaviData& nd = map.GetNaviData();
    int seen = 0;
    for (const auto& w : maptest::Answers("link")) {
        int cell = std::stoi(w[1]), link = std::stoi(w[2]);
        // class 5 at its nominal width 3 runs at the class speed 50
        if (w[3] != "5" || nd.GetLinkWidth(cell, link) != 3) continue;
        // Integer division drops the rest on both sides: with a limit of 50, 5000 / 360 gives 13.
        EXPECT_EQ(nd.GetLinkTravelCost(cell, link), (50 * 60 + nd.GetLinkSpeedLimit(cell, link) * 40) / 360);
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

TEST(FreewayGroups, ByRoadNumber) {
    // The pairs probe both ends of a range and the numbers next to it: 20 and 29 share group 1,
    // whereas 30 and 31 have a group each and 32 falls back to 0.
    const std::pair<int, int> cases[] = {{10, 0}, {11, 8}, {20, 1}, {29, 1}, {30, 2}, {31, 3}, {32, 0}, {40, 4},
                                         {49, 4}, {50, 5}, {59, 5}, {60, 0}, {80, 6}, {89, 6}, {100, 7}, {109, 7},
                                         {110, 0}, {0, 0}};
    for (auto [number, group] : cases) EXPECT_EQ(CFreewayPoi::GroupOfRoadNumber(number), group) << number;
}

TEST_F(RoadNetwork, AStepAcrossTheBorderReachesTheTwinNode) {
    CNaviData& nd = map.GetNaviData();
    int checked = 0;
    for (int cell = 0; cell < nd.GetCellCount(); ++cell)
        for (int link = 0; link < nd.GetLinkCount(cell); ++link)
            for (int end = 0; end < 2; ++end) {
                // An end without a step has no twin in another cell.
                if (nd.GetEndCellDelta(cell, link, end) == 0) continue;
                NaviConnection c[8];
                // Entry 1 is read next, so the side must hold at least two.
                ASSERT_GE(nd.GetConnections(cell, link, end, c), 2);
                POINT here = nd.GetNodePosition(cell, link, end);
                // A connected link touches this node with the end opposite to its direction:
                // direction 1 means end 0, its start, and direction 0 means end 1.
                POINT there = nd.GetNodePosition(c[1].cell, c[1].link, 1 - c[1].direction);
                EXPECT_EQ(here.x, there.x);
                EXPECT_EQ(here.y, there.y);
                EXPECT_EQ(nd.GetEndCell(cell, link, end), c[1].cell);
                ++checked;
            }
    EXPECT_GT(checked, 0);
}

TEST_F(RoadNetwork, OffGridAndMissingLinksAnswerNothing) {
    CNaviData& nd = map.GetNaviData();
    // -1 and 1064 lie just outside the grid and 5000 far beyond it. Even link 0 must answer
    // nothing there.
    for (int cell : {-1, 1064, 5000})
        for (int link : {-1, 0, 70000}) {
            EXPECT_EQ(nd.GetRoadClass(cell, link), 0);
            EXPECT_EQ(nd.GetConnectionFlags(cell, link, 0), 0u);
            EXPECT_EQ(nd.GetLinkPointCount(cell, link), 0);
            EXPECT_TRUE(nd.GetRoadName(cell, link).IsEmpty());
        }
    // Cell 0 is on the grid but has no roads, so its road block can't be loaded either.
    EXPECT_EQ(nd.GetLinkCount(0), 0);
    EXPECT_EQ(map.LoadBlock(0, 0, 1), -1);
}

// The readers of a whole cell, under one lock, answer as the accessors of one
// link do, on every link of the tiny set (links with and without shape points
// between their nodes) and of a copy where one link's point count was wiped;
// the road classes of a cell are known from the first load of its road block
// on, also after it was evicted.
TEST_F(RoadNetwork, CellReadersAnswerAsTheLinkAccessors) {
    // This has to come before any road data is read, because loading a road block is what makes a
    // cell's classes known.
    for (int cell = 0; cell < map.GetCellCount(); ++cell)
        EXPECT_EQ(map.GetNaviData().GetKnownRoadClasses(cell), 0) << cell;
    // These counters run on through both calls of check; they are not reset for the second map.
    int links = 0, withPool = 0, withoutCount = 0;
    std::vector<int> cells;  // of the tiny set, with roads
    auto check = [&](CMapData& m) {
        CNaviData& nd = m.GetNaviData();
        for (int cell = 0; cell < m.GetCellCount(); ++cell) {
            // Held for the whole cell, since roads is used until the end of this pass.
            CMapData::LockScope hold(&m);
            CNaviData::CellRoads roads;
            bool any = nd.GetCellRoads(cell, roads);
            EXPECT_EQ(any, nd.GetLinkCount(cell) > 0);
            EXPECT_EQ(roads.linkCount, nd.GetLinkCount(cell));
            if (!any) {
                EXPECT_EQ(nd.GetKnownRoadClasses(cell), 0) << "no road block, nothing learnt";
                continue;
            }
            // The second call must not add its cells again.
            if (&m == &map) cells.push_back(cell);
            // The expected mask starts with the known flag and gains one bit per class met: a
            // class 5 link sets bit 5, value 32. Comparing the whole mask also catches classes
            // that no link has.
            uint16_t classes = CNaviData::kClassesKnown;
            for (int link = 0; link < roads.linkCount; ++link, ++links) {
                SCOPED_TRACE("cell " + std::to_string(cell) + " link " + std::to_string(link));
                EXPECT_EQ(CNaviData::RoadClassOf(roads, link), nd.GetRoadClass(cell, link));
                EXPECT_EQ(CNaviData::LinkFormOf(roads, link), nd.GetLinkForm(cell, link));
                EXPECT_EQ(CNaviData::RoadKindOf(roads, link), nd.GetRoadKind(cell, link));
                EXPECT_EQ(CNaviData::RoadNameIdOf(roads, link), nd.GetRoadNameId(cell, link));
                EXPECT_EQ(nd.RoadNumberOf(roads, link), nd.GetRoadNumber(cell, link));
                EXPECT_EQ(maptest::Utf8(nd.DistrictNameOf(roads, link)), maptest::Utf8(nd.GetDistrictName(cell, link)));
                classes |= uint16_t(1u << nd.GetRoadClass(cell, link));
                // point by point; a link without a count has its start node twice
                const int count = nd.GetLinkPointCount(cell, link);
                withPool += count > 2;
                withoutCount += count == 0;
                std::vector<POINT> want, got, whole;
                // A count of 0 still asks for points 0 and 1, so the expected list never has fewer
                // than two.
                for (int k = 0; k < (count ? count : 2); ++k) want.push_back(nd.GetLinkPoint(cell, link, k));
                nd.LinkPointsOf(roads, link, got);
                nd.GetLinkPoints(cell, link, whole);
                ASSERT_EQ(got.size(), want.size());
                ASSERT_EQ(whole.size(), want.size());
                for (size_t k = 0; k < want.size(); ++k) {
                    EXPECT_TRUE(got[k].x == want[k].x && got[k].y == want[k].y) << "point " << k;
                    EXPECT_TRUE(whole[k].x == want[k].x && whole[k].y == want[k].y) << "point " << k;
                }
            }
            EXPECT_EQ(nd.GetKnownRoadClasses(cell), classes);
            std::vector<POINT> none;
            // The indexes just before the first link and just after the last one. They yield class
            // 0, name id 0xFFFF and no points.
            for (int link : {-1, roads.linkCount}) {
                EXPECT_EQ(CNaviData::RoadClassOf(roads, link), 0);
                EXPECT_EQ(CNaviData::RoadNameIdOf(roads, link), 0xFFFF);
                nd.LinkPointsOf(roads, link, none);
                EXPECT_TRUE(none.empty());
            }
        }
    };
    check(map);
    EXPECT_GT(links, 30);
    EXPECT_GT(withPool, 0);
    EXPECT_EQ(withoutCount, 0);
    // The eviction at the end needs a second cell whose roads can displace the first.
    ASSERT_GE(cells.size(), 2u);

    // The first road record of the first cell with roads loses its count.
    const std::string wiped = maptest::CopyOfTiny("nocount");
    std::vector<uint8_t> f = maptest::ReadBytes(wiped + "/MapData.dat");
    // The file begins with one 4-byte block offset per cell; the entry for cell 860 would be at
    // byte 3440.
    const uint32_t off = navmap::RdU32(&f[size_t(cells[0]) * 4]);
    const size_t rec = off + navmap::RdU32(&f[off + 8]);  // level 0, layer 1
    // The point count takes up byte 6 and the low half of byte 7; the high half is kept as it was.
    f[rec + 6] = 0;
    f[rec + 7] &= 0xF0;
    maptest::WriteBytes(wiped + "/MapData.dat", f);
    CMapData wipedMap;
    maptest::UseFolder(wiped);
    ASSERT_TRUE(wipedMap.Open());
    check(wipedMap);
    // Exactly the wiped link is counted, as the first pass left this at 0.
    EXPECT_EQ(withoutCount, 1);
    // The folder setting outlives the map, so it is put back before the next one is opened.
    maptest::UseFolder(maptest::TinyDir());

    // Evicted road data: the classes stay known.
    CMapData small;
    ASSERT_TRUE(small.Open());
    CNaviData& sn = small.GetNaviData();
    ASSERT_GT(sn.GetLinkCount(cells[0]), 0);
    // With the budget equal to what is already in use, each further road block needs room that
    // older blocks must give up.
    small.SetHeapBudget(small.GetHeap().Used());
    // Loads the roads of other cells until the block of the first is gone. If the cells run out
    // before that, the next assertion fails.
    for (size_t i = 1; i < cells.size() && small.GetBlock(cells[0], 0, 1); ++i) sn.GetLinkCount(cells[i]);
    ASSERT_EQ(small.GetBlock(cells[0], 0, 1), nullptr);
    EXPECT_FALSE(sn.IsRoadBlockLoaded(cells[0]));
    // The fixture's map learnt its classes in the first check and serves as the reference.
    EXPECT_EQ(sn.GetKnownRoadClasses(cells[0]), map.GetNaviData().GetKnownRoadClasses(cells[0]));
}

}  // namespace
