/*
 * Runs number reading and sentence normalising on Big5 text, then turns the results back into
 * UTF-8 to compare them with the literals here. NormalizeText returns the new text and puts
 * readings given inline into the list passed to it, so a caller has to look at both. The last
 * tests feed input that grows when read out, and check sizes in Big5 bytes.
 */
#include <gtest/gtest.h>

#include "SpeechTestUtil.h"
#include "engine/SyllableCodec.h"
#include "engine/TextNormalizer.h"

using namespace talk;
using talk::test::B5;

namespace {

std::string Utf8(const std::string& big5) { return ce::ToUtf8(ce::FromBig5(big5)); }

// Digits are read in groups of four: 20500 splits into 2 and 0500, giving 二萬 and then 零五百. A run
// of inner zeros is read as one 零, and trailing zeros are silent.
TEST(ReadNumber, Readings) {
    struct Case { const char* digits; const char* text; };
    const Case cases[] = {
        {"15", "十五"},
        {"100005", "十萬零五"},
        {"105", "一百零五"},
        {"100", "一百"},
        {"1010", "一千零一十"},
        {"300", "三百"},
        {"2", "二"},
        {"22", "二十二"},
        {"3.14", "三點一四"},
        {"-7", "負七"},
        {"+3", "正三"},
        {"000", "零"},
        {"10000", "一萬"},
        {"20500", "二萬零五百"},
        {"100000000", "一億"},
        {"1111111111111111", "一千一百一十一兆一千一百一十一億一千一百一十一萬一千一百一十一"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(ReadNumber(c.digits)), c.text) << c.digits;
}

TEST(ReadNumber, LongRunsStayInsideTheirRoom) {
    std::string digits(40, '7');
    std::string text = ReadNumber(digits);
    std::string sevens;
    for (int i = 0; i < 40; ++i) sevens += "七";
    EXPECT_EQ(Utf8(text), sevens);  // beyond the last group unit: digit by digit
    // The second argument bounds the result in bytes; at two bytes a numeral, 28 digits read
    // singly would need 56.
    EXPECT_LE(ReadNumber(std::string(28, '9'), 20).size(), 20u);
}

TEST(NormalizeText, Sentences) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"１２３", "一百二十三"},
        {"電話2345678", "電話2345678"},
        {"前方300公尺右轉", "前方三百公尺右轉"},
        {"Go!", "！"},
        {"好!!", "好！"},
        {"國道1號", "國道1號"},                       // one digit stays for the digit reading
        {"民國西元2024年", "民國西元2024年"},          // years digit by digit
        {"TEL:0223456789", "：0223456789"},
        {"（台北）", "（台北）"},
        {"（02）", "02"},  // an area code stays digits; the brackets go
        {"1.5公里", "一點五公里"},
        {"在5.", "在5："},
        {"3F", "3"},
    };
    for (const auto& c : cases) {
        // A fresh list per sentence keeps overrides from an earlier case out.
        CodeOverrideList ov;
        EXPECT_EQ(Utf8(NormalizeText(B5(c.in), ov)), c.out) << c.in;
    }
}

TEST(NormalizeText, InlineReadingBecomesAnOverride) {
    CodeOverrideList ov;
    std::string out = NormalizeText(B5("行") + "P=" + B5("ㄏㄤˊ") + "/" + B5("走"), ov);
    EXPECT_EQ(Utf8(out), "行走");
    ASSERT_EQ(ov.count, 1);
    EXPECT_EQ(ov.entries[0].record, 0);
    // ㄏ is the eleventh initial, there is no medial, ㄤ is the eleventh final, and ˊ gives tone 1.
    EXPECT_EQ(ov.entries[0].code, MakeCode(11, 0, 11, 1));
    // The list refuses a 21st entry.
    CodeOverrideList full;
    for (int i = 0; i < 25; ++i) full.Add(i, 1);
    EXPECT_EQ(full.count, CodeOverrideList::kMax);
}

TEST(NormalizeText, OutputNeverPassesItsLimit) {
    std::string in;
    // Four digits can grow to 一千一百一十一, 14 bytes.
    for (int i = 0; i < 16; ++i) in += "1111?";
    CodeOverrideList ov;
    EXPECT_LE(NormalizeText(in, ov).size(), kNormalizedMax);
    std::string many;
    // Read as a number, each ten-byte piece would become 32 bytes, 1920 over the 60 pieces.
    for (int i = 0; i < 60; ++i) many += "99999999" + B5("元");
    EXPECT_LE(NormalizeText(many, ov).size(), kNormalizedMax);
}

}  // namespace
