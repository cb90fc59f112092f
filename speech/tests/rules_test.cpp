// Context rules over a lattice, with hand-made rule blocks.
#include <gtest/gtest.h>

#include "SpeechTestUtil.h"
#include "engine/RuleBlock.h"
#include "engine/TextNormalizer.h"

using namespace talk;
using talk::test::B5;

namespace {

int Col(int t) { return t < 0x7F ? t : t - 34; }
uint16_t Literal(const char* utf8) {
    std::string b = B5(utf8);
    int cell = (uint8_t(b[0]) - 0xA1) * 157 + Col(uint8_t(b[1])) - Col(0x40);
    return uint16_t(cell << 2);
}

class Rules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tables = new CTextAnalyzer;
        std::string d = test::DeviceDir() + "SPKTAB/";
        ASSERT_EQ(tables->LoadTables(d + "S2P.TAB", d + "B2P.TAB", d + "CAMN.TAB", d + "ENV.TAB"), 0);
    }
    static void TearDownTestSuite() { delete tables; }
    static CTextAnalyzer* tables;

    // A set of one rule: base score, then left groups of one literal element.
    static std::vector<uint8_t> LeftLiteralRule(int base, const char* ch, int distance, bool exclude = false) {
        uint16_t word = uint16_t((distance << 3) | ((exclude ? 0 : 1) << 7));
        uint16_t lit = Literal(ch);
        return {0x10, uint8_t(base << 1), 0x01, uint8_t(word), uint8_t(word >> 8), uint8_t(exclude ? 1 : 0),
                uint8_t(lit), uint8_t(lit >> 8)};
    }
};
CTextAnalyzer* Rules::tables = nullptr;

TEST_F(Rules, RuleWithoutGroupsScoresItsBase) {
    CSentenceAnalysis a(*tables);
    a.PrepareLattice(B5("北路"));
    const uint8_t set3[] = {0x10, 3 << 1, 0x00};
    EXPECT_EQ(a.EvaluateRuleSet(set3, 0, 1, 2, 2), 3u);
    const uint8_t set0[] = {0x10, 0, 0x00};
    EXPECT_EQ(a.EvaluateRuleSet(set0, 0, 1, 2, 2), 0u);
}

TEST_F(Rules, LeftLiteralScoresAndRaisesTheNeighbour) {
    CSentenceAnalysis a(*tables);
    a.PrepareLattice(B5("北路"));
    auto set = LeftLiteralRule(2, "北", 0);
    uint32_t r = a.EvaluateRuleSet(set.data(), 0, 1, 2, 2);
    EXPECT_EQ(r & 0x1FFF, 12u);
    EXPECT_TRUE(r & 0x4000);
    ASSERT_NE(a.CandidateAt(0, 1), nullptr);
    EXPECT_EQ(a.CandidateAt(0, 1)->score, 10);
    // Another character does not match.
    auto other = LeftLiteralRule(2, "南", 0);
    EXPECT_EQ(a.EvaluateRuleSet(other.data(), 0, 1, 2, 2), 0u);
}

TEST_F(Rules, DistanceWindowAndSilentPositions) {
    CSentenceAnalysis a(*tables);
    a.PrepareLattice(B5("甲乙丙丁"));
    auto near = LeftLiteralRule(1, "甲", 0);
    EXPECT_EQ(a.EvaluateRuleSet(near.data(), 0, 3, 4, 4), 0u);  // 甲 does not end right before 丁
    auto wide = LeftLiteralRule(1, "甲", 1);                   // a window of two characters
    EXPECT_EQ(a.EvaluateRuleSet(wide.data(), 0, 3, 4, 4) & 0x1FFF, 11u);
    // Letters between the word and the target do not count towards the window.
    CSentenceAnalysis b(*tables);
    b.PrepareLattice(B5("甲") + "ab" + B5("丁"));
    EXPECT_EQ(b.EvaluateRuleSet(near.data(), 0, 2, 3, 3) & 0x1FFF, 11u);
}

TEST_F(Rules, BlockedRuleStopsTheSet) {
    CSentenceAnalysis a(*tables);
    a.PrepareLattice(B5("北路"));
    auto blocked = LeftLiteralRule(0, "北", 0, true);
    std::vector<uint8_t> set = {0x20, 3 << 1, 0x00};  // two rules: a base of 3, then the blocked one
    set.insert(set.end(), blocked.begin() + 1, blocked.end());
    uint32_t r = a.EvaluateRuleSet(set.data(), 0, 1, 2, 2);
    EXPECT_TRUE(r & 0x8000);
    EXPECT_EQ(r & 0x1FFF, 3u);
}

TEST(RuleBlock, CompactFormsExpand) {
    // A compact rule of shape 1 (one left group), base 2, with a compact group
    // of one literal element.
    uint16_t lit = Literal("北");
    const uint8_t stored[] = {uint8_t(1 | (2 << 3) | (1 << 5)), uint8_t(1 | (1 << 2)), uint8_t(lit), uint8_t(lit >> 8)};
    EXPECT_EQ(RuleBlockSize(stored, sizeof stored), sizeof stored);
    EXPECT_EQ(RuleBlockSize(stored, 2), 0u);  // cut short: refused
    uint8_t out[kRuleBufferSize];
    size_t n = ExpandRuleBlock(out, stored, sizeof stored, 2);
    ASSERT_EQ(n, 1u + 2 + 3 + 2);
    EXPECT_EQ(out[0] >> 4, 1);
    EXPECT_EQ((out[1] >> 1) & 7, 2);  // base score
    EXPECT_EQ(out[2], 0x01);          // one left group
    EXPECT_EQ(out[3] | (out[4] << 8), 1 << 7);
    const uint8_t none[] = {0};
    EXPECT_EQ(RuleBlockSize(none, 1), 1u);
    EXPECT_EQ(ExpandRuleBlock(out, none, 1, 1), 0u);
}

}  // namespace

namespace {

// The rules and the context tree that the table maker writes, over real text.
class TableRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tables = new CTextAnalyzer;
        std::string d = test::DeviceDir() + "SPKTAB/";
        ASSERT_EQ(tables->LoadTables(d + "S2P.TAB", d + "B2P.TAB", d + "CAMN.TAB", d + "ENV.TAB"), 0);
    }
    static void TearDownTestSuite() { delete tables; }
    std::string Speak(const char* utf8) {
        CodeOverrideList ov;
        std::string text = NormalizeText(B5(utf8), ov);
        CSentenceAnalysis a(*tables);
        std::vector<SyllableRecord> r;
        EXPECT_GE(a.AnalyzeText(text, nullptr, r), 0) << utf8;
        return test::Syllables(r);
    }
    static int Node(const char* utf8) { return tables->LookupContext(B5(utf8)); }
    static CTextAnalyzer* tables;
};
CTextAnalyzer* TableRules::tables = nullptr;

TEST_F(TableRules, NeighboursChooseTheReadingOfACharacterStandingAlone) {
    struct Case { const char* text; const char* syllables; };
    const Case cases[] = {
        // A word ending right before the character.
        {"鐘錶行", "zhong1 biao3 hang2"},
        {"慢慢地開", "man4 man4 de5 kai1"},
        {"大家都到了", "da4 jia1 dou1 dao4 le5"},
        // A word beginning right after it.
        {"還車", "huan2 che1"},
        {"你得要小心", "ni3 dei3 yao4 xiao3 xin1"},
        // Without its context a character keeps its first reading.
        {"興中", "xing4 zhong1"},
        {"慢慢弟開", "man4 man4 di4 kai1"},
        {"車行", "che1 xing2"},  // a word of the lexicon outranks the rules
        // Words of the lexicon keep their own readings.
        {"請往銀行方向", "qing3 wang3 yin2 hang2 fang1 xiang4"},
        {"請往行政院方向", "qing3 wang3 xing2 zheng4 yuan4 fang1 xiang4"},
        {"請往長安東路方向", "qing3 wang3 chang2 an1 dong1 lu4 fang1 xiang4"},
        {"長度", "chang2 du4"},
        {"請往重慶北路方向", "qing3 wang3 chong2 qing4 bei3 lu4 fang1 xiang4"},
        {"重量", "zhong4 liang4"},
        {"都市", "du1 shi4"},
        {"便利商店", "bian4 li4 shang1 dian4"},
        {"便宜", "pian2 yi2"},
        {"大學", "da4 xue2"},
        {"大夫", "dai4 fu5"},
        {"還有三公里到達目的地", "hai2 you3 san1 gong1 li3 dao4 da2 mu4 di4 di4"},
        {"他很高興", "ta1 hen3 gao1 xing4"},
    };
    for (const auto& c : cases) EXPECT_EQ(Speak(c.text), c.syllables) << c.text;
}

TEST_F(TableRules, RoadsAndPlacesSetTheContext) {
    // 興 standing alone reads xing1 in a sentence that names a road or place.
    EXPECT_EQ(Speak("請往興中街方向"), "qing3 wang3 xing1 zhong1 jie1 fang1 xiang4");
    EXPECT_EQ(Speak("興中市"), "xing1 zhong1 shi4");
    EXPECT_EQ(Speak("興中"), "xing4 zhong1");
    // The set: the sentence's words that name nodes, longest first, in order.
    CSentenceAnalysis a(*tables);
    a.PrepareLattice(B5("請往興中街方向"));
    const std::vector<uint8_t> want = {uint8_t(Node("往")), uint8_t(Node("街")), uint8_t(Node("方向"))};
    EXPECT_EQ(tables->Context(), want);
    EXPECT_TRUE(tables->InContext(Node("道路")));
    EXPECT_TRUE(tables->InContext(Node("街")));
    EXPECT_FALSE(tables->InContext(Node("地名")));
    EXPECT_FALSE(tables->InContext(Node("距離")));
    // 公里 is one node, not 里 of a place; a fifth node is refused.
    a.PrepareLattice(B5("往台北市大安區信義路還有三公里"));
    const std::vector<uint8_t> four = {uint8_t(Node("往")), uint8_t(Node("市")), uint8_t(Node("區")),
                                       uint8_t(Node("路"))};
    EXPECT_EQ(tables->Context(), four);
    EXPECT_FALSE(tables->AddContext(Node("公里")));
    EXPECT_TRUE(tables->AddContext(Node("路")));  // already there
    EXPECT_EQ(tables->Context().size(), 4u);
    // Each sentence starts its own context.
    a.PrepareLattice(B5("興中"));
    EXPECT_TRUE(tables->Context().empty());
}

TEST_F(TableRules, ContextTreeOfTheTables) {
    ASSERT_GT(tables->ContextCount(), 0);
    EXPECT_EQ(Node("沒有"), 0);
    EXPECT_EQ(tables->ContextParent(Node("公尺")), Node("距離"));
    EXPECT_EQ(tables->ContextParent(Node("交流道")), Node("道路"));
    EXPECT_EQ(tables->ContextParent(Node("道路")), 0);
    for (int k = 1; k <= tables->ContextCount(); ++k) {
        EXPECT_LT(tables->ContextParent(k), k);
        EXPECT_EQ(tables->LookupContext(tables->ContextName(k)), k);
    }
    EXPECT_EQ(tables->ContextName(0), "");
    EXPECT_EQ(tables->ContextName(tables->ContextCount() + 1), "");
}

TEST_F(TableRules, ContextRuleNeedsItsNode) {
    // A rule of one context node and no groups scores its base only when the
    // sentence's context lies under that node.
    const uint8_t road[] = {0x10, uint8_t((1 << 4) | (3 << 1)), 0x00, uint8_t(Node("道路"))};
    CSentenceAnalysis a(*tables);
    a.PrepareLattice(B5("中山路"));
    EXPECT_EQ(a.EvaluateRuleSet(road, 0, 0, 1, 3), 3u);
    a.PrepareLattice(B5("中山"));
    EXPECT_EQ(a.EvaluateRuleSet(road, 0, 0, 1, 2), 0u);
}

}  // namespace
