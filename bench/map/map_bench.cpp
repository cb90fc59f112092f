// What a driver waits for in the map engine, on the large set: opening the
// database, loading blocks through the 5 MB cache, keyword, nearest-place and
// address searches. Each reports its ratio to a plain reference measured in
// the same run.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "AddressDB.h"
#include "MapData.h"
#include "ZoneSearch.h"
#include "large_set.h"
#include "base/ce_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchset::AllNames;
using benchset::LargeDir;
using benchset::NameList;

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

void BM_OpenDatabase(benchmark::State& state) {
    LargeDir();
    double total = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        CMapData m;
        bool ok = m.Open();
        total += Seconds(t);
        if (!ok) state.SkipWithError("large set does not open");
    }
    // reference: reading the same per-cell tables as raw bytes
    auto t = Clock::now();
    std::vector<uint8_t> b;
    for (const char16_t* f : {u"\\NaviData.dat", u"\\SDST.dat", u"\\RoadNode.dat", u"\\SpeedLimit.dat",
                              u"\\PlaceName.dat", u"\\SpeedPhoto.dat", u"\\FreeWayPoi.dat"})
        navmap::ReadWholeFile(GetAppFolder() + f, b);
    double ref = Seconds(t);
    state.counters["ratio_to_raw_read"] = (total / double(state.iterations())) / ref;
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);

void BM_LoadEveryBlock(benchmark::State& state) {
    LargeDir();
    CMapData m;
    if (!m.Open()) {
        state.SkipWithError("large set does not open");
        return;
    }
    uint64_t loads = 0;
    double total = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        for (int c = 0; c < m.GetCellCount(); ++c)
            for (int level = 0; level < 2; ++level)
                for (int layer = 0; layer < 7; ++layer)
                    if (m.GetBlockCount(c, level, layer) > 0 && m.LoadBlock(c, level, layer) == 0) ++loads;
        total += Seconds(t);
    }
    state.counters["loads_per_s"] = double(loads) / total;
    state.counters["heap_peak_bytes"] = double(m.GetHeap().Peak());
    state.counters["heap_budget_bytes"] = double(m.GetHeap().Budget());
    if (m.GetHeap().Peak() > m.GetHeap().Budget()) state.SkipWithError("heap exceeded its budget");
    // reference: the same bytes through plain positioned reads
    navmap::CMapFile f;
    f.Open(GetAppFolder() + u"\\MapData.dat");
    std::vector<uint8_t> buf(1 << 20);
    auto t = Clock::now();
    uint64_t left = f.Size(), off = 0;
    while (left) {
        size_t n = size_t(std::min<uint64_t>(left, buf.size()));
        f.ReadAt(off, buf.data(), n);
        off += n;
        left -= n;
    }
    state.counters["ratio_to_raw_read"] = (total / double(state.iterations())) / Seconds(t);
}
BENCHMARK(BM_LoadEveryBlock)->Unit(benchmark::kMillisecond);

void BM_KeywordSearch(benchmark::State& state) {
    LargeDir();
    CMapData m;
    if (!m.Open()) {
        state.SkipWithError("large set does not open");
        return;
    }
    CZoneSearch z(GetAppFolder(), &m);
    NameList& names = AllNames(m);
    // From a word no name holds through rare and common words to the
    // commonest character of road names; each search the driver starts
    // looks at roads and places of the whole island.
    const std::u16string words[] = {u"龘龘", u"圓環", u"光復", u"中山", u"站", u"路"};
    double worst = 0, worstRef = 0, total = 0, totalRef = 0;
    for (auto _ : state) {
        for (const std::u16string& key : words) {
            auto t = Clock::now();
            int count = 0, flag = 0;
            z.SearchByKeyword(key.c_str(), 0, true, count, flag, 0);
            int places = 0;
            z.SearchByKeyword(key.c_str(), 0, false, places, flag, 0);
            double s = Seconds(t);
            total += s;
            worst = std::max(worst, s);
            benchmark::DoNotOptimize(count);
            auto r = Clock::now();
            size_t hits = 0;
            for (const auto& n : names.names) hits += n.find(key) != std::u16string::npos;
            double ref = Seconds(r);
            totalRef += ref;
            worstRef = std::max(worstRef, ref);
            benchmark::DoNotOptimize(hits);
        }
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["plain_scan_worst_ms"] = worstRef * 1000;
    state.counters["names"] = double(names.names.size());
    state.counters["ratio_to_plain_scan"] = totalRef > 0 ? total / totalRef : 0;
    // A report, not a verdict: an error here would hide the figures above and
    // fail a run on a busy machine.
    state.counters["within_50ms"] = worst <= 0.05;
}
BENCHMARK(BM_KeywordSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NearestPlaces(benchmark::State& state) {
    LargeDir();
    CMapData m;
    if (!m.Open()) {
        state.SkipWithError("large set does not open");
        return;
    }
    CZoneSearch z(GetAppFolder(), &m);
    std::mt19937 rng(1);
    std::vector<POINT> at;
    for (int c = 0; c < m.GetCellCount() && at.size() < 200; ++c)
        if (m.GetBlockCount(c, 0, 5) > 0) at.push_back(m.GetPointPosition(c, 0));
    size_t i = 0;
    double total = 0;
    for (auto _ : state) {
        POINT p = at[i++ % at.size()];
        auto t = Clock::now();
        int count = 0;
        z.SearchPlacesNear(p.x, p.y, -1, 9000, 50, count, true);
        total += Seconds(t);
        benchmark::DoNotOptimize(count);
    }
    // reference: a linear scan of the same nine cells' points
    auto t = Clock::now();
    long sum = 0;
    for (size_t k = 0; k < at.size(); ++k) {
        int c = m.CellOfPoint(at[k]);
        for (int dc : {0, 1, -1, 28, -28, 29, 27, -27, -29}) {
            int cc = c + dc;
            for (int j = 0, n = m.GetRecordCount(cc, 5); j < n; ++j) sum += m.GetPointCode(cc, j);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["ratio_to_scan"] = (total / double(state.iterations())) / (Seconds(t) / double(at.size()));
}
BENCHMARK(BM_NearestPlaces)->Unit(benchmark::kMicrosecond);

void BM_AddressSearch(benchmark::State& state) {
    LargeDir();
    // the roads of the county's index, asked with house numbers on both sides
    std::vector<uint8_t> idx;
    navmap::ReadWholeFile(GetAppFolder() + u"\\Address DB\\Index_tpeh.dat", idx);
    std::vector<std::pair<CString, CString>> roads;
    for (size_t at = 4; at + 48 <= idx.size() && roads.size() < 64; at += 48 * 7)
        roads.push_back({Big5ToString(reinterpret_cast<const char*>(&idx[at]), 8),
                         Big5ToString(reinterpret_cast<const char*>(&idx[at + 8]), 28)});
    if (roads.empty()) {
        state.SkipWithError("no address index");
        return;
    }
    size_t i = 0;
    double total = 0;
    int found = 0;
    for (auto _ : state) {
        CAddressDB db;
        uint8_t result[16];
        const auto& r = roads[i++ % roads.size()];
        auto t = Clock::now();
        int code = db.FindAddress(u"台北縣", r.first, r.second, int(i % 3) * 5, 0, int(i % 90) + 1, result);
        total += Seconds(t);
        found += code != 99;
    }
    // reference: reading the county's index file whole
    auto t = Clock::now();
    navmap::ReadWholeFile(GetAppFolder() + u"\\Address DB\\Index_tpeh.dat", idx);
    state.counters["found_share"] = double(found) / double(state.iterations());
    state.counters["ratio_to_index_read"] = (total / double(state.iterations())) / Seconds(t);
}
BENCHMARK(BM_AddressSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
