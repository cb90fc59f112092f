// The string helpers over Big5 bytes and UTF-16 units.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/StrUtil.h"
#include "testing/device_root.h"

using namespace talk;

namespace {

// Results are checked as exactly -1, 0 or 1, not just by sign. Bytes compare as signed char: 0xA4
// is -92 and 'a' is 97, so the Big5 text comes first, the reverse of strncmp. The first string
// sets the limit, so argument order matters: "ab" against "abc" is 0, but "abc" against "ab" is 1.
TEST(StrUtil, NarrowComparesSignedBytesOverTheFirstString) {
    struct Case { const char* a; const char* b; size_t n; int want; };
    const Case cases[] = {
        {"ab", "abc", 2, 0},
        {"ab", "abc", 9, 0},      // never past the first string
        {"abc", "ab", 3, 1},      // the second string ends first
        {"abd", "abc", 3, 1},
        {"abb", "abc", 3, -1},
        {"abd", "abc", 2, 0},     // nor past n
        {"x", "y", 0, 0},
        {"", "abc", 5, 0},
        {"\xA4\xA4", "a", 2, -1},  // Big5 sorts before ASCII
        {"a", "\xA4\xA4", 1, 1},
        {"\xB3\x5C", "\xB3\x5D", 2, -1},
        {"\xA4\xA4", "\xA4\xA3", 2, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(StrNCompare(c.a, c.b, c.n), c.want) << c.a << " / " << c.b << " / " << c.n;

    // With no count, a match runs to the end of the first string. "abc" against "ab" gives 1
    // because 'c' meets the terminator, 0. A lone lead byte still compares, as -92.
    struct Prefix { const char* a; const char* b; int want; };
    const Prefix prefixes[] = {
        {"ab", "abc", 0}, {"abd", "abc", 1}, {"abc", "ab", 1}, {"", "abc", 0}, {"aa", "ab", -1},
        {"\xA4\xA4", "\xA4\xA4\xA4\xE5", 0}, {"\xA4", "a", -1},
    };
    for (const auto& c : prefixes) EXPECT_EQ(StrPrefixCompare(c.a, c.b), c.want) << c.a << " / " << c.b;
}

// Same limits as the byte version, but units order as unsigned: 0xFFFF against 0x0001 gives 1,
// where signed 16-bit values would give -1. So a Chinese character sorts after a letter here, the
// opposite of its Big5 bytes.
TEST(StrUtil, WideComparesUnsignedUnits) {
    struct Case { const WCHAR* a; const WCHAR* b; size_t n; int want; };
    const Case cases[] = {
        {u"ab", u"abc", 5, 0}, {u"abd", u"abc", 3, 1}, {u"abb", u"abc", 3, -1}, {u"abd", u"abc", 2, 0},
        {u"abc", u"ab", 3, 1}, {u"", u"x", 1, 0},
        {u"\u4E2D", u"a", 1, 1},          // a character above ASCII is larger
        {u"\uFFFF", u"\u0001", 1, 1},     // units are not signed
        {u"\u4E2D\u6587", u"\u4E2D\u6588", 2, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(WStrNCompare(c.a, c.b, c.n), c.want) << c.n;
}

TEST(StrUtil, WideLengths) {
    struct Case { const WCHAR* s; size_t units, big5Bytes; };
    const Case cases[] = {
        {u"", 0, 0},
        {u"ab", 2, 2},
        {u"\u4E2D\u6587\u5B57ab", 5, 8},  // three characters and two letters
        {u"\u00FF", 1, 1},                // 255 is still one byte
        {u"\u0100", 1, 2},
        {u"\u3105\u02CA", 2, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WStrLen(c.s), c.units) << c.units;
        // The byte length goes by each unit's value, one byte up to 0xFF and two from 0x100: 3 x 2
        // + 2 = 8 for the mixed text. Neither length counts the terminator.
        EXPECT_EQ(WStrByteLen(c.s), c.big5Bytes) << c.units;
    }
}

TEST(StrUtil, CopyChopAndSkip) {
    WCHAR buf[8];
    std::fill(std::begin(buf), std::end(buf), u'x');
    WStrCopy(buf, u"ab");
    // Both strings take an explicit length of 4, as the embedded zero would otherwise end the
    // literal at "ab".
    EXPECT_EQ(std::u16string(buf, 4), std::u16string(u"ab\0x", 4));  // the terminator, nothing beyond
    WStrCopy(buf, u"");
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], u'b');

    struct Chop { const WCHAR* in; const WCHAR* out; };
    const Chop chops[] = {
        {u"ab\n", u"ab"}, {u"ab\r\n", u"ab\r"}, {u"ab", u"ab"}, {u"", u""}, {u"\n\n", u"\n"}, {u"\na", u"\na"},
    };
    for (const auto& c : chops) {
        std::u16string s(c.in);
        s.push_back(0);
        WStrChopNewline(s.data());
        // Read back through c_str(), because the chop works in place and s.size() does not change
        // with it.
        EXPECT_EQ(std::u16string(s.c_str()), c.out) << std::u16string(c.in).size();
    }

    const WCHAR* text = u"  \tab";
    EXPECT_EQ(WStrSkipBlanks(text), text + 2);  // spaces only, not tabs
    EXPECT_EQ(WStrSkipBlanks(u"ab")[0], u'a');
    const WCHAR* blanks = u"   ";
    EXPECT_EQ(WStrSkipBlanks(blanks), blanks + 3);

    unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    // Bytes 0 and 5 are guards on either side of the four cleared.
    ZeroBytes(bytes + 1, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 6), std::string("\1\0\0\0\0\6", 6));
    ZeroBytes(bytes, 0);
    EXPECT_EQ(bytes[0], 1);
}

TEST(StrUtil, ReplaceExtensionOfTheFileNameOnly) {
    struct Case { const WCHAR* path; const WCHAR* ext; const WCHAR* want; };
    const Case cases[] = {
        {u"USER.TXT", u"DIC", u"USER.DIC"},
        {u"\\a.b\\c.d.txt", u"wav", u"\\a.b\\c.d.wav"},  // only after the last dot
        {u"\\A.B\\USER", u"DIC", u"\\A.B\\USER.DIC"},    // a dot in a folder is no extension
        {u"C:/x.y/USER", u"DIC", u"C:/x.y/USER.DIC"},
        {u"USER", u"DIC", u"USER.DIC"},                   // no dot: the path is kept
        {u"name.", u"x", u"name.x"},
        {u"a.txt", u"", u"a."},
    };
    for (const auto& c : cases) {
        WCHAR out[64];
        ASSERT_TRUE(WStrReplaceExtension(out, std::size(out), c.path, c.ext)) << std::u16string(c.want).size();
        EXPECT_EQ(std::u16string(out), c.want);
    }
    // The result must fit with its terminator, or nothing is written.
    WCHAR small[9];
    std::fill(std::begin(small), std::end(small), u'x');
    EXPECT_TRUE(WStrReplaceExtension(small, 9, u"abc.txt", u"wave"));  // "abc.wave" and 0
    EXPECT_EQ(std::u16string(small), u"abc.wave");
    // Filled again so that the earlier success cannot pass for this result. Eight units hold
    // "abc.wave" but not its terminator: the call fails and leaves an empty string, with unit 1
    // untouched.
    std::fill(std::begin(small), std::end(small), u'x');
    EXPECT_FALSE(WStrReplaceExtension(small, 8, u"abc.txt", u"wave"));
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[1], u'x');
    EXPECT_FALSE(WStrReplaceExtension(small, 0, u"a", u"b"));
    EXPECT_EQ(small[1], u'x');
}

class FileSizeByName : public ce::testing::DeviceRoot {};

// A result of 0 stands for an empty file, a missing one and a folder alike, so it cannot tell a
// caller whether a file exists.
TEST_F(FileSizeByName, SizesOnlyFilesThatExist) {
    Put("Data/Sizes/ONE.BIN", std::string(1234, 'a'));
    Put("Data/Sizes/EMPTY.BIN", "");
    EXPECT_EQ(GetFileSizeByName(u"\\Data\\Sizes\\ONE.BIN"), 1234u);
    EXPECT_EQ(GetFileSizeByName(u"\\data\\sizes\\one.bin"), 1234u);  // the device ignores case
    EXPECT_EQ(GetFileSizeByName(u"\\Data\\Sizes\\EMPTY.BIN"), 0u);
    EXPECT_EQ(GetFileSizeByName(u"\\Data\\Sizes\\MISSING.BIN"), 0u);
    EXPECT_EQ(GetFileSizeByName(u"\\Data\\Sizes"), 0u);  // a folder has no size
    EXPECT_EQ(GetFileSizeByName(u"\\Data\\Other\\..\\Sizes\\ONE.BIN"), 0u);
    EXPECT_EQ(GetFileSizeByName(u""), 0u);
}

}  // namespace
