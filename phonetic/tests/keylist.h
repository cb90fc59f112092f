// The accepted keys as the key list gives them (tools/zhuyinmaker/keys.txt),
// expanded in listing order: element i is the key of node i + 1.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ce_text.h"

namespace keylist {

struct Key {
    std::u16string signs;
    bool firstTone;  // the list's "1" (meaningful for syllable keys)
};

inline bool IsToneMark(char16_t c) { return c == 0x02C7 || c == 0x02CA || c == 0x02CB || c == 0x02D9; }

inline std::vector<Key> Load() {
    std::vector<Key> keys;
    std::ifstream in(ZHUYIN_KEYS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string entry;
        while (words >> entry) {
            std::u16string e = ce::FromUtf8(entry);
            size_t n = 0;
            while (n < e.size() && e[n] >= 0x3105 && e[n] <= 0x3129) ++n;
            std::u16string base = e.substr(0, n);
            bool first = n < e.size() && e[n] == u'1';
            keys.push_back({base, first});
            for (n += first; n < e.size(); ++n) keys.push_back({base + e[n], true});
        }
    }
    return keys;
}

}  // namespace keylist
