// The layout and style files that the map maker writes into the device tree
// beside the demo set: every value the map drawing uses comes out of the
// readers as the file gives it. The files are read a second time here, line
// by line, to say what they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapLayout.h"
#include "MapRenderer.h"
#include "MapResources.h"
#include "render_fixture.h"

namespace {

using Values = std::map<std::string, std::vector<int>>;

// key = a, b, c lines; blanks, comments and sections left out.
Values ReadLists(const std::string& path) {
    Values out;
    std::ifstream f(path, std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        std::string s;
        for (char c : line)
            if (c != ' ' && c != '\r' && c != '\t') s += c;
        if (s.empty() || s[0] == ';' || s[0] == '[' || s[0] == '*') continue;
        size_t eq = s.find('=');
        if (eq == std::string::npos) continue;
        std::vector<int> v;
        std::stringstream in(s.substr(eq + 1));
        std::string item;
        while (std::getline(in, item, ',')) v.push_back(std::stoi(item));
        out[s.substr(0, eq)] = v;
    }
    return out;
}

COLORREF Colour(const std::vector<int>& v) { return RGB(v.at(0), v.at(1), v.at(2)); }

const char* const kLayers[] = {"Water", "Road", "County", "Town", "RailRoad", "Place", "Shape", "Self", "RoadIcon"};
const char* const kClasses[] = {"FreeWay", "FastWay", "ProvWay", "HsienWay", "ImportantWay", "CountryWay", "NormalWay",
                                "AlleyWay"};
const char* const kGroups[] = {"NoClass", "Goverment", "Aid", "Bank", "School", "Entertain", "Restarant", "Traffic",
                               "PlaceName", "OtherPlace"};
const char* const kStyles[] = {"FreeWay", "SpeedRoad", "ProvRoad", "HsienRoad", "ImportantRoad", "CountryRoad",
                               "NormalRoad", "Alley", "Town", "Country", "Railroad"};
const char* const kZoomKeys[] = {"ZOOM_20KM", "ZOOM_10KM", "ZOOM_5KM", "ZOOM_1KM", "ZOOM_400M",
                                 "ZOOM_200M", "ZOOM_150M", "ZOOM_100M", "ZOOM_50M", "ZOOM_25M"};
const char* const kBackgrounds[] = {"BkColorDayStart", "BkColorDayEnd", "BkColorNightStart", "BkColorNightEnd",
                                    "ColorTransUpDay", "ColorTransDownDay", "ColorTransUpNight", "ColorTransDownNight",
                                    "ColorSkyStartDay", "ColorSkyEndDay", "ColorSkyStartNight", "ColorSkyEndNight"};
const char* const kDayNight[] = {"Day", "Night"};

class DeviceSettings : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::UseFolder(kDir);
        layoutFile = ReadLists(kDir + "/MapLayout.ini");
        resourceFile = ReadLists(kDir + "/Resource.ini");
        systemFile = ReadLists(kDir + "/SysSetting.ini");
        ASSERT_FALSE(layoutFile.empty()) << kDir;
        ASSERT_FALSE(resourceFile.empty()) << kDir;
    }
    const std::vector<int>& Layout(const std::string& key, size_t n) {
        EXPECT_EQ(layoutFile[key].size(), n) << key;
        layoutFile[key].resize(n, -1);
        return layoutFile[key];
    }
    const std::vector<int>& Resource(const std::string& key, size_t n) {
        EXPECT_EQ(resourceFile[key].size(), n) << key;
        resourceFile[key].resize(n, 0);
        return resourceFile[key];
    }
    const std::string kDir = NAV_DEVICE_DIR;
    Values layoutFile, resourceFile, systemFile;
};

}  // namespace

TEST_F(DeviceSettings, LayoutGivesTheMakersScalesFlagsAndLists) {
    CMapLayout layout;
    ASSERT_TRUE(layout.Load());
    const std::vector<int>& scales = Layout("ZoomScale", 10);
    EXPECT_EQ(layout.GetZoomScales(), scales);
    for (size_t z = 1; z < scales.size(); ++z) EXPECT_LT(scales[z], scales[z - 1]) << "zoom index 0 is the widest";
    for (int z = 0; z < 10; ++z) {
        layout.SetZoomIndex(z);
        EXPECT_EQ(layout.GetZoomScale(), scales[size_t(z)]);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(layout.IsLayerShown(i), Layout(std::string("Layer") + kLayers[i], 10)[size_t(z)] != 0)
                << kLayers[i] << " zoom " << z;
            EXPECT_EQ(layout.IsLayerTextShown(i), Layout(std::string("Text") + kLayers[i], 10)[size_t(z)] != 0)
                << kLayers[i] << " zoom " << z;
        }
        for (int c = 1; c <= 8; ++c) {
            EXPECT_EQ(layout.IsRoadShown(c), Layout(std::string("Layer") + kClasses[c - 1], 10)[size_t(z)] != 0)
                << kClasses[c - 1] << " zoom " << z;
            EXPECT_EQ(layout.IsRoadTextShown(c), Layout(std::string("Text") + kClasses[c - 1], 10)[size_t(z)] != 0)
                << kClasses[c - 1] << " zoom " << z;
        }
        for (int g = 0; g < 10; ++g)
            EXPECT_EQ(layout.IsPoiGroupShown(g), Layout(std::string("Layer") + kGroups[g], 10)[size_t(z)] != 0)
                << kGroups[g] << " zoom " << z;
    }
    const char* lists[] = {"POI_NotShowName", "POI_RATIO200M_TYPE", "POI_RATIO2KM_TYPE", "POI_RATIO10KM_TYPE"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(layoutFile.count(lists[i])) << lists[i];
        EXPECT_EQ(layout.GetPoiList(i), layoutFile[lists[i]]) << lists[i];
    }
    // The flags differ from zoom to zoom, so that a reader mixing up the
    // zoom indexes would be seen above.
    int changes = 0;
    for (const auto& [key, v] : layoutFile)
        for (size_t z = 1; z < v.size(); ++z) changes += (v[z] != 0) != (v[z - 1] != 0);
    EXPECT_GT(changes, 20);
}

TEST_F(DeviceSettings, ResourcesGiveTheMakersColoursAndWidths) {
    CMapLayout layout;
    CMapResources res;
    res.m_AntiAlias = 1;
    ASSERT_TRUE(res.Load(&layout));
    EXPECT_EQ(res.m_AntiAlias, 0);
    ASSERT_TRUE(systemFile.count("DayNightMode"));
    EXPECT_EQ(res.GetNight(), systemFile["DayNightMode"].at(0));
    EXPECT_EQ(res.GetPathColour(), Colour(Resource("ColorPath", 3)));
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(res.GetBackground(CMapResources::Background(b)), Colour(Resource(kBackgrounds[b], 3))) << kBackgrounds[b];
    for (int n = 0; n < 2; ++n) {
        res.SetNight(n);
        const std::string dn = kDayNight[n];
        for (int c = 1; c <= 8; ++c) {
            COLORREF fill = Colour(Resource("Color" + std::string(kStyles[c - 1]) + dn, 3));
            EXPECT_EQ(res.GetRoadColour(c, true), fill) << kStyles[c - 1] << dn;
            EXPECT_EQ(res.GetRoadColour(c, false), CMapResources::DarkenColour(fill, 0.95f)) << kStyles[c - 1] << dn;
        }
        EXPECT_EQ(res.GetBoundaryColour(), CMapResources::DarkenColour(Colour(Resource("ColorCountry" + dn, 3)), 0.95f));
        EXPECT_EQ(res.GetWaterColour(), Colour(Resource("ColorWater" + dn, 3)));
        EXPECT_EQ(res.GetNamedAreaColour(1), Colour(Resource("ColorSchool" + dn, 3)));
        EXPECT_EQ(res.GetNamedAreaColour(0), Colour(Resource("ColorPark" + dn, 3)));
        EXPECT_EQ(res.GetNamedAreaColour(2), Colour(Resource("ColorPark" + dn, 3)));
        EXPECT_EQ(res.GetRoadTextColour(), Colour(Resource("TextColorRoad" + dn, 3)));
        EXPECT_EQ(res.GetPlaceTextColour(), Colour(Resource("TextColorPlace" + dn, 3)));
        EXPECT_EQ(res.GetSelfPointTextColour(), Colour(Resource("TextColorSelfPt" + dn, 3)));
        EXPECT_EQ(res.GetBackgroundStartColour(), Colour(Resource("BkColor" + dn + "Start", 3)));
        const std::vector<int>& lines = Resource("LineWidth" + dn, 11);
        for (int s = 0; s < 11; ++s) EXPECT_EQ(res.GetLineWidth(s), lines[size_t(s)]) << kStyles[s] << dn;
    }
    // Day and night differ, so that mixing them up would be seen.
    EXPECT_NE(Colour(Resource("ColorFreeWayDay", 3)), Colour(Resource("ColorFreeWayNight", 3)));
    int wider = 0;
    for (int z = 0; z < 10; ++z) {
        layout.SetZoomIndex(z);
        const std::vector<int>& widths = Resource(kZoomKeys[z], 11);
        for (int c = 1; c <= 8; ++c) EXPECT_EQ(res.GetRoadWidth(c), widths[size_t(c - 1)]) << kZoomKeys[z] << " class " << c;
        if (z > 0) wider += Resource(kZoomKeys[z], 11)[0] > Resource(kZoomKeys[z - 1], 11)[0];
    }
    EXPECT_GT(wider, 3) << "freeways widen as the view closes in";
}

// The renderer set up from the device tree scales its view by the file's
// zoom scales (half height 3 x scale).
TEST_F(DeviceSettings, RendererScalesByTheMakersZoomScales) {
    CMapResources res;
    CMapRenderer renderer;
    ASSERT_TRUE(renderer.Init(nullptr, nullptr, &res));
    const std::vector<int>& scales = Layout("ZoomScale", 10);
    for (int z = 0; z < 10; ++z) {
        renderer.SetZoomIndex(z);
        renderer.SetView(RECT{0, 0, 480, 234});
        EXPECT_EQ(renderer.GetMainProjection().GetHalfHeight(), 3 * scales[size_t(z)]) << "zoom " << z;
        EXPECT_EQ(res.GetRoadWidth(1), Resource(kZoomKeys[z], 11)[0]) << "zoom " << z;
    }
}

namespace {

// Relative luminance and contrast ratio as the web's accessibility
// guidelines define them (sRGB).
double Luminance(COLORREF c) {
    auto lin = [](int v) {
        double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
}
double Contrast(COLORREF a, COLORREF b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Every road class stands out from the ground of either view (each end of
// its gradient) by its fill alone, and a main road (classes 1 to 5) is told from
// a street (6 to 8) by its colour and is never narrower.
TEST_F(DeviceSettings, EveryRoadClassStandsOutFromTheGroundAndMainRoadsFromStreets) {
    CMapLayout layout;
    CMapResources res;
    ASSERT_TRUE(res.Load(&layout));
    const double kLeast[2] = {2.0, 3.0};
    for (int n = 0; n < 2; ++n) {
        res.SetNight(n);
        // The flat view's ground, and the bird view's from the horizon down.
        const COLORREF ground[4] = {
            res.GetBackground(n ? CMapResources::BkNightStart : CMapResources::BkDayStart),
            res.GetBackground(n ? CMapResources::BkNightEnd : CMapResources::BkDayEnd),
            res.GetBackground(n ? CMapResources::TransUpNight : CMapResources::TransUpDay),
            res.GetBackground(n ? CMapResources::TransDownNight : CMapResources::TransDownDay)};
        for (int c = 1; c <= 8; ++c) {
            double worst = 100;
            for (COLORREF g : ground) worst = std::min(worst, Contrast(res.GetRoadColour(c, true), g));
            EXPECT_GE(worst, kLeast[n]) << kStyles[c - 1] << kDayNight[n];
            std::printf("contrast %-14s %-5s %.2f\n", kStyles[c - 1], kDayNight[n], worst);
        }
        for (int main = 1; main <= 5; ++main)
            for (int street = 6; street <= 8; ++street) {
                COLORREF a = res.GetRoadColour(main, true), b = res.GetRoadColour(street, true);
                int distance = std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                               std::abs(GetBValue(a) - GetBValue(b));
                EXPECT_GE(distance, 100) << kStyles[main - 1] << " and " << kStyles[street - 1] << kDayNight[n];
            }
    }
    for (int z = 0; z < 10; ++z) {
        layout.SetZoomIndex(z);
        for (int main = 1; main <= 5; ++main)
            for (int street = 6; street <= 8; ++street)
                EXPECT_GE(res.GetRoadWidth(main), res.GetRoadWidth(street)) << "zoom " << z;
    }
}

// Town names: every township of "Territory.bin" has its name as a named area
// of no size in the demo set, and the name is written on the map at every
// zoom from the widest the user can reach (1 km, where a town fills a part
// of the view) in.
TEST_F(DeviceSettings, EveryTownsNameIsOnTheMapFromTheWidestZoomTheUserReaches) {
    std::ifstream terr(kDir + "/Territory.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(terr)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 100u);
    std::set<std::string> towns;
    int32_t counts[25];
    std::memcpy(counts, bytes.data(), sizeof counts);
    size_t at = 100;
    for (int c = 0; c < 25; ++c)
        for (int i = 0; i < counts[c] && at + 24 <= bytes.size(); ++i, at += 24)
            towns.insert(std::string(&bytes[at + 4], strnlen(&bytes[at + 4], 20)));
    ASSERT_GT(towns.size(), 300u);

    CMapData data;
    ASSERT_TRUE(data.Open());
    std::map<std::string, POINT> labels;
    for (int cell = 0; cell < data.GetCellCount(); ++cell)
        for (int item = 0; item < data.GetRecordCount(cell, 6); ++item) {
            char name[64] = {};
            data.GetAreaNameBig5(cell, item, name, sizeof name);
            POINT mn, mx;
            if (!towns.count(name) || !data.GetRecordBounds(6, cell, item, mn, mx)) continue;
            // (the stored box is coarse: 40 map units, about 40 m, at most)
            EXPECT_TRUE(mx.x - mn.x <= 40 && mx.y - mn.y <= 40) << "a town's name area has a size";
            labels[name] = POINT{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2};
        }
    EXPECT_EQ(labels.size(), towns.size()) << "towns without a name on the map";

    CMapLayout layout;
    for (int z = 3; z < 10; ++z) {
        layout.SetZoomIndex(z);
        ASSERT_TRUE(layout.Load());
        EXPECT_TRUE(layout.IsLayerTextShown(CMapLayout::Shape)) << "zoom " << z;
    }
    // Drawn: a frame centred on a town names it, for all but a few towns
    // whose label place a road name or shield took first.
    CDxDraw dx;
    CMapResources res;
    CMapRenderer renderer;
    SetDxDraw(&dx);
    ASSERT_TRUE(renderer.Init(nullptr, &data, &res));
    std::vector<std::string> log;
    ce::drawkit::SetCallLog([&](const std::string& s) { log.push_back(s); });
    for (int z : {3, 4, 6}) {
        int named = 0;
        std::string missed;
        for (const auto& [name, at] : labels) {
            log.clear();
            renderer.SetZoomIndex(z);
            renderer.SetView(RECT{0, 0, 480, 234});
            renderer.SetCenter(at);
            renderer.DrawLayers();
            renderer.DrawRoadNames();
            renderer.DrawShields();
            renderer.DrawAreaNames();
            bool drawn = false;
            for (const std::string& s : log) drawn = drawn || s.rfind("DrawStr " + name + " ", 0) == 0;
            named += drawn;
            if (!drawn) missed += " " + ce::ToUtf8(Big5ToString(name.c_str()).str());
        }
        std::printf("zoom %d: %d of %zu towns named\n", z, named, labels.size());
        EXPECT_GE(named * 100, int(labels.size()) * (z == 3 ? 92 : 95)) << "zoom " << z << ", not named:" << missed;
    }
    ce::drawkit::SetCallLog(nullptr);
    SetDxDraw(nullptr);
}
