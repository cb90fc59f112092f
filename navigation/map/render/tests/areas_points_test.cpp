// Water, boundaries and named areas, area names, point icons and landmark
// pictures: on the tiny set, and on a few records of our own where the tiny
// set has no case.
#include <gtest/gtest.h>

#include <set>

#include "AreaDrawer.h"
#include "frame_fixture.h"

using rendertest::At;
using rendertest::Call;
using rendertest::CellPoint;
using rendertest::FrameTest;
using rendertest::LayoutIni;

namespace {

// Colours of our style file (render_ini.h).
const COLORREF kWater = RGB(150, 190, 240), kPark = RGB(170, 220, 160), kSchool = RGB(240, 210, 200);
const COLORREF kBackground = RGB(238, 234, 222), kImportantRoad = RGB(255, 255, 200);
const COLORREF kNormalRoad = RGB(245, 245, 245), kPlaceText = RGB(20, 20, 120);
COLORREF Boundary() { return CMapResources::DarkenColour(RGB(160, 110, 160), 0.95f); }

std::string Name(const COLORREF c) {
    char b[32];
    std::snprintf(b, sizeof b, "RGB(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return b;
}

}  // namespace

// Each layer in its colour where the tiny set has it, and nothing where its
// Layer flag is off; the railroad layer is never drawn.
TEST_F(FrameTest, AreaLayersFillInTheirColoursAndFollowTheirFlags) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    struct Case {
        const char* what;
        POINT at;          // a map point inside the item (on the line for boundaries)
        COLORREF colour;   // drawn
        const char* flag;  // the Layer key that hides it
    } cases[] = {
        {"water square", At(1500, 1500), kWater, "LayerWater"},
        {"park 大安森林公園", At(2450, 7100), kPark, "LayerShape"},
        {"school 中正國小", At(3450, 7100), kSchool, "LayerShape"},
        {"county line", At(5000, 9900), Boundary(), "LayerCounty"},
        {"town line", At(2500, 8000), Boundary(), "LayerTown"},
        {"railroad square", At(1000, 4000), kBackground, nullptr},
    };
    for (const Case& c : cases) {
        Relayout(LayoutIni());
        View(c.at, 9);
        renderer.DrawLayers();
        EXPECT_EQ(Name(PixelAtMap(c.at)), Name(c.colour)) << c.what;
        if (!c.flag) continue;
        Relayout(LayoutIni({{c.flag, "1,1,1,1,1,1,1,1,1,0"}}));  // off at zoom 9 only
        View(c.at, 9);
        renderer.DrawLayers();
        EXPECT_EQ(Name(PixelAtMap(c.at)), Name(kBackground)) << c.what << " with " << c.flag << " off";
        View(c.at, 8);
        renderer.DrawLayers();
        EXPECT_EQ(Name(PixelAtMap(c.at)), Name(c.colour)) << c.what << " still at zoom 8";
    }
}

// One frame over a stack of everything: water, a county and a town line
// across it, a park over part of all three, a road through them. Each lies
// over the ones drawn before it.
TEST_F(FrameTest, LayersLieInTheirPassOrder) {
    mapmaker::Model m;
    using mapmaker::Area;
    auto p = [](int x, int y) { return CellPoint(x, y); };
    m.areas.push_back(Area{0, {p(11000, 1000), p(13000, 1000), p(13000, 3000), p(11000, 3000)}, "", 0});
    m.areas.push_back(Area{2, {p(10500, 2000), p(13500, 2000)}, "", 0});
    m.areas.push_back(Area{3, {p(10500, 2400), p(13500, 2400)}, "", 0});
    m.areas.push_back(Area{6, {p(11500, 1500), p(12500, 1500), p(12500, 2800), p(11500, 2800)}, "", 0});
    mapmaker::Road road;
    road.pts = {p(12000, 500), p(12000, 3500)};
    road.cls = 5;
    road.town = 2100;
    m.roads.push_back(road);
    ASSERT_NO_FATAL_FAILURE(OpenModel(m));
    View(At(12000, 2000), 5);
    renderer.DrawLayers();
    struct Case {
        const char* what;
        POINT at;
        COLORREF colour;
    } cases[] = {
        {"water alone", At(11200, 1200), kWater},
        {"county line over water", At(11200, 2000), Boundary()},
        {"town line over water", At(11200, 2400), Boundary()},
        {"park over water", At(11800, 1700), kPark},
        {"park over the county line", At(11800, 2000), kPark},
        {"park over the town line", At(11800, 2400), kPark},
        {"road over the park and the county line", At(12000, 2000), kImportantRoad},
        {"road over water", At(12000, 1200), kImportantRoad},
        {"road over the park", At(12000, 2600), kImportantRoad},
    };
    for (const Case& c : cases) EXPECT_EQ(Name(PixelAtMap(c.at)), Name(c.colour)) << c.what;
}

// Names at the centre of their box, 8 pixels a character to the left; the
// exact name "活動中心" is never written (a longer name holding it is), nor
// an empty name; only the first 16 x 16 box of a name is asked for.
TEST_F(FrameTest, AreaNamesStartLeftOfTheirBoxCentre) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    POINT centre = At(3300, 7260);
    View(centre, 5);
    renderer.DrawLayers();
    renderer.DrawAreaNames();
    std::vector<Call> names = Texts(1);
    ASSERT_EQ(names.size(), 3u);
    for (int item = 0; item < data.GetRecordCount(860, 6); ++item) {
        CString name = data.GetAreaName(860, item);
        if (name.IsEmpty()) continue;
        POINT mn, mx;
        ASSERT_TRUE(data.GetRecordBounds(6, 860, item, mn, mx));
        POINT s = Screen(POINT{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2});
        bool found = false;
        for (const Call& c : names)
            if (c.Text().Compare(name) == 0) {
                found = true;
                EXPECT_EQ(c.x, s.x - 8 * name.GetLength());
                EXPECT_EQ(c.y, s.y - 8);
                // In the place text colour.
                int ink = 0;
                for (int y = c.y; y < c.y + 16; ++y)
                    for (int x = c.x; x < c.x + 16 * name.GetLength(); ++x) ink += PixelColour(POINT{x, y}) == kPlaceText;
                EXPECT_GT(ink, 10) << "ink of " << name.GetLength() << " characters";
            }
        EXPECT_TRUE(found) << "item " << item;
    }

    // A name whose first box is taken is left out; one whose later
    // characters cross a taken box is still written.
    POINT mn, mx;
    ASSERT_TRUE(data.GetRecordBounds(6, 860, 1, mn, mx));  // 中正國小
    POINT school = Screen(POINT{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2});
    ASSERT_TRUE(data.GetRecordBounds(6, 860, 0, mn, mx));  // 大安森林公園
    POINT park = Screen(POINT{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2});
    View(centre, 5);
    renderer.DrawLayers();
    ASSERT_TRUE(renderer.GetLabelGrid().TryPlace(POINT{school.x - 32, school.y - 8}, SIZE{16, 16}));
    ASSERT_TRUE(renderer.GetLabelGrid().TryPlace(POINT{park.x - 48 + 32, park.y - 8}, SIZE{16, 16}));
    renderer.DrawAreaNames();
    std::set<std::string> written;
    for (const Call& c : Texts(1)) written.insert(c.text);
    EXPECT_EQ(written.count(StringToBig5(u"中正國小")), 0u);
    EXPECT_EQ(written.count(StringToBig5(u"大安森林公園")), 1u);
    EXPECT_EQ(written.count(StringToBig5(u"里民活動中心")), 1u);

    // The Text flag of the named areas stops them all; the areas stay.
    Relayout(LayoutIni({{"TextShape", "1,1,1,1,1,0,1,1,1,1"}}));
    View(centre, 5);
    renderer.DrawLayers();
    renderer.DrawAreaNames();
    EXPECT_TRUE(Texts(1).empty());
    EXPECT_EQ(Name(PixelAtMap(At(2450, 7100))), Name(kPark));
}

TEST_F(FrameTest, TheBareActivityCentreGetsNoLabelAndTakesNoRoom) {
    mapmaker::Model m;
    using mapmaker::Area;
    auto p = [](int x, int y) { return CellPoint(x, y); };
    m.areas.push_back(Area{6, {p(4000, 5000), p(4500, 5000), p(4500, 5500), p(4000, 5500)}, "活動中心", 0});
    m.areas.push_back(Area{6, {p(6000, 5000), p(6500, 5000), p(6500, 5500), p(6000, 5500)}, "青年活動中心", 0});
    ASSERT_NO_FATAL_FAILURE(OpenModel(m));
    View(At(5200, 5250), 5);
    renderer.DrawLayers();
    renderer.DrawAreaNames();
    std::vector<Call> names = Texts(1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].Text().Compare(u"青年活動中心"), 0);
    // Its start box is still free.
    POINT mn, mx;
    ASSERT_TRUE(data.GetRecordBounds(6, 860, 0, mn, mx));
    ASSERT_EQ(data.GetAreaName(860, 0).Compare(u"活動中心"), 0);
    POINT s = Screen(POINT{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2});
    EXPECT_TRUE(renderer.GetLabelGrid().TryPlace(POINT{s.x - 32, s.y - 8}, SIZE{16, 16}));
    // Named areas are still filled: the park in its colour.
    EXPECT_EQ(Name(PixelAtMap(At(4250, 5250))), Name(kPark));
}

// Each point of the tiny set, alone in the middle of a close view: the icon
// of its group and slot, centred on it; a group whose flag is off and the
// point layer's own flag leave it out.
TEST_F(FrameTest, PointIconsByGroupAndSlotCentredOnThePoint) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    struct Case {
        int cell, item;
        const char* icon;
        const char* groupKey;
    } cases[] = {
        {860, 0, "F01", "LayerRestarant"},  // 6001
        {860, 2, "T32", "LayerTraffic"},    // 7674: slot 74 of group 7 shows slot 32
        {860, 3, "T01", "LayerTraffic"},    // 7001
        {860, 6, "M38", "LayerAid"},        // 2238
        {860, 8, "E01", "LayerSchool"},     // 4101
        {860, 9, "R01", "LayerEntertain"},  // 5001
        {888, 0, "G01", "LayerGoverment"},  // 1001
        {861, 2, "T01", "LayerTraffic"},    // 7201
    };
    for (const Case& c : cases) {
        Relayout(LayoutIni());
        POINT p = data.GetPointPosition(c.cell, c.item);
        Frame(p, 9);
        std::string want = std::string("MaskBitBlt ") + c.icon + " 232 109";
        EXPECT_NE(std::find(log.begin(), log.end(), want), log.end()) << c.cell << "/" << c.item << ": " << want;
        Relayout(LayoutIni({{c.groupKey, "0,0,0,0,0,0,0,0,0,0"}}));
        Frame(p, 9);
        for (const Call& b : Calls("MaskBitBlt")) EXPECT_FALSE(b.x == 232 && b.y == 109) << c.groupKey << " off: " << b.text;
    }
    Relayout(LayoutIni({{"LayerPlace", "1,1,1,1,1,1,1,1,1,0"}}));
    Frame(data.GetPointPosition(860, 0), 9);
    EXPECT_TRUE(Calls("MaskBitBlt").empty());
}

// In a wide view the points of the tiny set crowd together: every icon gets
// a box of its own, at its spot or moved by whole grid cells near it.
TEST_F(FrameTest, CrowdedIconsMoveAsideAndNeverOverlap) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    POINT centre = At(5600, 5250);
    Frame(centre, 4);
    std::vector<Call> icons;
    for (const Call& b : Calls("MaskBitBlt"))
        if (b.text.size() == 3) icons.push_back(b);  // icons are a letter and a slot; not the shields
    std::vector<POINT> wanted;
    for (int item = 0; item < data.GetRecordCount(860, 5); ++item) {
        POINT s = Screen(data.GetPointPosition(860, item));
        if (s.x >= 0 && s.x < 480 && s.y >= 0 && s.y < 234) wanted.push_back(POINT{s.x - 8, s.y - 8});
    }
    ASSERT_GE(wanted.size(), 9u);
    ASSERT_GE(icons.size(), 4u);
    int moved = 0;
    for (size_t i = 0; i < icons.size(); ++i) {
        // Apart in the grid's 2-pixel cells (an icon left at an odd spot may
        // touch its neighbour by the one pixel the cells cannot tell apart).
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_FALSE(std::abs(icons[i].x / 2 - icons[j].x / 2) < 8 && std::abs(icons[i].y / 2 - icons[j].y / 2) < 8)
                << icons[i].text << " " << icons[i].x << "," << icons[i].y << " and " << icons[j].text << " " << icons[j].x
                << "," << icons[j].y;
        bool exact = false, near = false;
        for (const POINT& w : wanted) {
            exact = exact || (w.x == icons[i].x && w.y == icons[i].y);
            near = near || (std::abs(w.x - icons[i].x) <= 8 && std::abs(w.y - icons[i].y) <= 8);
        }
        EXPECT_TRUE(near) << icons[i].text;
        if (!exact) {
            ++moved;
            EXPECT_EQ(icons[i].x % 2, 0);
            EXPECT_EQ(icons[i].y % 2, 0);
        }
    }
    EXPECT_GT(moved, 0);
    EXPECT_LT(icons.size(), wanted.size()) << "some find no room";
}

// The picture size by zoom index and by band of the bird view (g = h - 69:
// far 35 <= y < g/3 + 35, middle up to 2g/3 + 35, near up to g).
TEST(LandmarkSize, ByZoomAndBand) {
    const int h = 234;  // g = 165: far 35..89, middle 90..144, near 145..164
    struct Row {
        int y;
        int size[10];  // zoom 0 .. 9
    } rows[] = {
        {34, {-1, -1, -1, -1, -1, -1, -1, 1, 2, 3}},
        {35, {-1, -1, -1, -1, -1, -1, -1, 0, 0, 1}},
        {89, {-1, -1, -1, -1, -1, -1, -1, 0, 0, 1}},
        {90, {-1, -1, -1, -1, -1, -1, 0, 0, 1, 2}},
        {144, {-1, -1, -1, -1, -1, -1, 0, 0, 1, 2}},
        {145, {-1, -1, -1, -1, -1, -1, 1, 1, 2, 3}},
        {164, {-1, -1, -1, -1, -1, -1, 1, 1, 2, 3}},
        {165, {-1, -1, -1, -1, -1, -1, -1, 1, 2, 3}},
        {233, {-1, -1, -1, -1, -1, -1, -1, 1, 2, 3}},
    };
    for (const Row& r : rows)
        for (int z = 0; z < 10; ++z) {
            EXPECT_EQ(CLandmarkDrawer::LandmarkSize(true, z, r.y, h), r.size[z]) << "y " << r.y << " zoom " << z;
            EXPECT_EQ(CLandmarkDrawer::LandmarkSize(false, z, r.y, h), 1) << "flat, y " << r.y << " zoom " << z;
        }
    // Another height moves the bands: g = 111, far 35..71, middle 72..108, near 109..110.
    EXPECT_EQ(CLandmarkDrawer::LandmarkSize(true, 9, 71, 180), 1);
    EXPECT_EQ(CLandmarkDrawer::LandmarkSize(true, 9, 72, 180), 2);
    EXPECT_EQ(CLandmarkDrawer::LandmarkSize(true, 6, 108, 180), 0);
    EXPECT_EQ(CLandmarkDrawer::LandmarkSize(true, 6, 109, 180), 1);
    EXPECT_EQ(CLandmarkDrawer::LandmarkSize(true, 6, 111, 180), -1);
}

// The tiny set's 台北101購物中心: its second picture in the flat view at
// every zoom, centred on it; in the bird view the picture of its band, or
// none.
TEST_F(FrameTest, LandmarkPictureBySizeAndBand) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    POINT lm = data.GetPointPosition(861, 1);
    ASSERT_EQ(data.GetPointName(861, 1).Compare(u"台北101購物中心"), 0);
    CReBitmap* pic = res.GetLandmark(0, 1);
    ASSERT_NE(pic, nullptr);
    SIZE s = pic->GetBmpSize();
    for (int z : {6, 7, 9}) {
        Frame(lm, z);
        char want[64];
        std::snprintf(want, sizeof want, "MaskBitBlt LM0_2 %d %d", 240 - s.cx / 2, 117 - s.cy / 2);
        EXPECT_NE(std::find(log.begin(), log.end(), want), log.end()) << "zoom " << z << ": " << want;
    }
    // Bird view. The landmark lands at the screen row y of the bird view when
    // it stands `above` pixels above the centre of the flat view.
    struct Case {
        int above;
        const char* picture[10];  // zoom 0 .. 9, null: not drawn
    } cases[] = {
        {0, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "LM0_2", "LM0_2", "LM0_3", "LM0_4"}},   // y 155, near
        {40, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "LM0_1", "LM0_1", "LM0_2", "LM0_3"}},  // about 96, middle
        {60, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "LM0_1", "LM0_1", "LM0_2"}},  // about 76, far
    };
    for (const Case& c : cases)
        for (int z = 3; z < 10; ++z) {
            View(lm, z);
            POINT centre{240, 117 + c.above};
            renderer.GetMainProjection().ScreenToWorld(centre);
            Frame(centre, z, true);
            std::vector<std::string> pics;
            for (const Call& b : Calls("MaskBitBlt"))
                if (b.text.rfind("LM", 0) == 0) pics.push_back(b.text);
            if (!c.picture[z]) {
                EXPECT_TRUE(pics.empty()) << "above " << c.above << " zoom " << z << ": " << pics.front();
                continue;
            }
            ASSERT_EQ(pics.size(), 1u) << "above " << c.above << " zoom " << z;
            EXPECT_EQ(pics[0], c.picture[z]) << "above " << c.above << " zoom " << z;
        }
}
