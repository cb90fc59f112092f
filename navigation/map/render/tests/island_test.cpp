// The demo set's island: its sea is drawn as water round the real coastline,
// and what a driver can reach lies on land: no place, and no stretch of road
// between its shape points, is inside the water of its cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapRenderer.h"
#include "MapResources.h"
#include "RoadDrawer.h"
#include "NaviData.h"
#include "base/ce_text.h"
#include "display/ce_display.h"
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

namespace {

// The counties of the map data by number (a town's code / 1000).
const char* const kCounties[] = {"",       "基隆市", "台北市", "台北縣", "桃園縣", "新竹市", "新竹縣", "苗栗縣",
                                 "台中市", "台中縣", "彰化縣", "南投縣", "雲林縣", "嘉義市", "嘉義縣", "台南市",
                                 "台南縣", "高雄市", "高雄縣", "屏東縣", "台東縣", "花蓮縣", "宜蘭縣"};
constexpr int kCountyCount = 22;

// A renderer on the device tree's map, layout and styles, drawing every pass
// the map screen draws before its points, and logging the texts written.
struct DeviceFrames {
    CMapData data;
    CDxDraw dx;
    CMapResources res;
    CMapRenderer renderer;
    std::set<std::string> texts;  // Big5

    bool Open() {
        rendertest::UseFolder(NAV_DEVICE_DIR);
        if (!data.Open()) return false;
        SetDxDraw(&dx);
        if (!renderer.Init(nullptr, &data, &res)) return false;
        res.m_AntiAlias = 1;  // as the device's "Config.ini" has it
        ce::drawkit::SetCallLog([this](const std::string& s) {
            if (s.rfind("DrawStr ", 0) == 0) texts.insert(s.substr(8, s.find(' ', 8) - 8));
        });
        return true;
    }
    ~DeviceFrames() {
        ce::drawkit::SetCallLog(nullptr);
        SetDxDraw(nullptr);
    }
    // The view set up on the cleared surface, nothing drawn yet.
    void View(POINT centre, int zoom, bool bird = false) {
        texts.clear();
        renderer.SetZoomIndex(zoom);
        renderer.GetMainProjection().SetPerspective(bird);
        renderer.SetView(RECT{0, 0, 480, 234});
        renderer.SetCenter(centre);
        RECT all{0, 0, 480, 234};
        dx.FillRect(&all, res.GetBackgroundStartColour(), 0);
    }
    void Frame(POINT centre, int zoom) {
        View(centre, zoom);
        renderer.DrawLayers();
        renderer.DrawRoadNames();
        renderer.DrawShields();
        renderer.DrawAreaNames();
        renderer.DrawPoints();
    }
    COLORREF PixelAtMap(POINT at) const {
        renderer.GetMainProjectionConst().WorldToScreen(at);
        const uint32_t p = dx.PixelAt(at.x, at.y);  // 0x00RRGGBB
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The frame as a picture, when MAPRENDER_PNG_DIR names a folder for it.
    void Keep(const std::string& name) {
        if (const char* out = std::getenv("MAPRENDER_PNG_DIR"))
            ce::display::WritePng(std::string(out) + "/" + name + ".png", dx.GetDraw()->pixels.data(), 480, 234);
    }
};

}  // namespace

// Where a county road (class 4) meets a town's streets (classes 5 to 8), the
// bird view shows the county road on top: its own fill colour at the
// junction's centre, or that of a higher road (classes 1 to 3) meeting or
// crossing there. The road drawer lays class 5 over class 4, so a county road
// that met a town's main street there would be covered by it.
TEST(DemoIsland, CountyRoadLiesOverTheTownStreetsItMeetsInTheBirdView) {
    DeviceFrames f;
    ASSERT_TRUE(f.Open());
    CNaviData& navi = f.data.GetNaviData();
    // The classes of the links that end at each node.
    std::map<std::pair<int, int>, std::vector<int>> classesAt;
    for (int c = 0; c < f.data.GetCellCount(); ++c)
        for (int i = 0; i < navi.GetLinkCount(c); ++i)
            for (int end = 0; end < 2; ++end) {
                const POINT p = navi.GetNodePosition(c, i, end);
                classesAt[{p.x, p.y}].push_back(navi.GetRoadClass(c, i));
            }
    // What may lie at a county road's junction: the county road, or a higher one.
    std::vector<COLORREF> above;
    for (int cls = 1; cls <= 4; ++cls) above.push_back(f.res.GetRoadColour(cls, true));
    int junctions = 0, covered = 0;
    std::string where;
    for (const auto& [at, classes] : classesAt) {
        const bool countyRoad = std::count(classes.begin(), classes.end(), 4) > 0;
        const int street = *std::max_element(classes.begin(), classes.end());
        if (!countyRoad || street < 5) continue;
        ++junctions;
        const POINT centre{at.first, at.second};
        f.View(centre, 7, true);
        f.renderer.DrawLayers();
        const COLORREF seen = f.PixelAtMap(centre);
        if (std::find(above.begin(), above.end(), seen) == above.end()) {
            ++covered;
            where = std::to_string(at.first) + "," + std::to_string(at.second) + " shows " + std::to_string(GetRValue(seen)) +
                    "," + std::to_string(GetGValue(seen)) + "," + std::to_string(GetBValue(seen));
            for (int c : classes) where += " " + std::to_string(c);
        }
        if (junctions == 1) f.Keep("county_road_junction_bird");
    }
    EXPECT_GT(junctions, 100);
    EXPECT_EQ(covered, 0) << "of " << junctions << " junctions; the last at " << where << " (the classes meeting there)";
}


// County names: the widest view a user can reach (zoom index 3, the 1 km
// scale, about 12 x 6 km) holds a county in part only, so each county is
// named in every stretch where it holds a fair share of the land, off the
// roads. A view of that zoom on a town names the town's county; a close view
// of a town seldom shows a county's name (the one text flag of named areas
// shows them wherever town names show).
TEST(DemoIsland, CountyNamesAtTheWidestZoomAndSeldomCloseIn) {
    DeviceFrames f;
    ASSERT_TRUE(f.Open());
    std::map<std::string, int> countyOf;  // Big5 county name: number
    for (int c = 1; c <= kCountyCount; ++c) countyOf[StringToBig5(CString(ce::FromUtf8(kCounties[c])))] = c;
    // The name areas of the counties, and one place of each town.
    std::vector<int> labels(kCountyCount + 1, 0);
    std::map<int, POINT> towns;
    for (int cell = 0; cell < f.data.GetCellCount(); ++cell) {
        for (int item = 0; item < f.data.GetRecordCount(cell, 6); ++item) {
            char name[64] = {};
            f.data.GetAreaNameBig5(cell, item, name, sizeof name);
            POINT mn, mx;
            if (!countyOf.count(name) || !f.data.GetRecordBounds(6, cell, item, mn, mx)) continue;
            EXPECT_TRUE(mx.x - mn.x <= 40 && mx.y - mn.y <= 40) << "a county's name area has a size";
            ++labels[size_t(countyOf[name])];
        }
        for (int item = 0; item < f.data.GetRecordCount(cell, 5); ++item)
            towns.try_emplace(f.data.GetPointTown(cell, item), f.data.GetPointPosition(cell, item));
    }
    int named = 0;
    for (int c = 1; c <= kCountyCount; ++c) {
        EXPECT_GT(labels[size_t(c)], 0) << kCounties[c] << " is not named";
        named += labels[size_t(c)];
    }
    std::printf("%d county names\n", named);
    ASSERT_GT(towns.size(), 300u);
    const int kWidest = 3;
    int ownCounty = 0;
    std::string missed;
    for (const auto& [code, at] : towns) {
        f.Frame(at, kWidest);
        const bool shown = f.texts.count(StringToBig5(CString(ce::FromUtf8(kCounties[code / 1000])))) > 0;
        ownCounty += shown;
        if (!shown) missed += " " + std::to_string(code);
        if (code == 2100 || code == 11553) f.Keep("county_view_" + std::to_string(code));
    }
    std::printf("zoom %d: %d of %zu towns' views name their county\n", kWidest, ownCounty, towns.size());
    EXPECT_GE(ownCounty * 100, int(towns.size()) * 90) << "not named in the views of the towns" << missed;
    for (int zoom = 4; zoom <= 9; ++zoom) {
        int withCounty = 0;
        for (const auto& [code, at] : towns) {
            f.Frame(at, zoom);
            for (const auto& [name, c] : countyOf) withCounty += f.texts.count(name) > 0;
        }
        std::printf("zoom %d: %d of %zu towns' views name a county\n", zoom, withCounty, towns.size());
        // (at 400 m, the second widest zoom, a county's name still helps)
        if (zoom > 4) {
            EXPECT_LE(withCounty * 100, int(towns.size()) * 5) << "zoom " << zoom;
        }
    }
    // Pictures to look at: a town close in, and the whole island at the
    // widest zoom, three views from north to south in one picture.
    if (std::getenv("MAPRENDER_PNG_DIR")) {
        f.Frame(towns.at(2100), 6);
        f.Keep("town_2100");
        std::vector<uint32_t> island;
        for (int lat : {2470000, 2350000, 2230000}) {
            f.Frame(POINT{12095000, lat}, 0);
            island.insert(island.end(), f.dx.GetDraw()->pixels.begin(), f.dx.GetDraw()->pixels.end());
        }
        ce::display::WritePng(std::string(std::getenv("MAPRENDER_PNG_DIR")) + "/island_widest.png", island.data(), 480,
                              3 * 234);
    }
}
