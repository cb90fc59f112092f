// Planning and guiding on a small town: a main road north, a right turn and
// 40 units later a left turn, a spur for a waypoint; the car walks the
// route and the check's results are collected.
#include <cstring>

#include "guide_fixture.h"

namespace {

struct Heard {
    int result, level, direction, then, next, distance;
};

class DriveTest : public GuideFixture {
protected:
    void Town() {
        POINT j1{kX0, kY0}, j2{kX0 + 40, kY0};
        int prev = net.AddNode(kX0, kY0 - 8000);
        start = POINT{kX0, kY0 - 7900};
        MemLinkProps main;
        main.kind = 1;
        main.name = u"中山路";
        for (int k = 3; k >= 0; --k) {
            int n = k == 0 ? (nJ1 = net.AddNode(j1.x, j1.y)) : net.AddNode(kX0, kY0 - 2000 * k);
            int id = net.AddLink(prev, n, main);
            mainLinks.push_back(id);
            prev = n;
        }
        MemLinkProps lane = main;
        lane.name = u"民生路12巷";
        int nJ2 = net.AddNode(j2.x, j2.y);
        toJ2 = net.AddLink(nJ1, nJ2, lane);
        MemLinkProps north = main;
        north.name = u"民權路";
        northLink = net.AddLink(nJ2, net.AddNode(j2.x, kY0 + 3000), north);
        dest = POINT{j2.x, kY0 + 2800};
        MemLinkProps side = main;
        side.name = u"";
        westLink = net.AddLink(nJ1, net.AddNode(kX0 - 1000, kY0), side);  // west street
        net.AddLink(nJ2, net.AddNode(j2.x, kY0 - 1000), side);  // south from the second junction
        // North past the first junction to a T; stored from its far end.
        int far = net.AddNode(kX0 - 1, kY0 + 1000);
        spur = net.AddLink(far, nJ1, side);
        net.AddLink(far, net.AddNode(kX0 - 500, kY0 + 1000), side);
        net.AddLink(far, net.AddNode(kX0 + 500, kY0 + 1001), side);
        MakeGuide();
    }
    void CarOnStart() {
        auto [c, l] = net.Address(mainLinks[0]);
        car.cell = c;
        car.link = l;
        car.direction = 1;
        car.matchedX = start.x;
        car.matchedY = start.y;
    }
    bool Plan(std::vector<std::pair<int, POINT>> points) {
        CRoutePoints* rp = guide->GetRoutePoints();
        rp->Clear();
        for (auto& [slot, p] : points) rp->SetPoint(slot, Place(p));
        int m[3] = {0, 0, 0};
        return guide->PlanRoute(m, false);
    }
    // One tick with the car at w; the car record follows it.
    int Tick(const CarLinkPosition& w, PromptRecord*& p, GuidanceInfo& info) {
        car.cell = w.area;
        car.link = w.link;
        car.direction = w.direction;
        car.matchedX = w.x;
        car.matchedY = w.y;
        RoadSnapResult pos{int16_t(w.area), int16_t(w.link), 0, int16_t(w.direction), w.x, w.y};
        return guide->UpdateGuidance(pos, &p, info, m_Simulation);
    }
    std::vector<Heard> Drive(std::vector<GuidanceInfo>* infos = nullptr, bool simulation = false) {
        std::vector<Heard> out;
        m_Simulation = simulation;
        guide->ResetWalk();
        for (int guard = 0; guard < 5000; ++guard) {
            CarLinkPosition w;
            guide->NextWalkPoint(w);
            if (w.x < 0) break;
            w.direction = 1 - w.direction;  // the walk keeps the route's sense; the car has the other
            PromptRecord* p = nullptr;
            GuidanceInfo info;
            int r = Tick(w, p, info);
            if (infos) infos->push_back(info);
            if (r == 1 || r == 2 || r == -99)
                out.push_back(Heard{r, p ? p->level : -1, p ? p->direction : -1, p ? p->then : -1, p ? p->next : -1,
                                    GetNaviState()->m_ManoeuvreDistance});
            if (r == 2) break;
        }
        return out;
    }

    std::vector<int> mainLinks;
    int nJ1 = 0, toJ2 = 0, northLink = 0, westLink = 0, spur = 0;
    POINT start{}, dest{};
    bool m_Simulation = false;
};

}  // namespace

TEST_F(DriveTest, PromptLevelsThenCombiningAndArrival) {
    Town();
    CarOnStart();
    ASSERT_TRUE(Plan({{0, start}, {3, dest}}));
    EXPECT_EQ(guide->GetLegCount(), 1);  // only a destination: one leg from slot 0 to slot 3
    const auto& g = guide->GetGuideRecords();
    ASSERT_EQ(int(g.size()), 6);
    EXPECT_EQ(g[3].turn, 3);   // right into the lane
    EXPECT_EQ(g[4].turn, 7);   // left 40 units on
    EXPECT_EQ(g[5].turn, -1);
    EXPECT_EQ(g[5].x, dest.x);  // the leg ends inside its link at the destination's foot
    EXPECT_EQ(g[5].y, dest.y);
    std::vector<GuidanceInfo> infos;
    auto heard = Drive(&infos);
    ASSERT_EQ(heard.size(), 5u);
    // Far: level 6 only; then the three levels of a town road at their
    // distances (standing car: no speed advance).
    EXPECT_EQ(heard[0].level, 6);
    EXPECT_EQ(heard[0].direction, 14);
    EXPECT_EQ(heard[1].level, 3);
    EXPECT_GT(heard[1].distance, 500);
    EXPECT_LT(heard[1].distance, 600);
    EXPECT_EQ(heard[2].level, 4);
    EXPECT_GT(heard[2].distance, 200);
    EXPECT_LT(heard[2].distance, 300);
    // The right turn with the left turn after it in the same prompt; the
    // left turn is not announced again on its own.
    EXPECT_EQ(heard[3].level, 5);
    EXPECT_LT(heard[3].distance, 100);
    EXPECT_EQ(heard[3].direction, 3);
    EXPECT_EQ(heard[3].then, 1);
    EXPECT_EQ(heard[3].next, 7);
    EXPECT_EQ(heard[4].result, 2);
    // The last stretch shows the arrival texts (a simulated drive, which
    // arrives only within 100 of the destination).
    guide->ResetPrompts();
    infos.clear();
    auto simulated = Drive(&infos, true);
    ASSERT_FALSE(simulated.empty());
    EXPECT_EQ(simulated.back().result, 2);
    bool near = false, soon = false;
    for (const GuidanceInfo& i : infos) {
        if (i.displayCode != 10) continue;
        CString t = Big5ToString(i.nextRoadName);
        near |= t == CString(u"已到達目的地附近!") && i.distance < 150;
        soon |= t == CString(u"即將到達目的地!") && i.distance >= 150;
    }
    EXPECT_TRUE(near);
    EXPECT_TRUE(soon);
    // The road list: one 中山路 up to the end of its last link, the lane
    // passed over, then 民權路.
    int n = 0;
    PlaceRecord* list = guide->BuildRouteRoadList(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Big5ToString(list[0].name), CString(u"中山路"));
    EXPECT_EQ(list[0].kind, guide->GetRouteItems()[3].distance);
    EXPECT_EQ(Big5ToString(list[1].name), CString(u"民權路"));
}

TEST_F(DriveTest, OffRouteAfterThreeTicksWrongWayOnce) {
    Town();
    CarOnStart();
    ASSERT_TRUE(Plan({{0, start}, {3, dest}}));
    PromptRecord* p = nullptr;
    GuidanceInfo info;
    auto [wc, wl] = net.Address(westLink);
    CarLinkPosition off{wc, wl, 1, kX0 - 150, kY0};  // on the west street, 150 from the route
    CarLinkPosition on{net.Address(mainLinks[2]).first, net.Address(mainLinks[2]).second, 1, kX0, kY0 - 3000};
    EXPECT_EQ(Tick(off, p, info), -1);
    EXPECT_EQ(Tick(off, p, info), -1);
    Tick(on, p, info);  // back on the route: the count starts again
    EXPECT_EQ(Tick(off, p, info), -1);
    EXPECT_EQ(Tick(off, p, info), -1);
    EXPECT_EQ(Tick(off, p, info), -99);
    EXPECT_EQ(Tick(off, p, info), -1);  // counted anew
    // Against the route on a route link: once after more than 15 ticks.
    CarLinkPosition back = on;
    back.direction = 0;
    int prompts = 0, when = -1;
    for (int t = 1; t <= 40; ++t) {
        if (Tick(back, p, info) == 1) {
            ++prompts;
            when = t;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->level, 5);
            EXPECT_EQ(p->direction, 1);
            EXPECT_EQ(p->then, 0);
        }
    }
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(when, 16);
}

TEST_F(DriveTest, SpeedCamerasAheadOnceNotOffAxisNotBehindAndAcrossNorth) {
    Town();
    auto [c, l] = net.Address(mainLinks[2]);
    POINT carAt{kX0, kY0 - 3000};
    g_CarRoadPosition = CarRoadPosition{c, l, 1, carAt.x, carAt.y};
    struct Row {
        const char* what;
        POINT camera;
        bool announced;
    } rows[] = {
        {"straight ahead at 390", POINT{kX0, kY0 - 2610}, true},
        {"20 degrees off", Toward(carAt, 20, 390), false},
        {"5 degrees west of north", Toward(carAt, -5, 390), true},
        {"behind", POINT{kX0, kY0 - 3390}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        data.cameras = {{c, r.camera}};
        MakeGuide();
        bool first = guide->CheckSpeedCamera(carAt.x, carAt.y);
        EXPECT_EQ(first, r.announced);
        // Moving on 20 units: never twice; the camera behind drew away.
        g_CarRoadPosition.y = carAt.y + 20;
        EXPECT_FALSE(guide->CheckSpeedCamera(carAt.x, carAt.y + 20));
        g_CarRoadPosition.y = carAt.y;
    }
    g_CarRoadPosition = CarRoadPosition{};
}

TEST_F(DriveTest, WaypointTurningBackAndEmptyLegs) {
    Town();
    CarOnStart();
    // A waypoint on the short lane east of the first junction, the
    // destination back south on the main road: the route turns back on the
    // lane and leaves by the link it came by (31); the waypoint is moved onto
    // its link.
    POINT wp{kX0 + 20, kY0 + 10};
    POINT back{kX0 - 20, kY0 - 1000};
    ASSERT_TRUE(Plan({{0, start}, {1, wp}, {3, back}}));
    EXPECT_EQ(guide->GetLegCount(), 2);
    const PlaceRecord& moved = guide->GetRoutePoints()->GetPoint(1);
    EXPECT_EQ(moved.x, kX0 + 20);
    EXPECT_EQ(moved.y, kY0);
    int legEnd = guide->GetRoutePoints()->GetLegEnd(0) - 1;
    ASSERT_GE(legEnd, 1);
    EXPECT_EQ(guide->GetGuideRecords()[size_t(legEnd)].turn, 31);
    EXPECT_EQ(guide->GetGuideRecords()[size_t(legEnd)].display, 1);
    // A waypoint beside the spur north of the junction: the route goes on
    // through it, and its manoeuvre has the waypoint form (30 + the turn).
    ASSERT_TRUE(Plan({{0, start}, {1, POINT{kX0 - 20, kY0 + 900}}, {3, back}}));
    legEnd = guide->GetRoutePoints()->GetLegEnd(0) - 1;
    int wpTurn = guide->GetGuideRecords()[size_t(legEnd)].turn;
    EXPECT_GE(wpTurn, 32);
    EXPECT_LE(wpTurn, 38);
    EXPECT_EQ(guide->GetGuideRecords()[size_t(legEnd)].display, wpTurn - 30);
    // The waypoint on the start's own link: that leg has nothing to drive,
    // the plan goes on with the next leg.
    POINT onStart{kX0 + 20, kY0 - 7000};
    messages.clear();
    ASSERT_TRUE(Plan({{0, start}, {1, onStart}, {3, dest}}));
    EXPECT_EQ(guide->GetLegCount(), 2);
    EXPECT_EQ(guide->GetRoutePoints()->GetLegEnd(0), 0);
    EXPECT_TRUE(messages.empty());
    // The whole trip on one link: the planner's message, and no route.
    EXPECT_FALSE(Plan({{0, start}, {3, onStart}}));
    EXPECT_FALSE(guide->HasRoute());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CString(u"已到達目的地附近/請依地圖前往"));
    // Nothing after the start: no plan, nothing shown.
    EXPECT_FALSE(Plan({{0, start}}));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DriveTest, WaypointReachedOnTheWayCountsTheLegOnce) {
    Town();
    CarOnStart();
    POINT wp{kX0 + 20, kY0 - 3000};  // on the main road
    ASSERT_TRUE(Plan({{0, start}, {1, wp}, {3, dest}}));
    auto heard = Drive();
    int waypoint = 0;
    for (const Heard& h : heard)
        if (h.result == 1 && h.level == 5 && h.direction >= 30) ++waypoint;
    EXPECT_EQ(waypoint, 1);
    EXPECT_EQ(GetNaviState()->m_LegCounter, 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().result, 2);
}
