// The 14-bit syllable code, its Zhuyin spelling and the unit key.
//   code = initial << 9 | medial << 7 | final << 3 | tone
#pragma once

#include <cstddef>
#include <cstdint>

namespace talk {

inline int CodeInitial(uint16_t c) { return (c >> 9) & 31; }
inline int CodeMedial(uint16_t c) { return (c >> 7) & 3; }
inline int CodeFinal(uint16_t c) { return (c >> 3) & 15; }
inline int CodeTone(uint16_t c) { return c & 7; }
inline uint16_t MakeCode(int ini, int med, int fin, int tone) {
    return uint16_t((ini << 9) | (med << 7) | (fin << 3) | tone);
}
inline constexpr uint16_t kSymbolCode = 0x2E00;  // initial 23: not a syllable

// The code names a toned syllable that Mandarin has and the voice can hold:
// the tables and the unit index hold nothing else. An initial alone is a
// syllable only for the sibilants and ㄖ (ㄓ ... ㄙ); a medial joins only
// some finals (no ㄩㄚ, no ㄨㄝ, ...).
inline constexpr bool IsSpokenSyllable(uint16_t c) {
    if (c >> 14) return false;
    int ini = CodeInitial(c), med = CodeMedial(c), fin = CodeFinal(c), tone = CodeTone(c);
    if (ini == 22) ini = 0;
    if (ini > 21 || fin > 13 || tone > 4) return false;
    // Finals each medial takes, one bit per final (bit 0: none).
    constexpr unsigned kFinalsOf[4] = {0x3FFE, 0x1FB7, 0x1E67, 0x1611};
    if (!(kFinalsOf[med] >> fin & 1u)) return ini >= 15 && med == 0 && fin == 0;
    return true;
}

// Parses Big5 Zhuyin text into codes, zero-terminated: `codes` holds max + 1
// entries; codes beyond `max` are dropped. Returns the number stored.
int ParseZhuyin(const char* text, uint16_t* codes, int max);
// Zhuyin text with tone marks; `max` codes at most; out holds outSize bytes.
void FormatZhuyin(const uint16_t* codes, char* out, size_t outSize, int max);
void FormatZhuyinInitials(const uint16_t* codes, char* out, size_t outSize, int max);
// Five key bytes and a terminator.
void MakeUnitKey(uint16_t code, char key[6]);

}  // namespace talk
