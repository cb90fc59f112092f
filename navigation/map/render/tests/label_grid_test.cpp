#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "LabelGrid.h"

TEST(LabelGrid, PlacesShiftsAndEdges) {
    CLabelGrid g;
    g.SetSize(480, 234, 2);
    EXPECT_EQ(g.GetColumns(), 240);
    EXPECT_EQ(g.GetRows(), 117);
    SIZE s{16, 16};
    EXPECT_TRUE(g.TryPlace(POINT{100, 100}, s));
    EXPECT_FALSE(g.TryPlace(POINT{100, 100}, s));
    EXPECT_FALSE(g.TryPlace(POINT{114, 114}, s));
    EXPECT_TRUE(g.TryPlace(POINT{116, 100}, s));
    // Place shifts by whole cells in the fixed order, snapped to the 2-px grid.
    POINT p = g.Place(POINT{101, 99}, SIZE{4, 4});
    EXPECT_EQ(p.x % 2, 0);
    EXPECT_EQ(p.y % 2, 0);
    EXPECT_TRUE(p.x != 0 || p.y != 0);
    // A box that reaches the edge is accepted, again and again, and only its
    // part inside the grid is marked.
    EXPECT_TRUE(g.TryPlace(POINT{470, 50}, s));
    EXPECT_TRUE(g.TryPlace(POINT{470, 50}, s));
    EXPECT_TRUE(g.IsTaken(239, 30));
    // A place at (0, 0) is indistinguishable from failure.
    POINT z = g.Place(POINT{0, 0}, s);
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
    // Nothing fits within three cells of a crowded spot.
    CLabelGrid full;
    full.SetSize(200, 200, 2);
    EXPECT_TRUE(full.TryPlace(POINT{20, 20}, SIZE{160, 160}));
    POINT f = full.Place(POINT{90, 90}, SIZE{16, 16});
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
}

TEST(LabelGrid, FirstShiftIsUpLeft) {
    CLabelGrid g;
    g.SetSize(100, 100, 2);
    ASSERT_TRUE(g.TryPlace(POINT{40, 40}, SIZE{2, 2}));
    POINT p = g.Place(POINT{40, 40}, SIZE{2, 2});
    EXPECT_EQ(p.x, 38);
    EXPECT_EQ(p.y, 38);
    POINT q = g.Place(POINT{40, 40}, SIZE{2, 2});
    EXPECT_EQ(q.x, 40);
    EXPECT_EQ(q.y, 38);
}

TEST(LabelGrid, NamesNumbersAndClear) {
    CLabelGrid g;
    g.SetSize(10, 10, 2);
    g.AddName(CString(u"中山路"));
    g.AddShield(31);
    EXPECT_TRUE(g.HasName(CString(u"中山路")));
    EXPECT_FALSE(g.HasName(CString(u"中山")));
    EXPECT_TRUE(g.HasShield(31));
    ASSERT_TRUE(g.TryPlace(POINT{2, 2}, SIZE{2, 2}));
    g.Clear();
    EXPECT_FALSE(g.HasName(CString(u"中山路")));
    EXPECT_FALSE(g.HasShield(31));
    EXPECT_TRUE(g.TryPlace(POINT{2, 2}, SIZE{2, 2}));
}

// A 16 x 16 label at (100, 100), and another one moved by (dx, dy): refused
// while the two share a 2-pixel cell.
TEST(LabelGrid, RefusesEveryOverlap) {
    struct Case {
        int dx, dy;
        bool placed;
    } cases[] = {
        {0, 0, false},    {14, 0, false},  {15, 0, false},  {16, 0, true},   {-14, 0, false}, {-15, 0, true},
        {-16, 0, true},   {0, 15, false},  {0, 16, true},   {0, -15, true},  {0, -14, false}, {14, 14, false},
        {15, -14, false}, {16, -14, true}, {-14, 15, false}, {-15, 15, true}, {1, 1, false},  {-1, -1, false},
    };
    auto taken = [](const CLabelGrid& g) {
        int n = 0;
        for (int r = 0; r < g.GetRows(); ++r)
            for (int c = 0; c < g.GetColumns(); ++c) n += g.IsTaken(c, r);
        return n;
    };
    for (const Case& c : cases) {
        CLabelGrid g;
        g.SetSize(480, 234, 2);
        ASSERT_TRUE(g.TryPlace(POINT{100, 100}, SIZE{16, 16}));
        EXPECT_EQ(taken(g), 64);
        EXPECT_EQ(g.TryPlace(POINT{100 + c.dx, 100 + c.dy}, SIZE{16, 16}), c.placed) << c.dx << "," << c.dy;
        // A refused label takes nothing.
        EXPECT_EQ(taken(g), c.placed ? 128 : 64) << c.dx << "," << c.dy;
    }
    // A shield beside an icon: 24 x 24 against 16 x 16.
    CLabelGrid g;
    g.SetSize(480, 234, 2);
    ASSERT_TRUE(g.TryPlace(POINT{200, 100}, SIZE{16, 16}));
    EXPECT_FALSE(g.TryPlace(POINT{178, 90}, SIZE{24, 24}));
    EXPECT_TRUE(g.TryPlace(POINT{176, 90}, SIZE{24, 24}));
    EXPECT_FALSE(g.IsAreaFree(POINT{190, 110}, SIZE{2, 2}));
}

// Around a taken spot Place tries distance 1, 2, 3, each in the order
// up-left, up, up-right, left, right, down-left, down, down-right; then
// gives up with (0, 0).
TEST(LabelGrid, PlaceSearchesTheRingsInOrder) {
    CLabelGrid g;
    g.SetSize(200, 200, 2);
    ASSERT_TRUE(g.TryPlace(POINT{100, 100}, SIZE{2, 2}));
    const int dirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int d = 1; d <= 3; ++d)
        for (const auto& dir : dirs) {
            POINT p = g.Place(POINT{101, 101}, SIZE{2, 2});  // an odd spot comes back on the 2-pixel grid
            EXPECT_EQ(p.x, 100 + 2 * d * dir[0]) << "distance " << d;
            EXPECT_EQ(p.y, 100 + 2 * d * dir[1]) << "distance " << d;
        }
    POINT none = g.Place(POINT{101, 101}, SIZE{2, 2});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    // The rings are not filled in between: a spot two cells off a corner of
    // the first ring is still free.
    EXPECT_TRUE(g.IsAreaFree(POINT{104, 102}, SIZE{2, 2}));
}

// Many labels asked for around a few spots: each one placed is where it was
// asked for or moved by at most three cells, and none shares a cell with
// another.
TEST(LabelGrid, PlacedLabelsNeverShareACell) {
    CLabelGrid g;
    g.SetSize(480, 234, 2);
    struct Box {
        POINT p;
        SIZE s;
    };
    std::vector<Box> placed;
    unsigned seed = 7;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        SIZE s = i % 3 == 0 ? SIZE{24, 24} : SIZE{16, 16};
        POINT want{150 + next(120), 60 + next(80)};
        POINT at = g.Place(want, s);
        if (at.x == 0 && at.y == 0) {
            ++refused;
            continue;
        }
        EXPECT_LE(std::abs(at.x - want.x), 7);
        EXPECT_LE(std::abs(at.y - want.y), 7);
        for (const Box& b : placed) {
            bool apartX = at.x / 2 + s.cx / 2 <= b.p.x / 2 || b.p.x / 2 + b.s.cx / 2 <= at.x / 2;
            bool apartY = at.y / 2 + s.cy / 2 <= b.p.y / 2 || b.p.y / 2 + b.s.cy / 2 <= at.y / 2;
            EXPECT_TRUE(apartX || apartY) << i << ": " << at.x << "," << at.y << " vs " << b.p.x << "," << b.p.y;
        }
        placed.push_back(Box{at, s});
    }
    EXPECT_GT(placed.size(), 20u);
    EXPECT_GT(refused, 100);
}

// A box that reaches the grid's right or bottom edge, or starts left of or
// above it, is accepted however often it is asked for; one that stops a cell
// short of the edge is refused the second time.
TEST(LabelGrid, BoxesAtTheEdgesAreAlwaysAccepted) {
    struct Case {
        POINT p;
        bool again;
    } cases[] = {
        {{84, 40}, true},   // columns 42 .. 49 of 50: reaches the right edge
        {{82, 40}, false},  // stops at column 48
        {{40, 84}, true},   // the bottom edge
        {{40, 82}, false},
        {{-2, 40}, true},   // starts left of the grid
        {{0, 40}, false},
        {{40, -1}, true},   // starts above it
        {{40, 0}, false},
    };
    for (const Case& c : cases) {
        CLabelGrid g;
        g.SetSize(100, 100, 2);
        EXPECT_TRUE(g.TryPlace(c.p, SIZE{16, 16})) << c.p.x << "," << c.p.y;
        EXPECT_EQ(g.TryPlace(c.p, SIZE{16, 16}), c.again) << c.p.x << "," << c.p.y;
        // The part inside the grid is taken all the same.
        EXPECT_TRUE(g.IsTaken(std::max(0, c.p.x / 2), std::max(0, c.p.y / 2))) << c.p.x << "," << c.p.y;
    }
}
