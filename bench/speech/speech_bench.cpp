// Ten navigation sentences spoken into a wave file: the real-time factor of
// Talk32 (synthesis time over audio length) against espeak-ng's Mandarin
// voice speaking the same sentences to a file, measured in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Talk32.h"
#include "base/ce_text.h"

extern char** environ;

namespace {

const char* kSentences[] = {
    "請往中山路方向", "前方300公尺右轉", "請往忠孝東路三段方向", "請在第一個路口左轉，進入民生東路。",
    "前方500公尺有測速照相", "請往國道1號方向", "還有1.5公里到達目的地", "請靠右行駛，往高速公路",
    "請往台北市信義區松仁路100號方向", "您已到達目的地附近，導航結束。",
};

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

bool Espeak(const std::string& text, const std::string& out) {
    std::vector<std::string> args = {"espeak-ng", "-v", "cmn", "-w", out, text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    double talkTime = 0, talkAudio = 0, espeakTime = 0, espeakAudio = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < big5.size(); ++i) {
            auto t0 = std::chrono::steady_clock::now();
            int r = TALKA_text2Wav(big5[i].c_str(), "\\bench-talk32.wav");
            auto t1 = std::chrono::steady_clock::now();
            if (r != 0) state.SkipWithError("Talk32 failed");
            talkTime += std::chrono::duration<double>(t1 - t0).count();
            talkAudio += WaveSeconds(ours);

            t0 = std::chrono::steady_clock::now();
            bool ok = Espeak(utf8[i], theirs);
            t1 = std::chrono::steady_clock::now();
            if (!ok) state.SkipWithError("espeak-ng failed");
            espeakTime += std::chrono::duration<double>(t1 - t0).count();
            espeakAudio += WaveSeconds(theirs);
        }
    }
    double talkRtf = talkAudio > 0 ? talkTime / talkAudio : 0;
    double espeakRtf = espeakAudio > 0 ? espeakTime / espeakAudio : 0;
    state.counters["talk32_rtf"] = talkRtf;
    state.counters["espeak_rtf"] = espeakRtf;
    state.counters["rtf_ratio"] = espeakRtf > 0 ? talkRtf / espeakRtf : 0;
    state.counters["talk32_audio_s"] = talkAudio / double(state.iterations());
    TALKA_release();
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}
BENCHMARK(BM_TenSentencesToWaveFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
