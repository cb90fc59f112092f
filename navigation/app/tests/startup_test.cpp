// The main window's start-up load on a program folder of the test's own: what
// each setting of "Config.ini" becomes (its default when missing, its range),
// the trip and destination history files, and the memory division step.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "GpsReceiver.h"
#include "MapCommon.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "NmeaGen.h"
#include "audio/ce_audio.h"
#include "kernel/ce_path.h"
#include "pseudo_terminal.h"
#include "scratch_folder.h"
#include "testing/ce_testing.h"
#include "wait_for.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own holding these files (name, bytes).
std::string ProgramFolder(const std::string& name, const std::map<std::string, std::string>& files) {
    std::string dir = ce::testing::ProcessScratchFolder("startup", name);
    for (const auto& [file, bytes] : files) std::ofstream(dir + "/" + file, std::ios::binary) << bytes;
    return dir;
}

// The main window over a program folder from its first paint, which runs the
// start-up load, until its destruction, the shut-down.
class MainWindow {
public:
    MainWindow(CNaviApp& app, const std::string& folder) {
        app.m_AppFolder = CString(ce::DevicePath(folder));
        m_created = dlg.CreateIndirect(dlg.GetTemplate());
        ui.Idle();
    }
    ~MainWindow() {
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
    }
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    bool Loaded() const { return m_created && dlg.m_PositionsAccepted && g_pMapScreen && g_pGpsReceiver; }

    ce::testing::Ui ui;  // answers the load's message boxes
    CNaviMainDlg dlg;

private:
    bool m_created = false;
};

// Everything the settings of the start-up load end in, by name.
using Applied = std::map<std::string, long long>;

Applied Snapshot(const CNaviMainDlg& dlg, const CNaviApp& app) {
    const CNaviState* s = GetNaviState();
    DWORD volume = 0;
    waveOutGetVolume(nullptr, &volume);
    Applied a{
        {"window MinIntersectionDis", dlg.m_MinIntersectionDis},
        {"window MaxIntersectionDis", dlg.m_MaxIntersectionDis},
        {"window PreMoveSwitch", dlg.m_PreMoveSwitch},
        {"window OptPathMatchLevel", dlg.m_OptPathMatchLevel},
        {"window snapping distance", dlg.m_SnapDistance},
        {"window MatchAngle", dlg.m_MatchAngle},
        {"switch match level", GetOptPathMatchLevel()},
        {"switch intersection zoom", GetOpenInterSection()},
        {"switch rest-area voice", GetOpenServiceVoice()},
        {"switch toll voice", GetOpenTollVoice()},
        {"switch freeway panel", GetOpenFreeWayPoi()},
        {"switch speed-camera voice", GetOpenSpeedPhotoVoice()},
        {"app InterSectionZoom", app.m_InterSectionZoom},
        {"app SoundVolume", app.m_SoundVolume},
        {"device volume", volume},
        {"state CarType", s->m_CarType},
        {"app SimulateOut", app.m_SimulateOut},
        {"app SimulateRoute", app.m_SimulateRoute},
        {"state ColourScheme", s->m_ColourScheme},
        {"app DayNightMode", app.m_DayNightMode},
        {"screen night", g_pMapScreen->IsNightMode()},
        {"resources night", g_pMapScreen->GetResources().GetNight()},
        {"screen ViewMode", g_pMapScreen->m_ViewMode},
        {"state ViewMode", s->m_ViewMode},
        {"resources AntiAlias", g_pMapScreen->GetResources().m_AntiAlias},
        {"screen zoom index", g_pMapScreen->GetZoomIndex()},
        {"state zoom scale count", s->m_ZoomScaleCount},
        {"app TouchIntervalTime", app.m_TouchIntervalTime},
        {"app LastInputTime", app.m_LastInputTime},
        {"receiver port", g_pGpsReceiver->GetPort()},
        {"receiver baud rate", g_pGpsReceiver->GetBaudRate()},
    };
    for (int i = 0; i < s->m_ZoomScaleCount && i < CNaviState::kZoomScales; ++i)
        a["state zoom scale " + std::to_string(i)] = s->m_ZoomScale[i];
    return a;
}

// Before each load the shared values hold what no default is, so that a
// setting the load leaves alone shows; the touch interval is the one value
// a missing key must leave as it was.
constexpr int kTouchBefore = 123;
void Unsettle(CNaviApp& app) {
    app.m_InterSectionZoom = 0;
    app.m_SoundVolume = 9;
    app.m_SimulateOut = 7;
    app.m_SimulateRoute = 7;
    app.m_DayNightMode = 1;
    app.m_TouchIntervalTime = kTouchBefore;
    app.m_LastInputTime = 999;
    SetOpenInterSection(false);
    SetOpenServiceVoice(false);
    SetOpenTollVoice(false);
    SetOpenFreeWayPoi(false);
    SetOpenSpeedPhotoVoice(false);
    SetOptPathMatchLevel(1);
    waveOutSetVolume(nullptr, 0x12345678);
}

// What a "Config.ini" without any of the keys gives.
Applied Defaults() {
    Applied a{
        {"window MinIntersectionDis", 0},
        {"window MaxIntersectionDis", 250},
        {"window PreMoveSwitch", 1},
        {"window OptPathMatchLevel", 2},
        {"window snapping distance", 80},
        {"window MatchAngle", 50},
        {"switch match level", 2},
        {"switch intersection zoom", 1},
        {"switch rest-area voice", 1},
        {"switch toll voice", 1},
        {"switch freeway panel", 1},
        {"switch speed-camera voice", 1},
        {"app InterSectionZoom", 1},
        {"app SoundVolume", 5},
        {"device volume", 32767LL * 65537},
        {"state CarType", 0},
        {"app SimulateOut", 0},
        {"app SimulateRoute", 0},
        {"state ColourScheme", 0},
        {"app DayNightMode", 0},
        {"screen night", 0},
        {"resources night", 0},
        {"screen ViewMode", 2},
        {"state ViewMode", 2},
        {"resources AntiAlias", 0},
        {"screen zoom index", 7},
        {"state zoom scale count", 20},
        {"app TouchIntervalTime", kTouchBefore},
        {"app LastInputTime", 0},
        {"receiver port", -1},
        {"receiver baud rate", 4800},
    };
    const int scales[] = {50000, 20000, 10000, 5000, 2000, 800, 400, 200, 100, 50, 25};
    for (int i = 0; i < 20; ++i) a["state zoom scale " + std::to_string(i)] = i < 11 ? scales[i] : 0;
    return a;
}

// The defaults with the changes of one case; a shorter scale table has no
// entries past its count.
Applied Expected(const Applied& changed) {
    Applied a = Defaults();
    for (const auto& [k, v] : changed) a[k] = v;
    for (int i = static_cast<int>(a["state zoom scale count"]); i < 20; ++i) a.erase("state zoom scale " + std::to_string(i));
    return a;
}

// The name of the i-th place of a history file.
std::u16string PlaceName(int i) { return u"地點" + std::u16string(1, static_cast<char16_t>(u'A' + i)); }

class StartupLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No serial port of the machine is ever opened: each port stands
        // for a device that is not there unless a test gives it one.
        for (int n = 1; n <= 10; ++n) setenv(("CE_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
    }
    void TearDown() override {
        for (int n = 1; n <= 10; ++n) unsetenv(("CE_COM" + std::to_string(n)).c_str());
    }
    CNaviApp app;
};

}  // namespace

TEST_F(StartupLoadTest, EachSettingItsDefaultItsRangeAndWhereItEnds) {
    const struct {
        const char* name;
        const char* config;  // the lines of "Config.ini"
        Applied changed;     // what differs from a file without the keys
    } cases[] = {
        {"no_keys", "; nothing but a comment\r\n", {}},
        {"distances_and_angle_take_any_value", "MinIntersectionDis=40\r\nMaxIntersectionDis=-3\r\nMatchAngle=0\r\n",
         {{"window MinIntersectionDis", 40}, {"window MaxIntersectionDis", -3}, {"window MatchAngle", 0}}},
        {"premove_0_is_off", "PreMoveSwitch=0\r\n", {{"window PreMoveSwitch", 0}}},
        {"premove_negative_is_off", "PreMoveSwitch=-1\r\n", {{"window PreMoveSwitch", 0}}},
        {"premove_2_is_on", "PreMoveSwitch=2\r\n", {}},
        {"match_level_1", "OptPathMatchLevel=1\r\n",
         {{"window OptPathMatchLevel", 1}, {"window snapping distance", 120}, {"switch match level", 1}}},
        {"match_level_2", "OptPathMatchLevel=2\r\n", {}},
        {"match_level_3", "OptPathMatchLevel=3\r\n",
         {{"window OptPathMatchLevel", 3}, {"window snapping distance", 50}, {"switch match level", 3}}},
        {"match_level_7", "OptPathMatchLevel=7\r\n",
         {{"window OptPathMatchLevel", 7}, {"window snapping distance", 50}, {"switch match level", 3}}},
        {"match_level_0", "OptPathMatchLevel=0\r\n",
         {{"window OptPathMatchLevel", 0}, {"window snapping distance", 50}, {"switch match level", 3}}},
        {"switches_off_by_0",
         "OpenInterSection=0\r\nOpenServiceVoice=0\r\nOpenTollVoice=0\r\nOpenFreeWayPoi=0\r\nOpenSpeedPhotoVoice=0\r\n",
         {{"switch intersection zoom", 0}, {"app InterSectionZoom", 0}, {"switch rest-area voice", 0},
          {"switch toll voice", 0}, {"switch freeway panel", 0}, {"switch speed-camera voice", 0}}},
        {"switches_on_only_by_1",
         "OpenInterSection=2\r\nOpenServiceVoice=-1\r\nOpenTollVoice=1\r\nOpenFreeWayPoi=10\r\nOpenSpeedPhotoVoice=1\r\n",
         {{"switch intersection zoom", 0}, {"app InterSectionZoom", 0}, {"switch rest-area voice", 0},
          {"switch freeway panel", 0}}},
        {"volume_0", "SoundVolume=0\r\n", {{"app SoundVolume", 0}, {"device volume", 0}}},
        {"volume_3", "SoundVolume=3\r\n", {{"app SoundVolume", 3}, {"device volume", 19660LL * 65537}}},
        {"volume_10", "SoundVolume=10\r\n", {{"app SoundVolume", 10}, {"device volume", 65535LL * 65537}}},
        {"volume_11_is_5", "SoundVolume=11\r\n", {}},
        {"volume_negative_is_5", "SoundVolume=-1\r\n", {}},
        {"car_type_1", "CarType=1\r\n", {{"state CarType", 1}}},
        {"car_type_4", "CarType=4\r\n", {{"state CarType", 4}}},
        {"car_type_5_is_0", "CarType=5\r\n", {}},
        {"car_type_negative_is_0", "CarType=-2\r\n", {}},
        {"simulation_values_any", "SimulateOut=3\r\nSimulateRoute=-2\r\n",
         {{"app SimulateOut", 3}, {"app SimulateRoute", -2}}},
        {"colour_1", "MapColorType=1\r\n", {{"state ColourScheme", 1}}},
        {"colour_4", "MapColorType=4\r\n", {{"state ColourScheme", 4}}},
        {"colour_5_is_0", "MapColorType=5\r\n", {}},
        {"night", "AutoDayNight=1\r\n", {{"app DayNightMode", 1}, {"screen night", 1}, {"resources night", 1}}},
        {"automatic_is_day_until_the_tick", "AutoDayNight=2\r\n", {{"app DayNightMode", 2}}},
        {"day_night_3_is_day", "AutoDayNight=3\r\n", {}},
        {"day_night_negative_is_day", "AutoDayNight=-1\r\n", {}},
        {"bird_view", "SwitchTo3DView=1\r\n", {{"screen ViewMode", 3}, {"state ViewMode", 3}}},
        {"flat_view_0", "SwitchTo3DView=0\r\n", {}},
        {"flat_view_3", "SwitchTo3DView=3\r\n", {}},
        {"anti_alias_1", "OpenAntiAlias=1\r\n", {{"resources AntiAlias", 1}}},
        {"anti_alias_any_nonzero", "OpenAntiAlias=-4\r\n", {{"resources AntiAlias", 1}}},
        {"anti_alias_0", "OpenAntiAlias=0\r\n", {}},
        {"zoom_5", "ZoomScale=5\r\n",
         {{"screen zoom index", 5}, {"state zoom scale count", 1}, {"state zoom scale 0", 5}}},
        {"zoom_3", "ZoomScale=3\r\n",
         {{"screen zoom index", 3}, {"state zoom scale count", 1}, {"state zoom scale 0", 3}}},
        {"zoom_9", "ZoomScale=9\r\n",
         {{"screen zoom index", 9}, {"state zoom scale count", 1}, {"state zoom scale 0", 9}}},
        {"zoom_2_is_7", "ZoomScale=2\r\n", {{"state zoom scale count", 1}, {"state zoom scale 0", 2}}},
        {"zoom_10_is_7", "ZoomScale=10\r\n", {{"state zoom scale count", 1}, {"state zoom scale 0", 10}}},
        {"zoom_list_starts_with_the_index", "ZoomScale=4,1000,500\r\n",
         {{"screen zoom index", 4},
          {"state zoom scale count", 3},
          {"state zoom scale 0", 4},
          {"state zoom scale 1", 1000},
          {"state zoom scale 2", 500}}},
        {"zoom_list_of_scales", "ZoomScale=25000,10000,5000,2500,1000\r\n",
         {{"state zoom scale count", 5},
          {"state zoom scale 0", 25000},
          {"state zoom scale 1", 10000},
          {"state zoom scale 2", 5000},
          {"state zoom scale 3", 2500},
          {"state zoom scale 4", 1000}}},
        {"touch_interval", "TouchIntervalTime=300\r\n", {{"app TouchIntervalTime", 300}}},
        {"touch_interval_any", "TouchIntervalTime=-1\r\n", {{"app TouchIntervalTime", -1}}},
        {"gps_port_10_is_port_0", "ComPort=10\r\nBaudRate=9600\r\n", {{"receiver port", 0}, {"receiver baud rate", 9600}}},
        {"gps_port_3", "ComPort=3\r\n", {{"receiver port", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unsettle(app);
        MainWindow w(app, ProgramFolder(c.name, {{"Config.ini", c.config}}));
        ASSERT_TRUE(w.Loaded());
        EXPECT_EQ(Snapshot(w.dlg, app), Expected(c.changed));
    }
}

// "HisDest.dat" holds whole records of 80 bytes; the history takes each in
// file order, and a trailing partial record is not read.
TEST_F(StartupLoadTest, HistoryTakesEveryWholeRecordInFileOrder) {
    auto records = [](size_t bytes) {
        std::string file;
        for (int i = 0; file.size() < bytes; ++i) {
            PlaceRecord r{};
            r.kind = 2 + i;
            r.cell = static_cast<int16_t>(800 + i);
            std::strcpy(r.name, StringToBig5(PlaceName(i).c_str()));
            r.x = 12150000 + i;
            r.y = 2500000 + i;
            r.town = static_cast<int16_t>(100 + i);
            uint8_t b[PlaceRecord::kFileSize];
            r.Store(b);
            file.append(reinterpret_cast<const char*>(b), sizeof b);
        }
        file.resize(bytes);
        return file;
    };
    const struct {
        const char* name;
        long size;  // -1: no file
        size_t places;
    } cases[] = {
        {"missing", -1, 0}, {"empty", 0, 0}, {"short", 79, 0}, {"one", 80, 1},
        {"three_and_a_part", 250, 3}, {"sixteen", 16 * 80, 16}, {"twenty_and_odd", 20 * 80 + 7, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files{{"Config.ini", ""}};
        if (c.size >= 0) files["HisDest.dat"] = records(static_cast<size_t>(c.size));
        MainWindow w(app, ProgramFolder(std::string("history_") + c.name, files));
        ASSERT_TRUE(w.Loaded());
        ASSERT_EQ(w.dlg.m_History.size(), c.places);
        for (size_t i = 0; i < c.places; ++i) {
            const PlaceRecord& r = w.dlg.m_History[i];
            EXPECT_EQ(r.kind, static_cast<int>(2 + i));
            EXPECT_EQ(r.cell, static_cast<int>(800 + i));
            EXPECT_EQ(Big5ToString(r.name), CString(PlaceName(static_cast<int>(i)).c_str()));
            EXPECT_EQ(r.x, static_cast<int32_t>(12150000 + i));
            EXPECT_EQ(r.y, static_cast<int32_t>(2500000 + i));
            EXPECT_EQ(r.town, static_cast<int>(100 + i));
        }
    }
}

// The trip record is the first 4,480 bytes of "BestPath.trk": a missing file
// is created empty, a file is never cut, and one that cannot be opened is
// said in a message box while the load goes on with an empty record.
TEST_F(StartupLoadTest, TripRecordIsTheStartOfBestPathTrk) {
    auto pattern = [](size_t n) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + i % 251);
        return s;
    };
    const struct {
        const char* name;
        long size;  // -1: no file; -2: a folder of that name
        size_t read;
    } cases[] = {
        {"missing", -1, 0}, {"short", 100, 100}, {"exact", CNaviMainDlg::kTripSize, CNaviMainDlg::kTripSize},
        {"long", 5000, CNaviMainDlg::kTripSize}, {"folder", -2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files{{"Config.ini", "TouchIntervalTime=300\r\n"},
                                                 {"HisDest.dat", std::string(80, '\0')}};
        if (c.size >= 0) files["BestPath.trk"] = pattern(static_cast<size_t>(c.size));
        std::string dir = ProgramFolder(std::string("trip_") + c.name, files);
        if (c.size == -2) fs::create_directory(dir + "/BestPath.trk");
        MainWindow w(app, dir);
        ASSERT_TRUE(w.Loaded());
        std::string want = pattern(c.read) + std::string(CNaviMainDlg::kTripSize - c.read, '\0');
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.dlg.m_Trip), CNaviMainDlg::kTripSize), want);
        const auto& boxes = w.ui.MessageBoxes();
        if (c.size == -2) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, ce::DevicePath(dir) + u"\\BestPath.trk" + u"無法開啟!");
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(fs::file_size(dir + "/BestPath.trk"), static_cast<uintmax_t>(c.size < 0 ? 0 : c.size));
        }
        // The load went on to its end.
        EXPECT_EQ(w.dlg.m_History.size(), 1u);
        EXPECT_EQ(app.m_TouchIntervalTime, 300);
    }
}

// "STNMEA" is a switch of the settings store: on above 0. Only then does the
// GPS port get the set-up sentences when the receiver opens it.
TEST_F(StartupLoadTest, SetupSentencesGoToTheGpsOnlyWhenStNmeaIsOn) {
    const struct {
        const char* name;
        const char* line;
        bool sent;
    } cases[] = {
        {"on", "STNMEA=1\r\n", true},
        {"two_is_on", "STNMEA=2\r\n", true},
        {"off", "STNMEA=0\r\n", false},
        {"negative_is_off", "STNMEA=-1\r\n", false},
        {"missing_is_off", "", false},
    };
    const std::string gga = nmeagen::WithChecksum("GPGGA,123519,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ce::testing::Pty pty;
        ASSERT_GE(pty.master, 0);
        setenv("CE_COM2", pty.slave.c_str(), 1);
        const std::string dir =
            ProgramFolder(std::string("stnmea_") + c.name, {{"Config.ini", std::string("ComPort=2\r\nBaudRate=9600\r\n") + c.line}});
        std::string heard;
        auto drain = [&] {
            pollfd p{pty.master, POLLIN, 0};
            char buf[512];
            while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                ssize_t n = read(pty.master, buf, sizeof buf);
                if (n <= 0) break;
                heard.append(buf, static_cast<size_t>(n));
            }
        };
        {
            MainWindow w(app, dir);
            ASSERT_TRUE(w.Loaded());
            // The first paint started the receiver on the configured port;
            // the GPS talks until the receiver hears it, so the port is open
            // and whatever set-up it was to get has been sent.
            ASSERT_TRUE(ce::testing::WaitFor(
                [&] {
                    if (write(pty.master, gga.data(), gga.size()) != static_cast<ssize_t>(gga.size())) return false;
                    drain();
                    return g_pGpsReceiver->IsReceiving();
                },
                10000, 20));
            drain();
        }
        EXPECT_EQ(heard.find(nmeagen::WithChecksum("PSRF100,1,9600,8,1,0")) != std::string::npos, c.sent) << heard;
        EXPECT_EQ(heard.find("$PSRF103") != std::string::npos, c.sent) << heard;
        // The port that proved to have a GPS is written back to the program
        // folder's own settings.
        std::ifstream in(dir + "/Config.ini", std::ios::binary);
        std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(config.rfind("ComPort=02\r\nBaudRate=9600\r\n", 0), 0u) << config;
    }
}

namespace {

// The system's two memory division controls as a device of a given size
// answers them, with each division asked for recorded.
struct DeviceMemory {
    DWORD storePages = 0, ramPages = 0, pageSize = 0;
    std::vector<DWORD> divisions;
};
DeviceMemory g_device;
BOOL GetDeviceDivision(LPDWORD store, LPDWORD ram, LPDWORD page) {
    *store = g_device.storePages;
    *ram = g_device.ramPages;
    *page = g_device.pageSize;
    return TRUE;
}
DWORD SetDeviceDivision(DWORD storePages) {
    g_device.divisions.push_back(storePages);
    return 0;
}

}  // namespace

TEST(MemoryDivision, AShareOfALargeDeviceFirstThen512StorePages) {
    const struct {
        const char* name;
        DWORD store, ram, page;
        std::vector<DWORD> divisions;
    } cases[] = {
        {"32_MB", 4096, 4096, 4096, {512}},
        {"64_MB", 8192, 8192, 4096, {409, 512}},
        {"64_MB_all_program_memory", 0, 16384, 4096, {409, 512}},
        {"40000_KB", 20000, 20000, 1024, {250, 512}},
        {"39999_KB", 19999, 20000, 1024, {512}},
        {"no_answer", 0, 0, 0, {512}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_device = DeviceMemory{c.store, c.ram, c.page, {}};
        DivideMemory(&GetDeviceDivision, &SetDeviceDivision);
        EXPECT_EQ(g_device.divisions, c.divisions);
    }
}

// The platform's system library has no such controls: the step finds none
// and leaves the division alone (the start-up load goes on, as every load
// of StartupLoadTest shows).
TEST(MemoryDivision, ThePlatformHasNoControlsAndNothingIsDivided) { EXPECT_FALSE(SetMemoryDivision()); }
