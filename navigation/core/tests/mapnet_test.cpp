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
// An environment variable that is set but empty counts as unset, and the built-in folder is used.
std::string TinyDir() {
    const char* d = std::getenv("MAP_TINY_DIR");
    return d && *d ? d : NAVCORE_MAP_TINY_DIR;
}
}  // namespace

// GoogleTest builds a new fixture for each test, so each one opens the map afresh. The networks in
// the tests hold a pointer to this map; being locals of the test body, they are gone before it is.
class TinyMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::string dir = TinyDir();
        // Without the data file the tests are reported as skipped, not failed. The check uses the
        // host path, before the slashes are turned.
        if (!std::filesystem::exists(dir + "/NaviData.dat")) GTEST_SKIP() << "tiny map set not made at " << dir;
        std::string dev = dir;
        for (char& c : dev)
            if (c == '/') c = '\\';
        navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
        // A fatal failure here keeps the test body from running on a map that did not open.
        ASSERT_TRUE(map.Open());
    }
    CMapData map;
};

// Tries all ordered pairs of links, a link to itself included, under five route methods. The work
// grows with the square of the link count, which suits a tiny set only.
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
                // A pair without a route is no failure, as one-way streets and forbidden turns can
                // cut links off; the count at the end guards against skipping nearly everything.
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
                    // An item's end is the one the route enters by, so the connections to look at
                    // are those of the opposite end: entered at 0, left at 1.
                    int m = net.GetConnections(a.cell, a.link, 1 - a.end, conns);
                    bool found = false;
                    // The entry end must match too, since two links can meet at both their ends
                    // and the link number alone would not tell the direction.
                    for (int k = 0; k < m; ++k)
                        found |= conns[k].cell == b.cell && conns[k].link == b.link && conns[k].allowed &&
                                 conns[k].enterEnd == b.end;
                    ASSERT_TRUE(found) << "step " << i << " of a route " << sc << ":" << sl << " -> " << ec << ":" << el;
                    // Checks the direction against the street itself, independent of the allowed
                    // flag that the connection carries.
                    int ow = net.GetOneWay(b.cell, b.link);
                    EXPECT_FALSE(ow == kOneWayForward && b.end != 0);
                    EXPECT_FALSE(ow == kOneWayBackward && b.end != 1);
                }
            }
    }
    EXPECT_GT(routes, 100);
}

// The path finder reads links in one call each; that call must answer what
// the single accessors answer, link by link, connections and turn flags too
// (also in chunks and for ranges that run past the cell's links).
TEST_F(TinyMap, LinkInfosAnswerAsTheSingleAccessors) {
    CMapDataNetwork net(&map);
    // Forwards the single accessors but does not override GetLinkInfos(), so that call runs the
    // INaviNetwork version, which can reach the map only through these forwarders. This gives the
    // second answer to compare with.
    struct ByField : INaviNetwork {
        CMapDataNetwork& n;
        explicit ByField(CMapDataNetwork& net) : n(net) {}
        int GetColumnCount() override { return n.GetColumnCount(); }
        int GetRowCount() override { return n.GetRowCount(); }
        int CellOfPoint(POINT p) override { return n.CellOfPoint(p); }
        POINT GetCellOrigin(int c) override { return n.GetCellOrigin(c); }
        int GetLinkCount(int c) override { return n.GetLinkCount(c); }
        int GetNodeCount(int c) override { return n.GetNodeCount(c); }
        int GetLinkPointCount(int c, int l) override { return n.GetLinkPointCount(c, l); }
        POINT GetLinkPoint(int c, int l, int k) override { return n.GetLinkPoint(c, l, k); }
        RECT GetLinkBounds(int c, int l) override { return n.GetLinkBounds(c, l); }
        int GetLinkLength(int c, int l) override { return n.GetLinkLength(c, l); }
        int GetRoadClass(int c, int l) override { return n.GetRoadClass(c, l); }
        int GetOneWay(int c, int l) override { return n.GetOneWay(c, l); }
        int GetRoadKind(int c, int l) override { return n.GetRoadKind(c, l); }
        int GetLinkTravelCost(int c, int l) override { return n.GetLinkTravelCost(c, l); }
        int GetLinkZipCode(int c, int l) override { return n.GetLinkZipCode(c, l); }
        int GetLinkNode(int c, int l, int e) override { return n.GetLinkNode(c, l, e); }
        POINT GetNodePosition(int c, int l, int e) override { return n.GetNodePosition(c, l, e); }
        int GetEndCellDelta(int c, int l, int e) override { return n.GetEndCellDelta(c, l, e); }
        int GetConnections(int c, int l, int e, NetConnection* out) override { return n.GetConnections(c, l, e, out); }
        std::u16string GetDistrictName(int c, int l) override { return n.GetDistrictName(c, l); }
        std::u16string GetRoadName(int c, int l) override { return n.GetRoadName(c, l); }
    } byField(net);
    int checked = 0, borders = 0;
    for (int c = 0; c < net.GetCellCount(); ++c) {
        const int n = net.GetLinkCount(c);
        if (n == 0) continue;
        // Three entries more than the cell has are asked for, with room for them: the answer must
        // still be n, and a start at n must give 0.
        std::vector<NetLinkInfo> batch(size_t(n) + 3), single(1);
        ASSERT_EQ(net.GetLinkInfos(c, 0, n + 3, batch.data()), n);
        EXPECT_EQ(net.GetLinkInfos(c, n, 1, single.data()), 0);
        for (int l = 0; l < n; ++l) {
            ASSERT_EQ(byField.GetLinkInfos(c, l, 1, single.data()), 1);
            const NetLinkInfo &a = batch[size_t(l)], &b = single[0];
            SCOPED_TRACE(testing::Message() << "cell " << c << " link " << l);
            EXPECT_EQ(a.length, b.length);
            EXPECT_EQ(a.travelCost, b.travelCost);
            EXPECT_EQ(a.roadClass, b.roadClass);
            EXPECT_EQ(a.oneWay, b.oneWay);
            EXPECT_EQ(a.roadKind, b.roadKind);
            EXPECT_EQ(a.zip, b.zip);
            for (int e = 0; e < 2; ++e) {
                EXPECT_EQ(a.node[e], b.node[e]);
                EXPECT_EQ(a.pos[e].x, b.pos[e].x);
                EXPECT_EQ(a.pos[e].y, b.pos[e].y);
                EXPECT_EQ(a.endCellDelta[e], b.endCellDelta[e]);
                borders += a.endCellDelta[e] != 0;
                // Equal counts are asserted first, so the loop below compares only entries that
                // both sides report.
                ASSERT_EQ(a.connCount[e], b.connCount[e]);
                for (int k = 0; k < a.connCount[e]; ++k) {
                    EXPECT_EQ(a.conns[e][k].cell, b.conns[e][k].cell);
                    EXPECT_EQ(a.conns[e][k].link, b.conns[e][k].link);
                    EXPECT_EQ(a.conns[e][k].enterEnd, b.conns[e][k].enterEnd);
                    EXPECT_EQ(a.conns[e][k].allowed, b.conns[e][k].allowed);
                }
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
    EXPECT_GT(borders, 0);  // the set has links across cell borders
}

// Takes the middle of each link's first segment and asks for the nearest road. It checks the
// distance, not the link found, because another road may cross or run along the same spot.
TEST_F(TinyMap, ShapePointsSnapOntoTheirRoads) {
    CMapDataNetwork net(&map);
    CRoadSnapper snapper(&net);
    int checked = 0;
    for (int c = 0; c < net.GetCellCount(); ++c)
        for (int l = 0; l < net.GetLinkCount(c); ++l) {
            int n = net.GetLinkPointCount(c, l);
            if (n < 2) continue;
            POINT a = net.GetLinkPoint(c, l, 0), b = net.GetLinkPoint(c, l, 1);
            // Integer halving can shift the point off the segment by a fraction of a unit: between
            // (0, 0) and (3, 1) it gives (1, 0) instead of (1.5, 0.5). Hence a small distance is
            // accepted below, not just zero.
            POINT mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            int d;
            RoadSnapResult r = snapper.FindNearestRoad(mid, d);
            ASSERT_NE(r.cell, -1);
            EXPECT_LE(d, 2);
            ++checked;
        }
    // Guards against a pass in which nearly no link had a segment to test.
    EXPECT_GT(checked, 10);
}
