// Ten navigation sentences spoken into a wave file: the time per sentence
// (median) and the real-time factor of Talk32 (synthesis time over audio
// length) against espeak-ng's Mandarin voice, driven through its library in
// this process, speaking the same sentences into a file in the same run.
#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Sentences.h"
#include "Talk32.h"
#include "base/ce_text.h"

namespace {

using speechbench::kSentences;

uint32_t U32(const std::vector<char>& b, size_t o) {
    return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 | uint32_t(uint8_t(b[o + 2])) << 16 |
           uint32_t(uint8_t(b[o + 3])) << 24;
}

// Seconds of audio in a RIFF file (data chunk over byte rate).
double WaveSeconds(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b{std::istreambuf_iterator<char>(f), {}};
    if (b.size() < 44) return 0;
    uint32_t byteRate = U32(b, 28);
    for (size_t p = 12; p + 8 <= b.size();) {
        uint32_t len = U32(b, p + 4);
        if (std::string(b.data() + p, 4) == "data") {
            size_t have = std::min<size_t>(len, b.size() - p - 8);
            return byteRate ? double(have) / byteRate : 0;
        }
        p += 8 + len + (len & 1);
    }
    return 0;
}

// espeak-ng in this process: its samples are gathered by the callback and
// written as a mono 16-bit wave file, as the command-line tool would.
struct EspeakVoice {
    int rate = 0;
    std::vector<short> samples;
    static int Collect(short* wav, int n, espeak_EVENT*) {
        if (wav && n > 0) Get().samples.insert(Get().samples.end(), wav, wav + n);
        return 0;
    }
    static EspeakVoice& Get() {
        static EspeakVoice v;
        return v;
    }
    bool Open() {
        if (rate > 0) return true;
        rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate <= 0) return false;
        espeak_SetSynthCallback(&EspeakVoice::Collect);
        return espeak_SetVoiceByName("cmn") == EE_OK;
    }
    bool Speak(const std::string& utf8, const std::string& out) {
        samples.clear();
        if (espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) !=
            EE_OK)
            return false;
        espeak_Synchronize();
        std::FILE* f = std::fopen(out.c_str(), "wb");
        if (!f) return false;
        const uint32_t data = uint32_t(samples.size() * 2), r = uint32_t(rate);
        auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
        std::fwrite("RIFF", 1, 4, f);
        u32(36 + data);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16);
        u16(1);
        u16(1);
        u32(r);
        u32(r * 2);
        u16(2);
        u16(16);
        std::fwrite("data", 1, 4, f);
        u32(data);
        std::fwrite(samples.data(), 2, samples.size(), f);
        return std::fclose(f) == 0;
    }
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_TenSentencesToWaveFile(benchmark::State& state) {
    setenv("CE_ROOT", TALK_DEVICE_ROOT, 1);
    setenv("CE_AUDIO", "null", 1);
    TALKA_setPath("\\SDMMC\\tarvik");
    if (TALKA_install() != 0) {
        state.SkipWithError("speech data missing");
        return;
    }
    TALKA_setPercentOfWavLen(90);
    TALKA_setParam(13, 58, 0);
    std::vector<std::string> big5, utf8;
    for (const char* s : kSentences) {
        utf8.push_back(s);
        big5.push_back(ce::ToBig5(ce::FromUtf8(s)));
    }
    const std::string ours = std::string(TALK_DEVICE_ROOT) + "/bench-talk32.wav";
    const std::string theirs = std::string(TALK_DEVICE_ROOT) + "/bench-espeak.wav";
    EspeakVoice& espeak = EspeakVoice::Get();
    if (!espeak.Open()) {
        state.SkipWithError("espeak-ng's Mandarin voice does not open");
        return;
    }
    double talkTime = 0, talkAudio = 0, espeakTime = 0, espeakAudio = 0;
    std::vector<double> talkMs, espeakMs;
    for (auto _ : state) {
        for (size_t i = 0; i < big5.size(); ++i) {
            auto t0 = std::chrono::steady_clock::now();
            int r = TALKA_text2Wav(big5[i].c_str(), "\\bench-talk32.wav");
            auto t1 = std::chrono::steady_clock::now();
            if (r != 0) state.SkipWithError("Talk32 failed");
            talkTime += std::chrono::duration<double>(t1 - t0).count();
            talkMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            talkAudio += WaveSeconds(ours);

            t0 = std::chrono::steady_clock::now();
            bool ok = espeak.Speak(utf8[i], theirs);
            t1 = std::chrono::steady_clock::now();
            if (!ok) state.SkipWithError("espeak-ng failed");
            espeakTime += std::chrono::duration<double>(t1 - t0).count();
            espeakMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            espeakAudio += WaveSeconds(theirs);
        }
    }
    double talkRtf = talkAudio > 0 ? talkTime / talkAudio : 0;
    double espeakRtf = espeakAudio > 0 ? espeakTime / espeakAudio : 0;
    state.counters["talk32_rtf"] = talkRtf;
    state.counters["espeak_rtf"] = espeakRtf;
    state.counters["rtf_ratio"] = espeakRtf > 0 ? talkRtf / espeakRtf : 0;
    state.counters["talk32_median_ms"] = Median(talkMs);
    state.counters["espeak_median_ms"] = Median(espeakMs);
    state.counters["median_ratio"] = Median(espeakMs) > 0 ? Median(talkMs) / Median(espeakMs) : 0;
    state.counters["talk32_audio_s"] = talkAudio / double(state.iterations());
    TALKA_release();
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}
BENCHMARK(BM_TenSentencesToWaveFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
