// Context rules over a lattice, with hand-made rule blocks.
#include <gtest/gtest.h>

#include "SpeechTestUtil.h"
#include "engine/RuleBlock.h"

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
