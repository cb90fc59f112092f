// Sentence analysis over the tables of the device tree.
#include <gtest/gtest.h>

#include "SpeechTestUtil.h"
#include "engine/Engine.h"
#include "engine/SyllableCodec.h"
#include "engine/TextNormalizer.h"

using namespace talk;
using talk::test::B5;

namespace {

class Analysis : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tables = new CTextAnalyzer;
        std::string d = test::DeviceDir() + "SPKTAB/";
        ASSERT_EQ(tables->LoadTables(d + "S2P.TAB", d + "B2P.TAB", d + "CAMN.TAB", d + "ENV.TAB"), 0);
    }
    static void TearDownTestSuite() { delete tables; }
    // What the text driver hands the back end: normalised, analysed, phrases marked.
    std::vector<SyllableRecord> Speak(const char* utf8) {
        CodeOverrideList ov;
        std::string text = NormalizeText(B5(utf8), ov);
        CSentenceAnalysis a(*tables);
        std::vector<SyllableRecord> r;
        int n = a.AnalyzeText(text, nullptr, r);
        EXPECT_GE(n, 0) << utf8;
        MarkPhrases(r.data(), int(r.size()));
        return r;
    }
    static CTextAnalyzer* tables;
};
CTextAnalyzer* Analysis::tables = nullptr;

TEST_F(Analysis, RoadNamesOfTheGuidance) {
    struct Case { const char* text; const char* syllables; };
    const Case cases[] = {
        {"請往中山路方向", "qing2 wang3 zhong1 shan1 lu4 fang1 xiang4"},
        {"請往忠孝東路三段方向", "qing2 wang3 zhong1 xiao4 dong1 lu4 san1 duan4 fang1 xiang4"},
        {"請往長安西路方向", "qing2 wang3 chang2 an1 xi1 lu4 fang1 xiang4"},
        {"請往重慶南路一段方向", "qing2 wang3 chong2 qing4 nan2 lu4 yi2 duan4 fang1 xiang4"},
        {"請往中正路方向", "qing2 wang3 zhong1 zheng4 lu4 fang1 xiang4"},
        {"請往和平東路方向", "qing2 wang3 he2 ping2 dong1 lu4 fang1 xiang4"},
        {"請往成功路方向", "qing2 wang3 cheng2 gong1 lu4 fang1 xiang4"},
        {"請往基隆方向", "qing2 wang3 ji1 long2 fang1 xiang4"},
        {"前方300公尺右轉", "qian2 fang1 san1 bai3 gong1 chi3 you4 zhuan3"},
        {"松仁路100號", "song1 ren2 lu4 yi4 bai3 hao4"},
        {"國道3號", "guo2 dao4 san1 hao4"},
        {"還有1.5公里", "hai2 you3 yi4 dian3 wu3 gong1 li3"},
    };
    for (const auto& c : cases) EXPECT_EQ(test::Syllables(Speak(c.text)), c.syllables) << c.text;
}

// The maker takes readings from sources that also list lone signs and
// abbreviations (啐 as ㄑ˙): none may reach the table.
TEST_F(Analysis, EveryReadingOfTheTableIsASyllable) {
    int readings = 0;
    for (int cell = 0; cell < tables->CellCount(); ++cell) {
        for (int k = 0; k < tables->ReadingCount(cell); ++k, ++readings) {
            uint16_t code = tables->Reading(cell, k);
            EXPECT_TRUE(IsSpokenSyllable(code)) << "cell " << cell << " reading " << k << ": " << std::hex << code;
        }
    }
    EXPECT_GT(readings, 13000);
    const uint16_t cui = tables->FirstReading(0xD4, 0x75);  // 啐
    EXPECT_EQ(cui, MakeCode(20, 2, 6, 3));                  // ㄘㄨㄟˋ
}

TEST_F(Analysis, YiAndBuTakeTheirTones) {
    EXPECT_EQ(test::Syllables(Speak("一天")), "yi4 tian1");
    EXPECT_EQ(test::Syllables(Speak("一定")), "yi2 ding4");
    EXPECT_EQ(test::Syllables(Speak("不是")), "bu2 shi4");
    EXPECT_EQ(test::Syllables(Speak("不好")), "bu4 hao3");
}

TEST_F(Analysis, PauseMarksAndPunctuation) {
    auto r = Speak("前方右轉，請注意。");
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[4].Code(), 0);
    EXPECT_EQ(r[4].Pause(), 4);
    EXPECT_EQ(r[8].Pause(), 8);
    auto b = Speak("（台北）");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].Pause(), 2);
    EXPECT_EQ(b[3].Pause(), 2);
    auto marks = Speak("，。");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].Code(), 0);
}

TEST_F(Analysis, DigitRunsReadAsDigits) {
    EXPECT_EQ(test::Syllables(Speak("電話2345678")), "dian4 hua4 er4 san1 si4 wu3 liu4 qi1 ba1");
    // A run of 21 digits stops the character pass: 20 are read.
    CSentenceAnalysis a(*tables);
    std::vector<SyllableRecord> r;
    a.AnalyzeText(std::string(21, '5'), nullptr, r);
    EXPECT_EQ(r.size(), 20u);
}

// The characters of measures and numbers that stand for two syllables are
// read as those two, alone and inside a sentence, each with the syllable
// record of its first syllable in the side buffer.
TEST_F(Analysis, MultiSyllableCharactersAreReadAsTheirSyllables) {
    struct Case { const char* ch; const char* syllables; };
    const Case cases[] = {
        {"廿", "er4 shi2"},   {"卅", "san1 shi2"},  {"瓩", "qian1 wa3"}, {"兛", "qian1 ke4"},
        {"兝", "fen1 ke4"},   {"兞", "hao2 ke4"},   {"兣", "gong1 li2"}, {"兙", "shi2 ke4"},
        {"兡", "bai3 ke4"},   {"糎", "gong1 li2"},  {"嗧", "jia1 lun2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::Syllables(Speak(c.ch)), c.syllables) << c.ch;
        const std::string text = B5("前方") + B5(c.ch) + B5("右轉");
        CSentenceAnalysis a(*tables);
        std::vector<SyllableRecord> r;
        std::vector<uint8_t> side;
        a.AnalyzeText(text, &side, r);
        EXPECT_EQ(test::Syllables(r), std::string("qian2 fang1 ") + c.syllables + " you4 zhuan3") << c.ch;
        EXPECT_EQ(side, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 5, 0, 6, 0})) << c.ch;
    }
    // Both syllables or none: with room for one more syllable the character
    // pass stops before 廿.
    std::string full;
    for (int i = 0; i < 47; ++i) full += B5("廿");
    CSentenceAnalysis a(*tables);
    std::vector<SyllableRecord> r;
    a.AnalyzeText(full + B5("中廿"), nullptr, r);
    ASSERT_EQ(r.size(), size_t(CSentenceAnalysis::kSyllableCapacity) - 1);
    EXPECT_EQ(test::Pinyin(r[r.size() - 2].Code()), "shi2");
    EXPECT_EQ(test::Pinyin(r.back().Code()), "zhong1");
}

TEST_F(Analysis, LongSentencesStayInsideTheirRecords) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += B5("中華民國");
    CSentenceAnalysis a(*tables);
    std::vector<SyllableRecord> r;
    std::vector<uint8_t> side;
    int n = a.AnalyzeText(text, &side, r);
    EXPECT_EQ(n, CSentenceAnalysis::kCharCapacity);
    EXPECT_EQ(side.size(), text.size());
    EXPECT_EQ(side[0], 1);
    EXPECT_EQ(side[2], 2);
    EXPECT_EQ(side[1], 0);
}

TEST_F(Analysis, UserDictionaryWordsJoinTheLattice) {
    std::string w = B5("甲乙");
    const uint16_t keys[] = {uint16_t(uint8_t(w[0]) << 8 | uint8_t(w[1])), uint16_t(uint8_t(w[2]) << 8 | uint8_t(w[3]))};
    const uint16_t readings[] = {MakeCode(3, 0, 1, 0), MakeCode(3, 0, 1, 2)};  // ma1 ma3
    ASSERT_EQ(tables->UserDictionary().Add(readings, keys, 2, 0), 0);
    EXPECT_EQ(test::Syllables(Speak("甲乙")), "ma1 ma3");
    ASSERT_EQ(tables->UserDictionary().Remove(readings, keys, 2, 0), 0);
    EXPECT_EQ(test::Syllables(Speak("甲乙")), "jia2 yi3");
}

// The voice holds a unit for what the analysis says, tone changes included:
// a syllable without one is silent.
TEST_F(Analysis, EverySpokenSyllableHasAUnit) {
    CUnitSynth voice;
    ASSERT_EQ(voice.LoadUnitIndex(test::DeviceDir() + "SPKTAB/OKMAIN.NDX"), 0);
    auto missing = [&](const std::vector<SyllableRecord>& r) {
        std::string out;
        for (const auto& x : r) {
            char key[6];
            MakeUnitKey(x.Code(), key);
            if (x.Code() != 0 && x.Code() < kSymbolCode && voice.FindUnit(key) < 0) out += test::Pinyin(x.Code()) + " ";
        }
        return out;
    };
    // Third tones before third tones, inside words and between them: the
    // changed tone is one that no character is read with.
    struct Case { const char* text; const char* changed; };
    const Case cases[] = {
        {"請往北港方向", "bei2 gang3"}, {"請往北海岸方向", "bei2 hai3"}, {"請往景美方向", "jing2 mei3"},
        {"請往小港方向", "xiao2 gang3"}, {"往左轉", "zuo2 zhuan3"},       {"我想", "wo2 xiang3"},
        {"展覽", "zhan2 lan3"},         {"老虎", "lao2 hu3"},
    };
    for (const auto& c : cases) {
        auto r = Speak(c.text);
        EXPECT_NE(test::Syllables(r).find(c.changed), std::string::npos) << c.text << ": " << test::Syllables(r);
        EXPECT_EQ(missing(r), "") << c.text;
    }
    // The first reading of every character.
    std::string silent;
    for (int cell = 0; cell < tables->CellCount(); ++cell) {
        SyllableRecord x;
        x.SetCode(tables->Reading(cell, 0));
        silent += missing({x});
    }
    EXPECT_EQ(silent, "");
}

TEST(SelectCandidate, EqualCandidatesKeepTheFirst) {
    CSentenceAnalysis::Item items[2] = {{0, 2, 10, 10, 7}, {0, 2, 10, 10, 9}};
    EXPECT_EQ(CSentenceAnalysis::SelectCandidate(items, 2), 0);
    // The longer of two words at one place wins when nothing follows.
    CSentenceAnalysis::Item pair[2] = {{0, 2, 20, 20, 1}, {0, 3, 10, 10, 2}};
    EXPECT_EQ(CSentenceAnalysis::SelectCandidate(pair, 2), 1);
}

}  // namespace
