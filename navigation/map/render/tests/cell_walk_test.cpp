// The walk over the map cells that cover a box, on the grid of the tiny set
// (28 columns, 38 rows from 119.5 E, 21.7 N), and through the renderer at
// the grid's corners.
#include <gtest/gtest.h>

#include "frame_fixture.h"

using rendertest::CellPoint;
using rendertest::FrameTest;

namespace {

std::vector<int> Walk(CMapData& data, const RECT& box) {
    CCellIterator it(&data);
    it.SetBox(box);
    std::vector<int> cells;
    for (int guard = 0; !it.IsDone() && guard < 10000; ++guard) cells.push_back(it.Next());
    return cells;
}

}  // namespace

TEST_F(FrameTest, CellWalkGoesRowByRowFromTheBottomLeft) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    const POINT o = data.GetCellOrigin(0);
    ASSERT_EQ(data.GetCellCount(), 28 * 38);
    // Box in cell units from the grid origin, as left, top, right, bottom.
    auto box = [&](double l, double t, double r, double b) {
        return RECT{o.x + int(l * 10000), o.y + int(t * 10000), o.x + int(r * 10000), o.y + int(b * 10000)};
    };
    struct Case {
        const char* what;
        RECT box;
        std::vector<int> cells;
    } cases[] = {
        {"inside one cell", box(20.1, 30.9, 20.9, 30.1), {860}},
        {"three columns, two rows", box(20.5, 31.5, 22.5, 30.5), {860, 861, 862, 888, 889, 890}},
        {"left edge on a border", box(21, 30.5, 21.5, 30.2), {861}},
        {"right edge on a border", box(20.5, 30.5, 21, 30.2), {860, 861}},
        {"top on a border", box(20.5, 31, 20.6, 30.5), {860, 888}},
        {"a point", box(20.5, 30.5, 20.5, 30.5), {860}},
        {"over the west edge", box(-1.5, 0.5, 0.5, 0.2), {-1, -1, 0}},
        {"over the south-west corner", box(-0.5, 0.5, 0.5, -0.5), {-1, -1, -1, 0}},
        {"over the north-east corner", box(26.5, 38.5, 28.5, 36.5), {1034, 1035, -1, 1062, 1063, -1, -1, -1, -1}},
        {"wholly off the grid", box(-3.5, -1.5, -2.5, -2.5), {-1, -1, -1, -1}},
        {"right of left", box(20.5, 30.5, 19.5, 30.2), {}},
        {"top below bottom", box(20.5, 29.5, 20.6, 30.5), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(data, c.box), c.cells) << c.what;

    // A new box starts the walk afresh; a finished walk gives no more cells.
    CCellIterator it(&data);
    it.SetBox(box(20.5, 31.5, 21.5, 30.5));
    EXPECT_EQ(it.Next(), 860);
    EXPECT_EQ(it.Next(), 861);
    it.SetBox(box(20.5, 31.5, 21.5, 30.5));
    std::vector<int> again;
    while (!it.IsDone()) again.push_back(it.Next());
    EXPECT_EQ(again, (std::vector<int>{860, 861, 888, 889}));
    EXPECT_EQ(it.Next(), -1);
    EXPECT_TRUE(it.IsDone());
}

// A view whose box runs off the grid still draws what the grid's corner
// cells hold.
TEST_F(FrameTest, ViewsOverTheGridCornersDrawTheCornerCells) {
    mapmaker::Model m;
    const int ox = m.minX * 10000, oy = m.minY * 10000;
    const int ex = ox + m.cols * 10000, ey = oy + m.rows * 10000;
    auto road = [](mapmaker::Pt a, mapmaker::Pt b) {
        mapmaker::Road r;
        r.pts = {a, b};
        r.cls = 5;
        r.town = 2100;
        return r;
    };
    // Near the corners, so that the bird view (which hides the bottom of the
    // flat view) shows them too.
    m.roads.push_back(road({ox + 1000, oy + 200}, {ox + 3000, oy + 200}));  // cell 0
    m.roads.push_back(road({ex - 3000, ey - 200}, {ex - 500, ey - 200}));   // the last cell
    m.roads.push_back(road(CellPoint(5000, 5000), CellPoint(6000, 5000)));    // cell 860
    ASSERT_NO_FATAL_FAILURE(OpenModel(m));
    const int last = m.cols * m.rows - 1;
    struct Case {
        POINT centre;
        int cell;
    } cases[] = {{POINT{ox, oy}, 0}, {POINT{ex, ey}, last}};
    for (const Case& c : cases)
        for (int zoom : {0, 3, 5}) {
            for (bool bird : {false, true}) {
                Frame(c.centre, zoom, bird);
                std::vector<POINT> drawn;
                renderer.GetDrawnRoads(drawn);
                ASSERT_EQ(drawn.size(), 1u) << "cell " << c.cell << " zoom " << zoom << (bird ? " bird" : "");
                EXPECT_EQ(drawn[0].x, c.cell);
            }
        }
}
