// The fuzzers' set: the tiny set's content in the smallest grid that holds
// it. Every road, point and name must be where the tiny set has it, or the
// fuzzers would damage a set that lacks the cases the tiny set was made for.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "MapData.h"
#include "map_test_util.h"

namespace {

// What a set holds, keyed by position rather than by cell number (the two
// grids number their cells apart).
struct Content {
    std::map<std::tuple<int, int, int, int>, std::vector<std::pair<int, int>>> links;  // by end points
    std::map<std::pair<int, int>, std::string> points;                                 // position -> name
    std::map<std::string, int> areas;                                                  // name -> shape points
    int cells = 0, cellsWithLinks = 0;
};

Content Read(const std::string& dir) {
    maptest::UseFolder(dir);
    CMapData map;
    Content c;
    EXPECT_TRUE(map.Open()) << dir;
    CNaviData& nd = map.GetNaviData();
    c.cells = nd.GetCellCount();
    for (int cell = 0; cell < nd.GetCellCount(); ++cell) {
        const int n = nd.GetLinkCount(cell);
        c.cellsWithLinks += n > 0;
        for (int k = 0; k < n; ++k) {
            std::vector<POINT> pts;
            nd.GetLinkPoints(cell, k, pts);
            if (pts.empty()) continue;
            std::vector<std::pair<int, int>> v;
            for (const POINT& p : pts) v.emplace_back(int(p.x), int(p.y));
            c.links[{v.front().first, v.front().second, v.back().first, v.back().second}] = v;
        }
        for (int i = 0; i < map.GetBlockCount(cell, 0, 5); ++i) {
            POINT p = map.GetPointPosition(cell, i);
            c.points[{int(p.x), int(p.y)}] = maptest::Utf8(map.GetPointName(cell, i));
        }
        for (int i = 0; i < map.GetBlockCount(cell, 0, 6); ++i) {
            std::vector<POINT> pts;
            map.GetShapePoints(cell, 6, i, pts);
            c.areas[maptest::Utf8(map.GetAreaName(cell, i))] = int(pts.size());
        }
    }
    return c;
}

TEST(FuzzSet, HoldsTheTinySetInAFittedGrid) {
    std::string dir;
    ASSERT_TRUE(maptest::MakeSet("fuzz", dir));
    const Content tiny = Read(maptest::TinyDir()), fitted = Read(dir);
    std::filesystem::remove_all(dir);

    EXPECT_LT(fitted.cells * 5, tiny.cells);  // the island's grid is mostly empty
    EXPECT_EQ(fitted.cellsWithLinks, tiny.cellsWithLinks);
    ASSERT_FALSE(tiny.links.empty());
    EXPECT_EQ(fitted.links, tiny.links);
    ASSERT_FALSE(tiny.points.empty());
    EXPECT_EQ(fitted.points, tiny.points);
    ASSERT_FALSE(tiny.areas.empty());
    EXPECT_EQ(fitted.areas, tiny.areas);
}

}  // namespace
