// What a driver waits for in the navigation core: a route plan for each of
// the five methods against a reference Dijkstra over the same links, turns
// and costs; fixes matched a second on a logged drive; sentences parsed a
// second. Each figure is reported beside its reference from the same run.
//
// The network is a synthetic island of 1 x 1.2 degrees: a street lattice of
// 500-unit blocks with arterials every 8th line, provincial roads every 24th,
// a freeway down the middle with ramps, one-way streets and banned turns,
// in four counties. A map set from the map maker can replace it once the map
// database answers the same road network interface.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <queue>
#include <random>
#include <vector>

#include "GpsReceiver.h"
#include "MapMatcher.h"
#include "MemoryNetwork.h"
#include "NmeaGen.h"
#include "PathFinder.h"

namespace {

constexpr int kCols = 200, kRows = 240, kStep = 500;
constexpr int kX0 = 12050250, kY0 = 2350250;

struct Island {
    CMemoryNetwork net;
    std::vector<int> node;  // lattice node ids
    std::vector<int> links;
    int fwNorthFirst = -1;
    Island() {
        node.resize(size_t(kCols * kRows));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) node[size_t(r * kCols + c)] = net.AddNode(kX0 + c * kStep, kY0 + r * kStep);
        std::mt19937 rng(7);
        auto county = [](int c, int r) { return 1 + (c >= kCols / 2) + 2 * (r >= kRows / 2); };
        auto props = [&](int c, int r, bool horizontal) {
            MemLinkProps p;
            int line = horizontal ? r : c;
            p.roadClass = line % 24 == 0 ? 3 : line % 8 == 0 ? 4 : 6;
            p.width = -1;
            p.speedLimit = p.roadClass == 3 ? 60 : p.roadClass == 4 ? 50 : 30;
            p.zip = county(c, r) * 1000 + 100;
            if (p.roadClass == 6 && rng() % 7 == 0) p.oneWay = (rng() & 1) ? kOneWayForward : kOneWayBackward;
            return p;
        };
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                int here = node[size_t(r * kCols + c)];
                if (c + 1 < kCols) links.push_back(net.AddLink(here, node[size_t(r * kCols + c + 1)], props(c, r, true)));
                if (r + 1 < kRows) links.push_back(net.AddLink(here, node[size_t((r + 1) * kCols + c)], props(c, r, false)));
            }
        // A freeway pair north-south beside column 100, with ramps every 20 rows.
        int fx = kX0 + 100 * kStep + kStep / 2;
        std::vector<int> fwNodes;
        for (int r = 0; r < kRows; r += 4) fwNodes.push_back(net.AddNode(fx, kY0 + r * kStep));
        for (size_t i = 0; i + 1 < fwNodes.size(); ++i) {
            MemLinkProps p;
            p.roadClass = 1;
            p.kind = 3;
            p.speedLimit = 100;
            p.zip = 1100;
            links.push_back(net.AddLink(fwNodes[i], fwNodes[i + 1], p));
        }
        for (size_t i = 0; i < fwNodes.size(); i += 5) {
            MemLinkProps p;
            p.roadClass = 2;
            p.kind = 5;
            p.speedLimit = 60;
            p.zip = 1100;
            int r = int(i) * 4;
            links.push_back(net.AddLink(node[size_t(r * kCols + 100)], fwNodes[i], p));
            links.push_back(net.AddLink(fwNodes[i], node[size_t(r * kCols + 101)], p));
        }
        // Banned left turns at some junctions.
        net.Finish();
        for (int i = 0; i < 3000; ++i) {
            int a = links[rng() % links.size()], b = links[rng() % links.size()];
            net.Forbid(a, b);
        }
        net.Finish();
    }
};

Island& TheIsland() {
    static Island island;
    return island;
}

// Reference: Dijkstra with lazy deletion over link ends, the same turn flags
// and one-way codes and the path finder's own per-method link costs.
struct Reference {
    INaviNetwork* net;
    CPathFinder* costs;
    int metric;
    std::vector<int> base;  // per cell, first state index
    std::vector<int64_t> label;
    Reference(INaviNetwork* n, CPathFinder* c) : net(n), costs(c) {
        int cells = n->GetCellCount();
        base.resize(size_t(cells) + 1);
        int total = 0;
        for (int i = 0; i < cells; ++i) {
            base[size_t(i)] = total;
            total += 2 * n->GetLinkCount(i);
        }
        base[size_t(cells)] = total;
        label.resize(size_t(total));
    }
    int64_t LinkCost(int cell, int link) {
        int L, W;
        costs->LinkCosts(cell, link, L, W);
        return metric == 0 ? L : (W < 1 ? 9999999 : std::max(1, L / W));
    }
    // Cost from leaving the start link at s to leaving the end link, or -1.
    int64_t Run(int sc, int sl, int s, int ec, int el, int g) {
        std::fill(label.begin(), label.end(), INT64_MAX);
        using E = std::pair<int64_t, int64_t>;  // cost, packed state
        std::priority_queue<E, std::vector<E>, std::greater<E>> pq;
        auto idx = [&](int c, int l, int e) { return base[size_t(c)] + 2 * l + e; };
        label[size_t(idx(sc, sl, s))] = 0;
        pq.push({0, (int64_t(sc) << 20) | (int64_t(sl) << 1) | s});
        POINT goal = net->GetNodePosition(ec, el, g);
        int goalNode = net->GetLinkNode(ec, el, g);
        while (!pq.empty()) {
            auto [d, st] = pq.top();
            pq.pop();
            int c = int(st >> 20), l = int((st >> 1) & 0x7FFFF), e = int(st & 1);
            if (d != label[size_t(idx(c, l, e))]) continue;
            if (c == ec && l == el && e == 1 - g) return d;
            POINT p = net->GetNodePosition(c, l, e);
            (void)goal;
            (void)goalNode;
            (void)p;
            NetConnection conns[kMaxConnections];
            int n = net->GetConnections(c, l, e, conns);
            for (int i = 0; i < n; ++i) {
                const NetConnection& k = conns[i];
                if (!k.allowed) continue;
                int ow = net->GetOneWay(k.cell, k.link);
                if (ow == kClosed || (ow == kOneWayForward && k.enterEnd != 0) || (ow == kOneWayBackward && k.enterEnd != 1))
                    continue;
                int leave = 1 - k.enterEnd;
                int64_t nd = d + LinkCost(k.cell, k.link);
                int64_t& lab = label[size_t(idx(k.cell, k.link, leave))];
                if (nd < lab) {
                    lab = nd;
                    pq.push({nd, (int64_t(k.cell) << 20) | (int64_t(k.link) << 1) | leave});
                }
            }
        }
        return -1;
    }
};

struct Pair { int sc, sl, ec, el; };

std::vector<Pair> Pairs() {
    Island& is = TheIsland();
    std::mt19937 rng(42);
    std::vector<Pair> v;
    while (v.size() < 200) {
        auto [sc, sl] = is.net.Address(is.links[rng() % is.links.size()]);
        auto [ec, el] = is.net.Address(is.links[rng() % is.links.size()]);
        if (sc == ec && sl == el) continue;
        v.push_back({sc, sl, ec, el});
    }
    return v;
}

void BM_PathFinder(benchmark::State& state) {
    Island& is = TheIsland();
    static std::vector<Pair> pairs = Pairs();
    int code = int(state.range(0));
    CPathFinder pf(&is.net);
    pf.SetRouteMethod(code);
    int metric, method;
    RouteMethodRules(code, metric, method);
    Reference ref(&is.net, &pf);
    ref.metric = metric;
    double planS = 0, refS = 0, costRatio = 0;
    int partial = 0, compared = 0, full = 0;
    for (auto _ : state) {
        planS = refS = costRatio = 0;
        partial = compared = full = 0;
        for (const Pair& p : pairs) {
            auto t0 = std::chrono::steady_clock::now();
            int n = pf.FindPath(false, p.sc, p.sl, p.ec, p.el, 1);
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(n);
            planS += std::chrono::duration<double>(t1 - t0).count();
            // The route's cost in the search's metric, the start link excluded.
            int64_t cost = 0;
            const auto& items = pf.GetRouteItems();
            for (size_t i = 1; i < items.size(); ++i) cost += ref.LinkCost(items[i].cell, items[i].link);
            bool isPartial = pf.GetStatus() == 1 || items.empty() || items.back().cell != p.ec || items.back().link != p.el;
            full += pf.GetStatus() == -1;
            int s = is.net.GetOneWay(p.sc, p.sl) == kOneWayForward ? 1 : is.net.GetOneWay(p.sc, p.sl) == kOneWayBackward ? 0 : 1;
            int g = is.net.GetOneWay(p.ec, p.el) == kOneWayForward ? 0 : 1;
            auto t2 = std::chrono::steady_clock::now();
            int64_t best = ref.Run(p.sc, p.sl, s, p.ec, p.el, g);
            int64_t bestOther = is.net.GetOneWay(p.ec, p.el) == kBothWays ? ref.Run(p.sc, p.sl, s, p.ec, p.el, 1 - g) : -1;
            auto t3 = std::chrono::steady_clock::now();
            refS += std::chrono::duration<double>(t3 - t2).count();
            if (bestOther >= 0 && (best < 0 || bestOther < best)) best = bestOther;
            if (isPartial) {
                ++partial;
            } else if (best > 0) {
                costRatio += double(cost) / double(best);
                ++compared;
            }
        }
    }
    state.counters["plan_ms"] = planS * 1000 / double(pairs.size());
    state.counters["ref_ms"] = refS * 1000 / double(pairs.size());
    state.counters["time_ratio"] = refS > 0 ? planS / refS : 0;
    state.counters["cost_ratio"] = compared ? costRatio / compared : 0;
    state.counters["partial_share"] = double(partial) / double(pairs.size());
    state.counters["heap_full_share"] = double(full) / double(pairs.size());
}
BENCHMARK(BM_PathFinder)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

// A logged drive along the island's streets.
std::vector<GpsFixRecord> DriveFixes() {
    std::vector<nmeagen::Point> route;
    for (int i = 0; i < 12; ++i) {
        int c = 10 + ((i + 1) / 2) * 6, r = 10 + (i / 2) * 6;  // a staircase of streets
        route.push_back(nmeagen::FromMap(kX0 + c * kStep, kY0 + r * kStep));
    }
    nmeagen::Options o;
    o.speedKmh = 40;
    o.noiseMeters = 3;
    CGpsReceiver rx(nullptr, GpsSettings{});
    std::vector<GpsFixRecord> fixes;
    for (const std::string& l : nmeagen::MakeDrive(route, o)) {
        for (char ch : l) rx.FeedByte(uint8_t(ch));
        rx.FeedByte('\n');
        if (l.compare(3, 3, "GGA") == 0) fixes.push_back(rx.GetFix());
    }
    return fixes;
}

void BM_MatchDrive(benchmark::State& state) {
    Island& is = TheIsland();
    static std::vector<GpsFixRecord> fixes = DriveFixes();
    int locked = 0;
    for (auto _ : state) {
        CMapMatcher m(&is.net);
        CarPositionRecord rec{};
        locked = 0;
        for (const GpsFixRecord& f : fixes) {
            m.MatchGpsFix(f, rec);
            locked += rec.locked;
        }
    }
    state.counters["fixes_per_s"] = benchmark::Counter(double(fixes.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["locked_share"] = double(locked) / double(fixes.size());
}
BENCHMARK(BM_MatchDrive)->Unit(benchmark::kMillisecond);

// Reference for the matcher: the nearest link of the fix's cell by brute force.
void BM_MatchDriveReference(benchmark::State& state) {
    Island& is = TheIsland();
    static std::vector<GpsFixRecord> fixes = DriveFixes();
    CMapMatcher m(&is.net);
    for (auto _ : state) {
        for (const GpsFixRecord& f : fixes) {
            int cell = is.net.CellOfPoint({f.x, f.y});
            int best = 1 << 30;
            for (int l = 0, n = is.net.GetLinkCount(cell); l < n; ++l) best = std::min(best, m.LinkDistance({f.x, f.y}, cell, l).distance);
            benchmark::DoNotOptimize(best);
        }
    }
    state.counters["fixes_per_s"] = benchmark::Counter(double(fixes.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MatchDriveReference)->Unit(benchmark::kMillisecond);

std::vector<std::string> SentenceLog() {
    nmeagen::Options o;
    o.noiseMeters = 3;
    o.damageRate = 0.01;
    return nmeagen::MakeDrive(nmeagen::DemoRoute(), o);
}

void BM_ParseSentences(benchmark::State& state) {
    static std::vector<std::string> lines = SentenceLog();
    CGpsReceiver rx(nullptr, GpsSettings{});
    for (auto _ : state) {
        for (const std::string& l : lines) {
            for (char c : l) rx.FeedByte(uint8_t(c));
            rx.FeedByte('\r');
            rx.FeedByte('\n');
        }
    }
    state.counters["sentences_per_s"] = benchmark::Counter(double(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseSentences);

// Reference for the parser: checksum and a plain split of every field to double.
void BM_ParseSentencesReference(benchmark::State& state) {
    static std::vector<std::string> lines = SentenceLog();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& l : lines) {
            unsigned x = 0;
            size_t star = l.find('*');
            for (size_t i = 1; i < star && i < l.size(); ++i) x ^= uint8_t(l[i]);
            if (star == std::string::npos || std::strtoul(l.c_str() + star + 1, nullptr, 16) != x) continue;
            const char* p = l.c_str();
            while ((p = std::strchr(p, ',')) != nullptr) sum += std::strtod(++p, nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sentences_per_s"] = benchmark::Counter(double(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseSentencesReference);

}  // namespace

BENCHMARK_MAIN();
