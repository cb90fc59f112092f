// Sentence normalisation and the reading of numbers.
#pragma once

#include <cstdint>
#include <string>

namespace talk {

struct CodeOverride {
    uint8_t record;
    uint16_t code;
};
// Codes given inline in the text ("字P=ㄗˋ/"), applied after the analysis.
struct CodeOverrideList {
    static constexpr int kMax = 20;
    CodeOverride entries[kMax] = {};
    int16_t count = 0;
    bool Add(int record, uint16_t code) {
        if (count >= kMax || record < 0 || record > 255) return false;
        entries[count++] = {uint8_t(record), code};
        return true;
    }
    void Clear() { count = 0; }
};

inline constexpr size_t kNormalizedMax = 250;

// Big5 text of numeral table entry i (0..45): 零 ... 九 十 百 千 萬 億 兆 京 垓 紫 點 ...
const std::string& Numeral(int i);
int NumeralIndexOf(uint8_t lead, uint8_t trail);  // -1 when not in the table

std::string NormalizeText(const std::string& sentence, CodeOverrideList& overrides);
// Numeral text of a digit string with optional sign and decimal part; at most
// `room` bytes are written (digits beyond the last group unit are read one by one).
std::string ReadNumber(const std::string& digits, size_t room = kNormalizedMax);
std::string ReadDigitGroup(const char* digits, int n);

}  // namespace talk
