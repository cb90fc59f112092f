// The syllables the voice must hold: every syllable the engine speaks for the
// guidance's texts (the prompt table, the guidance's own sentences and the
// road and place names of a map data set), through the engine's own analysis
// over the made tables.
// Usage: voicetexts PROMPT_TABLE MAP_FOLDER DEVICE_FOLDER OUT_FILE
// OUT_FILE lines: "CODE count example" (code in hex, the example in UTF-8),
// commonest first.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "Engine.h"
#include "SpokenTexts.h"
#include "base/ce_text.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: voicetexts PROMPT_TABLE MAP_FOLDER DEVICE_FOLDER OUT_FILE\n");
        return 2;
    }
    std::vector<std::string> texts;
    std::string error;
    if (!spoken::GuidanceTexts(argv[1], argv[2], texts, &error)) {
        std::fprintf(stderr, "voicetexts: %s\n", error.c_str());
        return 1;
    }
    spoken::Speaker speaker;
    if (int r = speaker.InstallTables(argv[3]); r != 0) {
        std::fprintf(stderr, "voicetexts: the speech tables in %s do not install (%d, %d)\n", argv[3], r,
                     talk::TheEngine().language.LastLoadResult());
        return 1;
    }
    struct Use {
        long count = 0;
        const std::string* example = nullptr;
    };
    std::map<uint16_t, Use> uses;
    for (const std::string& t : texts)
        for (const spoken::Syllable& s : speaker.Syllables(t)) {
            Use& u = uses[s.code];
            if (!u.count++) u.example = &t;
        }
    std::vector<std::pair<uint16_t, Use>> list(uses.begin(), uses.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
    std::string out;
    for (const auto& [code, u] : list) {
        char head[32];
        std::snprintf(head, sizeof head, "%04X %ld ", code, u.count);
        out += head + ce::ToUtf8(ce::FromBig5(*u.example)) + "\n";
    }
    std::ofstream f(argv[4], std::ios::binary);
    if (!(f << out) || !f.flush()) {
        std::fprintf(stderr, "voicetexts: cannot write %s\n", argv[4]);
        return 1;
    }
    std::printf("voicetexts: %zu syllables in %zu texts\n", list.size(), texts.size());
    return 0;
}
