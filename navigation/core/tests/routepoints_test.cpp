/*
 * Checks how the route's point slots yield legs, reverse, save and clear, and how the position
 * filter steadies the shown car while it stands or crawls. Each test drives one object through a
 * fixed sequence, and later expectations build on the state left by earlier calls. In the route
 * tests slot 0 is the start, slot 3 the destination, and slots 1 and 2 lie between. The filter
 * takes its speed from a callback, so the test sets the speed before calling it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PositionHold.h"
#include "RoutePoints.h"

namespace {
PlaceRecord Place(int x, int y, const char* name) {
    PlaceRecord r{};
    r.x = x;
    r.y = y;
    // The record starts zeroed and the last byte is never written, so a name that is too long is
    // cut but still terminated.
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
}
// Unset slots hold x = -1 after ClearPoint or 0 after Clear; both print as "-", so one string can
// check a whole route.
std::string Name(const PlaceRecord& r) { return r.x > 0 ? r.name : "-"; }
}  // namespace

TEST(RoutePoints, LegsSkipUnsetSlots) {
    CRoutePoints rp;
    EXPECT_EQ(rp.GetCapacity(), 4);
    PlaceRecord *from, *to;
    rp.SetDestination(Place(12150000, 2500000, "T"));
    EXPECT_EQ(rp.CountTargets(), 1);
    EXPECT_FALSE(rp.NextLeg(from, to));  // no start yet
    EXPECT_TRUE(rp.LegsDone());
    rp.SetStart(Place(12100000, 2490000, "S"));
    ASSERT_TRUE(rp.NextLeg(from, to));
    EXPECT_EQ(Name(*from), "S");
    EXPECT_EQ(Name(*to), "T");
    // The call that finds no further leg also rewinds the cursor to 0, so the next call begins at
    // the start again.
    EXPECT_FALSE(rp.NextLeg(from, to));
    EXPECT_TRUE(rp.LegsDone());
    EXPECT_EQ(rp.GetLegCursor(), 0);

    // Slot 1 is still unset, so the first leg runs from slot 0 straight to slot 2.
    rp.SetPoint(2, Place(12120000, 2495000, "W2"));
    ASSERT_TRUE(rp.NextLeg(from, to));
    EXPECT_EQ(Name(*from) + Name(*to), "SW2");
    EXPECT_FALSE(rp.LegsDone());
    ASSERT_TRUE(rp.NextLeg(from, to));
    EXPECT_EQ(Name(*from) + Name(*to), "W2T");
    EXPECT_FALSE(rp.NextLeg(from, to));
    EXPECT_TRUE(rp.LegsDone());

    rp.ClearPoint(2);
    EXPECT_EQ(rp.GetPoint(2).x, -1);
    EXPECT_EQ(rp.CountTargets(), 1);
    ASSERT_TRUE(rp.NextLeg(from, to));
    EXPECT_EQ(Name(*from) + Name(*to), "ST");
}

TEST(RoutePoints, ReturnTripAndReachedWaypoints) {
    CRoutePoints rp;
    rp.SetStart(Place(1, 1, "S"));
    rp.SetPoint(1, Place(2, 2, "W1"));
    rp.SetPoint(2, Place(3, 3, "W2"));
    rp.SetDestination(Place(4, 4, "T"));
    rp.SaveCurrent();
    rp.SetPoint(2, Place(5, 5, "E"));  // an edit after the copy was taken
    // Works on the edited points, not the saved copy: S, W1, E, T becomes T, E, W1, S.
    rp.ReverseForReturn();
    EXPECT_EQ(Name(rp.GetPoint(0)) + Name(rp.GetPoint(1)) + Name(rp.GetPoint(2)) + Name(rp.GetPoint(3)), "TEW1S");
    // The saved copy is left for cancel.
    EXPECT_EQ(Name(rp.GetSavedPoint(0)) + Name(rp.GetSavedPoint(1)) + Name(rp.GetSavedPoint(2)) +
                  Name(rp.GetSavedPoint(3)),
              "SW1W2T");
    rp.ReverseForReturn();  // twice gives the first order back
    EXPECT_EQ(Name(rp.GetPoint(0)) + Name(rp.GetPoint(1)) + Name(rp.GetPoint(2)) + Name(rp.GetPoint(3)), "SW1ET");
    rp.ReverseForReturn();

    rp.ClearPoint(2);
    rp.SaveCurrent();
    rp.ReverseForReturn();  // a single waypoint keeps its slot
    EXPECT_EQ(Name(rp.GetPoint(0)) + Name(rp.GetPoint(1)) + Name(rp.GetPoint(2)) + Name(rp.GetPoint(3)), "SE-T");

    // The waypoint is cleared in the saved copy too, where E was also in slot 1.
    rp.RemoveReachedWaypoint();
    EXPECT_EQ(Name(rp.GetPoint(1)), "-");
    EXPECT_EQ(Name(rp.GetSavedPoint(1)), "-");
    rp.RemoveReachedWaypoint();  // no waypoint left: the destination goes
    EXPECT_FALSE(rp.HasTarget());

    // The saved copy puts points back.
    CRoutePoints r2;
    r2.SetDestination(Place(4, 4, "T"));
    r2.SaveCurrent();
    r2.ClearPoint(3);
    r2.PutPoint(3, r2.GetSavedPoint(3));
    EXPECT_EQ(Name(r2.GetPoint(3)), "T");
    r2.Clear();
    EXPECT_EQ(r2.GetSavedPoint(3).x, 0);
}

TEST(RoutePoints, LegDataAndKindFlags) {
    CRoutePoints rp;
    // Ends are exclusive: an end of 10 makes index 9 the last of its leg, and 10 already belongs
    // to the next.
    rp.SetLegEnd(0, 10);
    rp.SetLegEnd(1, 25);
    rp.SetLegEnd(7, 99);  // out of range: ignored
    EXPECT_TRUE(rp.IsLegEnd(9));
    EXPECT_TRUE(rp.IsLegEnd(24));
    EXPECT_FALSE(rp.IsLegEnd(10));
    rp.SetLegDistance(1, 5000);
    EXPECT_EQ(rp.GetLegDistance(1), 5000);
    rp.ClearLegData();
    EXPECT_EQ(rp.GetLegEnd(1), 0);
    EXPECT_FALSE(rp.IsLegEnd(24));
    // All cases reuse slot 3, so 7105 after 7110 also shows that a set flag goes back to 0.
    struct { int kind; int flag; } cases[] = {{7103, 1}, {7104, 1}, {7109, 1}, {7110, 1}, {7105, 0},
                                              {7203, 0}, {6103, 0}, {-1, 0}, {-2, 0}, {7101, 0}};
    for (auto c : cases) {
        rp.SetPointKindFlag(3, c.kind);
        EXPECT_EQ(rp.GetPointKindFlag(3), c.flag) << c.kind;
    }
}

namespace {
int g_speed = 0;
int Speed(void*) { return g_speed; }
CarDisplayRecord Rec(int x, int y, int heading, int heading2 = 0) { return {0, 0, x, y, heading, heading2, 0}; }
}  // namespace

TEST(PositionHold, StandingCrawlingAndFollowing) {
    CPositionHold h;
    h.SetSpeedSource(&Speed, nullptr);
    g_speed = 0;
    CarDisplayRecord a = h.Filter(Rec(1000, 1000, 90, 91), true, 1);
    EXPECT_EQ(a.moving, 0);  // standing, no point accepted yet
    EXPECT_EQ(a.heading, 90);
    // The new position passes through, but at speed 0 both headings stay at the earlier 90 and 91.
    CarDisplayRecord b = h.Filter(Rec(1003, 1000, 180, 181), true, 1);
    EXPECT_EQ(b.moving, 0);
    EXPECT_EQ(b.heading, 90);
    EXPECT_EQ(b.heading2, 91);
    EXPECT_EQ(b.newX, 1003);

    g_speed = 5;
    CarDisplayRecord c = h.Filter(Rec(1010, 1000, 200), true, 1);
    EXPECT_EQ(c.moving, 1);
    EXPECT_EQ(c.heading, 90);  // crawling: heading kept
    g_speed = 0;
    CarDisplayRecord d = h.Filter(Rec(1010, 1000, 200), true, 1);
    EXPECT_EQ(d.moving, 1);  // the previous speed was above 0
    g_speed = 10;
    EXPECT_EQ(h.Filter(Rec(1050, 1000, 270), true, 1).heading, 90);
    g_speed = 20;
    // The record's heading2 is 0, so the 270 expected there comes from the new heading.
    CarDisplayRecord e = h.Filter(Rec(1150, 1000, 270), true, 5);
    EXPECT_EQ(e.heading, 270);
    EXPECT_EQ(e.heading2, 270);

    CarDisplayRecord in{1, 2, 3, 4, 33, 44, 0};
    // With false as the second argument, position and heading come back unchanged, but moving
    // turns from 0 to 1.
    CarDisplayRecord f = h.Filter(in, false, 1);
    EXPECT_EQ(f.shownX, 1);
    EXPECT_EQ(f.newY, 4);
    EXPECT_EQ(f.heading, 33);
    EXPECT_EQ(f.moving, 1);
    CarDisplayRecord g = h.Filter(in, true, 2);  // other modes pass through
    EXPECT_EQ(g.heading, 33);
    EXPECT_EQ(g.moving, 1);
}
