/*
 * Rewrites a Big5 sentence so that numbers become numeral characters and ASCII punctuation becomes
 * wide marks, while runs that look like telephone or account numbers keep their digits.
 * NormalizeText makes two passes: the first folds full-width digits, minus and brackets to ASCII,
 * the second walks that result and builds the output. For a run read as a quantity it calls
 * ReadNumber, which cuts the digits into groups of four and has ReadDigitGroup word each one. The
 * numerals come from one shared table addressed by fixed positions.
 */
#include "TextNormalizer.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "SyllableCodec.h"
#include "base/ce_text.h"

namespace talk {
namespace {

// The order matters because callers compute indices: 9 + k gives 十 百 千 (10 to 12), 12 + group
// gives 萬 to 紫 (13 to 18), and 點 is 19.
const std::vector<std::string>& NumeralTable() {
    static const std::vector<std::string> t = [] {
        const char* u8[46] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百", "千", "萬",
                              "億", "兆", "京", "垓", "紫", "點", "０", "１", "２", "３", "４", "５", "６", "７",
                              "８", "９", "兩", "‧", "．", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖",
                              "拾", "佰", "仟", "○"};
        std::vector<std::string> v;
        for (const char* s : u8) v.push_back(ce::ToBig5(ce::FromUtf8(s)));
        return v;
    }();
    return t;
}

std::string B5(const char* utf8) { return ce::ToBig5(ce::FromUtf8(utf8)); }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct Out {
    std::string s;
    // Takes the whole piece or nothing, so the limit cannot cut a two-byte character in half.
    bool Put(const std::string& x) {
        if (s.size() + x.size() > kNormalizedMax) return false;
        s += x;
        return true;
    }
};

}  // namespace

const std::string& Numeral(int i) { return NumeralTable()[size_t(i)]; }

int NumeralIndexOf(uint8_t lead, uint8_t trail) {
    const auto& t = NumeralTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].size() == 2 && uint8_t(t[i][0]) == lead && uint8_t(t[i][1]) == trail) return int(i);
    return -1;
}

// For "1005" the parts are 五, 零, 千, 一, which reversed read 一千零五. Leading zeros add nothing here,
// and a group of zeros returns an empty string; ReadNumber relies on both.
std::string ReadDigitGroup(const char* d, int n) {
    // Built from the right: digit, then its place; zeros between digits give one 零.
    std::vector<std::string> parts;
    bool pendingZero = false, any = false;
    for (int k = 0; k < n; ++k) {
        int digit = d[n - 1 - k] - '0';
        if (digit == 0) {
            // Zeros at the right end come before any non-zero digit, so 1200 gives 一千二百 without a
            // 零.
            if (any) pendingZero = true;
            continue;
        }
        if (pendingZero) parts.push_back(Numeral(0));
        pendingZero = false;
        if (k > 0) parts.push_back(Numeral(9 + k));  // 十 百 千
        parts.push_back(Numeral(digit));
        any = true;
    }
    std::string s;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) s += *it;
    return s;
}

std::string ReadNumber(const std::string& in, size_t room) {
    Out out;
    size_t i = 0;
    if (i < in.size() && (in[i] == '+' || in[i] == '-')) {
        out.Put(B5(in[i] == '+' ? "正" : "負"));
        ++i;
    }
    int zeros = 0;
    while (i < in.size() && in[i] == '0') ++zeros, ++i;
    std::string digits;
    for (; i < in.size() && in[i] != '.'; ++i)
        if (IsDigit(in[i])) digits += in[i];
    size_t written = out.s.size();
    // 28 digits make seven groups, and the first of them takes unit 12 + 6 = 18, the last one in
    // the table.
    if (digits.size() > 28) {
        // Beyond the last group unit: digit by digit.
        for (char c : digits) out.Put(Numeral(c - '0'));
    } else if (!digits.empty()) {
        size_t n = digits.size();
        // The first group holds the odd digits so that the others have four: "12345" splits into 1
        // and 2345 with groupsLeft 1, giving 一, 萬, then 二千三百四十五.
        size_t first = n % 4 ? n % 4 : 4;
        size_t groupsLeft = (n - first) / 4;
        size_t pos = 0;
        bool firstGroup = true;
        while (pos < n) {
            size_t len = firstGroup ? first : 4;
            std::string text = ReadDigitGroup(digits.c_str() + pos, int(len));
            // ReadDigitGroup drops leading zeros, so the gap between groups is voiced here: 10005
            // gives 一萬零五.
            if (!firstGroup && digits[pos] == '0' && !text.empty() && !out.Put(Numeral(0))) break;
            // A number that starts with 一十 loses the two bytes of 一: 12 reads 十二, and 100000 reads
            // 十萬.
            if (firstGroup && text.compare(0, 4, Numeral(1) + Numeral(10)) == 0) text.erase(0, 2);
            if (!out.Put(text)) break;
            pos += len;
            // An empty group gets no unit, so 100000000 is 一億 with no 萬 after it.
            if (pos < n && !text.empty() && !out.Put(Numeral(12 + int(groupsLeft)))) break;
            if (groupsLeft) --groupsLeft;
            firstGroup = false;
        }
    }
    // With nothing written after the sign, the skipped zeros collapse to one 零: "000" gives 零 and
    // "0.5" gives 零點五.
    if (out.s.size() == written && zeros > 0) out.Put(Numeral(0));
    if (i < in.size() && in[i] == '.') {
        out.Put(Numeral(19));  // 點
        for (++i; i < in.size(); ++i)
            if (IsDigit(in[i]) && !out.Put(Numeral(in[i] - '0'))) break;
    }
    // Rounding room down to an even count keeps the cut between two-byte characters.
    if (out.s.size() > room) out.s.resize(room & ~size_t(1));
    return out.s;
}

std::string NormalizeText(const std::string& src, CodeOverrideList& overrides) {
    // First pass: full-width digits, minus and brackets next to digits.
    static const std::string kOpen = B5("（"), kClose = B5("）");
    std::string t;
    bool afterDigit = false;
    for (size_t i = 0; i < src.size();) {
        uint8_t c = uint8_t(src[i]);
        if (c >= 0x80 && i + 1 < src.size()) {
            uint8_t d = uint8_t(src[i + 1]);
            if (c == 0xA2 && d >= 0xAF && d <= 0xB8) {
                t += char('0' + d - 0xAF);
                afterDigit = true;
            } else if (c == 0xA1 && d == 0xD0) {
                t += '-';
            } else if (src.compare(i, 2, kOpen) == 0 &&
                       i + 2 < src.size() && (IsDigit(src[i + 2]) ||
                       (uint8_t(src[i + 2]) == 0xA2 && i + 3 < src.size() && uint8_t(src[i + 3]) >= 0xAF &&
                        uint8_t(src[i + 3]) <= 0xB8))) {
                // The bracket is folded only before a digit, in either width; otherwise it stays a
                // Big5 character and is copied through by the second pass.
                t += '(';
            } else if (src.compare(i, 2, kClose) == 0 && afterDigit) {
                t += ')';
            } else {
                t.append(src, i, 2);
                afterDigit = false;
            }
            i += 2;
            continue;
        }
        if (c >= 0x80) break;  // lone lead byte at the end
        t += char(c);
        afterDigit = IsDigit(c);
        ++i;
    }

    static const std::string kDian = B5("電"), kHua = B5("話"), kZhang = B5("帳"), kHao = B5("號"),
                             kYuan = B5("元"), kGong = B5("公"), kXi = B5("西"), kZhuan = B5("轉");
    Out out;
    // True lets the next run be read as a quantity; false makes it copy its digits. The state
    // lasts across ASCII characters, and a two-byte character restores it to true only once
    // counter shows that a run has been copied.
    bool asNumber = true;
    int counter = 0;
    std::string prevChar;
    const size_t n = t.size();
    for (size_t i = 0; i < n && out.s.size() <= kNormalizedMax - 1;) {
        uint8_t c = uint8_t(t[i]);
        if (c >= 0x80 && i + 1 < n) {
            std::string ch = t.substr(i, 2);
            std::string next = i + 3 < n ? t.substr(i + 2, 2) : std::string();
            if ((ch == kDian && next == kHua) || (ch == kZhang && next == kHao) ||
                (ch == kYuan && (prevChar == kGong || prevChar == kXi))) {
                asNumber = false;
                counter = 0;
            }
            // Keeps an extension in digits too: in 電話12345678轉123 the 轉 clears counter before the
            // test below could switch back to quantities.
            if (ch == kZhuan && counter > 0) {
                asNumber = false;
                counter = 0;
            }
            if (!out.Put(ch)) break;
            prevChar = ch;
            i += 2;
            // Inline reading: 字P=ㄅㄚˋ/
            if (i + 3 < n && t[i] == 'P' && t[i + 1] == '=' && uint8_t(t[i + 2]) == 0xA3) {
                size_t j = i + 2;
                while (j + 1 < n && uint8_t(t[j]) == 0xA3) j += 2;
                // Without the closing slash no override is added, but the P= and the signs are
                // still skipped. With it, i stops on the slash, which the ASCII branch drops.
                if (j < n && t[j] == '/') {
                    std::string signs = t.substr(i + 2, j - i - 2);
                    uint16_t codes[8];
                    if (ParseZhuyin(signs.c_str(), codes, 7) > 0)
                        overrides.Add(int(out.s.size() / 2) - 1, codes[0]);
                }
                i = j;
            }
            if (counter) {
                asNumber = true;
                counter = 0;
            }
            continue;
        }
        if (c >= 0x80) break;
        // ASCII
        if (c == '$') asNumber = true;
        if ((c == 'T' || c == 't') && i + 2 < n && (t[i + 1] == 'E' || t[i + 1] == 'e') &&
            (t[i + 2] == 'L' || t[i + 2] == 'l'))
            asNumber = false;
        // Matches two or three characters in brackets. In "(02)23456789" both runs keep their
        // digits, as the closing bracket does not reset asNumber.
        if (c == '(' && i + 1 < n && IsDigit(t[i + 1]) &&
            ((i + 3 < n && t[i + 3] == ')') || (i + 4 < n && t[i + 4] == ')')))
            asNumber = false;
        // Matches two digits, a hyphen and seven digits, such as 02-2345678.
        if (IsDigit(c) && i + 9 < n && IsDigit(t[i + 1]) && t[i + 2] == '-') {
            bool phone = true;
            for (size_t k = 3; k < 10; ++k) phone = phone && IsDigit(t[i + k]);
            if (phone) asNumber = false;
        }
        // A hyphen after a copied digit is a separator, not a sign. Looking at the last output
        // byte works because Big5 trail bytes start at 0x40, above the ASCII digits.
        bool signed_ = (c == '-' || c == '+') && i + 1 < n && IsDigit(t[i + 1]) &&
                       (out.s.empty() || !IsDigit(out.s.back()));
        bool runStart = IsDigit(c) || signed_ || ((c == ',' || c == '.') && i + 1 < n && IsDigit(t[i + 1]) &&
                                                  i > 0 && IsDigit(t[i - 1]));
        if (runStart && (IsDigit(c) || signed_)) {
            size_t j = i + 1;
            while (j < n && (IsDigit(t[j]) || t[j] == ',' || t[j] == '.')) ++j;
            std::string run = t.substr(i, j - i);
            size_t next = j;
            bool colon = false;
            // A period ending the run is punctuation, not a decimal point; it is written below as
            // a wide colon, so "1." becomes "1：".
            if (run.back() == '.') { run.pop_back(); colon = true; }
            else if (run.back() == ',') run.pop_back();
            // Despite its name, true here selects the reading as a quantity; a letter right after
            // the run turns it off.
            bool digitsOnly = asNumber;
            if (next < n && IsLetter(t[next])) digitsOnly = false;
            std::string plain;
            for (char r : run)
                if (r != ',') plain += r;
            // The sign is not counted, so a single digit is copied as it is: 5 stays 5, while 15
            // becomes 十五.
            size_t numberBytes = plain.size() - (plain[0] == '-' || plain[0] == '+');
            if (digitsOnly && numberBytes > 1) {
                if (!out.Put(ReadNumber(plain, kNormalizedMax - out.s.size()))) break;
            } else {
                std::string copy = run;
                if (copy[0] == '+') copy.erase(0, 1);
                if (copy[0] == '-') { copy.erase(0, 1); if (!out.Put(B5("負"))) break; }
                if (!out.Put(copy)) break;
                ++counter;
            }
            i = next;
            if (colon) {
                if (!(i < n && t[i] == ':')) out.Put(B5("："));
            }
            continue;
        }
        static const char* kMarks = "?:.,!";
        static const char* kWide[] = {"？", "：", "。", "，", "！"};
        // The test on c matters because strchr also finds the terminating zero, whose index would
        // lie past the end of kWide.
        if (const char* m = c ? std::strchr(kMarks, c) : nullptr) {
            // Of a row of equal marks only the last is written. Other ASCII characters that reach
            // this point produce no output.
            if (!(i + 1 < n && uint8_t(t[i + 1]) == c)) out.Put(B5(kWide[m - kMarks]));
        }
        ++i;
    }
    return out.s;
}

}  // namespace talk
