// The maker reproduces the committed table, and stops with a clear message
// (exit 1, nothing written) when its inputs would break a rule of the trie.
// The dictionary input of most cases is a small index in libchewing's format
// written from the committed table itself, so the tests need no Debian data.

#include <gtest/gtest.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "gwords_table.h"

// Handed to posix_spawn so that the maker runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces existing content. The stream closes on return, so the data is in the file before the
// maker is started.
void Spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// Spells out the key of each node by extending its parent's key with the sign on the edge. Node n
// owns the edges from kFirstEdge[n] up to kFirstEdge[n + 1]. One pass works because a parent has a
// lower number than its children; the root, node 0, keeps the empty key.
std::vector<std::u16string> NodeKeys() {
    std::vector<std::u16string> k(bopokey::kNodeCount);
    for (int n = 0; n < bopokey::kNodeCount; ++n)
        for (int e = bopokey::kFirstEdge[n]; e < bopokey::kFirstEdge[n + 1]; ++e)
            k[bopokey::kEdges[e].child] = k[size_t(n)] + char16_t(bopokey::kEdges[e].sign);
    return k;
}

// libchewing's syllable code of a key.
unsigned ChewingCode(const std::u16string& key) {
    unsigned code = 0;
    for (char16_t c : key) {
        if (c >= 0x3105 && c <= 0x3119) code |= unsigned(c - 0x3105 + 1) << 9;
        else if (c >= 0x3127 && c <= 0x3129) code |= unsigned(c - 0x3127 + 1) << 7;
        else if (c >= 0x311A && c <= 0x3126) code |= unsigned(c - 0x311A + 1) << 3;
        else if (c == 0x02D9) code |= 1;
        else if (c == 0x02CA) code |= 2;
        else if (c == 0x02C7) code |= 3;
        else if (c == 0x02CB) code |= 4;
    }
    return code;
}

// Readings by key; written as index_tree.dat and dictionary.dat.
using Readings = std::map<std::u16string, std::u16string>;

// Takes the dictionary input back out of the committed table. Nodes without words are omitted, so
// in this input a syllable either has characters or does not occur.
Readings FromTable() {
    Readings r;
    auto keys = NodeKeys();
    for (int n = 1; n < bopokey::kNodeCount; ++n) {
        std::u16string w = bopokey::kWords[n];
        if (w.size() == 1 && w[0] >= 0x3105 && w[0] <= 0x3129) continue;  // a letter node
        if (!w.empty()) r[keys[size_t(n)]] = w;
    }
    return r;
}

// Lays out the root, then one record per syllable, then one per character. Two syllables with 3
// and 1 characters give root children 1 to 3, leaves from record 3, and child ranges 3 to 6 and 6
// to 7, ends excluded.
void WriteChewing(const Readings& r, const fs::path& tree, const fs::path& dict) {
    std::string t, d;
    // Eight bytes, low byte first: a 16-bit key and two 24-bit values. For the root and the
    // syllables the values are the range of child records; for a leaf the first is its offset in
    // the dictionary.
    auto rec = [&](unsigned key, unsigned a, unsigned b) {
        const unsigned char bytes[8] = {
            (unsigned char)key, (unsigned char)(key >> 8), (unsigned char)a, (unsigned char)(a >> 8),
            (unsigned char)(a >> 16), (unsigned char)b, (unsigned char)(b >> 8), (unsigned char)(b >> 16)};
        t.append(reinterpret_cast<const char*>(bytes), 8);
    };
    const unsigned syllables = unsigned(r.size());
    rec(0, 1, 1 + syllables);
    unsigned leaf = 1 + syllables;
    std::vector<std::pair<unsigned, unsigned>> leaves;  // offset per leaf
    for (auto& [key, words] : r) {
        rec(ChewingCode(key), leaf, leaf + unsigned(words.size()));
        leaf += unsigned(words.size());
    }
    // Must walk the map in the same order as the loop above, because the child ranges were counted
    // from it.
    for (auto& [key, words] : r)
        for (char16_t c : words) {
            // The offset is taken before the text is added. Characters of three UTF-8 bytes with
            // their terminator lie at 0, 4, 8 and so on.
            rec(0, unsigned(d.size()), 0);
            d += ce::ToUtf8(std::u16string(1, c));
            d += '\0';
        }
    Spit(tree, t);
    Spit(dict, d);
}

struct Result {
    // The maker's exit code, or -1 when it couldn't be started or didn't exit by itself, so a
    // crash is never taken for the expected 1.
    int status;
    std::string err;
};

// Runs the maker and waits for it. The argument pointers refer to the strings in args, which
// outlive the call, and the list ends with a null pointer as posix_spawn requires.
Result RunMaker(const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<char*> argv{const_cast<char*>(ZHUYINMAKER)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Sends the child's standard error to a file, which is read after waitpid, when the messages
    // are complete.
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, ZHUYINMAKER, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return {-1, "spawn failed"};
    int st = 0;
    waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, Slurp(errFile)};
}

// Holds the maker's inputs in memory, where a test can alter them before Make writes them out. The
// members are public because the case table changes them through a Maker reference from inside a
// derived test class.
class Maker : public ::testing::Test {
public:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time in separate folders.
        dir = fs::temp_directory_path() / ("zhuyinmaker_test_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Also clears the previous case when a test calls SetUp again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        keys = Slurp(ZHUYIN_DIR "/keys.txt");
        overrides = Slurp(ZHUYIN_DIR "/overrides.txt");
        readings = FromTable();
    }
    void TearDown() override { fs::remove_all(dir); }

    Result Make() {
        Spit(dir / "keys.txt", keys);
        Spit(dir / "overrides.txt", overrides);
        WriteChewing(readings, dir / "index_tree.dat", dir / "dictionary.dat");
        return MakeWith(dir / "index_tree.dat", dir / "dictionary.dat");
    }
    // Expects keys.txt and overrides.txt in the folder already; Make writes them itself, other
    // callers do so first.
    Result MakeWith(const fs::path& tree, const fs::path& dict) {
        return RunMaker({(dir / "keys.txt").string(), (dir / "overrides.txt").string(), tree.string(),
                         dict.string(), (dir / "out.cpp").string()},
                        dir / "err.txt");
    }

    fs::path dir;
    std::string keys, overrides;
    Readings readings;
};

std::string Committed() { return Slurp(PHONETIC_DIR "/gwords_table.cpp"); }

}  // namespace

TEST_F(Maker, RebuildsTheCommittedTableFromItsOwnReadings) {
    Result r = Make();
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares the whole generated source byte for byte, so a change in its layout fails as well
    // as a change in the data.
    EXPECT_EQ(Slurp(dir / "out.cpp"), Committed());
}

TEST_F(Maker, RebuildsTheCommittedTableFromLibchewing) {
    const fs::path tree = "/usr/share/libchewing/index_tree.dat", dict = "/usr/share/libchewing/dictionary.dat";
    if (!fs::exists(tree) || !fs::exists(dict)) GTEST_SKIP() << "libchewing3-data is not installed";
    Spit(dir / "keys.txt", keys);
    Spit(dir / "overrides.txt", overrides);
    Result r = MakeWith(tree, dict);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Slurp(dir / "out.cpp"), Committed());
}

TEST_F(Maker, RefusesInputThatBreaksARule) {
    auto replace = [](std::string& s, const std::string& from, const std::string& to) {
        size_t at = s.find(from);
        // Stops the case from passing over an edit that never happened if the input text changes.
        // A fatal assertion leaves just this lambda; the loop goes on.
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    };
    const struct {
        const char* name;
        std::function<void(Maker&)> change;
        const char* message;
    } cases[] = {
        {"a tone node without readings", [](Maker& m) { m.readings.erase(u"ㄆㄚˊ"); },
         "a tone node may not be empty"},
        {"a first-tone syllable without readings", [](Maker& m) { m.readings.erase(u"ㄆㄚ"); },
         "first-tone syllable without characters"},
        {"an override out of Big5 order",
         [&](Maker& m) { replace(m.overrides, "把靶鈀", "靶把鈀"); }, "ascending Big5"},
        {"an override with a repeat", [&](Maker& m) { replace(m.overrides, "把靶鈀", "把靶靶鈀"); },
         "ascending Big5"},
        {"an override outside code page 950",
         [&](Maker& m) { replace(m.overrides, "把靶鈀", "把靶鈀罢"); }, "not in code page 950"},
        {"characters at a syllable that has none",
         [](Maker& m) { m.overrides += "ㄇㄜ\t麼\n"; }, "must be empty"},
        {"an override for a key outside the trie",
         [](Maker& m) { m.overrides += "ㄅㄚㄅ\t八\n"; }, "bad key"},
        {"an override for a missing key", [](Maker& m) { m.overrides += "ㄟ\t誒\n"; },
         "not in the trie"},
        {"a key list out of preorder", [&](Maker& m) { replace(m.keys, "ㄅㄚ1ˇˊˋ˙ ㄅㄛ1ˇˊˋ", "ㄅㄛ1ˇˊˋ ㄅㄚ1ˇˊˋ˙"); },
         "not in preorder"},
        {"a tone child missing from the key list", [&](Maker& m) { replace(m.keys, "ㄅㄚ1ˇˊˋ˙", "ㄅㄚ1ˇˊˋ"); },
         "nodes: 1398, expected 1399"},
        {"a key before its prefix", [&](Maker& m) { replace(m.keys, "ㄈㄧ ㄈㄧㄠˋ", "ㄈㄧㄠˋ"); },
         "before its prefix"},
    };
    for (const auto& c : cases) {
        // Restores the unaltered inputs and an empty folder, so each case has one change and the
        // check for out.cpp can't see an earlier result.
        SetUp();
        c.change(*this);
        Result r = Make();
        EXPECT_EQ(r.status, 1) << c.name;
        // Exit code 1 alone would not tell which rule stopped the maker, so the message is checked
        // too.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.cpp")) << c.name;
    }
}

TEST_F(Maker, RefusesADamagedIndex) {
    Spit(dir / "keys.txt", keys);
    Spit(dir / "overrides.txt", overrides);
    WriteChewing(readings, dir / "index_tree.dat", dir / "dictionary.dat");
    std::string tree = Slurp(dir / "index_tree.dat"), dict = Slurp(dir / "dictionary.dat");

    // Three bytes short, the index is no longer a whole number of 8-byte records.
    Spit(dir / "short.dat", tree.substr(0, tree.size() - 3));
    Result r = MakeWith(dir / "short.dat", dir / "dictionary.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a syllable index"), std::string::npos) << r.err;

    // Cuts right after a terminator past the middle. The remaining text still ends properly, so
    // what is wrong is that later leaves point beyond it.
    Spit(dir / "cut.txt", dict.substr(0, dict.find('\0', dict.size() / 2) + 1));
    r = MakeWith(dir / "index_tree.dat", dir / "cut.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out of range"), std::string::npos) << r.err;

    std::string bad = tree;
    // Bytes 5 to 7 are the root's second value, the end of its children, which becomes 0x7FFFFF.
    bad[5] = '\xFF', bad[6] = '\xFF', bad[7] = '\x7F';  // the root's children run past the end
    Spit(dir / "bad.dat", bad);
    r = MakeWith(dir / "bad.dat", dir / "dictionary.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad root record"), std::string::npos) << r.err;

    r = MakeWith(dir / "missing.dat", dir / "dictionary.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    // One check covers the four runs, as they share the same output path.
    EXPECT_FALSE(fs::exists(dir / "out.cpp"));
}
