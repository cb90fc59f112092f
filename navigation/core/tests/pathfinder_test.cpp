#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "MapCommon.h"
#include "MemoryNetwork.h"
#include "PathFinder.h"
#include "base/ce_debug.h"
#include "base/ce_text.h"

namespace {

constexpr int X0 = 12150100, Y0 = 2500100;  // inside one map cell

struct Net {
    CMemoryNetwork net;
    int N(int dx, int dy) { return net.AddNode(X0 + dx, Y0 + dy); }
    int L(int a, int b, int cls = 4, int oneWay = kBothWays, int kind = 0) {
        MemLinkProps p;
        p.roadClass = cls;
        p.oneWay = oneWay;
        p.kind = kind;
        p.speedLimit = cls == 1 ? 100 : cls == 3 ? 50 : 50;
        return net.AddLink(a, b, p);
    }
};

// The links of a route as global link ids, in order.
std::vector<int> Ids(CMemoryNetwork& net, const CPathFinder& pf) {
    std::vector<int> v;
    for (const RouteItem& it : pf.GetRouteItems()) v.push_back(net.LinkId(it.cell, it.link));
    return v;
}

int Find(CMemoryNetwork& net, CPathFinder& pf, int from, int to, int startEnd = 1) {
    auto [sc, sl] = net.Address(from);
    auto [ec, el] = net.Address(to);
    return pf.FindPath(false, sc, sl, ec, el, startEnd);
}

// Two ways from s to g: a local road straight east, and a ramp up to a
// freeway that runs parallel and comes back down. The freeway is longer
// but faster.
struct FreewayNet : Net {
    int start, end, local1, local2, rampUp, freeway, rampDown;
    FreewayNet() {
        int s0 = N(0, 0), s1 = N(100, 0), m = N(3100, 0), g0 = N(6100, 0), g1 = N(6200, 0);
        int r1 = N(100, 1000), f2 = N(6100, 1000);
        start = L(s0, s1);
        local1 = L(s1, m);
        local2 = L(m, g0);
        rampUp = L(s1, r1, 3);
        freeway = L(r1, f2, 1, kBothWays, 3);
        rampDown = L(f2, g0, 3);
        end = L(g0, g1);
        net.Finish();
    }
};

}  // namespace

TEST(PathFinder, MethodCodesFromButtons) {
    const int want[5] = {1, 4, 0, 3, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RouteMethodCode(i), want[i]);
    int metric, method;
    RouteMethodRules(0, metric, method);
    EXPECT_EQ(metric, 0);
    EXPECT_EQ(method, -1);
    RouteMethodRules(3, metric, method);
    EXPECT_EQ(metric, 1);
    EXPECT_EQ(method, 0);
}

TEST(PathFinder, EachMethodTakesItsRoad) {
    FreewayNet f;
    CPathFinder pf(&f.net);
    struct Case { int code; bool freeway; };
    // 0 distance, 1 time, 2 elevated first, 3 no freeway, 4 freeway first.
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}, Case{4, true}}) {
        pf.SetRouteMethod(c.code);
        ASSERT_GT(Find(f.net, pf, f.start, f.end), 0) << c.code;
        std::vector<int> ids = Ids(f.net, pf);
        std::vector<int> want = c.freeway ? std::vector<int>{f.start, f.rampUp, f.freeway, f.rampDown, f.end}
                                          : std::vector<int>{f.start, f.local1, f.local2, f.end};
        EXPECT_EQ(ids, want) << "method code " << c.code;
        EXPECT_EQ(pf.GetStatus(), 0);
        // Directions: every link here is driven in its point order.
        for (const RouteItem& it : pf.GetRouteItems()) EXPECT_EQ(it.end, 0);
    }
}

TEST(PathFinder, CostsPerMethod) {
    // A freeway link of length 1000 and weight 50 costs time 20; with "no
    // freeway" its weight is 10, so 100.
    Net n;
    int a = n.N(0, 0), b = n.N(100, 0), c = n.N(1100, 0);
    MemLinkProps p;
    int first = n.net.AddLink(a, b, p);
    p.roadClass = 1;
    p.weight = 50;
    p.length = 1000;
    int fw = n.net.AddLink(b, c, p);
    n.net.Finish();
    CPathFinder pf(&n.net);
    auto [cc, cl] = n.net.Address(fw);
    int L, W;
    pf.SetRouteMethod(1);
    pf.LinkCosts(cc, cl, L, W);
    EXPECT_EQ(L / W, 20);
    pf.SetRouteMethod(3);
    pf.LinkCosts(cc, cl, L, W);
    EXPECT_EQ(L / W, 100);
    ASSERT_EQ(Find(n.net, pf, first, fw), 2);
    // The route accumulates: the freeway link adds its own length and, with
    // "no freeway", its time of 100.
    const auto& items = pf.GetRouteItems();
    EXPECT_EQ(L, 1000);
    EXPECT_EQ(items[1].distance - items[0].distance, L);
    EXPECT_EQ(items[1].time - items[0].time, L / W);
}

TEST(PathFinder, ForbiddenTurnAndOneWayAreRespected) {
    // s -> X: straight on to e is forbidden, so the route goes round the
    // block north of it. A second block's shortcut is one way the wrong way.
    Net n;
    int s0 = n.N(0, 0), x = n.N(1000, 0), e0 = n.N(2000, 0), e1 = n.N(3000, 0);
    int xn = n.N(1000, 1000), en = n.N(2000, 1000), far = n.N(2000, 3000);
    int start = n.L(s0, x);
    int straight = n.L(x, e0);
    int up = n.L(x, xn);
    int across = n.L(xn, en, 4, kOneWayBackward);  // only from en to xn
    int up2 = n.L(xn, far);
    int over = n.L(far, en);
    int down = n.L(en, e0);
    int end = n.L(e0, e1);
    n.net.Forbid(start, straight);
    n.net.Finish();
    CPathFinder pf(&n.net);
    for (int code = 0; code < 5; ++code) {
        pf.SetRouteMethod(code);
        ASSERT_GT(Find(n.net, pf, start, end), 0);
        std::vector<int> ids = Ids(n.net, pf);
        EXPECT_EQ(ids, (std::vector<int>{start, up, up2, over, down, end})) << "code " << code;
        std::set<int> used(ids.begin(), ids.end());
        EXPECT_FALSE(used.count(straight));
        EXPECT_FALSE(used.count(across));
        // up2 is driven in point order, over and down too; none against it.
        EXPECT_EQ(pf.GetRouteItems()[3].end, 0);
    }
    // Driving the one-way link in its own direction is fine.
    ASSERT_GT(Find(n.net, pf, over, up, 1), 0);
    std::vector<int> back = Ids(n.net, pf);
    EXPECT_EQ(back, (std::vector<int>{over, across, up}));
    EXPECT_EQ(pf.GetRouteItems()[1].end, 1);  // across is driven from its last point to its first
}

TEST(PathFinder, PartialRouteWhenGoalUnreachableAndEdgeCases) {
    Net n;
    int a = n.N(0, 0), b = n.N(1000, 0), c = n.N(2000, 0), d = n.N(5000, 0), e = n.N(6000, 0);
    int l1 = n.L(a, b), l2 = n.L(b, c);
    int island = n.L(d, e);  // not connected to anything
    n.net.Finish();
    CPathFinder pf(&n.net);
    pf.SetRouteMethod(1);
    int count = Find(n.net, pf, l1, island);
    EXPECT_EQ(pf.GetStatus(), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Ids(n.net, pf), (std::vector<int>{l1, l2, island}));  // nearest reachable end, then the goal link

    EXPECT_EQ(Find(n.net, pf, l1, l1), 0);  // same link

    // Step limit 1: the path to the first node taken.
    pf.SetSettingsSource([] {
        PathSettings s;
        s.findPathCount = 1;
        return s;
    });
    FreewayNet f;
    CPathFinder pf2(&f.net);
    pf2.SetSettingsSource([] {
        PathSettings s;
        s.findPathCount = 1;
        return s;
    });
    // More than one node taken ends the search at the second: the start,
    // the one link it reached, then the goal link.
    ASSERT_EQ(Find(f.net, pf2, f.start, f.end), 3);
    EXPECT_EQ(Ids(f.net, pf2).front(), f.start);
    EXPECT_EQ(Ids(f.net, pf2).back(), f.end);
    EXPECT_EQ(pf2.GetTakenCount(), 2);
    pf2.SetSettingsSource(nullptr);
    ASSERT_EQ(Find(f.net, pf2, f.start, f.local2), 3);
    const auto& items = pf2.GetRouteItems();
    EXPECT_EQ(items[1].distance, 3000);
    EXPECT_EQ(items[2].distance, 6000);
    EXPECT_EQ(pf2.GetProgress(), 100);
}

// One finder kept for many searches (as the guidance engine keeps it) finds
// what a new finder finds for each: what a search leaves behind (labels,
// its copy of the links read) never reaches the next one, whatever the
// method.
TEST(PathFinder, SearchesOnOneFinderAreIndependent) {
    // A lattice over four cells with one-way streets and a fast diagonal.
    CMemoryNetwork net;
    constexpr int kN = 9;
    int node[kN][kN];
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) node[r][c] = net.AddNode(12159000 + c * 250, 2509000 + r * 250);
    std::vector<int> links;
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            MemLinkProps p;
            p.roadClass = (r == 4 || c == 4) ? 3 : 6;
            p.oneWay = ((r + c) % 5 == 0) ? kOneWayForward : kBothWays;
            if (c + 1 < kN) links.push_back(net.AddLink(node[r][c], node[r][c + 1], p));
            p.oneWay = kBothWays;
            if (r + 1 < kN) links.push_back(net.AddLink(node[r][c], node[r + 1][c], p));
            if (r + 1 < kN && c + 1 < kN && r == c) {
                MemLinkProps fast;
                fast.roadClass = 1;
                fast.kind = 3;
                fast.speedLimit = 100;
                links.push_back(net.AddLink(node[r][c], node[r + 1][c + 1], fast));
            }
        }
    net.Finish();
    CPathFinder kept(&net);
    // The same with a copy of the links so small that every search lets
    // cells go and reads them again.
    CPathFinder squeezed(&net);
    squeezed.SetCacheBudget(1);
    int found = 0, dropped = 0;
    for (int i = 0; i < int(links.size()); i += 7)
        for (int j = int(links.size()) - 1; j >= 0; j -= 11) {
            if (i == j) continue;
            const int code = int((i + j) % 5);
            kept.SetRouteMethod(code);
            CPathFinder fresh(&net);
            fresh.SetRouteMethod(code);
            const int a = Find(net, kept, links[i], links[j]);
            const int b = Find(net, fresh, links[i], links[j]);
            ASSERT_EQ(a, b) << i << " -> " << j << " method " << code;
            ASSERT_EQ(Ids(net, kept), Ids(net, fresh)) << i << " -> " << j << " method " << code;
            ASSERT_EQ(kept.GetRouteDistance(), fresh.GetRouteDistance());
            ASSERT_EQ(kept.GetRouteTime(), fresh.GetRouteTime());
            ASSERT_EQ(kept.GetStatus(), fresh.GetStatus());
            squeezed.SetRouteMethod(code);
            ASSERT_EQ(Find(net, squeezed, links[i], links[j]), b);
            ASSERT_EQ(Ids(net, squeezed), Ids(net, fresh)) << i << " -> " << j << " method " << code << ", squeezed";
            dropped += squeezed.GetCacheDropCount();
            found += a > 0 && kept.GetStatus() == 0;
        }
    EXPECT_GT(found, 20);
    EXPECT_GT(dropped, 0);
}

TEST(PathFinder, CrossesCellBorders) {
    // A road from one cell into the next and on into a third.
    CMemoryNetwork net;
    int y = 2505000;
    int a = net.AddNode(12159000, y), b = net.AddNode(12159500, y), c = net.AddNode(12160000, y);
    int d = net.AddNode(12165000, y), e = net.AddNode(12170000, y), f = net.AddNode(12171000, y);
    MemLinkProps p;
    int l1 = net.AddLink(a, b, p), l2 = net.AddLink(b, c, p), l3 = net.AddLink(c, d, p);
    int l4 = net.AddLink(d, e, p), l5 = net.AddLink(e, f, p);
    net.Finish();
    EXPECT_NE(net.Address(l2).first, net.Address(l3).first);
    CPathFinder pf(&net);
    pf.SetRouteMethod(0);
    ASSERT_GT(Find(net, pf, l1, l5), 0);
    EXPECT_EQ(Ids(net, pf), (std::vector<int>{l1, l2, l3, l4, l5}));
    EXPECT_EQ(pf.GetStatus(), 0);
}

// From county 1 to county 3 through county 2, where a minor road is the
// short way and a main road goes round. Far from both ends the minor road
// of the county in between is not searched; in the start's or the goal's
// county it is, and without the main road the goal is out of reach.
TEST(PathFinder, MinorRoadsFarFromBothEndsInAThirdCounty) {
    struct Case { int minorZip; bool detour; std::string want; int status; };
    const Case cases[] = {
        {2100, true, "start west north across south east end", 0},
        {3100, true, "start west minor east end", 0},
        {2100, false, "start west end", 1},
    };
    for (const Case& k : cases) {
        Net n;
        int s0 = n.N(0, 0), s1 = n.N(1000, 0), m1 = n.N(10000, 0), m2 = n.N(20000, 0);
        int g0 = n.N(29000, 0), g1 = n.N(30000, 0), n1 = n.N(10000, 3000), n2 = n.N(20000, 3000);
        std::map<int, std::string> names;
        auto link = [&](int a, int b, int cls, int zip, const char* name) {
            MemLinkProps p;
            p.roadClass = cls;
            p.zip = zip;
            p.weight = 20;  // alike, so that only the rule sends the route round
            int id = n.net.AddLink(a, b, p);
            names[id] = name;
            return id;
        };
        int start = link(s0, s1, 6, 1100, "start");
        link(s1, m1, 6, 1100, "west");
        link(m1, m2, 8, k.minorZip, "minor");
        if (k.detour) {
            link(m1, n1, 5, 2100, "north");
            link(n1, n2, 5, 2100, "across");
            link(n2, m2, 5, 2100, "south");
        }
        link(m2, g0, 6, 3100, "east");
        int end = link(g0, g1, 6, 3100, "end");
        n.net.Finish();
        CPathFinder pf(&n.net);
        for (int code : {0, 1}) {
            pf.SetRouteMethod(code);
            ASSERT_GT(Find(n.net, pf, start, end), 0);
            std::string got;
            for (int id : Ids(n.net, pf)) got += (got.empty() ? "" : " ") + names[id];
            EXPECT_EQ(got, k.want) << "zip " << k.minorZip << " code " << code;
            EXPECT_EQ(pf.GetStatus(), k.status) << "zip " << k.minorZip << " code " << code;
        }
    }
}

// A long street east with a short dead-end spur up and one down at every
// junction: by distance each spur end sorts after the whole street, so the
// spurs fill the open list and those of the last thousand junctions are
// dropped. The goal lies beyond a side road that leaves the top of one spur.
// An entry dropped keeps its node's cost, so that node is never taken again:
// a side road behind a late spur is out of reach, one behind an early spur is
// found once the street is done.
TEST(PathFinder, FullOpenListDropsEntriesAndTheSearchGoesOn) {
    constexpr int kJunctions = 6000, kGoalX = kJunctions + 200;
    struct Case { int sideAt; int status; bool reached; };
    for (Case k : {Case{10, -1, true}, Case{kJunctions - 10, 1, false}}) {
        Net n;
        int a = n.N(0, 0);
        std::vector<int> street{n.N(1, 0)};
        std::vector<int> streetLinks;
        int start = n.L(a, street[0]);
        for (int i = 1; i < kJunctions; ++i) {
            street.push_back(n.N(1 + i, 0));
            streetLinks.push_back(n.L(street[size_t(i) - 1], street[size_t(i)]));
        }
        // Made after the street, so that at each junction the street is
        // pushed first and only the spurs are dropped.
        int spurUp = -1, top = -1;
        for (int i = 0; i < kJunctions; ++i) {
            int up = n.N(1 + i, 10), up2 = n.L(street[size_t(i)], up);
            n.L(street[size_t(i)], n.N(1 + i, -10));
            if (i == k.sideAt) spurUp = up2, top = up;
        }
        int g0 = n.N(kGoalX, 0), g1 = n.N(kGoalX + 1, 0), corner = n.N(kGoalX, 10);
        int side = n.L(top, corner), down = n.L(corner, g0), end = n.L(g0, g1);
        n.net.Finish();
        CPathFinder pf(&n.net);
        pf.SetSettingsSource([] { return PathSettings{}; });
        pf.SetRouteMethod(0);
        ASSERT_GT(Find(n.net, pf, start, end), 0) << k.sideAt;
        EXPECT_EQ(pf.GetStatus(), k.status) << k.sideAt;
        EXPECT_GT(pf.GetDroppedCount(), 900) << k.sideAt;
        std::vector<int> ids = Ids(n.net, pf);
        if (k.reached) {
            std::vector<int> want{start};
            want.insert(want.end(), streetLinks.begin(), streetLinks.begin() + k.sideAt);
            want.insert(want.end(), {spurUp, side, down, end});
            EXPECT_EQ(ids, want);
        } else {
            // To the street's end, the junction nearest the goal, then the end link.
            EXPECT_EQ(ids.size(), streetLinks.size() + 2);
            EXPECT_EQ(std::count(ids.begin(), ids.end(), side), 0);
            EXPECT_EQ(ids[ids.size() - 2], streetLinks.back());
        }
        // A search that needs little room drops nothing, whatever the one before did.
        ASSERT_EQ(Find(n.net, pf, spurUp, end), 4);
        EXPECT_EQ(pf.GetStatus(), 0);
        EXPECT_EQ(pf.GetDroppedCount(), 0);
    }
}

TEST(PathFinder, ReplanJoinsThePreviousRouteAfterThreeSeconds) {
    Net n;
    std::vector<int> nodes, road;
    for (int i = 0; i <= 20; ++i) nodes.push_back(n.N(i * 400, 0));
    for (int i = 0; i < 20; ++i) road.push_back(n.L(nodes[size_t(i)], nodes[size_t(i) + 1]));
    n.net.Finish();
    CPathFinder pf(&n.net);
    pf.SetRouteMethod(1);
    ASSERT_EQ(Find(n.net, pf, road[0], road[19]), 20);
    std::vector<RouteItem> previous = pf.GetRouteItems();
    int fullTaken = 0;
    ASSERT_GT(Find(n.net, pf, road[2], road[19]), 0);
    fullTaken = pf.GetTakenCount();

    uint64_t now = 0;
    pf.SetClock([&now] {
        uint64_t t = now;
        now += 4000;  // every look at the clock is four seconds later
        return t;
    });
    auto [sc, sl] = n.net.Address(road[2]);
    auto [ec, el] = n.net.Address(road[19]);
    int count = pf.FindPath(false, sc, sl, ec, el, 1, true, &previous);
    std::vector<int> want(road.begin() + 2, road.end());
    EXPECT_EQ(count, 18);
    EXPECT_EQ(Ids(n.net, pf), want);
    EXPECT_LT(pf.GetTakenCount(), fullTaken);
    // Distances run on across the join.
    const auto& items = pf.GetRouteItems();
    for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].distance - items[i - 1].distance, 400) << i;
}

namespace {
std::vector<std::string> g_debugLines;
void KeepDebug(const std::string& s) { g_debugLines.push_back(s); }
}  // namespace

// The search's settings come from the program's settings store, read anew by
// every search: a small FindPathCount there cuts a long search short, and
// FindNodePath leaves out the start and end links.
TEST(PathFinder, SettingsComeFromTheStoreAtEachSearch) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("pathcfg_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto store = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        std::string dev = (dir / name).string();
        for (char& c : dev)
            if (c == '/') c = '\\';
        return std::make_unique<CConfigFile>(CString(ce::FromUtf8(dev)).GetString());
    };
    auto shortSearch = store("Short.ini", "[Path]\r\nFindPathCount=5\r\nMessageBox=1\r\nTraceBackStep=3\r\n");
    auto plain = store("Plain.ini", "[Path]\r\nTraceBackStep=3\r\nMessageBox=0\r\n");
    auto nodesOnly = store("Nodes.ini", "FindNodePath=1\r\n");
    PathSettings read = PathSettingsFromConfig(shortSearch.get());
    EXPECT_EQ(read.findPathCount, 5);
    EXPECT_TRUE(read.messageBox);
    EXPECT_EQ(read.traceBackStep, 3);
    EXPECT_FALSE(read.findNodePath);
    EXPECT_EQ(PathSettingsFromConfig(plain.get()).findPathCount, 999999999);

    Net n;
    std::vector<int> nodes, road;
    for (int i = 0; i <= 30; ++i) nodes.push_back(n.N(i * 400, 0));
    for (int i = 0; i < 30; ++i) road.push_back(n.L(nodes[size_t(i)], nodes[size_t(i) + 1]));
    n.net.Finish();
    CConfigFile* saved = g_pConfig;
    CPathFinder pf(&n.net);  // made before the store: the store is read at the search
    pf.SetRouteMethod(1);

    g_pConfig = shortSearch.get();
    g_debugLines.clear();
    ce::SetDebugSink(&KeepDebug);
    int cut = Find(n.net, pf, road[0], road[29]);
    ce::SetDebugSink(nullptr);
    EXPECT_EQ(pf.GetTakenCount(), 6);
    // The path to the node where it stopped, then the end link.
    ASSERT_GE(cut, 2);
    EXPECT_LT(cut, 30);
    EXPECT_EQ(Ids(n.net, pf).front(), road[0]);
    EXPECT_EQ(Ids(n.net, pf).back(), road[29]);
    EXPECT_NE(std::find(g_debugLines.begin(), g_debugLines.end(), "Count>FindPathCount!\n"), g_debugLines.end());

    g_pConfig = plain.get();
    EXPECT_EQ(Find(n.net, pf, road[0], road[29]), 30);
    EXPECT_EQ(Ids(n.net, pf), road);
    EXPECT_GT(pf.GetTakenCount(), 6);

    g_pConfig = nodesOnly.get();
    int traced = Find(n.net, pf, road[0], road[29]);
    ASSERT_GT(traced, 0);
    EXPECT_LT(traced, 30);
    EXPECT_NE(Ids(n.net, pf).front(), road[0]);

    g_pConfig = nullptr;  // no store: the defaults
    EXPECT_EQ(Find(n.net, pf, road[0], road[29]), 30);
    g_pConfig = saved;
    fs::remove_all(dir);
}

// A cell so full of streets that the search reads it whole, in several
// reads, and keeps its thousands of connections over many blocks: every
// route taken through it is still one the network allows, turn by turn.
TEST(PathFinder, RoutesThroughACellReadWholeTakeOnlyAllowedTurns) {
    CMemoryNetwork net;
    constexpr int kN = 40;
    int node[kN][kN];
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) node[r][c] = net.AddNode(X0 + c * 120, Y0 + r * 120);
    std::vector<int> east, north;
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            MemLinkProps p;
            p.roadClass = (r % 8 == 0 || c % 8 == 0) ? 4 : 6;
            p.oneWay = (r % 3 == 1) ? kOneWayForward : (r % 3 == 2 && c % 2) ? kOneWayBackward : kBothWays;
            if (c + 1 < kN) east.push_back(net.AddLink(node[r][c], node[r][c + 1], p));
            p.oneWay = kBothWays;
            if (r + 1 < kN) north.push_back(net.AddLink(node[r][c], node[r + 1][c], p));
        }
    // No left turn from an eastbound street into a northbound one anywhere.
    for (int r = 0; r + 1 < kN; ++r)
        for (int c = 1; c < kN; ++c) net.Forbid(east[size_t(r * (kN - 1) + c - 1)], north[size_t(r * kN + c)]);
    net.Finish();
    ASSERT_GT(net.GetLinkCount(net.Address(east[0]).first), 3000);
    CPathFinder pf(&net);
    std::vector<int> all(east);
    all.insert(all.end(), north.begin(), north.end());
    int routes = 0;
    for (int code = 0; code < 5; ++code) {
        pf.SetRouteMethod(code);
        for (size_t i = size_t(code); i < all.size(); i += 397) {
            const int from = all[i], to = all[(i * 7919 + 1234) % all.size()];
            // Some ends lie behind one-way streets and banned turns.
            if (from == to || Find(net, pf, from, to) <= 0 || pf.GetStatus() != 0) continue;
            const std::vector<RouteItem>& items = pf.GetRouteItems();
            ASSERT_EQ(net.LinkId(items.front().cell, items.front().link), from);
            ASSERT_EQ(net.LinkId(items.back().cell, items.back().link), to);
            for (size_t k = 1; k < items.size(); ++k) {
                const RouteItem &a = items[k - 1], &b = items[k];
                // a is left at the end it was not entered by; b is entered there.
                NetConnection conns[kMaxConnections];
                const int n = net.GetConnections(a.cell, a.link, 1 - a.end, conns);
                bool allowed = false;
                for (int j = 0; j < n; ++j)
                    allowed |= conns[j].cell == b.cell && conns[j].link == b.link && conns[j].enterEnd == b.end &&
                               conns[j].allowed;
                ASSERT_TRUE(allowed) << "turn " << k << " of " << from << " -> " << to << ", method " << code;
                const int ow = net.GetOneWay(b.cell, b.link);
                ASSERT_FALSE((ow == kOneWayForward && b.end != 0) || (ow == kOneWayBackward && b.end != 1));
                ASSERT_EQ(b.distance, a.distance + net.GetLinkLength(b.cell, b.link));
            }
            ++routes;
        }
    }
    EXPECT_GT(routes, 30);
}
