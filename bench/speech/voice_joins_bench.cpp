// How the made voice joins the syllables of a word: the ten sentences spoken
// by the engine with its own pause set to nothing (rest 0, freq 50, no echo,
// 90 % of each unit), and the longest run of silence inside a word, against
// the 20 ms a listener still hears as one word.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "Sentences.h"
#include "SpokenTexts.h"
#include "base/ce_text.h"

namespace {

void BM_LongestSilenceInsideAWord(benchmark::State& state) {
    spoken::Speaker speaker;
    if (speaker.InstallVoice(TALK_DEVICE_DIR, 0, 50, 0, 90) != 0) {
        state.SkipWithError("speech data missing");
        return;
    }
    uint32_t longest = 0;
    size_t silent = 0;
    for (auto _ : state) {
        longest = 0;
        silent = 0;
        for (const char* s : speechbench::kSentences) {
            spoken::Rendered r;
            if (!speaker.Render(ce::ToBig5(ce::FromUtf8(s)), r)) state.SkipWithError("the words cannot be placed");
            longest = std::max(longest, spoken::LongestSilenceInWords(r));
            silent += r.silent.size();
        }
    }
    const double ms = longest * 1000.0 / 8000;
    state.counters["inword_silence_ms"] = ms;
    state.counters["limit_ms"] = 20;
    state.counters["silence_ratio"] = ms / 20;
    state.counters["silent_syllables"] = double(silent);
}
BENCHMARK(BM_LongestSilenceInsideAWord)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
