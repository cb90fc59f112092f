// The engine's registry settings, its message table and the messages the
// language module shows when its tables cannot be installed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "SpeechTestUtil.h"
#include "engine/EngineSettings.h"
#include "engine/TextAnalyzer.h"
#include "testing/device_root.h"

using namespace talk;
using talk::test::B5;
namespace fs = std::filesystem;

namespace {

TEST(EngineMessages, EveryIdHasItsBig5Text) {
    struct Case { int id; const char* text; };
    const Case cases[] = {
        {100, "字轉音"},
        {101, "自然聲音模組"},
        {102, "記憶體不足"},
        {110, "\n\r* 略語辭典 %s 讀取中 ..."},
        {111, "\n\r第 %2d 行：奇怪的略語鍵或少空一格的略語"},
        {112, "\n\r第 %2d 行：奇怪的略語鍵 %s"},
        {113, "\n\r第 %2d 行：略語長度超過 255 字元"},
        {120, "主資料檔與語意樹檔不符\n"},
        {121, "主資料檔與破音字表檔不符\n"},
        {122, "主資料檔與語境樹表檔不符\n"},
        {130, "同音字表讀取失敗\n"},
        {131, "語境樹讀取失敗\n"},
        {132, "主資料庫讀取失敗 %lu/%lu\n"},
        {140, "語境樹檔 %s 開啟失敗"},
        {141, "失敗\n"},
        {150, "語境樹配置失敗\n"},
        {160, "載入 TABLE 失敗"},
        {170, "\n\r*『輔助辭典』僅供線上使用，不回存\n\r"},
        {180, "*『輔助辭典』%s 無法開啟為寫入狀態，以 %s 取代\n\r"},
        {200, "無法建立主控程式！"},
        {201, "無法開啟語音索引檔"},
        {202, "無法配置語音索引記憶體"},
        {203, "讀取語音索引記錄失敗"},
        {204, "無法開啟語音資料檔"},
        {205, "無法配置語音資料記憶體"},
        {206, "讀取語音資料記錄失敗"},
        {207, "不合法的指定設備資源 ID 值"},
        {208, "指定的設備資源正在使用中"},
        {209, "無法鎖定記憶體"},
        {210, "無法開啟不明之設備資源"},
        {211, "無法開啟語音設備資源"},
        {212, "自然語音模組啟動失敗"},
        {213, "來源檔案開啟失敗"},
        {214, "目的檔案建立失敗"},
    };
    for (const auto& c : cases) {
        const char* m = GetEngineMessage(c.id);
        ASSERT_NE(m, nullptr) << c.id;
        // Big5 bytes that read back as the text: no character was lost on the way.
        EXPECT_EQ(std::string(m), B5(c.text)) << c.id;
        EXPECT_EQ(ce::ToUtf8(ce::FromBig5(m)), c.text) << c.id;
        EXPECT_EQ(GetEngineMessage(c.id), m) << c.id;  // one lasting text per id
    }
    for (int id : {-1, 0, 99, 103, 109, 114, 119, 123, 133, 142, 199, 215, 1000})
        EXPECT_STREQ(GetEngineMessage(id), "") << id;
}

TEST(EngineMessages, ShownWithoutBlockingAndConvertedBothWays) {
    std::vector<std::string> shown;
    SetMessageHook([&](const std::string& t) { shown.push_back(t); });
    ShowEngineMessage(GetEngineMessage(102));
    ShowEngineMessage(nullptr);
    SetMessageHook(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{B5("記憶體不足"), ""}));

    CWideString w(B5("請往中山路").c_str());
    EXPECT_EQ(std::u16string(w.GetString()), u"請往中山路");
    CNarrowString n(u"請往中山路");
    EXPECT_EQ(std::string(n.GetString()), B5("請往中山路"));
    EXPECT_STREQ(CNarrowString(nullptr).GetString(), "");
    EXPECT_EQ(CWideString(nullptr).GetString()[0], 0);
    char* p = new char[4];
    CNarrowString::ReleaseConvertedString(p);
    EXPECT_EQ(p, nullptr);
    CNarrowString::ReleaseConvertedString(p);  // twice is harmless
}

TEST(EngineSettings, CapacitiesAreDecimalText) {
    std::map<std::string, std::string> values;
    SetRegistryHook([&](int root, const std::string& name, std::string& value) {
        if (root != 0 || !values.count(name)) return false;
        value = values[name];
        return true;
    });
    struct Case { std::optional<std::string> text; int want; };
    const Case cases[] = {
        {std::nullopt, 77},  // missing: the default
        {"", 77},            // empty: the default
        {"500", 500},
        {"abc", 0},          // no digits
        {"12ab", 12},        // leading digits only
        {" 12", 0},
        {"-5", 0},
        {"0", 0},
        {std::string(38, '0') + "42", 4},  // the value is read into 40 bytes: "...4" and the terminator
    };
    for (const auto& c : cases) {
        values.clear();
        if (c.text) values["MAXWIDX"] = *c.text;
        EXPECT_EQ(RegReadEngineInt("MAXWIDX", 77), c.want) << (c.text ? *c.text : "(missing)");
    }
    // The data folder is a machine value, not a user one.
    values["Directory32"] = "\\x";
    char buf[260];
    EXPECT_FALSE(RegReadMachineString("Directory32", buf, sizeof buf));
    EXPECT_TRUE(RegReadEngineString("Directory32", buf, sizeof buf));
    EXPECT_STREQ(buf, "\\x");
    SetRegistryHook(nullptr);
}

// The language module over copies of the built tables, one damaged at a time.
class LanguageMessages : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        SetMessageHook([this](const std::string& t) { shown.push_back(t); });
    }
    void TearDown() override {
        SetMessageHook(nullptr);
        DeviceRoot::TearDown();
    }
    // A fresh copy of the tables in \d\SPKTAB.
    fs::path Fresh() {
        fs::path d = fs::path(root_) / "d" / "SPKTAB";
        fs::remove_all(d);
        fs::create_directories(d.parent_path());
        fs::copy(test::DeviceDir() + "SPKTAB", d, fs::copy_options::recursive);
        return d;
    }
    static void Poke(const fs::path& p, long at) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(at);
        char c = char(f.get());
        f.seekp(at);
        f.put(char(c ^ 0x5A));
    }
    std::vector<std::string> shown;
};

TEST_F(LanguageMessages, EachDamageShowsItsMessage) {
    const std::string load = GetEngineMessage(160);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        std::string message;
    };
    const Case cases[] = {
        {"class tree stamp", [](const fs::path& d) { Poke(d / "S2P.TAB", 0); }, GetEngineMessage(120)},
        {"readings stamp", [](const fs::path& d) { Poke(d / "S2P.TAB", 4); }, GetEngineMessage(121)},
        {"context stamp", [](const fs::path& d) { Poke(d / "S2P.TAB", 8); }, GetEngineMessage(122)},
        {"no context tree", [](const fs::path& d) { fs::remove(d / "ENV.TAB"); },
         B5("語境樹檔 \\d\\SPKTAB\\ENV.TAB 開啟失敗")},
        {"short readings", [](const fs::path& d) { fs::resize_file(d / "B2P.TAB", 100); }, GetEngineMessage(130)},
        {"short context tree", [](const fs::path& d) { fs::resize_file(d / "ENV.TAB", 20); }, GetEngineMessage(131)},
    };
    for (const auto& c : cases) {
        c.damage(Fresh());
        shown.clear();
        CTextAnalyzer t;
        EXPECT_EQ(t.Install("\\d\\", "\\d\\SPKTAB\\USER.DIC"), -1) << c.name;
        EXPECT_FALSE(t.Installed()) << c.name;
        EXPECT_EQ(shown, (std::vector<std::string>{c.message, load})) << c.name;
    }
    // A short main table names what it read and what it wanted.
    fs::path d = Fresh();
    uintmax_t size = fs::file_size(d / "S2P.TAB");
    fs::resize_file(d / "S2P.TAB", size - 1000);
    shown.clear();
    CTextAnalyzer t;
    EXPECT_EQ(t.Install("\\d\\", "\\d\\SPKTAB\\USER.DIC"), -1);
    ASSERT_EQ(shown.size(), 2u);
    unsigned long got = 0, want = 0;
    std::string head = B5("主資料庫讀取失敗 ");
    ASSERT_EQ(shown[0].compare(0, head.size(), head), 0) << shown[0];
    ASSERT_EQ(std::sscanf(shown[0].c_str() + head.size(), "%lu/%lu", &got, &want), 2);
    EXPECT_EQ(got + 1000, want);
    EXPECT_EQ(shown[1], load);
}

// Tables whose counts, offsets, bucket indexes, references or parents do not
// hold together are refused at load, each with its own result and message,
// and the refused module answers every look-up with nothing.
TEST_F(LanguageMessages, TablesThatDoNotHoldTogetherAreRefused) {
    const fs::path d = fs::path(root_) / "d" / "SPKTAB", good = fs::path(root_) / "good";
    ASSERT_TRUE(test::MakeSmallTables(good.string()));
    const std::string zhongshan = B5("中山");
    const auto* zs = reinterpret_cast<const uint8_t*>(zhongshan.data());
    fs::create_directories(d.parent_path());
    {
        fs::copy(good, d, fs::copy_options::recursive);
        CTextAnalyzer t;
        ASSERT_EQ(t.Install("\\d\\", "\\d\\SPKTAB\\USER.DIC"), 0);
        EXPECT_TRUE(shown.empty());
        // What the damages below break: a reading list, a word, a context tree.
        EXPECT_EQ(t.ReadingCount(t.CellOf(zs[0], zs[1])), 2);
        std::vector<LexiconMatch> m;
        EXPECT_EQ(t.LookupRun(zs, 2, m), 1);
        EXPECT_EQ(t.ContextCount(), 3);
        EXPECT_EQ(t.ContextName(3), B5("路"));
    }
    const std::string load = GetEngineMessage(160);
    for (const auto& row : test::TableDamages()) {
        fs::remove_all(d);
        fs::copy(good, d, fs::copy_options::recursive);
        row.damage(d.string());
        shown.clear();
        CTextAnalyzer t;
        EXPECT_EQ(t.Install("\\d\\", "\\d\\SPKTAB\\USER.DIC"), -1) << row.name;
        EXPECT_EQ(t.LastLoadResult(), row.code) << row.name;
        EXPECT_FALSE(t.Installed()) << row.name;
        // The message of the damage (its text up to the first number it
        // fills in), then the failed install's.
        EXPECT_EQ(shown.size(), row.message ? 2u : 1u) << row.name;
        if (row.message && !shown.empty()) {
            const std::string text = GetEngineMessage(row.message), head = text.substr(0, text.find('%'));
            EXPECT_EQ(shown[0].compare(0, head.size(), head), 0) << row.name;
        }
        EXPECT_EQ(shown.empty() ? "" : shown.back(), load) << row.name;
        std::vector<LexiconMatch> m;
        EXPECT_EQ(t.LookupChar(zs[0], zs[1], m), 0) << row.name;
        EXPECT_EQ(t.LookupRun(zs, 2, m), 0) << row.name;
        EXPECT_EQ(t.FirstReading(zs[0], zs[1]), 0) << row.name;
        EXPECT_EQ(t.ContextName(3), "") << row.name;
        EXPECT_EQ(t.LookupContext(B5("路")), 0) << row.name;
    }
}

TEST_F(LanguageMessages, UsableTablesShowNothingButAMissingDictionary) {
    Fresh();
    CTextAnalyzer t;
    EXPECT_EQ(t.Install("\\d\\", "\\d\\SPKTAB\\USER.DIC"), 0);
    EXPECT_TRUE(shown.empty());
    // A dictionary that can be neither read nor made: online only.
    CTextAnalyzer u;
    EXPECT_EQ(u.Install("\\d\\", "\\nowhere\\USER.DIC"), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{GetEngineMessage(170)}));
    EXPECT_EQ(u.UserDictionaryPath(), "");
}

}  // namespace
