// The navigation core on the map maker's tiny set, read through the map
// database: every route the path finder gives is a chain of allowed turns,
// and every link's shape point snaps back onto a road.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MapData.h"
#include "MapDataNetwork.h"
#include "PathFinder.h"
#include "RoadSnapper.h"
#include "base/ce_text.h"

namespace {
std::string TinyDir() {
    const char* d = std::getenv("MAP_TINY_DIR");
    return d && *d ? d : NAVCORE_MAP_TINY_DIR;
}
}  // namespace

class TinyMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dir = TinyDir();
        if (!std::filesystem::exists(dir + "/NaviData.dat")) GTEST_SKIP() << "tiny map set not made at " << dir;
        std::string dev = dir;
        for (char& c : dev)
            if (c == '/') c = '\\';
        navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
        ASSERT_TRUE(map.Open());
    }
    CMapData map;
};

TEST_F(TinyMap, RoutesAreChainsOfAllowedTurns) {
    CMapDataNetwork net(&map);
    std::vector<std::pair<int, int>> links;
    for (int c = 0; c < net.GetCellCount(); ++c)
        for (int l = 0; l < net.GetLinkCount(c); ++l) links.push_back({c, l});
    ASSERT_GT(links.size(), 10u);
    CPathFinder pf(&net);
    int routes = 0;
    for (int code = 0; code < 5; ++code) {
        pf.SetRouteMethod(code);
        for (auto [sc, sl] : links)
            for (auto [ec, el] : links) {
                int n = pf.FindPath(false, sc, sl, ec, el, 1);
                if (n == 0 || pf.GetStatus() != 0) continue;
                ++routes;
                const auto& items = pf.GetRouteItems();
                ASSERT_EQ(items.front().cell, sc);
                ASSERT_EQ(items.front().link, sl);
                ASSERT_EQ(items.back().cell, ec);
                ASSERT_EQ(items.back().link, el);
                // Between the first and the last link each step is an allowed connection.
                for (size_t i = 0; i + 2 < items.size(); ++i) {
                    const RouteItem& a = items[i];
                    const RouteItem& b = items[i + 1];
                    NetConnection conns[kMaxConnections];
                    int m = net.GetConnections(a.cell, a.link, 1 - a.end, conns);
                    bool found = false;
                    for (int k = 0; k < m; ++k)
                        found |= conns[k].cell == b.cell && conns[k].link == b.link && conns[k].allowed &&
                                 conns[k].enterEnd == b.end;
                    ASSERT_TRUE(found) << "step " << i << " of a route " << sc << ":" << sl << " -> " << ec << ":" << el;
                    int ow = net.GetOneWay(b.cell, b.link);
                    EXPECT_FALSE(ow == kOneWayForward && b.end != 0);
                    EXPECT_FALSE(ow == kOneWayBackward && b.end != 1);
                }
            }
    }
    EXPECT_GT(routes, 100);
}

TEST_F(TinyMap, ShapePointsSnapOntoTheirRoads) {
    CMapDataNetwork net(&map);
    CRoadSnapper snapper(&net);
    int checked = 0;
    for (int c = 0; c < net.GetCellCount(); ++c)
        for (int l = 0; l < net.GetLinkCount(c); ++l) {
            int n = net.GetLinkPointCount(c, l);
            if (n < 2) continue;
            POINT a = net.GetLinkPoint(c, l, 0), b = net.GetLinkPoint(c, l, 1);
            POINT mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            int d;
            RoadSnapResult r = snapper.FindNearestRoad(mid, d);
            ASSERT_NE(r.cell, -1);
            EXPECT_LE(d, 2);
            ++checked;
        }
    EXPECT_GT(checked, 10);
}
