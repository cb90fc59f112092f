/*
 * Prepares the fixtures the speech tests run on and turns analysis results into readable pinyin.
 * Small tables come from writing hex text files and running the external table maker on them, so
 * the tests load what that tool really writes. The damage rows then work on finished table files:
 * each takes a folder, finds its spot from the counts stored in the files, and rewrites or
 * shortens one table. Damage stays on disk, so each row needs a folder of undamaged tables. The
 * pinyin half works in memory only and takes a syllable code apart into initial, medial, final and
 * tone.
 */
#include "SpeechTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/SpeechTables.h"
#include "engine/SyllableCodec.h"
#include "engine/TextAnalyzer.h"

namespace talk::test {

// A failed key creation is a fatal test failure that returns from this function only; the calling
// test runs on unless it checks for it.
void SetRegistry(HKEY root, const char16_t* name, const char16_t* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, u"Software\\Kestrova\\IME\\Parlo32", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string v(value);
    // The size is in bytes and counts the terminating null: "500000" has six characters, so 14
    // bytes are stored.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(key);
}

namespace {

std::string Hex(const std::string& bytes) {
    std::string s;
    char b[3];
    // The unsigned type matters: a negative char such as 0xA4 would be widened to FFFFFFA4, and
    // the three-byte buffer would keep just "FF".
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}
// High byte first, so 0x1234 becomes "1234".
std::string Hex16(uint16_t v) { return Hex(std::string{char(v >> 8), char(v)}); }

// Changes the bytes of one table file in place.
void Edit(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> b;
    {
        // The inner block closes the input before the same path is reopened and truncated below.
        std::ifstream in(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    change(b);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}
// The size is the number of bytes kept from the start of the file.
void Cut(const std::string& path, size_t size) { std::filesystem::resize_file(path, size); }
unsigned U16(const std::vector<uint8_t>& b, size_t at) { return tables::GetU16(&b[at]); }
void SetU16(std::vector<uint8_t>& b, size_t at, unsigned v) { tables::PutU16(&b[at], uint16_t(v)); }

// Where the parts of the tables begin, read from their headers.
constexpr size_t kB2pHeader = 12, kEnvHeader = 15, kCamnBody = 22;
// Offset of the lexicon's four section counts, which follow the variable-length side block. With
// counts 2, 3 and 10 at bytes 12, 14 and 16 it gives 18 + 10 + 12 + 6 = 46. The 32-bit length of
// the extra data is 8 bytes further on.
size_t S2pCounts(const std::vector<uint8_t>& s) { return 18 + U16(s, 16) + 4 * U16(s, 14) + 3 * U16(s, 12); }
unsigned CellsOf(const std::string& dir) {
    std::ifstream in(dir + "/B2P.TAB", std::ios::binary);
    // Zeroed first, so a file that cannot be opened counts as 0 cells.
    uint8_t h[8] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    return tables::GetU16(h + 6);
}

}  // namespace

bool MakeSmallTables(const std::string& dir) {
    std::filesystem::create_directories(dir);
    // The arguments are initial, medial, final and tone, as indexes into the arrays in Pinyin,
    // with the tone counted from 0. (15, 2, 12, 0) is "zh" + "u" + "eng" in tone 1, spelled
    // zhong1.
    const uint16_t zhong1 = MakeCode(15, 2, 12, 0), zhong4 = MakeCode(15, 2, 12, 3), shan1 = MakeCode(17, 0, 9, 0),
                   lu4 = MakeCode(8, 2, 0, 3), yi1 = MakeCode(0, 1, 0, 0), er4 = MakeCode(0, 0, 13, 3);
    const std::string readings = dir + "/readings.txt", words = dir + "/words.txt", rules = dir + "/rules.txt";
    // Each stream is a temporary that is flushed and closed at the end of its statement, so the
    // three files are complete before the maker starts.
    std::ofstream(readings) << Hex(B5("中")) << " 900 " << Hex16(zhong1) << ' ' << Hex16(zhong4) << '\n'
                            << Hex(B5("山")) << " 500 " << Hex16(shan1) << '\n'
                            << Hex(B5("路")) << " 400 " << Hex16(lu4) << '\n'
                            << Hex(B5("一")) << " 800 " << Hex16(yi1) << '\n'
                            << Hex(B5("二")) << " 700 " << Hex16(er4) << '\n';
    std::ofstream(words) << Hex(B5("中山")) << ' ' << Hex16(zhong1) << ' ' << Hex16(shan1) << " 50\n";
    std::ofstream(rules) << "ENV 0 " << Hex(B5("交通")) << "\nENV 1 " << Hex(B5("道路")) << "\nENV 2 "
                         << Hex(B5("路")) << '\n';
    // The quotes keep a path with spaces as one shell argument.
    const std::string cmd = std::string("'") + TALK_TABMAKER + "' '" + readings + "' '" + words + "' '" + rules +
                            "' '" + dir + "' > /dev/null";
    const bool made = std::system(cmd.c_str()) == 0;
    // The inputs go whether or not the maker succeeded.
    for (const auto& p : {readings, words, rules}) std::filesystem::remove(p);
    return made;
}

const std::vector<TableDamage>& TableDamages() {
    using B = std::vector<uint8_t>;
    static const std::vector<TableDamage> rows = {
        // The class tree: 4-byte stamp, s0, node count m, 2 bytes, 12 header
        // bytes, then the parent of each node.
        {"class tree header cut short", [](const std::string& d) { Cut(d + "/CAMN.TAB", 12); }, kTabMainShort, 0},
        {"class tree of 256 nodes",
         [](const std::string& d) { Edit(d + "/CAMN.TAB", [](B& b) { SetU16(b, 6, 256); }); }, kTabMainShort, 0},
        {"class tree longer than its file",
         [](const std::string& d) { Edit(d + "/CAMN.TAB", [](B& b) { SetU16(b, 6, U16(b, 6) + 1); }); }, kTabMainShort,
         0},
        {"class node under itself",
         [](const std::string& d) { Edit(d + "/CAMN.TAB", [](B& b) { b[kCamnBody + 3] = 4; }); }, kTabMainShort, 0},
        // The readings: stamp, first character, cell count, extension list
        // length, body length; the extension list; the cells, then the
        // reading list.
        {"readings header cut short", [](const std::string& d) { Cut(d + "/B2P.TAB", 10); }, kTabB2pShort, 0},
        {"readings from a byte that is no Big5",
         [](const std::string& d) { Edit(d + "/B2P.TAB", [](B& b) { SetU16(b, 4, 0x4041); }); }, kTabB2pShort, 0},
        {"readings extension list of 33",
         [](const std::string& d) { Edit(d + "/B2P.TAB", [](B& b) { SetU16(b, 8, 33); }); }, kTabB2pShort, 0},
        {"more cells than the readings body holds",
         [](const std::string& d) { Edit(d + "/B2P.TAB", [](B& b) { SetU16(b, 6, U16(b, 10) / 2 + 1); }); },
         kTabB2pShort, 0},
        {"readings body longer than its file",
         [](const std::string& d) { Edit(d + "/B2P.TAB", [](B& b) { SetU16(b, 10, U16(b, 10) + 2); }); }, kTabB2pShort,
         130},
        {"reading reference one word past the list",
         [](const std::string& d) {
             Edit(d + "/B2P.TAB", [](B& b) {
                 // The body holds the cells first and the reading list after them, both in 16-bit
                 // words. A body of 40 bytes with 12 cells leaves 20 - 12 = 8 words of list.
                 const size_t cells = U16(b, 6), body = kB2pHeader + 2 * U16(b, 8), list = U16(b, 10) / 2 - cells;
                 // Values from 0x4000 up are references into the list. The first one found is
                 // changed; with none, the file is written back as it was.
                 for (size_t c = 0; c < cells; ++c)
                     if (U16(b, body + 2 * c) >= 0x4000) {
                         // Two readings starting at the last word: in a list of 8, words 7 and 8
                         // are asked for, and 8 is one too far.
                         SetU16(b, body + 2 * c, tables::MakeReadingRef(2, unsigned(list - 1)));
                         return;
                     }
             });
         },
         kTabB2pShort, 0},
        // The context tree: node count, 8 bytes, stamp, body length; then
        // 3 bytes a node (parent, name word) and the pool of names.
        {"context header cut short", [](const std::string& d) { Cut(d + "/ENV.TAB", 14); }, kTabEnvShort, 0},
        {"more contexts than the body holds",
         [](const std::string& d) {
             // The nodes take 3 bytes each plus 3 more before the names. A body of 20 bytes has
             // room for (20 - 3) / 3 = 5, so 6 is written; the minimum keeps the count within its
             // single byte.
             Edit(d + "/ENV.TAB", [](B& b) { b[0] = uint8_t(std::min(255u, (U16(b, 13) - 3) / 3 + 1)); });
         },
         kTabEnvShort, 0},
        {"context body longer than its file",
         [](const std::string& d) { Edit(d + "/ENV.TAB", [](B& b) { SetU16(b, 13, U16(b, 13) + 1); }); }, kTabEnvShort,
         131},
        {"context under a later context",
         [](const std::string& d) { Edit(d + "/ENV.TAB", [](B& b) { b[kEnvHeader + 3] = 3; }); }, kTabEnvShort, 0},
        {"context name one byte past the body",
         [](const std::string& d) {
             Edit(d + "/ENV.TAB", [](B& b) {
                 // A name word keeps the length in its top four bits and the offset into the pool
                 // below them.
                 const unsigned pool = 3 * b[0] + 3, at = kEnvHeader + 3 * (b[0] - 1u) + 1, len = U16(b, at) >> 12;
                 // The length stays and the offset moves. With a body of 22, three nodes and a
                 // name of 2 bytes, the pool starts at 12 and the offset becomes 9, so the name
                 // ends at 23.
                 SetU16(b, at, tables::MakeContextName(U16(b, 13) - pool - len + 1, len));
             });
         },
         kTabEnvShort, 0},
        // The lexicon: three stamps, the side block's counts a, b, c and the
        // block; four section counts and the extra data's length; sections,
        // extra data, four bucket tables.
        {"lexicon header cut short", [](const std::string& d) { Cut(d + "/S2P.TAB", 17); }, kTabMainShort, 0},
        {"side block past the file",
         [](const std::string& d) { Edit(d + "/S2P.TAB", [](B& b) { SetU16(b, 16, 0xFFFF); }); }, kTabMainShort, 0},
        {"a section one record past the file",
         [](const std::string& d) {
             // Only the fourth section's count grows; the file keeps its size, so the parts no
             // longer add up to it.
             Edit(d + "/S2P.TAB", [](B& b) { SetU16(b, S2pCounts(b) + 6, U16(b, S2pCounts(b) + 6) + 1); });
         },
         kTabMainShort, 132},
        {"extra data over 64 MB",
         [](const std::string& d) {
             Edit(d + "/S2P.TAB", [](B& b) { tables::PutU32(&b[S2pCounts(b) + 8], (1u << 26) + 1); });
         },
         kTabMainShort, 0},
        {"extra data one byte past the file",
         [](const std::string& d) {
             Edit(d + "/S2P.TAB", [](B& b) {
                 tables::PutU32(&b[S2pCounts(b) + 8], tables::GetU32(&b[S2pCounts(b) + 8]) + 1);
             });
         },
         kTabMainShort, 132},
        {"bucket index falling",
         [](const std::string& d) {
             // The size of a bucket table depends on the cell count, which is stored in the
             // readings file and not in the lexicon.
             const size_t r = tables::BucketTableBytes(CellsOf(d));
             Edit(d + "/S2P.TAB", [r](B& b) {
                 // The four equal tables end the file, so they are found from its end. With 1000
                 // bytes and r = 12 the first starts at 952 and its last entry is at 962.
                 const size_t end = b.size() - 4 * r + r - 2;  // the end entry of the first section's table
                 SetU16(b, end, U16(b, end - 2) - 1);
             });
         },
         kTabMainShort, 0},
        {"bucket index past its section",
         [](const std::string& d) {
             // The file's last word is the end entry of the fourth table; it is set one above that
             // section's record count.
             Edit(d + "/S2P.TAB", [](B& b) { SetU16(b, b.size() - 2, U16(b, S2pCounts(b) + 6) + 1); });
         },
         kTabMainShort, 0},
    };
    return rows;
}

std::string Pinyin(uint16_t code) {
    static const char* ini[] = {"", "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h",
                                "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"};
    static const char* fin[] = {"", "a", "o", "e", "e^", "ai", "ei", "ao", "ou", "an", "en", "ang", "eng", "er"};
    static const char* med[] = {"", "i", "u", "v"};
    if (code == 0) return "-";
    int i = CodeInitial(code), m = CodeMedial(code), f = CodeFinal(code), t = CodeTone(code);
    // The highest initial in the array is 21, so a larger one is answered before it is used as an
    // index.
    if (i > 21) return "?";
    std::string s = ini[i];
    // Plain joining is the default, as in "u" + "an"; the chain below replaces the pairs that
    // pinyin contracts, such as "ueng" to "ong".
    std::string rhyme = std::string(med[m]) + fin[f];
    // Spelling in the usual pinyin way for the common cases.
    if (m == 1 && f == 8) rhyme = "iu";
    else if (m == 2 && f == 6) rhyme = "ui";
    else if (m == 2 && f == 10) rhyme = "un";
    else if (m == 2 && f == 12) rhyme = "ong";
    else if (m == 1 && f == 10) rhyme = "in";
    else if (m == 1 && f == 12) rhyme = "ing";
    else if (m == 3 && f == 12) rhyme = "iong";
    else if (m == 2 && f == 2) rhyme = "uo";
    else if (m == 1 && f == 4) rhyme = "ie";
    else if (m == 3 && f == 4) rhyme = "ve";
    else if (m == 3 && f == 10) rhyme = "vn";
    // An initial standing alone still needs a vowel: (17, 0, 0, 3) reads shi4.
    if (m == 0 && f == 0) rhyme = "i";
    // After j, q and x the "v" is written "u", so "qve" becomes "que".
    if (i >= 12 && i <= 14 && rhyme[0] == 'v') rhyme[0] = 'u';
    if (i == 0) {
        // This has to come before the medial 1 case, which would drop the "i" and turn "iu" into
        // "yu".
        if (rhyme == "iu") rhyme = "you";
        else if (m == 1) rhyme = (rhyme == "i" || rhyme == "in" || rhyme == "ing") ? "y" + rhyme : "y" + rhyme.substr(1);
        else if (m == 2) rhyme = rhyme == "u" ? "wu" : rhyme == "ui" ? "wei" : rhyme == "un" ? "wen" : rhyme == "ong" ? "weng" : "w" + rhyme.substr(1);
        else if (m == 3) rhyme = "yu" + rhyme.substr(1);
        if (rhyme == "yiu") rhyme = "you";
    }
    // The tone picks its digit: 0 gives "1" and 4 gives "5".
    return s + rhyme + "12345"[t];
}

std::string Syllables(const std::vector<SyllableRecord>& r) {
    std::string s;
    for (const auto& x : r) {
        // Records with code 0 carry pauses, not sound. The separator depends on what is already
        // written, so a skipped first record leaves no leading space.
        if (x.Code() == 0) continue;
        if (!s.empty()) s += ' ';
        s += Pinyin(x.Code());
    }
    return s;
}

}  // namespace talk::test
