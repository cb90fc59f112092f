// The demo set's island: its sea is drawn as water round the real coastline,
// and what a driver can reach lies on land: no place and no road point is
// inside the water of its cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapData.h"
#include "NaviData.h"
#include "render_fixture.h"

namespace {

bool Inside(const std::vector<POINT>& poly, POINT p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const POINT a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) &&
            p.x < double(b.x - a.x) * double(p.y - a.y) / double(b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

}  // namespace

TEST(DemoIsland, SeaRoundTheCoastAndPlacesAndRoadsOnLand) {
    rendertest::UseFolder(NAV_DEVICE_DIR);
    CMapData data;
    ASSERT_TRUE(data.Open());
    const int cells = data.GetCellCount();
    // The water of each cell.
    std::vector<std::vector<std::vector<POINT>>> water(static_cast<size_t>(cells));
    long long waterCells = 0;
    for (int c = 0; c < cells; ++c) {
        for (int i = 0; i < data.GetRecordCount(c, 0); ++i) {
            std::vector<POINT> pts;
            data.GetShapePoints(c, 0, i, pts);
            if (pts.size() >= 3) water[size_t(c)].push_back(pts);
        }
        waterCells += !water[size_t(c)].empty();
    }
    // Most of the map's rectangle round the island is sea.
    EXPECT_GT(waterCells * 2, cells) << waterCells << " of " << cells << " cells hold water";
    auto wet = [&](int cell, POINT p, std::string& where) {
        for (const auto& poly : water[size_t(cell)])
            if (Inside(poly, p)) {
                where = std::to_string(p.x) + "," + std::to_string(p.y);
                return true;
            }
        return false;
    };
    int points = 0, roadPoints = 0, wetPoints = 0, wetRoads = 0;
    std::string where;
    for (int c = 0; c < cells; ++c) {
        for (int i = 0; i < data.GetRecordCount(c, 5); ++i, ++points)
            wetPoints += wet(c, data.GetPointPosition(c, i), where);
        CNaviData& navi = data.GetNaviData();
        for (int i = 0; i < navi.GetLinkCount(c); ++i) {
            std::vector<POINT> pts;
            navi.GetLinkPoints(c, i, pts);
            for (POINT p : pts) {
                ++roadPoints;
                wetRoads += wet(c, p, where);
            }
        }
    }
    EXPECT_GT(points, 5000);
    EXPECT_GT(roadPoints, 20000);
    EXPECT_EQ(wetPoints, 0) << "places in the sea, the last at " << where;
    EXPECT_EQ(wetRoads, 0) << "road points in the sea, the last at " << where;
}
