// The GPS status screen against known fixes and against a receiver reading
// a real capture from a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GpsPortSearch.h"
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

namespace {

// A pseudo-terminal that talks like a device on the line, over and over
// (a port is flushed when it opens), until it is stopped or pulled out.
struct Talker {
    explicit Talker(std::string text) : bytes(std::move(text)) {
        // Once the far end stops reading, the line's buffer fills; a blocking
        // write would then hold the feeder, and Stop() with it, for good.
        if (pty.master >= 0) ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        feeder = std::thread([this] {
            while (!stop.load()) {
                if (pty.master >= 0) (void)!::write(pty.master, bytes.data(), bytes.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Talker() { Stop(); }
    void Stop() {
        stop.store(true);
        if (feeder.joinable()) feeder.join();
    }
    void PullOut() {
        Stop();
        pty.Close();
    }
    // The rate the program on the far end set the line to (a pseudo-terminal
    // shows the slave's settings through the master).
    speed_t LineSpeed() const {
        termios t{};
        return tcgetattr(pty.master, &t) == 0 ? cfgetispeed(&t) : B0;
    }
    ce::testing::Pty pty;
    std::string bytes;
    std::atomic<bool> stop{false};
    std::thread feeder;
};

std::vector<std::string> ListLines(HWND list) {
    std::vector<std::string> out;
    int n = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        WCHAR buf[600] = {};
        ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(ce::ToUtf8(buf));
    }
    return out;
}

class PortSearch : public GpsScreens {
protected:
    void SetUp() override {
        GpsScreens::SetUp();
        for (int p = 1; p <= 10; ++p) setenv(("CE_COM" + std::to_string(p)).c_str(), ("/nonexistent/tty" + std::to_string(p)).c_str(), 1);
        GpsSettings s;
        s.baudRate = 4800;
        g_pGpsReceiver = new CGpsReceiver(nullptr, s);
    }
    void TearDown() override {
        if (ui.Running()) {
            ::PostMessage(sheet.load(), WM_COMMAND, IDCANCEL, 0);
            ui.Join();
        }
        GpsScreens::TearDown();
    }
    void OpenPage() {
        ui.Start([this] {
            CPropertySheet sh(u"GPS");
            CPageGpsSetup* p = CPageGpsSetup::CreateObject();
            p->m_ListenMs = 500;
            sh.AddPage(p);
            page = p;
            sheetObject = &sh;
            sh.DoModal();
            page = nullptr;
            delete p;
        });
        ASSERT_TRUE(ui.Running());
        sheet = sheetObject.load()->m_hWnd;
    }
    void Press(int id) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(page.load()->m_hWnd, id), &r);
        Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Runs the search dialog to its end; its lines.
    std::vector<std::string> RunSearch() {
        Press(CPageGpsSetup::IDC_SEARCH);
        HWND dlg = ui.TopWindow();
        HWND list = ::GetDlgItem(dlg, CGpsPortSearchDlg::IDC_LINES);
        RECT r;
        ::GetWindowRect(::GetDlgItem(page.load()->m_hWnd, CPageGpsSetup::IDC_SEARCH), &r);
        std::vector<std::string> lines;
        for (int i = 0; i < 400; ++i) {
            ui.Advance(100);
            ce::testing::WaitFor([&] { return ListLines(list).size() != lines.size(); }, 20, 2);
            lines = ListLines(list);
            if (!lines.empty() && lines.back() == "End Search GPS port !!") break;
        }
        ui.Advance(1000);  // the search closes a moment after its last line
        return lines;
    }
    HWND Combo(int id) { return ::GetDlgItem(page.load()->m_hWnd, id); }
    std::atomic<CPageGpsSetup*> page{nullptr};
    std::atomic<CPropertySheet*> sheetObject{nullptr};
    std::atomic<HWND> sheet{nullptr};
};

}  // namespace

TEST(GpsSetup, ComboPositions) {
    EXPECT_EQ(CPageGpsSetup::BaudPosition(4800), 2);
    EXPECT_EQ(CPageGpsSetup::BaudPosition(112500), 7);
    EXPECT_EQ(CPageGpsSetup::BaudPosition(115200), 2);  // not in the table
    EXPECT_EQ(CPageGpsSetup::PortPosition(0), 9);       // the tenth port
    EXPECT_EQ(CPageGpsSetup::PortPosition(3), 2);
    EXPECT_EQ(CPageGpsSetup::PortPosition(-1), 0);
    EXPECT_EQ(CPageGpsSetup::PortOfPosition(9), 0);
    EXPECT_EQ(CPageGpsSetup::PortOfPosition(2), 3);
}

// The search over pseudo-terminals: ports that are not there, one that
// talks but not GPS, one playing a real receiver's capture; the page opens
// the receiver on the port found, lists its sentences and closes it.
TEST_F(PortSearch, FindsTheCaptureThenOpensAndClosesTheReceiver) {
    std::string capture = PeerLog("bu353-glonass.log");
    if (capture.empty()) GTEST_SKIP() << "peer NMEA logs not present";
    Talker chatter("$GPRMC,081411.000,A,5541.1955,N,03737.2872,E,0.60,301.29,260514,,,A*60\r\nnoise\r\n");
    Talker gps(capture);
    setenv("CE_COM4", chatter.pty.slave.c_str(), 1);
    setenv("CE_COM6", gps.pty.slave.c_str(), 1);
    OpenPage();
    EXPECT_EQ(::SendMessage(Combo(CPageGpsSetup::IDC_BAUD), CB_GETCURSEL, 0, 0), 2);
    ui.AnswerMessageBoxes({IDYES});
    std::vector<std::string> lines = RunSearch();
    EXPECT_EQ(lines, (std::vector<std::string>{"Begin Search GPS.....", "BaudRate = 4800 ", "COM1: Open Fail",
                                               "COM2: Open Fail", "COM3: Open Fail", "COM4: Not GPS", "COM5: Open Fail",
                                               "COM6: Found GPS !!", "End Search GPS port !!"}));
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].text, u"搜尋到GpsPort COM6 是否開啟?");
    EXPECT_EQ(ui.TopWindow(), sheet.load());
    EXPECT_TRUE(g_pGpsReceiver->IsStarted());
    EXPECT_EQ(g_pGpsReceiver->GetPort(), 6);
    EXPECT_EQ(::SendMessage(Combo(CPageGpsSetup::IDC_PORT), CB_GETCURSEL, 0, 0), 5);
    EXPECT_EQ(GetNaviState()->m_NoGps, 0);
    // The receiver's sentences come into the page's list, printable and capped.
    HWND list = ::GetDlgItem(page.load()->m_hWnd, CPageGpsSetup::IDC_SENTENCES);
    ASSERT_TRUE(ce::testing::WaitFor([&] {
        ui.Idle();
        return ::SendMessage(list, LB_GETCOUNT, 0, 0) >= CPageGpsSetup::kKeptLines;
    }, 10000));
    std::vector<std::string> got = ListLines(list);
    EXPECT_EQ(got.size(), size_t(CPageGpsSetup::kKeptLines));
    bool gga = false;
    for (const std::string& l : got) gga = gga || l.rfind("$GPGGA", 0) == 0;
    EXPECT_TRUE(gga);
    // Close: the reader has ended when the message says so.
    Press(CPageGpsSetup::IDC_CLOSE);
    EXPECT_FALSE(g_pGpsReceiver->IsStarted());
    EXPECT_EQ(GetNaviState()->m_NoGps, 1);
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    EXPECT_EQ(ui.MessageBoxes()[1].text, u"關閉 COM:6 !");
    // Open on the tenth port (port 0).
    setenv("CE_COM10", gps.pty.slave.c_str(), 1);
    ::SendMessage(Combo(CPageGpsSetup::IDC_PORT), CB_SETCURSEL, 9, 0);
    Press(CPageGpsSetup::IDC_OPEN);
    EXPECT_TRUE(g_pGpsReceiver->IsStarted());
    EXPECT_EQ(g_pGpsReceiver->GetPort(), 0);
    EXPECT_EQ(GetNaviState()->m_NoGps, 0);
    ASSERT_TRUE(ce::testing::WaitFor([] { return g_pGpsReceiver->IsReceiving(); }));
    g_pGpsReceiver->ClosePort();
}

// A port pulled out while it is probed is only listed; nothing found is
// said so; the next search starts at the first port again.
TEST_F(PortSearch, AVanishingPortAndNothingFound) {
    Talker chatter("noise without a sentence\r\n");
    setenv("CE_COM3", chatter.pty.slave.c_str(), 1);
    OpenPage();
    Press(CPageGpsSetup::IDC_SEARCH);
    HWND dlg = ui.TopWindow();
    HWND list = ::GetDlgItem(dlg, CGpsPortSearchDlg::IDC_LINES);
    // While COM3 is being listened to, it goes away.
    for (int i = 0; i < 100 && ListLines(list).size() < 4; ++i) {
        ui.Advance(100);
        ce::testing::WaitFor([] { return false; }, 5, 1);
    }
    ASSERT_EQ(ListLines(list).size(), 4u);  // COM1, COM2 listed; COM3 next
    ui.Advance(1000);
    // Pulled out only once the probe has the line open and set to the
    // search's rate: before that, the port would merely fail to open.
    ASSERT_TRUE(ce::testing::WaitFor([&] { return chatter.LineSpeed() == B4800; }, 30000));
    chatter.PullOut();
    ASSERT_TRUE(ce::testing::WaitFor([&] { return ListLines(list).size() >= 5; }, 30000));
    EXPECT_EQ(ListLines(list)[4], "COM3: Not GPS");
    // The ports left fail to open at once; each probe runs on a thread of its
    // own, so after each step of the clock that started one, its line is
    // waited for before the clock moves on.
    HWND progress = ::GetDlgItem(dlg, CGpsPortSearchDlg::IDC_PROGRESS);
    std::vector<std::string> lines = ListLines(list);
    for (int i = 0; i < 200 && lines.back() != "End Search GPS port !!"; ++i) {
        ui.Advance(100);
        size_t started = static_cast<size_t>(::SendMessage(progress, PBM_GETPOS, 0, 0));
        ASSERT_TRUE(ce::testing::WaitFor([&] { return ListLines(list).size() >= 2 + started; }, 30000));
        lines = ListLines(list);
    }
    EXPECT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[11], "COM10: Open Fail");
    ui.Advance(1000);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].text, u"Not Find GPS !!");
    lines = RunSearch();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "COM1: Open Fail");
}
