// The exported functions of Talk32.dll, as the navigation program calls them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "SpeechTestUtil.h"
#include "Talk32.h"
#include "device_root.h"
#include "engine/Engine.h"
#include "kernel/ce_kernel.h"
#include "sound_clock.h"
#include "window/ce_window.h"

namespace fs = std::filesystem;
using talk::test::B5;
using talk::test::SetRegistry;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}

// A device root in a temporary folder with the built speech data in
// \data\SPKTAB, and the sound log beside it.
class Talk : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        root = root_;
        fs::create_directories(root / "data");
        fs::copy(talk::test::DeviceDir() + "SPKTAB", root / "data" / "SPKTAB", fs::copy_options::recursive);
        log = root / "audio.log";
        setenv("CE_AUDIO", ("log:" + log.string()).c_str(), 1);
        // Speaking returns once its buffers are heard: their time passes on
        // the virtual clock.
        ce::clock::UseVirtual(0);
        sound.emplace();
    }
    void TearDown() override {
        TALKA_release();
        sound.reset();
        ce::clock::UseReal();
        DeviceRoot::TearDown();
    }
    void Navigation() {  // the navigation program's start-up
        TALKA_setPath("\\data");
        ASSERT_EQ(TALKA_install(), 0);
        TALKA_setPercentOfWavLen(90);
        TALKA_setParam(13, 58, 0);
    }
    // Install from `folder` fails with `code` and leaves the engine safe: the
    // speaking calls say it is not installed, and after a release they do
    // nothing at all.
    void ExpectRefused(const std::string& folder, int code, const std::string& name) {
        TALKA_setPath(folder.c_str());
        EXPECT_EQ(TALKA_install(), code) << name;
        EXPECT_EQ(TALKA_textOut(B5("請往中山路方向").c_str()), talk::kErrNotInstalled) << name;
        EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\bad.wav"), talk::kErrNotInstalled) << name;
        EXPECT_NE(TALKA_isStop(), 0) << name;
        TALKA_release();
        EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0) << name;
    }
    std::string Log() {
        std::ifstream f(log);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The lines of the sound log that begin with `what`, in order.
    std::vector<std::string> Lines(const std::string& what) {
        std::istringstream in(Log());
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);)
            if (l.rfind(what, 0) == 0) out.push_back(l);
        return out;
    }
    // Bytes of the samples that the wave file of the same text holds.
    uint32_t FileBytes(const std::string& text) {
        EXPECT_EQ(TALKA_text2Wav(text.c_str(), "\\same.wav"), 0);
        auto b = ReadAll(root / "same.wav");
        return b.size() >= 46 ? U32(b, 42) : 0;
    }
    int Count(const std::string& what) {
        std::string l = Log();
        int n = 0;
        for (size_t p = l.find(what); p != std::string::npos; p = l.find(what, p + 1)) ++n;
        return n;
    }
    fs::path root, log;
    std::optional<ce::testing::SoundClock> sound;
};

TEST_F(Talk, PathsGetTheirBackslash) {
    char out[260];
    TALKA_getPath(out);
    EXPECT_STREQ(out, "\\Parlo32\\");  // no folder set, no registry value
    TALKA_setPath("\\Storage Card\\Voice");
    TALKA_getPath(out);
    EXPECT_STREQ(out, "\\Storage Card\\Voice\\");
    TALKA_setPath("");
    TALKA_getPath(out);
    EXPECT_STREQ(out, "\\");
    TALKA_setPathW(u"\\Storage Card\\語音");
    TALKA_getPath(out);
    EXPECT_EQ(std::string(out), "\\Storage Card\\" + B5("語音") + "\\");
    std::string longer(400, 'a');
    TALKA_setPath(longer.c_str());
    TALKA_getPath(out);
    EXPECT_LE(std::strlen(out), 259u);
}

TEST_F(Talk, SpeaksThroughTheSoundDevice) {
    Navigation();
    const std::string text = B5("請往中山路方向");
    EXPECT_EQ(TALKA_textOut(text.c_str()), 0);
    // One buffer, at the device rate of NFREQ 58, holding what the wave file
    // of the same text holds.
    auto heard = Lines("buffer ");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "buffer " + std::to_string(FileBytes(text)) + " bytes 8848Hz 8bit 1ch");
    EXPECT_NE(TALKA_isStop(), 0);
    // Pause and replay between sentences do nothing harmful.
    TALKA_pause();
    TALKA_replay();
    // Clamped parameters: 150 plays the device at its fastest.
    TALKA_setParam(-5, 150, 7);
    EXPECT_EQ(TALKA_textOut(B5("右轉").c_str()), 0);
    heard = Lines("buffer ");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[1].find(" bytes 13300Hz 8bit 1ch"), std::string::npos) << heard[1];
}

TEST_F(Talk, BuffersAreHeardInOrder) {
    Navigation();
    const std::string a = B5("好"), b = B5("請往忠孝東路三段方向"), c = B5("右轉");
    for (const auto& t : {a, b, c}) EXPECT_EQ(TALKA_textOut(t.c_str()), 0);
    auto heard = Lines("buffer ");
    ASSERT_EQ(heard.size(), 3u);
    const std::string fmt = " bytes 8848Hz 8bit 1ch";
    EXPECT_EQ(heard[0], "buffer " + std::to_string(FileBytes(a)) + fmt);
    EXPECT_EQ(heard[1], "buffer " + std::to_string(FileBytes(b)) + fmt);
    EXPECT_EQ(heard[2], "buffer " + std::to_string(FileBytes(c)) + fmt);
    // Writing files plays nothing.
    EXPECT_EQ(Lines("buffer ").size(), 3u);
    // A sentence of forty syllables is heard as a buffer of thirty units and
    // one of ten, in order, adding up to the wave file of the same text.
    std::string longer;
    for (int i = 0; i < 4; ++i) longer += B5("請往忠孝東路三段方向");
    EXPECT_EQ(TALKA_textOut(longer.c_str()), 0);
    heard = Lines("buffer ");
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_GT(std::stoul(heard[3].substr(7)), std::stoul(heard[4].substr(7)));
    uint64_t sum = 0;
    for (size_t i = 3; i < heard.size(); ++i) sum += std::stoul(heard[i].substr(7));
    EXPECT_EQ(sum, FileBytes(longer));
}

TEST_F(Talk, VolumeGoesToTheDevice) {
    Navigation();
    struct Case { int level; const char* line; };
    const Case cases[] = {{5, "volume 0x7fff7fff"}, {10, "volume 0xffffffff"}, {0, "volume 0x00000000"},
                          {15, "volume 0xffffffff"}, {-3, "volume 0x00000000"}, {1, "volume 0x19991999"}};
    for (const auto& c : cases) TALKA_setVolume(c.level);
    auto lines = Lines("volume ");
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line) << cases[i].level;
    // The level also sets the gain of the samples: level 5 is quieter than 10.
    TALKA_setVolume(10);
    uint32_t loud = FileBytes(B5("好"));
    auto louder = ReadAll(root / "same.wav");
    TALKA_setVolume(5);
    EXPECT_EQ(FileBytes(B5("好")), loud);
    auto quieter = ReadAll(root / "same.wav");
    auto swing = [](const std::vector<uint8_t>& w) {
        int m = 0;
        for (size_t i = 46; i < w.size(); ++i) m = std::max(m, std::abs(int(w[i]) - 128));
        return m;
    };
    EXPECT_LT(swing(quieter), swing(louder));
}

TEST_F(Talk, TwoThreadsSpeakInTurn) {
    Navigation();
    auto speak = [] {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(TALKA_textOut(B5("請往中山路方向").c_str()), 0);
    };
    std::thread voice(speak), ui(speak);
    voice.join();
    ui.join();
    // Every buffer heard whole, one after the other, and the device closed.
    auto heard = Lines("buffer ");
    EXPECT_EQ(heard.size(), 10u);
    for (const auto& l : heard) EXPECT_EQ(l, heard[0]);
    EXPECT_NE(TALKA_isStop(), 0);
}

TEST_F(Talk, SingleDigitSentenceDoesNotJamTheQueue) {
    Navigation();
    EXPECT_EQ(TALKA_textOut("1"), 0);
    int before = Count("buffer ");
    EXPECT_EQ(TALKA_textOut(B5("前方右轉").c_str()), 0);
    EXPECT_EQ(Count("buffer "), before + 1);
}

TEST_F(Talk, LongTextIsCutWithoutOverrun) {
    Navigation();
    std::string text;
    for (int i = 0; i < 300; ++i) text += B5("中");
    text += "1111111111111111111111111111111";  // a number longer than any unit
    for (int i = 0; i < 40; ++i) text += "9999" + B5("元") + "a";
    text += "\xA4";  // a lone lead byte at the end
    EXPECT_EQ(TALKA_textOut(text.c_str()), 0);
    EXPECT_GE(Count("buffer "), 8);
    EXPECT_EQ(TALKA_text2Wav(text.c_str(), "\\long.wav"), 0);
}

TEST_F(Talk, WaveFileHeaderAndLength) {
    Navigation();
    ASSERT_EQ(TALKA_text2Wav(B5("請往忠孝東路方向").c_str(), "\\out.wav"), 0);
    auto b = ReadAll(root / "out.wav");
    ASSERT_GT(b.size(), 46u + 8000);
    const uint8_t head[] = {'R', 'I', 'F', 'F'};
    EXPECT_EQ(0, std::memcmp(b.data(), head, 4));
    EXPECT_EQ(U32(b, 4), b.size() - 46 + 38);
    EXPECT_EQ(0, std::memcmp(b.data() + 8, "WAVEfmt ", 8));
    const uint8_t fmt[] = {18, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b.data() + 16, fmt, sizeof fmt));
    EXPECT_EQ(0, std::memcmp(b.data() + 38, "data", 4));
    EXPECT_EQ(U32(b, 42), b.size() - 46);
    // Nothing to say: the header alone.
    ASSERT_EQ(TALKA_text2Wav(B5("，。").c_str(), "\\empty.wav"), 0);
    auto e = ReadAll(root / "empty.wav");
    ASSERT_EQ(e.size(), 46u);
    EXPECT_EQ(U32(e, 4), 38u);
    EXPECT_EQ(U32(e, 42), 0u);
    // The default name lies in the data folder.
    ASSERT_EQ(TALKA_text2Wav(B5("好").c_str(), nullptr), 0);
    EXPECT_TRUE(fs::exists(root / "data" / "ParloTTS001.wav"));
}

TEST_F(Talk, RuleChosenReadingsAreSpoken) {
    // Each text is spoken as the same syllables in characters of one reading
    // (the reading its rule chose), and not as the character's first reading.
    Navigation();
    struct Case { const char* text; const char* chosen; const char* first; };
    const Case cases[] = {
        {"大家都到了", "大家兜到了", "大家嘟到了"},
        {"鐘錶行", "鐘錶航", "鐘錶形"},
        {"還車", "環車", "孩車"},
        {"慢慢地開", "慢慢的開", "慢慢弟開"},
        {"請往興中街方向", "請往星中街方向", "請往杏中街方向"},
    };
    auto wave = [&](const char* utf8) {
        EXPECT_EQ(TALKA_text2Wav(B5(utf8).c_str(), "\\rule.wav"), 0);
        return ReadAll(root / "rule.wav");
    };
    for (const auto& c : cases) {
        auto got = wave(c.text);
        EXPECT_GT(got.size(), 46u) << c.text;
        EXPECT_EQ(got, wave(c.chosen)) << c.text;
        EXPECT_NE(got, wave(c.first)) << c.text;
    }
}

TEST_F(Talk, FileToWave) {
    Navigation();
    {
        std::ofstream in(root / "in.txt", std::ios::binary);
        in << B5("前方右轉") << "\r\n" << B5("請往中山路方向") << "\n";
        for (int i = 0; i < 200; ++i) in << B5("路");  // a line longer than the line buffer
        in << "\n";
    }
    ASSERT_EQ(TALKA_file2Wav("\\in.txt", "\\file.wav"), 0);
    auto b = ReadAll(root / "file.wav");
    EXPECT_GT(b.size(), 46u + 20000);
    EXPECT_EQ(U32(b, 42), b.size() - 46);
    EXPECT_EQ(TALKA_file2Wav("\\missing.txt", "\\nothing.wav"), talk::kErrInputFile);
    EXPECT_EQ(fs::file_size(root / "nothing.wav"), 46u);
}

TEST_F(Talk, OutputFailuresAreReported) {
    Navigation();
    EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\nofolder\\x.wav"), talk::kErrOutputFile);
    EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\data\\..\\..\\x.wav"), talk::kErrOutputFile);
    // A full disk: the write fails and the call says so.
    setenv("CE_ROOT", "/", 1);
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(TALKA_text2Wav(B5("請往中山路方向").c_str(), "\\dev\\full"), talk::kErrWaveWrite);
    }
}

TEST_F(Talk, InstallFailuresLeaveASafeEngine) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        int code;
    };
    auto truncate = [](const fs::path& p, size_t n) { fs::resize_file(p, n); };
    const Case cases[] = {
        {"no index", [](const fs::path& d) { fs::remove(d / "OKMAIN.NDX"); }, -20},
        {"short index", [&](const fs::path& d) { truncate(d / "OKMAIN.NDX", 100); }, -22},
        {"no samples", [](const fs::path& d) { fs::remove(d / "OKMAIN.WAV"); }, -23},
        {"short samples", [&](const fs::path& d) { truncate(d / "OKMAIN.WAV", 1000); }, -23},
        {"no lexicon", [](const fs::path& d) { fs::remove(d / "S2P.TAB"); }, -40},
        {"short lexicon", [&](const fs::path& d) { truncate(d / "S2P.TAB", 5000); }, -40},
        {"no readings", [](const fs::path& d) { fs::remove(d / "B2P.TAB"); }, -40},
        {"short readings", [&](const fs::path& d) { truncate(d / "B2P.TAB", 20); }, -40},
        {"no classes", [](const fs::path& d) { fs::remove(d / "CAMN.TAB"); }, -40},
        {"no contexts", [](const fs::path& d) { fs::remove(d / "ENV.TAB"); }, -40},
        {"stamp mismatch", [](const fs::path& d) {
             std::fstream f(d / "S2P.TAB", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4);
             f.put('X');
         }, -40},
    };
    for (const auto& c : cases) {
        fs::path d = root / c.name / "SPKTAB";
        fs::create_directories(d.parent_path());
        fs::copy(root / "data" / "SPKTAB", d, fs::copy_options::recursive);
        c.damage(d);
        ExpectRefused("\\" + std::string(c.name), c.code, c.name);
    }
    EXPECT_EQ(Count("buffer "), 0);
    // The good data still installs afterwards.
    Navigation();
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(Count("buffer "), 1);
}

TEST_F(Talk, TablesThatDoNotHoldTogetherLeaveASafeEngine) {
    // The voice of the device tree with small tables of the table maker.
    const fs::path good = root / "small" / "SPKTAB";
    ASSERT_TRUE(talk::test::MakeSmallTables(good.string()));
    for (const char* voice : {"OKMAIN.NDX", "OKMAIN.WAV"}) fs::copy(root / "data" / "SPKTAB" / voice, good / voice);
    for (const auto& row : talk::test::TableDamages()) {
        fs::path d = root / "bad" / "SPKTAB";
        fs::remove_all(d);
        fs::create_directories(d.parent_path());
        fs::copy(good, d, fs::copy_options::recursive);
        row.damage(d.string());
        ExpectRefused("\\bad", talk::kErrLanguage, row.name);
    }
    EXPECT_EQ(Count("buffer "), 0);
    // Undamaged, they install and speak what they know.
    TALKA_setPath("\\small");
    ASSERT_EQ(TALKA_install(), 0);
    EXPECT_EQ(TALKA_textOut(B5("中山路").c_str()), 0);
    EXPECT_EQ(Count("buffer "), 1);
}

TEST_F(Talk, RegistrySettings) {
    SetRegistry(HKEY_LOCAL_MACHINE, u"Directory32", u"\\data");
    char out[260];
    TALKA_getPath(out);
    EXPECT_STREQ(out, "\\data\\");
    ASSERT_EQ(TALKA_install(), 0);  // the data folder from the registry
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(Count("buffer "), 1);
    TALKA_release();
    // No digits: a unit queue of no units, so nothing is heard.
    SetRegistry(HKEY_CURRENT_USER, u"MAXWIDX", u"abc");
    ASSERT_EQ(TALKA_install(), 0);
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(Count("buffer "), 1);
    TALKA_release();
    // Five units: the sentence is cut after five syllables.
    SetRegistry(HKEY_CURRENT_USER, u"MAXWIDX", u"5");
    ASSERT_EQ(TALKA_install(), 0);
    EXPECT_EQ(TALKA_text2Wav(B5("請往中山路方向").c_str(), "\\five.wav"), 0);
    auto five = ReadAll(root / "five.wav");
    SetRegistry(HKEY_CURRENT_USER, u"MAXWIDX", u"");
    TALKA_release();
    ASSERT_EQ(TALKA_install(), 0);
    EXPECT_EQ(TALKA_text2Wav(B5("請往中山路方向").c_str(), "\\seven.wav"), 0);
    EXPECT_LT(five.size(), ReadAll(root / "seven.wav").size());
}

TEST_F(Talk, RegistryFolderThatClimbsCountsAsNone) {
    // Two dots inside a name are no climb; a Big5 character whose second
    // byte is a backslash (許) still gets its own backslash after it.
    for (const char* name : {"Voice..2", "許"}) {
        fs::create_directories(root / fs::path(reinterpret_cast<const char8_t*>(name)));
        fs::copy(root / "data" / "SPKTAB", root / fs::path(reinterpret_cast<const char8_t*>(name)) / "SPKTAB",
                 fs::copy_options::recursive);
    }
    struct Case { const char16_t* value; std::string folder; int install; };
    const Case cases[] = {
        {u"\\Voice..2", "\\Voice..2\\", 0},
        {u"\\許", B5("\\許") + "\\", 0},
        {u"\\許\\", B5("\\許") + "\\", 0},
        {u"\\data\\..\\Voice..2", "\\Parlo32\\", -20},
        {u"..\\data", "\\Parlo32\\", -20},
        {u"\\data\\..", "\\Parlo32\\", -20},
        {u"\\data/../data", "\\Parlo32\\", -20},
        {u"", "\\Parlo32\\", -20},
    };
    for (const auto& c : cases) {
        SetRegistry(HKEY_LOCAL_MACHINE, u"Directory32", c.value);
        char out[260];
        TALKA_getPath(out);
        EXPECT_EQ(std::string(out), c.folder) << out;
        EXPECT_EQ(TALKA_install(), c.install) << out;
        TALKA_release();
    }
    // A refused value is the default folder, and the data there is spoken.
    fs::create_directories(root / "Parlo32");
    fs::copy(root / "data" / "SPKTAB", root / "Parlo32" / "SPKTAB", fs::copy_options::recursive);
    SetRegistry(HKEY_LOCAL_MACHINE, u"Directory32", u"\\data\\..\\data");
    ASSERT_EQ(TALKA_install(), 0);
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(Count("buffer "), 1);
}

TEST_F(Talk, FoldersAreCutBetweenCharacters) {
    char out[260];
    // The caller's folder ending in 許 gets its backslash too.
    TALKA_setPath(B5("\\許").c_str());
    TALKA_getPath(out);
    EXPECT_EQ(std::string(out), B5("\\許") + "\\");
    // 259 bytes at most, never half a character before the backslash.
    std::string longer = "\\";
    for (int i = 0; i < 200; ++i) longer += B5("中");
    TALKA_setPath(longer.c_str());
    TALKA_getPath(out);
    EXPECT_EQ(std::string(out), longer.substr(0, 1 + 2 * 128) + "\\");
    // A lead byte without its trail is dropped rather than joined to the backslash.
    TALKA_setPath("\\data\xA4");
    TALKA_getPath(out);
    EXPECT_STREQ(out, "\\data\\");
}

TEST_F(Talk, OutputNamesMayHoldTwoDots) {
    Navigation();
    EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\out..wav"), 0);
    EXPECT_GT(fs::file_size(root / "out..wav"), 46u);
    EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\data\\..\\x.wav"), talk::kErrOutputFile);
    EXPECT_EQ(TALKA_text2Wav(B5("好").c_str(), "\\data/../x.wav"), talk::kErrOutputFile);
    EXPECT_FALSE(fs::exists(root / "x.wav"));
}

// A syllable that the voice has no unit for is silent and leaves no trace:
// no sound of its own, no pause of its own, no other syllable changed.
TEST_F(Talk, SyllableWithoutAUnitIsSilent) {
    // 女 read ㄋㄩ˙ (its fourth reading) has no unit; read ㄋㄩˇ it has.
    auto index = ReadAll(root / "data" / "SPKTAB" / "OKMAIN.NDX");
    ASSERT_EQ(index.size(), 1519u * 9);
    auto has = [&](const char* key) {
        for (size_t i = 0; i < 1519; ++i)
            if (std::memcmp(&index[i * 9], key, 5) == 0) return true;
        return false;
    };
    ASSERT_FALSE(has("6n@0f")) << "the voice now has ㄋㄩ˙: pick a syllable it lacks";
    ASSERT_TRUE(has("6n@3f"));
    Navigation();
    const std::string neutral = B5("女") + "P=" + B5("ㄋㄩ˙") + "/", third = B5("女") + "P=" + B5("ㄋㄩˇ") + "/";
    auto wave = [&](const std::string& text) {
        EXPECT_EQ(TALKA_text2Wav(text.c_str(), "\\unit.wav"), 0);
        return ReadAll(root / "unit.wav");
    };
    EXPECT_EQ(wave(neutral).size(), 46u);
    EXPECT_GT(wave(third).size(), 46u + 1000);
    const auto plain = wave(B5("前方右轉"));
    EXPECT_EQ(wave(B5("前方") + neutral + B5("右轉")), plain);
    EXPECT_GT(wave(B5("前方") + third + B5("右轉")).size(), plain.size() + 1000);
    // At the end of a sentence only the pause of the syllable before it is left.
    auto before = wave(B5("前方"));
    auto ending = wave(B5("前方") + neutral);
    ASSERT_EQ(ending.size(), before.size() + 704);
    EXPECT_TRUE(std::equal(before.begin() + 46, before.end(), ending.begin() + 46));
    EXPECT_TRUE(std::all_of(ending.begin() + long(before.size()), ending.end(), [](uint8_t b) { return b == 0x80; }));
    // Through the sound device: nothing is played for it, and the call succeeds.
    EXPECT_EQ(TALKA_textOut(neutral.c_str()), 0);
    EXPECT_EQ(Count("buffer "), 0);
    EXPECT_EQ(TALKA_textOut((B5("前方") + neutral + B5("右轉")).c_str()), 0);
    auto heard = Lines("buffer ");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "buffer " + std::to_string(plain.size() - 46) + " bytes 8848Hz 8bit 1ch");
}

TEST_F(Talk, HiddenPlaybackWindow) {
    Navigation();
    EXPECT_EQ(FindWindow(u"WavApiX", u"MyApp"), nullptr);
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    HWND w = FindWindow(u"WavApiX", u"MyApp");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(TALKA_textOut(B5("請往中山路方向").c_str()), 0);
    // The end-of-buffer notice waits in this thread's queue, once however
    // many buffers were played, and only tidies up.
    MSG msg;
    int notices = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == 0x3BD) ++notices;
        DispatchMessage(&msg);
    }
    EXPECT_EQ(notices, 1);
    EXPECT_NE(TALKA_isStop(), 0);
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(FindWindow(u"WavApiX", u"MyApp"), w);  // one window for the life of the engine
    TALKA_release();
    EXPECT_EQ(FindWindow(u"WavApiX", u"MyApp"), nullptr);
}

TEST_F(Talk, WindowProceduresAreExported) {
    Navigation();
    EXPECT_EQ(TALKA_textOut(B5("好").c_str()), 0);
    EXPECT_EQ(wavWndProc(nullptr, 0x3BD, 0, 0), 0);  // a late end-of-buffer notice changes nothing
    EXPECT_NE(TALKA_isStop(), 0);
    EXPECT_EQ(mainWndProc(nullptr, 0, 0, 0), 0);
}

}  // namespace
