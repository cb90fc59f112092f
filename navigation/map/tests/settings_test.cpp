// Config.ini store and the ini reader: line rules and byte-exact rewrites.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "IniReader.h"
#include "MapCommon.h"
#include "map_test_util.h"
#include "base/ce_text.h"
#include "kernel/ce_read.h"

namespace {

// Checks the two settings readers, CConfigFile and CIniReader, by writing small files, loading
// them and comparing both the values returned and the bytes left on disk after a rewrite. The
// Settings fixture gives its tests a scratch folder and catches program messages in the two
// globals below, so a test can tell a reported failure from a quiet one. Two further tests cover
// the Big5 conversions and the stored form of PlaceRecord. The last test leaves the scratch folder
// aside and looks in the tiny map set for a fixed list of keys.
std::string g_lastMessage;
int g_messages = 0;

// The process id in the folder name keeps test programs that run side by side apart. Tests within
// one process use the same path in turn, which works because TearDown removes the folder with all
// it holds.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("navmap_settings_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        maptest::UseFolder(dir.string());
        // Only the count starts afresh. The last text stays from test to test, so a test that
        // compares it must first cause a message of its own or clear it.
        g_messages = 0;
        navmap::SetMessageSink([](const CString& s) {
            g_lastMessage = maptest::Utf8(s);
            ++g_messages;
        });
    }
    void TearDown() override {
        navmap::SetMessageSink(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Takes the bytes by length and not up to a NUL, so line endings and odd bytes reach the disk
    // as given.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string p = (dir / name).string();
        maptest::WriteBytes(p, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return p;
    }
    std::string Read(const std::string& name) {
        auto b = maptest::ReadBytes((dir / name).string());
        return std::string(b.begin(), b.end());
    }
    // CConfigFile is given its path with backslashes, while the test's own file calls use the host
    // form of the same path.
    CString DevicePath(const std::string& name) {
        std::string p = (dir / name).string();
        for (char& c : p)
            if (c == '/') c = '\\';
        return CString(ce::FromUtf8(p));
    }
    std::filesystem::path dir;
};

// When found is false, value is not compared; the check is then that the caller's buffer was not
// written.
struct LineCase {
    const char* text;
    const char* name;
    bool found;
    const char* value;
};

TEST_F(Settings, ConfigLineRules) {
    // "Long=" and 251 x's make 256 bytes. The T after them is lost and the remaining "ail=7" is
    // read as a line of its own, which is why the table below asks for the key "ail".
    std::string longLine = "Long=" + std::string(251, 'x') + "Tail=7\n";  // 256 bytes kept, next byte dropped
    // A star on the first line does not end the reading, while the one before "I=9" does. The 81
    // v's are one more than the 80 characters a value may have.
    Write("Config.ini",
          "*first line skipped\n"
          "A=1\r\n"
          "B=x=y\n"
          "=empty name\n"
          ";C=3\n"
          "[D=4]\n"
          "E=letters\n"
          "F=1,,3\n"
          "G=" + std::string(81, 'v') + "\n" +
          std::string(31, 'n') + "=1\n" + longLine +
          "H=12\r\n"
          "*stop\n"
          "I=9\n");
    CConfigFile cfg(DevicePath("Config.ini"));
    const LineCase cases[] = {
        {"value keeps CR", "A", true, "1\r"},
        {"split at the last =", "B=x", true, "y"},
        {"empty name", "", true, "empty name"},
        {"comment", ";C", false, ""},
        {"section", "[D", false, ""},
        {"value too long", "G", false, ""},
        {"after the cut", "ail", true, "7"},
        {"after the star", "I", false, ""},
    };
    for (const auto& c : cases) {
        // Room for 80 characters and the closing NUL. The preset text shows whether a failed
        // look-up wrote anything.
        char v[81] = "untouched";
        EXPECT_EQ(cfg.GetString(c.name, v), c.found) << c.text;
        if (c.found) EXPECT_STREQ(v, c.value) << c.text;
        else EXPECT_STREQ(v, "untouched") << c.text;
    }
    int32_t n = -5;
    // The stored value is "12" with a carriage return behind it, and the number still comes out as
    // 12.
    EXPECT_TRUE(cfg.GetInt("H", n));
    EXPECT_EQ(n, 12);
    // A value of letters counts as found and gives 0. As n held 12 before the call, the 0 must
    // have been written by it.
    EXPECT_TRUE(cfg.GetInt("E", n));
    EXPECT_EQ(n, 0);
    int32_t list[21], count = 0;
    // The empty place between the two commas counts as a number: "1,,3" gives 1, 0, 3.
    EXPECT_TRUE(cfg.GetIntList("F", list, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 0);
    EXPECT_EQ(list[2], 3);
    EXPECT_TRUE(cfg.GetIntList("H", list, count));
    EXPECT_EQ(count, 1);
    // A missing key leaves the caller's number alone, so a default can be set before the call.
    n = 77;
    EXPECT_FALSE(cfg.GetInt("Missing", n));
    EXPECT_EQ(n, 77);
}

TEST_F(Settings, ConfigListOfMoreThanTwentyCommas) {
    std::string v;
    // The numbers 1 to 9 take 18 characters with their commas and 10 to 25 take 48. The 66 in all
    // stay below the cut at 80, so all 25 numbers are in the file.
    for (int i = 1; i <= 25; ++i) v += std::to_string(i) + ",";
    Write("Config.ini", "L=" + v.substr(0, 80) + "\n");
    CConfigFile cfg(DevicePath("Config.ini"));
    int32_t list[21], count = 0;
    ASSERT_TRUE(cfg.GetIntList("L", list, count));
    // Reading stops when the 21 places of the caller's array are full; 22 to 25 are dropped and
    // the call still succeeds.
    EXPECT_EQ(count, 21);
    EXPECT_EQ(list[19], 20);
    EXPECT_EQ(list[20], 21);
}

TEST_F(Settings, ConfigLimitOf180Entries) {
    std::string text;
    for (int i = 0; i < 181; ++i) text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    Write("Config.ini", text);
    CConfigFile cfg(DevicePath("Config.ini"));
    // K0 to K179 fill the store, and K180 is the one turned away.
    EXPECT_EQ(cfg.GetCount(), 180);
    EXPECT_EQ(g_messages, 2);  // at the 180th and again for the 181st
    EXPECT_NE(g_lastMessage.find("  The fields are more then the maximun 180 "), std::string::npos);
    int32_t v;
    EXPECT_TRUE(cfg.GetInt("K179", v));
    EXPECT_FALSE(cfg.GetInt("K180", v));
}

TEST_F(Settings, WriteIntPatchesTheRealLineOnly) {
    // The key's name also stands in a comment and at the end of a longer key. A plain text search
    // would hit one of those first.
    const std::string before = "; SoundVolume: 0-10\r\nMySoundVolume=3\r\nSoundVolume=5\r\nOther=1";
    Write("Config.ini", before);
    CConfigFile cfg(DevicePath("Config.ini"));
    // Going from 5 to 10 makes the file one byte longer, and the write back to 5 must shorten it
    // again, so both directions of moving the rest of the file are covered.
    cfg.WriteInt("SoundVolume", 10);
    EXPECT_EQ(Read("Config.ini"), "; SoundVolume: 0-10\r\nMySoundVolume=3\r\nSoundVolume=10\r\nOther=1");
    int32_t v;
    EXPECT_TRUE(cfg.GetInt("SoundVolume", v));
    EXPECT_EQ(v, 10);
    cfg.WriteInt("SoundVolume", 5);
    EXPECT_EQ(Read("Config.ini"), before);
    cfg.WriteInt("Other", 22);  // last line without a line feed
    // The old text ends in the 7 bytes "Other=1", so this offset is where that line begins.
    EXPECT_EQ(Read("Config.ini").substr(before.size() - 7), "Other=22");
    EXPECT_FALSE(std::filesystem::exists(dir / "Config.ini.new"));
}

// A key the file lacks is added (to the file and the store), never dropped:
// at the end in the file's line ending, or before the end mark the reader
// stops at; a later write patches the added line.
TEST_F(Settings, WriteIntAddsAMissingKey) {
    // In the second case the last line has no ending and must get one before the new key. In the
    // fourth, a key put after the star would be in the file but not seen at the next load. An
    // empty file gets a carriage return and line feed.
    struct Case {
        std::string before, after;
    } cases[] = {
        {"A=1\r\nB=2\r\n", "A=1\r\nB=2\r\nNowhere=7\r\n"},
        {"A=1\r\nB=2", "A=1\r\nB=2\r\nNowhere=7\r\n"},
        {"A=1\nB=2\n", "A=1\nB=2\nNowhere=7\n"},
        {"A=1\r\n*\r\nLater=3\r\n", "A=1\r\nNowhere=7\r\n*\r\nLater=3\r\n"},
        {"", "Nowhere=7\r\n"},
    };
    for (const Case& c : cases) {
        Write("Config.ini", c.before);
        CConfigFile cfg(DevicePath("Config.ini"));
        g_messages = 0;
        cfg.WriteInt("Nowhere", 7);
        EXPECT_EQ(Read("Config.ini"), c.after);
        EXPECT_EQ(g_messages, 0);
        int32_t v = 0;
        EXPECT_TRUE(cfg.GetInt("Nowhere", v));
        EXPECT_EQ(v, 7);
        // A fresh object reads from disk, so this checks the file and not just the store that cfg
        // holds in memory.
        CConfigFile again(DevicePath("Config.ini"));
        EXPECT_TRUE(again.GetInt("Nowhere", v));
        EXPECT_EQ(v, 7);
        cfg.WriteInt("Nowhere", 8);
        CConfigFile third(DevicePath("Config.ini"));
        EXPECT_TRUE(third.GetInt("Nowhere", v));
        EXPECT_EQ(v, 8);
    }
}

// Threads that each rewrite their own key of the same file (the user
// interface and the GPS reader do): no change is written over by another
// thread's copy of the file, and the bytes around stay.
TEST_F(Settings, ConcurrentRewritesKeepEveryKey) {
    constexpr int kThreads = 4, kWrites = 40;
    std::string text = "; settings\r\n";
    for (int t = 0; t < kThreads; ++t) text += "Key" + std::to_string(t) + "=0\r\n";
    text += "Tail=1";
    Write("Config.ini", text);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own object and thus its own store; what they share is the file
            // on disk.
            CConfigFile cfg(DevicePath("Config.ini"));
            const std::string key = "Key" + std::to_string(t);
            // The values grow from one digit to three, so the lines below keep moving while other
            // threads write. A thread that worked from an earlier copy would bring back old
            // values. The last write leaves 400 + t, for example "Key2=402".
            for (int i = 1; i <= kWrites; ++i) cfg.WriteInt(key.c_str(), i * 10 + t);
        });
    for (auto& th : threads) th.join();
    std::string want = "; settings\r\n";
    for (int t = 0; t < kThreads; ++t) want += "Key" + std::to_string(t) + "=" + std::to_string(kWrites * 10 + t) + "\r\n";
    want += "Tail=1";
    EXPECT_EQ(Read("Config.ini"), want);
    EXPECT_EQ(g_messages, 0);
    // The file side for another file and a value text of any form.
    Write("Other.ini", "ComPort=3\nBaudRate=4800");
    // The value goes in as text, so the leading zero stays.
    EXPECT_EQ(CConfigFile::RewriteValue((dir / "Other.ini").string(), "ComPort", "03"), navmap::Rewrite::kDone);
    EXPECT_EQ(Read("Other.ini"), "ComPort=03\nBaudRate=4800");
    // Unlike WriteInt, this call does not add a key the file lacks; it refuses and leaves the
    // bytes alone.
    EXPECT_EQ(CConfigFile::RewriteValue((dir / "Other.ini").string(), "Nowhere", "1"), navmap::Rewrite::kRefused);
    EXPECT_EQ(CConfigFile::RewriteValue((dir / "None.ini").string(), "ComPort", "1"), navmap::Rewrite::kUnreadable);
    EXPECT_EQ(Read("Other.ini"), "ComPort=03\nBaudRate=4800");
}

TEST_F(Settings, WriteIntWithoutTheFile) {
    Write("Config.ini", "A=1\n");
    CConfigFile cfg(DevicePath("Config.ini"));
    std::filesystem::remove(dir / "Config.ini");
    cfg.WriteInt("A", 2);
    EXPECT_EQ(g_lastMessage, "Can not Open Config.ini!");
    int32_t v;
    // The store still has 1: a write that fails on disk does not change the value in memory, so
    // the two do not drift apart.
    cfg.GetInt("A", v);
    EXPECT_EQ(v, 1);
}

// A failing card or a folder in the file's place: the write says it cannot
// open the file, and the file (or folder) is left as it was.
TEST_F(Settings, WriteIntOnAnUnreadableFile) {
    Write("Config.ini", "A=1\n");
    CConfigFile cfg(DevicePath("Config.ini"));
    ce::SetFailingReads((dir / "Config.ini").string());
    cfg.WriteInt("A", 2);
    ce::SetFailingReads("");
    EXPECT_EQ(g_lastMessage, "Can not Open Config.ini!");
    EXPECT_EQ(Read("Config.ini"), "A=1\n");
    std::filesystem::remove(dir / "Config.ini");
    std::filesystem::create_directory(dir / "Config.ini");
    // Without this, the next comparison could pass on the message left by the first write.
    g_lastMessage.clear();
    cfg.WriteInt("A", 3);
    EXPECT_EQ(g_lastMessage, "Can not Open Config.ini!");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Config.ini"));
    int32_t v;
    cfg.GetInt("A", v);
    EXPECT_EQ(v, 1);
}

TEST_F(Settings, MissingConfigEndsTheProgram) {
    // Static because the handler below captures nothing and so could not reach an ordinary local.
    static int calls = 0;
    auto saved = CConfigFile::s_missingFileHandler;
    CConfigFile::s_missingFileHandler = [] { ++calls; };
    CConfigFile cfg(DevicePath("NoSuch.ini"));
    CConfigFile::s_missingFileHandler = saved;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cfg.GetCount(), 0);
}

TEST_F(Settings, IniReaderLines) {
    Write("Test.ini", "; comment\r\n   \r\nColor = 1, 2, 3\r\nTrail = 1,2,\r\nEmpty =\r\n*x\r\nText\r\nAfter=1\r\n");
    CIniReader r;
    // A line without "=" makes Load return false, yet the reader counts as opened and the keys
    // above that line can be used. A false result alone does not mean that nothing was read.
    EXPECT_FALSE(r.Load(u"Test.ini"));  // stopped at "Text"
    EXPECT_TRUE(r.IsOpened());
    ASSERT_NE(r.GetString("Color"), nullptr);
    // The blanks around the numbers are gone from the stored value.
    EXPECT_STREQ(r.GetString("Color"), "1,2,3");
    std::vector<int> l;
    EXPECT_TRUE(r.GetIntList("Color", l));
    EXPECT_EQ(l, (std::vector<int>{1, 2, 3}));
    // A comma at the end adds no further number, and a key with nothing after "=" is found with an
    // empty list.
    EXPECT_TRUE(r.GetIntList("Trail", l));
    EXPECT_EQ(l, (std::vector<int>{1, 2}));
    EXPECT_TRUE(r.GetIntList("Empty", l));
    EXPECT_TRUE(l.empty());
    EXPECT_FALSE(r.GetIntList("After", l));
    // Asked for one number, a list gives its first. A missing key gives 0, so GetInt cannot tell
    // the two apart when 0 is a real value.
    EXPECT_EQ(r.GetInt("Color"), 1);
    EXPECT_EQ(r.GetInt("Missing"), 0);
    // A failed Load also drops what the earlier one had read.
    EXPECT_FALSE(r.Load(u"Missing.ini"));
    EXPECT_FALSE(r.IsOpened());
    EXPECT_EQ(r.GetString("Color"), nullptr);
}

// Values of more digits than an int holds are held to its range, in both
// readers alike.
TEST_F(Settings, NumbersBeyondAnIntAreHeldToItsRange) {
    // 4294967297 is 2 to the 32nd plus 1. Cut to 32 bits it would come out as a believable 1, and
    // its negative as -1, so the list tells holding to the range from wrapping round.
    const std::string text = "Big=99999999999999999999\r\nSmall=-99999999999\r\nList=4294967297,-4294967297,7\r\n";
    Write("Test.ini", text);
    CIniReader r;
    EXPECT_TRUE(r.Load(u"Test.ini"));
    EXPECT_EQ(r.GetInt("Big"), INT32_MAX);
    EXPECT_EQ(r.GetInt("Small"), INT32_MIN);
    std::vector<int> l;
    EXPECT_TRUE(r.GetIntList("List", l));
    EXPECT_EQ(l, (std::vector<int>{INT32_MAX, INT32_MIN, 7}));
    Write("Config.ini", text);
    CConfigFile cfg(DevicePath("Config.ini"));
    int32_t n = 0, list[21], count = 0;
    EXPECT_TRUE(cfg.GetInt("Big", n));
    EXPECT_EQ(n, INT32_MAX);
    EXPECT_TRUE(cfg.GetInt("Small", n));
    EXPECT_EQ(n, INT32_MIN);
    EXPECT_TRUE(cfg.GetIntList("List", list, count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0], INT32_MAX);
    EXPECT_EQ(list[1], INT32_MIN);
}

TEST_F(Settings, IniWriteValueKeepsEveryOtherByte) {
    const std::string text = "; colours\r\nBkColorDayStart = 255,255,255\r\nKeep me\r\nTight=255,255,255\r\nLast = 1";
    Write("Resource.ini", text);
    ASSERT_TRUE(CIniReader::WriteValue(u"Resource.ini", "BkColorDayStart", "0,0,0"));
    // "0,0,0" is 6 characters shorter than "255,255,255", and 6 NULs fill the gap so that the line
    // keeps its length. The last line, which had no ending, gains one.
    std::string want = "; colours\r\nBkColorDayStart = 0,0,0" + std::string(6, '\0') +
                       "\r\nKeep me\r\nTight=255,255,255\r\nLast = 1\r\n";
    EXPECT_EQ(Read("Resource.ini"), want);
    ASSERT_TRUE(CIniReader::WriteValue(u"Resource.ini", "Tight", "20,0,0"));
    CIniReader r;
    r.Load(u"Resource.ini");
    // the reader stops at "Keep me"; read the rewritten key directly
    std::string after = Read("Resource.ini");
    EXPECT_NE(after.find("Tight=20,0,0"), std::string::npos);
    // The key stands above "Keep me", so it is loaded, and its text ends at the first fill byte.
    EXPECT_STREQ(r.GetString("BkColorDayStart"), "0,0,0");
    EXPECT_FALSE(CIniReader::WriteValue(u"Nothing.ini", "A", "1"));
}

TEST_F(Settings, Big5Conversions) {
    const char* a = StringToBig5(u"中山路");
    const char* b = StringToBig5(u"民生路");
    // Compares the pointers, not the texts: both calls return the same buffer. A caller must use
    // or copy a result before the next call, as the second one has overwritten the first.
    EXPECT_EQ(a, b);
    EXPECT_EQ(maptest::Utf8(Big5ToString(b)), "民生路");
    std::u16string longText(300, u'路');
    // Each character takes two bytes, so 254 bytes are 127 whole characters out of the 300; the
    // cut does not split one.
    EXPECT_EQ(std::strlen(StringToBig5(longText.c_str())), 254u);
    EXPECT_EQ(maptest::Utf8(Big5ToString("\xA4\xA4\xA4")), "中?");  // a lone lead byte becomes "?"
}

TEST_F(Settings, PlaceRecordLayout) {
    PlaceRecord r{};
    r.kind = 0x01020304;
    r.cell = -2;
    r.item = 7;
    std::strcpy(r.name, "ab");
    r.x = 12155410;
    r.y = 2503031;
    r.town = 2100;
    r.reserved[0] = r.reserved[1] = 0;
    uint8_t b[80];
    r.Store(b);
    // Numbers are stored lowest byte first: 0x01020304 begins with 4, and -2 begins with 0xFE. The
    // name starts at byte 8 and x at byte 68, which leaves 60 bytes for the name.
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[4], 0xFE);
    EXPECT_EQ(b[6], 7);
    EXPECT_EQ(b[8], 'a');
    EXPECT_EQ(navmap::RdI32(b + 68), 12155410);
    EXPECT_EQ(navmap::RdI32(b + 72), 2503031);
    EXPECT_EQ(navmap::RdI16(b + 76), 2100);
    PlaceRecord back;
    back.Load(b);
    EXPECT_TRUE(back.IsSet());
    EXPECT_STREQ(back.name, "ab");
}

}  // namespace

namespace {

TEST(MadeSettings, EveryKeyTheProgramReadsIsThere) {
    maptest::UseFolder(maptest::TinyDir());
    CIniReader layout;
    // True here also means that no line stopped the reader, so every line of the file was taken.
    ASSERT_TRUE(layout.Load(u"MapLayout.ini"));
    std::vector<int> v;
    ASSERT_TRUE(layout.GetIntList("ZoomScale", v));
    EXPECT_EQ(v.size(), 10u);
    // 27 names under two prefixes make 54 keys, each with ten numbers, as many as ZoomScale has.
    // The spellings are the keys themselves and must match the file.
    for (const char* n : {"Water", "Road", "County", "Town", "RailRoad", "Place", "Shape", "Self", "RoadIcon",
                          "FreeWay", "FastWay", "ProvWay", "HsienWay", "ImportantWay", "CountryWay", "NormalWay",
                          "AlleyWay", "NoClass", "Goverment", "Aid", "Bank", "School", "Entertain", "Restarant",
                          "Traffic", "PlaceName", "OtherPlace"})
        for (const char* p : {"Layer", "Text"}) {
            ASSERT_TRUE(layout.GetIntList((std::string(p) + n).c_str(), v)) << p << n;
            EXPECT_EQ(v.size(), 10u);
            for (int f : v) EXPECT_GE(f, 0);
        }
    // These lists may have any length; only their presence is checked.
    for (const char* k : {"POI_NotShowName", "POI_RATIO200M_TYPE", "POI_RATIO2KM_TYPE", "POI_RATIO10KM_TYPE"})
        EXPECT_TRUE(layout.GetIntList(k, v)) << k;

    CIniReader res;
    ASSERT_TRUE(res.Load(u"Resource.ini"));
    std::vector<std::string> keys;
    for (const char* s : {"FreeWay", "SpeedRoad", "ProvRoad", "HsienRoad", "ImportantRoad", "CountryRoad",
                          "NormalRoad", "Alley", "Town", "Country", "Railroad", "Park", "School", "Water"})
        for (const char* d : {"Day", "Night"}) keys.push_back(std::string("Color") + s + d);
    for (const char* s : {"Road", "Place", "SelfPt"})
        for (const char* d : {"Day", "Night"}) keys.push_back(std::string("TextColor") + s + d);
    for (const char* k : {"BkColorDayStart", "BkColorDayEnd", "BkColorNightStart", "BkColorNightEnd",
                          "ColorTransUpDay", "ColorTransDownDay", "ColorTransUpNight", "ColorTransDownNight",
                          "ColorSkyStartDay", "ColorSkyEndDay", "ColorSkyStartNight", "ColorSkyEndNight", "ColorPath"})
        keys.push_back(k);
    // 28 line and area colours, 6 text colours and 13 single keys, 47 in all, each with three
    // numbers.
    for (const auto& k : keys) {
        ASSERT_TRUE(res.GetIntList(k.c_str(), v)) << k;
        EXPECT_EQ(v.size(), 3u) << k;
    }
    for (const char* k : {"LineWidthDay", "LineWidthNight", "ZOOM_20KM", "ZOOM_10KM", "ZOOM_5KM", "ZOOM_1KM",
                          "ZOOM_400M", "ZOOM_200M", "ZOOM_150M", "ZOOM_100M", "ZOOM_50M", "ZOOM_25M"}) {
        ASSERT_TRUE(res.GetIntList(k, v)) << k;
        EXPECT_EQ(v.size(), 11u) << k;
    }
    CIniReader sys;
    ASSERT_TRUE(sys.Load(u"SysSetting.ini"));
    EXPECT_NE(sys.GetString("DayNightMode"), nullptr);

    std::string dev = maptest::TinyDir();
    for (char& c : dev)
        if (c == '/') c = '\\';
    CConfigFile cfg(CString(ce::FromUtf8(dev + "\\Config.ini")));
    for (const char* k : {"AutoDayNight", "CarType", "MapColorType", "OpenAntiAlias", "OptPathMatchLevel",
                          "SoundVolume", "OpenFreeWayPoi", "OpenServiceVoice", "OpenSpeedPhotoVoice", "OpenTollVoice",
                          "OpenInterSection", "SpeedLimitType", "SwitchTo3DView", "ZoomScale", "PreMoveSwitch",
                          "MatchAngle", "MaxIntersectionDis", "MinIntersectionDis", "SimulateOut", "SimulateRoute",
                          "TouchIntervalTime", "CheckDestDis", "DestVoiceDis", "NextVoiceMaxDis", "NextVoiceOmitDis",
                          "NoReturnSwitch", "OutWayRange", "VoiceRange", "FindPathCount", "MessageBox",
                          "TraceBackStep", "FreeWayLimit", "FastWayLimit", "MainWayLimit", "NormalWayLimit",
                          "BaudRate", "ComPort", "STNMEA"}) {
        int32_t n;
        // GetInt is also true for a value that is not a number, so this shows that the key is
        // there, not that its value makes sense.
        EXPECT_TRUE(cfg.GetInt(k, n)) << k;
    }
}

}  // namespace
