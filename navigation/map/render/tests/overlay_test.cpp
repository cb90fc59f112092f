// The overlay over a map screen on the tiny set or on a small freeway of its
// own: each block at its place on the surface, the texts it writes, the
// freeway facilities column as the car passes them, the program's clock from
// the fix, and fixes, pictures and names that must not break the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "GpsReceiver.h"
#include "MapOverlay.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviState.h"
#include "frame_fixture.h"
#include "kernel/ce_path.h"
#include "skinpack.h"

using rendertest::Call;
using rendertest::CellPoint;
using rendertest::FrameTest;
using rendertest::ToPoint;
using rendertest::Utf8;

namespace {

std::string Big5(const char16_t* s) { return StringToBig5(s); }

class OverlayTest : public FrameTest {
protected:
    void SetUp() override {
        SetNaviAppValues(&app);
        GetNaviState()->SetMode(1);
        GetNaviState()->m_ViewMode = 2;
        SetOpenFreeWayPoi(true);
        SetOpenTollVoice(true);
        SetOpenServiceVoice(true);
        for (HANDLE& e : events) e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        screen.reset();
        DeleteMapOverlay();
        g_CarRoadPosition = CarRoadPosition{};
        for (HANDLE e : events) CloseHandle(e);
        SetNaviAppValues(nullptr);
        DeleteNaviState();
        FrameTest::TearDown();
    }
    void MakeScreen() {
        screen = std::make_unique<CMapScreen>(nullptr, CString(), &data);
        overlay = GetMapOverlay();
        overlay->SetReceiver(&rx);
        overlay->SetScreen(screen.get());
        overlay->SetVoiceEvents(events);
    }
    void Fix(float knots, int sats, int time = 0, int date = 0) {
        GpsFixRecord f{};
        f.speed = knots;
        f.satsUsed = sats;
        f.time = time;
        f.date = date;
        rx.InjectFix(f);
    }
    void CarOn(int cell, int link) {
        g_CarRoadPosition.area = cell;
        g_CarRoadPosition.link = link;
    }
    // One overlay draw over r with the calls logged.
    void DrawOverlay(unsigned char freeway = 0) {
        log.clear();
        dx.SetActiveRect(nullptr);
        overlay->Draw(0, 0, 480, 234, 0, freeway);
    }
    std::vector<Call> TextsAt(const std::string& utf8) const {
        std::vector<Call> out;
        for (const Call& c : Calls("DrawStr"))
            if (Utf8(c.Text()) == utf8) out.push_back(c);
        return out;
    }
    // Where the centred text lands in rc (the overlay centres with the
    // surface's own measure).
    POINT Centred(const std::string& big5, int font, RECT rc) { return dx.CalculateRt(big5.c_str(), font, rc, 1); }
    bool Blitted(const std::string& name, int x, int y) const {
        for (const Call& c : Calls("MaskBitBlt"))
            if (c.text == name && c.x == x && c.y == y) return true;
        // The see-through blit's call keeps its numbers in its text.
        for (const Call& c : Calls("TransparentBitBltwithMask"))
            if (c.text == name + " " + std::to_string(x) + " " + std::to_string(y)) return true;
        return false;
    }
    int BlitCount(const std::string& prefix) const {
        int n = 0;
        for (const Call& c : Calls("MaskBitBlt"))
            if (c.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    NaviAppValues app;
    GpsSettings settings;
    CGpsReceiver rx{nullptr, settings, nullptr};
    std::unique_ptr<CMapScreen> screen;
    CMapOverlay* overlay = nullptr;
    HANDLE events[10] = {};
};

// A pixel of a library bitmap that is not the key colour, and where it is.
bool KnownPixel(const char16_t* name, int& px, int& py, uint32_t& colour) {
    CDxDraw probe;
    CReBitmap b;
    b.Initial(probe.GetDraw());
    if (!b.LoadBmp(GetInstanceRes(), name)) return false;
    SIZE s = b.GetBmpSize();
    for (py = 40; py < s.cy; ++py)
        for (px = 0; px < s.cx; ++px) {
            colour = b.Pixels()[size_t(py) * s.cx + px] & 0xFFFFFF;
            if (colour != 0x008080) return true;
        }
    return false;
}

}  // namespace

TEST_F(OverlayTest, BlocksStandAtTheirPlacesWithTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    MakeScreen();
    screen->SetZoomIndex(5);
    Fix(30.0f, 7, 123456);
    CarOn(860, 3);
    DrawOverlay();
    // Bars, zoom buttons (H = 234, no route) and the panel.
    EXPECT_TRUE(Blitted("MAP_BAR_BOTTOM", 0, 200));
    EXPECT_EQ(overlay->m_ZoomInButton.left, 5);
    EXPECT_EQ(overlay->m_ZoomInButton.top, 21);
    EXPECT_EQ(overlay->m_ZoomInButton.right, 50);
    EXPECT_EQ(overlay->m_ZoomInButton.bottom, 66);
    EXPECT_EQ(overlay->m_ZoomOutButton.top, 134);
    EXPECT_EQ(overlay->m_ZoomOutButton.bottom, 179);
    EXPECT_TRUE(Blitted("MAP_ZOOMIN", 5, 21));
    EXPECT_TRUE(Blitted("MAP_ZOOMOUT", 5, 134));
    EXPECT_TRUE(Blitted("MAP_RIGHT", 380, 0));
    EXPECT_TRUE(Blitted("MAP_HIDE_RBAR", 340, 160));
    EXPECT_TRUE(Blitted("MAP_BLOCK", 380, 100));
    // The panel's own pixels where it was drawn (away from its texts).
    int px = 0, py = 0;
    uint32_t colour = 0;
    ASSERT_TRUE(KnownPixel(u"MAP_RIGHT", px, py, colour));
    EXPECT_EQ(dx.PixelAt(380 + px, py) & 0xFFFFFF, colour);
    // Speed 30 knots = 55 km/h, in font 4 centred in its box; the satellites.
    std::vector<Call> speed = TextsAt("55");
    ASSERT_EQ(speed.size(), 1u);
    POINT at = Centred("55", 4, RECT{418, 53, 474, 103});
    EXPECT_EQ(speed[0].x, at.x);
    EXPECT_EQ(speed[0].y, at.y);
    ASSERT_EQ(TextsAt("7").size(), 1u);
    // The clock: 12:34:56 UTC is 20:34:56 here, in the panel's clock block.
    std::vector<Call> clock = TextsAt("20:34:56");
    ASSERT_EQ(clock.size(), 1u);
    at = Centred("20:34:56", 1, RECT{380, 123, 480, 151});
    EXPECT_EQ(clock[0].x, at.x);
    EXPECT_EQ(clock[0].y, at.y);
    // The car's road in the bottom bar, outlined green.
    std::string road = Utf8(data.GetRoadName(860, 3));
    ASSERT_FALSE(road.empty());
    ASSERT_EQ(TextsAt(road).size(), 1u);
    EXPECT_EQ(TextsAt(road)[0].type, 2);
    EXPECT_EQ(overlay->m_GpsBlock.left, 380);
    EXPECT_EQ(overlay->m_GpsBlock.top, 150);
    // Browsing: the car-locate button, left of the open panel.
    GetNaviState()->SetMode(2);
    DrawOverlay();
    EXPECT_TRUE(Blitted("IDB_CAR_LOCATE", 330, 0));
    EXPECT_EQ(overlay->m_CarLocateButton.right, 380);
    // The panel closed: its show button, and the clock at the bottom left.
    app.m_PanelOpen = 0;
    DrawOverlay();
    EXPECT_TRUE(Blitted("MAP_SHOW_RBAR", 440, 160));
    EXPECT_TRUE(Blitted("IDB_CAR_LOCATE", 430, 0));
    EXPECT_FALSE(Blitted("MAP_RIGHT", 380, 0));
    clock = TextsAt("20:34:56");
    ASSERT_EQ(clock.size(), 1u);
    at = Centred("20:34:56", 1, RECT{0, 184, 68, 200});
    EXPECT_EQ(clock[0].x, at.x);
    EXPECT_EQ(clock[0].y, at.y);
    // The bird view shows the sky and moves the zoom buttons down.
    screen->m_ViewMode = 3;
    DrawOverlay();
    EXPECT_TRUE(Blitted("SKY_DAY", 0, 0));
    EXPECT_EQ(overlay->m_ZoomInButton.top, 55);
    EXPECT_EQ(overlay->m_ZoomOutButton.top, 134);
}

TEST_F(OverlayTest, ScaleTurnAndDistanceTexts) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    MakeScreen();
    // The scale is labelled in metres below 1000, else in kilometres.
    for (int z = 0; z <= 9; ++z) {
        screen->SetZoomIndex(z);
        DrawOverlay();
        int s = screen->GetZoomScale();
        std::string want = s < 1000 ? std::to_string(s) + "m" : std::to_string(s / 1000) + "km";
        EXPECT_EQ(TextsAt(want).size(), 1u) << "zoom " << z << " scale " << s;
    }
    // The top bar: the manoeuvre's distance and the arrow of its turn.
    const struct {
        int distance, direction, turn;
        const char* text;
        const char* arrow;
    } cases[] = {
        {1000, 3, 0, "1000m", "IDB_RIGHT"}, {1250, 11, 0, "1.2Km", "IDB_UP"}, {40, 8, 0, "40m", "IDB_DOWNLEFT"},
        {999999, 1, 0, "999.9Km", "IDB_DOWN"}, {5, 9, 0, "5m", nullptr},
    };
    for (const auto& c : cases) {
        GetNaviState()->m_ManoeuvreDistance = c.distance;
        GetNaviState()->m_GuideInfo.displayCode = c.direction;
        log.clear();
        overlay->DrawTopBar(RECT{0, 0, 480, 234});
        EXPECT_EQ(TextsAt(c.text).size(), 1u) << c.text;
        EXPECT_EQ(BlitCount("IDB_"), c.arrow ? 1 : 0) << c.text;
        if (c.arrow) {
            EXPECT_TRUE(Blitted(c.arrow, 0, 1)) << c.text;
        }
    }
    // The speed sign of a road limit.
    const struct {
        int limit;
        const char16_t* sign;
    } signs[] = {{55, u"RoadSpeed_50"}, {5, u"RoadSpeed_10"}, {120, u"RoadSpeed_10"}, {110, u"RoadSpeed_110"}, {10, u"RoadSpeed_10"}};
    for (const auto& s : signs) EXPECT_EQ(CMapOverlay::SpeedSignName(s.limit), std::u16string(s.sign)) << s.limit;
}

TEST_F(OverlayTest, RemainingTimeFollowsTheSpeedClassAfterThirtyCalls) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    MakeScreen();
    GetNaviState()->m_RemainingDistance = 45000;
    Fix(static_cast<float>(90 / 1.852), 8);  // 90 km/h (89 after truncation): class 3
    // The first 30 calls keep the starting class (divisor 1083: 41 minutes).
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Utf8(overlay->FormatRemainingTime()), "00:41") << i;
    EXPECT_EQ(Utf8(overlay->FormatRemainingTime()), "00:30");
    EXPECT_EQ(overlay->m_TimeCounter, 0);
    // Standing still counts as 40 km/h; 3 hours and more read as hours.
    GetNaviState()->m_RemainingDistance = 200000;
    Fix(0.0f, 8);
    for (int i = 0; i < 31; ++i) overlay->FormatRemainingTime();
    EXPECT_EQ(Utf8(overlay->FormatRemainingTime()), "05:43");  // class 1: 200000 / 583
    // A negative distance is none.
    GetNaviState()->m_RemainingDistance = -5;
    EXPECT_EQ(Utf8(overlay->FormatRemainingTime()), "00:00");
}

TEST_F(OverlayTest, ClockIsSetOnlyFromAGoodDateAndCountsLeapDays) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    MakeScreen();
    SYSTEMTIME before;
    GetLocalTime(&before);
    const struct {
        int date, time;
        bool ok;
        int year, month, day, hour;
    } cases[] = {
        {280224, 160000, true, 2024, 2, 29, 0},   // leap year: the 29th
        {280223, 160000, true, 2023, 3, 1, 0},    // not a leap year
        {311223, 203000, true, 2024, 1, 1, 4},    // the year turns
        {290224, 235959, true, 2024, 3, 1, 7},
        {100525, 12000, true, 2025, 5, 10, 9},
        {300223, 120000, false, 0, 0, 0, 0},      // 30 February
        {321224, 120000, false, 0, 0, 0, 0},
        {101324, 120000, false, 0, 0, 0, 0},      // month 13
        {100524, 250000, false, 0, 0, 0, 0},
        {100524, 126100, false, 0, 0, 0, 0},
        {0, 120000, false, 0, 0, 0, 0},
        {-100524, 120000, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        GpsFixRecord f{};
        f.date = c.date;
        f.time = c.time;
        SYSTEMTIME a;
        GetLocalTime(&a);
        EXPECT_EQ(overlay->SetClockFromGps(f), c.ok) << c.date << " " << c.time;
        SYSTEMTIME b;
        GetLocalTime(&b);
        if (c.ok) {
            EXPECT_EQ(b.wYear, c.year) << c.date;
            EXPECT_EQ(b.wMonth, c.month) << c.date;
            EXPECT_EQ(b.wDay, c.day) << c.date;
            EXPECT_EQ(b.wHour, c.hour) << c.date;
        } else {
            EXPECT_EQ(b.wYear, a.wYear) << c.date;
            EXPECT_EQ(b.wMonth, a.wMonth) << c.date;
            EXPECT_EQ(b.wDay, a.wDay) << c.date;
        }
    }
    // The host's clock is never set: the program's clock is back where it was
    // once the platform's offset is gone.
    SetLocalTime(&before);
}

TEST_F(OverlayTest, BannerPictureAndDamagedInputLeaveTheRestDrawn) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    MakeScreen();
    app.m_AppFolder = CString(ce::DevicePath(dir));
    // A junction picture of 4 x 4 red pixels behind its 31-byte header.
    std::filesystem::create_directories(dir + "/BunkiData");
    {
        std::string bmp(54, '\0');
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
        bmp[0] = 'B', bmp[1] = 'M';
        put32(2, 54 + 48);
        put32(10, 54);
        put32(14, 40);
        put32(18, 4);
        put32(22, 4);
        bmp[26] = 1;
        bmp[28] = 24;
        put32(34, 48);
        for (int i = 0; i < 16; ++i) bmp += std::string("\x00\x00\xff", 3);
        std::ofstream(dir + "/BunkiData/Y12.mpq", std::ios::binary) << std::string(31, 'H') << bmp;
        std::ofstream(dir + "/BunkiData/Bad.mpq", std::ios::binary) << std::string(31, 'H') << bmp.substr(0, 30);
    }
    app.m_JunctionPicture = CString(u"Y12");
    DrawOverlay();
    EXPECT_EQ(dx.PixelAt(193, 36) & 0xFFFFFF, 0xFF0000u);  // at (R - L - 288, T + 35)
    EXPECT_TRUE(Blitted("MAP_BAR_BOTTOM", 0, 200));
    // A damaged picture, a missing one and names that would leave the folder
    // draw no picture; the rest of the overlay is there.
    for (const char16_t* name : {u"Bad", u"Missing", u"..\\Y12", u"BunkiData\\Y12", u"\\SDMMC\\Y12", u"C:Y12", u"../Y12", u".."}) {
        app.m_JunctionPicture = CString(name);
        RECT clear{0, 0, 480, 234};
        dx.FillRect(&clear, 0, 0);
        DrawOverlay();
        EXPECT_NE(dx.PixelAt(193, 36) & 0xFFFFFF, 0xFF0000u) << ce::ToUtf8(name);
        EXPECT_TRUE(Blitted("MAP_BAR_BOTTOM", 0, 200)) << ce::ToUtf8(name);
    }
    // The banner: ten characters are 240 pixels, so beside a picture it fits
    // in the picture's 288; thirteen run over the whole width.
    app.m_JunctionPicture = CString(u"Missing");
    const COLORREF banner = RGB(50, 90, 60);
    auto nearBanner = [&](int x) {
        // 0.9 of the banner's colour over the black the test leaves below.
        uint32_t p = dx.PixelAt(x, 36);
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return std::abs(r - GetRValue(banner) * 9 / 10) < 3 && std::abs(g - GetGValue(banner) * 9 / 10) < 3 &&
               std::abs(b - GetBValue(banner) * 9 / 10) < 3;
    };
    app.m_JunctionText = CString(u"台北市區");  // 請往【台北市區】方向: 10 characters
    RECT clear{0, 0, 480, 234};
    dx.FillRect(&clear, 0, 0);
    DrawOverlay();
    EXPECT_TRUE(nearBanner(200));
    EXPECT_FALSE(nearBanner(180));
    EXPECT_EQ(Utf8(app.m_JunctionText), "台北市區");  // drawing leaves the text as it was
    app.m_JunctionText = CString(u"台北市區七八九");
    dx.FillRect(&clear, 0, 0);
    DrawOverlay();
    EXPECT_TRUE(nearBanner(180));
    app.m_JunctionPicture.Empty();
    app.m_JunctionText.Empty();
    // Absurd fixes: no speed, no satellite count; the clock falls back to the
    // program's own; nothing else is missing.
    for (float knots : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -3.0f}) {
        Fix(knots, 1000, 999999);
        DrawOverlay();
        EXPECT_TRUE(Blitted("MAP_RIGHT", 380, 0));
        EXPECT_TRUE(Blitted("MAP_BLOCK", 380, 100));
        EXPECT_TRUE(Blitted("RoadSpeed_50", 386, 57));
        for (const Call& c : Calls("DrawStr")) EXPECT_NE(Utf8(c.Text()), "1000") << knots;
        EXPECT_EQ(overlay->PanelSpeed(rx.GetFix()), -1);
    }
    // Fewer than three satellites: searching or no signal.
    Fix(0.0f, 2);
    DrawOverlay();
    EXPECT_EQ(TextsAt("無訊號").size(), 1u);
    GetNaviState()->SetMode(5);
    DrawOverlay();
    EXPECT_EQ(TextsAt("模擬中").size(), 1u);
}

namespace {

// Three stretches of a freeway main line with five facilities in their group:
// the first lists four ahead, the second two, the third only the last.
mapmaker::Model Freeway() {
    mapmaker::Model m;
    mapmaker::Road main;
    main.pts = {CellPoint(500, 5000), CellPoint(9500, 5000)};
    main.cls = 1;
    main.kind = 2;
    main.name = "國道一號";
    main.roadNum = 10;
    main.fwIndex = 1;
    main.fwDir = 1;
    mapmaker::Road rest = main;
    rest.pts = {CellPoint(500, 6500), CellPoint(9500, 6500)};
    rest.fwIndex = 3;
    mapmaker::Road tail = main;
    tail.pts = {CellPoint(500, 8000), CellPoint(9500, 8000)};
    tail.fwIndex = 4;
    m.roads = {main, rest, tail};
    m.freewayGroups[0] = {{"起點交流道", CellPoint(100, 5000)}, {"甲交流道(南下)", CellPoint(1500, 5000)},
                          {"乙收費站", CellPoint(4000, 5000)}, {"丙服務區", CellPoint(6000, 5000)},
                          {"丁交流道", CellPoint(8000, 5000)}};
    return m;
}

}  // namespace

TEST_F(OverlayTest, FreewayPanelPassesFacilitiesMarksTheExitAndAnnounces) {
    ASSERT_NO_FATAL_FAILURE(OpenModel(Freeway()));
    MakeScreen();
    CNaviData& navi = data.GetNaviData();
    int cell = data.CellOfPoint(ToPoint(CellPoint(5000, 5000)));
    int mainLink = -1, restLink = -1, tailLink = -1;
    for (int l = 0; l < navi.GetLinkCount(cell); ++l) {
        if (navi.GetRoadClass(cell, l) != 1) continue;
        int y = navi.GetNodePosition(cell, l, 0).y;
        (y == CellPoint(0, 5000).y ? mainLink : y == CellPoint(0, 6500).y ? restLink : tailLink) = l;
    }
    ASSERT_GE(mainLink, 0);
    ASSERT_GE(restLink, 0);
    ASSERT_GE(tailLink, 0);
    CarOn(cell, mainLink);
    auto drive = [&](int dx_) {
        screen->SetCarPosition(ToPoint(CellPoint(dx_, 5000)));
        log.clear();
        overlay->DrawFreewayPanel(340, 480, 200);
    };
    auto rowName = [&](int i) {
        for (const Call& c : Calls("DrawStr"))
            if (c.y < 200 - 55 * i && c.y >= 200 - 55 * (i + 1) && c.y < 200 - 55 * (i + 1) + 26) return Utf8(c.Text());
        return std::string();
    };
    drive(1000);
    // Three rows of the four ahead, nearest at the bottom, names cut at "(".
    EXPECT_EQ(BlitCount("FREEWAY_BK"), 3);
    EXPECT_TRUE(Blitted("FREEWAY_BK", 340, 145));
    EXPECT_TRUE(Blitted("FREEWAY_BK", 340, 35));
    EXPECT_EQ(rowName(0), "甲交流道");
    EXPECT_EQ(rowName(1), "乙收費站");
    EXPECT_EQ(rowName(2), "丙服務區");
    EXPECT_EQ(TextsAt("450 公尺").size(), 1u);
    EXPECT_EQ(TextsAt("2.7 公里").size(), 1u);  // 450 + 2250
    EXPECT_EQ(TextsAt("4.5 公里").size(), 1u);  // + 1800
    // The direction: type 0 going south, just left of the column.
    EXPECT_TRUE(Blitted("FREEWAY_DIR", 290, 180));
    EXPECT_EQ(TextsAt("南下").size(), 1u);
    // The exit: its row marked, its distance the manoeuvre's.
    std::strcpy(GetNaviState()->m_GuideInfo.nextRoadName, Big5(u"乙收費站").c_str());
    GetNaviState()->m_ManoeuvreDistance = 2600;
    drive(1000);
    EXPECT_TRUE(Blitted("FREEWAY_DOWN", 340, 90));
    EXPECT_EQ(TextsAt("2.6 公里").size(), 1u);
    GetNaviState()->m_GuideInfo.nextRoadName[0] = 0;
    // Passing the first: it stays with its smallest distance while the
    // distance grows three times, and is gone on the fourth.
    drive(1500);
    EXPECT_EQ(TextsAt("0 公尺").size(), 1u);
    for (int step = 1; step <= 3; ++step) {
        drive(1500 + 100 * step);
        EXPECT_EQ(rowName(0), "甲交流道") << step;
        EXPECT_EQ(TextsAt("0 公尺").size(), 1u) << step;
    }
    drive(1900);
    EXPECT_EQ(rowName(0), "乙收費站");
    EXPECT_EQ(rowName(2), "丁交流道");
    // The toll station, first met at 1500 m, is announced within 999 m, once.
    EXPECT_EQ(WaitForSingleObject(events[6], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    drive(2300);  // 1530 m
    EXPECT_EQ(WaitForSingleObject(events[6], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    drive(3000);  // 900 m
    EXPECT_EQ(WaitForSingleObject(events[6], 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ResetEvent(events[6]);
    drive(3500);
    EXPECT_EQ(WaitForSingleObject(events[6], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // On the next stretch the rest area comes first and is announced between
    // 1000 and 1999 m.
    CarOn(cell, restLink);
    drive(3500);  // 2250 m
    EXPECT_EQ(rowName(0), "丙服務區");
    EXPECT_EQ(WaitForSingleObject(events[7], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    drive(4700);  // 1170 m
    EXPECT_EQ(WaitForSingleObject(events[7], 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ResetEvent(events[7]);
    // The last facility passed on the stretch that lists no other: nothing
    // is drawn, nothing announced.
    CarOn(cell, tailLink);
    for (int x = 7500; x <= 9000; x += 100) drive(x);
    EXPECT_EQ(BlitCount("FREEWAY_"), 0);
    EXPECT_TRUE(Calls("DrawStr").empty());
    EXPECT_EQ(WaitForSingleObject(events[6], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(events[7], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // A road with no facilities at all draws nothing.
    CarOn(cell, 99);
    log.clear();
    overlay->DrawFreewayPanel(340, 480, 200);
    EXPECT_TRUE(log.empty() || BlitCount("FREEWAY_") == 0);
}

// The map engine's "please wait" box: the 250 x 150 picture in the middle of
// the screen with the text, flipped alone.
TEST_F(OverlayTest, PopupMessageIsTheBoxInTheMiddle) {
    ASSERT_NO_FATAL_FAILURE(OpenTiny());
    MakeScreen();
    log.clear();
    ShowPopupMessage(Big5(u"資料載入中，請稍候").c_str());
    EXPECT_TRUE(Blitted("IDB_POPMSG_BK", 115, 42));
    EXPECT_EQ(TextsAt("資料載入中，請稍候").size(), 1u);
    std::vector<Call> flips = Calls("Flip");
    ASSERT_EQ(flips.size(), 1u);
    EXPECT_EQ(flips[0].text, "115 42 365 192");
}
