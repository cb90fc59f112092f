// Any bytes through the input-method text tools: every Big5 pair taken from
// the text must be range-checked against its table, and nothing may be
// written past the output buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ImeTables.h"

// Traps when a result breaks its limits, which the fuzzer reports as a crash; a normal return
// accepts the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talk;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Without a zero byte find returns npos and the whole input is kept.
    text = text.substr(0, text.find('\0'));
    // Only 64 entries, so many valid characters have an index past the table.
    static uint16_t codes[64];
    for (int i = 0; i < 64; ++i) codes[i] = uint16_t(0xA440 + i);
    CodeTable table{codes, 64, 64};
    static char slots[kSpellingSlots][6];
    SpellingTable spellings{slots};
    std::memcpy(slots[0], "ab", 3);
    char out[24];
    MapBig5Text(table, text.c_str(), out, sizeof out);
    MapGbText(table, text.c_str(), out, sizeof out);
    TextToCangjieKeys(text.c_str(), out, sizeof out);
    KeysToCangjieRadicals(text.c_str(), out, sizeof out);
    SpellText(spellings, text.c_str(), out, sizeof out);
    TextToKeys(spellings, text.c_str(), out, sizeof out);
    TextToQuickKeys(spellings, text.c_str(), out, sizeof out);
    // Every tool above ends its text in out, so a length of 24 or more means a missing terminator.
    if (std::strlen(out) >= sizeof out) __builtin_trap();
    // Room for 8 codes plus the closing zero.
    int letters[9];
    if (ParseLetterCodes(text.c_str(), letters, 8) > 8) __builtin_trap();
    // Stops before a single last byte, which has no partner.
    for (size_t i = 0; i + 1 < size; i += 2) {
        char p[8];
        SyllableToPinyin(uint16_t(data[i] | data[i + 1] << 8), p, sizeof p);
        int b = Big5Index(data[i], data[i + 1]), g = GbIndex(data[i], data[i + 1]);
        if (b >= kBig5Count || g >= kGbCount + 581) __builtin_trap();
        GetSpelling(spellings, uint16_t(data[i] << 8 | data[i + 1]));
        FullWidthToAscii(uint16_t(data[i] << 8 | data[i + 1]));
    }
    return 0;
}
