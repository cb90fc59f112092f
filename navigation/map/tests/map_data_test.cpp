// Block cache, names, points, facilities and cameras of the tiny set, and
// damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "MapData.h"
#include "base/ce_text.h"
#include "map_test_util.h"

namespace {

using maptest::Utf8;

// Checks CMapData's block cache and record readers against the tiny set, with expected values
// taken either from the word lists of maptest::Answers or written out here. The MapDb tests each
// open their own database, so read counters, heap use and loaded blocks start afresh. The Damaged
// tests work on a copy of the set, break its files and walk the readers over what is left. A
// hand-built name table covers the front coding, and the last two tests compare answers given
// through a tiny heap, from one thread and from two.
class MapDb : public ::testing::Test {
protected:
    // Open takes no path, so the folder has to be chosen first. If the opening fails, the fatal
    // assertion keeps the test body from running.
    void SetUp() override {
        maptest::UseFolder(maptest::TinyDir());
        ASSERT_TRUE(map.Open());
        cell = FindCellWithPoints();
    }
    // Decides from GetBlockCount, which leaves the points block unloaded;
    // BlockLoadsOnceAndEmptyCellsAnswerNothing relies on that when it expects the first LoadBlock
    // of this cell to raise the read counter by one. The answer is -1 when no cell has eight
    // points, which is why tests assert cell >= 0 before using it.
    int FindCellWithPoints() {
        for (int c = 0; c < map.GetCellCount(); ++c)
            if (map.GetBlockCount(c, 0, 5) >= 8) return c;
        return -1;
    }
    // Goes through GetRecordCount, which brings the points block in. For a cell without points
    // that count is -1, so the loop does not run and the answer is -1; of two points with one name
    // the first is found.
    int FindPoint(int c, const char* name) {
        for (int i = 0; i < map.GetRecordCount(c, 5); ++i)
            if (Utf8(map.GetPointName(c, i)) == name) return i;
        return -1;
    }
    CMapData map;
    int cell = -1;
};

TEST_F(MapDb, NamesMatchTheMaker) {
    CNaviData& nd = map.GetNaviData();
    for (const auto& w : maptest::Answers("roadname"))
        EXPECT_EQ(Utf8(nd.GetRoadNameById(uint32_t(std::stoi(w[1])))), w[2]);
    char buf[64];
    for (const auto& w : maptest::Answers("placename")) {
        map.GetPlaceNameTable().BuildName(uint32_t(std::stoi(w[1])), buf, sizeof buf);
        EXPECT_EQ(Utf8(Big5ToString(buf)), w[2]);
    }
    // An id past the end of the table gives length 0.
    EXPECT_EQ(map.GetPlaceNameTable().BuildName(100000, buf, sizeof buf), 0u);
}

TEST_F(MapDb, BlockLoadsOnceAndEmptyCellsAnswerNothing) {
    ASSERT_GE(cell, 0);
    // The counters are compared as differences: of two loads of one block, the first adds one read
    // and one loaded block, the second adds neither.
    uint64_t reads = map.GetBlockReads();
    size_t keys = map.GetLoadedBlockCount();
    EXPECT_EQ(map.LoadBlock(cell, 0, 5), 0);
    EXPECT_EQ(map.LoadBlock(cell, 0, 5), 0);
    EXPECT_EQ(map.GetBlockReads(), reads + 1);
    EXPECT_EQ(map.GetLoadedBlockCount(), keys + 1);
    EXPECT_NE(map.GetBlock(cell, 0, 5), nullptr);
    // cell 0 is empty; its accessors answer -1, 0 or nothing
    EXPECT_EQ(map.LoadBlock(0, 0, 5), -1);
    // The two counts differ for an absent block: GetBlockCount answers 0, GetRecordCount answers
    // -1.
    EXPECT_EQ(map.GetBlockCount(0, 0, 5), 0);
    EXPECT_EQ(map.GetRecordCount(0, 5), -1);
    EXPECT_TRUE(map.GetPointName(0, 0).IsEmpty());
    EXPECT_TRUE(map.GetPointPhone(0, 0).IsEmpty());
    // Cell numbers below and beyond the grid are refused like an empty cell.
    EXPECT_EQ(map.LoadBlock(-1, 0, 1), -1);
    EXPECT_EQ(map.LoadBlock(99999, 0, 1), -1);
    // a layer without a block answers -1 every time
    ASSERT_EQ(map.GetBlockCount(cell, 1, 5), 0);  // points have no shape pool
    EXPECT_EQ(map.LoadBlock(cell, 1, 5), -1);
    EXPECT_EQ(map.LoadBlock(cell, 1, 5), -1);
}

// Opening an open database again frees what it had loaded (the blocks, the
// road blocks, the freeway index entries) and loads each block anew, once.
TEST_F(MapDb, OpeningAgainStartsFromAnEmptyHeap) {
    ASSERT_GE(cell, 0);
    ASSERT_EQ(map.LoadBlock(cell, 0, 1), 0);
    ASSERT_EQ(map.LoadBlock(cell, 0, 5), 0);
    ASSERT_GT(map.GetHeap().Used(), 0u);
    // Taken before the second opening, so that the same cell can be compared after its road data
    // has been read again.
    const int links = map.GetNaviData().GetLinkCount(cell);
    ASSERT_TRUE(map.Open());
    EXPECT_EQ(map.GetHeap().Used(), 0u);
    EXPECT_EQ(map.GetLoadedBlockCount(), 0u);
    EXPECT_EQ(map.GetBlock(cell, 0, 5), nullptr);
    EXPECT_EQ(map.LoadBlock(cell, 0, 5), 0);
    EXPECT_EQ(map.LoadBlock(cell, 0, 5), 0);
    EXPECT_EQ(map.GetLoadedBlockCount(), 1u);
    // GetLinkCount loads the road block on demand, so the loaded count goes from 1, the points
    // block, to 2 on the next line.
    EXPECT_EQ(map.GetNaviData().GetLinkCount(cell), links);
    EXPECT_EQ(map.GetLoadedBlockCount(), 2u);
}

// The road layer of the cell goes in first and its points second. With the budget lowered to
// exactly what is in use, the road layer of another cell can come in only if something goes, and
// that must be the first loaded block. The parsed road data has to leave along with its block, and
// a later reader call has to bring both back.
TEST_F(MapDb, EvictionIsFirstInFirstOutAndTakesTheRoadBlock) {
    ASSERT_GE(cell, 0);
    CNaviData& nd = map.GetNaviData();
    // the road layer first, then two more blocks of other cells
    ASSERT_EQ(map.LoadBlock(cell, 0, 1), 0);
    // Loading layer 1 through LoadBlock also makes the road data ready for CNaviData; the eviction
    // further down is checked through the same flag.
    ASSERT_TRUE(nd.IsRoadBlockLoaded(cell));
    int other = -1;
    for (int c = 0; c < map.GetCellCount() && other < 0; ++c)
        if (c != cell && map.GetBlockCount(c, 0, 1) > 0) other = c;
    ASSERT_GE(other, 0);
    ASSERT_EQ(map.LoadBlock(cell, 0, 5), 0);
    const size_t used = map.GetHeap().Used();
    map.SetHeapBudget(used);  // nothing more fits without eviction
    ASSERT_EQ(map.LoadBlock(other, 0, 1), 0);
    EXPECT_EQ(map.GetBlock(cell, 0, 1), nullptr);  // the oldest went first
    EXPECT_FALSE(nd.IsRoadBlockLoaded(cell));
    EXPECT_LE(map.GetHeap().Used(), used);
    // the evicted road data comes back on the next access
    EXPECT_GT(nd.GetLinkCount(cell), 0);
    EXPECT_TRUE(nd.IsRoadBlockLoaded(cell));
    EXPECT_LE(map.GetHeap().Peak(), CMapData::kHeapBudget);
}

// Through a heap that holds the road data of two cells at a time, every load
// of a road layer reads its block once, however many blocks have to go
// before it fits, and the first loaded still goes first.
TEST_F(MapDb, ALoadIntoAFullHeapReadsItsBlockOnce) {
    std::vector<int> cells;
    for (int c = 0; c < map.GetCellCount(); ++c)
        if (map.GetBlockCount(c, 0, 1) > 0) cells.push_back(c);
    ASSERT_GE(cells.size(), 4u);
    std::vector<size_t> sizes;
    for (int c : cells) {
        // A database of its own for each cell, so that the heap use afterwards is that of this one
        // cell's road data.
        CMapData one;
        ASSERT_TRUE(one.Open());
        one.GetNaviData().GetLinkCount(c);
        sizes.push_back(one.GetHeap().Used());
    }
    // Sorting through reverse iterators puts the largest first, so sizes[0] + sizes[1] is enough
    // for any pair of cells.
    std::sort(sizes.rbegin(), sizes.rend());
    CMapData small;
    small.SetHeapBudget(sizes[0] + sizes[1]);  // any two cells
    ASSERT_TRUE(small.Open());
    // Small blocks first, so that a road layer makes room one small block
    // at a time.
    for (int c = 0; c < small.GetCellCount(); ++c)
        for (int layer : {0, 2, 3, 5, 6})
            for (int level = 0; level < 2; ++level) small.LoadBlock(c, level, layer);
    // Makes sure the heap starts out crowded with small blocks; otherwise a road layer would not
    // have to evict several of them before it fits.
    ASSERT_GT(small.GetLoadedBlockCount(), 2 * cells.size());
    int evictedFirst = 0;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < cells.size(); ++i) {
            const int c = cells[i];
            // A cell whose road layer is still loaded would add no read, so it is passed over.
            if (small.GetBlock(c, 0, 1)) continue;
            const uint64_t before = small.GetBlockReads();
            ASSERT_EQ(small.LoadBlock(c, 0, 1), 0);
            // One read even when several evictions were needed: making room must not start the
            // reading over again.
            EXPECT_EQ(small.GetBlockReads(), before + 1) << "cell " << c;
            EXPECT_TRUE(small.GetNaviData().IsRoadBlockLoaded(c));
            // the cell loaded just before this one is still there
            if (i > 0 && small.GetBlock(cells[i - 1], 0, 1) == nullptr) ++evictedFirst;
        }
    // The budget holds any two cells, so loading one cell must leave the one before it in the list
    // in place. A count above 0 would mean that a recent block went ahead of older ones.
    EXPECT_EQ(evictedFirst, 0);
    // More than two blocks per road cell were loaded at the start; fewer than one per road cell
    // remain, so the small ones did make way.
    EXPECT_LT(small.GetLoadedBlockCount(), cells.size());
    EXPECT_LE(small.GetHeap().Peak(), small.GetHeap().Budget());
}

// Opening succeeds even with 64 bytes, since the heap budget bears on the blocks and not on the
// opening. Each reader then reports the refusal in its own way: LoadBlock and GetRecordCount with
// -1, GetLinkCount with 0.
TEST_F(MapDb, AHeapTooSmallForAnyBlockFails) {
    CMapData small;
    small.SetHeapBudget(64);
    ASSERT_TRUE(small.Open());
    EXPECT_EQ(small.LoadBlock(cell, 0, 5), -1);
    EXPECT_EQ(small.GetRecordCount(cell, 5), -1);
    EXPECT_EQ(small.GetNaviData().GetLinkCount(cell), 0);
    // the blocks were refused for the budget, not for the file: they load
    // once the budget grows
    small.SetHeapBudget(size_t(1) << 20);
    EXPECT_EQ(small.LoadBlock(cell, 0, 5), 0);
    // Compared with the fixture's database, which has its normal budget, to show that the earlier
    // refusals left no lasting mark on the block.
    EXPECT_EQ(small.GetRecordCount(cell, 5), map.GetRecordCount(cell, 5));
    EXPECT_EQ(small.GetNaviData().GetLinkCount(cell), map.GetNaviData().GetLinkCount(cell));
}

TEST_F(MapDb, PointFields) {
    ASSERT_GE(cell, 0);
    int i = FindPoint(cell, "中正餐廳");
    ASSERT_GE(i, 0);
    // The stored code 6001 also comes back split up, as class 6 and detail 1.
    EXPECT_EQ(map.GetPointCode(cell, i), 6001);
    EXPECT_EQ(map.GetPointClass(cell, i), 6);
    EXPECT_EQ(map.GetPointDetail(cell, i), 1);
    EXPECT_EQ(map.GetPointTown(cell, i), 2100);
    EXPECT_EQ(Utf8(map.GetPointPhone(cell, i)), "02-23456789");
    EXPECT_EQ(Utf8(map.GetPointAddress(cell, i)), "中山路1號");
    int school = FindPoint(cell, "中正國小");
    ASSERT_GE(school, 0);
    EXPECT_TRUE(map.GetPointAddress(cell, school).IsEmpty());  // address word out of range
    // The position is in map coordinates, not relative to the cell, so it must lead back to the
    // cell it was read from.
    POINT p = map.GetPointPosition(cell, i);
    EXPECT_EQ(map.CellOfPoint(p), cell);
}

TEST_F(MapDb, AreasShapesAndBounds) {
    ASSERT_GE(cell, 0);
    std::vector<POINT> pts;
    map.GetShapePoints(cell, 0, 0, pts);
    ASSERT_EQ(pts.size(), 4u);
    POINT lo, hi;
    // The cell is the second argument here, whereas GetShapePoints takes it first. The box is
    // checked against corners 0 and 1 of the outline read just above.
    ASSERT_TRUE(map.GetRecordBounds(0, cell, 0, lo, hi));
    EXPECT_LE(lo.x, pts[0].x);
    EXPECT_GE(hi.x, pts[1].x);
    map.GetShapePoints(cell, 1, 0, pts);
    EXPECT_TRUE(pts.empty());  // roads go through GetLinkPoints
    map.GetShapePoints(cell, 4, 0, pts);
    EXPECT_EQ(pts.size(), 4u);
    // An area without a name still takes up an index, so the fourth entry of the names below is an
    // empty string and the attributes stay in step with them.
    int n = map.GetRecordCount(cell, 6);
    ASSERT_EQ(n, 4);
    std::vector<std::string> names;
    std::vector<int> attrs;
    for (int k = 0; k < n; ++k) {
        names.push_back(Utf8(map.GetAreaName(cell, k)));
        attrs.push_back(map.GetAreaAttribute(cell, k));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"大安森林公園", "中正國小", "里民活動中心", ""}));
    EXPECT_EQ(attrs, (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(MapDb, FreewayFacilitiesAhead) {
    CNaviData& nd = map.GetNaviData();
    struct Seen {
        int index, dir, count;
        std::vector<std::string> names;
    };
    std::vector<Seen> seen;
    int pastGroup = 0;
    for (int c = 0; c < nd.GetCellCount(); ++c)
        for (int l = 0; l < nd.GetLinkCount(c); ++l) {
            // Facilities are looked up for links of class 1 and kind 2, the freeway main line; the
            // others are passed over.
            if (nd.GetRoadClass(c, l) != 1 || nd.GetRoadKind(c, l) != 2) continue;
            int count, known, group, dir;
            const FacilityRecord* r = map.FindFacility(c, l, count, known, group, dir);
            if (nd.GetRoadNumber(c, l) == 30) {  // index 9 in a group of 1
                EXPECT_EQ(r, nullptr);
                EXPECT_EQ(count, -1);
                ++pastGroup;
                continue;
            }
            // A main line link may have no facility entry; that is not a failure here, as the two
            // flags at the end require the interesting walks to turn up.
            if (!r) continue;
            Seen s{0, dir, count, {}};
            for (int k = 0; k < count; ++k) s.names.push_back(Utf8(Big5ToString(r[k].name)));
            seen.push_back(s);
        }
    EXPECT_EQ(pastGroup, 1);
    bool down1 = false, up1 = false;
    for (const Seen& s : seen) {
        // Direction 0 walks down the records and direction 1 walks up them. The service areas
        // marked for one direction must drop out of the other: no name with 南下 may appear in
        // direction 0, and the full upward list holds 丙服務區(南下) but not 乙服務區(北上).
        if (s.dir == 0 && s.names.size() == 2 && s.names[0] == "甲交流道" && s.names[1] == "起點") down1 = true;
        if (s.dir == 1 && s.names.size() == 4 && s.names[0] == "乙服務區(北上)") ADD_FAILURE() << "北上 shown southbound";
        if (s.dir == 1 && !s.names.empty() && s.names[0] == "甲交流道") {
            EXPECT_EQ(s.names, (std::vector<std::string>{"甲交流道", "丙服務區(南下)", "丁收費站", "戊交流道"}));
            up1 = true;
        }
        for (const auto& n : s.names)
            if (s.dir == 0) {
                EXPECT_EQ(n.find("南下"), std::string::npos);
            }
    }
    EXPECT_TRUE(down1);  // index 1, direction 0: records 1 and 0
    EXPECT_TRUE(up1);
}

// The links of each road number, class and kind of the answers ("shield"
// lines: every number the set carries in "RoadNum.tab"), as the readers give
// them back.
std::vector<std::pair<int, int>> LinksOf(CNaviData& nd, int number, int cls, int kind) {
    std::vector<std::pair<int, int>> out;
    for (int c = 0; c < nd.GetCellCount(); ++c)
        for (int l = 0; l < nd.GetLinkCount(c); ++l)
            if (nd.GetRoadNumber(c, l) == number && nd.GetRoadClass(c, l) == cls && nd.GetRoadKind(c, l) == kind)
                out.push_back({c, l});
    return out;
}

TEST_F(MapDb, EveryRoadNumberClassAndKindIsRead) {
    CNaviData& nd = map.GetNaviData();
    auto cases = maptest::Answers("shield");
    ASSERT_GE(cases.size(), 15u);
    std::set<int> numbers;
    for (const auto& w : cases) {
        SCOPED_TRACE(w[1] + " class " + w[2] + " kind " + w[3]);
        EXPECT_FALSE(LinksOf(nd, std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])).empty());
        numbers.insert(std::stoi(w[1]));
    }
    // Checks the answers themselves: if one of these numbers were missing from the list, the loop
    // above would pass without having tried it.
    for (int n : {10, 11, 20, 30, 31, 40, 45, 50, 80, 90, 100, 1011, 1061}) EXPECT_EQ(numbers.count(n), 1u) << n;
}

// "facilities NUMBER CLASS KIND GROUP DIRECTION NAMES..." or "... -": the
// walk over the facility group of the link's road number, or nothing for a
// link that is not the freeway main line whatever its index entry says.
TEST_F(MapDb, FacilitiesByRoadNumberGroup) {
    CNaviData& nd = map.GetNaviData();
    auto cases = maptest::Answers("facilities");
    ASSERT_GE(cases.size(), 10u);
    std::set<int> groups;
    for (const auto& w : cases) {
        SCOPED_TRACE(w[1] + " class " + w[2] + " kind " + w[3]);
        auto links = LinksOf(nd, std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]));
        // Number, class and kind together must pick out exactly one link, or links[0] would be an
        // arbitrary choice.
        ASSERT_EQ(links.size(), 1u);
        auto [c, l] = links[0];
        // The starting values differ from the expected answers, so an output that FindFacility
        // leaves untouched shows up: count and known must change from 7 to -1 on a "-" line.
        int count = 7, known = 7, group = -1, dir = -1;
        const FacilityRecord* r = map.FindFacility(c, l, count, known, group, dir);
        if (w[4] == "-") {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(count, -1);
            EXPECT_EQ(known, -1);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(group, std::stoi(w[4]));
        EXPECT_EQ(dir, std::stoi(w[5]));
        EXPECT_EQ(known, -1);
        // Word 0 is the keyword, words 1 to 3 name the link, 4 and 5 are group and direction, so
        // the facility names begin at word 6, in walking order.
        std::vector<std::string> names, want(w.begin() + 6, w.end());
        for (int k = 0; k < count; ++k) names.push_back(Utf8(Big5ToString(r[k].name)));
        EXPECT_EQ(names, want);
        groups.insert(group);
    }
    // Requires walks in several groups; with a single group, a lookup that ignored the road number
    // could still pass.
    EXPECT_EQ(groups, (std::set<int>{1, 3, 8}));
}

// "emptyblock CELL LEVEL LAYER": a header entry with an offset but a count of
// 0 answers exactly as a block that is not there (offset -1), reads nothing
// and takes no heap; the cell's other blocks still load.
TEST_F(MapDb, ABlockWithAnOffsetButNoRecords) {
    auto e = maptest::Answers("emptyblock");
    ASSERT_EQ(e.size(), 1u);
    const int c = std::stoi(e[0][1]), level = std::stoi(e[0][2]), layer = std::stoi(e[0][3]);
    // The point readers at the end work on layer 5, so the prepared block has to be that one.
    ASSERT_EQ(level, 0);
    ASSERT_EQ(layer, 5);
    // The cell has roads, so it is not simply an empty cell. This call also loads its road data,
    // which is why the counters are taken after it: what they show next comes from the refused
    // loads alone.
    ASSERT_GT(map.GetNaviData().GetLinkCount(c), 0);
    const uint64_t reads = map.GetBlockReads();
    const size_t used = map.GetHeap().Used(), keys = map.GetLoadedBlockCount();
    struct Case {
        const char* what;
        int cell, level, layer;
    } cases[] = {{"offset, count 0", c, level, layer}, {"no block in that cell", c, 1, 6}, {"no block at all", c, 0, 6}};
    ASSERT_EQ(map.GetBlockCount(c, 0, 6), 0);  // the cell has no named areas
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(map.GetBlockCount(k.cell, k.level, k.layer), 0);
        EXPECT_EQ(map.LoadBlock(k.cell, k.level, k.layer), -1);
        EXPECT_EQ(map.LoadBlock(k.cell, k.level, k.layer), -1);
        EXPECT_EQ(map.GetBlock(k.cell, k.level, k.layer), nullptr);
        // GetRecordCount takes no level, so the case at level 1 has nothing to compare with it.
        if (k.level == 0) {
            EXPECT_EQ(map.GetRecordCount(k.cell, k.layer), -1);
        }
    }
    EXPECT_EQ(map.GetBlockReads(), reads);
    EXPECT_EQ(map.GetHeap().Used(), used);
    EXPECT_EQ(map.GetLoadedBlockCount(), keys);
    // With no record to read, the text is empty, the name id is 0xFFFF and the town is 0.
    EXPECT_TRUE(map.GetPointName(c, 0).IsEmpty());
    EXPECT_EQ(map.GetPointNameId(c, 0), 0xFFFF);
    EXPECT_EQ(map.GetPointTown(c, 0), 0);
    EXPECT_EQ(map.LoadBlock(c, 0, 1), 0);  // the road layer of that cell
    EXPECT_EQ(map.GetRecordCount(c, 1), map.GetNaviData().GetLinkCount(c));
}

// "landmark INDEX NAME": each of the twelve is one point of class 9 whose
// name comes back whole from the front-coded place names.
TEST_F(MapDb, TheTwelveLandmarks) {
    auto marks = maptest::Answers("landmark");
    ASSERT_EQ(marks.size(), 12u);
    std::map<std::string, int> found;
    // For a cell without points GetRecordCount gives -1 and the inner loop is skipped.
    for (int c = 0; c < map.GetCellCount(); ++c)
        for (int i = 0; i < map.GetRecordCount(c, 5); ++i)
            if (map.GetPointCode(c, i) == 9001) ++found[Utf8(map.GetPointName(c, i))];
    for (size_t k = 0; k < marks.size(); ++k) {
        EXPECT_EQ(marks[k][1], std::to_string(k));
        EXPECT_EQ(found[marks[k][2]], 1) << marks[k][2];
    }
    // Looking up a missing name with found[] would add it with count 0 and fail above; a further
    // name with code 9001 would push the size past twelve. Together the checks allow exactly the
    // listed names, each once.
    EXPECT_EQ(found.size(), 12u);
}

// Offers the links of class 1, whatever their kind, and expects the list to stop at five; the
// clearing before and after shows that the count starts from nothing and returns to it.
TEST_F(MapDb, FacilityPointsHoldFive) {
    CNaviData& nd = map.GetNaviData();
    map.ClearFacilityPoints();
    for (int c = 0; c < nd.GetCellCount(); ++c)
        for (int l = 0; l < nd.GetLinkCount(c); ++l)
            if (nd.GetRoadClass(c, l) == 1) map.AddFacilityPoint(c, l);
    EXPECT_EQ(map.GetFacilityPointCount(), 5u);
    map.ClearFacilityPoints();
    EXPECT_EQ(map.GetFacilityPointCount(), 0u);
}

TEST_F(MapDb, SpeedCameras) {
    ASSERT_GE(cell, 0);
    EXPECT_EQ(map.GetCameraCount(cell), 2);
    SpeedCamera c = map.GetCamera(cell, 1);
    EXPECT_EQ(Utf8(Big5ToString(c.text)), "測速照相二");
    EXPECT_EQ(c.extra, 60);
    // The cell has two cameras, so index 2 is one past the end and gives a record of zeros instead
    // of the last camera.
    SpeedCamera none = map.GetCamera(cell, 2);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.text[0], 0);
    EXPECT_EQ(map.GetCameraCount(0), 0);
    EXPECT_EQ(map.GetCamera(0, 0).y, 0);
    EXPECT_EQ(map.GetCameraCount(-1), 0);
}

// ---- damaged files ---------------------------------------------------------
class Damaged : public ::testing::Test {
protected:
    // Each test damages its own copy, since the tiny set itself is shared with the other tests.
    // The copy must exist before UseFolder points the readers at it.
    void SetUp() override { dir = maptest::CopyOfTiny("damaged"); maptest::UseFolder(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Calls the readers for each cell and drops their answers: what counts is that the calls
    // return, whatever the files hold. It is also run on databases whose Open failed.
    void Exercise(CMapData& m) {
        CNaviData& nd = m.GetNaviData();
        for (int c = 0; c < nd.GetCellCount(); ++c) {
            for (int l = 0; l < 7; ++l) m.GetRecordCount(c, l);
            int n = nd.GetLinkCount(c);
            for (int k = 0; k < n; ++k) {
                NaviConnection con[8];
                nd.GetConnections(c, k, 0, con);
                nd.GetConnections(c, k, 1, con);
                std::vector<POINT> pts;
                nd.GetLinkPoints(c, k, pts);
                nd.GetRoadName(c, k);
                nd.GetDistrictName(c, k);
                nd.GetLinkTravelCost(c, k);
                int cnt, known, g, d;
                m.FindFacility(c, k, cnt, known, g, d);
            }
            // One index beyond the count is tried as well, so a cell without points still gets one
            // out-of-range call per reader.
            for (int i = 0; i < m.GetBlockCount(c, 0, 5) + 1; ++i) {
                m.GetPointName(c, i);
                m.GetPointAddress(c, i);
                m.GetPointPhone(c, i);
            }
            for (int i = 0; i < m.GetBlockCount(c, 0, 6) + 1; ++i) {
                m.GetAreaName(c, i);
                std::vector<POINT> pts;
                m.GetShapePoints(c, 6, i, pts);
            }
            m.GetCamera(c, 0);
        }
    }
    std::string dir;
};

TEST_F(Damaged, EveryMissingFileFailsTheOpening) {
    const char* files[] = {"NaviData.dat", "MapData.dat", "RoadName.dat", "RoadIndex.tab", "RoadOffset.idx",
                           "RoadNum.tab", "RoadNode.dat", "SDST.dat", "SDSTGrid.tab", "ZipCode.tab",
                           "SpeedLimit.dat", "PlaceName.dat", "PlaceIndex.tab", "PlaceOffset.idx",
                           "FreeWayIndex.dat", "AddrName.dat", "AreaCode.tab", "FreeWayPoi.dat", "SpeedPhoto.dat"};
    for (const char* f : files) {
        // One file is missing at a time; the rename below puts it back before the next is taken.
        // The opening after the loop shows that the folder is whole again and that each failure
        // came from the missing file.
        std::filesystem::rename(dir + "/" + f, dir + "/hidden");
        CMapData m;
        EXPECT_FALSE(m.Open()) << f;
        Exercise(m);
        std::filesystem::rename(dir + "/hidden", dir + "/" + f);
    }
    CMapData m;
    EXPECT_TRUE(m.Open());
}

TEST_F(Damaged, TruncatedAndScrambledFilesNeverReadOutside) {
    const char* files[] = {"NaviData.dat", "MapData.dat", "RoadName.dat", "RoadOffset.idx", "RoadNode.dat",
                           "SDST.dat", "SDSTGrid.tab", "SpeedLimit.dat", "PlaceName.dat", "PlaceOffset.idx",
                           "FreeWayIndex.dat", "FreeWayPoi.dat", "SpeedPhoto.dat", "ZipCode.tab"};
    // The fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const char* f : files) {
        const std::string path = dir + "/" + f;
        const auto original = maptest::ReadBytes(path);
        for (int round = 0; round < 4; ++round) {
            auto bytes = original;
            // Round 0 keeps the first half, round 1 cuts three bytes off the end, rounds 2 and 3
            // overwrite up to 40 random places and keep the length. A file of 1001 bytes would
            // become 500, then 998, then 1001 twice.
            if (round == 0) bytes.resize(bytes.size() / 2);
            else if (round == 1) bytes.resize(bytes.size() > 3 ? bytes.size() - 3 : 0);
            else
                for (int k = 0; k < 40 && !bytes.empty(); ++k) bytes[rng() % bytes.size()] = uint8_t(rng());
            maptest::WriteBytes(path, bytes);
            CMapData m;
            // The result is left unchecked: some damage is noticed on opening and some is not, and
            // the readers have to cope in both cases.
            m.Open();
            Exercise(m);
        }
        // Restored before the next file, so that each failure belongs to one damaged file.
        maptest::WriteBytes(path, original);
    }
}

TEST_F(Damaged, WithoutTheRoadNetworkHeaderNothingOpens) {
    // Twenty bytes end inside the header, well before the cell table at byte 56.
    maptest::WriteBytes(dir + "/NaviData.dat", std::vector<uint8_t>(20, 0));
    CMapData m;
    EXPECT_FALSE(m.Open());
    EXPECT_EQ(m.GetCellCount(), 0);
    EXPECT_EQ(m.LoadBlock(0, 0, 1), -1);
}

// A grid origin so far out that its cells' coordinates (cell numbers times
// 10000), or the points at an int16 offset from them, fit no map coordinate:
// the header is damaged, nothing opens. A grid just inside opens, and its
// points are read without leaving the coordinate range.
TEST_F(Damaged, AGridBeyondTheMapCoordinatesNothingOpens) {
    const auto original = maptest::ReadBytes(dir + "/NaviData.dat");
    // A coordinate must stay below 2147483648. Cell 214746 starts at 2147460000, and an offset of
    // 32767 takes it to 2147492767, which is too far. Cell 214744 would reach just 2147472767, yet
    // it is refused as well: the limit keeps a margin, and 214743 is the last that opens. On the
    // negative side -214744 opens and -214745 does not.
    struct Case {
        int32_t min, max;
        bool opens;
    } cases[] = {{0x7FFFFFF0, 0x7FFFFFF1, false}, {214748, 214748, false}, {-214749, -214749, false},
                 {214746, 214747, false},         {214746, 214746, false}, {214744, 214744, false},
                 {-214748, -214748, false},       {-214745, -214745, false}, {214743, 214743, true},
                 {-214744, -214744, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        auto bytes = original;
        for (int at : {0, 4}) navmap::WrU32(&bytes[size_t(at)], uint32_t(c.max));  // max x, y
        // The cast keeps the two's complement bits, so a negative cell number is stored as the
        // signed value it stands for.
        for (int at : {8, 12}) navmap::WrU32(&bytes[size_t(at)], uint32_t(c.min));  // min x, y
        maptest::WriteBytes(dir + "/NaviData.dat", bytes);
        CMapData m;
        EXPECT_EQ(m.Open(), c.opens);
        if (!c.opens) {
            // At 10000 units per cell this point lies in column 1210, row 250; without an open
            // grid the answer is -1.
            EXPECT_EQ(m.CellOfPointChecked(POINT{121 * 100000, 25 * 100000}), -1);
        }
        Exercise(m);
    }
}

// ---- the name builder ------------------------------------------------------
TEST(NameTable, FrontCodingRules) {
    auto dir = maptest::CopyOfTiny("names");
    maptest::UseFolder(dir);
    // Appends one name piece: a 16-bit head, low byte first, then the text. The bytes kept from
    // the previous name sit in bits 11 to 15, the text length in bits 6 to 10 and the ending in
    // bits 0 to 5, so keep and length can be at most 31. For keep 6, "xy" and ending 0 the head is
    // 12288 + 128 = 0x3080, stored as 80 30.
    auto piece = [](std::vector<uint8_t>& b, int keep, const std::string& text, int ending) {
        uint16_t h = uint16_t((keep << 11) | (text.size() << 6) | ending);
        b.push_back(uint8_t(h));
        b.push_back(uint8_t(h >> 8));
        b.insert(b.end(), text.begin(), text.end());
    };
    // offs holds two 32-bit offsets, one for each group of four names. The first stays 0; the
    // second is filled in once names 0 to 3 are in the blob and marks where name 4 begins.
    std::vector<uint8_t> blob, ends, offs(8, 0);
    piece(blob, 0, "ABCDEFGH", 63);                      // name 0
    piece(blob, 6, "xy", 0);                             // name 1: ABCDEF + xy + ending 0
    piece(blob, 2, "Q", 63);                             // name 2: AB + Q
    piece(blob, 0, std::string(31, 'z'), 1);             // name 3: 31 + 20 bytes, too long for 40
    navmap::WrU32(&offs[4], uint32_t(blob.size()));
    piece(blob, 0, "N", 62);                             // name 4: ending past the list
    // The ending list is a run of zero-terminated strings: number 0 is "ST", number 1 is twenty
    // letters. Ending 63 adds nothing, as names 0 and 2 show.
    std::string e = std::string("ST") + '\0' + std::string(20, 'e') + '\0';
    ends.assign(e.begin(), e.end());
    maptest::WriteBytes(dir + "/N.dat", blob);
    maptest::WriteBytes(dir + "/N.tab", ends);
    maptest::WriteBytes(dir + "/N.idx", offs);
    std::string d = dir;
    for (char& c : d)
        if (c == '/') c = '\\';
    CNameTable t;
    CString f(ce::FromUtf8(d));
    ASSERT_TRUE(t.Load(f + u"\\N.dat", f + u"\\N.tab", f + u"\\N.idx"));
    char buf[40];
    struct Case {
        uint32_t index;
        std::string want;
    } cases[] = {{0, "ABCDEFGH"}, {1, "ABCDEFxyST"}, {2, "ABQ"}, {4, "N"}, {9, ""}};
    // Name 2 keeps "AB" from name 1, so it comes out right only if the names before it in the
    // group are built first. Index 9 lies past both groups and must still leave an empty,
    // terminated string in buf.
    for (const Case& c : cases) {
        t.BuildName(c.index, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.want) << c.index;
    }
    // The whole name would have 31 + 20 = 51 bytes; 39 of them fit beside the closing zero.
    EXPECT_EQ(t.BuildName(3, buf, sizeof buf), 39u);  // cut to the buffer
    EXPECT_EQ(buf[39], 0);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// With room for little more than one cell, a call that reaches into the
// neighbour cell must not lose the blocks it is still reading.
TEST(MapDbPins, CallsSurviveEvictionOfTheirOwnBlocks) {
    maptest::UseFolder(maptest::TinyDir());
    CMapData big;
    ASSERT_TRUE(big.Open());
    CNaviData& bn = big.GetNaviData();
    // What the roomy database answers for one link end, kept as copies to hold against the small
    // one.
    struct Expect {
        int cell, link, end;
        std::vector<NaviConnection> con;
        std::vector<POINT> pts;
    };
    std::vector<Expect> want;
    for (int c = 0; c < bn.GetCellCount(); ++c)
        for (int k = 0; k < bn.GetLinkCount(c); ++k)
            for (int e = 0; e < 2; ++e)
                if (bn.GetEndCellDelta(c, k, e) != 0) {
                    NaviConnection con[8];
                    int n = bn.GetConnections(c, k, e, con);
                    Expect x{c, k, e, std::vector<NaviConnection>(con, con + n), {}};
                    bn.GetLinkPoints(c, k, x.pts);
                    want.push_back(x);
                }
    ASSERT_FALSE(want.empty());
    // room for the road data of the two largest cells and nothing more
    std::vector<size_t> sizes;
    for (int c = 0; c < bn.GetCellCount(); ++c) {
        if (big.GetBlockCount(c, 0, 1) == 0) continue;
        CMapData one;
        one.Open();
        // Heap use before the reading is subtracted, so the size covers the cell's road data plus
        // its level 1 road block.
        size_t before = one.GetHeap().Used();
        one.GetNaviData().GetLinkCount(c);
        one.LoadBlock(c, 1, 1);
        sizes.push_back(one.GetHeap().Used() - before);
    }
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_GE(sizes.size(), 3u);
    CMapData small;
    small.SetHeapBudget(sizes[0] + sizes[1] + 64);
    ASSERT_TRUE(small.Open());
    CNaviData& sn = small.GetNaviData();
    for (const Expect& x : want) {
        NaviConnection con[8];
        int n = sn.GetConnections(x.cell, x.link, x.end, con);
        // A fatal check, because the loop below indexes the expected list by this count.
        ASSERT_EQ(size_t(n), x.con.size());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(con[i].cell, x.con[size_t(i)].cell);
            EXPECT_EQ(con[i].link, x.con[size_t(i)].link);
            EXPECT_EQ(con[i].farNode, x.con[size_t(i)].farNode);
        }
        std::vector<POINT> pts;
        sn.GetLinkPoints(x.cell, x.link, pts);
        ASSERT_EQ(pts.size(), x.pts.size());
        for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i].x, x.pts[i].x);
        // The end cell is the link's own cell plus the delta, here a delta that is not 0, so the
        // neighbour really is involved.
        EXPECT_EQ(sn.GetEndCell(x.cell, x.link, x.end), x.cell + sn.GetEndCellDelta(x.cell, x.link, x.end));
    }
    EXPECT_LE(small.GetHeap().Peak(), small.GetHeap().Budget());
}

// The interface and the GPS threads read at once through a small cache.
TEST(MapDbPins, TwoThreadsThroughASmallCache) {
    maptest::UseFolder(maptest::TinyDir());
    CMapData m;
    m.SetHeapBudget(6000);
    ASSERT_TRUE(m.Open());
    CNaviData& nd = m.GetNaviData();
    std::vector<int> cells;
    for (int c = 0; c < m.GetCellCount(); ++c)
        if (m.GetBlockCount(c, 0, 1) > 0 || m.GetBlockCount(c, 0, 5) > 0) cells.push_back(c);
    // Adds up answers from the same cells in each of the 200 rounds. The seed just shifts the
    // starting cell, and since the order of adding does not matter, both runs must reach the same
    // total; a block lost or swapped during a read would change it.
    auto work = [&](int seed) {
        long sum = 0;
        for (int round = 0; round < 200; ++round)
            for (size_t i = 0; i < cells.size(); ++i) {
                // With seed 1 and three cells the order is 1, 2, 0. The two threads thus tend to
                // want different cells, and one evicts while the other reads.
                int c = cells[(i + size_t(seed)) % cells.size()];
                for (int k = 0; k < nd.GetLinkCount(c); ++k) {
                    NaviConnection con[8];
                    sum += nd.GetConnections(c, k, round & 1, con);
                    sum += nd.GetLinkPoint(c, k, 1).x & 1;
                }
                sum += m.GetPointCode(c, 0);
            }
        return sum;
    };
    long a = 0, b = 0;
    std::thread t([&] { a = work(1); });
    b = work(0);
    // The sum a is written by the other thread, so it may be read only after the join.
    t.join();
    EXPECT_EQ(a, b);
    EXPECT_LE(m.GetHeap().Peak(), 6000u);
}

}  // namespace
