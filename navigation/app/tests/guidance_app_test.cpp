// The main window guiding on the demo map: the resume offer of the last
// trip (whole, answered "否", damaged), the route it plans and draws, a
// simulated drive on the virtual clock with the prompts heard in order, and
// a tick that comes while a tick runs.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GpsReceiver.h"
#include "MapCommon.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "kernel/ce_path.h"
#include "testing/ce_testing.h"
#include "testing/sound_clock.h"
#include "trip_fixture.h"

namespace {

namespace fs = std::filesystem;

// The demo start of the run command (松山區) and a destination in 中正區.
constexpr int kCarX = 12155887, kCarY = 2503800;
constexpr int kDestX = 12154000, kDestY = 2505000;

class GuidanceApp : public ::testing::Test {
protected:
    void SetUp() override {
        for (int n = 1; n <= 10; ++n) setenv(("CE_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
        dir = (fs::path(GUIDANCE_SCRATCH) / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                             "_" + std::to_string(getpid())))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(GUIDANCE_DEVICE_DIR)) {
            std::string n = e.path().filename().string();
            if (n == "CarInfo.dat" || n == "BestPath.trk" || n == "HisDest.dat" || n == "Home.dat" || n == "PathDest.dat")
                continue;
            if (n == "Config.ini") fs::copy_file(e.path(), fs::path(dir) / n);
            else if (e.is_directory()) fs::copy(e.path(), fs::path(dir) / n, fs::copy_options::recursive | fs::copy_options::create_hard_links);
            else fs::create_hard_link(e.path(), fs::path(dir) / n);
        }
        std::ofstream car(dir + "/CarInfo.dat", std::ios::binary);
        int32_t xy[2] = {kCarX, kCarY};
        double rest[2] = {0, 0};
        car.write(reinterpret_cast<char*>(xy), 8);
        car.write(reinterpret_cast<char*>(rest), 16);
        car.close();
        soundLog = dir + "/sound.log";
        setenv("CE_AUDIO", ("log:" + soundLog).c_str(), 1);
        app.m_AppFolder = CString(ce::DevicePath(dir));
    }
    void TearDown() override {
        if (dlg.GetSafeHwnd()) {
            // The voice thread ends after the prompt it is playing.
            ce::testing::SoundClock sound;
            dlg.DestroyWindow();
        }
        setenv("CE_AUDIO", "null", 1);
        for (int n = 1; n <= 10; ++n) unsetenv(("CE_COM" + std::to_string(n)).c_str());
        fs::remove_all(dir);
    }
    void WriteTrip(const std::vector<uint8_t>& d) {
        std::ofstream(dir + "/PathDest.dat", std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    }
    // The first paint runs the start-up load; 500 ms later the offer.
    void Start() {
        ASSERT_TRUE(dlg.CreateIndirect(dlg.GetTemplate()));
        ui.Idle();
        ASSERT_NE(g_pMapScreen, nullptr);
    }
    // The sound files played since the last call, by their base names.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        std::ifstream f(soundLog);
        std::string line;
        size_t n = 0;
        while (std::getline(f, line)) {
            if (n++ < m_seen) continue;
            if (line.rfind("play ", 0) != 0) continue;
            size_t q = line.find('"', 6);
            std::string path = line.substr(6, q - 6);
            size_t slash = path.find_last_of("\\/");
            out.push_back(path.substr(slash + 1) + (line.find("\" async") != std::string::npos ? " async" : ""));
        }
        m_seen = n;
        return out;
    }
    CNaviGuide* Guide() { return g_pMapScreen->GetGuide(); }

    std::string dir, soundLog;
    size_t m_seen = 0;
    CNaviApp app;
    ce::testing::Ui ui;
    CNaviMainDlg dlg;
};

}  // namespace

TEST_F(GuidanceApp, ResumedTripIsPlannedDrawnAndSavedAgain) {
    WriteTrip(TripFile(0, {{kCarX, kCarY, 0}, {kDestX, kDestY, 3}}));
    ui.AnswerDialogs({IDOK});
    Start();
    ui.Advance(600);
    EXPECT_EQ(ui.AnsweredDialogs(), 1);
    ASSERT_TRUE(g_pMapScreen->HasRoute());
    int count = 0;
    EXPECT_NE(g_pMapScreen->GetRenderer().GetRoutePoints(count), nullptr);
    EXPECT_GT(count, 2);
    EXPECT_EQ(Guide()->GetLegCount(), 1);
    EXPECT_EQ(GetNaviState()->m_RouteMethodCode, 1);  // the recommended method plans by time
    // The plan saved the trip again: the car as slot 0 and the destination.
    std::vector<uint8_t> saved;
    ASSERT_TRUE(navmap::ReadWholeFile(app.m_AppFolder + u"\\PathDest.dat", saved));
    ASSERT_EQ(saved.size(), size_t(CNaviMainDlg::kTripSize));
    EXPECT_EQ(navmap::RdI32(saved.data() + 8), 2);
    EXPECT_EQ(navmap::RdI32(saved.data() + 120), 0);
    EXPECT_EQ(navmap::RdI32(saved.data() + 12 + 112 + 108), 3);
    EXPECT_EQ(navmap::RdI32(saved.data() + 12 + 112 + 100), kDestX);
}

TEST_F(GuidanceApp, OfferAnsweredNoDeletesTheTripAndADamagedOneIsNotOffered) {
    WriteTrip(TripFile(0, {{kCarX, kCarY, 0}, {kDestX, kDestY, 3}}));
    ui.AnswerDialogs({IDCANCEL});
    Start();
    ui.Advance(600);
    EXPECT_EQ(ui.AnsweredDialogs(), 1);
    EXPECT_FALSE(g_pMapScreen->HasRoute());
    EXPECT_FALSE(fs::exists(dir + "/PathDest.dat"));
    dlg.DestroyWindow();
    // Short, and with nothing but bad entries: no question, no route, no crash.
    for (const auto& bad : {TripFile(0, {{kCarX, kCarY, 0}}, 7), TripFile(77, {{kDestX, kDestY, 9}, {-1, kDestY, 3}})}) {
        WriteTrip(bad);
        CNaviMainDlg again;
        int answered = ui.AnsweredDialogs();
        ui.AnswerDialogs({IDOK});
        ASSERT_TRUE(again.CreateIndirect(again.GetTemplate()));
        ui.Idle();
        ui.Advance(600);
        EXPECT_EQ(ui.AnsweredDialogs(), answered);
        EXPECT_FALSE(g_pMapScreen->HasRoute());
        again.DestroyWindow();
    }
}

TEST_F(GuidanceApp, SimulatedDriveHearsEveryPromptInOrderAndReturnsTheCar) {
    Start();
    ui.Advance(600);
    // A destination on a street, so the simulated car arrives at it.
    int d = 0;
    RoadSnapResult on = g_pMapScreen->GetRoadSnapper()->FindNearestRoad(POINT{kDestX, kDestY}, d);
    ASSERT_GE(on.cell, 0);
    WriteTrip(TripFile(0, {{kCarX, kCarY, 0}, {on.x, on.y, 3}}));
    ui.AnswerDialogs({IDOK});
    dlg.ResumeOffer();
    ui.Idle();
    ASSERT_TRUE(g_pMapScreen->HasRoute());
    POINT car = g_pMapScreen->GetCarPosition();
    Played();
    dlg.StartSimulation();
    EXPECT_EQ(GetNaviState()->GetMode(), 5);
    int steps = 0;
    while (GetNaviState()->GetMode() == 5 && steps < 20000) {
        ui.Advance(13);
        ++steps;
    }
    EXPECT_EQ(GetNaviState()->GetMode(), 1);
    std::vector<std::string> heard = Played();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "SimStart.wav async");
    // Every manoeuvre prompt begins with its distance class; the drive ends
    // with the arrival.
    int levels = 0;
    for (const std::string& h : heard) levels += h.rfind("Level", 0) == 0;
    EXPECT_GE(levels, 2);
    EXPECT_EQ(heard.back(), "Dir10.wav");
    for (size_t i = 0; i + 1 < heard.size(); ++i)
        if (heard[i].rfind("Level", 0) == 0 && heard[i] != "Level6.wav") {
            EXPECT_EQ(heard[i + 1].rfind("Dir", 0), 0u) << "after " << heard[i];
        }
    // The car is back where it stood, and the route is still there to drive.
    EXPECT_EQ(g_pMapScreen->GetCarPosition().x, car.x);
    EXPECT_EQ(g_pMapScreen->GetCarPosition().y, car.y);
    EXPECT_TRUE(g_pMapScreen->HasRoute());
}

TEST_F(GuidanceApp, ATickInsideARunningTickIsRefused) {
    WriteTrip(TripFile(0, {{kCarX, kCarY, 0}, {kDestX, kDestY, 3}}));
    ui.AnswerDialogs({IDOK});
    Start();
    ui.Advance(600);
    ASSERT_TRUE(g_pMapScreen->HasRoute());
    dlg.StartSimulation();
    // A message loop inside the tick (where a pop-up of a re-plan would run
    // one): the timer falls due there and its tick is refused; the running
    // tick goes on to its end.
    int nested = 0, refusedInside = 0;
    Guide()->SetCarSource([&]() {
        if (nested++ < 3) {
            int before = dlg.m_TicksRefused;
            ui.Advance(13);
            refusedInside += dlg.m_TicksRefused - before;
        }
        CarPositionRecord r{};
        r.cell = -1;
        r.direction = -1;
        return r;
    });
    int stepBefore = dlg.m_SimStep;
    {
        // The simulation speaks the next road's name on this thread, and
        // returns once it is heard: its time passes by itself.
        ce::testing::SoundClock sound;
        ui.Advance(13);
    }
    EXPECT_GE(refusedInside, 1);
    EXPECT_GT(dlg.m_SimStep, stepBefore);
    EXPECT_EQ(GetNaviState()->GetMode(), 5);
}

TEST_F(GuidanceApp, SpeedLimitByRoadClassWarnsOnEnteringThenOnThe11thLinkOfTheSameLimit) {
    {
        std::ifstream in(dir + "/Config.ini", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = text.find("SpeedLimitType=");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen("SpeedLimitType=0"), "SpeedLimitType=2");
        fs::remove(dir + "/Config.ini");
        std::ofstream(dir + "/Config.ini", std::ios::binary) << text;
    }
    Start();
    // Class-3 links of the demo set (limit "MainWayLimit", 60 by default).
    std::vector<std::pair<int, int>> links;
    CNaviData& navi = g_pMapData->GetNaviData();
    for (int c = 0; c < navi.GetCellCount() && links.size() < 14; ++c)
        for (int l = 0, n = navi.GetLinkCount(c); l < n && links.size() < 14; ++l)
            if (navi.GetRoadClass(c, l) == 3) links.push_back({c, l});
    ASSERT_EQ(links.size(), 14u);
    GpsFixRecord fix{};
    fix.speed = 75 / 1.852f + 0.01f;  // 75 km/h
    fix.satsUsed = 6;
    fix.valid = 1;
    std::vector<int> warnedAt;
    for (size_t i = 0; i < links.size(); ++i) {
        auto [c, l] = links[i];
        POINT p = navi.GetLinkPoint(c, l, 0);
        CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
        rec.locked = 1;
        rec.cell = c;
        rec.link = l;
        rec.gpsX = rec.matchedX = p.x;
        rec.gpsY = rec.matchedY = p.y;
        g_pGpsReceiver->SetMatchedPosition(rec);
        fix.x = p.x;
        fix.y = p.y;
        int before = dlg.m_SpeedWarnings;
        dlg.OnFix(fix);
        dlg.OnFix(fix);  // staying on the link: no second warning
        if (dlg.m_SpeedWarnings > before) warnedAt.push_back(int(i));
        EXPECT_LE(dlg.m_SpeedWarnings - before, 1);
    }
    EXPECT_EQ(warnedAt, (std::vector<int>{0, 11}));
    // Below the limit: nothing.
    fix.speed = 50 / 1.852f;
    int before = dlg.m_SpeedWarnings;
    dlg.OnFix(fix);
    EXPECT_EQ(dlg.m_SpeedWarnings, before);
}

TEST_F(GuidanceApp, SplitViewOpensNearAJunctionWithItsPictureAndRestoresTheZoom) {
    Start();
    NaviAppValues* values = GetNaviAppValues();
    ASSERT_NE(values, nullptr);
    CNaviState* s = GetNaviState();
    s->m_CarZoomLevel = 6;
    // No junction picture or text: the view stays whole.
    dlg.UpdateSplitView(120, 3);
    EXPECT_FALSE(g_pMapScreen->IsSplitView());
    values->m_JunctionPicture = CString(u"五股交流道");
    dlg.UpdateSplitView(120, 3);
    EXPECT_TRUE(g_pMapScreen->IsSplitView());
    EXPECT_EQ(s->m_CarZoomLevel, 9);
    dlg.UpdateSplitView(100, 3);  // still open: the zoom is saved once
    EXPECT_EQ(s->m_CarZoomLevel, 9);
    // Past the junction's distance, or at the destination: closed, zoom back.
    dlg.UpdateSplitView(300, 3);
    EXPECT_FALSE(g_pMapScreen->IsSplitView());
    EXPECT_EQ(s->m_CarZoomLevel, 6);
    dlg.UpdateSplitView(120, 10);
    EXPECT_FALSE(g_pMapScreen->IsSplitView());
    EXPECT_EQ(s->m_CarZoomLevel, 6);
}
