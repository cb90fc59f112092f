// zhuyinmaker: writes the candidate table of the Zhuyin trie (Bopokey).
//
//   zhuyinmaker KEYS OVERRIDES INDEX_TREE DICTIONARY OUT.cpp
//
// KEYS is the list of accepted keys (keys.txt), OVERRIDES the node strings we
// pin by hand (overrides.txt), INDEX_TREE and DICTIONARY libchewing's
// single-syllable index and phrase text (Debian libchewing3-data,
// /usr/share/libchewing/index_tree.dat and dictionary.dat). The readings of
// traditional characters come from libchewing; every character is kept only
// when it survives a round trip through code page 950, and each string is
// sorted by Big5 code. Any broken rule stops the maker with a message and
// exit code 1, and nothing is written.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ce_text.h"

namespace {

[[noreturn]] void Fail(const std::string& msg) {
    std::fprintf(stderr, "zhuyinmaker: %s\n", msg.c_str());
    std::exit(1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string U8(std::u16string_view s) { return ce::ToUtf8(s); }

// The 41 signs.
constexpr char16_t kFirstLetter = 0x3105, kLastLetter = 0x3129;
constexpr char16_t kLastInitial = 0x3119, kLastFinal = 0x3126;
constexpr char16_t kToneMarks[4] = {0x02C7, 0x02CA, 0x02CB, 0x02D9};  // ˇ ˊ ˋ ˙ (code order)

bool IsLetter(char16_t c) { return c >= kFirstLetter && c <= kLastLetter; }
bool IsInitial(char16_t c) { return c >= kFirstLetter && c <= kLastInitial; }
bool IsFinal(char16_t c) { return c > kLastInitial && c <= kLastFinal; }
bool IsMedial(char16_t c) { return c > kLastFinal && c <= kLastLetter; }
bool IsTone(char16_t c) { return std::find(std::begin(kToneMarks), std::end(kToneMarks), c) != std::end(kToneMarks); }
bool IsSign(char16_t c) { return IsLetter(c) || IsTone(c); }

// [initial] [medial] [final] [tone], at least one letter.
bool WellFormed(const std::u16string& k) {
    size_t i = 0;
    bool letter = false;
    if (i < k.size() && IsInitial(k[i])) ++i, letter = true;
    if (i < k.size() && IsMedial(k[i])) ++i, letter = true;
    if (i < k.size() && IsFinal(k[i])) ++i, letter = true;
    if (i < k.size() && IsTone(k[i])) ++i;
    return letter && i == k.size() && k.size() <= 4;
}

struct Node {
    std::u16string key;
    bool firstTone = false;  // the key list's "1"
    int parent = -1;
    std::map<char16_t, int> children;  // by sign code
    std::u16string words;
};

// --- the key list -----------------------------------------------------------

std::vector<Node> ReadKeys(const std::string& path, std::vector<int>& listing) {
    std::vector<Node> nodes(1);  // node 0: the root
    std::map<std::u16string, int> byKey{{u"", 0}};
    std::istringstream in(ReadFile(path));
    std::string line;
    int lineNo = 0;
    auto add = [&](const std::u16string& key, bool firstTone) {
        if (!WellFormed(key)) Fail("key " + U8(key) + " has no valid shape");
        if (byKey.count(key)) Fail("key " + U8(key) + " listed twice");
        auto p = byKey.find(key.substr(0, key.size() - 1));
        if (p == byKey.end()) Fail("key " + U8(key) + " listed before its prefix");
        Node n;
        n.key = key;
        n.firstTone = firstTone;
        n.parent = p->second;
        int id = static_cast<int>(nodes.size());
        nodes[static_cast<size_t>(p->second)].children[key.back()] = id;
        nodes.push_back(n);
        byKey[key] = id;
        listing.push_back(id);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string entry;
        while (words >> entry) {
            std::u16string e = ce::FromUtf8(entry);
            size_t n = 0;
            while (n < e.size() && IsLetter(e[n])) ++n;
            std::u16string key = e.substr(0, n);
            bool first = n < e.size() && e[n] == u'1';
            if (first) ++n;
            add(key, first);
            for (; n < e.size(); ++n) {
                if (!IsTone(e[n])) Fail("line " + std::to_string(lineNo) + ": bad entry " + entry);
                add(key + e[n], true);
            }
        }
    }
    return nodes;
}

// Renumbers in preorder (children by ascending code) and checks the listing
// is that order, so the node numbers are the list positions.
void CheckPreorder(const std::vector<Node>& nodes, const std::vector<int>& listing) {
    std::vector<int> order;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        order.push_back(n);
        const auto& ch = nodes[static_cast<size_t>(n)].children;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->second);
    }
    std::vector<int> expect{0};
    expect.insert(expect.end(), listing.begin(), listing.end());
    if (order != expect) Fail("the key list is not in preorder");
}

void Expect(const char* what, long got, long want) {
    if (got != want)
        Fail(std::string(what) + ": " + std::to_string(got) + ", expected " + std::to_string(want));
}

void CheckStructure(const std::vector<Node>& nodes) {
    Expect("nodes", static_cast<long>(nodes.size()), 1399);
    long depth[5] = {}, syllables = 0, tones = 0, byTone[4] = {};
    std::map<std::string, long> shapes;
    for (size_t i = 1; i < nodes.size(); ++i) {
        const auto& k = nodes[i].key;
        ++depth[k.size()];
        if (IsTone(k.back())) {
            ++tones;
            for (int t = 0; t < 4; ++t) byTone[t] += k.back() == kToneMarks[t];
            if (!nodes[i].children.empty()) Fail("tone node " + U8(k) + " has children");
        } else {
            ++syllables;
        }
        std::string shape;
        for (char16_t c : k)
            shape += IsInitial(c) ? 'I' : IsMedial(c) ? 'M' : IsFinal(c) ? 'F' : 'T';
        ++shapes[shape];
    }
    Expect("depth-1 nodes", depth[1], 36);
    Expect("depth-2 nodes", depth[2], 277);
    Expect("depth-3 nodes", depth[3], 715);
    Expect("depth-4 nodes", depth[4], 370);
    Expect("syllable nodes", syllables, 424);
    Expect("tone nodes", tones, 974);
    Expect("ˇ transitions", byTone[0], 334);
    Expect("ˊ transitions", byTone[1], 263);
    Expect("ˋ transitions", byTone[2], 358);
    Expect("˙ transitions", byTone[3], 19);
    if (nodes[0].children.count(0x311F)) Fail("ㄟ may not stand first");
    const std::pair<const char*, long> table[] = {
        {"I", 21}, {"IT", 20}, {"IF", 166}, {"IFT", 399}, {"IM", 34}, {"IMT", 94},
        {"IMF", 166}, {"IMFT", 370}, {"M", 3}, {"MT", 9}, {"MF", 22}, {"MFT", 56},
        {"F", 12}, {"FT", 26}};
    long sum = 0;
    for (auto& [shape, count] : table) {
        Expect((std::string("keys of shape ") + shape).c_str(), shapes[shape], count);
        sum += count;
    }
    Expect("keys of all shapes", sum, 1398);
}

// --- the dictionary ---------------------------------------------------------

// libchewing 0.5's index: 8-byte records {uint16 key, uint24 a, uint24 b},
// little-endian. Record 0 is the root; its children [a, b) are the first
// syllables of all phrases. Under a syllable record, the children with key 0
// are leaves: a is the phrase's offset in the dictionary text (UTF-8,
// zero-terminated). A syllable key is initial << 9 | medial << 7 | final << 3
// | tone, with tone 0 first, 1 neutral, 2 second, 3 third, 4 fourth.
struct Record {
    uint32_t key, a, b;
};

std::map<std::u16string, std::vector<char16_t>> ReadChewing(const std::string& treePath,
                                                              const std::string& dictPath) {
    const std::string tree = ReadFile(treePath);
    const std::string dict = ReadFile(dictPath);
    if (tree.size() % 8 != 0 || tree.size() < 8) Fail(treePath + ": not a syllable index");
    const size_t count = tree.size() / 8;
    auto rec = [&](size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(tree.data() + 8 * i);
        return Record{uint32_t(b[0] | b[1] << 8), uint32_t(b[2] | b[3] << 8 | b[4] << 16),
                      uint32_t(b[5] | b[6] << 8 | b[7] << 16)};
    };
    const char16_t tones[5] = {0, 0x02D9, 0x02CA, 0x02C7, 0x02CB};
    std::map<std::u16string, std::vector<char16_t>> out;
    Record root = rec(0);
    if (root.a > root.b || root.b > count) Fail(treePath + ": bad root record");
    for (size_t i = root.a; i < root.b; ++i) {
        Record syl = rec(i);
        if (syl.a > syl.b || syl.b > count) Fail(treePath + ": bad record " + std::to_string(i));
        unsigned ini = syl.key >> 9, med = (syl.key >> 7) & 3, fin = (syl.key >> 3) & 15,
                 tone = syl.key & 7;
        if (ini > 21 || fin > 13 || tone > 4) continue;  // symbols, not syllables
        std::u16string key;
        if (ini) key += char16_t(kFirstLetter + ini - 1);
        if (med) key += char16_t(0x3127 + med - 1);
        if (fin) key += char16_t(0x311A + fin - 1);
        if (key.empty()) continue;
        if (tones[tone]) key += tones[tone];
        for (size_t j = syl.a; j < syl.b; ++j) {
            Record leaf = rec(j);
            if (leaf.key != 0) continue;  // a longer phrase
            if (leaf.a >= dict.size()) Fail(dictPath + ": phrase offset out of range");
            size_t end = dict.find('\0', leaf.a);
            if (end == std::string::npos) Fail(dictPath + ": unterminated phrase");
            std::u16string w = ce::FromUtf8(std::string_view(dict).substr(leaf.a, end - leaf.a));
            if (w.size() == 1) out[key].push_back(w[0]);
        }
    }
    if (out.size() < 1000) Fail(treePath + ": too few syllables; not libchewing 0.5's index?");
    return out;
}

// --- Big5 -------------------------------------------------------------------

// The Big5 code of a character, or 0 when it has none (no round trip).
unsigned Big5Code(char16_t c) {
    std::string b = ce::ToBig5(std::u16string(1, c));
    if (b.size() != 2) return 0;
    if (ce::FromBig5(b) != std::u16string(1, c)) return 0;
    return unsigned(static_cast<unsigned char>(b[0])) << 8 | static_cast<unsigned char>(b[1]);
}

std::u16string SortBig5(std::vector<char16_t> chars, long* dropped) {
    std::vector<std::pair<unsigned, char16_t>> v;
    for (char16_t c : chars) {
        if (IsSign(c)) continue;  // the signs themselves are not candidates
        unsigned code = Big5Code(c);
        if (!code) {
            if (dropped) ++*dropped;
            continue;
        }
        v.emplace_back(code, c);
    }
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    std::u16string s;
    for (auto& p : v) s += p.second;
    return s;
}

// --- overrides --------------------------------------------------------------

// Lines "KEY CHARS" (CHARS may be absent for an empty string); '#' comments.
std::map<std::u16string, std::u16string> ReadOverrides(const std::string& path) {
    std::map<std::u16string, std::u16string> out;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string key, chars;
        f >> key >> chars;
        std::u16string k = ce::FromUtf8(key);
        if (!WellFormed(k)) Fail(path + ": bad key " + key);
        if (out.count(k)) Fail(path + ": key " + key + " twice");
        out[k] = ce::FromUtf8(chars);
    }
    return out;
}

// --- the rules --------------------------------------------------------------

void CheckRules(const std::vector<Node>& nodes) {
    long empty = 0, letters = 0, total = 0;
    if (!nodes[0].words.empty()) Fail("the root must be empty");
    for (size_t i = 1; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        const std::string where = "node " + std::to_string(i) + " " + U8(n.key);
        unsigned last = 0;
        for (char16_t c : n.words) {
            unsigned code = Big5Code(c);
            if (!code) Fail(where + ": " + U8(std::u16string(1, c)) + " is not in code page 950");
            if (code <= last) Fail(where + ": not in ascending Big5 order or repeated");
            last = code;
        }
        total += static_cast<long>(n.words.size());
        bool tone = IsTone(n.key.back());
        if (tone && n.words.empty()) Fail(where + ": a tone node may not be empty");
        if (!tone && n.firstTone && n.words.empty()) Fail(where + ": first-tone syllable without characters");
        if (!tone && !n.firstTone) {
            bool letter = n.key.size() == 1;
            std::u16string want = letter ? n.key : u"";
            if (n.words != want) Fail(where + (letter ? ": must hold its own letter" : ": must be empty"));
            letter ? ++letters : ++empty;
        }
    }
    Expect("empty syllable nodes", empty, 80);
    Expect("letter nodes", letters, 16);
    std::fprintf(stderr, "zhuyinmaker: %ld characters in %zu nodes\n", total, nodes.size());
}

std::string Escape(const std::u16string& s) {
    return U8(s);  // the table is plain UTF-8 source text; no quote or backslash occurs
}

void Write(const std::string& path, const std::vector<Node>& nodes) {
    std::ostringstream o;
    o << "// Generated by tools/zhuyinmaker from libchewing's readings of traditional\n"
         "// characters and tools/zhuyinmaker/overrides.txt. Do not edit by hand:\n"
         "// change the inputs and run the target zhuyin_table.\n\n"
         "#include \"gwords_table.h\"\n\nnamespace bopokey {\n\n";
    o << "// The children of node n are kEdges[kFirstEdge[n] .. kFirstEdge[n + 1]),\n"
         "// by ascending sign.\n";
    o << "const uint16_t kFirstEdge[kNodeCount + 1] = {";
    std::vector<std::pair<char16_t, int>> edges;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i % 16 == 0) o << "\n   ";
        o << ' ' << edges.size() << ',';
        for (auto& [sign, child] : nodes[i].children) edges.emplace_back(sign, child);
    }
    o << "\n    " << edges.size() << "};\n\n";
    o << "const TrieEdge kEdges[kEdgeCount] = {";
    for (size_t i = 0; i < edges.size(); ++i) {
        if (i % 8 == 0) o << "\n   ";
        char buf[32];
        std::snprintf(buf, sizeof buf, " {0x%04X, %d},", unsigned(edges[i].first), edges[i].second);
        o << buf;
    }
    o << "\n};\n\n";
    o << "const char16_t* const kWords[kNodeCount] = {\n";
    for (size_t i = 0; i < nodes.size(); ++i)
        o << "    u\"" << Escape(nodes[i].words) << "\",  // " << i << ' '
          << (i ? U8(nodes[i].key) : "root") << '\n';
    o << "};\n\n}  // namespace bopokey\n";
    if (edges.size() != 1398) Fail("edge count");
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << o.str();
        if (!out) Fail("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) Fail("cannot replace " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: zhuyinmaker KEYS OVERRIDES INDEX_TREE DICTIONARY OUT.cpp\n");
        return 2;
    }
    std::vector<int> listing;
    std::vector<Node> nodes = ReadKeys(argv[1], listing);
    CheckPreorder(nodes, listing);
    CheckStructure(nodes);
    // Node numbers are the listing positions (checked above).
    auto overrides = ReadOverrides(argv[2]);
    auto dict = ReadChewing(argv[3], argv[4]);

    std::map<std::u16string, int> byKey;
    for (size_t i = 0; i < nodes.size(); ++i) byKey[nodes[i].key] = static_cast<int>(i);
    long foreign = 0, notFirst = 0, notBig5 = 0;
    for (auto& [key, chars] : dict)
        if (!byKey.count(key)) ++foreign;

    for (size_t i = 1; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        bool tone = IsTone(n.key.back());
        auto d = dict.find(n.key);
        std::u16string words = d == dict.end() ? u"" : SortBig5(d->second, &notBig5);
        if (!tone && !n.firstTone) {
            if (!words.empty()) ++notFirst;
            words = n.key.size() == 1 ? n.key : u"";
        }
        if (auto o = overrides.find(n.key); o != overrides.end()) {
            words = o->second;
            overrides.erase(o);
        }
        n.words = words;
    }
    if (!overrides.empty()) Fail("override for a key not in the trie: " + U8(overrides.begin()->first));
    std::fprintf(stderr,
                 "zhuyinmaker: dropped readings of %ld keys outside the trie, %ld first-tone "
                 "strings of syllables that have none, %ld characters outside code page 950\n",
                 foreign, notFirst, notBig5);
    CheckRules(nodes);
    Write(argv[5], nodes);
    return 0;
}
