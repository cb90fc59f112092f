// What the guidance speaks through the speech engine, and how the made voice
// joins it: the voice maker picks its units for these texts, the voice's
// tests and the speech benchmark check the made data with the same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spoken {

// The texts (Big5) the engine may be asked to speak on the demo device: the
// sentences of the prompt table (UTF-8, "file | sentence | reading" lines),
// the guidance's own frames, and the road and place names of the map data
// set in mapFolder (a host path). False when a file cannot be read; error
// says which.
bool GuidanceTexts(const std::string& promptTable, const std::string& mapFolder, std::vector<std::string>& big5,
                   std::string* error);

struct Syllable {
    uint16_t code;  // 14-bit syllable code
    bool endsWord;  // the next syllable begins another word (or none follows)
};

// One word's place in the engine's output: samples [begin, end).
struct WordSpan {
    uint32_t begin, end;
};

struct Rendered {
    std::vector<uint8_t> samples;  // 8-bit, as the sink gets them
    std::vector<WordSpan> words;
    std::vector<uint16_t> silent;  // syllables spoken without a unit
};

// The engine of this process over the tables (and, for Render, the voice)
// in the device folder deviceFolder (a host path, the folder that holds
// "SPKTAB"). Only one may exist at a time.
class Speaker {
public:
    ~Speaker();
    // The tables only: enough for Syllables. 0 or the engine's result.
    int InstallTables(const std::string& deviceFolder);
    // Tables and voice, played at rest, freq and echo with the length factor
    // percent / 100. 0 or the engine's result.
    int InstallVoice(const std::string& deviceFolder, int rest, int freq, int echo, int percent);
    // The syllables the back end gets for a text, through the engine's own
    // chunking and analysis (records without a syllable left out).
    std::vector<Syllable> Syllables(const std::string& big5);
    // The text spoken into memory. False when the words cannot be placed in
    // the output (a pause inside the sentence, with a rest above 0).
    bool Render(const std::string& big5, Rendered& out);
    // Whether the voice holds a unit for a syllable code (InstallVoice first).
    bool HasUnit(uint16_t code) const;
};

// |sample - 128| at or below this is silence.
inline constexpr int kSilenceLevel = 2;

// The longest run of silent samples inside a word of a rendering (not
// touching the word's first or last sample), in samples.
uint32_t LongestSilenceInWords(const Rendered& r);

}  // namespace spoken
