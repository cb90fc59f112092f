// Helpers shared by the speech tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "engine/SentenceAnalysis.h"

namespace talk::test {

inline std::string B5(const char* utf8) { return ce::ToBig5(ce::FromUtf8(utf8)); }

// The program folder of the built device tree, as a host path with a slash.
inline std::string DeviceDir() {
    return TALK_DEVICE_DIR;
}

// Numbered pinyin of a code ("zhong1"); "-" for code 0.
std::string Pinyin(uint16_t code);
// The codes of a sentence as "qing2 wang3 ..." (code 0 left out).
std::string Syllables(const std::vector<SyllableRecord>& r);

}  // namespace talk::test
