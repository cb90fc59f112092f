/*
 * Gathers the Big5 texts the guidance can speak, and runs such texts through the speech engine to
 * get their syllables or their samples. Syllables and Render share one path: Drive hangs a hook on
 * the engine, the engine cuts the text into sentences, and each analysed sentence comes back as
 * syllable records. InstallTables or InstallVoice must have succeeded first, and Render needs the
 * voice. The engine belongs to the whole process, so all Speakers share its folder, hook and
 * parameters, and the end of one releases it for the others.
 */
#include "SpokenTexts.h"

#include <filesystem>
#include <functional>
#include <fstream>

#include "Engine.h"
#include "MapData.h"
#include "SyllableCodec.h"
#include "base/ce_text.h"
#include "kernel/ce_path.h"

namespace spoken {

namespace {

// The guidance puts a junction's text between these two; a road name it
// speaks alone, and one sentence it has of its own.
const char16_t kTowards[] = u"請往", kDirection[] = u"方向", kElevated[] = u"請上汐五高架";

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string DeviceFolder(const std::string& host) {
    std::string abs = std::filesystem::absolute(host).lexically_normal().string();
    return ce::ToBig5(ce::DevicePath(abs));
}

// Code 0 and codes with initial 23 sit among the records without counting as syllables;
// SyllablesOf leaves them out and lets them end a word.
bool IsSyllable(uint16_t code) { return code != 0 && talk::CodeInitial(code) != 23; }

// The one speaker of the process: the engine is process-wide.
talk::Engine& E() { return talk::TheEngine(); }

}  // namespace

// Appends to big5 without clearing it or removing duplicates. If the map fails to open, the prompt
// sentences are already in the list. `error` may be null.
bool GuidanceTexts(const std::string& promptTable, const std::string& mapFolder, std::vector<std::string>& big5,
                   std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::ifstream table(promptTable);
    if (!table) return fail("cannot read " + promptTable);
    for (std::string line; std::getline(table, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // The sentence lies between the first two bars: "Sound/Right.wav | 右轉 | you4 zhuan3" gives
        // 右轉. A line with fewer than two bars is passed over.
        size_t a = line.find('|'), b = a == std::string::npos ? a : line.find('|', a + 1);
        if (b == std::string::npos) continue;
        std::string sentence = Trim(line.substr(a + 1, b - a - 1));
        if (sentence.empty() || sentence[0] == '<') continue;  // a sound that is no speech
        big5.push_back(ce::ToBig5(ce::FromUtf8(sentence)));
    }
    big5.push_back(ce::ToBig5(std::u16string_view(kElevated)));

    std::string dev = DeviceFolder(mapFolder);
    // Open takes no path, so the folder must be set before it.
    navmap::SetAppFolder(CString(ce::FromBig5(dev)));
    CMapData map;
    if (!map.Open()) return fail("cannot open the map data in " + mapFolder);
    const std::string towards = ce::ToBig5(std::u16string_view(kTowards));
    const std::string direction = ce::ToBig5(std::u16string_view(kDirection));
    for (const CNameTable* t : {&map.GetNaviData().GetRoadNameTable(), &map.GetPlaceNameTable()}) {
        char buf[256];
        for (uint32_t i = 0; i < t->GetNameCount(); ++i) {
            size_t n = t->BuildName(i, buf, sizeof buf);
            // An empty name would otherwise add an empty text and a sentence of the two fixed
            // parts alone.
            if (n == 0 || !buf[0]) continue;
            std::string name(buf, n);
            big5.push_back(name);
            big5.push_back(towards + name + direction);
        }
    }
    return true;
}

// The hook goes first, so that nothing can be called through it once the engine is released.
Speaker::~Speaker() {
    E().sentenceHook = nullptr;
    E().Release();
}

// Prepares the sentence queues and the language only, without the full Install or the synth
// parameters that InstallVoice sets. Returns 0 or an engine error code.
int Speaker::InstallTables(const std::string& deviceFolder) {
    talk::Engine& e = E();
    e.folder = talk::FolderWithBackslash(DeviceFolder(deviceFolder));
    e.folderSet = true;
    if (!e.sentences.Init(4000)) return talk::kErrQueues;
    return e.InstallLanguage(e.DataFolder());
}

// The parameters are set only after Install has succeeded. rest, freq and echo are narrowed to 16
// bits and must fit. A percent of 80 gives the factor 0.8, which scales unit lengths; Render's
// placing of words counts on rest being 0.
int Speaker::InstallVoice(const std::string& deviceFolder, int rest, int freq, int echo, int percent) {
    talk::Engine& e = E();
    e.folder = talk::FolderWithBackslash(DeviceFolder(deviceFolder));
    e.folderSet = true;
    int r = e.Install();
    if (r != 0) return r;
    e.synth.params.rest = int16_t(rest);
    e.synth.params.freq = int16_t(freq);
    e.synth.params.echo = int16_t(echo);
    e.synth.params.factor = percent / 100.0;
    return 0;
}

namespace {

// Runs the engine's text driver over a text; each sentence's records go to
// `take`, which speaks them or not.
void Drive(const std::string& big5, const std::function<void(std::vector<talk::SyllableRecord>&, int)>& take) {
    talk::Engine& e = E();
    // The hook holds references to this call's locals, so it must be taken off again before Drive
    // returns. A sentence that yields no records answers -1 and never reaches `take`.
    e.sentenceHook = [&](const char* sentence) {
        std::vector<talk::SyllableRecord> r;
        int n = e.AnalyzeSentence(sentence, r);
        if (n <= 0) return -1;
        take(r, n);
        return 0;
    };
    e.status = 0;
    e.SplitTextIntoChunks(big5.c_str());
    e.sentenceHook = nullptr;
}

// A word ends at a syllable placed last or single, or when the next one starts a word: first,
// last, single gives false, true, true.
std::vector<Syllable> SyllablesOf(const std::vector<talk::SyllableRecord>& r, int n) {
    std::vector<Syllable> out;
    for (int i = 0; i < n; ++i) {
        uint16_t c = r[size_t(i)].Code();
        if (!IsSyllable(c)) continue;
        int pos = r[size_t(i)].Position();
        bool nextIsSyllable = i + 1 < n && IsSyllable(r[size_t(i) + 1].Code());
        // With no syllable next, the position counts as a first one, so the current word ends
        // here. The last syllable of a sentence therefore always ends a word.
        int nextPos = nextIsSyllable ? r[size_t(i) + 1].Position() : talk::kPosFirst;
        bool ends = pos == talk::kPosLast || pos == talk::kPosSingle || nextPos == talk::kPosFirst ||
                    nextPos == talk::kPosSingle;
        out.push_back({c, ends});
    }
    return out;
}

// Appends to the caller's vector, which must outlive it. Render reads that vector's size as the
// current sample position.
struct Capture : talk::CWaveSink {
    std::vector<uint8_t>& out;
    explicit Capture(std::vector<uint8_t>& o) : out(o) {}
    bool IsIdle() override { return true; }
    void Output(const uint8_t* s, uint32_t n) override {
        out.insert(out.end(), s, s + n);
        m_count += n;
    }
};

}  // namespace

std::vector<Syllable> Speaker::Syllables(const std::string& big5) {
    std::vector<Syllable> out;
    Drive(big5, [&](std::vector<talk::SyllableRecord>& r, int n) {
        auto s = SyllablesOf(r, n);
        out.insert(out.end(), s.begin(), s.end());
    });
    return out;
}

bool Speaker::HasUnit(uint16_t code) const {
    char key[6];
    talk::MakeUnitKey(code, key);
    return E().synth.FindUnit(key) >= 0;
}

// Returns whether the computed word spans match what the synth really put out. On false the
// samples, spans and silent codes are still filled in, but the spans may be off.
bool Speaker::Render(const std::string& big5, Rendered& out) {
    talk::Engine& e = E();
    Capture sink(out.samples);
    bool placed = true;
    Drive(big5, [&](std::vector<talk::SyllableRecord>& r, int n) {
        // Where each unit lands: the back end plays a unit's share of its
        // length, less 150 samples, and nothing between units at rest 0.
        uint32_t at = uint32_t(out.samples.size()), wordStart = at;
        bool inWord = false;
        for (const Syllable& s : SyllablesOf(r, n)) {
            char key[6];
            talk::MakeUnitKey(s.code, key);
            int u = e.synth.FindUnit(key);
            if (u < 0) {
                out.silent.push_back(s.code);
            } else {
                // The next unit's start is this unit's end. A stored length of 2000 at factor 0.5
                // gives 1000 - 150 = 850 samples; a result below zero counts as none.
                long len = long(double(e.synth.UnitStart(u + 1) - e.synth.UnitStart(u)) * e.synth.params.factor) - 150;
                // The span starts at the first syllable that has a unit. Missing ones take no
                // room, and a word with none at all gets no span.
                if (!inWord) wordStart = at;
                inWord = true;
                at += uint32_t(len > 0 ? len : 0);
            }
            if (s.endsWord && inWord) {
                out.words.push_back({wordStart, at});
                inWord = false;
            }
        }
        if (inWord) out.words.push_back({wordStart, at});
        e.synth.SelectUnits(r.data(), n, sink);
        // Checked after each sentence. The next one starts again from the real size, so one
        // mismatch does not shift later spans, though the result stays false.
        if (out.samples.size() != at) placed = false;
    });
    return placed;
}

// Counts, in samples, only quiet runs with sound on both sides inside one word: quiet 50, loud,
// quiet 30, loud, quiet 80 gives 30. The first run is barred by `edge`, and the last is never
// recorded because no loud sample closes it.
uint32_t LongestSilenceInWords(const Rendered& r) {
    uint32_t longest = 0;
    for (const WordSpan& w : r.words) {
        uint32_t run = 0;
        bool edge = true;  // the run so far touches the word's start
        for (uint32_t i = w.begin; i < w.end && i < r.samples.size(); ++i) {
            // Samples are unsigned 8-bit with silence at 128.
            int d = int(r.samples[i]) - 128;
            if (d >= -kSilenceLevel && d <= kSilenceLevel) {
                ++run;
                continue;
            }
            if (!edge && run > longest) longest = run;
            edge = false;
            run = 0;
        }
    }
    return longest;
}

}  // namespace spoken
