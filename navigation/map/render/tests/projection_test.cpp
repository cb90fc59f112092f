/*
 * Checks the integer map projection, and the sine, cosine and bearing helpers, against worked
 * values and separate arithmetic. World y grows upward and screen y downward, so a visible box has
 * a top greater than its bottom. MakeView supplies a flat view with its box already computed, and
 * a test that turns such a view calls UpdateBox again. The last two tests sweep many inputs
 * against an independent calculation, while the earlier ones pin single results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MapProjection.h"
#include "TrigTable.h"

namespace {

// UpdateBox comes last because the box depends on the rectangle, centre and half sizes set before
// it.
CMapProjection MakeView(RECT r, POINT centre, int halfW, int halfH) {
    CMapProjection p;
    p.SetViewRect(r);
    p.SetCenter(centre);
    p.SetHalfSize(halfW, halfH);
    p.SetPerspective(false);
    p.UpdateBox();
    return p;
}

}  // namespace

TEST(TrigTable, TableValuesAndFolding) {
    CTrigTable t;
    EXPECT_NEAR(t.Sin(30), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(t.Sin(390), t.Sin(30));
    EXPECT_NEAR(t.Sin(-30), -0.5f, 1e-6);
    // 210 is 180 + 30, so the second half turn must mirror the first with the sign changed.
    EXPECT_FLOAT_EQ(t.Sin(210), -t.Sin(30));
    EXPECT_NEAR(t.Cos(0), 1.0f, 1e-6);
    EXPECT_NEAR(t.Cos(90), 0.0f, 1e-6);
    EXPECT_NEAR(t.Cos(60), 0.5f, 1e-6);
    EXPECT_NEAR(t.Cos(180), -1.0f, 1e-6);
    // Interpolated halfway between the two whole degrees.
    EXPECT_NEAR(t.Sin(30.5f), (t.Sin(30) + t.Sin(31)) / 2, 2e-7);
}

TEST(TrigTable, AnglesAtTheTableEdgeStayInside) {
    CTrigTable t;
    // A tiny negative angle folds to 360 in single precision; it must read as 0,
    // not one entry past the table.
    EXPECT_NEAR(t.Sin(-1e-8f), 0.0f, 1e-6);
    EXPECT_NEAR(t.Sin(360.0f), 0.0f, 1e-6);
    EXPECT_NEAR(t.Sin(179.99f), std::sin(179.99 * M_PI / 180), 1e-5);
    // 1e9 is exact in a float and leaves 280 after 2777777 whole turns, so the expected value is
    // the sine of 280 degrees, about -0.985.
    EXPECT_NEAR(t.Sin(1e9f), std::sin(std::fmod(1e9, 360.0) * M_PI / 180), 1e-5);
    // Input that is no finite angle has to give exactly 0; a NaN result would fail here, since it
    // compares unequal to everything.
    EXPECT_EQ(t.Sin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(t.Cos(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(FixedTrig, TablesShiftsAndNormalisation) {
    EXPECT_EQ(FixedSin(100, 30), 50);
    EXPECT_EQ(FixedSin(100, 90), 100);
    // With rounding down on both signs, 50 at 30 degrees and -50 here both hold only if the
    // product is exactly 50; a little more would give -51.
    EXPECT_EQ(FixedSin(100, 210), -50);
    // The negated product is shifted arithmetically, so it rounds down.
    EXPECT_EQ(FixedSin(1, 181), -1);
    EXPECT_EQ(FixedCos(100, 60), 50);
    EXPECT_EQ(FixedCos(100, 0), 100);
    EXPECT_EQ(FixedCos(77, 180), -77);
    EXPECT_EQ(FixedCos(100, 300), FixedCos(100, 60));
    // Whole turns either way must not change the result, from a radius of one unit up to 500.
    for (int r : {1, 18, 144, 500}) {
        EXPECT_EQ(FixedSin(r, 361), FixedSin(r, 1));
        EXPECT_EQ(FixedSin(r, -1), FixedSin(r, 359));
        EXPECT_EQ(FixedSin(r, 360), 0);
        EXPECT_EQ(FixedSin(r, -360), 0);
        EXPECT_EQ(FixedCos(r, -360), r);
    }
    // The angle runs from the x axis toward growing y: at 90 degrees x gains nothing and y gains
    // the full 100.
    POINT o = OffsetPoint(POINT{10, 10}, 100, 90);
    EXPECT_EQ(o.x, 10);
    EXPECT_EQ(o.y, 110);
}

// The bearing is that of the first point seen from the second, clockwise from growing y, with west
// as -90.
TEST(FixedTrig, Bearing) {
    POINT b{1000, 1000};
    EXPECT_EQ(Bearing(POINT{1000, 2000}, b), 0);
    EXPECT_EQ(Bearing(POINT{2000, 1000}, b), 90);
    // Due south may come out as 180 or -180, so only the size is compared.
    EXPECT_EQ(std::abs(Bearing(POINT{1000, 0}, b)), 180);
    EXPECT_EQ(Bearing(POINT{0, 1000}, b), -90);
    EXPECT_EQ(Bearing(POINT{1100, 1100}, b), 45);
}

TEST(MapProjection, RotationTruncatesSineAndCosine) {
    CMapProjection p;
    p.SetRotation(90);
    EXPECT_EQ(p.GetSine(), 10000);
    EXPECT_EQ(p.GetCosine(), 0);
    p.SetRotation(30);
    // The scaled sine falls just short of 5000 and is cut to 4999; at -30 it is cut toward zero as
    // well, where rounding down would give -5000.
    EXPECT_EQ(p.GetSine(), 4999);
    EXPECT_EQ(p.GetCosine(), 8660);
    p.SetRotation(-30);
    EXPECT_EQ(p.GetSine(), -4999);
}

TEST(MapProjection, FlatStepAndItsInverse) {
    CMapProjection p = MakeView(RECT{0, 0, 480, 234}, POINT{12150000, 2500000}, 4000, 1950);
    POINT c{12150000, 2500000};
    p.WorldToScreen(c);
    EXPECT_EQ(c.x, 240);
    EXPECT_EQ(c.y, 117);
    // This is the top right corner: 4000 * 240 / 4000 adds 240 to x, and 1950 * 117 / 1950 takes
    // 117 from y.
    POINT q{12150000 + 4000, 2500000 + 1950};
    p.WorldToScreen(q);
    EXPECT_EQ(q.x, 480);
    EXPECT_EQ(q.y, 0);
    POINT s{0, 234};
    p.ScreenToWorld(s);
    EXPECT_EQ(s.x, 12150000 - 4000);
    EXPECT_EQ(s.y, 2500000 - 1950);
    const RECT& box = p.GetVisibleBox();
    EXPECT_EQ(box.left, 12146000);
    EXPECT_EQ(box.top, 2501950);
    EXPECT_EQ(box.right, 12154000);
    EXPECT_EQ(box.bottom, 2498050);
    // The extended box adds half of the half width (2000) on each side and a whole view height
    // (3900) at the top, but nothing at the bottom.
    const RECT& ext = p.GetExtendedBox();
    EXPECT_EQ(ext.left, 12146000 - 2000);
    EXPECT_EQ(ext.top, 2501950 + 3900);
    EXPECT_EQ(ext.right, 12154000 + 2000);
    EXPECT_EQ(ext.bottom, 2498050);
}

TEST(MapProjection, ViewThatDoesNotStartAtTheLeftEdge) {
    CMapProjection p = MakeView(RECT{192, 0, 480, 234}, POINT{1000, 2000}, 100, 50);
    EXPECT_EQ(p.GetVisibleBox().left, 900);
    // The view is 288 wide with its centre at 336, so the left edge of the box lands at 336 - 144
    // = 192.
    POINT e{p.GetVisibleBox().left, 2000};
    p.WorldToScreen(e);
    EXPECT_EQ(e.x, 192);
}

TEST(MapProjection, RotationTurnsAboutTheViewCentre) {
    // Half sizes equal to half the screen make one world unit one pixel, so the turned offsets can
    // be read directly.
    CMapProjection p = MakeView(RECT{0, 0, 480, 234}, POINT{0, 0}, 240, 117);
    p.SetRotation(90);
    p.UpdateBox();
    // A point one pixel-unit north of the centre (screen up) turns to screen left or right.
    POINT n{0, 100};
    p.WorldToScreen(n);
    EXPECT_EQ(n.y, 117);
    EXPECT_EQ(n.x, 240 - 100);
    p.ScreenToWorld(n);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 100);
    // With a quarter turn the box is the view's corners swapped: 117 wide each side.
    const RECT& b = p.GetVisibleBox();
    EXPECT_EQ(b.right - b.left, 234);
    EXPECT_EQ(b.top - b.bottom, 480);
}

TEST(MapProjection, PerspectiveStep) {
    CMapProjection p = MakeView(RECT{0, 0, 480, 234}, POINT{0, 0}, 240, 117);
    p.SetPerspective(true);
    EXPECT_EQ(p.GetVanishingPoint().x, 240);
    EXPECT_EQ(p.GetVanishingPoint().y, 117 + 29);
    POINT v{100, 146};
    // The step follows y = 234 - d * 300 / (80 + d), where d is the height of the point above row
    // 146. Here d is 0, and x offsets grow by 300 / 80 = 3.75, so -140 becomes -525.
    p.PerspectiveStep(v);
    EXPECT_EQ(v.y, 234);  // the vanishing row lands on the bottom edge
    EXPECT_EQ(v.x, 240 + static_cast<int>(-140 * (300.0f / 80.0f)));
    POINT near{250, 216};  // d = -70: divisor 10
    p.PerspectiveStep(near);
    EXPECT_EQ(near.y, 234 + 70 * 30);
    EXPECT_EQ(near.x, 240 + 300);
    // For a far point the rise nears 300 without reaching it: d = 10146 gives about 297.7.
    POINT far{240, -10000};
    p.PerspectiveStep(far);
    EXPECT_GT(far.y, 234 - 300);
    EXPECT_LT(far.y, 234 - 295);
    // The inverse brings a screen point back to its flat row.
    POINT s{300, 100};
    POINT w = s;
    // Row 100 is 134 above the bottom, which gives d of about 64.6 and a flat row near 81.
    // Whole-pixel points lose fractions on the way, hence the tolerance of 2.
    p.InversePerspectiveStep(w);
    p.PerspectiveStep(w);
    EXPECT_NEAR(w.x, s.x, 2);
    EXPECT_NEAR(w.y, s.y, 2);
    // The addresses are compared: in the bird view both getters must return the same rectangle,
    // not merely equal ones.
    EXPECT_EQ(&p.GetVisibleBox(), &p.GetExtendedBox());
}

TEST(MapProjection, CullingTests) {
    CMapProjection p = MakeView(RECT{0, 0, 480, 234}, POINT{10000, 10000}, 240, 117);
    const RECT b = p.GetVisibleBox();
    EXPECT_FALSE(p.IsOutsideView(POINT{b.left, b.top}));
    // The edges belong to the view, so one unit beyond them is the first point outside.
    EXPECT_TRUE(p.IsOutsideView(POINT{b.left - 1, b.top}));
    EXPECT_TRUE(p.IsOutsideView(POINT{b.left, b.top + 1}));
    // A segment lying on the box edge shares points with it.
    EXPECT_FALSE(p.IsSegmentOutside(POINT{b.right, b.bottom - 50}, POINT{b.right + 100, b.bottom}));
    EXPECT_TRUE(p.IsSegmentOutside(POINT{b.right + 1, b.bottom}, POINT{b.right + 100, b.top}));
    // Both ends lie outside but the segment crosses the view, so testing the ends alone would
    // wrongly drop it.
    EXPECT_FALSE(p.IsSegmentOutside(POINT{b.left - 10, b.bottom - 10}, POINT{b.right + 10, b.top + 10}));
    EXPECT_FALSE(p.IsBoxOutsideScreen(POINT{b.left - 10, b.bottom - 10}, POINT{b.left + 1, b.bottom + 1}));
    EXPECT_TRUE(p.IsBoxOutsideScreen(POINT{b.right + 5, b.bottom}, POINT{b.right + 50, b.top}));
    EXPECT_TRUE(p.IsBoxOutsideScreen(POINT{b.left, b.top + 5}, POINT{b.right, b.top + 50}));
}

// The screen test of a box, against its four corners taken through the
// projection, for boxes across every edge of flat, turned and bent views
// (the flat view takes a shorter way).
TEST(MapProjection, BoxOutsideScreenByItsFourCorners) {
    for (int angle : {0, 30}) {
        for (bool bird : {false, true}) {
            CMapProjection p = MakeView(RECT{0, 0, 480, 234}, POINT{10000, 10000}, 493, 240);
            p.SetRotation(angle);
            p.SetPerspective(bird);
            p.UpdateBox();
            const RECT v = p.GetViewRect();
            int outside = 0, inside = 0;
            for (int x0 = 9000; x0 <= 11000; x0 += 37)
                for (int y0 = 9300; y0 <= 10700; y0 += 29)
                    for (int w : {0, 3, 60}) {
                        // Width 0 shrinks the box to a single point, and width 3 gives a height of
                        // 1, so thin boxes are covered too.
                        POINT mn{x0, y0}, mx{x0 + w, y0 + w / 2};
                        POINT c[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
                        int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, bt = INT32_MIN;
                        for (POINT& q : c) {
                            p.WorldToScreen(q);
                            l = std::min<int>(l, q.x);
                            r = std::max<int>(r, q.x);
                            t = std::min<int>(t, q.y);
                            bt = std::max<int>(bt, q.y);
                        }
                        // Strict comparisons count a box that only touches an edge of the screen
                        // as inside.
                        bool want = bt < v.top || t > v.bottom || r < v.left || l > v.right;
                        ASSERT_EQ(p.IsBoxOutsideScreen(mn, mx), want)
                            << "angle " << angle << (bird ? " bird " : " flat ") << x0 << "," << y0 << " +" << w;
                        (want ? outside : inside)++;
                    }
            // Each view tries 8085 boxes; these counts make sure that both answers really
            // occurred.
            EXPECT_GT(outside, 100);
            EXPECT_GT(inside, 100);
        }
    }
}

// The flat step truncates as a plain 64-bit division does, toward zero on
// both sides of the centre and on exact multiples, for half sizes of every
// zoom and offsets out to the far end of the island and beyond.
TEST(MapProjection, FlatStepTruncatesAsTheDivision) {
    const RECT view{0, 0, 480, 234};
    for (int half : {1, 3, 7, 117, 240, 493, 1950, 4000, 65537, 1000003, 123456789}) {
        // The added 1 keeps the half height from being zero when half is 1.
        CMapProjection p = MakeView(view, POINT{12150000, 2500000}, half, half / 2 + 1);
        std::vector<int64_t> offsets;
        // Offsets up to 3 either side of zero and of exact multiples are where a wrong rounding
        // would show.
        for (int64_t k = -3; k <= 3; ++k)
            for (int64_t m : {int64_t(0), int64_t(1), int64_t(half), int64_t(half) * 17, int64_t(half) * 12345}) {
                offsets.push_back(m + k);
                offsets.push_back(-m + k);
            }
        for (int64_t o = -20000000; o <= 20000000; o += 999983) offsets.push_back(o);
        for (int64_t o : offsets) {
            // Larger offsets are dropped before the narrowing to int below; half * 12345 can pass
            // 10^12.
            if (o < -100000000 || o > 100000000) continue;
            POINT q{int(12150000 + o), int(2500000 - o)};
            p.FlatStep(q);
            const int64_t hh = half / 2 + 1;
            // For half 7 and offset -1, -240 / 7 is cut to -34, giving 206 where rounding down
            // would give 205. For half 1 and offset -20000000 the quotient exceeds 32 bits, and
            // the step must wrap as this cast does.
            ASSERT_EQ(q.x, 240 + int32_t(o * 240 / half)) << "half " << half << " offset " << o;
            ASSERT_EQ(q.y, 117 - int32_t(-o * 117 / hh)) << "half " << half << " offset " << o;
        }
    }
}
