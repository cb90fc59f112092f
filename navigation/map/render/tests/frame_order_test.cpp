// One whole map screen frame on the tiny set, followed through the drawing
// calls: the layers first, then road names, shields, area names, points, the
// car, the centre cursor, the overlay, and the flip.
#include <gtest/gtest.h>

#include "MapScreen.h"
#include "NaviState.h"
#include "frame_fixture.h"

using rendertest::At;
using rendertest::Call;
using rendertest::FrameTest;

namespace {

enum Kind { RoadName, Shield, AreaName, Point, Car, Cursor, Overlay, Flip, Other };
const char* const kKindNames[] = {"road name", "shield", "area name", "point", "car", "cursor", "overlay", "flip", "other"};

Kind KindOf(const Call& c) {
    if (c.op == "DrawStr") return c.type == 2 ? RoadName : AreaName;
    if (c.op == "Flip") return Flip;
    if (c.op != "MaskBitBlt") return Other;
    const std::string& n = c.text;
    if (n.rfind("FREEWAY", 0) == 0 || n.rfind("COUNTRY", 0) == 0 || n.rfind("TOWN", 0) == 0) return Shield;
    if (n.rfind("IDB_CAR_", 0) == 0) return Car;
    if (n == "CENTER") return Cursor;
    if (n.rfind("LM", 0) == 0 || n.size() == 3) return Point;
    return Other;
}

}  // namespace

TEST_F(FrameTest, MapScreenFrameDrawsItsPassesInOrder) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    CMapScreen screen(nullptr, CString(), &data);
    ASSERT_TRUE(screen.IsReady());
    GetNaviState()->SetMode(2);  // browsing: the centre cursor is shown
    GetNaviState()->m_ColourScheme = 0;
    screen.m_ViewMode = 2;
    screen.SetZoomIndex(4);
    const POINT centre = At(5000, 7000);
    screen.SetMapCenter(centre);
    screen.SetCarPosition(At(5600, 6400));

    // What the surface holds when the first label is drawn.
    std::vector<uint32_t> before;
    std::vector<std::string> calls;
    ce::drawkit::SetCallLog([&](const std::string& s) {
        if (before.empty() && s.rfind("DrawStr", 0) == 0) before = dx.GetDraw()->pixels;
        calls.push_back(s);
    });
    RECT r{0, 0, 480, 234};
    screen.DrawMapScreen(r, 0);
    ce::drawkit::SetCallLog(nullptr);

    std::vector<int> count(Other + 1, 0);
    Kind last = RoadName;
    for (const std::string& s : calls) {
        Call c = rendertest::ParseCall(s);
        if (c.op == "LoadBmp") continue;
        Kind k = KindOf(c);
        // Everything after the centre cursor up to the flip is the overlay's.
        if (last >= Cursor && k != Flip) k = Overlay;
        ++count[k];
        EXPECT_NE(k, Other) << s;
        EXPECT_GE(k, last) << kKindNames[k] << " after " << kKindNames[last] << ": " << s;
        last = std::max(last, k);
    }
    for (int k = RoadName; k <= Flip; ++k) EXPECT_GT(count[k], 0) << kKindNames[k];
    EXPECT_EQ(count[Car], 1);
    EXPECT_EQ(count[Cursor], 1);
    EXPECT_EQ(count[Flip], 1);

    // The layers were all there before any label: a named area, a road, and
    // the background around them.
    ASSERT_EQ(before.size(), size_t(480 * 234));
    const CMapProjection& proj = screen.GetRenderer().GetMainProjectionConst();
    auto colourBefore = [&](POINT m) {
        proj.WorldToScreen(m);
        uint32_t p = before[size_t(m.y) * 480 + size_t(m.x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    EXPECT_EQ(colourBefore(At(2450, 7100)), RGB(170, 220, 160)) << "park";
    EXPECT_EQ(colourBefore(At(5000, 5000)), RGB(255, 255, 200)) << "中山路, class 5";
    EXPECT_EQ(colourBefore(At(1000, 6000)), RGB(238, 234, 222)) << "background";
    DeleteNaviState();
}
