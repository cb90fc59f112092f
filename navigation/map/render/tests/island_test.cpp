// The demo set's island: its sea is drawn as water round the real coastline,
// and what a driver can reach lies on land: no place, and no stretch of road
// between its shape points, is inside the water of its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapRenderer.h"
#include "MapResources.h"
#include "RoadDrawer.h"
#include "NaviData.h"
#include "base/ce_text.h"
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
    // A road's straight stretch between two shape points may cross a bay
    // whose shores both its ends stand on: it is looked at every 20 map units
    // (about 20 m, a tenth of the coastline's finest step).
    const int kStep = 20;
    int points = 0, roadPoints = 0, wetPoints = 0, wetRoads = 0;
    std::string where, whereRoad;
    for (int c = 0; c < cells; ++c) {
        for (int i = 0; i < data.GetRecordCount(c, 5); ++i, ++points)
            wetPoints += wet(c, data.GetPointPosition(c, i), where);
        CNaviData& navi = data.GetNaviData();
        for (int i = 0; i < navi.GetLinkCount(c); ++i) {
            std::vector<POINT> pts;
            navi.GetLinkPoints(c, i, pts);
            bool dry = true;
            for (size_t k = 0; k < pts.size() && dry; ++k) {
                ++roadPoints;
                const POINT a = pts[k], b = k + 1 < pts.size() ? pts[k + 1] : a;
                const int steps = std::max(1, int(std::hypot(double(b.x - a.x), double(b.y - a.y)) / kStep));
                for (int s = 0; s < steps && dry; ++s) {
                    const POINT p{a.x + int(std::lround(double(b.x - a.x) * s / steps)),
                                  a.y + int(std::lround(double(b.y - a.y) * s / steps))};
                    if (wet(c, p, whereRoad)) {
                        dry = false;
                        whereRoad += " (" + ce::ToUtf8(navi.GetRoadName(c, i).str()) + ", class " +
                                     std::to_string(navi.GetRoadClass(c, i)) + ")";
                    }
                }
            }
            wetRoads += !dry;
        }
    }
    EXPECT_GT(points, 5000);
    EXPECT_GT(roadPoints, 20000);
    EXPECT_EQ(wetPoints, 0) << "places in the sea, the last at " << where;
    EXPECT_EQ(wetRoads, 0) << "roads through the sea, the last at " << whereRoad;
}

// Where a county road (class 4) meets a town's streets (classes 5 to 8), the
// bird view shows the county road on top: its own fill colour at the
// junction's centre, or that of a higher road (classes 1 to 3) meeting or
// crossing there. The road drawer lays class 5 over class 4, so a county road
// that met a town's main street there would be covered by it.
TEST(DemoIsland, CountyRoadLiesOverTheTownStreetsItMeetsInTheBirdView) {
    rendertest::UseFolder(NAV_DEVICE_DIR);
    CMapData data;
    ASSERT_TRUE(data.Open());
    CNaviData& navi = data.GetNaviData();
    // The classes of the links that end at each node.
    std::map<std::pair<int, int>, std::vector<int>> classesAt;
    for (int c = 0; c < data.GetCellCount(); ++c)
        for (int i = 0; i < navi.GetLinkCount(c); ++i)
            for (int end = 0; end < 2; ++end) {
                const POINT p = navi.GetNodePosition(c, i, end);
                classesAt[{p.x, p.y}].push_back(navi.GetRoadClass(c, i));
            }
    CDxDraw dx;
    CMapResources res;
    CMapRenderer renderer;
    SetDxDraw(&dx);
    ASSERT_TRUE(renderer.Init(nullptr, &data, &res));
    res.m_AntiAlias = 1;  // as the device's "Config.ini" has it
    // What may lie at a county road's junction: the county road, or a higher one.
    std::vector<COLORREF> above;
    for (int cls = 1; cls <= 4; ++cls) above.push_back(res.GetRoadColour(cls, true));
    int junctions = 0, covered = 0;
    std::string where;
    for (const auto& [at, classes] : classesAt) {
        const bool countyRoad = std::count(classes.begin(), classes.end(), 4) > 0;
        const int street = *std::max_element(classes.begin(), classes.end());
        if (!countyRoad || street < 5) continue;
        ++junctions;
        renderer.SetZoomIndex(7);
        renderer.GetMainProjection().SetPerspective(true);
        renderer.SetView(RECT{0, 0, 480, 234});
        renderer.SetCenter(POINT{at.first, at.second});
        RECT all{0, 0, 480, 234};
        dx.FillRect(&all, res.GetBackgroundStartColour(), 0);
        renderer.DrawLayers();
        POINT s{at.first, at.second};
        renderer.GetMainProjectionConst().WorldToScreen(s);
        const uint32_t p = dx.PixelAt(s.x, s.y);
        const COLORREF seen = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        if (std::find(above.begin(), above.end(), seen) == above.end()) {
            ++covered;
            where = std::to_string(at.first) + "," + std::to_string(at.second) + " shows " + std::to_string(GetRValue(seen)) +
                    "," + std::to_string(GetGValue(seen)) + "," + std::to_string(GetBValue(seen));
            for (int c : classes) where += " " + std::to_string(c);
        }
    }
    SetDxDraw(nullptr);
    EXPECT_GT(junctions, 100);
    EXPECT_EQ(covered, 0) << "of " << junctions << " junctions; the last at " << where << " (the classes meeting there)";
}
