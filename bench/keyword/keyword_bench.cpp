// What the driver waits for on the keyword and user point screens, each
// against a plain reference measured in the same run:
// - the text-entry page's answer to each Zhuyin key (the candidates after a
//   tone key), against the Bopokey look-up alone;
// - the keyword search of the keyword screen on the large set (roads, then
//   places; the first search of 100 and the "more" search up to the
//   buffer's capacity), against a plain scan of every name in memory;
// - loading and saving a full store of 1,000 user points, against reading
//   and replacing a file of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "KeywordDlg.h"
#include "MapCommon.h"
#include "ZoneSearch.h"
#include "large_set.h"
#include "SelfPointStore.h"
#include "SoftKeyboard.h"
#include "base/ce_text.h"
#include "gwords.h"

namespace {

using Clock = std::chrono::steady_clock;
double Micros(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// ---- Zhuyin keys ------------------------------------------------------------------------

struct NoDialog : ISoftKeyboardHost {
    void OnKeyboardBack() override {}
    void OnKeyboardSearch() override {}
};

int KeyOf(char16_t sign) {
    for (int k = 0; k < 41; ++k)
        if (softkbd::kZhuyinSigns[k] == sign) return k;
    return 0;
}

// Syllables as a user types them; the last key of each runs the look-up.
const std::vector<std::u16string>& Syllables() {
    static const std::vector<std::u16string> s = {u"ㄓㄨㄥ", u"ㄕㄢ", u"ㄅㄚˇ", u"ㄌㄨˋ", u"ㄊㄞˊ", u"ㄅㄟˇ",
                                                  u"ㄒㄧㄣ", u"ㄧ",    u"ㄓㄥˋ", u"ㄍㄨㄥ"};
    return s;
}

void Press(CSoftKeyboard& kb, int key) {
    const softkbd::KeyRect& r = softkbd::kZhuyinKeys[size_t(key)];
    kb.OnLButtonDown(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    kb.OnLButtonUp(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void BM_CandidatesAfterEachZhuyinKey(benchmark::State& state) {
    NoDialog host;
    CSoftKeyboard kb(host, kKeywordKeyboard);
    kb.SetupKeyboard(nullptr, nullptr);
    std::vector<double> page, lastKey, lookUp;
    size_t s = 0;
    // The first look-up of the process builds what every later one reuses.
    Press(kb, KeyOf(u'ㄅ'));
    auto first = Clock::now();
    Press(kb, softkbd::kZhuyinFirstToneSpace);
    const double firstUs = Micros(first, Clock::now());
    for (auto _ : state) {
        const std::u16string& syl = Syllables()[s++ % Syllables().size()];
        std::vector<int> keys;
        for (char16_t c : syl) keys.push_back(KeyOf(c));
        // A syllable without a tone mark ends on the first-tone key.
        const bool toned = syl.back() >= 0x02C7 && syl.back() <= 0x02D9;
        if (!toned) keys.push_back(softkbd::kZhuyinFirstToneSpace);
        for (int k : keys) {
            auto t0 = Clock::now();
            Press(kb, k);
            page.push_back(Micros(t0, Clock::now()));
        }
        lastKey.push_back(page.back());
        benchmark::DoNotOptimize(kb.Candidates().GetLength());
        // The reference: Bopokey's own look-up of the same syllable.
        auto t0 = Clock::now();
        {
            GWORDS g;
            for (char16_t c : syl) g.InputSign(c);
            benchmark::DoNotOptimize(g.GetWords().GetLength());
            g.Reset();
        }
        lookUp.push_back(Micros(t0, Clock::now()));
    }
    const double worst = *std::max_element(page.begin(), page.end());
    state.counters["key_median_us"] = Median(page);
    state.counters["tone_key_median_us"] = Median(lastKey);
    state.counters["key_worst_us"] = worst;
    state.counters["first_lookup_of_process_us"] = firstUs;
    state.counters["lookup_median_us"] = Median(lookUp);
    state.counters["ratio_to_lookup"] = Median(lookUp) > 0 ? Median(lastKey) / Median(lookUp) : 0;
    state.counters["within_1ms"] = worst <= 1000;
}
BENCHMARK(BM_CandidatesAfterEachZhuyinKey)->Iterations(400);

// ---- the keyword search ------------------------------------------------------------------

// Arguments: the keyword (0 "中山", 1 "路") and the limit (100, or 0 for "more").
void BM_KeywordScreenSearch(benchmark::State& state) {
    benchset::LargeDir();
    CMapData m;
    if (!m.Open()) {
        state.SkipWithError("large set does not open");
        return;
    }
    CZoneSearch z(GetAppFolder(), &m);
    benchset::NameList& names = benchset::AllNames(m);
    const std::u16string key = state.range(0) == 0 ? u"中山" : u"路";
    const int limit = int(state.range(1));
    double worst = 0, total = 0;
    int hits = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        KeywordHits h = SearchKeyword(z, key.c_str(), 0, limit);
        const double us = Micros(t, Clock::now());
        total += us;
        worst = std::max(worst, us);
        hits = h.count;
    }
    // The reference: one substring search over every name, whatever the limit.
    auto t = Clock::now();
    size_t found = 0;
    for (const auto& n : names.names) found += n.find(key) != std::u16string::npos;
    const double ref = Micros(t, Clock::now());
    benchmark::DoNotOptimize(found);
    state.counters["hits"] = hits;
    state.counters["worst_ms"] = worst / 1000;
    state.counters["plain_scan_ms"] = ref / 1000;
    state.counters["ratio_to_plain_scan"] = ref > 0 ? (total / double(state.iterations())) / ref : 0;
    // A report, not a verdict: a busy machine must not fail the run.
    state.counters["within_50ms"] = worst <= 50000;
}
BENCHMARK(BM_KeywordScreenSearch)
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- a full store of user points ----------------------------------------------------------

struct Folder {
    std::string host;
    CString device;
    Folder() {
        char tmpl[] = "/tmp/ce_bench_XXXXXX";
        host = mkdtemp(tmpl);
        setenv("CE_ROOT", "/", 1);
        std::string dev = host;
        for (char& c : dev)
            if (c == '/') c = '\\';
        device = CString(ce::FromUtf8(dev));
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
};

void BM_FullStoreLoadAndSave(benchmark::State& state) {
    Folder f;
    CSelfPointStore store(f.device);
    SelfPointRecord r;
    for (int i = 0; i < CSelfPointStore::kMaxRecords; ++i) {
        std::u16string name = u"我的最愛" + ce::FromUtf8(std::to_string(i));
        std::copy(name.begin(), name.end(), r.name);
        r.group = i % 10;
        r.x = 12000000 + i;
        r.y = 2500000 + i;
        if (i + 1 < CSelfPointStore::kMaxRecords) {
            // Straight into the file's order without 999 saves on the way.
            store.Add(r);
        }
    }
    store.Add(r);
    std::vector<uint8_t> bytes;
    navmap::ReadWholeFile(store.GetPath(), bytes);
    const CString plain = f.device + u"\\Plain.dat";
    double load = 0, save = 0, rawRead = 0, rawWrite = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool ok = store.Load();
        auto t1 = Clock::now();
        ok = store.Save() && ok;
        auto t2 = Clock::now();
        std::vector<uint8_t> back;
        navmap::ReadWholeFile(store.GetPath(), back);
        auto t3 = Clock::now();
        navmap::ReplaceFile(plain, bytes.data(), bytes.size());
        auto t4 = Clock::now();
        if (!ok || store.GetTotal() != CSelfPointStore::kMaxRecords) state.SkipWithError("the store did not round-trip");
        load += Micros(t0, t1), save += Micros(t1, t2), rawRead += Micros(t2, t3), rawWrite += Micros(t3, t4);
    }
    const double n = double(state.iterations());
    state.counters["load_us"] = load / n;
    state.counters["save_us"] = save / n;
    state.counters["load_ratio_to_read"] = rawRead > 0 ? load / rawRead : 0;
    state.counters["save_ratio_to_replace"] = rawWrite > 0 ? save / rawWrite : 0;
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_FullStoreLoadAndSave)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
