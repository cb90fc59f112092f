// The synthesis back end over a small synthetic voice.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "engine/Engine.h"
#include "engine/SpeechTables.h"
#include "engine/SyllableCodec.h"

using namespace talk;

namespace {

struct CaptureSink : CWaveSink {
    std::vector<std::vector<uint8_t>> buffers;
    bool IsIdle() override { return true; }
    void Output(const uint8_t* s, uint32_t n) override {
        buffers.emplace_back(s, s + n);
        m_count += n;
    }
};

// A voice whose units are constant-valued: unit of code c holds `len` bytes of `value`.
class SyntheticVoice : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/talkvoiceXXXXXX";
        dir = mkdtemp(tmpl);
        units[MakeCode(1, 0, 1, 3)] = {3000, 0x90};   // ㄅㄚˋ
        units[MakeCode(3, 0, 1, 0)] = {1000, 0x70};   // ㄇㄚ
        units[MakeCode(0, 0, 13, 1)] = {2000, 0xA0};  // ㄦˊ
        WriteVoice();
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    void WriteVoice() {
        std::map<std::string, std::vector<uint8_t>> recs;
        for (auto& [code, u] : units) {
            char key[6];
            MakeUnitKey(code, key);
            recs[std::string(key, 5)] = std::vector<uint8_t>(size_t(u.first), u.second);
        }
        for (int i = 0; recs.size() < kUnitRecords - 1; ++i) {
            char k[16];
            std::snprintf(k, sizeof k, "x%04d", i);
            recs[std::string(k, 5)] = {};
        }
        std::vector<uint8_t> ndx, wav;
        for (auto& [key, data] : recs) {
            ndx.insert(ndx.end(), key.begin(), key.end());
            uint8_t s[4];
            tables::PutU32(s, uint32_t(wav.size()));
            ndx.insert(ndx.end(), s, s + 4);
            wav.insert(wav.end(), data.begin(), data.end());
        }
        ndx.insert(ndx.end(), {'~', '~', '~', '~', '~'});
        uint8_t s[4];
        tables::PutU32(s, uint32_t(wav.size()));
        ndx.insert(ndx.end(), s, s + 4);
        std::ofstream(dir + "/OKMAIN.NDX", std::ios::binary).write(reinterpret_cast<char*>(ndx.data()), long(ndx.size()));
        std::ofstream(dir + "/OKMAIN.WAV", std::ios::binary).write(reinterpret_cast<char*>(wav.data()), long(wav.size()));
    }
    void Load(CUnitSynth& s) {
        ASSERT_EQ(s.LoadUnitIndex(dir + "/OKMAIN.NDX"), 0);
        ASSERT_EQ(s.OpenSamples(dir + "/OKMAIN.WAV"), 0);
        ASSERT_EQ(s.AllocBuffer(), 0);
        ASSERT_TRUE(s.AllocQueue(2000));
    }
    static std::vector<SyllableRecord> Records(std::initializer_list<uint16_t> codes) {
        std::vector<SyllableRecord> r;
        for (uint16_t c : codes) {
            SyllableRecord x;
            x.SetCode(c);
            r.push_back(x);
        }
        return r;
    }
    std::string dir;
    std::map<uint16_t, std::pair<int, uint8_t>> units;
};

TEST_F(SyntheticVoice, FindUnitByKey) {
    CUnitSynth s;
    Load(s);
    char key[6];
    MakeUnitKey(MakeCode(1, 0, 1, 3), key);
    EXPECT_GE(s.FindUnit(key), 0);
    MakeUnitKey(MakeCode(2, 0, 1, 3), key);  // not in the voice
    EXPECT_EQ(s.FindUnit(key), -9999);
    EXPECT_EQ(s.FindUnit("~~~~~"), -9999);  // the end record is no unit
}

TEST_F(SyntheticVoice, LengthFactorTrimAndGain) {
    CUnitSynth s;
    Load(s);
    s.params.factor = 0.9;
    s.params.volume = 10.0f;
    CaptureSink sink;
    auto r = Records({MakeCode(1, 0, 1, 3)});
    s.SelectUnits(r.data(), 1, sink);
    ASSERT_EQ(sink.buffers.size(), 1u);
    EXPECT_EQ(sink.buffers[0].size(), 2550u);  // 3000 x 0.9 - 150
    // Gain 0.9 on 0x90: (16 x 0.9) + 128 = 142.4 -> 142.
    EXPECT_EQ(sink.buffers[0][0], 142);
}

TEST_F(SyntheticVoice, BuffersOfThirtyUnitsAndTheEndPause) {
    CUnitSynth s;
    Load(s);
    s.params.rest = 0;
    s.params.freq = 50;
    CaptureSink sink;
    std::vector<SyllableRecord> r;
    for (int i = 0; i < 45; ++i) r.push_back(Records({MakeCode(3, 0, 1, 0)})[0]);
    s.SelectUnits(r.data(), int(r.size()), sink);
    ASSERT_EQ(sink.buffers.size(), 2u);
    // 30 units of 850 samples, the last followed by 2992 silent samples.
    EXPECT_EQ(sink.buffers[0].size(), 30u * 850 + 2992);
    EXPECT_EQ(sink.buffers[1].size(), 15u * 850);  // the sentence's last unit has no pause
    EXPECT_EQ(sink.buffers[0].back(), 0x80);
}

TEST_F(SyntheticVoice, PausesFollowRestAndFrequency) {
    CUnitSynth s;
    Load(s);
    s.params.rest = 13;
    s.params.freq = 58;
    CaptureSink sink;
    auto r = Records({MakeCode(3, 0, 1, 0), MakeCode(3, 0, 1, 0), 0, MakeCode(2, 0, 1, 3)});
    s.SelectUnits(r.data(), int(r.size()), sink);
    ASSERT_EQ(sink.buffers.size(), 1u);
    // Unit, 704 samples of pause, unit; the mark and the missing unit add nothing.
    EXPECT_EQ(sink.buffers[0].size(), 850u + 704 + 850);
}

TEST_F(SyntheticVoice, EchoStaysInRange) {
    CUnitSynth s;
    Load(s);
    s.params.echo = 7;
    CaptureSink sink;
    auto r = Records({MakeCode(0, 0, 13, 1), MakeCode(1, 0, 1, 3)});
    s.SelectUnits(r.data(), 2, sink);
    ASSERT_EQ(sink.buffers.size(), 1u);
    auto [lo, hi] = std::minmax_element(sink.buffers[0].begin(), sink.buffers[0].end());
    EXPECT_GE(*lo, 0x70);
    EXPECT_LE(*hi, 0xB0);
}

TEST_F(SyntheticVoice, OverlongUnitNeverStallsTheBuffer) {
    units[MakeCode(1, 0, 1, 3)] = {300000, 0x90};
    WriteVoice();
    CUnitSynth s;
    Load(s);
    s.params.factor = 5.0;  // no clamp on the factor: the unit is cut to the buffer
    CaptureSink sink;
    auto r = Records({MakeCode(1, 0, 1, 3), MakeCode(1, 0, 1, 3)});
    s.SelectUnits(r.data(), 2, sink);
    EXPECT_EQ(sink.buffers.size(), 2u);
    for (auto& b : sink.buffers) EXPECT_LE(b.size(), kSampleBufferSize);
}

TEST_F(SyntheticVoice, DamagedIndexIsRefused) {
    CUnitSynth s;
    // Short index.
    std::ofstream(dir + "/SHORT.NDX", std::ios::binary) << "0@o4f";
    EXPECT_EQ(s.LoadUnitIndex(dir + "/SHORT.NDX"), kErrIndexRead);
    EXPECT_EQ(s.LoadUnitIndex(dir + "/MISSING.NDX"), kErrIndexOpen);
    // Samples shorter than the index says.
    ASSERT_EQ(s.LoadUnitIndex(dir + "/OKMAIN.NDX"), 0);
    std::ofstream(dir + "/TINY.WAV", std::ios::binary) << "abc";
    EXPECT_EQ(s.OpenSamples(dir + "/TINY.WAV"), kErrSamplesOpen);
}

}  // namespace
