// The made voice of the device tree, over the texts the guidance speaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "SpeechTestUtil.h"
#include "SpokenTexts.h"
#include "base/ce_text.h"

namespace {

using talk::test::B5;
using talk::test::DeviceDir;

constexpr uint32_t kRate = 8000;
constexpr uint32_t kMaxJoin = kRate * 20 / 1000;  // 20 ms

TEST(MadeVoice, EverySyllableOfTheGuidanceHasAUnit) {
    std::vector<std::string> texts;
    std::string error;
    ASSERT_TRUE(spoken::GuidanceTexts(SPEECH_PROMPTS, DeviceDir(), texts, &error)) << error;
    // The prompt table and the map's road and place names, each name alone
    // and between "請往" and "方向".
    ASSERT_GT(texts.size(), 1000u);
    spoken::Speaker speaker;
    ASSERT_EQ(speaker.InstallVoice(DeviceDir(), 0, 50, 0, 90), 0);
    std::map<uint16_t, std::string> silent;  // a syllable and a text it is silent in
    size_t syllables = 0;
    for (const std::string& t : texts)
        for (const spoken::Syllable& s : speaker.Syllables(t)) {
            ++syllables;
            if (!speaker.HasUnit(s.code) && !silent.count(s.code)) silent[s.code] = ce::ToUtf8(ce::FromBig5(t));
        }
    EXPECT_GT(syllables, texts.size());
    std::string list;
    for (const auto& [code, text] : silent) list += talk::test::Pinyin(code) + " (" + text + ") ";
    EXPECT_TRUE(silent.empty()) << silent.size() << " syllables of the guidance have no unit: " << list;
}

// With the engine's own pause off, the syllables of a word follow one
// another with no more than a short breath of silence, whatever the initial
// (stops and affricates close before their burst).
TEST(MadeVoice, SyllablesOfAWordJoinWithoutAGap) {
    spoken::Speaker speaker;
    ASSERT_EQ(speaker.InstallVoice(DeviceDir(), 0, 50, 0, 90), 0);
    const char* sentences[] = {
        "請往忠孝東路三段方向", "前方300公尺右轉",   "請在第一個路口左轉，進入民生東路。",
        "前方500公尺有測速照相", "還有1.5公里到達目的地", "請往草屯鎮方向",
        "請往彰化縣埔心鄉方向", "請靠右行駛，往高速公路",
    };
    for (const char* s : sentences) {
        spoken::Rendered r;
        ASSERT_TRUE(speaker.Render(B5(s), r)) << s;
        EXPECT_TRUE(r.silent.empty()) << s;
        ASSERT_GE(r.words.size(), 2u) << s;
        EXPECT_GT(r.samples.size(), kRate / 2) << s;
        uint32_t gap = spoken::LongestSilenceInWords(r);
        EXPECT_LE(gap, kMaxJoin) << s << ": " << gap * 1000.0 / kRate << " ms of silence inside a word";
    }
}

// Every unit begins and ends near silence, so neither the first syllable of
// a prompt nor a join between two units clicks.
TEST(MadeVoice, UnitsFadeInAndOut) {
    std::ifstream ndx(DeviceDir() + "SPKTAB/OKMAIN.NDX", std::ios::binary);
    std::ifstream wav(DeviceDir() + "SPKTAB/OKMAIN.WAV", std::ios::binary);
    const std::vector<uint8_t> index{std::istreambuf_iterator<char>(ndx), {}};
    const std::vector<uint8_t> samples{std::istreambuf_iterator<char>(wav), {}};
    ASSERT_EQ(index.size(), 1519u * 9);
    auto start = [&](size_t r) {
        const uint8_t* p = &index[r * 9 + 5];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    ASSERT_EQ(start(1518), samples.size());
    int units = 0;
    std::string loud;
    for (size_t r = 0; r + 1 < 1519; ++r) {
        // What the program plays of it: 90 %, less 150 samples.
        long played = long((start(r + 1) - start(r)) * 0.9) - 150;
        if (played <= 0) continue;
        ++units;
        int first = samples[start(r)] - 128, last = samples[start(r) + uint32_t(played) - 1] - 128;
        if (std::abs(first) > 5 || std::abs(last) > 5)
            loud += std::string(reinterpret_cast<const char*>(&index[r * 9]), 5) + " ";
    }
    EXPECT_GT(units, 1400);
    EXPECT_EQ(loud, "") << "units that start or end loud";
}

}  // namespace
