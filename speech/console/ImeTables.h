// Tools over input-method and code tables: Pinyin spellings of syllable
// codes, full-width forms, Cangjie radicals and keys, Big5 and GB2312
// indexes, and the readers of the table source files. Texts are Big5 byte
// strings (two bytes a character, lead byte first) or plain ASCII.
//
// Every index taken from outside data is checked against its table: a byte
// pair that is not a character of the code, or lies beyond the table, is
// left alone (copied, or given 0 / null), never used to reach past it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talk {

// ---- indexes --------------------------------------------------------------
inline constexpr int kBig5Count = 94 * 157;   // 0xA140 .. 0xFEFE
inline constexpr int kCommonCount = 5401;     // 0xA440 .. 0xC67E
inline constexpr int kGbCount = 87 * 94 - 581;
// -1 when the pair is not a Big5 character (lead 0xA1..0xFE, trail
// 0x40..0x7E or 0xA1..0xFE).
int Big5Index(uint8_t lead, uint8_t trail);
// From 0xA440; -1 below it or for no Big5 character.
int CommonIndex(uint8_t lead, uint8_t trail);
inline int CommonIndex(uint16_t code) { return CommonIndex(uint8_t(code >> 8), uint8_t(code)); }
// The Big5 code of a common-character index; 0 for a negative index.
uint16_t CommonToBig5(int index);
// -1 when the pair is not a GB2312 character (lead 0xA1..0xF7, trail 0xA1..0xFE).
int GbIndex(uint8_t lead, uint8_t trail);

// ---- spellings and forms ----------------------------------------------------
// Hanyu Pinyin of a 14-bit syllable code with its tone digit ("zhuang4").
// Writes "" and returns 0 for a code with no spelling (a final the medial
// does not take, a tone above 4); else the length. out holds size bytes.
int SyllableToPinyin(uint16_t code, char* out, size_t size);
// The Big5 code of a character's full-width form; 0xA1AF for anything else.
uint16_t AsciiToFullWidth(char ch);
// The ASCII character of a full-width Big5 code; 0 when it has none.
char FullWidthToAscii(uint16_t code);
// Codes of one or two capital letters (first * 27 + second, A = 1), -1 for a
// group of three or more; the list ends with 0 (out holds max + 1 values).
// Returns the number of codes.
int ParseLetterCodes(const char* text, int* out, int max);
// Cangjie: the key of a radical (0 for no radical), the radical (Big5) of a key letter (0 for none).
char CangjieRadicalToKey(uint16_t radical);
uint16_t KeyToCangjieRadical(char letter);
// out holds size bytes; the result is always terminated.
void TextToCangjieKeys(const char* big5, char* out, size_t size);
void KeysToCangjieRadicals(const char* letters, char* out, size_t size);

// ---- mapping tables -----------------------------------------------------------
// 16-bit codes by Big5 index or GB2312 index, read from a source file of
// lines of blank-separated hexadecimal codes (0x optional), one line a slot.
struct CodeTable {
    uint16_t* codes = nullptr;
    int capacity = 0;
    int count = 0;  // slots read
};
struct CodeTablePair {
    CodeTable first, second;
};
// Lines read, -1 when the file does not open. Reading stops at capacity.
int LoadMappingFirst(CodeTablePair& pair, const char16_t* path);
int LoadMappingSecond(CodeTable& table, const char16_t* path);
int LoadMappingPairs(CodeTablePair& pair, const char16_t* path);
// Copies text, replacing each two-byte character by its table entry (a
// character outside the table or with entry 0 stays as it is; a lead byte
// without its trail byte at the end is dropped). out holds size bytes.
void MapBig5Text(const CodeTable& table, const char* text, char* out, size_t size);
void MapGbText(const CodeTable& table, const char* text, char* out, size_t size);

// ---- phonetic definitions and frequencies -------------------------------------
inline constexpr int kKeyedCapacity = 32000;
struct KeyedTable {
    uint8_t (*keys)[6] = nullptr;
    uint16_t* words = nullptr;   // definitions: class in the low 4 bits; frequency report: frequency
    uint16_t* seconds = nullptr;  // frequency report only
    int count = 0;
};
void FreeKeyedTable(KeyedTable& table);
// Count; -1 no memory, -2 not opened, -3 a bad class letter ("Define Error!\n").
int LoadPhoneticDefinitions(KeyedTable& table, const char16_t* path);
int FindKey(const KeyedTable& table, const char* key);
// "v23-frq.rpt" in folder (empty: the current folder). Count; -1 no memory, -2 not opened.
int LoadFrequencyReport(KeyedTable& table, const char16_t* folder);
void FreeFrequencyReport(KeyedTable& table);
void DumpFrequencies(const KeyedTable& table);
int GetFrequency(const KeyedTable& table, const char* key);
int GetScaledSecond(const KeyedTable& table, const char* key, int scale);

// ---- code spellings and Cangjie keys ---------------------------------------------
inline constexpr int kSpellingSlots = 14000;
struct SpellingTable {
    char (*slots)[6] = nullptr;
};
void FreeSpellingTable(SpellingTable& table);
// Lines "spelling character" / "character spelling". Spellings stored;
// -1 no memory, -2 not opened.
int LoadCodeSpellings(SpellingTable& table, const char16_t* path);
int LoadCharacterCodes(SpellingTable& table, const char16_t* path);
// The slot of a Big5 character, null outside the table.
const char* GetSpelling(const SpellingTable& table, uint16_t character);
void SpellText(const SpellingTable& table, const char* text, char* out, size_t size);
void TextToKeys(const SpellingTable& table, const char* text, char* out, size_t size);
void TextToQuickKeys(const SpellingTable& table, const char* text, char* out, size_t size);

struct CangjieTable {
    char (*keys)[2] = nullptr;  // kCommonCount slots
};
void FreeCangjieTable(CangjieTable& table);
// Characters stored; -1 no memory, -2 not opened.
int LoadCangjieTable(CangjieTable& table, const char16_t* path);

}  // namespace talk
