// One Zhuyin look-up as the keyword screen makes it: construct a GWORDS, feed
// the signs, take the candidates, Reset, destroy. Measured against a
// reference that keeps the strings in a std::map from the sign sequence to the
// candidate string (built once, as a long-lived index would be), in the same
// run. The keystroke budget is 1 ms; the counters report the median look-up
// as a fraction of it and as a multiple of the reference's median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "gwords.h"
#include "gwords_table.h"

namespace {

// Every key of the trie (1,398), rebuilt from the transitions.
const std::vector<std::u16string>& AllKeys() {
    static const std::vector<std::u16string> keys = [] {
        std::vector<std::u16string> k(bopokey::kNodeCount);
        for (int n = 0; n < bopokey::kNodeCount; ++n)
            for (int e = bopokey::kFirstEdge[n]; e < bopokey::kFirstEdge[n + 1]; ++e)
                k[bopokey::kEdges[e].child] = k[size_t(n)] + char16_t(bopokey::kEdges[e].sign);
        k.erase(k.begin());
        return k;
    }();
    return keys;
}

const std::map<std::u16string, std::u16string>& Reference() {
    static const std::map<std::u16string, std::u16string> m = [] {
        std::map<std::u16string, std::u16string> r;
        const auto& keys = AllKeys();
        for (size_t i = 0; i < keys.size(); ++i) r[keys[i]] = bopokey::kWords[i + 1];
        return r;
    }();
    return m;
}

CString GwordsLookUp(const std::u16string& key) {
    GWORDS g;
    bool all = !key.empty();
    for (char16_t c : key)
        if (!g.InputSign(c)) {
            all = false;
            break;
        }
    CString words = all ? g.GetWords() : CString();
    g.Reset();
    return words;
}

CString MapLookUp(const std::u16string& key) {
    const auto& m = Reference();
    auto it = m.find(key);
    return it == m.end() ? CString() : CString(it->second);
}

void BM_GwordsLookUp(benchmark::State& state) {
    const auto& keys = AllKeys();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GwordsLookUp(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_GwordsLookUp);

void BM_MapLookUp(benchmark::State& state) {
    const auto& keys = AllKeys();
    Reference();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MapLookUp(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_MapLookUp);

// Both look-ups timed one by one, interleaved, for their medians.
void BM_MedianAgainstBudget(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& keys = AllKeys();
    Reference();
    std::vector<double> g, m;
    size_t i = 0;
    for (auto _ : state) {
        const auto& key = keys[i];
        i = (i + 1) % keys.size();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(GwordsLookUp(key));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(MapLookUp(key));
        auto t2 = Clock::now();
        g.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        m.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double gm = median(g), mm = median(m);
    state.counters["gwords_median_us"] = gm;
    state.counters["map_median_us"] = mm;
    state.counters["fraction_of_1ms"] = gm / 1000.0;
    state.counters["gwords_over_map"] = mm > 0 ? gm / mm : 0;
}
BENCHMARK(BM_MedianAgainstBudget)->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
