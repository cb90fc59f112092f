// What a driver waits for in the navigation core: a route plan for each of
// the five methods against a reference Dijkstra over the same links, turns
// and costs; the guidance engine's whole plan (snaps, search, guide records,
// road list) against the same reference, and its step of a simulated drive
// as a share of the 13 ms simulation tick; fixes matched a second on a
// logged drive; sentences parsed a second. Each figure is reported beside its reference from the same run.
//
// The network is the map maker's large set (ROUTE_BENCH_MAP or the build's
// mapdata/large) read through the map database; without one, a synthetic
// island of 1 x 1.2 degrees: a street lattice of
// 500-unit blocks with arterials every 8th line, provincial roads every 24th,
// a freeway down the middle with ramps, one-way streets and banned turns,
// in four counties.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <cstring>
#include <queue>
#include <random>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "GpsReceiver.h"
#include "MapData.h"
#include "MapDataNetwork.h"
#include "base/ce_text.h"
#include "MapMatcher.h"
#include "MemoryNetwork.h"
#include "NmeaGen.h"
#include "NaviGuide.h"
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

struct Network {
    INaviNetwork* net = nullptr;
    std::string name;
    std::vector<std::pair<int, int>> links;
    std::unique_ptr<CMapData> map;
    std::unique_ptr<CMapDataNetwork> adapter;
};

Network& TheNetwork() {
    static Network n = [] {
        Network r;
        const char* env = std::getenv("ROUTE_BENCH_MAP");
        std::string dir = env && *env ? env : ROUTE_BENCH_DEFAULT_MAP;
        if (std::filesystem::exists(dir + "/NaviData.dat")) {
            std::string dev = std::filesystem::absolute(dir).lexically_normal().string();
            for (char& c : dev)
                if (c == '/') c = '\\';
            navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
            r.map = std::make_unique<CMapData>();
            if (r.map->Open()) {
                r.adapter = std::make_unique<CMapDataNetwork>(r.map.get());
                r.net = r.adapter.get();
                r.name = dir;
            }
        }
        if (!r.net) {
            r.net = &TheIsland().net;
            r.name = "synthetic island";
        }
        for (int c = 0; c < r.net->GetCellCount(); ++c)
            for (int l = 0, k = r.net->GetLinkCount(c); l < k; ++l) r.links.push_back({c, l});
        std::fprintf(stderr, "route bench network: %s, %zu links\n", r.name.c_str(), r.links.size());
        return r;
    }();
    return n;
}

int PairCount() {
    const char* e = std::getenv("ROUTE_BENCH_PAIRS");
    return e && std::atoi(e) > 0 ? std::atoi(e) : 200;
}

// Reference: Dijkstra over link ends (edge-based labels), the same turn
// flags and one-way codes and the path finder's own per-method link costs.
// The graph is read from the network once into dense arrays, so that a run
// costs a heap and a few array reads per state, and it stops at the goal.
struct RefGraph {
    std::vector<int> base;       // per cell, first link index
    std::vector<int> cellOf;     // per link
    std::vector<uint32_t> first; // per state (2 per link), first successor; one more at the end
    std::vector<uint32_t> next;  // successor states
    std::vector<int8_t> roadClass;  // per link
    std::vector<int16_t> county;    // per link
    std::vector<POINT> pos;         // per state, the end where the link is left
    explicit RefGraph(INaviNetwork& net) {
        int cells = net.GetCellCount();
        base.resize(size_t(cells) + 1);
        int total = 0;
        for (int c = 0; c < cells; ++c) {
            base[size_t(c)] = total;
            total += net.GetLinkCount(c);
        }
        base[size_t(cells)] = total;
        cellOf.resize(size_t(total));
        for (int c = 0; c < cells; ++c)
            for (int l = base[size_t(c)]; l < base[size_t(c) + 1]; ++l) cellOf[size_t(l)] = c;
        first.reserve(size_t(total) * 2 + 1);
        for (int g = 0; g < total; ++g) {
            int c = cellOf[size_t(g)], l = g - base[size_t(c)];
            roadClass.push_back(int8_t(net.GetRoadClass(c, l)));
            county.push_back(int16_t(net.GetLinkZipCode(c, l) / 1000));
            for (int e = 0; e < 2; ++e) {
                pos.push_back(net.GetNodePosition(c, l, e));
                first.push_back(uint32_t(next.size()));
                NetConnection conns[kMaxConnections];
                int n = std::clamp(net.GetConnections(c, l, e, conns), 0, kMaxConnections);
                for (int i = 0; i < n; ++i) {
                    const NetConnection& k = conns[i];
                    if (!k.allowed || !net.IsValidCell(k.cell)) continue;
                    if (k.link < 0 || k.link >= net.GetLinkCount(k.cell)) continue;
                    int ow = net.GetOneWay(k.cell, k.link);
                    if (ow == kClosed || (ow == kOneWayForward && k.enterEnd != 0) ||
                        (ow == kOneWayBackward && k.enterEnd != 1))
                        continue;
                    next.push_back(uint32_t(2 * (base[size_t(k.cell)] + k.link) + (1 - k.enterEnd)));
                }
            }
        }
        first.push_back(uint32_t(next.size()));
    }
    size_t States() const { return first.size() - 1; }
    uint32_t State(int c, int l, int e) const { return uint32_t(2 * (base[size_t(c)] + l) + e); }
};

// The path finder's rule for minor roads far from both ends, so that the
// reference can also give the best route the search may find under it.
struct MinorRoadRule {
    bool on = false;
    POINT start{}, goal{};
    int startCounty = 0, goalCounty = 0;
    bool Skips(const RefGraph& g, uint32_t state) const {
        uint32_t link = state / 2;
        if (!on || g.roadClass[link] < 7) return false;
        POINT q = g.pos[state];
        if (DistanceEstimate(start, q) <= 5000 || DistanceEstimate(q, goal) <= 5000) return false;
        return g.county[link] != startCounty && g.county[link] != goalCounty;
    }
};

struct Reference {
    const RefGraph& g;
    std::vector<int64_t> linkCost;  // per link, in the search's metric
    std::vector<int64_t> label;
    std::vector<uint32_t> pred;
    std::vector<uint32_t> touched;
    uint32_t reached = UINT32_MAX;  // the goal state of the last run
    Reference(const RefGraph& graph, CPathFinder& costs, int metric) : g(graph) {
        linkCost.resize(g.cellOf.size());
        for (size_t i = 0; i < linkCost.size(); ++i) {
            int c = g.cellOf[i], l = int(i) - g.base[size_t(c)];
            int L, W;
            costs.LinkCosts(c, l, L, W);
            linkCost[i] = metric == 0 ? L : (W < 1 ? 9999999 : std::max(1, L / W));
        }
        label.assign(g.States(), INT64_MAX);
        pred.assign(g.States(), UINT32_MAX);
    }
    int64_t LinkCost(int cell, int link) const { return linkCost[size_t(g.base[size_t(cell)] + link)]; }
    // Cost from leaving the start link at s to leaving the end link at
    // either of the goal states (the end link entered at that end), or -1.
    int64_t Run(int sc, int sl, int s, int ec, int el, int g0, int g1, const MinorRoadRule& rule = {}) {
        for (uint32_t t : touched) label[t] = INT64_MAX;
        touched.clear();
        reached = UINT32_MAX;
        using E = std::pair<int64_t, uint32_t>;
        std::priority_queue<E, std::vector<E>, std::greater<E>> pq;
        uint32_t st = g.State(sc, sl, s);
        uint32_t goalA = g0 >= 0 ? g.State(ec, el, 1 - g0) : UINT32_MAX;
        uint32_t goalB = g1 >= 0 ? g.State(ec, el, 1 - g1) : UINT32_MAX;
        label[st] = 0;
        pred[st] = UINT32_MAX;
        touched.push_back(st);
        pq.push({0, st});
        while (!pq.empty()) {
            auto [d, u] = pq.top();
            pq.pop();
            if (d != label[u]) continue;
            if (u == goalA || u == goalB) {
                reached = u;
                return d;
            }
            for (uint32_t k = g.first[u]; k < g.first[u + 1]; ++k) {
                uint32_t v = g.next[k];
                if (rule.Skips(g, v)) continue;
                int64_t nd = d + linkCost[v / 2];
                if (nd < label[v]) {
                    if (label[v] == INT64_MAX) touched.push_back(v);
                    label[v] = nd;
                    pred[v] = u;
                    pq.push({nd, v});
                }
            }
        }
        return -1;
    }
    // Whether the route of the last run uses a link the rule skips.
    bool RouteBreaks(const MinorRoadRule& rule) const {
        for (uint32_t u = reached; u != UINT32_MAX; u = pred[u])
            if (pred[u] != UINT32_MAX && rule.Skips(g, u)) return true;
        return false;
    }
};

struct Pair {
    int sc, sl, ec, el;
    int band;  // trip length band, see kBands
};

// Pairs are drawn by straight-line trip length, as many in each band.
constexpr double kBandKm[] = {0, 10, 50, 150, 1e9};
constexpr int kBands = 4;
const char* const kBandNames[kBands] = {"under10km", "10to50km", "50to150km", "over150km"};

double TripKm(POINT a, POINT b) {
    // 1/100,000 degree: about 1.11 m north-south, 1.01 m east-west at 24 N.
    double dx = (b.x - a.x) * 1.01, dy = (b.y - a.y) * 1.11;
    return std::sqrt(dx * dx + dy * dy) / 1000.0;
}

// Start and goal pairs drawn from the largest part of the network in which
// every link end can be reached from every other (turn flags and one-way
// codes obeyed), so that a partial route says something about the search
// and not about the data.
struct PairSet {
    std::vector<Pair> pairs;
    double connectedShare = 0;  // of all link ends, the share in that part
};

PairSet MakePairs() {
    Network& nw = TheNetwork();
    INaviNetwork& net = *nw.net;
    std::vector<int> base(size_t(net.GetCellCount()) + 1, 0);
    for (int c = 0; c < net.GetCellCount(); ++c) base[size_t(c) + 1] = base[size_t(c)] + net.GetLinkCount(c);
    size_t states = size_t(base.back()) * 2;
    auto id = [&](int c, int l, int e) { return size_t(2 * (base[size_t(c)] + l) + e); };
    std::vector<std::vector<uint32_t>> fwd(states), bwd(states);
    for (auto [c, l] : nw.links)
        for (int e = 0; e < 2; ++e) {
            NetConnection conns[kMaxConnections];
            int n = net.GetConnections(c, l, e, conns);
            for (int i = 0; i < n; ++i) {
                const NetConnection& k = conns[i];
                if (!k.allowed || !net.IsValidCell(k.cell)) continue;
                if (k.link < 0 || k.link >= base[size_t(k.cell) + 1] - base[size_t(k.cell)]) continue;
                int ow = net.GetOneWay(k.cell, k.link);
                if (ow == kClosed || (ow == kOneWayForward && k.enterEnd != 0) || (ow == kOneWayBackward && k.enterEnd != 1))
                    continue;
                size_t a = id(c, l, e), b = id(k.cell, k.link, 1 - k.enterEnd);
                fwd[a].push_back(uint32_t(b));
                bwd[b].push_back(uint32_t(a));
            }
        }
    auto reach = [&](size_t root, const std::vector<std::vector<uint32_t>>& g) {
        std::vector<char> seen(states, 0);
        std::vector<uint32_t> stack{uint32_t(root)};
        seen[root] = 1;
        while (!stack.empty()) {
            uint32_t s = stack.back();
            stack.pop_back();
            for (uint32_t t : g[s])
                if (!seen[t]) seen[t] = 1, stack.push_back(t);
        }
        return seen;
    };
    // The biggest strongly connected part found from a few roots.
    std::mt19937 rng(42);
    std::vector<char> best;
    size_t bestCount = 0;
    for (int trial = 0; trial < 8; ++trial) {
        auto [c, l] = nw.links[rng() % nw.links.size()];
        size_t root = id(c, l, 1);
        std::vector<char> f = reach(root, fwd), b = reach(root, bwd);
        size_t count = 0;
        for (size_t i = 0; i < states; ++i) count += (f[i] &= b[i]);
        if (count > bestCount) {
            bestCount = count;
            best = std::move(f);
        }
    }
    PairSet ps;
    ps.connectedShare = double(bestCount) / double(states);
    std::vector<std::pair<int, int>> starts, goals;
    for (auto [c, l] : nw.links) {
        int s = net.GetOneWay(c, l) == kOneWayBackward ? 0 : 1;
        int g = net.GetOneWay(c, l) == kOneWayForward ? 0 : 1;
        if (best[id(c, l, s)]) starts.push_back({c, l});
        if (best[id(c, l, 1 - g)]) goals.push_back({c, l});
    }
    // Short trips are rare among random pairs: a goal for a short band is
    // drawn among the links near the start.
    const int perBand = std::max(1, PairCount() / kBands);
    int have[kBands] = {};
    for (long tries = 0; tries < 2000000 && !starts.empty() && !goals.empty(); ++tries) {
        int want = -1;
        for (int b = 0; b < kBands; ++b)
            if (have[b] < perBand) {
                want = b;
                break;
            }
        if (want < 0) break;
        auto [sc, sl] = starts[rng() % starts.size()];
        std::pair<int, int> goal = goals[rng() % goals.size()];
        if (want == 0) {
            // A goal in the start's cell or one beside it.
            const int cols = net.GetColumnCount();
            const int cell = sc + (int(rng() % 3) - 1) + (int(rng() % 3) - 1) * cols;
            auto first = std::lower_bound(goals.begin(), goals.end(), std::make_pair(cell, 0));
            auto last = std::lower_bound(goals.begin(), goals.end(), std::make_pair(cell + 1, 0));
            if (first == last) continue;
            goal = *(first + long(rng() % uint64_t(last - first)));
        }
        auto [ec, el] = goal;
        if (sc == ec && sl == el) continue;
        const int s = net.GetOneWay(sc, sl) == kOneWayBackward ? 0 : 1;
        const int g = net.GetOneWay(ec, el) == kOneWayForward ? 0 : 1;
        const double km = TripKm(net.GetNodePosition(sc, sl, s), net.GetNodePosition(ec, el, g));
        int band = 0;
        while (band + 1 < kBands && km >= kBandKm[band + 1]) ++band;
        if (have[band] >= perBand) continue;
        ++have[band];
        ps.pairs.push_back({sc, sl, ec, el, band});
    }
    return ps;
}

void BM_PathFinder(benchmark::State& state) {
    Network& nw = TheNetwork();
    INaviNetwork& net = *nw.net;
    static PairSet pairSet = MakePairs();
    const std::vector<Pair>& pairs = pairSet.pairs;
    int code = int(state.range(0));
    CPathFinder pf(&net);
    pf.SetRouteMethod(code);
    int metric, method;
    RouteMethodRules(code, metric, method);
    static RefGraph graph(net);
    Reference ref(graph, pf, metric);
    double planS = 0, refS = 0, costRatio = 0, costRatioRule = 0;
    int partial = 0, compared = 0, full = 0, partialReachable = 0, partialRuleReachable = 0, ruleBreaks = 0;
    std::vector<double> planMs, refMs, bandPlan[kBands], bandRef[kBands];
    size_t cachePeak = 0;
    int cacheDrops = 0;
    for (auto _ : state) {
        planS = refS = costRatio = costRatioRule = 0;
        partial = compared = full = partialReachable = partialRuleReachable = ruleBreaks = 0;
        for (const Pair& p : pairs) {
            auto t0 = std::chrono::steady_clock::now();
            int n = pf.FindPath(false, p.sc, p.sl, p.ec, p.el, 1);
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(n);
            planS += std::chrono::duration<double>(t1 - t0).count();
            planMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            bandPlan[p.band].push_back(planMs.back());
            cachePeak = std::max(cachePeak, pf.GetCachePeakBytes());
            cacheDrops += pf.GetCacheDropCount();
            if (planMs.back() > 200)
                std::fprintf(stderr,
                             "route bench: method %d pair %zu (%d/%d -> %d/%d, %s) took %.0f ms: %d nodes taken, "
                             "status %d, %d cells let go\n",
                             code, size_t(&p - pairs.data()), p.sc, p.sl, p.ec, p.el, kBandNames[p.band],
                             planMs.back(), pf.GetTakenCount(), pf.GetStatus(), pf.GetCacheDropCount());
            // The route's cost in the search's metric, the start link excluded.
            int64_t cost = 0;
            const auto& items = pf.GetRouteItems();
            for (size_t i = 1; i < items.size(); ++i) cost += ref.LinkCost(items[i].cell, items[i].link);
            bool isPartial = pf.GetStatus() == 1 || items.empty() || items.back().cell != p.ec || items.back().link != p.el;
            // Any search that lost entries to the full open list; its status
            // says so only when it still reached the goal.
            full += pf.GetDroppedCount() > 0;
            int s = net.GetOneWay(p.sc, p.sl) == kOneWayBackward ? 0 : 1;
            int g = net.GetOneWay(p.ec, p.el) == kOneWayForward ? 0 : 1;
            auto t2 = std::chrono::steady_clock::now();
            int g1 = net.GetOneWay(p.ec, p.el) == kBothWays ? 1 - g : -1;
            int64_t best = ref.Run(p.sc, p.sl, s, p.ec, p.el, g, g1);
            auto tRef = std::chrono::steady_clock::now();
            refS += std::chrono::duration<double>(tRef - t2).count();
            refMs.push_back(std::chrono::duration<double, std::milli>(tRef - t2).count());
            bandRef[p.band].push_back(refMs.back());
            // The same search once more under the minor-road rule, when the
            // best route takes a road the rule skips (not timed: it only
            // tells what the path finder's rule costs).
            MinorRoadRule rule;
            rule.on = true;
            rule.start = net.GetNodePosition(p.sc, p.sl, s);
            rule.goal = net.GetNodePosition(p.ec, p.el, g);
            rule.startCounty = net.GetLinkZipCode(p.sc, p.sl) / 1000;
            rule.goalCounty = net.GetLinkZipCode(p.ec, p.el) / 1000;
            int64_t bestRule = best;
            if (best >= 0 && ref.RouteBreaks(rule)) {
                ++ruleBreaks;
                bestRule = ref.Run(p.sc, p.sl, s, p.ec, p.el, g, g1, rule);
            }
            if (isPartial) {
                ++partial;
                if (best >= 0) ++partialReachable;
                if (bestRule >= 0) {
                    ++partialRuleReachable;
                    // Each one by name: there should be none, so the line says
                    // where to look and whether the open list's limit explains it.
                    std::fprintf(stderr,
                                 "route bench: method %d pair %zu (%d/%d -> %d/%d): partial although a route under the "
                                 "minor-road rule exists (cost %lld); %d nodes taken, %d entries dropped by the full open "
                                 "list\n",
                                 code, size_t(&p - pairs.data()), p.sc, p.sl, p.ec, p.el, (long long)bestRule,
                                 pf.GetTakenCount(), pf.GetDroppedCount());
                }
            } else if (best > 0 && bestRule > 0) {
                costRatio += double(cost) / double(best);
                costRatioRule += double(cost) / double(bestRule);
                ++compared;
            }
        }
    }
    auto quantile = [](std::vector<double> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    };
    state.counters["plan_ms"] = planS * 1000 / double(pairs.size());
    state.counters["ref_ms"] = refS * 1000 / double(pairs.size());
    state.counters["time_ratio"] = refS > 0 ? planS / refS : 0;
    // What a driver waits for: the median, the 90th percentile and the worst
    // pair, beside the reference's on the same pairs.
    state.counters["plan_median_ms"] = quantile(planMs, 0.5);
    state.counters["plan_p90_ms"] = quantile(planMs, 0.9);
    state.counters["plan_worst_ms"] = quantile(planMs, 1.0);
    state.counters["ref_median_ms"] = quantile(refMs, 0.5);
    state.counters["ref_p90_ms"] = quantile(refMs, 0.9);
    state.counters["ref_worst_ms"] = quantile(refMs, 1.0);
    const double refMedian = quantile(refMs, 0.5);
    state.counters["median_ratio"] = refMedian > 0 ? quantile(planMs, 0.5) / refMedian : 0;
    for (int b = 0; b < kBands; ++b) {
        const double rm = quantile(bandRef[b], 0.5);
        state.counters[std::string(kBandNames[b]) + "_median_ms"] = quantile(bandPlan[b], 0.5);
        state.counters[std::string(kBandNames[b]) + "_ratio"] = rm > 0 ? quantile(bandPlan[b], 0.5) / rm : 0;
    }
    // The process's resident memory at its peak, planning included (the
    // map database with its 5 MB block cache, the finder's labels and its
    // copy of the links it read): what planning adds to the program's own.
    {
        struct rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        state.counters["peak_rss_mb"] = double(ru.ru_maxrss) / 1024.0;
    }
    // The largest copy of the network one search kept, and the cells its
    // budget made it let go.
    state.counters["cache_peak_mb"] = double(cachePeak) / double(1 << 20);
    state.counters["cache_drops"] = cacheDrops;
    state.counters["cost_ratio"] = compared ? costRatio / compared : 0;
    // Against the best route that keeps the minor-road rule: what the goal
    // estimate and the labels per junction cost.
    state.counters["cost_ratio_rule"] = compared ? costRatioRule / compared : 0;
    // Pairs whose best route takes a minor road far from both ends in a third county.
    state.counters["rule_share"] = double(ruleBreaks) / double(pairs.size());
    state.counters["partial_share"] = double(partial) / double(pairs.size());
    // Partial although the reference reaches the goal: the price of labels
    // kept per junction rather than per link end, and of the minor-road rule.
    state.counters["partial_reachable_share"] = double(partialReachable) / double(pairs.size());
    // Partial although a route that keeps the minor-road rule exists: the
    // open list's limit (a dropped entry's node keeps its cost, so it is never
    // taken; see heap_full_share), a turn lost to the labels per junction, or
    // a fault of the search itself. Each such pair is also printed.
    state.counters["partial_rule_reachable_share"] = double(partialRuleReachable) / double(pairs.size());
    // Searches that dropped at least one entry because the open list was full.
    state.counters["heap_full_share"] = double(full) / double(pairs.size());
    state.counters["connected_share"] = pairSet.connectedShare;
    state.SetLabel(nw.name);
}
BENCHMARK(BM_PathFinder)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

// The guidance engine's plan of a trip from the start link's leaving end to
// the end link, by the recommended method (time first), end to end: the two
// snaps, the path search, the guide records and shape lists, the road list.
// Beside it the reference Dijkstra on the same pair in the same metric.
const char* const kPlanBands[3] = {"short", "medium", "long"};

PlaceRecord PlaceAt(POINT p) {
    PlaceRecord r{};
    r.x = p.x;
    r.y = p.y;
    return r;
}

const PairSet& ThePairs() {
    static PairSet pairs = MakePairs();
    return pairs;
}

// The guidance engine over the benchmark's network, with its cameras when
// the network is the map database's.
struct GuideBench {
    Network& nw = TheNetwork();
    INaviNetwork& net = *nw.net;
    CRoadSnapper snapper{&net};
    std::unique_ptr<CMapGuideData> data = nw.map ? std::make_unique<CMapGuideData>(nw.map.get()) : nullptr;
    CNaviGuide guide{&net, &snapper, data.get()};
};

void BM_GuidancePlan(benchmark::State& state) {
    GuideBench b;
    Network& nw = b.nw;
    INaviNetwork& net = b.net;
    const PairSet& pairSet = ThePairs();
    CNaviGuide& guide = b.guide;
    CPathFinder costs(&net);
    costs.SetRouteMethod(1);
    static RefGraph graph(net);
    Reference ref(graph, costs, 1);
    std::vector<double> planMs, refMs, bandPlan[3], bandRef[3];
    int failed = 0;
    const int methods[3] = {1, 1, 1};
    for (auto _ : state) {
        for (const Pair& p : pairSet.pairs) {
            int band = std::min(p.band, 2);  // trips over 150 km count as long
            int s = net.GetOneWay(p.sc, p.sl) == kOneWayBackward ? 0 : 1;
            int g = net.GetOneWay(p.ec, p.el) == kOneWayForward ? 0 : 1;
            POINT from = net.GetLinkPoint(p.sc, p.sl, net.GetLinkPointCount(p.sc, p.sl) / 2);
            POINT to = net.GetLinkPoint(p.ec, p.el, net.GetLinkPointCount(p.ec, p.el) / 2);
            CRoutePoints* rp = guide.GetRoutePoints();
            rp->Clear();
            rp->SetPoint(0, PlaceAt(from));
            rp->SetPoint(3, PlaceAt(to));
            auto t0 = std::chrono::steady_clock::now();
            bool ok = guide.PlanRoute(methods, false);
            int n = 0;
            benchmark::DoNotOptimize(guide.BuildRouteRoadList(n));
            auto t1 = std::chrono::steady_clock::now();
            failed += !ok;
            int g1 = net.GetOneWay(p.ec, p.el) == kBothWays ? 1 - g : -1;
            int64_t best = ref.Run(p.sc, p.sl, s, p.ec, p.el, g, g1);
            auto t2 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(best);
            planMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            refMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            bandPlan[band].push_back(planMs.back());
            bandRef[band].push_back(refMs.back());
        }
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["plan_median_ms"] = median(planMs);
    state.counters["ref_median_ms"] = median(refMs);
    state.counters["median_ratio"] = median(refMs) > 0 ? median(planMs) / median(refMs) : 0;
    for (int b = 0; b < 3; ++b) {
        state.counters[std::string(kPlanBands[b]) + "_median_ms"] = median(bandPlan[b]);
        state.counters[std::string(kPlanBands[b]) + "_ratio"] = median(bandRef[b]) > 0 ? median(bandPlan[b]) / median(bandRef[b]) : 0;
    }
    state.counters["failed_share"] = pairSet.pairs.empty() ? 0 : double(failed) / double(pairSet.pairs.size());
    state.SetLabel(nw.name);
}
BENCHMARK(BM_GuidancePlan)->Iterations(1)->Unit(benchmark::kMillisecond);

// One step of a simulated drive as the main tick runs it without drawing:
// the next walk point, the guidance check and the speed-camera test, over a
// whole planned medium trip; its mean as a share of the 13 ms tick.
void BM_GuidanceStep(benchmark::State& state) {
    GuideBench b;
    Network& nw = b.nw;
    INaviNetwork& net = b.net;
    const PairSet& pairSet = ThePairs();
    CNaviGuide& guide = b.guide;
    const int methods[3] = {1, 1, 1};
    bool planned = false;
    for (const Pair& p : pairSet.pairs) {
        if (p.band != 1) continue;
        CRoutePoints* rp = guide.GetRoutePoints();
        rp->Clear();
        rp->SetPoint(0, PlaceAt(net.GetLinkPoint(p.sc, p.sl, 0)));
        rp->SetPoint(3, PlaceAt(net.GetLinkPoint(p.ec, p.el, 0)));
        if ((planned = guide.PlanRoute(methods, false))) break;
    }
    if (!planned) {
        state.SkipWithError("no medium trip could be planned");
        return;
    }
    double total = 0;
    long steps = 0;
    for (auto _ : state) {
        guide.ResetWalk();
        guide.ResetPrompts();
        auto t0 = std::chrono::steady_clock::now();
        for (;;) {
            CarLinkPosition w;
            guide.NextWalkPoint(w);
            if (w.x < 0) break;
            RoadSnapResult pos{int16_t(w.area), int16_t(w.link), 0, int16_t(1 - w.direction), w.x, w.y};
            g_CarRoadPosition = CarRoadPosition{w.area, w.link, 1 - w.direction, w.x, w.y};
            PromptRecord* prompt = nullptr;
            GuidanceInfo info;
            benchmark::DoNotOptimize(guide.UpdateGuidance(pos, &prompt, info, true));
            benchmark::DoNotOptimize(guide.CheckSpeedCamera(w.x, w.y));
            ++steps;
        }
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    double mean = steps ? total / double(steps) : 0;
    state.counters["step_us"] = mean;
    state.counters["share_of_13ms"] = mean / 13000.0;
    state.counters["steps"] = double(steps) / double(state.iterations());
    state.SetLabel(nw.name);
}
BENCHMARK(BM_GuidanceStep)->Unit(benchmark::kMillisecond);

// A logged drive: along a planned route of the map set, or a staircase of
// the island's streets.
std::vector<GpsFixRecord> DriveFixes() {
    std::vector<nmeagen::Point> route;
    Network& nw = TheNetwork();
    if (nw.map) {
        CPathFinder pf(nw.net);
        pf.SetRouteMethod(1);
        std::mt19937 rng(5);
        for (int tries = 0; tries < 50 && route.size() < 50; ++tries) {
            route.clear();
            auto [sc, sl] = nw.links[rng() % nw.links.size()];
            auto [ec, el] = nw.links[rng() % nw.links.size()];
            if (pf.FindPath(false, sc, sl, ec, el, 1) == 0 || pf.GetStatus() != 0) continue;
            for (const RouteItem& it : pf.GetRouteItems()) {
                int n = nw.net->GetLinkPointCount(it.cell, it.link);
                for (int k = 0; k < n; ++k) {
                    POINT p = nw.net->GetLinkPoint(it.cell, it.link, it.end == 0 ? k : n - 1 - k);
                    nmeagen::Point q = nmeagen::FromMap(p.x, p.y);
                    if (route.empty() || route.back().lon != q.lon || route.back().lat != q.lat) route.push_back(q);
                }
            }
        }
    }
    if (route.size() < 2) {
        route.clear();
        for (int i = 0; i < 12; ++i) {
            int c = 10 + ((i + 1) / 2) * 6, r = 10 + (i / 2) * 6;  // a staircase of streets
            route.push_back(nmeagen::FromMap(kX0 + c * kStep, kY0 + r * kStep));
        }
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
    INaviNetwork* net = TheNetwork().net;
    static std::vector<GpsFixRecord> fixes = DriveFixes();
    int locked = 0;
    for (auto _ : state) {
        CMapMatcher m(net);
        CarPositionRecord rec{};
        locked = 0;
        for (const GpsFixRecord& f : fixes) {
            m.MatchGpsFix(f, rec);
            locked += rec.locked;
        }
    }
    state.counters["fixes_per_s"] = benchmark::Counter(double(fixes.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["locked_share"] = double(locked) / double(fixes.size());
    state.counters["fixes"] = double(fixes.size());
}
BENCHMARK(BM_MatchDrive)->Unit(benchmark::kMillisecond);

// Reference for the matcher: the nearest link of the fix's cell by brute force.
void BM_MatchDriveReference(benchmark::State& state) {
    INaviNetwork* net = TheNetwork().net;
    static std::vector<GpsFixRecord> fixes = DriveFixes();
    CMapMatcher m(net);
    for (auto _ : state) {
        for (const GpsFixRecord& f : fixes) {
            int cell = net->CellOfPoint({f.x, f.y});
            int best = 1 << 30;
            for (int l = 0, n = net->GetLinkCount(cell); l < n; ++l) best = std::min(best, m.LinkDistance({f.x, f.y}, cell, l).distance);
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
