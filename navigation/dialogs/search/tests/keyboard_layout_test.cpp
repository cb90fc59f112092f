// The key table that the page hit-tests and the artwork draws, recomputed
// here from the keyboards' own rules: the Zhuyin sign columns filled top
// down, the bottom rows of wide keys, the candidate row, the English rows of
// ten and the punctuation column, and what each key enters.
#include <gtest/gtest.h>

#include <string>

#include "keyboard_layout.h"

namespace {

using softkbd::KeyRect;

bool Same(const KeyRect& a, const KeyRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const KeyRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

KeyRect Small(int x, int y) { return KeyRect{x, y, x + 36, y + 30}; }
KeyRect Wide(int x) { return KeyRect{x, 204, x + 74, 234}; }

TEST(KeyboardLayout, ZhuyinKeysFollowTheColumnRules) {
    // Keys per column, left to right; each column starts at the top row.
    const int perColumn[12] = {4, 4, 3, 3, 4, 3, 3, 4, 4, 4, 1, 4};
    const int rowTop[4] = {76, 108, 140, 172};
    KeyRect want[55];
    int key = 0;
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < perColumn[c]; ++r) want[key++] = Small(13 + 38 * c, rowTop[r]);
    ASSERT_EQ(key, 41);
    const int bottomX[6] = {13, 89, 165, 241, 317, 393};
    for (int i = 0; i < 6; ++i) want[41 + i] = Wide(bottomX[i]);
    want[47] = KeyRect{393, 44, 429, 74};
    want[48] = KeyRect{431, 44, 467, 74};
    for (int i = 0; i < 6; ++i) want[49 + i] = KeyRect{165 + 38 * i, 44, 165 + 38 * i + 36, 74};

    ASSERT_EQ(softkbd::kZhuyinKeys.size(), 55u);
    for (int k = 0; k < 55; ++k)
        EXPECT_TRUE(Same(softkbd::kZhuyinKeys[size_t(k)], want[k]))
            << "key " << k << ": " << Show(softkbd::kZhuyinKeys[size_t(k)]) << ", rule " << Show(want[k]);
    EXPECT_TRUE(Same(softkbd::kCompositionRect, KeyRect{13, 44, 163, 74}));
    EXPECT_TRUE(Same(softkbd::kLabelRect, KeyRect{13, 6, 123, 36}));
}

TEST(KeyboardLayout, EnglishKeysFollowTheRowRules) {
    const int rowTop[4] = {75, 107, 139, 171};
    KeyRect want[49];
    for (int k = 0; k < 36; ++k) want[k] = Small(13 + 38 * (k % 10), rowTop[k / 10]);
    const int punct[7][2] = {{393, 75}, {393, 107}, {393, 139}, {393, 171}, {355, 171}, {317, 171}, {279, 171}};
    for (int i = 0; i < 7; ++i) want[36 + i] = Small(punct[i][0], punct[i][1]);
    const int bottomX[6] = {13, 89, 165, 241, 317, 393};
    for (int i = 0; i < 6; ++i) want[43 + i] = Wide(bottomX[i]);

    ASSERT_EQ(softkbd::kEnglishKeys.size(), 49u);
    for (int k = 0; k < 49; ++k)
        EXPECT_TRUE(Same(softkbd::kEnglishKeys[size_t(k)], want[k]))
            << "key " << k << ": " << Show(softkbd::kEnglishKeys[size_t(k)]) << ", rule " << Show(want[k]);
}

// Keys of one keyboard never share a pixel, so the hit test's index order
// never decides between two keys, and every key lies on the screen.
template <size_t N>
void ExpectDisjointOnScreen(const std::array<KeyRect, N>& keys, const char* name) {
    for (size_t a = 0; a < N; ++a) {
        const KeyRect& r = keys[a];
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 480 && r.bottom <= 234) << name << " " << a;
        for (size_t b = a + 1; b < N; ++b) {
            const KeyRect& s = keys[b];
            bool overlap = r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom;
            EXPECT_FALSE(overlap) << name << " keys " << a << " and " << b;
        }
    }
}

TEST(KeyboardLayout, KeysDoNotOverlap) {
    ExpectDisjointOnScreen(softkbd::kZhuyinKeys, "zhuyin");
    ExpectDisjointOnScreen(softkbd::kEnglishKeys, "english");
    // The composition box sits left of the candidate row.
    EXPECT_LE(softkbd::kCompositionRect.right, softkbd::kZhuyinKeys[49].left);
}

TEST(KeyboardLayout, WhatTheKeysEnter) {
    std::u16string signs(softkbd::kZhuyinSigns, 41);
    EXPECT_EQ(signs.substr(0, 21), u"ㄅㄆㄇㄈㄉㄊㄋㄌㄍㄎㄏㄐㄑㄒㄓㄔㄕㄖㄗㄘㄙ");
    EXPECT_EQ(signs.substr(21, 3), u"ㄧㄨㄩ");
    EXPECT_EQ(signs.substr(24, 13), u"ㄚㄛㄜㄝㄞㄟㄠㄡㄢㄣㄤㄥㄦ");
    EXPECT_EQ(signs.substr(37), u"˙ˊˇˋ");
    // Initials and finals are the runs of their code points.
    for (int k = 0; k < 21; ++k) EXPECT_EQ(signs[size_t(k)], char16_t(0x3105 + k));
    for (int k = 24; k < 37; ++k) EXPECT_EQ(signs[size_t(k)], char16_t(0x311A + k - 24));
    EXPECT_EQ(std::u16string(softkbd::kEnglishChars, 43), u"1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ,-:?!][");
}

}  // namespace
