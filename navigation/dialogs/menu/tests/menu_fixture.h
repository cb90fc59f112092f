// A program folder of the test's own (the tiny map set, a small
// "Config.ini" with CRLF line ends, "Resource.ini", the click sound), the
// application object, the settings store, the drawing surface with its call
// log, the sound log and a main window that receives the menu's commands.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapScreen.h"
#include "MenuCommon.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "RoutePoints.h"
#include "base/ce_text.h"
#include "scratch_folder.h"
#include "testing/ce_testing.h"
#include "tiny_set.h"

namespace menutest {

// Runs the menu against real files and a real window while its drawing, sounds and posted commands
// are captured for the test to check. SetUp writes the folder before anything is pointed at it,
// then hooks up the drawing surface and creates the window; TearDown ends a menu still running
// before it takes these away. Tests act through Tap and Key and read the outcome back from the
// files, the logs and the message queue. The fake services answer from public fields that a test
// sets and may change while the menu runs.
inline const char* kConfig =
    "*Config.ini of the navigation program\r\n"
    "AutoDayNight=0\r\nCarType=0\r\nMapColorType=0\r\nSwitchTo3DView=0\r\nSoundVolume=5\r\n"
    "OpenTollVoice=1\r\nOpenServiceVoice=0\r\nOpenSpeedPhotoVoice=1\r\nOpenInterSection=0\r\nOpenFreeWayPoi=1\r\n"
    "OptPathMatchLevel=2\r\nSpeedLimitType=0\r\nOpenAntiAlias=0\r\nComPort=3\r\nBaudRate=4800\r\n";

inline std::string Wave() {
    // Writes the low byte first, as RIFF needs: 116 becomes 74 00 00 00 in hex. The braces build
    // the string from single characters, so zero bytes are kept.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // 0x80 is the midpoint of unsigned 8-bit samples, so this is silence: 80 samples at 8000 a
    // second last 10 ms.
    std::string data(80, char(0x80));
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data header make 36, plus 80 samples gives 116.
    return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) +
           u16(1) + u16(8) + "data" + u32(uint32_t(data.size())) + data;
}

inline PlaceRecord Place(const char16_t* name, int x, int y) {
    // Zeroed first, so the fields not set here compare and store the same in each record.
    PlaceRecord r{};
    std::string b = ce::ToBig5(name);
    navmap::CopyBig5(r.name, sizeof r.name, b.c_str(), b.size());
    r.x = x;
    r.y = y;
    return r;
}

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named after suite and test, so that no test sees another's files; the removal below
        // clears what an earlier run left.
        dir = ce::testing::ProcessScratchFolder("navmenu", std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Put("Config.ini", kConfig);
        Put("Resource.ini", "[Day]\r\nBkColorDayStart = 238,234,222\r\nBkColorDayEnd = 1,2,3\r\n");
        Put("Button.wav", Wave());
        std::string dev = dir;
        // The program gets the path with backslashes, while dir keeps its slashes for the test's
        // own streams.
        for (char& c : dev)
            if (c == '/') c = '\\';
        folder = CString(ce::FromUtf8(dev));
        app.m_AppFolder = folder;
        navmap::SetAppFolder(folder);
        // TearDown deletes whatever this points to, so a test that rewrites the file may delete
        // the store and put a new one here.
        g_pConfig = new CConfigFile(folder + u"\\Config.ini");
        setenv("CE_AUDIO", ("log:" + dir + "/sound.log").c_str(), 1);
        SetDxDraw(&dx);
        // The callback holds this fixture's address, so TearDown has to remove it before the
        // fixture goes.
        ce::drawkit::SetCallLog([this](const std::string& s) {
            std::lock_guard<std::mutex> l(m);
            log.push_back(s);
        });
        main = ::CreateWindowEx(0, u"STATIC", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        GetNaviState(main);
        app.m_pMainWnd = &mainDlg;
    }
    void TearDown() override {
        // A failed ASSERT can leave the menu open. From the settings page, for example, F9 returns
        // to the main page and F13 there ends the menu, so that Join can return.
        if (ui.Running()) {
            ui.Advance(50);
            ui.Key(VK_F9);
            ui.Advance(50);
            ui.Key(VK_F13);
            ui.Join();
        }
        menu::SetServices(nullptr);
        app.m_pMainWnd = nullptr;
        ce::drawkit::SetCallLog(nullptr);
        SetDxDraw(nullptr);
        // Null unless LoadMap ran, which delete accepts. The screen goes here, while the map data
        // it was built on still exists as a member.
        delete g_pMapScreen;
        g_pMapScreen = nullptr;
        delete g_pConfig;
        g_pConfig = nullptr;
        DeleteNaviState();
        if (main) ::DestroyWindow(main);
        setenv("CE_AUDIO", "null", 1);
    }

    // The tiny map set in the program folder, with the map screen over it.
    void LoadMap() {
        namespace fs = std::filesystem;
        for (const auto& e : fs::directory_iterator(maptest::TinyDir())) {
            std::string n = e.path().filename().string();
            // Overwriting is on, so without this skip the set's own files could replace the
            // settings that SetUp wrote.
            if (n == "Config.ini" || n == "Resource.ini") continue;
            fs::copy(e.path(), fs::path(dir) / n, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(data.Open());
        g_pMapScreen = new CMapScreen(nullptr, folder, &data);
    }

    void Put(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // at once. Binary mode keeps the CRLF ends.
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Get(const std::string& name) const {
        // A missing file reads as an empty string, the same as an empty one.
        std::ifstream f(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The value a fresh settings store reads from the file, as after a restart.
    int Stored(const char* key) const {
        CConfigFile fresh(folder + u"\\Config.ini");
        int32_t v = -999;
        // -999 stands for a key that is not in the file.
        return fresh.GetInt(key, v) ? v : -999;
    }
    std::vector<std::string> SoundLog() const {
        std::ifstream f(dir + "/sound.log");
        std::vector<std::string> out;
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }

    // The drawing calls so far.
    void ClearLog() {
        std::lock_guard<std::mutex> l(m);
        log.clear();
    }
    bool Blitted(const std::string& name, int x, int y) {
        std::lock_guard<std::mutex> l(m);
        // The whole entry must match, position included. The log grows until ClearLog, so clear it
        // before asking what a later step drew.
        std::string want = "MaskBitBlt " + name + " " + std::to_string(x) + " " + std::to_string(y);
        for (const std::string& s : log)
            if (s == want) return true;
        return false;
    }
    bool Drew(const char16_t* text) {
        std::string b5 = ce::ToBig5(text);
        std::lock_guard<std::mutex> l(m);
        // Matches from the start of the entry up to a space and ignores the position. A text that
        // goes on after a space matches too: "目的地:" would be found in "目的地: 高雄".
        for (const std::string& s : log)
            if (s.rfind("DrawStr " + b5 + " ", 0) == 0) return true;
        return false;
    }

    // Input a user gives, a little apart so that the debounce lets each through.
    void Tap(int x, int y) {
        ui.Advance(60);
        ui.Tap(x, y);
    }
    void Key(BYTE vk) {
        ui.Advance(60);
        ui.Key(vk);
    }
    // Posted commands the main window got.
    std::vector<std::pair<WPARAM, LPARAM>> Commands() {
        // Messages are removed as they are read, so a second call returns just the newer ones.
        // Call it on the thread that created the window, whose queue holds them.
        std::vector<std::pair<WPARAM, LPARAM>> out;
        MSG msg;
        while (::PeekMessage(&msg, main, WM_NAVI_COMMAND, WM_NAVI_COMMAND, PM_REMOVE)) out.emplace_back(msg.wParam, msg.lParam);
        return out;
    }

    CNaviApp app;
    CNaviMainDlg mainDlg;
    CDxDraw dx;
    CMapData data;
    std::string dir;
    CString folder;
    HWND main = nullptr;
    ce::testing::Ui ui;
    std::mutex m;
    std::vector<std::string> log;
};

// Guidance and favourites as the menu sees them, held by the test.
class FakeServices : public menu::IMenuServices {
public:
    bool HasGuide() override { return guide; }
    bool HasRoute() override { return route; }
    CRoutePoints* GetRoutePoints() override { return guide ? &points : nullptr; }
    PlaceRecord* BuildRouteRoadList(int& count) override {
        count = static_cast<int>(roads.size());
        // The array stays owned by roads and is valid until that vector changes.
        return roads.data();
    }
    INT_PTR AddressSearch(int p, int a) override { return Record("address", p, a); }
    INT_PTR KeywordSearch(int p, int a) override { return Record("keyword", p, a); }
    INT_PTR LatLon(POINT& pos) override {
        pos = latLon;
        return Record("latlon", 0, 0);
    }
    INT_PTR PlaceSource(CWnd*) override {
        // Only an accepted choice reaches the navigation state; a cancelled one leaves the second
        // place as it was.
        if (placeSourceAnswer == IDOK) GetNaviState()->m_SecondPlace = picked;
        return Record("placesource", 0, 0);
    }
    INT_PTR RoutePointAction(CWnd*, int& result) override {
        result = action;
        return Record("action", 0, 0);
    }
    int SelfPointTotal() override {
        int n = 0;
        for (auto& g : groups) n += static_cast<int>(g.size());
        return n;
    }
    int SelfPointGroupCount(int g) override { return g >= 0 && g < 10 ? static_cast<int>(groups[g].size()) : 0; }
    bool SelfPoint(int g, int i, menu::SelfPointItem& item, POINT& p) override {
        if (g < 0 || g >= 10 || i < 0 || i >= static_cast<int>(groups[g].size())) return false;
        item = menu::SelfPointItem{};
        std::string b = ce::ToBig5(groups[g][static_cast<size_t>(i)].first);
        // Copies at most one byte less than the field; with the item zeroed above, the name stays
        // terminated.
        std::memcpy(item.name, b.c_str(), std::min(b.size(), sizeof item.name - 1));
        p = groups[g][static_cast<size_t>(i)].second;
        return true;
    }
    bool DeleteSelfPoint(int g, int i) override {
        deleted.push_back(ce::ToUtf8(groups[g][static_cast<size_t>(i)].first));
        // Later favourites move up one, so deleting index 0 twice removes the first two records.
        // The group and index must name an existing favourite.
        groups[g].erase(groups[g].begin() + i);
        return true;
    }
    INT_PTR Record(const std::string& what, int p, int a) {
        calls.push_back(what + " " + std::to_string(p) + " " + std::to_string(a));
        // The place source has an answer of its own, so a test can accept there and cancel
        // elsewhere.
        return what == "placesource" ? placeSourceAnswer : answer;
    }

    bool guide = true, route = false;
    CRoutePoints points;
    std::vector<PlaceRecord> roads;
    // Cancel by default: a screen the test did not prepare behaves as if the user had left it.
    INT_PTR answer = IDCANCEL, placeSourceAnswer = IDCANCEL;
    int action = 0;
    PlaceRecord picked{};
    POINT latLon{0, 0};
    std::vector<std::pair<std::u16string, POINT>> groups[10];
    std::vector<std::string> calls, deleted;
};

}  // namespace menutest
