/*
 * These tests feed the ini reader, the map layout and the map resources small texts made up here,
 * and check what they answer. For the layout and the resources the text goes into a temporary
 * folder; UseFolder must point at it before Load, which finds its files there. Most answers then
 * depend on the zoom index set on the layout, so a test moves the zoom and asks again. The shield
 * rules, the landmarks and the static lookups need no file at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "IniReader.h"
#include "MapLayout.h"
#include "MapResources.h"
#include "render_fixture.h"

namespace {

const char* const kAllNames[] = {"Water", "Road", "County", "Town", "RailRoad", "Place", "Shape", "Self", "RoadIcon",
                                 "FreeWay", "FastWay", "ProvWay", "HsienWay", "ImportantWay", "CountryWay",
                                 "NormalWay", "AlleyWay", "NoClass", "Goverment", "Aid", "Bank", "School",
                                 "Entertain", "Restarant", "Traffic", "PlaceName", "OtherPlace"};

// Writes a whole layout file in which each name has a Layer and a Text list, all ones. The
// argument override names one full key, such as "LayerProvWay": its list becomes value, or the
// line is left out when value is empty. The argument scale is a complete line with its line end,
// so an empty string leaves the scale out.
std::string Layout(const std::string& scale, const std::string& override = "", const std::string& value = "") {
    std::string s = "; layout\r\n[Map]\r\n" + scale;
    for (const char* n : kAllNames) {
        for (const char* kind : {"Layer", "Text"}) {
            std::string key = std::string(kind) + n;
            if (key == override) {
                if (!value.empty()) s += key + " = " + value + "\r\n";
                continue;
            }
            s += key + " = 1, 1, 1, 1, 1, 1, 1, 1, 1, 1\r\n";
        }
    }
    s += "POI_NotShowName = 1\r\nPOI_RATIO200M_TYPE = 2,3\r\nPOI_RATIO2KM_TYPE = \r\nPOI_RATIO10KM_TYPE = 4\r\n";
    return s;
}

const std::string kScale = "ZoomScale = 12000, 6000, 3000, 1500, 800, 400, 200, 100, 50, 25\r\n";

}  // namespace

TEST(IniReaderText, BlanksCommentsAndTheStopLine) {
    CIniReader ini;
    const std::string text =
        "; comment\r\n   \r\n*star\r\n[section]\r\nColor = 1, 2, 3\r\nList=1,2,\r\nEmpty=\r\nA=x=y\r\n"
        "no equals here\r\nAfter=1\r\n";
    // Parse answers false, yet the entries before the stop line can still be read. The comment,
    // blank, star and section lines have no "=" either but do not stop it, since Color is found
    // after them.
    EXPECT_FALSE(ini.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_STREQ(ini.GetString("Color"), "1,2,3");
    std::vector<int> v;
    ASSERT_TRUE(ini.GetIntList("Color", v));
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3}));
    // The trailing comma adds no element, and the old contents of v are replaced, not added to.
    ASSERT_TRUE(ini.GetIntList("List", v));
    EXPECT_EQ(v, (std::vector<int>{1, 2}));
    // An empty value is a found key with an empty list; only the return value tells it from a
    // missing key.
    ASSERT_TRUE(ini.GetIntList("Empty", v));
    EXPECT_TRUE(v.empty());
    EXPECT_STREQ(ini.GetString("A"), "x=y");
    EXPECT_EQ(ini.GetString("After"), nullptr);  // the line without "=" ended the reading
    EXPECT_FALSE(ini.GetIntList("Missing", v));
    EXPECT_EQ(ini.GetInt("Missing"), 0);
    // A list read as a single number gives its first element.
    EXPECT_EQ(ini.GetInt("Color"), 1);
}

TEST(MapLayout, LoadsFlagsScalesAndLists) {
    std::string d = rendertest::TempFolder("layout");
    rendertest::UseFolder(d);
    rendertest::Write(d + "/MapLayout.ini", Layout(kScale, "LayerProvWay", "0,0,1"));
    CMapLayout l;
    ASSERT_TRUE(l.Load());
    // Loading leaves the zoom at index 7, the eighth scale counted from 0, which is 100.
    EXPECT_EQ(l.GetZoomIndex(), 7);
    EXPECT_EQ(l.GetZoomScale(), 100);
    l.SetZoomIndex(2);
    // Road class 3 follows LayerProvWay, whose only 1 stands at index 2. Its names have a separate
    // list, TextProvWay, which is still all ones.
    EXPECT_TRUE(l.IsRoadShown(3));
    EXPECT_TRUE(l.IsRoadTextShown(3));
    l.SetZoomIndex(1);
    EXPECT_FALSE(l.IsRoadShown(3));
    l.SetZoomIndex(3);
    EXPECT_FALSE(l.IsRoadShown(3));  // flags no list reaches stay 0
    EXPECT_TRUE(l.IsLayerShown(CMapLayout::Water));
    EXPECT_TRUE(l.IsPoiGroupShown(9));
    EXPECT_FALSE(l.IsPoiGroupShown(10));
    EXPECT_FALSE(l.IsRoadShown(0));
    EXPECT_EQ(l.GetPoiList(1), (std::vector<int>{2, 3}));
    EXPECT_TRUE(l.GetPoiList(2).empty());
    // Zoom stays within 0 .. 9.
    l.SetZoomIndex(9);
    l.ZoomIn();
    EXPECT_EQ(l.GetZoomIndex(), 9);
    EXPECT_EQ(l.GetZoomScale(), 25);
    l.SetZoomIndex(0);
    l.ZoomOut();
    EXPECT_EQ(l.GetZoomIndex(), 0);
    EXPECT_EQ(l.GetZoomScale(), 12000);
}

TEST(MapLayout, FailuresAndTheMissingScale) {
    std::string d = rendertest::TempFolder("layout_fail");
    rendertest::UseFolder(d);
    CMapLayout none;
    EXPECT_FALSE(none.Load());  // no file
    // After the missing scale come a negative flag, a missing key and a file cut off before its
    // last list. Each of these three fails the whole load, whereas a list that is present but
    // empty is accepted.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {Layout(""), true},  // no ZoomScale: loads, but there is no scale
        {Layout(kScale, "TextAlleyWay", "1,0,-1"), false},
        {Layout(kScale, "LayerRoadIcon"), false},
        {Layout(kScale).substr(0, Layout(kScale).find("POI_RATIO10KM_TYPE")), false},
    };
    for (const Case& c : cases) {
        rendertest::Write(d + "/MapLayout.ini", c.text);
        CMapLayout l;
        EXPECT_EQ(l.Load(), c.ok) << c.text.substr(0, 60);
        if (c.ok) {
            // Zero stands for no scale, so code that divides by the scale has to check for it.
            EXPECT_EQ(l.GetZoomScale(), 0);
        }
    }
}

TEST(MapLayout, ShieldRulesAndLandmarks) {
    CMapLayout l;
    // The zoom rule is not a simple threshold: class 3 with kind 1 is hidden at index 1 but shown
    // at 0 and 2, while class 4 with kind 2 is hidden at 1 and 2 and shown at 3.
    struct Case {
        int kind, cls, zoom;
        bool shown;
    } cases[] = {
        {1, 1, 1, true}, {2, 1, 9, true}, {0, 1, 5, false}, {3, 1, 5, false},
        {1, 3, 1, false}, {1, 3, 0, true}, {1, 3, 2, true},
        {2, 4, 1, false}, {2, 4, 2, false}, {2, 4, 3, true}, {1, 2, 5, false}, {1, 5, 5, false},
    };
    for (const Case& c : cases) {
        l.SetZoomIndex(c.zoom);
        EXPECT_EQ(l.IsShieldShown(c.kind, c.cls), c.shown) << c.kind << " " << c.cls << " " << c.zoom;
    }
    // Position 0 is a real match, so a miss has to be tested as -1.
    EXPECT_EQ(l.FindLandmark(CString(u"台北101購物中心")), 0);
    EXPECT_EQ(l.FindLandmark(CString(u"夢時代購物中心")), 11);
    EXPECT_EQ(l.FindLandmark(CString(u"總統府前")), -1);
}

TEST(MapResources, ShieldTableAndLookups) {
    const auto& names = CMapResources::ShieldNames();
    ASSERT_EQ(names.size(), 214u);
    int freeway = 0, country = 0, town = 0;
    for (const auto& n : names) {
        if (n.rfind("FREEWAY", 0) == 0) ++freeway;
        else if (n.rfind("COUNTRY", 0) == 0) ++country;
        else if (n.rfind("TOWN", 0) == 0) ++town;
    }
    EXPECT_EQ(freeway, 8);
    EXPECT_EQ(country, 75);
    EXPECT_EQ(town, 131);
    auto name = [&](int cls, int num) {
        int i = CMapResources::FindShieldIndex(cls, num);
        return i < 0 ? std::string() : names[static_cast<size_t>(i)];
    };
    // The last digit of the number is a branch: 31 is road 3 branch 1, and 20 is road 2 with no
    // suffix. A branch without its own shield, such as 45, does not fall back to COUNTRY4.
    EXPECT_EQ(name(1, 31), "FREEWAY3_1");
    EXPECT_EQ(name(1, 20), "FREEWAY2");
    EXPECT_EQ(name(4, 1011), "TOWN101_1");
    EXPECT_EQ(name(3, 143), "COUNTRY14_3");
    EXPECT_EQ(name(2, 10), "");
    EXPECT_EQ(name(3, 40), "COUNTRY4");
    EXPECT_EQ(name(3, 45), "");
}

TEST(MapResources, IconSlotsDarkeningAndColours) {
    // Each group takes 45 slots, so group 7 starts at 6 * 45 = 270. Its kinds are renumbered, 9 to
    // slot 3 and 74 to slot 32, which is why 74 is valid there while 45 is refused in group 1.
    EXPECT_EQ(CMapResources::PoiIconIndex(7, 9), 6 * 45 + 3);
    EXPECT_EQ(CMapResources::PoiIconIndex(7, 74), 6 * 45 + 32);
    EXPECT_EQ(CMapResources::PoiIconIndex(1, 0), 0);
    EXPECT_EQ(CMapResources::PoiIconIndex(9, 44), 8 * 45 + 44);
    for (auto gs : {std::pair{0, 1}, std::pair{10, 1}, std::pair{1, 45}, std::pair{7, 99}, std::pair{1, -1}})
        EXPECT_EQ(CMapResources::PoiIconIndex(gs.first, gs.second), -1);
    EXPECT_EQ(CMapResources::DarkenColour(RGB(255, 255, 255), 0.6f), RGB(153, 153, 153));
    COLORREF c = CMapResources::DarkenColour(RGB(255, 160, 40), 0.95f);
    // Red is expected near 247, not at 255 * 0.95 = 242, so the factor is not simply applied to
    // each channel.
    EXPECT_NEAR(GetRValue(c), 247, 3);
    EXPECT_NEAR(GetGValue(c), 152, 3);

    std::string d = rendertest::TempFolder("resources");
    rendertest::UseFolder(d);
    CMapLayout layout;
    CMapResources r;
    EXPECT_FALSE(r.Load(&layout));  // no Resource.ini
    rendertest::Write(d + "/SysSetting.ini", "DayNightMode = 1\r\n");
    rendertest::Write(d + "/Resource.ini",
                      "ColorFreeWayDay = 255, 160, 40\r\nColorFreeWayNight = 10,20,30\r\n"
                      "ColorAlleyDay = 1,2\r\n"
                      "ZOOM_25M = 9,8,7,6,5,4,3,2,1,1,1\r\nZOOM_1KM = 3,3,3,3,3,3,3,3,3,3,3\r\n"
                      "ColorWaterDay = 0,0,255\r\nColorWaterNight = 0,0,100\r\nColorPath = 1,2,3\r\n"
                      "BkColorDayStart = 200,200,200\r\nBkColorNightStart = 20,20,20\r\n"
                      "TextColorRoadNight = 250,250,250\r\nColorCountryDay = 100,0,100\r\n");
    // Set beforehand to show that Load resets it; a caller who wants it on must set it after
    // loading.
    r.m_AntiAlias = 1;
    ASSERT_TRUE(r.Load(&layout));
    EXPECT_EQ(r.m_AntiAlias, 0);
    EXPECT_EQ(r.GetNight(), 1);
    EXPECT_EQ(r.GetRoadColour(1, true), RGB(10, 20, 30));
    EXPECT_EQ(r.GetWaterColour(), RGB(0, 0, 100));
    EXPECT_EQ(r.GetBackgroundStartColour(), RGB(20, 20, 20));
    EXPECT_EQ(r.GetRoadTextColour(), RGB(250, 250, 250));
    EXPECT_EQ(r.GetPathColour(), RGB(1, 2, 3));
    r.ToggleNight();
    EXPECT_EQ(r.GetRoadColour(1, true), RGB(255, 160, 40));
    // With false the road colour is the same colour darkened by 0.95.
    EXPECT_EQ(r.GetRoadColour(1, false), CMapResources::DarkenColour(RGB(255, 160, 40), 0.95f));
    EXPECT_EQ(r.GetRoadColour(8, true), RGB(255, 255, 255));  // a short colour falls back
    EXPECT_EQ(r.GetBoundaryColour(), CMapResources::DarkenColour(RGB(100, 0, 100), 0.95f));
    // Widths follow the layout's current zoom without another Load: index 9 reads ZOOM_25M and
    // index 3 ZOOM_1KM. The class counts from 1 along the list, so class 8 gets the eighth value,
    // 2.
    layout.SetZoomIndex(9);
    EXPECT_EQ(r.GetRoadWidth(1), 9);
    EXPECT_EQ(r.GetRoadWidth(8), 2);
    layout.SetZoomIndex(3);
    EXPECT_EQ(r.GetRoadWidth(4), 3);
    // ToggleNight turned 1 into day above, but it leaves 2 as it is.
    r.SetNight(2);
    r.ToggleNight();
    EXPECT_EQ(r.GetNight(), 2);
    EXPECT_EQ(r.GetBackgroundStartColour(), RGB(200, 200, 200));  // any other value draws by day
}
