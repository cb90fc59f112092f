// Writes the four speech tables from the extracted readings, words and rules.
//   tabmaker readings.txt words.txt rules.txt OUTDIR
// OUTDIR receives B2P.TAB, S2P.TAB, CAMN.TAB and ENV.TAB.
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SpeechTables.h"
#include "SyllableCodec.h"

using namespace talk::tables;

namespace {

// Big5 trail bytes run 0x40 to 0x7E and 0xA1 to 0xFE. Taking 34 off the upper range closes the
// gap, so 0x7E gives 126 and 0xA1 gives 127, and a lead byte spans 63 + 94 = 157 columns.
int Col(int t) { return t < 0x7F ? t : t - 34; }
// Numbers the characters in a row from kBaseChar, which is cell 0. The sum is signed and has no
// range check: a code before the base gives a negative cell and a late one can reach kCellCount or
// more, so callers test the result before they index with it.
int CellOf(uint16_t big5) {
    int l = big5 >> 8, t = big5 & 0xFF;
    return (l - (kBaseChar >> 8)) * 157 + Col(t) - Col(kBaseChar & 0xFF);
}

// Converts one UTF-8 character and packs the two output bytes with the lead byte high, the form
// CellOf takes apart.
uint16_t Big5Of(const std::string& utf8) {
    iconv_t cd = iconv_open("CP950", "UTF-8");
    char out[8] = {};
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = sizeof out;
    char* op = out;
    iconv(cd, &in, &inLeft, &op, &outLeft);
    iconv_close(cd);
    return uint16_t((uint8_t(out[0]) << 8) | uint8_t(out[1]));
}

// A lexicon entry while it is built. The cells drive sorting and bucketing, the codes serve to
// look up reading numbers, and rec is the part that gets encoded into S2P.TAB.
struct Word {
    std::vector<int> cells;
    std::vector<uint16_t> codes;
    // Position of each character's code in its reading list; filled for the words of words.txt,
    // not for single characters.
    std::vector<int> readingIdx;
    WordRecord rec;
};

// Writes to a temporary name first and renames afterwards, so a write that fails ends the program
// with the previous table still in place.
void Write(const std::string& path, const std::vector<uint8_t>& data) {
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::rename(tmp.c_str(), path.c_str());
}

// Both helpers append the low byte first: 0x1234 becomes 34 12.
void U16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void U32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }

// The noreturn mark matters to nodeOf in main, which ends in a call to Fail and has no value to
// return there.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "tabmaker: %s\n", what.c_str());
    std::exit(1);
}

// "A4A4A4E5" -> the cells of its characters.
std::vector<int> CellsOfHex(const std::string& hex) {
    std::vector<int> cells;
    // Four hex digits make one character; a shorter remainder at the end is ignored.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) cells.push_back(CellOf(uint16_t(std::stoul(hex.substr(i, 4), nullptr, 16))));
    return cells;
}
// Keeps the raw bytes, because context names are matched and stored as Big5 byte strings and not
// as cells.
std::string Big5OfHex(const std::string& hex) {
    std::string s;
    for (size_t i = 0; i + 2 <= hex.size(); i += 2) s += char(std::stoul(hex.substr(i, 2), nullptr, 16));
    return s;
}
// Splits at commas and drops empty items, so "a,,b" gives two items and an empty field gives none.
std::vector<std::string> SplitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    for (std::string item; std::getline(ss, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// One reading of a character that needs a rule, from rules.txt.
struct RuleSpec {
    int cell = 0;
    // Must be a reading of the character other than its first; main leaves the rule out otherwise.
    uint16_t code = 0;
    std::vector<std::vector<int>> left, right;  // words as cells
    std::vector<std::string> context;           // node names, Big5
};

// A pattern element naming a word: a literal character, or a literal word of
// two to four characters.
void PutWordElement(std::vector<uint8_t>& b, const std::vector<int>& cells) {
    // The low two bits tell the element's form: 0 for a single character, 1 for the start of a
    // longer word. The second cell of a word then carries its length less two. Cells 5, 6, 7 as
    // one word become 21, 25, 28; cell 5 alone becomes 20.
    if (cells.size() == 1) {
        U16(b, uint16_t(cells[0] << 2));
        return;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        unsigned low = i == 0 ? 1u : i == 1 ? unsigned(cells.size() - 2) : 0u;
        U16(b, uint16_t((cells[i] << 2) | low));
    }
}

// The stored rule block of a reading: a list of rules (a reading that needs a
// rule) - one rule whose left group wants any of the left words right before
// the character, one whose right group wants any of the right words right
// after it, and one that holds in a sentence whose context lies under one of
// the named nodes.
std::vector<uint8_t> RuleBlock(const RuleSpec& r, const std::vector<int>& nodes) {
    // Rule kinds. Each goes into its rule's first byte shifted left by one, with the lowest bit
    // left clear.
    const int base = 1, contextBase = 3;
    std::vector<uint8_t> rules;
    int count = 0;
    // Appends one rule for a whole side. Two single-character words on the left give 02 01, 00 01
    // (2 << 7, low byte first), 00, then four bytes of elements. An empty side adds no rule and
    // isn't counted.
    auto group = [&](const std::vector<std::vector<int>>& words, bool left) {
        if (words.empty()) return;
        rules.push_back(uint8_t(base << 1));
        rules.push_back(left ? 0x01 : 0x10);
        // Counts words and not cells: a three-character word counts once though it fills six
        // bytes. The 255-byte limit on the block keeps this count well inside the bits above the
        // shift.
        U16(rules, uint16_t(words.size() << 7));  // adjacent, distance 0
        rules.push_back(0);                       // nothing excluded
        for (const auto& w : words) PutWordElement(rules, w);
        ++count;
    };
    group(r.left, true);
    group(r.right, false);
    // The node count goes above the kind in the same byte: two nodes give 0x26, then a zero, then
    // one byte per node number.
    if (!nodes.empty()) {
        rules.push_back(uint8_t((contextBase << 1) | (nodes.size() << 4)));
        rules.push_back(0);
        for (int n : nodes) rules.push_back(uint8_t(n));
        ++count;
    }
    std::vector<uint8_t> block;
    // A list of rules; the reading needs one. The selector bit stays clear so
    // that the rules run in the single-character pass, after the longer
    // words are chosen: a character that a word covers is never scored.
    block.push_back(uint8_t((count << 4) | 2));
    block.insert(block.end(), rules.begin(), rules.end());
    // A rule without a single left word, right word or context node ends up here with a count of 0
    // and stops the run, as a reading that needs a rule could otherwise not be chosen by one. The
    // size includes the leading count byte.
    if (count == 0 || count > 15 || block.size() > 255) Fail("a rule block does not fit");
    return block;
}

}  // namespace

// The order of the stages matters. Context nodes must be numbered before rules refer to them, and
// the reading lists must have their final length before the lexicon is built, since its records
// name a reading by its position in the list and not by its code.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tabmaker readings.txt words.txt rules.txt OUTDIR\n");
        return 2;
    }
    const std::string out = argv[4];
    // Context tree and rules.
    struct EnvNode {
        // Number of an earlier node, counted from 1, or 0 for a node without a parent.
        int parent;
        std::string name;
    };
    std::vector<EnvNode> envNodes;
    std::vector<RuleSpec> ruleSpecs;
    {
        std::ifstream in(argv[3]);
        if (!in) Fail(std::string("cannot read ") + argv[3]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string kind;
            ls >> kind;
            if (kind == "ENV") {
                EnvNode n;
                std::string hex;
                ls >> n.parent >> hex;
                n.name = Big5OfHex(hex);
                // The node isn't in the list yet, so a parent can be at most the node before it:
                // the third ENV line may name 0, 1 or 2. This rules out cycles. A line with
                // missing fields leaves the name empty and fails here too.
                if (n.parent < 0 || n.parent > int(envNodes.size()) || n.name.empty() || n.name.size() > 15)
                    Fail("bad context node: " + line);
                envNodes.push_back(n);
            } else if (kind == "RULE") {
                RuleSpec r;
                std::string ch, code, field;
                ls >> ch >> code;
                r.cell = CellOf(uint16_t(std::stoul(ch, nullptr, 16)));
                r.code = uint16_t(std::stoul(code, nullptr, 16));
                // Fields may come in any order and a repeated letter adds to its list.
                // "L=A4A4,A4E5" is two left words of one character, "L=A4A4A4E5" is one word of
                // two.
                while (ls >> field) {
                    if (field.size() < 2 || field[1] != '=') Fail("bad rule: " + line);
                    for (const auto& item : SplitList(field.substr(2))) {
                        if (field[0] == 'L') r.left.push_back(CellsOfHex(item));
                        else if (field[0] == 'R') r.right.push_back(CellsOfHex(item));
                        else if (field[0] == 'C') r.context.push_back(Big5OfHex(item));
                        else Fail("bad rule: " + line);
                    }
                }
                ruleSpecs.push_back(r);
            }
        }
        // Node numbers are stored in single bytes, both as parents and in the rules, and so is the
        // count in ENV.TAB.
        if (envNodes.size() > 255) Fail("too many context nodes");
    }
    // The position in a cell's list is the reading's number in the lexicon, and position 0 is the
    // reading used without a rule. The order in readings.txt therefore carries meaning.
    std::vector<std::vector<uint16_t>> readings(kCellCount);
    std::vector<long> useOf(kCellCount, 0);
    {
        std::ifstream in(argv[1]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string ch, code;
            long use = 0;
            ls >> ch >> use;
            int cell = CellOf(uint16_t(std::stoul(ch, nullptr, 16)));
            // Characters outside the table's range are passed over without a message.
            if (cell < 0 || cell >= kCellCount) continue;
            while (ls >> code) {
                uint16_t c = uint16_t(std::stoul(code, nullptr, 16));
                // A reading that is no syllable would name a unit the voice lacks.
                if (!talk::IsSpokenSyllable(c)) Fail("reading " + code + " of " + ch + " is no syllable");
                readings[size_t(cell)].push_back(c);
            }
            // A reading number has two bits in the word records (cell * 4 + number), so 0 to 3 is
            // all that can be named.
            if (readings[size_t(cell)].size() > 4) readings[size_t(cell)].resize(4);
            useOf[size_t(cell)] = use;
        }
    }

    // B2P.TAB
    // The reading list holds at most 4095 words: the commonest characters
    // keep all their readings, the rarest only their first.
    {
        std::vector<int> order;
        for (int c = 0; c < kCellCount; ++c)
            if (readings[size_t(c)].size() > 1) order.push_back(c);
        // Equal use counts keep cell order, which makes the choice of shortened lists the same on
        // each run.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return useOf[size_t(a)] > useOf[size_t(b)]; });
        // Shared budget of list words, handed out from the commonest character down. With 3 left,
        // a character with four readings keeps three and uses the budget up, and those after it
        // keep one. Single readings cost nothing, since they go straight into the table.
        size_t room = kMaxListIndex;
        for (int c : order) {
            auto& r = readings[size_t(c)];
            if (r.size() <= room) room -= r.size();
            else if (room >= 2) { r.resize(room); room = 0; }
            else r.resize(1);
        }
    }
    // A cell stays 0 when its character has no reading.
    std::vector<uint16_t> table(kCellCount, 0), list;
    for (int c = 0; c < kCellCount; ++c) {
        auto& r = readings[size_t(c)];
        if (r.size() == 1) {
            table[size_t(c)] = r[0];
        } else if (r.size() > 1 && list.size() + r.size() <= kMaxListIndex) {
            // The reference holds the length and the start, so it has to be made before the
            // readings are appended. Lists of 2, 3 and 2 readings start at 0, 2 and 5.
            table[size_t(c)] = MakeReadingRef(unsigned(r.size()), unsigned(list.size()));
            list.insert(list.end(), r.begin(), r.end());
        } else if (r.size() > 1) {
            table[size_t(c)] = r[0];
            r.resize(1);
        }
    }
    std::vector<uint8_t> b2p;
    U32(b2p, kStampB2p);
    U16(b2p, kBaseChar);
    U16(b2p, kCellCount);
    U16(b2p, 0);
    // Length in bytes of the two arrays that follow, at two bytes a word. The list comes right
    // after the table, and references count from the list's start.
    U16(b2p, uint16_t(2 * (table.size() + list.size())));
    for (uint16_t w : table) U16(b2p, w);
    for (uint16_t w : list) U16(b2p, w);
    Write(out + "/B2P.TAB", b2p);

    // CAMN.TAB: the class nodes that the tone stage and the scoring test.
    std::vector<uint8_t> camn;
    U32(camn, kStampCamn);
    U16(camn, 0);
    U16(camn, sizeof kCamnParents);
    U16(camn, 0);
    // Positions that no kHdr constant names stay 0.
    uint8_t hdr[12] = {};
    hdr[kHdrLetters] = kClassLetters;
    hdr[kHdrDefault] = kClassDefault;
    hdr[kHdrNumber] = kClassNumber;
    hdr[kHdrMultiMeasure] = kClassMultiMeasure;
    hdr[kHdrNumeral] = kClassNumeral;
    hdr[kHdrMeasure] = kClassMeasure;
    hdr[kHdrQuantity] = kClassQuantity;
    camn.insert(camn.end(), hdr, hdr + 12);
    // sizeof serves as the element count here, which is right as long as kCamnParents is an array
    // of bytes.
    camn.insert(camn.end(), kCamnParents, kCamnParents + sizeof kCamnParents);
    Write(out + "/CAMN.TAB", camn);

    // ENV.TAB: the context tree, nodes from 1, then the pool of their names.
    std::vector<uint8_t> envBody, pool;
    // Three bytes per node: the parent, then a 16-bit word with the start and length of the name
    // in the pool.
    for (const auto& n : envNodes) {
        envBody.push_back(uint8_t(n.parent));
        // Limits where a name may start, not where it ends. With names of at most 15 bytes the
        // pool stays within 4095 + 15 = 4110 bytes.
        if (pool.size() > 0x0FFF) Fail("context names do not fit");
        U16(envBody, MakeContextName(unsigned(pool.size()), unsigned(n.name.size())));
        pool.insert(pool.end(), n.name.begin(), n.name.end());
    }
    // A zero record of the same three bytes stands between the last node and the names.
    envBody.insert(envBody.end(), 3, 0);
    envBody.insert(envBody.end(), pool.begin(), pool.end());
    // Fixed 15-byte header: node count at 0, stamp at 9, body length at 13. The largest body, 255
    // nodes with the zero record and a full pool, is 768 + 4110 = 4878 bytes and fits the 16-bit
    // length.
    std::vector<uint8_t> env(15, 0);
    env[0] = uint8_t(envNodes.size());
    PutU32(env.data() + 9, kStampEnv);
    PutU16(env.data() + 13, uint16_t(envBody.size()));
    env.insert(env.end(), envBody.begin(), envBody.end());
    Write(out + "/ENV.TAB", env);
    // Gives the node's number from 1, as the parents use it. If two nodes share a name, the first
    // one is found.
    auto nodeOf = [&](const std::string& name) {
        for (size_t k = 0; k < envNodes.size(); ++k)
            if (envNodes[k].name == name) return int(k + 1);
        Fail("a rule names no context node");
    };

    // Lexicon.
    std::vector<Word> sections[4];
    // Single characters with a class: numerals and measure words, so that
    // numbers and quantities are grouped and toned as phrases.
    const char* numerals[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十",
                              "百", "千", "萬", "億", "兩", "幾", "半"};
    // Each entry is a single character, so a unit such as 公尺 is covered by 公 and 尺.
    const char* measures[] = {"個", "元", "塊", "號", "樓", "條", "段", "巷", "弄", "公", "尺", "里",
                              "分", "秒", "點", "度", "次", "年", "月", "日", "天", "位", "張", "輛",
                              "台", "層", "米", "歲", "本", "件", "座", "家", "班", "線", "道", "站",
                              "小", "時", "週", "成", "倍", "斤", "克", "升", "份", "種", "排", "館"};
    // extra is the index of the class entry in the extra data: 0 for numerals, 1 for measures.
    // These numbers must agree with the order in which entries is filled further down.
    auto addSingle = [&](const char* ch, unsigned extra) {
        int cell = CellOf(Big5Of(ch));
        // A character outside the table or without readings is left out silently.
        if (cell < 0 || cell >= kCellCount || readings[size_t(cell)].empty()) return;
        Word w;
        w.cells = {cell};
        w.codes = {readings[size_t(cell)][0]};
        w.rec.extra = extra;
        w.rec.weightB = 8;
        w.rec.weightA = 0;
        // The bucket gives cell / 8 and this field the remainder, so together they identify the
        // first character: cell 83 is position 3 of bucket 10.
        w.rec.bucketPos = unsigned(cell % 8);
        sections[0].push_back(w);
    };
    for (auto* c : numerals) addSingle(c, 0);
    for (auto* c : measures) addSingle(c, 1);
    // Polyphones with rules: the first reading without rules, then every
    // reading that needs one, each with its own extra-data entry (from 2 on).
    std::vector<std::vector<uint8_t>> ruleEntries;
    // Cells whose first reading already has its entry, so that a character with several ruled
    // readings gets that entry once.
    std::vector<int> ruled;
    for (const auto& r : ruleSpecs) {
        if (r.cell < 0 || r.cell >= kCellCount) continue;
        auto& list = readings[size_t(r.cell)];
        // Searches the shortened list. A reading that was cut from it for lack of room is not
        // found, and its rule is reported and left out.
        auto it = std::find(list.begin(), list.end(), r.code);
        if (it == list.end() || it == list.begin()) {
            std::fprintf(stderr, "tabmaker: rule reading %04X of cell %d is not a second reading; left out\n", r.code, r.cell);
            continue;
        }
        if (std::find(ruled.begin(), ruled.end(), r.cell) == ruled.end()) {
            ruled.push_back(r.cell);
            Word w;
            w.cells = {r.cell};
            w.codes = {list[0]};
            w.rec.bucketPos = unsigned(r.cell % 8);
            sections[0].push_back(w);
        }
        std::vector<int> nodes;
        for (const auto& name : r.context) nodes.push_back(nodeOf(name));
        // Class, a zero, then the rule block. In the two class entries below a third zero stands
        // where the block would begin.
        std::vector<uint8_t> entry = {kClassDefault, 0};
        auto block = RuleBlock(r, nodes);
        entry.insert(entry.end(), block.begin(), block.end());
        ruleEntries.push_back(entry);
        Word w;
        w.cells = {r.cell};
        w.codes = {r.code};
        // The entry has just been appended, so the first one gets 2 + 1 - 1 = 2, right after the
        // two class entries.
        w.rec.extra = unsigned(2 + ruleEntries.size() - 1);
        w.rec.readingIndex = unsigned(it - list.begin());
        w.rec.bucketPos = unsigned(r.cell % 8);
        if (w.rec.extra >= kMaxExtraEntries) Fail("too many extra-data entries");
        sections[0].push_back(w);
    }
    {
        std::ifstream in(argv[2]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string chars, tok;
            ls >> chars;
            Word w;
            for (size_t i = 0; i + 4 <= chars.size(); i += 4)
                w.cells.push_back(CellOf(uint16_t(std::stoul(chars.substr(i, 4), nullptr, 16))));
            size_t n = w.cells.size();
            // Single characters come from the lists above, and the format has no section for words
            // longer than four.
            if (n < 2 || n > 4) continue;
            // The bound is tested before the read; the other way round, the token after the last
            // code, the frequency, would be swallowed.
            for (size_t i = 0; i < n && ls >> tok; ++i) w.codes.push_back(uint16_t(std::stoul(tok, nullptr, 16)));
            long freq = 0;
            ls >> freq;
            bool ok = w.codes.size() == n;
            // Turns each code into its position in the character's list. A word that uses a
            // reading no longer in the list can't be expressed in a record and is dropped.
            for (size_t i = 0; ok && i < n; ++i) {
                if (w.cells[i] < 0 || w.cells[i] >= kCellCount) { ok = false; break; }
                auto& r = readings[size_t(w.cells[i])];
                auto it = std::find(r.begin(), r.end(), w.codes[i]);
                if (it == r.end()) { ok = false; break; }
                w.readingIdx.push_back(int(it - r.begin()));
            }
            if (!ok) continue;
            // Grows with the logarithm of the frequency: 0 gives 8, 1 gives 11, 1023 gives 38, and
            // very frequent words stop at 100.
            unsigned weight = unsigned(std::min(100.0, 8.0 + 3.0 * std::log2(double(freq) + 1.0)));
            w.rec.weightA = weight;
            w.rec.weightB = std::min(127u, weight);
            w.rec.readingIndex = unsigned(w.readingIdx[0]);
            w.rec.bucketPos = unsigned(w.cells[0] % 8);
            // The first character is covered by bucket, bucketPos and readingIndex; the others
            // carry cell and reading in one word. Cell 100 with reading 2 is 402.
            for (size_t i = 1; i < n; ++i) w.rec.codes[i - 1] = uint16_t(w.cells[i] * 4 + w.readingIdx[i]);
            sections[n - 1].push_back(w);
        }
    }
    std::vector<uint8_t> main;
    std::vector<uint16_t> counts(4);
    std::vector<std::vector<uint16_t>> buckets(4);
    // One more than the buckets needed for all cells, so the last value is the end of the section
    // and bucket b always runs up to the value of b + 1.
    const unsigned nBuckets = (kCellCount + 15) / 8;
    for (int s = 0; s < 4; ++s) {
        auto& sec = sections[s];
        // Orders by first cell, then by the remaining cells. The sort must be stable: entries for
        // the same single character keep the order of insertion, with the class entry first, then
        // the first reading, then the readings with rules.
        std::stable_sort(sec.begin(), sec.end(), [](const Word& a, const Word& b) {
            if (a.cells[0] / 8 != b.cells[0] / 8) return a.cells[0] / 8 < b.cells[0] / 8;
            if (a.cells[0] % 8 != b.cells[0] % 8) return a.cells[0] % 8 < b.cells[0] % 8;
            for (size_t i = 1; i < a.cells.size(); ++i)
                if (a.cells[i] != b.cells[i]) return a.cells[i] < b.cells[i];
            return false;
        });
        // Counts and bucket values are 16-bit. The cut comes after sorting, so the words with the
        // highest first cells would go.
        if (sec.size() > 65535) sec.resize(65535);
        counts[size_t(s)] = uint16_t(sec.size());
        // k carries over from bucket to bucket, so one pass is enough. First cells 3, 9, 10, 25
        // give 0, 1, 3, 3, 4: bucket 2 is empty and starts where bucket 3 does.
        size_t k = 0;
        for (unsigned b = 0; b < nBuckets; ++b) {
            while (k < sec.size() && unsigned(sec[k].cells[0] / 8) < b) ++k;
            buckets[size_t(s)].push_back(uint16_t(k));
        }
        // The section's record size decides how many bytes of the buffer are kept, so records of
        // one section can be reached by index.
        for (auto& w : sec) {
            uint8_t rec[12];
            EncodeWordRecord(w.rec, s + 1, rec);
            main.insert(main.end(), rec, rec + kRecordSize[s]);
        }
    }
    // Extra data: entry 0 numeral class, entry 1 measure class (no prosody,
    // no rules), then the readings with rules.
    std::vector<std::vector<uint8_t>> entries = {{kClassNumeral, 0, 0}, {kClassMeasure, 0, 0}};
    entries.insert(entries.end(), ruleEntries.begin(), ruleEntries.end());
    // Directory slots beyond the entries in use keep the value 0xFF.
    std::vector<uint8_t> extra(ExtraDirBytes(unsigned(entries.size())), 0xFF);
    PutU32(extra.data(), uint32_t(entries.size()));
    for (size_t e = 0; e < entries.size(); ++e) {
        // Offsets count from the start of the extra data, directory included, and are noted before
        // the entry is appended. The two class entries take three bytes each, so the first rule
        // entry lies six bytes after the directory. data() is fetched anew each time because the
        // insert may move the buffer.
        PutU32(extra.data() + 4 + 4 * e, uint32_t(extra.size()));
        extra.insert(extra.end(), entries[e].begin(), entries[e].end());
    }
    main.insert(main.end(), extra.begin(), extra.end());
    for (int s = 0; s < 4; ++s)
        for (uint16_t w : buckets[size_t(s)]) U16(main, w);

    // A 30-byte header opening with the stamps of the three other tables, the same constants those
    // files were given. The section counts and the size of the extra data are what a reader needs
    // to find the extra data and the buckets behind the records.
    std::vector<uint8_t> s2p;
    U32(s2p, kStampCamn);
    U32(s2p, kStampB2p);
    U32(s2p, kStampEnv);
    U16(s2p, 0);
    U16(s2p, 0);
    U16(s2p, 0);
    for (uint16_t c : counts) U16(s2p, c);
    U32(s2p, uint32_t(extra.size()));
    s2p.insert(s2p.end(), main.begin(), main.end());
    Write(out + "/S2P.TAB", s2p);
    std::printf("tabmaker: %zu list words, sections %u %u %u %u, %zu context nodes, %zu readings with rules\n",
                list.size(), counts[0], counts[1], counts[2], counts[3], envNodes.size(), ruleEntries.size());
    return 0;
}
