/*
 * Turns Big5 Zhuyin text into 14-bit syllable codes and back, and spells a code as a
 * five-character unit key. Parsing classifies one sign at a time and collects initial, medial and
 * final until a tone mark, a blank, the end or a sign out of order closes the syllable. Formatting
 * writes the signs of each code in that same order, so its output can be parsed again.
 */
#include "SyllableCodec.h"

#include <cstring>

namespace talk {
namespace {

// The order of the values is used: ParseZhuyin takes a sign whose kind is not above the last one
// as the start of a new syllable.
enum Kind { kNone = 0, kInitial = 1, kMedial = 2, kFinal = 3, kTone = 4, kBlank = 5 };

// bytes is how far the scan moves on; it is 0 at the terminator alone, which ends the parse.
struct Sign {
    Kind kind;
    int value;
    int bytes;
};

Sign Classify(const unsigned char* p) {
    if (*p == 0) return {kNone, 0, 0};
    if (*p == ' ') return {kBlank, 0, 1};
    if (p[0] == 0xA1 && p[1] == 0x40) return {kBlank, 0, 2};
    if (p[0] != 0xA3 || p[1] == 0) return {kNone, 0, p[1] ? 2 : 1};
    int t = p[1];
    if (t >= 0x74 && t <= 0x7E) return {kInitial, t - 0x74 + 1, 2};
    // Big5 trail bytes jump from 7E to A1, so the 21 initials lie in two runs: 1-11 up to 7E,
    // 12-21 from A1.
    if (t >= 0xA1 && t <= 0xAA) return {kInitial, t - 0xA1 + 12, 2};
    if (t >= 0xAB && t <= 0xB7) return {kFinal, t - 0xAB + 1, 2};
    if (t >= 0xB8 && t <= 0xBA) return {kMedial, t - 0xB8 + 1, 2};
    switch (t) {
        // Tones count from 0 for the first tone; the neutral dot stands before the others in Big5
        // but is number 4.
        case 0xBC: return {kTone, 0, 2};
        case 0xBD: return {kTone, 1, 2};
        case 0xBE: return {kTone, 2, 2};
        case 0xBF: return {kTone, 3, 2};
        case 0xBB: return {kTone, 4, 2};
        default: return {kNone, 0, 2};
    }
}

const char* InitialSign(int i) {
    static char buf[23][3];
    if (i < 1 || i > 21) return "";
    int t = i <= 11 ? 0x74 + i - 1 : 0xA1 + i - 12;
    buf[i][0] = char(0xA3), buf[i][1] = char(t), buf[i][2] = 0;
    return buf[i];
}
const char* MedialSign(int m) {
    static const char* s[] = {"", "\xA3\xB8", "\xA3\xB9", "\xA3\xBA"};
    return m >= 1 && m <= 3 ? s[m] : "";
}
const char* FinalSign(int f) {
    static char buf[14][3];
    if (f < 1 || f > 13) return "";
    buf[f][0] = char(0xA3), buf[f][1] = char(0xAB + f - 1), buf[f][2] = 0;
    return buf[f];
}
const char* ToneSign(int t) {
    // The first tone is written as two blanks, which ParseZhuyin reads back as tone 0. Trimmed at
    // the end of the text they are not missed, as the end closes a syllable with tone 0 too.
    static const char* s[] = {"  ", "\xA3\xBD", "\xA3\xBE", "\xA3\xBF", "\xA3\xBB"};
    return t >= 0 && t <= 4 ? s[t] : "  ";
}

void Append(char* out, size_t size, size_t& len, const char* s) {
    while (*s && len + 1 < size) out[len++] = *s++;
    out[len] = 0;
}

void TrimSpaces(char* out, size_t& len) {
    while (len > 0 && out[len - 1] == ' ') out[--len] = 0;
}

}  // namespace

int ParseZhuyin(const char* text, uint16_t* codes, int max) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int n = 0;
    int ini = 0, med = 0, fin = 0;
    Kind last = kNone;
    // Parts are cleared even when codes is full, so surplus syllables are parsed and dropped. A
    // tone mark with no parts before it stores nothing.
    auto emit = [&](int tone) {
        if ((ini || med || fin) && n < max) codes[n++] = MakeCode(ini, med, fin, tone);
        ini = med = fin = 0;
        last = kNone;
    };
    while (true) {
        Sign s = Classify(p);
        bool empty = !(ini || med || fin);
        if (s.kind == kNone && s.bytes == 0) {
            if (!empty) emit(0);
            break;
        }
        if (s.kind == kBlank) {
            if (!empty) emit(0);
            p += s.bytes;
            continue;
        }
        if (s.kind == kNone) {  // not a sign: skip it
            p += s.bytes;
            continue;
        }
        // A sign whose kind is not above the one just stored starts a new syllable.
        if (s.kind != kTone && last != kNone && s.kind <= last) emit(0);
        // With ㄅㄚㄇㄚ the ㄇ (kind 1) follows a final (kind 3), so 0x0208 has just been stored and ㄇ
        // opens the next syllable, 0x0608.
        switch (s.kind) {
            case kInitial: ini = s.value; break;
            case kMedial: med = s.value; break;
            case kFinal: fin = s.value; break;
            case kTone: emit(s.value); p += s.bytes; continue;
            default: break;
        }
        last = s.kind;
        p += s.bytes;
    }
    codes[n] = 0;
    return n;
}

void FormatZhuyin(const uint16_t* codes, char* out, size_t outSize, int max) {
    if (outSize == 0) return;
    size_t len = 0;
    out[0] = 0;
    for (int i = 0; i < max && codes[i]; ++i) {
        uint16_t c = codes[i];
        Append(out, outSize, len, InitialSign(CodeInitial(c)));
        Append(out, outSize, len, MedialSign(CodeMedial(c)));
        Append(out, outSize, len, FinalSign(CodeFinal(c)));
        Append(out, outSize, len, ToneSign(CodeTone(c)));
    }
    TrimSpaces(out, len);
}

void FormatZhuyinInitials(const uint16_t* codes, char* out, size_t outSize, int max) {
    if (outSize == 0) return;
    size_t len = 0;
    out[0] = 0;
    for (int i = 0; i < max && codes[i]; ++i) {
        uint16_t c = codes[i];
        // One sign per syllable: the first that exists. Initials 22 and 23 have no sign, so the
        // medial or final stands in.
        if (CodeInitial(c) >= 1 && CodeInitial(c) <= 21) Append(out, outSize, len, InitialSign(CodeInitial(c)));
        else if (CodeMedial(c)) Append(out, outSize, len, MedialSign(CodeMedial(c)));
        else if (CodeFinal(c)) Append(out, outSize, len, FinalSign(CodeFinal(c)));
    }
    TrimSpaces(out, len);
}

// Absent parts stay '@'. Code 0x060A (initial 3, final 1, tone 2) gives "2@o3f".
void MakeUnitKey(uint16_t code, char key[6]) {
    static const char kInitials[] = "@0123456789abcdefghijk@";
    std::memcpy(key, "@@@@@", 6);
    int ini = CodeInitial(code), med = CodeMedial(code), fin = CodeFinal(code), tone = CodeTone(code);
    key[0] = ini < 23 ? kInitials[ini] : '@';
    if (med) key[1] = char('k' + med);
    // 'n' + 13 would leave the letters, so the last final gets '#'.
    if (fin) key[2] = fin == 13 ? '#' : char('n' + fin);
    key[3] = tone <= 4 ? "12340"[tone] : '@';
    key[4] = 'f';
    key[5] = 0;
}

}  // namespace talk
