// The GPS status screen against known fixes and against a receiver reading
// a real capture from a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GpsReceiver.h"
#include "GpsStatusDlg.h"
#include "MainMenuDlg.h"
#include "menu_fixture.h"
#include "pseudo_terminal.h"
#include "wait_for.h"

using namespace menutest;

namespace {

std::string PeerLog(const std::string& name) {
    const char* shared = std::getenv("CE_SHARED_DIR");
    std::string dir = shared && *shared ? shared : NAVMENU_SHARED_DIR;
    std::ifstream in(dir + "/peers/nmea-logs/" + name, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    return data;
}

GpsFixRecord KnownFix() {
    GpsFixRecord f{};
    f.rmcSeen = f.ggaSeen = f.gsaSeen = f.gsvComplete = 1;
    f.date = 251226;
    f.time = 83015;
    f.x = 12130000;  // 121°18'00"
    f.y = 2503000;   // 25°01'48"
    f.valid = 1;
    f.speed = 10.0f;
    f.course = 84.4f;
    f.altitude = 545.4f;
    f.quality = 1;
    std::fill(std::begin(f.prnUsed), std::end(f.prnUsed), int16_t(-1));
    f.prnUsed[0] = 7;
    f.satsInView = 3;
    int16_t prn[] = {7, 12, 21}, el[] = {90, 0, -5}, az[] = {0, 90, 180}, snr[] = {45, 30, 0};
    for (int i = 0; i < 3; ++i) {
        f.satPrn[i] = prn[i];
        f.satElevation[i] = el[i];
        f.satAzimuth[i] = az[i];
        f.satSnr[i] = snr[i];
    }
    return f;
}

class GpsScreens : public MenuFixture {
protected:
    void TearDown() override {
        if (ui.Running()) {
            Key(VK_F13);
            ui.Join();
        }
        delete g_pGpsReceiver;
        g_pGpsReceiver = nullptr;
        for (int p = 1; p <= 10; ++p) unsetenv(("CE_COM" + std::to_string(p)).c_str());
        MenuFixture::TearDown();
    }
    void OpenStatus() {
        result = -5;
        ui.Start([this] {
            CGpsStatusDlg dlg;
            status = &dlg;
            result = dlg.DoModal();
            status = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    bool Shows(const char16_t* text) {
        for (const CString& t : status.load()->GetTexts())
            if (t == CString(text)) return true;
        return false;
    }
    std::atomic<CGpsStatusDlg*> status{nullptr};
    std::atomic<INT_PTR> result{-5};
};

}  // namespace

TEST(GpsStatus, SkyPointsStayOnTheDiscAndFollowTheAzimuth) {
    struct Case {
        int el, az;
        POINT at;
    } cases[] = {{90, 0, {70, 172}},    {0, 0, {70, 121}},   {0, 90, {121, 172}}, {-30, 180, {70, 223}},
                 {45, 270, {45, 172}}, {200, 400, {70, 172}}, {0, 999, {70 - 1, 121}}};
    for (const Case& c : cases) {
        POINT p = CGpsStatusDlg::SkyPoint(c.el, c.az);
        EXPECT_NEAR(p.x, c.at.x, 1) << c.el << " " << c.az;
        EXPECT_NEAR(p.y, c.at.y, 1) << c.el << " " << c.az;
    }
}

// A known fix: the texts, the satellites on the sky view (in use told from
// only in view) and the signal bars; the height of the last fix that had
// one; a repaint every 500 ms; a tap or Enter closes.
TEST_F(GpsScreens, StatusShowsAKnownFix) {
    g_pGpsReceiver = new CGpsReceiver(nullptr, GpsSettings{});
    g_pGpsReceiver->InjectFix(KnownFix());
    OpenStatus();
    for (const char16_t* t : {u"25/12/26", u"08:30:15", u"E 121°18'00\"", u"N  25°01'48\"", u"84.4°", u"速度: 18 km/h",
                              u"高度: 545.4 m", u" 日期:", u" 緯度:", u"N", u"W", u"7", u"12", u"21"})
        EXPECT_TRUE(Shows(t)) << ce::ToUtf8(t);
    const uint32_t used = 0x00C800, inView = 0x808080;
    EXPECT_EQ(ui.Pixel(70, 172), used);    // elevation 90: the centre
    EXPECT_EQ(ui.Pixel(121, 172), inView); // elevation 0, east: the rim
    EXPECT_EQ(ui.Pixel(70, 223), inView);  // below the horizon: held on the rim
    EXPECT_EQ(ui.Pixel(CGpsStatusDlg::kBarsLeft + 5, CGpsStatusDlg::kBarsBase - 40), used);  // SNR 45
    EXPECT_EQ(ui.Pixel(CGpsStatusDlg::kBarsLeft + 25, CGpsStatusDlg::kBarsBase - 25), inView);  // SNR 30
    // A fix without a height and with a flood of satellites: the last height
    // stays, no more than the record's 36 slots are drawn.
    GpsFixRecord f = KnownFix();
    f.quality = 0;
    f.altitude = -1.0f;
    f.satsInView = 99;
    for (int i = 0; i < GPS_SAT_SLOTS; ++i) f.satPrn[i] = static_cast<int16_t>(i + 1);
    g_pGpsReceiver->InjectFix(f);
    int paints = status.load()->GetPaints();
    ui.Advance(500);
    EXPECT_EQ(status.load()->GetPaints(), paints + 1);
    EXPECT_TRUE(Shows(u"高度: 545.4 m"));
    EXPECT_TRUE(Shows(u"36"));
    EXPECT_FALSE(Shows(u"37"));
    Tap(300, 200);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    // No fix yet: the zero values, and Enter closes with IDOK.
    g_pGpsReceiver->ResetFix(f);
    g_pGpsReceiver->InjectFix(f);
    OpenStatus();
    EXPECT_TRUE(Shows(u"00/00/00"));
    EXPECT_TRUE(Shows(u"E   0°00'00\""));
    EXPECT_TRUE(Shows(u"0.0°"));
    Key('A');
    EXPECT_TRUE(ui.Running());
    Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
}

// From the main menu, over a receiver reading a real capture: the live time
// and height of the capture are on the screen.
TEST_F(GpsScreens, StatusFromTheMenuShowsTheLiveFix) {
    std::string capture = PeerLog("bu353-glonass.log");
    if (capture.empty()) GTEST_SKIP() << "peer NMEA logs not present";
    ce::testing::Pty pty;
    setenv("CE_COM3", pty.slave.c_str(), 1);
    GpsSettings s;
    s.comPort = 3;
    g_pGpsReceiver = new CGpsReceiver(nullptr, s);
    ASSERT_TRUE(g_pGpsReceiver->Start(-2));
    // The capture again until the receiver has it (the port is flushed when
    // it opens).
    ASSERT_TRUE(ce::testing::WaitFor(
        [&] {
            (void)!::write(pty.master, capture.data(), capture.size());
            return g_pGpsReceiver->GetFix().ggaTime > 0;
        },
        5000, 50));
    ui.Start([this] {
        CMainMenuDlg dlg;
        dlg.DoModal();
    });
    Tap(397, 116);  // GPS
    HWND top = ui.TopWindow();
    ASSERT_NE(top, nullptr);
    auto* dlg = dynamic_cast<CGpsStatusDlg*>(CWnd::FromHandlePermanent(top));
    ASSERT_NE(dlg, nullptr);
    ui.Advance(500);
    bool height = false;
    for (const CString& t : dlg->GetTexts()) height = height || t == CString(u"高度: 66.2 m");
    EXPECT_TRUE(height);
    Key(VK_F13);  // back to the menu
    EXPECT_NE(ui.TopWindow(), top);
    Key(VK_F13);
    ui.Join();
    g_pGpsReceiver->ClosePort();
}
