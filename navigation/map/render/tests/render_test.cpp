// The renderer on the tiny map set, with layout and style files of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "display/ce_display.h"
#include "frame_fixture.h"

namespace {

using maptest::Answers;

class RenderTest : public rendertest::FrameTest {
protected:
    void SetUp() override { OpenTiny(); }
    POINT LinkMiddle(int cell, int link) {
        std::vector<POINT> pts;
        data.GetNaviData().GetLinkPoints(cell, link, pts);
        return pts.empty() ? POINT{0, 0} : pts[pts.size() / 2];
    }
    // The fixture's frame, kept as a picture when MAPRENDER_PNG_DIR is set.
    void Frame(POINT centre, int zoom, bool bird = false) {
        FrameTest::Frame(centre, zoom, bird);
        if (const char* out = std::getenv("MAPRENDER_PNG_DIR"))
            ce::display::WritePng(std::string(out) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                      "_" + std::to_string(zoom) + (bird ? "b" : "") + ".png",
                                  dx.GetDraw()->pixels.data(), 480, 234);
    }
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
};

}  // namespace

TEST_F(RenderTest, RoadsComeInPriorityOrderAndOnlyWhenInView) {
    Frame(LinkMiddle(860, 3), 6);
    std::vector<POINT> drawn;
    renderer.GetDrawnRoads(drawn);
    ASSERT_FALSE(drawn.empty());
    int last = 100;
    bool sawClass4 = false, sawClass5After4 = false;
    for (const POINT& cl : drawn) {
        int cls = data.GetNaviData().GetRoadClass(cl.x, cl.y);
        int prio = CRoadDrawer::GetDrawPriority(cls);
        EXPECT_LE(prio, last) << "class " << cls;
        last = prio;
        if (cls == 4) sawClass4 = true;
        if (cls == 5 && sawClass4) sawClass5After4 = true;
    }
    if (sawClass4) {
        EXPECT_TRUE(sawClass5After4);
    }
    // Far away (still on the grid) nothing of the tiny set is in view.
    POINT far = data.GetCellOrigin(0);
    far.x += 5000;
    far.y += 5000;
    Frame(far, 9);
    renderer.GetDrawnRoads(drawn);
    EXPECT_TRUE(drawn.empty());
    // Off the grid altogether: nothing, and no crash.
    Frame(POINT{-5000000, -5000000}, 0);
    renderer.GetDrawnRoads(drawn);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(RenderTest, FreewayLiesOnTop) {
    POINT c = LinkMiddle(888, 2);
    Frame(c, 8);
    POINT s = c;
    renderer.GetMainProjection().WorldToScreen(s);
    // Beside the point icon at the link's middle, on the band.
    EXPECT_EQ(dx.PixelAt(s.x + 60, s.y) & 0xFFFFFF, 0xFF0000u) << "freeway fill colour RGB(255,0,0)";
}

// Zoom 4: the tiny set's links are long, and only at a wide view do their
// names start inside it.
TEST_F(RenderTest, NamesOnceShieldsOnceAndLabelsApart) {
    Frame(LinkMiddle(860, 3), 4);
    std::map<std::string, int> texts;
    std::vector<std::pair<int, int>> boxes;
    for (const std::string& s : log) {
        if (s.rfind("DrawStr ", 0) != 0) continue;
        char buf[64];
        int size, x, y;
        if (std::sscanf(s.c_str(), "DrawStr %63s %d %d %d", buf, &size, &x, &y) == 4) boxes.push_back({x, y});
    }
    ASSERT_FALSE(boxes.empty());
    // No two texts share a 16 x 16 box, but for neighbouring characters of
    // one road name on a slanting road: drawn one after the other, 18 pixels
    // apart along it, their boxes' corners meet.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            int dx = boxes[i].first - boxes[j].first, dy = boxes[i].second - boxes[j].second;
            bool neighbours = j == i + 1 && std::abs(std::hypot(dx, dy) - 18.0) < 1.5;
            EXPECT_FALSE(std::abs(dx) < 16 && std::abs(dy) < 16 && !neighbours)
                << boxes[i].first << "," << boxes[i].second << " vs " << boxes[j].first << "," << boxes[j].second;
        }
    // "一般道路" is never written.
    for (const std::string& s : log) EXPECT_EQ(s.find(StringToBig5(u"般")), std::string::npos) << s;
    // Each road number gets at most one shield.
    std::map<std::string, int> shields;
    for (const std::string& s : log)
        if (s.rfind("MaskBitBlt FREEWAY", 0) == 0 || s.rfind("MaskBitBlt TOWN", 0) == 0 || s.rfind("MaskBitBlt COUNTRY", 0) == 0)
            ++shields[s.substr(11, s.find(' ', 11) - 11)];
    for (const auto& kv : shields) EXPECT_EQ(kv.second, 1) << kv.first;
}

TEST_F(RenderTest, DraggingDrawsOnlyLayersAndRoute) {
    res.m_Dragging = 1;
    Frame(LinkMiddle(860, 3), 8);
    EXPECT_EQ(Count("DrawStr"), 0);
    EXPECT_EQ(Count("MaskBitBlt"), 0);
    std::vector<POINT> drawn;
    renderer.GetDrawnRoads(drawn);
    EXPECT_FALSE(drawn.empty());
    res.m_Dragging = 0;
}

TEST_F(RenderTest, EveryZoomAndTheBirdViewDraw) {
    POINT c = LinkMiddle(860, 3);
    for (int z = 0; z < 10; ++z) {
        Frame(c, z, z % 2 == 1);
        std::vector<POINT> drawn;
        renderer.GetDrawnRoads(drawn);
        EXPECT_FALSE(drawn.empty()) << "zoom " << z;
    }
}

TEST_F(RenderTest, RouteBandInThePathColour) {
    POINT a = LinkMiddle(860, 3);
    POINT b{a.x + 300, a.y};
    unsigned char pts[3 * 20] = {};
    auto put = [&](int i, POINT p) {
        std::memcpy(pts + i * 20, &p.x, 4);
        std::memcpy(pts + i * 20 + 4, &p.y, 4);
    };
    put(0, a);
    put(1, a);  // an equal pair is skipped
    put(2, b);
    renderer.SetRoutePoints(pts, 3);
    Frame(a, 8);
    POINT s{(a.x + b.x) / 2, a.y};
    renderer.GetMainProjection().WorldToScreen(s);
    EXPECT_NE(dx.PixelAt(s.x, s.y) & 0xFFFFFF, 0x0000FFu) << "hidden while the route is not visible";
    renderer.SetRouteVisible(true);
    Frame(a, 8);
    EXPECT_EQ(dx.PixelAt(s.x, s.y) & 0xFFFFFF, 0x0000FFu);  // ColorPath 0,0,255
    renderer.SetRouteVisible(false);
    renderer.SetRoutePoints(nullptr, 0);
}

TEST_F(RenderTest, ZoomStepsRescale) {
    renderer.SetZoomIndex(9);
    renderer.SetView(RECT{0, 0, 480, 234});
    int s9 = renderer.GetMainProjection().GetHalfHeight();
    EXPECT_EQ(s9, 3 * 25);
    EXPECT_EQ(renderer.GetMainProjection().GetHalfWidth(), static_cast<int>((480.0f / 234.0f) * 75.0f));
    renderer.ZoomIn();
    EXPECT_EQ(renderer.GetMainProjection().GetHalfHeight(), s9);
    renderer.ZoomOut();
    EXPECT_EQ(renderer.GetZoomIndex(), 8);
    EXPECT_EQ(renderer.GetMainProjection().GetHalfHeight(), 150);
    // In the split view the main projection and the label grid stay.
    renderer.SetSplitView(true);
    renderer.SetView(RECT{192, 0, 480, 234});
    EXPECT_EQ(renderer.GetMainProjection().GetViewRect().left, 0);
    EXPECT_EQ(renderer.GetCloseUpProjection().GetHalfHeight(), 90);
    EXPECT_EQ(renderer.GetLabelGrid().GetColumns(), 240);
    renderer.SetSplitView(false);
}

#include "MapScreen.h"
#include "NaviState.h"

TEST_F(RenderTest, MapScreenCentreSplitViewAndBackground) {
    SetOpenInterSection(true);
    CMapScreen screen(nullptr, CString(), &data);
    ASSERT_TRUE(screen.IsReady());
    POINT c = LinkMiddle(860, 3);
    screen.SetMapCenter(c);
    screen.SetMapCenter(POINT{-1, 2503031});  // a negative coordinate is ignored
    EXPECT_EQ(screen.GetMapCenter().x, c.x);
    EXPECT_EQ(screen.GetMapCenter().y, c.y);
    screen.SetMapCenter(POINT{0, 0});
    EXPECT_EQ(screen.GetMapCenter().x, 0);
    screen.SetMapCenter(c);
    screen.MoveMapCenter(100, 0);
    EXPECT_EQ(screen.GetMapCenter().x, c.x + 100);
    EXPECT_EQ(screen.GetMapCenter().y, c.y);
    screen.SetFollowFlag(0x101);
    EXPECT_TRUE(screen.GetFollowFlag());
    screen.SetFollowFlag(2);
    EXPECT_FALSE(screen.GetFollowFlag());
    // Night 2 (automatic) draws by day without touching the styles.
    screen.SetNightMode(1);
    EXPECT_EQ(screen.IsNightMode(), 1);
    screen.SetNightMode(2);
    EXPECT_EQ(screen.IsNightMode(), 0);
    // The split view cannot be switched on while the intersection zoom is off.
    SetOpenInterSection(false);
    screen.SetSplitView(1);
    EXPECT_EQ(screen.IsSplitView(), 0);
    SetOpenInterSection(true);
    screen.SetSplitView(1);
    EXPECT_EQ(screen.IsSplitView(), 1);
    GetNaviState()->SetMode(2);
    GetNaviState()->m_ColourScheme = 0;
    screen.SetCarPosition(c);
    RECT r{0, 0, 480, 234};
    screen.DrawMapScreen(r, 0);
    // Map on the left 192 pixels, the close-up on the right 288 on its own
    // green (away from the overlay's speed sign, clock and bars).
    EXPECT_EQ(dx.PixelAt(470, 70) & 0xFFFFFF, 0x008040u);
    EXPECT_EQ(dx.PixelAt(300, 150) & 0xFFFFFF, 0x008040u);
    EXPECT_EQ(screen.GetRenderer().GetMainProjection().GetViewRect().right, 192);
    screen.SetSplitView(0);
    // The colour scheme overrides the day background.
    GetNaviState()->m_ColourScheme = 2;
    screen.SetMapCenter(POINT{c.x + 5000000, c.y});  // nothing of the map here
    GetNaviState()->SetMode(2);
    screen.DrawMapScreen(r, 0);
    EXPECT_EQ(dx.PixelAt(10, 10) & 0xFFFFFF, 0xC8FF96u);  // RGB(200, 255, 150)
    EXPECT_EQ(Count("Flip 0 0 480 234"), 2);
    DeleteNaviState();
}

TEST_F(RenderTest, MapScreenFollowsTheCarAndFindsTheRoadUnderAPoint) {
    CMapScreen screen(nullptr, CString(), &data);
    GetNaviState()->SetMode(1);
    POINT car = LinkMiddle(860, 3);
    screen.SetCarPosition(car);
    screen.SetZoomIndex(8);
    RECT r{0, 0, 480, 234};
    screen.DrawMapScreen(r, 0);
    // Follow mode without a route: the car is the centre of the view.
    EXPECT_EQ(screen.GetMapCenter().x, car.x);
    EXPECT_EQ(screen.GetMapCenter().y, car.y);
    POINT s = screen.MapToScreen(car);
    EXPECT_EQ(s.x, 240);  // no application object: no side panel, the whole 480 pixels
    std::vector<POINT> pts;
    data.GetNaviData().GetLinkPoints(860, 3, pts);
    ASSERT_GE(pts.size(), 2u);
    POINT onRoad{(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2 + 3};
    char name[64];
    EXPECT_TRUE(screen.FindNearestRoadName(onRoad, name, sizeof name));
    EXPECT_EQ(Big5ToString(name).Compare(data.GetNaviData().GetRoadName(860, 3)), 0);
    EXPECT_FALSE(screen.FindNearestRoadName(POINT{car.x + 3000000, car.y}, name, sizeof name));
    POINT v = CMapScreen::RotateVector(0, 10, 0);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 10);
    EXPECT_FALSE(screen.SnapToRoute(nullptr, 100, 30));
    DeleteNaviState();
}

TEST_F(RenderTest, PointInfoBubbleOverAPlaceAndItsRestore) {
    CMapScreen screen(nullptr, CString(), &data);
    ASSERT_GT(data.GetRecordCount(860, 5), 0);
    POINT place = data.GetPointPosition(860, 0);
    GetNaviState()->SetMode(2);
    screen.SetZoomIndex(9);
    screen.SetMapCenter(place);
    RECT r{0, 0, 480, 234};
    screen.DrawMapScreen(r, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 480, 234);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, 480, 234};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    POINT s = screen.MapToScreen(place);
    screen.ShowPointInfo(dc, POINT{s.x - 100, s.y});  // nothing within 15 units there
    EXPECT_EQ(GetPixel(dc, s.x - 100 + 2, s.y + 2) & 0xFFFFFF, 0u);
    screen.ShowPointInfo(dc, s);
    // The bubble: RGB(0, 200, 255) inside, blue frame.
    int cyan = 0;
    for (int y = 0; y < 234; ++y)
        for (int x = 0; x < 480; ++x) cyan += (GetPixel(dc, x, y) & 0xFFFFFF) == RGB(0, 200, 255);
    EXPECT_GT(cyan, 50);
    // A tap where there is nothing puts back what lay under the bubble.
    screen.ShowPointInfo(dc, POINT{5, 5});
    cyan = 0;
    for (int y = 0; y < 234; ++y)
        for (int x = 0; x < 480; ++x) cyan += (GetPixel(dc, x, y) & 0xFFFFFF) == RGB(0, 200, 255);
    EXPECT_EQ(cyan, 0);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteObject(black);
    DeleteDC(dc);
    DeleteNaviState();
}

// "shield NUMBER CLASS KIND NAME": the shield each road number of the set
// selects for its class ("-": the shield table has none), drawn at the
// link's middle shape point; in the maker's row of numbered links (cell 716,
// 800 units apart) the close view holds no other link's.
TEST_F(RenderTest, ShieldOfEachRoadNumber) {
    auto cases = Answers("shield");
    ASSERT_GE(cases.size(), 15u);
    CNaviData& nd = data.GetNaviData();
    const auto& names = CMapResources::ShieldNames();
    int frames = 0;
    for (const auto& w : cases) {
        const int number = std::stoi(w[1]), cls = std::stoi(w[2]), kind = std::stoi(w[3]);
        const std::string want = w[4] == "-" ? "" : w[4];
        SCOPED_TRACE(w[1] + " class " + w[2] + " kind " + w[3]);
        int links = 0;
        for (int c = 0; c < nd.GetCellCount(); ++c)
            for (int l = 0; l < nd.GetLinkCount(c); ++l) {
                if (nd.GetRoadNumber(c, l) != number || nd.GetRoadClass(c, l) != cls || nd.GetRoadKind(c, l) != kind)
                    continue;
                ++links;
                const int i = CMapResources::FindShieldIndex(cls, number);
                EXPECT_EQ(i < 0 ? std::string() : names[static_cast<size_t>(i)], want);
                EXPECT_EQ(res.FindShield(cls, number) != nullptr, !want.empty());
                renderer.SetZoomIndex(9);
                EXPECT_TRUE(renderer.GetLayout().IsShieldShown(kind, cls));
                if (c != 716) continue;
                std::vector<POINT> pts;
                nd.GetLinkPoints(c, l, pts);
                ASSERT_FALSE(pts.empty());
                // the layers (which collect the drawn links) and the shields
                // alone: road names would take the places first
                log.clear();
                renderer.GetMainProjection().SetPerspective(false);
                renderer.SetView(RECT{0, 0, 480, 234});
                renderer.SetCenter(pts[pts.size() / 2]);
                renderer.DrawLayers();
                renderer.DrawShields();
                std::vector<std::string> shields;
                for (const std::string& s : log)
                    if (s.rfind("MaskBitBlt FREEWAY", 0) == 0 || s.rfind("MaskBitBlt TOWN", 0) == 0 ||
                        s.rfind("MaskBitBlt COUNTRY", 0) == 0)
                        shields.push_back(s.substr(11, s.find(' ', 11) - 11));
                EXPECT_EQ(shields, want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want});
                ++frames;
            }
        EXPECT_GT(links, 0);
    }
    EXPECT_EQ(frames, 13);
}

// "landmark INDEX NAME": every landmark point of the set is found by its
// name, at its index.
TEST_F(RenderTest, LandmarksOfTheSetByName) {
    auto marks = Answers("landmark");
    ASSERT_EQ(marks.size(), 12u);
    std::map<std::string, int> index;
    for (const auto& w : marks) index[w[2]] = std::stoi(w[1]);
    int seen = 0;
    for (int c = 0; c < data.GetCellCount(); ++c)
        for (int i = 0; i < data.GetRecordCount(c, 5); ++i) {
            CString name = data.GetPointName(c, i);
            const int lm = renderer.GetLayout().FindLandmark(name);
            auto it = index.find(ce::ToUtf8(name.str()));
            EXPECT_EQ(lm, it == index.end() ? -1 : it->second) << ce::ToUtf8(name.str());
            seen += lm >= 0;
        }
    EXPECT_EQ(seen, 12);
}
