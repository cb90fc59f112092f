// The prompt sounds: the table names every file the navigation program
// plays, the device tree holds them in the format the sound player takes,
// and the maker caches, re-speaks only what changed and fails loudly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/ce_audio.h"
#include "base/ce_clock.h"
#include "sound_clock.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The file names of the table, in its order.
std::vector<std::string> TableNames(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> names;
    for (std::string line; std::getline(f, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        names.push_back(Trim(line.substr(0, line.find('|'))));
    }
    return names;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// What the navigation program opens. The voice prompts are formed as the
// sound folder + "\" + name; the click lies in the program folder itself.
std::set<std::string> ExpectedNames() {
    std::set<std::string> names = {"Button.wav"};
    for (const char* n : {"Start", "SimStart", "SimEnd", "OutWay", "Then", "Toll", "RestPoint", "SlowDown",
                          "SpeedPhoto", "WayPointVoice"})
        names.insert(std::string("Sound/") + n + ".wav");
    // Distance classes 0-6.
    for (int level = 0; level <= 6; ++level) names.insert("Sound/Level" + std::to_string(level) + ".wav");
    // Turn codes played as themselves: the eight directions, the arrival,
    // freeway and ramp manoeuvres, the roundabout, staying on the main road.
    // Codes 20-26 play the lane advice (22 right, 23 left) and the changes
    // of carriageway (26, 27) in their place; 28 and 29 are the side of a
    // fork said before a ramp or a freeway branch. 14 is the far prompt that
    // only its distance class speaks; 20 is spoken by the speech library.
    for (int dir : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 15, 16, 17, 18, 19, 22, 23, 26, 27, 28, 29})
        names.insert("Sound/Dir" + std::to_string(dir) + ".wav");
    return names;
}

TEST(PromptTable, ListsExactlyTheFilesTheProgramOpens) {
    std::vector<std::string> names = TableNames(SOUND_TABLE);
    std::set<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got.size(), names.size()) << "a name is listed twice";
    EXPECT_EQ(got, ExpectedNames());
}

// Every listed file in the device tree is a PCM wave that the platform's
// reader takes, in one format (16-bit mono 22050 Hz), of a prompt's length
// and not silent.
TEST(PromptTable, DeviceTreeHoldsEveryFileAsPlayablePcm) {
    size_t total = 0;
    for (const std::string& name : TableNames(SOUND_TABLE)) {
        SCOPED_TRACE(name);
        std::string bytes = ReadFile(fs::path(SOUND_DEVICE_DIR) / name);
        ASSERT_FALSE(bytes.empty());
        total += bytes.size();
        ce::audio::Wave w;
        ASSERT_TRUE(ce::audio::ParseWave(bytes.data(), bytes.size(), w));
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 22050u);
        EXPECT_EQ(w.bits, 16);
        // The whole file is header and samples: nothing cut, nothing after.
        EXPECT_EQ(bytes.size(), 44 + w.data.size());
        double seconds = w.data.size() / (2.0 * w.rate);
        if (name == "Button.wav") {
            EXPECT_LE(seconds, 0.1);
        } else {
            EXPECT_GE(seconds, 0.3);
            EXPECT_LE(seconds, 6.0);
        }
        int peak = 0;
        for (size_t i = 0; i + 1 < w.data.size(); i += 2) {
            int16_t s = int16_t(uint8_t(w.data[i]) | uint8_t(w.data[i + 1]) << 8);
            peak = std::max(peak, std::abs(int(s)));
        }
        EXPECT_GT(peak, 4000);
    }
    EXPECT_LT(total, 4u << 20);
}

// The program's own device paths reach the files, and the player plays
// them whole (the log sink writes what it played and for how long).
TEST(PromptTable, ProgramPathsPlayTheFiles) {
    fs::path root = fs::path(SOUND_DEVICE_DIR).parent_path().parent_path();
    fs::path log = fs::temp_directory_path() / ("soundmaker_log_" + std::to_string(getpid()));
    setenv("CE_ROOT", root.c_str(), 1);
    setenv("CE_AUDIO", ("log:" + log.string()).c_str(), 1);
    ce::clock::UseVirtual(0);
    {
        // Each play returns once its length has passed on the clock.
        ce::testing::SoundClock sound;
        EXPECT_TRUE(PlaySound(u"\\SDMMC\\tarvik\\Sound\\Dir3.wav", nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT));
        EXPECT_TRUE(PlaySound(u"\\SDMMC\\tarvik\\Button.wav", nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT));
    }
    ce::clock::UseReal();
    setenv("CE_AUDIO", "null", 1);
    unsetenv("CE_ROOT");
    std::string text = ReadFile(log);
    fs::remove(log);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0].rfind("play \"\\SDMMC\\tarvik\\Sound\\Dir3.wav\" sync 22050Hz 16bit 1ch ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("play \"\\SDMMC\\tarvik\\Button.wav\" sync 22050Hz 16bit 1ch ", 0), 0u) << lines[1];
}

// ---- the maker on tables of its own ------------------------------------------

struct Result {
    int code;
    std::string output;
};

class SoundMaker : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/soundmaker_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        table_ = dir_ / "table.txt";
        out_ = dir_ / "out";
        cache_ = dir_ / "cache";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the maker (stdout and stderr together); pathPrefix goes in front
    // of PATH, so that stand-ins for the tools can be put there.
    Result Make(const std::string& extra = "", const std::string& pathPrefix = "") {
        std::string cmd;
        if (!pathPrefix.empty()) cmd = "PATH='" + pathPrefix + "':\"$PATH\" ";
        cmd += std::string("'") + SOUND_PYTHON + "' '" + SOUND_MAKER + "' make '" + table_.string() + "' '" +
               out_.string() + "' '" + cache_.string() + "' --jobs 4 " + extra + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        Result r{-1, {}};
        if (!p) return r;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    size_t CacheCount() {
        if (!fs::exists(cache_)) return 0;
        return size_t(std::distance(fs::directory_iterator(cache_), fs::directory_iterator()));
    }

    fs::path dir_, table_, out_, cache_;
};

const char kSmallTable[] =
    "# a comment\n"
    "Click.wav | <click> |\n"
    "Sound/Right.wav | 右轉 | you4 zhuan3\n"
    "Sound/Away.wav  | 您已偏離路線，重新規劃路線 | nin2 yi3 pian1 li2 lu4 xian4 chong2 xin1 gui1 hua4 lu4 xian4\n"
    "Sound/Same.wav  | 右轉 | you4 zhuan3\n";

TEST_F(SoundMaker, MakesEachSoundOnceAndThenOnlyWhatChanged) {
    WriteFile(table_, kSmallTable);
    Result r = Make();
    ASSERT_EQ(r.code, 0) << r.output;
    // Two lines that say the same thing share one spoken sound.
    EXPECT_NE(r.output.find("4 sounds, 3 made, 4 written"), std::string::npos) << r.output;
    EXPECT_EQ(CacheCount(), 3u);
    for (const char* n : {"Click.wav", "Sound/Right.wav", "Sound/Away.wav", "Sound/Same.wav"}) {
        std::string bytes = ReadFile(out_ / n);
        ce::audio::Wave w;
        EXPECT_TRUE(ce::audio::ParseWave(bytes.data(), bytes.size(), w)) << n;
        EXPECT_EQ(w.rate, 22050u) << n;
    }
    EXPECT_EQ(ReadFile(out_ / "Sound/Right.wav"), ReadFile(out_ / "Sound/Same.wav"));
    std::string right = ReadFile(out_ / "Sound/Right.wav");

    r = Make();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("4 sounds, 0 made, 0 written"), std::string::npos) << r.output;

    // A lost output comes back from the cache without speaking again.
    fs::remove(out_ / "Sound/Away.wav");
    r = Make();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("4 sounds, 0 made, 1 written"), std::string::npos) << r.output;

    // One changed line is spoken again; the others stay as they were.
    std::string table = kSmallTable;
    table.replace(table.find("Sound/Same.wav  | 右轉 | you4 zhuan3"), std::string::npos,
                  "Sound/Same.wav  | 左轉 | zuo3 zhuan3\n");
    WriteFile(table_, table);
    r = Make();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("4 sounds, 1 made, 1 written"), std::string::npos) << r.output;
    EXPECT_NE(ReadFile(out_ / "Sound/Same.wav"), right);
    EXPECT_EQ(ReadFile(out_ / "Sound/Right.wav"), right);
}

TEST_F(SoundMaker, RefusesBadTablesBeforeMakingAnything) {
    struct Case {
        const char* table;
        const char* says;
    } cases[] = {
        {"../Up.wav | 右轉 | you4 zhuan3\n", "not a plain relative .wav file name"},
        {"/abs/Up.wav | 右轉 | you4 zhuan3\n", "not a plain relative .wav file name"},
        {"Sound/x.wav;rm | 右轉 | you4 zhuan3\n", "not a plain relative .wav file name"},
        {"Sound/Up.txt | 右轉 | you4 zhuan3\n", "not a plain relative .wav file name"},
        {"Sound/A.wav | 右轉 | you4 zhuan3\nsound/a.wav | 左轉 | zuo3 zhuan3\n", "already listed on line 1"},
        {"Sound/A.wav | 右轉 | you4\n", "2 characters but 1 syllables"},
        {"Sound/A.wav | 右轉 | you4 zhuan6\n", "not a toned pinyin syllable: zhuan6"},
        {"Sound/A.wav | 右轉 | you4 --help\n", "not a toned pinyin syllable: --help"},
        {"Sound/A.wav | 右轉100 | you4 zhuan3\n", "characters that have no reading: 100"},
        {"Sound/A.wav | 右轉\n", "want 'name | sentence | reading'"},
        {"Sound/A.wav | | \n", "has no sentence"},
        {"Click.wav | <click> | ka1\n", "the click has no reading"},
        {"# nothing\n", "no sounds listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        WriteFile(table_, c.table);
        Result r = Make();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(out_));
        EXPECT_EQ(CacheCount(), 0u);
    }
}

TEST_F(SoundMaker, ChecksReadingsAgainstUnihan) {
    if (!fs::exists(SOUND_UNIHAN)) GTEST_SKIP() << "no " << SOUND_UNIHAN;
    WriteFile(table_, "Sound/A.wav | 左轉 | you4 zhuan3\n");
    Result r = Make(std::string("--unihan '") + SOUND_UNIHAN + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("左 is not read you4"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out_));
    // A Taiwan tone that the data does not list still passes: only the
    // syllable is checked.
    WriteFile(table_, "Sound/A.wav | 休息 | xiu1 xi2\n");
    r = Make(std::string("--unihan '") + SOUND_UNIHAN + "'");
    EXPECT_EQ(r.code, 0) << r.output;
}

// Tools that run but make no proper wave: the run fails, names the file and
// leaves neither a bad output nor a bad cached sound behind.
TEST_F(SoundMaker, FailsLoudlyWhenNoProperWaveComesOut) {
    fs::path bin = dir_ / "bin";
    // The maker has its tools write into a temporary "out.wav".
    WriteFile(bin / "sox",
              "#!/bin/sh\n"
              "[ \"$1\" = --version ] && { echo 'fake sox'; exit 0; }\n"
              "for a; do case \"$a\" in */out.wav) printf 'RIFF\\004\\000\\000\\000WAVE' > \"$a\";; esac; done\n");
    WriteFile(bin / "espeak-ng",
              "#!/bin/sh\n"
              "[ \"$1\" = --version ] && { echo 'fake espeak'; exit 0; }\n"
              "exit 3\n");
    fs::permissions(bin / "sox", fs::perms::owner_all);
    fs::permissions(bin / "espeak-ng", fs::perms::owner_all);
    WriteFile(table_, "Click.wav | <click> |\nSound/A.wav | 右轉 | you4 zhuan3\n");
    Result r = Make("", bin.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("FAILED"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Click.wav: no data chunk"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Sound/A.wav: espeak-ng failed (3)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Sound/A.wav: not produced"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out_ / "Click.wav"));
    EXPECT_FALSE(fs::exists(out_ / "Sound/A.wav"));
    EXPECT_EQ(CacheCount(), 0u);

    // With the real tools the same table is made on the next run.
    r = Make();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(out_ / "Click.wav"));
}

}  // namespace
