// The main window driven as a driver drives it: hardware keys, taps, drags
// and long presses on the virtual clock, the pop-up menu's buttons and the
// commands they post; then the settings file, the user files, the sound log
// and the messages shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "GpsReceiver.h"
#include "MapOverlay.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "device_root.h"
#include "testing/ce_testing.h"

namespace {

// A silent 8-bit mono wave of 10 ms.
std::string ClickWave() {
    std::string d(80, char(0x80));
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
        return s;
    };
    return "RIFF" + le(36 + 80, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) +
           le(1, 2) + le(8, 2) + "data" + le(80, 4) + d;
}

class MainWindowInput : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        for (int n = 1; n <= 10; ++n) setenv(("CE_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
        Put(kDir + "/Config.ini", "ZoomScale=7\r\nSoundVolume=5\r\nSwitchTo3DView=0\r\n");
        // The device's own map styles and zoom scales (no map data: the map
        // is its background, which is all these tests need).
        for (const char* f : {"MapLayout.ini", "Resource.ini", "SysSetting.ini"}) {
            std::ifstream in(std::string(TARVIK_DEVICE_DIR) + "/" + f, std::ios::binary);
            std::stringstream b;
            b << in.rdbuf();
            Put(kDir + "/" + f, b.str());
        }
        // The car in Taipei.
        std::string car(24, '\0');
        const int32_t x = 12151700, y = 2504780;
        std::memcpy(&car[0], &x, 4);
        std::memcpy(&car[4], &y, 4);
        Put(kDir + "/CarInfo.dat", car);
        Put(kDir + "/Button.wav", ClickWave());
        setenv("CE_AUDIO", ("log:" + Host("sound.log")).c_str(), 1);
        ce::drawkit::SetCallLog([this](const std::string& s) {
            std::lock_guard<std::mutex> l(m);
            drawn.push_back(s);
        });
    }
    void TearDown() override {
        if (ui.Running()) {
            ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            ui.Join();
        }
        ce::drawkit::SetCallLog(nullptr);
        setenv("CE_AUDIO", "null", 1);
        for (int n = 1; n <= 10; ++n) unsetenv(("CE_COM" + std::to_string(n)).c_str());
        DeviceRoot::TearDown();
    }
    // The main window run as the program runs it, up to its first frame.
    void Start() {
        app.m_AppFolder = CString(u"\\SDMMC\\tarvik");
        ui.Start([this] {
            hwnd = nullptr;
            dlg.DoModal();
        });
        ASSERT_TRUE(ui.Running());
        hwnd = dlg.GetSafeHwnd();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_NE(g_pMapScreen, nullptr);
        Step();
        // Without map data the first screen names the missing map file in a
        // pop-up (half a second after it); it is answered.
        Step(600);
        Key(VK_RETURN);
    }
    // Moves the clock on between inputs (the debounce drops an input with
    // the time stamp of the one before).
    void Step(uint64_t ms = 40) { ui.Advance(ms); }
    void Key(BYTE vk) {
        ui.Key(vk);
        Step();
    }
    void Tap(int x, int y) {
        ui.Tap(x, y);
        Step();
    }
    int Clicks() {
        std::istringstream in(Get("sound.log"));
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find("Button.wav") != std::string::npos;
        return n;
    }
    std::string Setting(const std::string& key) {
        std::istringstream in(Get(kDir + "/Config.ini"));
        for (std::string line; std::getline(in, line);) {
            size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string k = line.substr(0, eq);
            k.erase(std::remove(k.begin(), k.end(), ' '), k.end());
            if (k != key) continue;
            std::string v = line.substr(eq + 1);
            v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == ' ' || c == '\r'; }), v.end());
            return v;
        }
        return "";
    }
    bool Drew(const char16_t* text) {
        std::string b5 = std::string("DrawStr ") + StringToBig5(text) + " ";
        std::lock_guard<std::mutex> l(m);
        for (const std::string& s : drawn)
            if (s.rfind(b5, 0) == 0) return true;
        return false;
    }
    // The key opens a pop-up message with the text, which Enter closes.
    bool Said(const char16_t* text, BYTE key) {
        {
            std::lock_guard<std::mutex> l(m);
            drawn.clear();
        }
        Key(key);
        bool shown = ui.TopWindow() != hwnd && Drew(text);
        Key(VK_RETURN);
        return shown && ui.TopWindow() == hwnd;
    }
    POINT Centre() const { return g_pMapScreen->GetMapCenter(); }

    const std::string kDir = "SDMMC/tarvik";
    CNaviApp app;
    ce::testing::Ui ui;
    CNaviMainDlg dlg;
    HWND hwnd = nullptr;
    std::mutex m;
    std::vector<std::string> drawn;
};

}  // namespace

TEST_F(MainWindowInput, KeysZoomTheMapSetTheVolumeAndNeverEndTheProgram) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Enter and Escape are the map's own keys: Enter opens the pop-up menu at
    // the centre, Escape does nothing; the program runs on.
    Key(VK_ESCAPE);
    EXPECT_TRUE(ui.Running());
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    Key(VK_RETURN);
    EXPECT_TRUE(ui.Running());
    EXPECT_TRUE(dlg.IsPopupMenuOpen());
    EXPECT_EQ(dlg.GetPopupMenu().GetPurpose(), CMapPopupMenuDlg::kLongPress);
    Key(VK_F13);  // the menu's own key closes it
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    EXPECT_TRUE(ui.Running());

    // Zoom one step in and out; each step clicks and rewrites "ZoomScale".
    int zoom = g_pMapScreen->GetZoomIndex(), clicks = Clicks();
    Key(VK_F4);
    EXPECT_EQ(g_pMapScreen->GetZoomIndex(), zoom + 1);
    EXPECT_EQ(Setting("ZoomScale"), std::to_string(zoom + 1));
    EXPECT_EQ(Clicks(), clicks + 1);
    Key(VK_F5);
    Key(VK_F5);
    EXPECT_EQ(g_pMapScreen->GetZoomIndex(), zoom - 1);
    EXPECT_EQ(Setting("ZoomScale"), std::to_string(zoom - 1));
    // At the ends nothing happens, not even the click.
    while (g_pMapScreen->GetZoomIndex() < 9 && g_pMapScreen->GetZoomScale() != 25) Key(VK_F4);
    clicks = Clicks();
    int top = g_pMapScreen->GetZoomIndex();
    Key(VK_F4);
    EXPECT_EQ(g_pMapScreen->GetZoomIndex(), top);
    EXPECT_EQ(Clicks(), clicks);

    // Volume up to 10 and no further; the bar shows and goes 500 ms later.
    for (int i = 0; i < 5; ++i) Key(VK_F6);
    EXPECT_EQ(app.m_SoundVolume, 10);
    EXPECT_EQ(Setting("SoundVolume"), "10");
    DWORD volume = 0;
    waveOutGetVolume(nullptr, &volume);
    EXPECT_EQ(volume, CNaviMainDlg::VolumeOfLevel(10));
    clicks = Clicks();
    Key(VK_F6);
    EXPECT_EQ(app.m_SoundVolume, 10);
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_EQ(GetNaviState()->m_VolumeBar, 1);
    EXPECT_EQ(ui.CountPixels(RECT{160, 102, 320, 132}, 0xFF8000), 160 * 30);  // the full bar in orange
    Step(500);
    EXPECT_EQ(GetNaviState()->m_VolumeBar, 0);
    Key(VK_F7);
    EXPECT_EQ(app.m_SoundVolume, 9);
    EXPECT_EQ(ui.CountPixels(RECT{160, 102, 320, 132}, 0xFF8000), 144 * 30);
    Key(VK_F8);
    EXPECT_EQ(app.m_SoundVolume, 0);
    EXPECT_EQ(Setting("SoundVolume"), "0");
    waveOutGetVolume(nullptr, &volume);
    EXPECT_EQ(volume, 0u);

    // The view: bird view and back, written as "SwitchTo3DView".
    Key(0xC1);
    EXPECT_EQ(g_pMapScreen->m_ViewMode, 3);
    EXPECT_EQ(GetNaviState()->m_ViewMode, 3);
    EXPECT_EQ(Setting("SwitchTo3DView"), "1");
    Key(0xC1);
    EXPECT_EQ(g_pMapScreen->m_ViewMode, 2);
    EXPECT_EQ(Setting("SwitchTo3DView"), "0");

    // The arrows move the map by a twelfth of the scale (north up): the
    // map is browsed from then on.
    const int s = g_pMapScreen->GetZoomScale() / 12;
    const struct {
        BYTE key;
        int dx, dy;
    } moves[] = {{VK_UP, 0, 1}, {VK_RIGHT, 1, 0}, {VK_DOWN, 0, -1}, {VK_LEFT, -1, 0}};
    for (const auto& mv : moves) {
        POINT c = Centre();
        Key(mv.key);
        EXPECT_EQ(Centre().x, c.x + mv.dx * s) << int(mv.key);
        EXPECT_EQ(Centre().y, c.y + mv.dy * s) << int(mv.key);
    }
    EXPECT_EQ(GetNaviState()->GetMode(), 2);
    // F13 brings the car back into view and follows it again.
    Key(VK_F13);
    EXPECT_EQ(GetNaviState()->GetMode(), 1);

    // The keys whose answer is a message.
    EXPECT_TRUE(Said(u"無路徑可取消!", 0xDC));
    EXPECT_TRUE(Said(u"無最愛資料", 0xD8));
    EXPECT_TRUE(Said(u"請先設定 Home...!", 0xC0));
    EXPECT_TRUE(Said(u"請先設定路徑", 0xD9));
    // Screens this program does not have are refused; the map stays.
    Key(VK_F9);
    Key(VK_F15);
    Key(0xBF);
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(ui.TopWindow(), hwnd);
}

TEST_F(MainWindowInput, TapDragAndLongPressOnTheMapAndTheOverlayButtons) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CMapOverlay* o = GetMapOverlay();
    // A tap that moves less than 9 pixels never drags the map.
    POINT c = Centre();
    ui.Press(150, 100);
    ui.Move(155, 105);  // 7 pixels
    Step();
    EXPECT_EQ(g_pMapScreen->GetResources().m_Dragging, 0);
    ui.Release(155, 105);
    Step();
    EXPECT_EQ(Centre().x, c.x);
    EXPECT_EQ(Centre().y, c.y);
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    // A drag past 8 pixels moves the map with the pen.
    ui.Press(150, 100);
    Step();
    ui.Move(170, 100);
    Step();
    EXPECT_EQ(g_pMapScreen->GetResources().m_Dragging, 1);
    EXPECT_EQ(GetNaviState()->GetMode(), 2);
    EXPECT_LT(Centre().x, c.x);  // the map went east with the pen: the centre lies further west
    EXPECT_EQ(dlg.m_PenDown.x, 170);
    ui.Release(170, 100);
    Step();
    EXPECT_EQ(g_pMapScreen->GetResources().m_Dragging, 0);
    EXPECT_EQ(dlg.m_Dragging, 0);
    EXPECT_EQ(dlg.m_PenDown.x, -1);
    EXPECT_FALSE(dlg.IsPopupMenuOpen());  // held less than 500 ms
    // Held still for 500 ms: the pop-up menu, at the point pressed.
    ui.Press(200, 120);
    Step(499);
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    Step(1);
    EXPECT_TRUE(dlg.IsPopupMenuOpen());
    EXPECT_EQ(dlg.m_LongPressPoint.x, 200);
    EXPECT_EQ(dlg.m_LongPressPoint.y, 120);
    ui.Release(200, 120);
    Step();
    EXPECT_TRUE(dlg.IsPopupMenuOpen());
    // The next press on the map closes it.
    Tap(100, 60);
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    // Not in the bird view.
    Key(0xC1);
    ui.Press(200, 120);
    Step(700);
    ui.Release(200, 120);
    Step();
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    // The view strip switches the view back; the zoom buttons zoom.
    Tap(430, 220);
    EXPECT_EQ(g_pMapScreen->m_ViewMode, 2);
    ui.Idle();
    int zoom = g_pMapScreen->GetZoomIndex();
    RECT in = o->m_ZoomInButton, out = o->m_ZoomOutButton;
    Tap((in.left + in.right) / 2, (in.top + in.bottom) / 2);
    EXPECT_EQ(g_pMapScreen->GetZoomIndex(), zoom + 1);
    Tap((out.left + out.right) / 2, (out.top + out.bottom) / 2);
    EXPECT_EQ(g_pMapScreen->GetZoomIndex(), zoom);
    // The panel button hides the panel and the other one brings it back.
    RECT hide = o->m_HidePanelButton;
    Tap(hide.left + 5, hide.top + 5);
    EXPECT_EQ(app.m_PanelOpen, 0);
    Step(100);
    RECT show = o->m_ShowPanelButton;
    Tap(show.left + 5, show.top + 5);
    EXPECT_EQ(app.m_PanelOpen, 1);
    // The menu strip asks for the main menu (not part of this program): the
    // map stays.
    Tap(100, 220);
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(ui.TopWindow(), hwnd);
}

TEST_F(MainWindowInput, PopupMenuButtonsPostTheirCommands) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto open = [&](int x, int y) {
        ui.Press(x, y);
        Step(500);
        ui.Release(x, y);
        Step();
        ASSERT_TRUE(dlg.IsPopupMenuOpen());
    };
    auto button = [&](int i) { Tap(80 * i + 40, 217); };
    // "POP_STARTPOINT" with no satellites: the car at the pressed point,
    // stored in "CarInfo.dat" with the heading 50.
    ASSERT_NO_FATAL_FAILURE(open(240, 100));
    POINT at = g_pMapScreen->ScreenToMap(POINT{240, 100});
    button(4);
    ui.Idle();
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    EXPECT_EQ(g_pMapScreen->GetCarPosition().x, at.x);
    EXPECT_EQ(g_pMapScreen->GetCarPosition().y, at.y);
    std::string car = Get(kDir + "/CarInfo.dat");
    ASSERT_GE(car.size(), 24u);
    int32_t x = 0, y = 0;
    double heading = 0;
    std::memcpy(&x, car.data(), 4);
    std::memcpy(&y, car.data() + 4, 4);
    std::memcpy(&heading, car.data() + 8, 8);
    EXPECT_EQ(x, at.x);
    EXPECT_EQ(y, at.y);
    EXPECT_EQ(heading, 50.0);
    // With three satellites in use it is refused with a message.
    GpsFixRecord fix{};
    fix.satsUsed = 3;
    g_pGpsReceiver->InjectFix(fix);
    ASSERT_NO_FATAL_FAILURE(open(100, 60));
    ui.AnswerDialogs({IDOK});
    int answered = ui.AnsweredDialogs();
    button(4);
    ui.Idle();
    EXPECT_EQ(ui.AnsweredDialogs(), answered + 1);
    EXPECT_EQ(Get(kDir + "/CarInfo.dat"), car);
    fix.satsUsed = 0;
    g_pGpsReceiver->InjectFix(fix);
    // "POP_SETHOME": home at once the first time ("設定完成"), then only
    // when the question is answered with 確定.
    ASSERT_NO_FATAL_FAILURE(open(300, 80));
    POINT home = g_pMapScreen->ScreenToMap(POINT{300, 80});
    ui.AnswerDialogs({IDOK});
    button(2);
    ui.Idle();
    std::string h = Get(kDir + "/Home.dat");
    ASSERT_EQ(h.size(), 80u);
    PlaceRecord r;
    r.Load(reinterpret_cast<const uint8_t*>(h.data()));
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.x, home.x);
    EXPECT_EQ(r.y, home.y);
    EXPECT_EQ(Big5ToString(r.name), CString(u"家的位置"));
    ASSERT_NO_FATAL_FAILURE(open(120, 150));
    ui.AnswerDialogs({IDCANCEL});
    button(2);
    ui.Idle();
    EXPECT_EQ(Get(kDir + "/Home.dat"), h);
    ASSERT_NO_FATAL_FAILURE(open(120, 150));
    ui.AnswerDialogs({IDOK});
    button(2);
    ui.Idle();
    EXPECT_NE(Get(kDir + "/Home.dat"), h);
    // The others close the menu; the screens they ask for are refused.
    for (int i : {0, 1, 3, 5}) {
        ASSERT_NO_FATAL_FAILURE(open(200, 90));
        button(i);
        ui.Idle();
        EXPECT_FALSE(dlg.IsPopupMenuOpen()) << i;
        EXPECT_TRUE(ui.Running()) << i;
    }
    EXPECT_TRUE(dlg.m_History.empty());  // no route was planned: no history
    // Keys: Left from the first button selects "POP_CLOSE", Right wraps back.
    ASSERT_NO_FATAL_FAILURE(open(200, 90));
    Key(VK_LEFT);
    EXPECT_EQ(dlg.GetPopupMenu().GetSelected(), 5);
    Key(VK_RIGHT);
    EXPECT_EQ(dlg.GetPopupMenu().GetSelected(), 0);
    Key(VK_LEFT);
    Key(VK_RETURN);  // acts on "POP_CLOSE"
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    // A chosen place shown from a search: the menu for it, its favourite
    // button the one that adds; from the user point list the one that edits.
    PlaceRecord target{};
    target.kind = 0;
    target.x = Centre().x;
    target.y = Centre().y;
    std::strcpy(target.name, StringToBig5(u"台北車站"));
    GetNaviState()->m_Target = target;
    GetNaviState()->m_ShowPlace = 1;
    ::PostMessage(hwnd, WM_NAVI_COMMAND, NAVI_CMD_SHOW_PLACE, 1);
    Step();
    ASSERT_TRUE(dlg.IsPopupMenuOpen());
    // The paint showed the place's bubble above the centre, once.
    const RECT above{200, 40, 280, 102};
    EXPECT_GT(ui.CountPixels(above, 0x0000FF), 100);
    EXPECT_EQ(GetNaviState()->m_ShowPlace, 0);
    EXPECT_EQ(GetNaviApp()->m_NewPointName, CString(u"台北車站"));
    EXPECT_EQ(dlg.m_PlaceShown, 1);
    EXPECT_EQ(dlg.GetPopupMenu().GetPurpose(), CMapPopupMenuDlg::kShowPlace);
    EXPECT_EQ(std::u16string(dlg.GetPopupMenu().ButtonName(1)), u"POP_ADDFAVORITE");
    // Its close button shows the place again.
    GetNaviApp()->m_NewPointName = CString(u"我的最愛");
    button(5);
    ui.Idle();
    EXPECT_FALSE(dlg.IsPopupMenuOpen());
    EXPECT_EQ(GetNaviState()->m_ShowPlace, 0);  // shown by the paint and consumed
    EXPECT_EQ(GetNaviApp()->m_NewPointName, CString(u"台北車站"));
    ::PostMessage(hwnd, WM_NAVI_COMMAND, NAVI_CMD_SHOW_PLACE, 0);
    Step();
    ASSERT_TRUE(dlg.IsPopupMenuOpen());
    EXPECT_EQ(std::u16string(dlg.GetPopupMenu().ButtonName(1)), u"POP_EDITFAVORITE");
    // Set home while a place is shown takes the map centre.
    POINT centre = Centre();
    ui.AnswerDialogs({IDOK});
    button(2);
    ui.Idle();
    r.Load(reinterpret_cast<const uint8_t*>(Get(kDir + "/Home.dat").data()));
    EXPECT_EQ(r.x, centre.x);
    EXPECT_EQ(r.y, centre.y);
    EXPECT_EQ(dlg.m_PlaceShown, 0);
}

TEST_F(MainWindowInput, HistoryKeepsSixteenPlacesNewestFirstWithoutDuplicates) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto place = [](int i) {
        PlaceRecord p{};
        p.kind = 1;
        p.x = 12150000 + i;
        p.y = 2500000 + i;
        std::snprintf(p.name, sizeof p.name, "P%d", i);
        return p;
    };
    auto names = [&]() {
        std::string h = Get(kDir + "/HisDest.dat"), out;
        EXPECT_EQ(h.size() % 80, 0u);
        for (size_t at = 0; at + 80 <= h.size(); at += 80) {
            PlaceRecord r;
            r.Load(reinterpret_cast<const uint8_t*>(h.data() + at));
            out += std::string(r.name) + " ";
        }
        return out;
    };
    for (int i = 0; i < 3; ++i) dlg.AddToHistory(place(i));
    EXPECT_EQ(names(), "P2 P1 P0 ");
    // A place already there moves to the head (same position, any name).
    PlaceRecord again = place(0);
    std::strcpy(again.name, "P0b");
    dlg.AddToHistory(again);
    EXPECT_EQ(names(), "P0b P2 P1 ");
    // Past 16 the oldest goes.
    for (int i = 3; i < 17; ++i) dlg.AddToHistory(place(i));
    EXPECT_EQ(dlg.m_History.size(), 16u);
    std::string all = names();
    EXPECT_EQ(all.substr(0, 8), "P16 P15 ");
    EXPECT_EQ(all.find("P1 "), std::string::npos);
    EXPECT_NE(all.find("P2 "), std::string::npos);
    EXPECT_EQ(Get(kDir + "/HisDest.dat").size(), 16u * 80);
}

// While a route is simulated every key but zoom, volume and view first asks
// whether to stop: "否" goes on at 30 knots with six satellites, "是" puts the
// map back where it was and follows the car again.
TEST_F(MainWindowInput, KeysDuringASimulationAskWhetherToStopIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const POINT saved = Centre();
    dlg.m_SavedCenter = saved;
    dlg.m_SavedCar = g_pMapScreen->GetCarPosition();
    g_pMapScreen->SetMapCenter(POINT{saved.x + 500, saved.y + 500});
    GetNaviState()->SetMode(5);
    // Zoom is not asked about.
    int zoom = g_pMapScreen->GetZoomIndex();
    Key(VK_F4);
    EXPECT_EQ(g_pMapScreen->GetZoomIndex(), zoom + 1);
    EXPECT_EQ(ui.TopWindow(), hwnd);
    // Any other key: the question, answered "否" (the second button).
    {
        std::lock_guard<std::mutex> l(m);
        drawn.clear();
    }
    Key(VK_F9);
    ASSERT_NE(ui.TopWindow(), hwnd);
    EXPECT_TRUE(Drew(u"行程模擬中"));
    EXPECT_EQ(GetNaviState()->GetMode(), 1);  // the simulation holds still meanwhile
    Key(VK_RIGHT);
    ui.Key(VK_RETURN);  // looked at before the next simulated step
    EXPECT_EQ(ui.TopWindow(), hwnd);
    EXPECT_EQ(GetNaviState()->GetMode(), 5);
    GpsFixRecord fix = g_pGpsReceiver->GetFix();
    EXPECT_EQ(fix.speed, 30.0f);
    EXPECT_EQ(fix.satsUsed, 6);
    EXPECT_EQ(fix.valid, 1);
    // (With no route to walk, the next step ends the simulation.)
    Step();
    // Answered "是": back to where the simulation started, following the car.
    g_pMapScreen->SetMapCenter(POINT{saved.x + 500, saved.y + 500});
    GetNaviState()->SetMode(5);
    Key(VK_UP);
    ASSERT_NE(ui.TopWindow(), hwnd);
    Key(VK_RETURN);
    EXPECT_EQ(ui.TopWindow(), hwnd);
    EXPECT_EQ(GetNaviState()->GetMode(), 1);
    EXPECT_EQ(Centre().x, saved.x);
    EXPECT_EQ(Centre().y, saved.y);
    EXPECT_EQ(g_pGpsReceiver->GetFix().satsUsed, 0);
    EXPECT_TRUE(ui.Running());
}
