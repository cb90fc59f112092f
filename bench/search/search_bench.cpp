// What the driver waits for on the keyword and user point screens, each
// against a plain reference measured in the same run:
// - the text-entry page's answer to each Zhuyin key (the candidates after a
//   tone key), against the Bopokey look-up alone;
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

#include "MapCommon.h"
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
