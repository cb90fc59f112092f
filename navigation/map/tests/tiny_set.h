// The tiny map set the maker writes at build time, and the answers file it
// lays beside it: the map tests and the drawing tests read the same ones.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace maptest {

// Folder of the tiny set; the environment wins over the folder compiled in.
inline std::string TinyDir() {
    const char* d = std::getenv("MAP_TINY_DIR");
    return d ? d : MAP_TINY_DIR_DEFAULT;
}

// Lines of the answers file that start with key, split at blanks.
inline std::vector<std::vector<std::string>> Answers(const std::string& key) {
    std::ifstream f(TinyDir() + "/answers.txt");
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        std::string w;
        while (in >> w) words.push_back(w);
        if (!words.empty() && words[0] == key) out.push_back(words);
    }
    return out;
}

}  // namespace maptest
