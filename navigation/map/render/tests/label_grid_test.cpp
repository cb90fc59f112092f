#include <gtest/gtest.h>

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
