// Damaged speech data, read from memory: the first byte chooses one of the
// four tables ("S2P.TAB", "B2P.TAB", "CAMN.TAB", "ENV.TAB") or the unit
// index ("OKMAIN.NDX"), the rest replaces it; the tables install and answer
// lookups over a sample of characters, or the unit index loads and finds its
// units.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/TextAnalyzer.h"
#include "kernel/ce_read.h"

namespace {

const char* const kFiles[] = {"S2P.TAB", "B2P.TAB", "CAMN.TAB", "ENV.TAB", "OKMAIN.NDX"};

struct Data {
    std::string host, device;  // the folder, as a host and as a device path (with "\")
    std::vector<std::string> originals;
};

const Data& Tables() {
    static Data d = [] {
        Data s;
        s.host = SPEECH_DATA_DIR;
        for (const char* f : kFiles) {
            std::ifstream in(s.host + "/" + f, std::ios::binary);
            s.originals.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ce::SetMemoryFile(s.host + "/" + f, s.originals.back());
        }
        s.device = s.host;
        for (char& c : s.device)
            if (c == '/') c = '\\';
        s.device += "\\";
        return s;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Data& d = Tables();
    const size_t which = data[0] % 5;
    const std::string host = d.host + "/" + kFiles[which];
    ce::SetMemoryFile(host, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (which < 4) {
        talk::CTextAnalyzer a;
        if (a.LoadTables(d.device + "S2P.TAB", d.device + "B2P.TAB", d.device + "CAMN.TAB", d.device + "ENV.TAB") == 0) {
            std::vector<talk::LexiconMatch> found;
            for (int lead = 0xA4; lead <= 0xF9; lead += 7)
                for (int trail = 0x40; trail <= 0xFE; trail += 13) {
                    int cell = a.CellOf(uint8_t(lead), uint8_t(trail));
                    for (int k = 0; k < a.ReadingCount(cell) && k < 8; ++k) a.CellOfReadingCode(a.Reading(cell, k));
                    a.LookupChar(uint8_t(lead), uint8_t(trail), found);
                    for (const auto& m : found) {
                        talk::ReadingInfo info;
                        a.DecodeExtra(m.extra, info);
                    }
                }
            const uint8_t run[] = {0xA4, 0xA4, 0xB0, 0xEA, 0xA5, 0x78, 0xC6, 0x57};
            a.LookupRun(run, int(sizeof run), found);
            for (int n = 1; n <= a.ContextCount() && n < 64; ++n) a.LookupContext(a.ContextName(n));
        }
        a.Release();
    } else {
        talk::CUnitSynth u;
        if (u.LoadUnitIndex(d.device + "OKMAIN.NDX") == 0) {
            const char keys[][5] = {"a1", "ma3", "zh1", "xx9", ""};
            for (const auto& k : keys) u.FindUnit(k);
        }
    }
    ce::SetMemoryFile(host, d.originals[which]);
    return 0;
}
