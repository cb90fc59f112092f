/*
 * Checks the packed syllable codes and the tone rules that work on them, without an installed
 * engine or voice data. The codec tests turn zhuyin text, converted by B5, into codes, then into
 * unit keys or back into text. The tone tests build arrays of SyllableRecord, let a rule change
 * tones and word positions in place, and read them back. In both halves tones count from 0: 0 is
 * the first tone, 1 is ˊ, 2 is ˇ, 3 is ˋ and 4 is ˙.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SpeechTestUtil.h"
#include "engine/SentenceAnalysis.h"
#include "engine/SyllableCodec.h"

using namespace talk;
using talk::test::B5;

namespace {

// codes[i] and keys[i] describe the same syllable, so both lists of a row need equal length: the
// test checks the parsed count against codes alone before it indexes keys.
struct CodecCase {
    const char* zhuyin;
    std::vector<uint16_t> codes;
    std::vector<const char*> keys;
};

// A key has one character each for initial, medial, final and tone, then 'f', with '@' for an
// absent part. The tone digit is one above the code's tone, except that tone 4 becomes '0': ㄅㄚˋ is
// MakeCode(1, 0, 1, 3) and gives "0@o4f". A syllable ends at a tone mark or a space, or where the
// next symbol cannot join it, as ㄇ after ㄓㄚ.
TEST(SyllableCodec, ZhuyinToCodesAndKeys) {
    const CodecCase cases[] = {
        {"ㄅㄚˋ", {MakeCode(1, 0, 1, 3)}, {"0@o4f"}},
        {"ㄦˊ", {MakeCode(0, 0, 13, 1)}, {"@@#2f"}},
        {"ㄨㄛ˙", {MakeCode(0, 2, 2, 4)}, {"@mp0f"}},
        {"ㄇㄚ ㄇㄚ", {MakeCode(3, 0, 1, 0), MakeCode(3, 0, 1, 0)}, {"2@o1f", "2@o1f"}},
        {"ㄓㄨㄥ", {MakeCode(15, 2, 12, 0)}, {"emz1f"}},
        {"ㄓㄚㄇ", {MakeCode(15, 0, 1, 0), MakeCode(3, 0, 0, 0)}, {"e@o1f", "2@@1f"}},
        {"ㄒㄩㄥˊ", {MakeCode(14, 3, 12, 1)}, {"dnz2f"}},
        {"ㄙˇ", {MakeCode(21, 0, 0, 2)}, {"k@@3f"}},
        {"ㄌㄩˋㄕ", {MakeCode(8, 3, 0, 3), MakeCode(17, 0, 0, 0)}, {"7n@4f", "g@@1f"}},
        {"ㄐㄧㄚˉ", {MakeCode(12, 1, 1, 0)}, {"blo1f"}},
    };
    for (const auto& c : cases) {
        std::string text = B5(c.zhuyin);
        // One element more than the limit of 7 passed to the parser, which writes a closing 0
        // after the last code.
        uint16_t codes[8];
        int n = ParseZhuyin(text.c_str(), codes, 7);
        ASSERT_EQ(size_t(n), c.codes.size()) << c.zhuyin;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(codes[i], c.codes[size_t(i)]) << c.zhuyin << " #" << i;
            // Bits 14 and up stay clear in a parsed code; IsSpokenSyllable refuses a code with
            // 0x8000 set.
            EXPECT_LT(codes[i], 1u << 14);
            char key[6];
            MakeUnitKey(codes[i], key);
            EXPECT_STREQ(key, c.keys[size_t(i)]) << c.zhuyin;
        }
        EXPECT_EQ(codes[n], 0);
    }
}

// ㄓ and ㄙ may stand without medial or final, while ㄅ and ㄑ may not. An empty initial is accepted
// as 0 or as 22.
TEST(SyllableCodec, SpokenSyllables) {
    struct Case { uint16_t code; bool spoken; const char* what; };
    const Case cases[] = {
        {MakeCode(1, 0, 1, 3), true, "ㄅㄚˋ"},
        {MakeCode(0, 0, 13, 1), true, "ㄦˊ"},
        {MakeCode(0, 1, 0, 0), true, "ㄧ"},
        {MakeCode(21, 0, 0, 2), true, "ㄙˇ"},
        {MakeCode(15, 0, 0, 4), true, "ㄓ˙"},
        {MakeCode(14, 3, 12, 1), true, "ㄒㄩㄥˊ"},
        {MakeCode(22, 2, 2, 4), true, "ㄨㄛ˙ with the explicit empty initial"},
        {MakeCode(13, 0, 0, 4), false, "ㄑ˙: an initial that needs a final"},
        {MakeCode(1, 0, 0, 0), false, "ㄅ alone"},
        {MakeCode(0, 0, 0, 3), false, "a tone alone"},
        {0, false, "nothing"},
        {MakeCode(2, 3, 1, 0), false, "ㄆㄩㄚ"},
        {MakeCode(1, 2, 4, 0), false, "ㄅㄨㄝ"},
        {MakeCode(1, 0, 1, 5), false, "tone 5"},
        {MakeCode(1, 0, 14, 0), false, "final 14"},
        {kSymbolCode | 'A', false, "a symbol"},
        {uint16_t(MakeCode(1, 0, 1, 3) | 0x8000), false, "word-position bits"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSpokenSyllable(c.code), c.spoken) << c.what;
}

TEST(SyllableCodec, ParseRefusesMoreCodesThanRoom) {
    std::string text = B5("ㄅㄚ ㄅㄚ ㄅㄚ ㄅㄚ");
    uint16_t codes[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    // The limit leaves out the closing 0: with room for 2, the first two of four syllables are
    // kept and the 0 goes into the third element.
    EXPECT_EQ(ParseZhuyin(text.c_str(), codes, 2), 2);
    EXPECT_EQ(codes[2], 0);
}

TEST(SyllableCodec, FormatRoundTripsAndInitials) {
    uint16_t codes[] = {MakeCode(1, 0, 1, 3), MakeCode(15, 2, 12, 0), MakeCode(0, 2, 2, 4), 0};
    char buf[64];
    FormatZhuyin(codes, buf, sizeof buf, 999);
    // A first tone has no mark and is written as two spaces, as many bytes as a Big5 tone mark;
    // parsing them back yields no extra syllable.
    EXPECT_EQ(std::string(buf), B5("ㄅㄚˋㄓㄨㄥ  ㄨㄛ˙"));
    uint16_t back[8];
    EXPECT_EQ(ParseZhuyin(buf, back, 7), 3);
    EXPECT_EQ(back[0], codes[0]);
    EXPECT_EQ(back[1], codes[1]);
    EXPECT_EQ(back[2], codes[2]);
    FormatZhuyinInitials(codes, buf, sizeof buf, 999);
    // The third syllable has no initial, so its medial ㄨ stands in.
    EXPECT_EQ(std::string(buf), B5("ㄅㄓㄨ"));
    // A tiny buffer is never overrun.
    char small[5];
    FormatZhuyin(codes, small, sizeof small, 999);
    EXPECT_LT(std::strlen(small), sizeof small);
}

// Builds records that differ in tone alone, all with the syllable ㄅㄚ, so a test sees just the
// effect of the tone rule.
std::vector<SyllableRecord> Tones(std::initializer_list<int> tones) {
    std::vector<SyllableRecord> r;
    for (int t : tones) {
        SyllableRecord s;
        s.SetCode(MakeCode(1, 0, 1, t));
        r.push_back(s);
    }
    return r;
}
std::vector<int> TonesOf(const std::vector<SyllableRecord>& r) {
    std::vector<int> t;
    for (auto& s : r) t.push_back(s.Tone());
    return t;
}

// A third tone (2) directly before another becomes a second tone (1). The expected values are
// those of working from the last pair back: in {2, 2, 2} the middle one changes first, so the
// first no longer stands before a third tone and keeps its 2.
TEST(ToneRules, ThirdToneSandhiInsideAWord) {
    struct Case { std::initializer_list<int> in; std::vector<int> out; };
    const Case cases[] = {
        {{2, 2}, {1, 2}},
        {{2, 2, 2}, {2, 1, 2}},
        {{2, 2, 2, 2}, {1, 2, 1, 2}},
        {{0, 2, 2}, {0, 1, 2}},
        {{2, 3, 2}, {2, 3, 2}},
    };
    for (const auto& c : cases) {
        auto r = Tones(c.in);
        MarkWord(r.data(), int(r.size()));
        EXPECT_EQ(TonesOf(r), c.out);
        EXPECT_EQ(r.front().Position(), kPosFirst);
        EXPECT_EQ(r.back().Position(), kPosLast);
        for (size_t i = 1; i + 1 < r.size(); ++i) EXPECT_EQ(r[i].Position(), kPosInside);
    }
    auto one = Tones({2});
    // A different position is set beforehand, so the check passes only if MarkWord itself writes
    // kPosSingle.
    one[0].SetPosition(kPosInside);
    MarkWord(one.data(), 1);
    EXPECT_EQ(one[0].Position(), kPosSingle);
}

// The rule looks at the character's Big5 bytes as well as the tones: 一 becomes tone 3 before a
// first tone and tone 1 before a fourth, while 二 with the same tones as 一定 stays at 0.
TEST(ToneRules, YiBeforeTheNextSyllable) {
    std::string yi = B5("一"), er = B5("二");
    auto a = Tones({0, 0});  // 一天
    ApplyYiRule(reinterpret_cast<const uint8_t*>(yi.data()), a.data(), 2);
    EXPECT_EQ(a[0].Tone(), 3);
    auto b = Tones({0, 3});  // 一定
    ApplyYiRule(reinterpret_cast<const uint8_t*>(yi.data()), b.data(), 2);
    EXPECT_EQ(b[0].Tone(), 1);
    auto c = Tones({0, 3});  // not 一: unchanged
    ApplyYiRule(reinterpret_cast<const uint8_t*>(er.data()), c.data(), 2);
    EXPECT_EQ(c[0].Tone(), 0);
}

TEST(ToneRules, SuffixCharacters) {
    // Lead byte, then trail byte. The casts keep bytes above 0x7F from turning negative where char
    // is signed.
    EXPECT_TRUE(IsSuffixCharacter(uint8_t(B5("島")[0]), uint8_t(B5("島")[1])));
    EXPECT_TRUE(IsSuffixCharacter(uint8_t(B5("黨")[0]), uint8_t(B5("黨")[1])));
    EXPECT_FALSE(IsSuffixCharacter(uint8_t(B5("路")[0]), uint8_t(B5("路")[1])));
}

// Records 2 and 3 are already a word, so the unmarked run before them ends at record 1. The mark
// separates the last syllable, which forms a run of its own and is expected as kPosLast, not the
// kPosSingle that MarkWord gives a lone record.
TEST(ToneRules, MarkPhrasesGroupsUnmarkedRuns) {
    auto r = Tones({2, 2, 0, 0});
    r[2].SetPosition(kPosFirst);
    r[3].SetPosition(kPosLast);
    SyllableRecord comma;  // a mark: code 0
    r.push_back(comma);
    r.push_back(Tones({1})[0]);
    MarkPhrases(r.data(), int(r.size()));
    EXPECT_EQ(r[0].Position(), kPosFirst);
    EXPECT_EQ(r[1].Position(), kPosLast);
    EXPECT_EQ(r[0].Tone(), 1);  // 請往: the third tones joined as one word
    EXPECT_EQ(r[5].Position(), kPosLast);
}

}  // namespace
