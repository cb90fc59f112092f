// The junction close-up on a hand-made junction: the corridor of the route
// near the car with two rings of side roads, the grey ribbons, and the white
// guide arrow up to the next junction and into the road to take.
#include <gtest/gtest.h>

#include <cstring>

#include "PathFinder.h"
#include "frame_fixture.h"

using rendertest::CellPoint;
using rendertest::FrameTest;
using rendertest::ToPoint;

namespace {

// Route A -> B -> C -> D -> E: east, a long stretch east, about 80 m north,
// about 80 m east, then on east; a side road S leaves south where B ends, a
// road T goes on from S's far end, and F from E's end lies far off.
mapmaker::Model Junction() {
    mapmaker::Model m;
    auto road = [&](int x0, int y0, int x1, int y1, const char* name) {
        mapmaker::Road r;
        r.pts = {CellPoint(x0, y0), CellPoint(x1, y1)};
        r.cls = 5;
        r.name = name;
        m.roads.push_back(r);
    };
    road(1000, 5000, 2000, 5000, "甲路");  // A
    road(2000, 5000, 2500, 5000, "乙路");  // B
    road(2500, 5000, 2500, 5072, "丙路");  // C
    road(2500, 5072, 2578, 5072, "丁路");  // D
    road(2578, 5072, 3000, 5072, "戊路");  // E
    road(2500, 5000, 2500, 4900, "己路");  // S
    road(2500, 4900, 2500, 4000, "庚路");  // T
    road(3000, 5072, 4000, 5072, "辛路");  // F
    return m;
}

class CloseUpTest : public FrameTest {
protected:
    // The link of the cell that starts at a point and ends at another.
    int LinkOf(int x0, int y0, int x1, int y1) {
        CNaviData& navi = data.GetNaviData();
        POINT a = ToPoint(CellPoint(x0, y0)), b = ToPoint(CellPoint(x1, y1));
        for (int l = 0; l < navi.GetLinkCount(cell); ++l) {
            POINT p = navi.GetNodePosition(cell, l, 0), q = navi.GetNodePosition(cell, l, 1);
            if ((p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) || (p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y))
                return l;
        }
        return -1;
    }
    // A route item driven from (x0, y0) to (x1, y1).
    RouteItem Item(int x0, int y0, int x1, int y1) {
        RouteItem it{};
        it.cell = static_cast<int16_t>(cell);
        it.link = static_cast<int16_t>(LinkOf(x0, y0, x1, y1));
        POINT first = data.GetNaviData().GetNodePosition(cell, it.link, 0);
        it.end = first.x == ToPoint(CellPoint(x0, y0)).x && first.y == ToPoint(CellPoint(x0, y0)).y ? 0 : 1;
        it.node = static_cast<int16_t>(data.GetNaviData().GetLinkNode(cell, it.link, it.end == 0 ? 1 : 0));
        return it;
    }
    void CloseUp(POINT centre) {
        renderer.SetSplitView(true);
        renderer.SetView(RECT{192, 0, 480, 234});
        CMapProjection& cu = renderer.GetCloseUpProjection();
        cu.SetCenter(centre);
        cu.UpdateBox();
        RECT k{192, 0, 480, 234};
        dx.SetActiveRect(&k);
        dx.FillRect(&k, RGB(0, 128, 64), 0);
        renderer.DrawRoute();
    }
    POINT OnCloseUp(POINT m) {
        const CMapProjection& cu = renderer.GetCloseUpProjection();
        cu.FlatStep(m);
        cu.RotateStep(m);
        cu.PerspectiveStep(m);
        return m;
    }
    int cell = 0;
};

}  // namespace

TEST_F(CloseUpTest, CorridorRibbonsAndTheArrowToTheNextJunction) {
    ASSERT_NO_FATAL_FAILURE(OpenModel(Junction()));
    cell = data.CellOfPoint(ToPoint(CellPoint(2500, 5000)));
    RouteItem items[5] = {Item(1000, 5000, 2000, 5000), Item(2000, 5000, 2500, 5000), Item(2500, 5000, 2500, 5072),
                          Item(2500, 5072, 2578, 5072), Item(2578, 5072, 3000, 5072)};
    for (const RouteItem& it : items) ASSERT_GE(it.link, 0);
    CNaviData& navi = data.GetNaviData();
    // The two short links are of about 80 length units, the one before them long.
    EXPECT_GT(navi.GetLinkLength(cell, items[1].link), 100);
    for (int i : {2, 3}) {
        EXPECT_GT(navi.GetLinkLength(cell, items[i].link), 70) << i;
        EXPECT_LE(navi.GetLinkLength(cell, items[i].link), 100) << i;
    }
    POINT line[2] = {ToPoint(CellPoint(1000, 5000)), ToPoint(CellPoint(3000, 5072))};
    int32_t pts[10] = {line[0].x, line[0].y, 0, 0, 0, line[1].x, line[1].y, 0, 0, 0};
    renderer.SetRoutePoints(pts, 2);
    renderer.SetRouteLinks(items, 5);
    renderer.SetRouteVisible(true);
    res.m_AntiAlias = 1;

    // The car on the long link B: the arrow follows B (the first, whatever
    // its length) and C (80); D would make 160 and is where the head sits.
    renderer.SetCarLink(cell, items[1].link);
    CloseUp(ToPoint(CellPoint(2500, 5030)));
    EXPECT_EQ(renderer.GetArrowItems(), (std::vector<int>{1, 2}));
    POINT d0 = ToPoint(CellPoint(2500, 5072));
    const CMapProjection& cu = renderer.GetCloseUpProjection();
    cu.FlatStep(d0);
    cu.RotateStep(d0);
    EXPECT_EQ(renderer.GetArrowHead().x, d0.x);
    EXPECT_EQ(renderer.GetArrowHead().y, d0.y);
    // The corridor: the five route links, S and T in the two rings of side
    // roads, F beyond E; the links off the close-up are not drawn.
    std::vector<CorridorLink> corridor;
    renderer.BuildCorridor(corridor);
    auto has = [&](int l) {
        for (const CorridorLink& c : corridor)
            if (c.cell == cell && c.link == l) return true;
        return false;
    };
    EXPECT_TRUE(has(LinkOf(2500, 5000, 2500, 4900)));
    EXPECT_TRUE(has(LinkOf(2500, 4900, 2500, 4000)));
    EXPECT_TRUE(has(LinkOf(3000, 5072, 4000, 5072)));
    EXPECT_EQ(corridor.size(), 8u);
    EXPECT_LT(renderer.GetCloseUpLines().size(), corridor.size());
    // The arrow is white along C; S is a grey ribbon beside its dotted line.
    POINT c = OnCloseUp(ToPoint(CellPoint(2500, 5036)));
    EXPECT_EQ(dx.PixelAt(c.x, c.y) & 0xFFFFFF, 0xFFFFFFu);
    // D beyond the head is a grey ribbon around its dotted white line.
    POINT e = OnCloseUp(ToPoint(CellPoint(2548, 5072)));
    int grey = 0, white = 0;
    for (int x = e.x - 20; x <= e.x + 20 && x < 480; ++x) {
        grey += (dx.PixelAt(x, e.y - 4) & 0xFFFFFF) == 0x808080u;
        white += (dx.PixelAt(x, e.y) & 0xFFFFFF) == 0xFFFFFFu;
    }
    EXPECT_GT(grey, 35);
    EXPECT_GT(white, 10);  // dots of 5, gaps of 5
    EXPECT_LT(white, 35);
    // The head's tip lies 5 half widths beyond the junction, along the
    // first segment of D (east): the pixel there is the arrow's.
    POINT tip = OffsetPoint(d0, 5 * CGuideArrow::kHalfWidth, renderer.GetArrowAngle() - 90);
    cu.PerspectiveStep(tip);
    POINT inside{(tip.x + OnCloseUp(ToPoint(CellPoint(2500, 5072))).x) / 2, (tip.y + OnCloseUp(ToPoint(CellPoint(2500, 5072))).y) / 2};
    EXPECT_EQ(dx.PixelAt(inside.x, inside.y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(tip.x, OnCloseUp(ToPoint(CellPoint(2500, 5072))).x);  // pointing east

    // The car on the last route item: no arrow, the corridor still drawn.
    renderer.SetCarLink(cell, items[4].link);
    CloseUp(ToPoint(CellPoint(2700, 5072)));
    EXPECT_FALSE(renderer.DrawGuideArrow());
    EXPECT_FALSE(renderer.GetCloseUpLines().empty());
    // The car off the route: the corridor from its start, no arrow.
    renderer.SetCarLink(cell, 999);
    CloseUp(ToPoint(CellPoint(2500, 5030)));
    EXPECT_FALSE(renderer.DrawGuideArrow());
}
