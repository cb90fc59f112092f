// Key rectangles and key faces of the two soft keyboards of the text-entry
// page. The keyword screen hit-tests and highlights these rectangles, and the
// artwork maker draws the key faces of IDB_PHONETIC and IDB_ENGLISH into the
// very same rectangles, so both read this one table.
//
// Rectangles are screen pixels, right and bottom exclusive.
#pragma once

#include <array>

namespace softkbd {

struct KeyRect {
    int left, top, right, bottom;
};

inline constexpr int kKeyWidth = 36;
inline constexpr int kKeyHeight = 30;
inline constexpr int kWideKeyWidth = 74;

inline constexpr int kZhuyinKeyCount = 55;
inline constexpr int kEnglishKeyCount = 49;

// Zhuyin keyboard: sign keys 0-40, function keys 41-46 along the bottom,
// candidate page keys 47 and 48, candidate cells 49-54.
inline constexpr int kZhuyinBack = 41;
inline constexpr int kZhuyinSearch = 42;
inline constexpr int kZhuyinBackspace = 43;
inline constexpr int kZhuyinHandwriting = 44;
inline constexpr int kZhuyinFirstToneSpace = 45;
inline constexpr int kZhuyinSwitch = 46;
inline constexpr int kZhuyinPageBack = 47;
inline constexpr int kZhuyinPageForward = 48;
inline constexpr int kZhuyinFirstCandidate = 49;
inline constexpr int kCandidateCells = 6;

// English keyboard: digits 0-9, letters 10-35, punctuation 36-42, function
// keys 43-48.
inline constexpr int kEnglishBack = 43;
inline constexpr int kEnglishSearch = 44;
inline constexpr int kEnglishBackspace = 45;
inline constexpr int kEnglishHandwriting = 46;
inline constexpr int kEnglishSpace = 47;
inline constexpr int kEnglishSwitch = 48;

inline constexpr KeyRect kCompositionRect{13, 44, 163, 74};
inline constexpr KeyRect kLabelRect{13, 6, 123, 36};

namespace detail {

constexpr KeyRect Key(int x, int y, int w = kKeyWidth) { return KeyRect{x, y, x + w, y + kKeyHeight}; }

constexpr std::array<KeyRect, kZhuyinKeyCount> MakeZhuyin() {
    std::array<KeyRect, kZhuyinKeyCount> keys{};
    // Twelve columns of sign keys, each filled from the top row down.
    constexpr int firstOfColumn[13] = {0, 4, 8, 11, 14, 18, 21, 24, 28, 32, 36, 37, 41};
    constexpr int rowTop[4] = {76, 108, 140, 172};
    for (int c = 0; c < 12; ++c)
        for (int k = firstOfColumn[c]; k < firstOfColumn[c + 1]; ++k)
            keys[k] = Key(13 + 38 * c, rowTop[k - firstOfColumn[c]]);
    for (int i = 0; i < 6; ++i) keys[41 + i] = KeyRect{13 + 76 * i, 204, 13 + 76 * i + kWideKeyWidth, 234};
    keys[47] = KeyRect{393, 44, 429, 74};
    keys[48] = KeyRect{431, 44, 467, 74};
    for (int i = 0; i < kCandidateCells; ++i) keys[49 + i] = Key(165 + 38 * i, 44);
    return keys;
}

constexpr std::array<KeyRect, kEnglishKeyCount> MakeEnglish() {
    std::array<KeyRect, kEnglishKeyCount> keys{};
    constexpr int rowTop[4] = {75, 107, 139, 171};
    for (int k = 0; k < 36; ++k) keys[k] = Key(13 + 38 * (k % 10), rowTop[k / 10]);
    constexpr int punctX[7] = {393, 393, 393, 393, 355, 317, 279};
    constexpr int punctY[7] = {75, 107, 139, 171, 171, 171, 171};
    for (int i = 0; i < 7; ++i) keys[36 + i] = Key(punctX[i], punctY[i]);
    for (int i = 0; i < 6; ++i) keys[43 + i] = KeyRect{13 + 76 * i, 204, 13 + 76 * i + kWideKeyWidth, 234};
    return keys;
}

}  // namespace detail

inline constexpr std::array<KeyRect, kZhuyinKeyCount> kZhuyinKeys = detail::MakeZhuyin();
inline constexpr std::array<KeyRect, kEnglishKeyCount> kEnglishKeys = detail::MakeEnglish();

// The sign each Zhuyin sign key enters: initials 0-20, medials 21-23,
// finals 24-36, tones 37-40 (neutral, second, third, fourth).
inline constexpr char16_t kZhuyinSigns[41] = {
    u'\u3105', u'\u3106', u'\u3107', u'\u3108', u'\u3109', u'\u310A', u'\u310B', u'\u310C', u'\u310D',
    u'\u310E', u'\u310F', u'\u3110', u'\u3111', u'\u3112', u'\u3113', u'\u3114', u'\u3115', u'\u3116',
    u'\u3117', u'\u3118', u'\u3119', u'\u3127', u'\u3128', u'\u3129', u'\u311A', u'\u311B', u'\u311C',
    u'\u311D', u'\u311E', u'\u311F', u'\u3120', u'\u3121', u'\u3122', u'\u3123', u'\u3124', u'\u3125',
    u'\u3126', u'\u02D9', u'\u02CA', u'\u02C7', u'\u02CB'};

// What the English keys 0-42 enter.
inline constexpr char16_t kEnglishChars[43] = {
    u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'0', u'A', u'B', u'C', u'D', u'E',
    u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O', u'P', u'Q', u'R', u'S', u'T',
    u'U', u'V', u'W', u'X', u'Y', u'Z', u',', u'-', u':', u'?', u'!', u']', u'['};

// Faces of the function keys as the pictures show them. The search key
// reads "確定" because the same picture serves the keyword search (search)
// and the user point editor (save).
inline constexpr const char16_t* kZhuyinFunctionFaces[6] = {u"返回", u"確定", u"倒退", u"手寫", u"空白/一聲", u"英數"};
inline constexpr const char16_t* kEnglishFunctionFaces[6] = {u"返回", u"確定", u"倒退", u"手寫", u"空白", u"注音"};

}  // namespace softkbd
