// The settings screens driven by taps and keys, from the main menu and on
// their own: what they write into "Config.ini" (byte for byte where it
// matters), what holds after a restart, and what reaches the sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "FunctionSetDlg.h"
#include "MainMenuDlg.h"
#include "RouteMethodDlg.h"
#include "SystemSetDlg.h"
#include "VolumeDlg.h"
#include "menu_fixture.h"

using namespace menutest;

namespace {

class SettingsScreens : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        SetOpenTollVoice(true);
        SetOpenServiceVoice(false);
        SetOpenSpeedPhotoVoice(true);
        SetOpenInterSection(false);
        SetOpenFreeWayPoi(true);
        SetOptPathMatchLevel(2);
        mainDlg.m_SnapDistance = 80;
        app.m_SoundVolume = 5;
    }
    // The main menu's settings page, then one of its screens.
    void OpenFromMenu(int item) {
        ui.Start([this] {
            CMainMenuDlg dlg;
            menuDlg = &dlg;
            menuResult = dlg.DoModal();
            menuDlg = nullptr;
        });
        Tap(83, 192);  // settings
        Tap(9 + 157 * (item % 3) + 74, 5 + 57 * (item / 3) + 26);
    }
    int VolumeLines() {
        int n = 0;
        for (const std::string& l : SoundLog()) n += l.rfind("volume ", 0) == 0;
        return n;
    }
    std::string LastVolume() {
        std::string last;
        for (const std::string& l : SoundLog())
            if (l.rfind("volume ", 0) == 0) last = l;
        return last;
    }
    int Clicks() {
        int n = 0;
        for (const std::string& l : SoundLog()) n += l.find("Button.wav\" sync") != std::string::npos;
        return n;
    }
    std::atomic<CMainMenuDlg*> menuDlg{nullptr};
    std::atomic<INT_PTR> menuResult{-5};
};

std::string With(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// The speed-limit warning turned on by keys: the left arrow steps forward,
// down moves to the values and then the buttons, Enter confirms. Confirm
// writes the speed-limit type and the level even when unchanged, and only
// the switches that changed.
TEST_F(SettingsScreens, FunctionSettingsByKeysWriteWhatConfirmAsks) {
    OpenFromMenu(0);
    ASSERT_NE(ui.TopWindow(), menuDlg.load()->m_hWnd);
    EXPECT_TRUE(Drew(u"功能設定"));
    EXPECT_TRUE(Drew(u"地圖平滑顯示"));
    EXPECT_TRUE(Blitted("IDB_BTN_DEFAULT", 0, 179));
    for (int i = 0; i < 2; ++i) Key(VK_LEFT);  // item 2
    EXPECT_TRUE(Drew(u"速限警告設定"));
    Key(VK_DOWN);
    Key(VK_LEFT);
    EXPECT_TRUE(Drew(u"實際限速"));
    Key(VK_LEFT);
    Key(VK_LEFT);  // on, off, on again
    Key(VK_DOWN);
    Key(VK_RIGHT);
    Key(VK_RIGHT);  // confirm
    ClearLog();
    Key(VK_RETURN);
    EXPECT_EQ(ui.TopWindow(), menuDlg.load()->m_hWnd);  // back on the settings page
    std::string want = With(kConfig, "SpeedLimitType=0", "SpeedLimitType=1");
    EXPECT_EQ(Get("Config.ini"), want);
    EXPECT_EQ(Stored("SpeedLimitType"), 1);
    EXPECT_GE(Clicks(), 9);
    // Confirm with nothing changed still writes both (the file keeps its bytes).
    Tap(9 + 74, 5 + 26);
    Tap(300, 206);  // confirm by a tap
    EXPECT_EQ(Get("Config.ini"), want);
    Tap(120, 205);  // BACK
    Tap(160, 40);
    EXPECT_EQ(menuDlg.load()->GetPage(), 2);
}

// Item 1 by the arrows: 中 -> 小 -> 大; the match distance follows the level;
// the default button then cancel changes nothing.
TEST_F(SettingsScreens, FunctionSettingsLevelAndDefaultThenCancel) {
    ui.Start([] {
        CFunctionSetDlg dlg;
        dlg.DoModal();
    });
    RECT left1 = CFunctionSetDlg::LeftArrow(1), left2 = CFunctionSetDlg::LeftArrow(2);
    RECT right2 = CFunctionSetDlg::RightArrow(2);
    Tap(left1.left + 5, left1.top + 5);  // item 1
    Tap(left2.left + 5, left2.top + 5);  // 中 -> 小
    EXPECT_TRUE(Drew(u"小"));
    Tap(right2.left + 5, right2.top + 5);  // back to 中
    Tap(right2.left + 5, right2.top + 5);  // 大
    EXPECT_TRUE(Drew(u"大"));
    Tap(300, 206);  // confirm
    ui.Join();
    EXPECT_EQ(GetOptPathMatchLevel(), 1);
    EXPECT_EQ(mainDlg.m_SnapDistance, 120);
    EXPECT_EQ(Stored("OptPathMatchLevel"), 1);
    std::string before = Get("Config.ini");
    ui.Start([] {
        CFunctionSetDlg dlg;
        dlg.DoModal();
    });
    Tap(60, 206);   // default: everything on, level 2
    Tap(420, 206);  // cancel
    ui.Join();
    EXPECT_EQ(Get("Config.ini"), before);
    EXPECT_FALSE(GetOpenServiceVoice());
    EXPECT_EQ(GetOptPathMatchLevel(), 1);
    // Default then confirm: the switches that changed are written, a key the
    // file lacks is added.
    Put("Config.ini", With(kConfig, "OpenServiceVoice=0\r\n", ""));
    delete g_pConfig;
    g_pConfig = new CConfigFile(folder + u"\\Config.ini");
    ui.Start([] {
        CFunctionSetDlg dlg;
        dlg.DoModal();
    });
    Tap(60, 206);
    Tap(300, 206);
    ui.Join();
    EXPECT_TRUE(GetOpenServiceVoice());
    EXPECT_TRUE(GetOpenInterSection());
    EXPECT_EQ(Stored("OpenServiceVoice"), 1);
    EXPECT_EQ(Stored("OpenInterSection"), 1);
    EXPECT_EQ(Stored("OptPathMatchLevel"), 2);
    EXPECT_EQ(Stored("OpenTollVoice"), 1);
}

// The menu key inside the function settings: back to the menu's first page,
// and the command is used up there.
TEST_F(SettingsScreens, MenuKeyInsideASettingsScreenGoesToTheFirstPage) {
    OpenFromMenu(0);
    Key(VK_F9);
    ASSERT_EQ(ui.TopWindow(), menuDlg.load()->m_hWnd);
    EXPECT_EQ(menuDlg.load()->GetPage(), 0);
    EXPECT_EQ(app.m_MenuCommand, 0);
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(menuResult, IDCANCEL);
}

// Volume: each step is heard at once at the new level; OK keeps it and
// writes it; cancel puts the device back and writes nothing.
TEST_F(SettingsScreens, VolumeStepsReachTheDeviceAndOkKeepsThem) {
    OpenFromMenu(3);
    EXPECT_TRUE(Blitted("IDB_VOLUMN_BACKGROUND", 60, 17));
    EXPECT_EQ(LastVolume(), "volume 0x7fff7fff");
    Key(VK_RIGHT);
    EXPECT_EQ(LastVolume(), "volume 0x99999999");  // level 6: 39321
    Key(VK_F6);
    Key(VK_F6);
    Key(VK_F6);
    Key(VK_F6);
    Key(VK_F6);  // 10, and once more at the top
    EXPECT_EQ(LastVolume(), "volume 0xffffffff");
    Key(VK_LEFT);
    Key(VK_RETURN);
    EXPECT_EQ(ui.TopWindow(), menuDlg.load()->m_hWnd);
    EXPECT_EQ(app.m_SoundVolume, 9);
    EXPECT_EQ(Stored("SoundVolume"), 9);
    EXPECT_EQ(Get("Config.ini"), With(kConfig, "SoundVolume=5", "SoundVolume=9"));
    // Steps then cancel by a tap: the device back at 9, the file untouched.
    std::string before = Get("Config.ini");
    Tap(83 + 157 * 0, 62 + 26);  // volume again
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_EQ(LastVolume(), "volume 0xb332b332");  // 7
    Tap(60 + 100, 17 + 150);  // cancel
    EXPECT_EQ(LastVolume(), "volume 0xe665e665");  // 9
    EXPECT_EQ(Get("Config.ini"), before);
}

// At level 0 a tap on minus does nothing at all; VK_LEFT still clicks.
TEST_F(SettingsScreens, VolumeAtZero) {
    app.m_SoundVolume = 0;
    ui.Start([] {
        CVolumeDlg dlg;
        dlg.DoModal();
    });
    EXPECT_EQ(LastVolume(), "volume 0x00000000");
    int clicks = Clicks(), volumes = VolumeLines();
    Tap(60 + 90, 17 + 75);  // minus
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_EQ(VolumeLines(), volumes);
    Key(VK_LEFT);
    EXPECT_EQ(Clicks(), clicks + 1);
    Tap(60 + 260, 17 + 75);  // plus
    EXPECT_EQ(LastVolume(), "volume 0x19991999");  // level 1: 6553
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(LastVolume(), "volume 0x00000000");
    EXPECT_EQ(app.m_SoundVolume, 0);
}

// The route method: the arrows inside 0 .. 4, Enter or a tap chooses, the
// dialog ends 100 ms later with the plan asked for; cancel leaves the state.
TEST_F(SettingsScreens, RouteMethodByKeysAndTaps) {
    struct Case {
        std::vector<BYTE> keys;
        int method;
    } cases[] = {{{}, 0}, {{VK_DOWN}, 3}, {{VK_RIGHT, VK_DOWN}, 4}, {{VK_RIGHT, VK_RIGHT, VK_DOWN}, 2},
                 {{VK_DOWN, VK_UP}, 0}, {{VK_RIGHT, VK_RIGHT, VK_UP}, 2}, {{VK_LEFT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, 4}};
    for (const Case& c : cases) {
        GetNaviState()->m_PlanRequest = 0;
        std::atomic<INT_PTR> r{-5};
        ui.Start([&] {
            CRouteMethodDlg dlg;
            r = dlg.DoModal();
        });
        for (BYTE k : c.keys) Key(k);
        Key(VK_RETURN);
        EXPECT_TRUE(ui.Running());  // the choice shows for a moment
        ui.Advance(100);
        ui.Join();
        EXPECT_EQ(r, IDOK);
        EXPECT_EQ(GetNaviState()->m_RouteMethod, c.method);
        EXPECT_EQ(GetNaviState()->m_PlanRequest, 1);
        EXPECT_EQ(GetNaviState()->m_RouteChanged, 1);
    }
    GetNaviState()->m_PlanRequest = 0;
    std::atomic<INT_PTR> r{-5};
    ui.Start([&] {
        CRouteMethodDlg dlg;
        r = dlg.DoModal();
    });
    ui.Advance(60);
    ui.Press(240, 31);  // method 1, slid off
    ui.Release(240, 150);
    EXPECT_TRUE(ui.Running());
    EXPECT_TRUE(Blitted("IDB_METHOD_HIGHWAY_D", 166, 5));
    Tap(420, 200);  // cancel
    ui.Join();
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(GetNaviState()->m_PlanRequest, 0);
    ui.Start([&] {
        CRouteMethodDlg dlg;
        r = dlg.DoModal();
    });
    Tap(83, 88);  // method 3
    ui.Advance(100);
    ui.Join();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(GetNaviState()->m_RouteMethod, 3);
}

// The system settings: a choice is written and the settings page comes
// back; BACK pops, MAP and F13 end; the volume screen opens from it.
TEST_F(SettingsScreens, SystemSettingsKeepEachChoiceAndComeBack) {
    std::atomic<CSystemSetDlg*> dlg{nullptr};
    std::atomic<INT_PTR> r{-5};
    auto open = [&] {
        ui.Start([&] {
            CSystemSetDlg d;
            dlg = &d;
            r = d.DoModal();
            dlg = nullptr;
        });
    };
    auto centre = [](RECT rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; };
    open();
    EXPECT_TRUE(Blitted("IDB_SET_SYSTEM_D", 9, 5));
    EXPECT_TRUE(Blitted("IDB_SET_VERSIONINFO", 323, 62));
    EXPECT_TRUE(Blitted("IDB_BTN_PAGE_2_MAP", 240, 176));
    POINT p = centre(CSystemSetDlg::Button(1));
    Tap(p.x, p.y);  // day and night
    EXPECT_EQ(dlg.load()->GetPage(), CDisplayChoices::kDayNight);
    p = centre(CSystemSetDlg::Button(2));
    Tap(p.x, p.y);  // automatic
    EXPECT_EQ(dlg.load()->GetPage(), CSystemSetDlg::kSettingsPage);
    EXPECT_EQ(Stored("AutoDayNight"), 2);
    EXPECT_EQ(app.m_DayNightMode, 2);
    // Car colour by keys, then BACK without a choice.
    Key(VK_RIGHT);
    Key(VK_RETURN);
    EXPECT_EQ(dlg.load()->GetPage(), CDisplayChoices::kCarColour);
    p = centre(CSystemSetDlg::BackButton());
    Tap(p.x, p.y);
    EXPECT_EQ(dlg.load()->GetPage(), CSystemSetDlg::kSettingsPage);
    EXPECT_EQ(Stored("CarType"), 0);
    // The volume screen and back.
    p = centre(CSystemSetDlg::Button(3));
    Tap(p.x, p.y);
    EXPECT_NE(ui.TopWindow(), dlg.load()->m_hWnd);
    Key(VK_F13);
    EXPECT_EQ(ui.TopWindow(), dlg.load()->m_hWnd);
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(r, IDOK);
    open();
    p = centre(CSystemSetDlg::MapButton());
    Tap(p.x, p.y);
    ui.Join();
    EXPECT_EQ(r, IDCANCEL);
    open();
    p = centre(CSystemSetDlg::BackButton());
    Tap(p.x, p.y);
    ui.Join();
    EXPECT_EQ(r, IDCANCEL);
}

// Settings files as they come: a key twice (the first is the one read and
// the one written), values out of range (the default shown, a valid value
// written only when the user chooses), a file that cannot be written (a
// clear message, the dialog still closes).
TEST_F(SettingsScreens, BadSettingsFilesGiveDefaultsAndWriteOnlyWhatIsChosen) {
    std::string text = With(kConfig, "SoundVolume=5\r\n", "SoundVolume=5\r\nSoundVolume=8\r\n");
    text = With(text, "SpeedLimitType=0", "SpeedLimitType=7");
    Put("Config.ini", text);
    delete g_pConfig;
    g_pConfig = new CConfigFile(folder + u"\\Config.ini");
    // A bad speed-limit type shows as off; cancel writes nothing.
    ui.Start([] {
        CFunctionSetDlg dlg;
        dlg.DoModal();
    });
    Key(VK_LEFT);
    Key(VK_LEFT);
    EXPECT_TRUE(Drew(u"關閉"));
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(Get("Config.ini"), text);
    // The volume of a doubled key: the first line is read and rewritten.
    ui.Start([] {
        CVolumeDlg dlg;
        dlg.DoModal();
    });
    Key(VK_RIGHT);
    Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(Get("Config.ini"), With(text, "SoundVolume=5\r\n", "SoundVolume=6\r\n"));
    EXPECT_EQ(Stored("SoundVolume"), 6);
    // A day and night mode out of range opens on the first choice.
    app.m_DayNightMode = 9;
    ui.Start([this] {
        CMainMenuDlg dlg;
        menuDlg = &dlg;
        menuResult = dlg.DoModal();
        menuDlg = nullptr;
    });
    Tap(83, 192);
    Tap(240, 31);
    EXPECT_EQ(menuDlg.load()->GetSelection(), 0);
    Key(VK_F13);
    Key(VK_F13);
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(Stored("AutoDayNight"), 0);
    // A settings file that cannot be replaced: the message, and the dialog
    // closes as confirmed.
    std::vector<std::string> messages;
    navmap::SetMessageSink([&](const CString& t) { messages.push_back(ce::ToUtf8(t.str())); });
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    ui.Start([] {
        CVolumeDlg dlg;
        dlg.DoModal();
    });
    Key(VK_RETURN);
    ui.Join();
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    navmap::SetMessageSink(nullptr);
    if (::geteuid() != 0) {
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], "Can not Open Config.ini!");
    }
}
