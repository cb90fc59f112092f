// The characters of the names a map data set holds, read back through the
// program's own readers: road and place names, town and district names, the
// address words and roads, and the freeway facilities. The handwriting pad is
// how a driver writes these names, so its recognition image must know them.
#pragma once

#include <map>
#include <string>

namespace mapcheck {

struct NameChars {
    std::map<char16_t, std::string> firstName;  // each CJK character and a name it occurs in (UTF-8)
    long names = 0;                             // names read
};

// Reads the set in folder (a host path). False when its files cannot be opened;
// error says which.
bool CollectNameChars(const std::string& folder, NameChars& out, std::string* error);

// CJK ideographs: the unified blocks and the compatibility block.
bool IsCjk(char16_t c);

}  // namespace mapcheck
