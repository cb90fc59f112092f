// Layout of the speech table files where the engine's own format leaves a
// choice: the table maker (tools/speechmaker) and the loader share this file.
// Every field is little-endian and read or written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talk::tables {

// Stamps: "S2P.TAB" repeats the three others' stamps so that a mixed set of
// tables is refused at install.
inline constexpr uint32_t kStampCamn = 0x4E4D4143;  // "CAMN"
inline constexpr uint32_t kStampB2p = 0x31503242;   // "B2P1"
inline constexpr uint32_t kStampEnv = 0x31564E45;   // "ENV1"

// The reading table covers every Big5 cell from A140 to F9FE.
inline constexpr uint16_t kBaseChar = 0xA140;
inline constexpr uint16_t kCellCount = 13973;

// Reading table words: a reference to the reading list is
// ((count + 2) << 12) | list index.
inline constexpr uint16_t MakeReadingRef(unsigned count, unsigned listIndex) {
    return static_cast<uint16_t>(((count + 2) << 12) | (listIndex & 0x0FFF));
}
inline constexpr unsigned kMaxListIndex = 0x0FFF;

// Lexicon sections: words of 1 to 4 characters.
inline constexpr int kRecordSize[4] = {4, 7, 9, 11};
inline constexpr size_t BucketTableBytes(unsigned cells) { return 2u * ((cells + 15u) / 8u); }

// Word record.
//   bytes 0-1: bits 0-3 extra-data index (15: none), bits 4-8 reading index of
//              the first character, bits 9-15 weight B
//   byte 2   : weight A
//   byte 3   : bits 1-3 the first character's place in its bucket (cell % 8)
//   bytes 4..: reading code of every further character (16 bits each)
//   last byte of a word of 2-4 characters: its semantic class (0: default)
inline constexpr unsigned kNoExtra = 15;
struct WordRecord {
    unsigned extra = kNoExtra;
    unsigned readingIndex = 0;
    unsigned weightB = 8;
    unsigned weightA = 0;
    unsigned bucketPos = 0;
    uint16_t codes[3] = {0, 0, 0};  // reading codes of characters 2..n
    unsigned semClass = 0;
};

inline void PutU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutU32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void EncodeWordRecord(const WordRecord& w, int chars, uint8_t* out) {
    std::memset(out, 0, size_t(kRecordSize[chars - 1]));
    PutU16(out, uint16_t((w.extra & 15) | ((w.readingIndex & 31) << 4) | ((w.weightB & 127) << 9)));
    out[2] = uint8_t(w.weightA);
    out[3] = uint8_t((w.bucketPos & 7) << 1);
    for (int i = 1; i < chars; ++i) PutU16(out + 4 + 2 * (i - 1), w.codes[i - 1]);
    if (chars > 1) out[kRecordSize[chars - 1] - 1] = uint8_t(w.semClass);
}

inline WordRecord DecodeWordRecord(const uint8_t* in, int chars) {
    WordRecord w;
    uint16_t w0 = GetU16(in);
    w.extra = w0 & 15;
    w.readingIndex = (w0 >> 4) & 31;
    w.weightB = w0 >> 9;
    w.weightA = in[2];
    w.bucketPos = (in[3] >> 1) & 7;
    for (int i = 1; i < chars; ++i) w.codes[i - 1] = GetU16(in + 4 + 2 * (i - 1));
    w.semClass = chars > 1 ? in[kRecordSize[chars - 1] - 1] : 0;
    return w;
}

// Extra data: a directory of 15 uint32 offsets (relative to the start of the
// extra data; 0xFFFFFFFF unused) named by a record's 4-bit extra index, then
// the entries: class byte, prosody count byte, prosody entries, rule block.
inline constexpr unsigned kExtraDirEntries = 15;
inline constexpr unsigned kExtraDirBytes = kExtraDirEntries * 4;

// Semantic tree ("CAMN.TAB"): node numbers and the header bytes naming them.
enum ClassNode : uint8_t {
    kClassRoot = 0,
    kClassLetters = 1,
    kClassDefault = 2,
    kClassNumeral = 3,
    kClassNumber = 4,
    kClassMeasure = 5,
    kClassMultiMeasure = 6,
    kClassQuantity = 7,
};
inline constexpr uint8_t kCamnParents[7] = {0, 0, 0, 3, 0, 5, 0};  // parents of nodes 1..7
inline constexpr int kHdrLetters = 1, kHdrDefault = 2, kHdrNumber = 4, kHdrMultiMeasure = 5,
                     kHdrNumeral = 9, kHdrMeasure = 10, kHdrQuantity = 11;

}  // namespace talk::tables
