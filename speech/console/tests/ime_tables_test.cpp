/*
 * Checks the input-method tables and text tools: syllable codes to pinyin, full-width forms,
 * Cangjie keys, Big5 and GB indexes, and the loaders for the table files. Most loader tests write
 * a small file with deliberately damaged lines, load it, and check the number of records along
 * with what lookups return. The last group loads the tables of the device tree and checks a few
 * known characters, so it fails if that tree is incomplete. Loaded tables are freed by the test
 * that loaded them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ImeTables.h"
#include "SyllableCodec.h"
#include "base/ce_text.h"
#include "testing/device_root.h"

using namespace talk;

namespace {

std::string B5(const char16_t* s) { return ce::ToBig5(s); }
// Puts the lead byte high, so 中 with the bytes A4 A4 becomes 0xA4A4. The argument must be a
// character that takes two bytes in Big5.
uint16_t Code(const char16_t* one) {
    std::string b = B5(one);
    return uint16_t(uint8_t(b[0]) << 8 | uint8_t(b[1]));
}

TEST(ImeTables, PinyinOfSyllableCodes) {
    // Tones count from 0 in the code and from 1 in the spelling, so tone 3 is written as 4.
    // Without an initial, the medial is spelled with y or w.
    struct Case {
        int ini, med, fin, tone;
        const char* pinyin;
    } cases[] = {
        {7, 3, 4, 2, "nve3"},    // ㄋㄩㄝˇ
        {8, 3, 0, 3, "lv4"},     // ㄌㄩˋ
        {15, 0, 0, 0, "zhi1"},   // ㄓ
        {21, 0, 0, 2, "si3"},    // ㄙˇ
        {1, 0, 1, 3, "ba4"},     // ㄅㄚˋ
        {15, 2, 12, 0, "zhong1"},
        {12, 3, 10, 1, "jun2"},
        {14, 1, 11, 2, "xiang3"},
        {3, 1, 8, 4, "miu5"},
        {0, 1, 0, 0, "yi1"},
        {0, 2, 0, 2, "wu3"},
        {0, 3, 0, 3, "yu4"},
        {0, 1, 8, 2, "you3"},
        {0, 2, 12, 0, "weng1"},
        {0, 3, 12, 2, "yong3"},
        {0, 0, 13, 1, "er2"},
        {22, 0, 1, 0, "a1"},     // the explicit "no initial" is cleared
    };
    for (const Case& c : cases) {
        char out[16];
        EXPECT_GT(SyllableToPinyin(MakeCode(c.ini, c.med, c.fin, c.tone), out, sizeof out), 0) << c.pinyin;
        EXPECT_STREQ(out, c.pinyin);
    }
    // Finals no list holds, finals past 13 and tones past 4 have no spelling.
    char out[16] = "x";
    for (uint16_t bad : {MakeCode(1, 1, 3, 0), MakeCode(1, 3, 1, 0), MakeCode(0, 2, 4, 0), uint16_t(MakeCode(1, 0, 14, 0)),
                         uint16_t(MakeCode(1, 0, 15, 0)), MakeCode(1, 0, 1, 5), uint16_t(0)}) {
        EXPECT_EQ(SyllableToPinyin(bad, out, sizeof out), 0) << bad;
        EXPECT_STREQ(out, "");
    }
    // A buffer too small for the spelling is left empty.
    char small[4];
    // The spelling would be zhuang1, which needs 8 bytes with its zero. Nothing partial is
    // written, so a caller cannot take a cut syllable for a real one.
    EXPECT_EQ(SyllableToPinyin(MakeCode(15, 2, 11, 0), small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(ImeTables, FullWidthFormsPairEachMarkOnce) {
    EXPECT_EQ(AsciiToFullWidth('0'), 0xA2AF);
    EXPECT_EQ(AsciiToFullWidth('A'), 0xA2CF);
    EXPECT_EQ(AsciiToFullWidth('a'), 0xA2E9);
    // The letters do not run on in one piece: 'v' is 21 after 'a' and gets 0xA2FE, the last trail
    // byte of its row, so 'w' starts again at 0xA340.
    EXPECT_EQ(AsciiToFullWidth('w'), 0xA340);
    EXPECT_EQ(AsciiToFullWidth('\t'), 0xA1AF);
    // Characters without a full-width form, even 0, get the form of the star.
    EXPECT_EQ(AsciiToFullWidth(0), 0xA1AF);
    std::set<uint16_t> seen;
    for (int c = '!'; c <= '~'; ++c) {
        uint16_t f = AsciiToFullWidth(char(c));
        if (c != '*') {
            EXPECT_NE(f, 0xA1AF) << char(c);  // the fallback is the star's own form
        }
        // Two marks with the same code could not both be turned back, so uniqueness is what makes
        // the round trip on the next line possible.
        EXPECT_TRUE(seen.insert(f).second) << "two marks share " << std::hex << f;
        EXPECT_EQ(FullWidthToAscii(f), char(c)) << char(c);
    }
    EXPECT_EQ(FullWidthToAscii(Code(u"；")), ';');
    EXPECT_EQ(FullWidthToAscii(Code(u"，")), ',');
    EXPECT_EQ(FullWidthToAscii(Code(u"｝")), '}');
    EXPECT_EQ(FullWidthToAscii(Code(u"中")), 0);
}

TEST(ImeTables, LetterCodesAndCangjie) {
    int out[8];
    EXPECT_EQ(ParseLetterCodes("AB C", out, 7), 2);
    // Two letters form a number in base 27 with A as 1 and a blank as 0: "AB" is 1 x 27 + 2 = 29
    // and "C " is 3 x 27 = 81.
    EXPECT_EQ(out[0], 29);
    EXPECT_EQ(out[1], 81);
    // A zero closes the list and is not part of the room passed in, so the array needs one element
    // more than that.
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(ParseLetterCodes("ABC", out, 7), 1);
    // A word of three letters is no code, yet it takes its place in the list as -1.
    EXPECT_EQ(out[0], -1);
    // The list stops at its room.
    EXPECT_EQ(ParseLetterCodes("A B C D", out, 2), 2);
    EXPECT_EQ(out[2], 0);

    EXPECT_EQ(CangjieRadicalToKey(Code(u"手")), 'Q');
    EXPECT_EQ(CangjieRadicalToKey(Code(u"一")), 'M');
    EXPECT_EQ(CangjieRadicalToKey(Code(u"中")), 'L');
    EXPECT_EQ(CangjieRadicalToKey(Code(u"國")), 0);
    EXPECT_EQ(KeyToCangjieRadical('a'), Code(u"日"));
    EXPECT_EQ(KeyToCangjieRadical('Y'), Code(u"卜"));
    EXPECT_EQ(KeyToCangjieRadical('Z'), 0);
    EXPECT_EQ(KeyToCangjieRadical('1'), 0);

    char keys[16];
    std::string text = B5(u"日月 金") + "x  ";
    // The x has no radical and is dropped, the inner blank is kept, and the blanks at the end are
    // trimmed.
    TextToCangjieKeys(text.c_str(), keys, sizeof keys);
    EXPECT_STREQ(keys, "AB C");
    char rad[16];
    KeysToCangjieRadicals("ab z", rad, sizeof rad);
    EXPECT_EQ(std::string(rad), B5(u"日月 "));
    // A lead byte without its trail byte ends the text; the output stays in its buffer.
    TextToCangjieKeys("\xA4", keys, sizeof keys);
    EXPECT_STREQ(keys, "");
    KeysToCangjieRadicals("abcdefgh", rad, 5);
    // Five bytes hold two radicals of two bytes and the zero, so the output is never cut in the
    // middle of a character.
    EXPECT_EQ(std::strlen(rad), 4u);
}

TEST(ImeTables, IndexesAreRangeChecked) {
    EXPECT_EQ(Big5Index(0xA1, 0x40), 0);
    // A Big5 row has 63 trail bytes from 0x40 to 0x7E and 94 from 0xA1 to 0xFE, so the second run
    // starts at 63 and the next row at 157.
    EXPECT_EQ(Big5Index(0xA1, 0xA1), 63);
    EXPECT_EQ(Big5Index(0xA2, 0x40), 157);
    EXPECT_EQ(Big5Index(0x90, 0x40), -1);
    EXPECT_EQ(Big5Index(0xA4, 0x30), -1);
    EXPECT_EQ(CommonIndex(0xA4, 0x40), 0);
    // 0xC6 is 34 rows after 0xA4: 34 x 157 + 62 = 5400, the last of the 5401 common characters.
    EXPECT_EQ(CommonIndex(0xC6, 0x7E), 5400);
    EXPECT_EQ(CommonIndex(0xA3, 0x40), -1);
    // These values sit on both sides of each jump between trail runs and rows, where an error of
    // one would show.
    for (int i : {0, 62, 63, 156, 157, 5400})
        EXPECT_EQ(CommonIndex(CommonToBig5(i)), i);
    EXPECT_EQ(CommonToBig5(-1), 0);
    EXPECT_EQ(GbIndex(0xA1, 0xA1), 0);
    EXPECT_EQ(GbIndex(0xB0, 0xA1), 15 * 94 - 581);
    EXPECT_EQ(GbIndex(0x81, 0x40), -1);
    EXPECT_EQ(GbIndex(0xB0, 0xFF), -1);
}

class ImeFiles : public ce::testing::DeviceRoot {
protected:
    std::u16string Write(const char* name, const std::string& bytes) {
        Put(std::string("ime/") + name, bytes);
        return u"\\ime\\" + ce::FromUtf8(name);
    }
};

TEST_F(ImeFiles, MappingTablesAndDamagedLines) {
    // Line n holds the codes of Big5 index n; a bad field gives 0, an
    // over-long line is passed over whole.
    std::string src = "0x3000 0xA1A1\n0x0021 zz\n" + std::string(120, '1') + "\n0xFF01 0xA3A1\n";
    std::u16string path = Write("map.txt", src);
    uint16_t a[4] = {}, b[4] = {};
    CodeTablePair pair{{a, 4, 0}, {b, 4, 0}};
    // The over-long line does not use up an index, so the fourth line of the file lands at index
    // 2. The line with the bad field does count and keeps its good first code.
    EXPECT_EQ(LoadMappingPairs(pair, path.c_str()), 3);
    EXPECT_EQ(a[0], 0x3000);
    EXPECT_EQ(b[0], 0xA1A1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(a[2], 0xFF01);
    // Capacity: reading stops there.
    uint16_t one[1];
    CodeTable small{one, 1, 0};
    // The file has more lines than the table has room, and the array behind it is just one entry
    // long.
    EXPECT_EQ(LoadMappingSecond(small, path.c_str()), 1);
    EXPECT_EQ(one[0], 0xA1A1);
    EXPECT_EQ(LoadMappingFirst(pair, u"\\absent\\map.txt"), -1);

    CodeTable t{b, 3, 3};
    char out[16];
    // 0xA140 (index 0) maps; 0xA141 has entry 0 and stays; a lead byte in
    // 0x80..0xA0 is no character and stays; a lone lead byte at the end goes.
    MapBig5Text(t, "x\xA1\x40\xA1\x41\x90\x40\xA1", out, sizeof out);
    EXPECT_STREQ(out, "x\xA1\xA1\xA1\x41\x90\x40");
    MapGbText(t, "\xA1\xA1\xB0\xA1", out, sizeof out);
    EXPECT_STREQ(out, "\xA1\xA1\xB0\xA1");  // entry 0 of the GB table is 0xA1A1; B0A1 lies past the table
}

TEST_F(ImeFiles, PhoneticDefinitions) {
    std::string k1 = B5(u"中文"), k2 = B5(u"國");
    // The class letter sits in column 18, so the key is padded with blanks up to there.
    auto line = [](const std::string& key, char cls) {
        std::string l = key;
        l.resize(18, ' ');
        return l + cls + "\n";
    };
    std::u16string good = Write("def.txt", "; comment\n" + line(k1, 'a') + line(k2, 'g'));
    KeyedTable t;
    // The comment line is not counted, and the class is stored as the letter's distance from a, so
    // g gives 6.
    EXPECT_EQ(LoadPhoneticDefinitions(t, good.c_str()), 2);
    EXPECT_EQ(t.words[1], 6);
    EXPECT_EQ(FindKey(t, k2.c_str()), 1);
    EXPECT_EQ(FindKey(t, "zz"), -1);
    std::u16string bad = Write("bad.txt", line(k1, 'a') + line(k2, 'h'));
    ::testing::internal::CaptureStdout();
    // One bad class letter fails the whole load with -3, although the line before it was good.
    EXPECT_EQ(LoadPhoneticDefinitions(t, bad.c_str()), -3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Define Error!\n");
    // A truncated line has no class letter.
    std::u16string cut = Write("cut.txt", k1 + " a");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LoadPhoneticDefinitions(t, cut.c_str()), -3);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(LoadPhoneticDefinitions(t, u"\\absent.txt"), -2);
    FreeKeyedTable(t);
}

TEST_F(ImeFiles, FrequencyReport) {
    Write("v23-frq.rpt", "aa 10 4\nbb 20 8\nbroken line\ncc x 1\ndd 5 100000\n");
    KeyedTable t;
    // Two of the five lines are passed over: one has no numbers at all, the other an x in place of
    // its first number.
    EXPECT_EQ(LoadFrequencyReport(t, u"\\ime"), 3);
    EXPECT_EQ(GetFrequency(t, "bb"), 20);
    EXPECT_EQ(GetFrequency(t, "cc"), 0);
    EXPECT_EQ(GetScaledSecond(t, "bb", 0), 8);
    EXPECT_EQ(GetScaledSecond(t, "bb", 3), 8);  // 3 x 8 / 3 records
    // The value 100000 does not fit in 16 bits and is held at 65535; it does not wrap round to a
    // small number.
    EXPECT_EQ(GetScaledSecond(t, "dd", 0), 0xFFFF);
    ::testing::internal::CaptureStdout();
    DumpFrequencies(t);
    // The numbers in brackets count stored records, so dd is 2 although it stands on the fifth
    // line.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[   0]     aa 10\n[   1]     bb 20\n[   2]     dd 5\n");
    FreeFrequencyReport(t);
    EXPECT_EQ(LoadFrequencyReport(t, u"\\absent"), -2);
}

TEST_F(ImeFiles, SpellingsAndKeys) {
    std::string zhong = B5(u"中"), guo = B5(u"國"), a = B5(u"阿");
    // A symbol below 0xA440 and a character past the table are not stored.
    std::u16string path = Write("sp.txt", "zhong " + zhong + "\nguo " + guo + "\na " + a + "\nx " + B5(u"，") +
                                              "\nlonger " + zhong + "\n");
    SpellingTable t;
    // The last line is passed over as well: "longer" needs 7 bytes with its zero and a slot has 6,
    // so 中 keeps "zhong".
    EXPECT_EQ(LoadCodeSpellings(t, path.c_str()), 3);
    EXPECT_STREQ(GetSpelling(t, Code(u"中")), "zhong");
    EXPECT_EQ(GetSpelling(t, Code(u"，")), nullptr);
    EXPECT_EQ(GetSpelling(t, 0xFEFE), nullptr);
    char out[32];
    std::string text = zhong + guo + "1" + a;
    SpellText(t, text.c_str(), out, sizeof out);
    // The digit is no Big5 character. SpellText drops it, while TextToKeys below turns it into a
    // second blank.
    EXPECT_STREQ(out, "zhong+guo+a");
    TextToKeys(t, text.c_str(), out, sizeof out);
    EXPECT_STREQ(out, "zhong guo  a");
    TextToQuickKeys(t, text.c_str(), out, sizeof out);
    // Quick keys are the first and last letter of each spelling, so zhong gives zg and guo gives
    // go. A single letter is not doubled.
    EXPECT_STREQ(out, "zg go  a");
    TextToKeys(t, text.c_str(), out, 6);
    EXPECT_STREQ(out, "zhong");
    std::u16string rev = Write("cs.txt", zhong + " zhong\n");
    // This loader expects the columns the other way round, character first and spelling second.
    EXPECT_EQ(LoadCharacterCodes(t, rev.c_str()), 1);
    EXPECT_EQ(LoadCodeSpellings(t, u"\\absent"), -2);
    FreeSpellingTable(t);
}

TEST_F(ImeFiles, CangjieTable) {
    // 中 is L + (中), 國 W I R M ..., a symbol line and a short line are passed over.
    std::string src = B5(u"中 中\n國 田戈口一\n，x y\n") + B5(u"亂") + "\n";
    std::u16string path = Write("cj.txt", src);
    CangjieTable t;
    EXPECT_EQ(LoadCangjieTable(t, path.c_str()), 2);
    // Rows of the key table are found by common index, so a character's place in the file does not
    // matter.
    int z = CommonIndex(Code(u"中")), g = CommonIndex(Code(u"國"));
    EXPECT_EQ(t.keys[z][0], 'L');
    // Unused key places hold 0, which marks the end of a character's keys.
    EXPECT_EQ(t.keys[z][1], 0);
    EXPECT_EQ(t.keys[g][0], 'W');
    EXPECT_EQ(t.keys[g][1], 'I');
    EXPECT_EQ(LoadCangjieTable(t, u"\\absent"), -2);
    FreeCangjieTable(t);
}

}  // namespace

namespace {

// The tables of the device tree, by their device path (the device root of
// the tests is the host's root).
std::u16string Built(const char* name) {
    std::string p = std::string(TALK_DEVICE_DIR) + "SPKTAB/IME/" + name;
    for (char& c : p)
        if (c == '/') c = '\\';
    return ce::FromUtf8(p);
}

TEST(BuiltImeTables, TheMakersTablesLoadAndAgree) {
    SpellingTable sp;
    EXPECT_GT(LoadCodeSpellings(sp, Built("CJCODE.TXT").c_str()), 5000);
    ASSERT_NE(GetSpelling(sp, Code(u"中")), nullptr);
    EXPECT_STREQ(GetSpelling(sp, Code(u"中")), "L");
    EXPECT_STREQ(GetSpelling(sp, Code(u"國")), "WIRM");
    char quick[16];
    TextToQuickKeys(sp, B5(u"中國").c_str(), quick, sizeof quick);
    // 中 has the single key L, and WIRM shrinks to W and M.
    EXPECT_STREQ(quick, "L WM");
    FreeSpellingTable(sp);

    CangjieTable cj;
    EXPECT_GT(LoadCangjieTable(cj, Built("CANGJIE.TXT").c_str()), 5000);
    int g = CommonIndex(Code(u"國"));
    EXPECT_EQ(cj.keys[g][0], 'W');
    EXPECT_EQ(cj.keys[g][1], 'I');
    FreeCangjieTable(cj);

    KeyedTable frq;
    std::u16string folder = Built("");
    // The loader adds the report's file name itself and takes the folder without a closing
    // backslash.
    folder.pop_back();
    int n = LoadFrequencyReport(frq, folder.c_str());
    EXPECT_GT(n, 10000);
    EXPECT_LE(n, kKeyedCapacity);
    EXPECT_GT(GetFrequency(frq, B5(u"中國").c_str()), 0);
    FreeFrequencyReport(frq);

    std::vector<uint16_t> b5(kBig5Count), gb(kBig5Count);
    CodeTablePair map{{b5.data(), kBig5Count, 0}, {gb.data(), kBig5Count, 0}};
    // The file must have a line for every Big5 index. The line number is the index, so a missing
    // line would shift all codes after it.
    EXPECT_EQ(LoadMappingPairs(map, Built("B5GB.TXT").c_str()), kBig5Count);
    char out[8];
    MapBig5Text(map.second, B5(u"中").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), "\xD6\xD0");  // 中 in GB2312
}

}  // namespace
