// Helpers shared by the speech tests.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "kernel/ce_kernel.h"
#include "engine/SentenceAnalysis.h"

namespace talk::test {

inline std::string B5(const char* utf8) { return ce::ToBig5(ce::FromUtf8(utf8)); }

// Writes a string value under the engine's settings key (made when missing).
void SetRegistry(HKEY root, const char16_t* name, const char16_t* value);

// The program folder of the built device tree, as a host path with a slash.
inline std::string DeviceDir() {
    return TALK_DEVICE_DIR;
}

// The four tables as the table maker writes them from a few readings (中 with
// two, 山, 路 and the numerals 一 二), the word 中山 and a context tree of
// three nodes, into the host folder `dir` (made when missing). False when the
// maker fails.
bool MakeSmallTables(const std::string& dir);

// One damage done to a folder of good tables, the load result it gives and
// the message the load shows for it before the message of the failed install
// (0: none). The damage reads what it changes from the files, so that it fits
// any good tables.
struct TableDamage {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    int code;
    int message;
};
// Damages that a load must refuse, one per row: counts, offsets, bucket
// indexes, references and parents of the four tables.
const std::vector<TableDamage>& TableDamages();

// Numbered pinyin of a code ("zhong1"); "-" for code 0.
std::string Pinyin(uint16_t code);
// The codes of a sentence as "qing2 wang3 ..." (code 0 left out).
std::string Syllables(const std::vector<SyllableRecord>& r);

}  // namespace talk::test
