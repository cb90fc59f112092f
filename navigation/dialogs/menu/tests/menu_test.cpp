// The main menu driven as a user drives it: taps and keys on the virtual
// clock through its pages, the pop-ups it raises and the screens it opens;
// then the navigation state, the commands posted to the main window, the
// files written and the pictures drawn.
#include <gtest/gtest.h>

#include "MainMenuDlg.h"
#include "SelfPointStore.h"
#include "menu_fixture.h"

using namespace menutest;

namespace {

// Centres of the items as the pages lay them out.
POINT MainItem(int i) {
    static const POINT kCentres[] = {{160, 40}, {397, 40}, {83, 116}, {240, 116}, {397, 116},
                                     {83, 192}, {240, 192}, {397, 192}};
    return kCentres[i];
}
POINT Grid3(int n) { return POINT{9 + 157 * (n % 3) + 74, 5 + 57 * (n / 3) + 26}; }
POINT Grid5(int n) { return POINT{96 * (n % 5) + 48, 60 * (n / 5) + 30}; }
POINT Row(int k) { return POINT{195, 25 + 42 * k}; }
const POINT kBack2{120, 205}, kMap2{360, 205}, kBack4{60, 205}, kUp4{180, 205}, kDown4{300, 205};
const POINT kUpperSmall{420, 46}, kLowerSmall{420, 131}, kExtra{420, 88};

class MenuTest : public MenuFixture {
protected:
    void Open() {
        result = -5;
        ui.Start([this] {
            CMainMenuDlg dlg;
            dlgPtr = &dlg;
            result = dlg.DoModal();
            dlgPtr = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    void TapAt(POINT p) { Tap(p.x, p.y); }
    CMainMenuDlg& Menu() { return *dlgPtr.load(); }
    int Page() { return dlgPtr.load() ? Menu().GetPage() : -1; }
    int Selection() { return Menu().GetSelection(); }
    // The one-button message in front: its text, then its button.
    bool Dismiss(const char16_t* text) {
        bool shown = ui.TopWindow() != Menu().m_hWnd && Drew(text);
        Tap(235, 162);
        return shown && ui.TopWindow() == Menu().m_hWnd;
    }
    INT_PTR Finish() {
        ui.Join();
        return result;
    }
    std::atomic<CMainMenuDlg*> dlgPtr{nullptr};
    std::atomic<INT_PTR> result{-5};
};

}  // namespace

// Every page of the frame is reached and left by taps, the page buttons, the
// arrows and the menu key, and the pages are drawn where they belong.
TEST_F(MenuTest, PagesAreReachedAndLeftByTapsKeysAndTheMenuKey) {
    Open();
    static const char* kMain[] = {"IDB_MENU_DEST", "IDB_MENU_HOME", "IDB_MENU_PATHCONFIG", "IDB_MENU_PATHSIMULATE",
                                  "IDB_MENU_STATELLITE", "IDB_MENU_SETTING", "IDI_MENU_BACKTOMAP", "IDI_MENU_VERSIONINFO"};
    EXPECT_TRUE(Blitted("IDB_BACKGROUND1", 0, 0));
    EXPECT_TRUE(Blitted(std::string(kMain[0]) + "_D", 9, 5));
    EXPECT_TRUE(Blitted(kMain[1], 323, 5));
    for (int i = 2; i < 8; ++i) EXPECT_TRUE(Blitted(kMain[i], 9 + 157 * ((i - 2) % 3), i < 5 ? 81 : 157)) << kMain[i];
    EXPECT_FALSE(Blitted("IDB_BTN_PAGE_2_BACK", 0, 176));  // no page buttons on the main page

    // Destination search page and back by the page button.
    TapAt(MainItem(0));
    EXPECT_EQ(Page(), 2);
    EXPECT_TRUE(Blitted("IDB_NAVI_ROADPLACE_D", 9, 5));
    EXPECT_TRUE(Blitted("IDB_NAVI_COOR", 166, 119));
    EXPECT_TRUE(Blitted("IDB_BTN_PAGE_2_BACK", 0, 176));
    EXPECT_TRUE(Blitted("IDB_BTN_PAGE_2_MAP", 240, 176));
    TapAt(kBack2);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Selection(), 0);

    // The arrows on the main page, then Enter opens the route page; F13 goes back
    // to the item it was opened from.
    struct Step {
        BYTE key;
        int selection;
    } steps[] = {{VK_DOWN, 2}, {VK_RIGHT, 3}, {VK_DOWN, 6}, {VK_DOWN, 6}, {VK_UP, 3}, {VK_UP, 0},
                 {VK_LEFT, 0}, {VK_RIGHT, 1}, {VK_DOWN, 4}, {VK_LEFT, 3}, {VK_LEFT, 2}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Selection(), s.selection) << "key " << int(s.key);
    }
    Key(VK_RETURN);
    EXPECT_EQ(Page(), 3);
    EXPECT_TRUE(Blitted("IDB_PATH_CHANGE_D", 9, 5));
    EXPECT_TRUE(Blitted("IDB_PATH_MIDWAYPOI", 9, 62));
    Key(VK_F13);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Selection(), 2);

    // Settings page and a choice page, then the menu key back to the first page.
    TapAt(MainItem(5));
    EXPECT_EQ(Page(), 8);
    EXPECT_TRUE(Blitted("IDB_SET_BIRDVIEW", 166, 62));
    TapAt(Grid3(1));
    EXPECT_EQ(Page(), 26);
    EXPECT_EQ(Selection(), 0);  // the current day/night value
    app.m_MenuCommand = 3;
    Key(VK_F9);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(app.m_MenuCommand, 0);
    EXPECT_EQ(Menu().GetStackDepth(), 0u);

    // A press that slides off its item does nothing.
    ui.Advance(60);
    ui.Press(MainItem(5).x, MainItem(5).y);
    ui.Advance(10);
    ui.Release(MainItem(6).x, MainItem(6).y);
    EXPECT_EQ(Page(), 0);

    // MAP from a page and BACK on the first page end the menu without a command.
    TapAt(MainItem(0));
    TapAt(kMap2);
    EXPECT_EQ(Finish(), IDCANCEL);
    Open();
    Key(VK_F13);
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_TRUE(Commands().empty());
    // Every accepted press and key clicked without waiting.
    int clicks = 0;
    for (const std::string& l : SoundLog()) clicks += l.find("Button.wav\" async") != std::string::npos;
    EXPECT_GE(clicks, 20);
}

// The grids of a search over the tiny map: counties (two pages of 15),
// townships with "全 部" first, the class grid and the sub-classes, each
// step back by BACK to where it was.
TEST_F(MenuTest, CountyTownshipAndClassGridsPageAndGoBack) {
    LoadMap();
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(0));  // places by road / county
    ASSERT_EQ(Page(), 11);
    EXPECT_TRUE(Blitted("IDB_BTN_PAGE_4_UP", 120, 176));
    EXPECT_TRUE(Drew(u"基隆市"));
    EXPECT_TRUE(Drew(u"嘉義縣"));   // the 14th
    EXPECT_FALSE(Drew(u"台南縣"));  // the 16th is on the second page
    ClearLog();
    TapAt(kDown4);
    EXPECT_EQ(Menu().GetPageIndex(11), 2);
    EXPECT_TRUE(Drew(u"宜蘭縣"));
    EXPECT_EQ(Menu().GetItemRectCount(), 7);
    TapAt(kDown4);  // no third page
    EXPECT_EQ(Menu().GetPageIndex(11), 2);
    TapAt(kUp4);
    EXPECT_EQ(Menu().GetPageIndex(11), 1);
    ClearLog();
    TapAt(Grid5(1));  // 台北市
    ASSERT_EQ(Page(), 12);
    EXPECT_TRUE(Drew(u"全 部"));
    EXPECT_TRUE(Drew(u"中正區"));
    EXPECT_TRUE(Blitted("IDB_BTN_PAGE_2_BACK", 0, 176));  // a county with few townships: one page
    TapAt(Grid5(0));
    ASSERT_EQ(Page(), 13);
    EXPECT_TRUE(Blitted("IDB_CLASS_STREET_D", 9, 5));
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);  // the tenth class is on the second page
    EXPECT_EQ(Selection(), 9);
    EXPECT_EQ(Menu().GetPageIndex(13), 2);
    TapAt(kUp4);
    TapAt(Grid3(1));  // amusement: class 2's sub-classes
    ASSERT_EQ(Page(), 14);
    EXPECT_TRUE(Drew(u"全 部"));
    EXPECT_GT(Menu().GetItemRectCount(), 1);
    TapAt(kBack2);
    EXPECT_EQ(Page(), 13);
    TapAt(kBack4);
    EXPECT_EQ(Page(), 12);
    TapAt(kBack2);
    EXPECT_EQ(Page(), 11);
    TapAt(kBack4);
    EXPECT_EQ(Page(), 2);
    // The nearby search shows "all places" first.
    TapAt(Grid3(4));
    ASSERT_EQ(Page(), 13);
    EXPECT_TRUE(Blitted("IDB_CLASS_ALLPLACE_D", 9, 5));
}

// A place found near the map centre is handed back: selected on the map,
// the map centred on it, the target of the navigation state, browse mode,
// one command to the main window, and the menu ends with IDOK.
TEST_F(MenuTest, NearbyPlaceIsHandedBackToTheMap) {
    LoadMap();
    // The map centred on the first named point of the set.
    POINT at{0, 0};
    for (int cell = 0; cell < 1064 && at.x == 0; ++cell)
        for (int i = 0; i < data.GetRecordCount(cell, 5) && at.x == 0; ++i) {
            char name[60] = {};
            if (data.GetPointNameBig5(cell, i, name, sizeof name) > 0) at = data.GetPointPosition(cell, i);
        }
    ASSERT_GT(at.x, 0);
    g_pMapScreen->SetMapCenter(at);
    int n = 0;
    PlaceRecord* near = g_pMapScreen->GetZoneSearch()->SearchPlacesNear(at.x, at.y, -1, 9000, 50, n, true);
    ASSERT_GT(n, 0);
    PlaceRecord want = near[0];
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(4));  // nearby
    TapAt(Grid3(0));  // all places
    ASSERT_EQ(Page(), 15);
    ASSERT_GT(Menu().GetListCount(), 0);
    EXPECT_TRUE(Blitted("IDB_DATALISTBAR_440_D", 20, 5));  // no small buttons beside a nearby list
    EXPECT_TRUE(Drew(u"0公尺"));
    TapAt(Row(0));
    EXPECT_EQ(Finish(), IDOK);
    CNaviState* st = GetNaviState();
    EXPECT_STREQ(st->m_Target.name, want.name);
    EXPECT_EQ(st->m_Target.kind, 0);
    EXPECT_EQ(st->m_ShowPlace, 1);
    EXPECT_EQ(st->GetMode(), 2);
    EXPECT_STREQ(g_pMapScreen->GetSelectedPlace().name, want.name);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().x, want.x);
    auto cmds = Commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0], std::make_pair(WPARAM(5), LPARAM(1)));
}

// The history list: the main window's places, "前往"/"刪除" beside the rows;
// each delete rewrites "HisDest.dat" whole with the records that are left,
// and the last delete goes back to the search page.
TEST_F(MenuTest, HistoryDeleteRewritesTheFileAndGoesBackWhenEmpty) {
    mainDlg.m_History = {Place(u"台北車站", 12151700, 2504800), Place(u"板橋車站", 12146300, 2501400),
                         Place(u"新店捷運站", 12153800, 2495700)};
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(6));
    ASSERT_EQ(Page(), 15);
    EXPECT_EQ(Menu().GetListKind(), CMainMenuDlg::kListHistory);
    EXPECT_TRUE(Drew(u"前往"));
    EXPECT_TRUE(Drew(u"刪除"));
    EXPECT_TRUE(Drew(u"板橋車站"));
    TapAt(Row(1));  // a row only selects
    EXPECT_EQ(Page(), 15);
    EXPECT_EQ(Selection(), 1);
    TapAt(kLowerSmall);
    ASSERT_EQ(mainDlg.m_History.size(), 2u);
    std::string file = Get("HisDest.dat");
    ASSERT_EQ(file.size(), 160u);
    uint8_t want[80];
    Place(u"新店捷運站", 12153800, 2495700).Store(want);
    EXPECT_EQ(file.substr(80), std::string(reinterpret_cast<char*>(want), 80));
    EXPECT_EQ(Selection(), 1);  // kept inside the list
    TapAt(kLowerSmall);
    EXPECT_EQ(Selection(), 0);
    TapAt(kLowerSmall);
    EXPECT_EQ(Get("HisDest.dat").size(), 0u);
    EXPECT_EQ(Page(), 2);
    // With no history the item says so and stays.
    TapAt(Grid3(6));
    EXPECT_TRUE(Dismiss(u"無歷史航點資料"));
    EXPECT_EQ(Page(), 2);
}

// "前往" on a history row hands it back; Enter does the same.
TEST_F(MenuTest, HistoryGoHandsThePlaceBack) {
    mainDlg.m_History = {Place(u"台北車站", 12151700, 2504800), Place(u"板橋車站", 12146300, 2501400)};
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(6));
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(Big5ToString(GetNaviState()->m_Target.name), CString(u"板橋車站"));
    EXPECT_EQ(Commands().size(), 1u);
}

// Home: a missing or damaged "Home.dat" is a message and nothing else; a
// good one is handed back.
TEST_F(MenuTest, HomeComesFromHomeDat) {
    Put("Home.dat", std::string(40, 'x'));  // cut short
    Open();
    TapAt(MainItem(1));
    EXPECT_TRUE(Drew(u"請先設定Home"));
    // While the message is in front the menu does not paint over it.
    ClearLog();
    ::InvalidateRect(Menu().m_hWnd, nullptr, FALSE);
    ui.Idle();
    EXPECT_FALSE(Blitted("IDB_BACKGROUND1", 0, 0));
    Tap(235, 162);
    EXPECT_EQ(ui.TopWindow(), Menu().m_hWnd);
    EXPECT_EQ(Page(), 0);
    uint8_t rec[80];
    Place(u"我的家", 12150000, 2503000).Store(rec);
    Put("Home.dat", std::string(reinterpret_cast<char*>(rec), 80));
    TapAt(MainItem(1));
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(GetNaviState()->m_Target.x, 12150000);
    EXPECT_EQ(Commands().size(), 1u);
}

// Each choice page writes its key (the same value again too), applies it and
// ends the menu; a fresh store reads it back as after a restart. A key the
// file lacks is added.
TEST_F(MenuTest, DisplayChoicesAreWrittenAppliedAndKeptAfterARestart) {
    LoadMap();
    Put("Config.ini", std::string(kConfig).replace(std::string(kConfig).find("CarType=0\r\n"), 11, ""));
    delete g_pConfig;
    g_pConfig = new CConfigFile(folder + u"\\Config.ini");
    struct Case {
        int settingsItem;
        POINT choice;
        const char* key;
        int value;
    } cases[] = {
        {1, Grid3(1), "AutoDayNight", 1},
        {4, Grid3(1), "SwitchTo3DView", 1},
        {2, Grid3(3), "CarType", 3},
        {4, Grid3(1), "SwitchTo3DView", 1},  // the value already set
        {1, Grid3(0), "AutoDayNight", 0},
    };
    for (const Case& c : cases) {
        Open();
        TapAt(MainItem(5));
        TapAt(Grid3(c.settingsItem));
        ASSERT_TRUE(CDisplayChoices::IsChoicePage(Page()));
        TapAt(c.choice);
        EXPECT_EQ(Finish(), IDCANCEL) << c.key;
        EXPECT_EQ(Stored(c.key), c.value) << c.key;
    }
    EXPECT_EQ(g_pMapScreen->m_ViewMode, 3);
    EXPECT_EQ(GetNaviState()->m_ViewMode, 3);
    EXPECT_EQ(GetNaviState()->m_CarType, 3);
    EXPECT_EQ(app.m_DayNightMode, 0);
    EXPECT_EQ(g_pMapScreen->IsNightMode(), 0);
    EXPECT_NE(Get("Config.ini").find("\r\nCarType=3\r\n"), std::string::npos);
    // The choice pages open on the current value.
    Open();
    TapAt(MainItem(5));
    TapAt(Grid3(2));
    EXPECT_EQ(Selection(), 3);
    TapAt(kBack2);
    TapAt(Grid3(4));
    EXPECT_EQ(Selection(), 1);
    // The release takes the choice wherever the pen is lifted.
    ui.Advance(60);
    ui.Press(Grid3(0).x, Grid3(0).y);
    ui.Advance(10);
    ui.Release(300, 150);
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_EQ(Stored("SwitchTo3DView"), 0);
    EXPECT_EQ(g_pMapScreen->m_ViewMode, 2);
}

// The colour scheme writes its key and the day background of "Resource.ini"
// through the ini writer; a scheme without a colour writes none.
TEST_F(MenuTest, ColourSchemeRewritesTheDayBackground) {
    CDisplayChoices c;
    c.Load();
    c.Take(CDisplayChoices::kColourScheme, 2);
    EXPECT_EQ(Stored("MapColorType"), 2);
    EXPECT_EQ(GetNaviState()->m_ColourScheme, 2);
    EXPECT_NE(Get("Resource.ini").find("BkColorDayStart = 200,255,150"), std::string::npos) << Get("Resource.ini");
    EXPECT_NE(Get("Resource.ini").find("BkColorDayEnd = 1,2,3"), std::string::npos);
    std::string before = Get("Resource.ini");
    c.Take(CDisplayChoices::kColourScheme, 7);
    EXPECT_EQ(Get("Resource.ini"), before);
}

// The automatic day and night: GPS time (UTC + 8) when there is one.
TEST(DisplayChoices, NightByTheClock) {
    struct Case {
        int gpsTime;
        bool night;
    } cases[] = {{222959, true}, {223000, false}, {102959, false}, {103000, true}, {1, false}, {170000, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CDisplayChoices::IsNight(CDisplayChoices::SecondOfDay(c.gpsTime)), c.night) << c.gpsTime;
}

TEST(MainMenuText, StrokeGroupsCaptionsAndCrossroadsNames) {
    struct Case {
        const char16_t* name;
        int group;
    } cases[] = {{u"一心路", 1}, {u"乙", 1}, {u"丁字路", 2}, {u"中山路", 4}, {u"民生路", 5}, {u"台北", 5},
                 {u"復興路", 12}, {u"ABC", 0}, {u"", 0}};
    for (const Case& c : cases) EXPECT_EQ(CMainMenuDlg::StrokeGroup(ce::ToBig5(c.name).c_str()), c.group) << ce::ToUtf8(c.name);
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(0), CString(u"全部"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(1), CString(u"一劃"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(10), CString(u"十劃"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(19), CString(u"十九劃"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(20), CString(u"廿劃"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(30), CString(u"三十劃"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(31), CString(u"三一劃"));
    EXPECT_EQ(CMainMenuDlg::StrokeCaption(32), CString(u"其他"));
    char out[60];
    CMainMenuDlg::CrossroadsName(ce::ToBig5(u"中山路").c_str(), ce::ToBig5(u"民生路").c_str(), out);
    EXPECT_EQ(Big5ToString(out), CString(u"中山路，民生路 交叉口"));
    // Two long names: cut to the record on a character boundary, terminated.
    std::string a = ce::ToBig5(std::u16string(29, u'長')), b = ce::ToBig5(std::u16string(29, u'路'));
    std::memset(out, 'x', sizeof out);
    CMainMenuDlg::CrossroadsName(a.c_str(), b.c_str(), out);
    size_t len = std::strlen(out);
    EXPECT_LE(len, 59u);
    EXPECT_EQ(len % 2, 0u);
    EXPECT_EQ(Big5ToString(out), CString(std::u16string(29, u'長').c_str()));
}

// Favourites: the store's records in group order; a delete reads the store
// again so that the next delete removes the record its row shows.
TEST_F(MenuTest, FavouriteDeleteRebuildsTheListFromTheStore) {
    FakeServices fake;
    fake.groups[0] = {{u"公司", {12150000, 2503000}}, {u"學校", {12151000, 2504000}}, {u"醫院", {12152000, 2505000}}};
    fake.groups[3] = {{u"朋友家", {12153000, 2506000}}};
    menu::SetServices(&fake);
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(2));
    ASSERT_EQ(Page(), 15);
    EXPECT_EQ(Menu().GetListCount(), 4);
    EXPECT_TRUE(Blitted("IDB_SELF_4", 28, 5 + 42 * 3 + 12));
    TapAt(Row(0));
    TapAt(kLowerSmall);  // 公司
    TapAt(kLowerSmall);  // now 學校, the store's new first record
    EXPECT_EQ(fake.deleted, (std::vector<std::string>{"公司", "學校"}));
    EXPECT_EQ(Menu().GetListCount(), 2);
    TapAt(Row(1));
    TapAt(kUpperSmall);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(Big5ToString(GetNaviState()->m_Target.name), CString(u"朋友家"));
    EXPECT_EQ(app.m_SelectedSelfPoint, 1);
    EXPECT_EQ(GetNaviState()->m_ChosenSelfPoint, 3);
}

// The route page and the route summary over guidance held by the test.
TEST_F(MenuTest, RoutePageCommandsAndTheRouteSummary) {
    FakeServices fake;
    menu::SetServices(&fake);
    Open();
    // Without a route each item says so.
    TapAt(MainItem(2));
    ASSERT_EQ(Page(), 3);
    TapAt(Grid3(0));
    EXPECT_TRUE(Dismiss(u"無設定最佳路徑!"));
    TapAt(Grid3(1));
    EXPECT_TRUE(Dismiss(u"無路徑可顯示!"));
    TapAt(Grid3(2));
    EXPECT_TRUE(Dismiss(u"無路徑可取消!"));
    EXPECT_EQ(Page(), 3);
    // With a route: change the method (page 16), then plan.
    fake.route = true;
    TapAt(Grid3(0));
    ASSERT_EQ(Page(), 16);
    EXPECT_EQ(app.m_MenuCommand, 7);
    EXPECT_TRUE(Blitted("IDB_METHOD_HIGHBUILT", 166, 62));
    TapAt(Grid3(3));
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(app.m_MenuCommand, 7);
    EXPECT_EQ(GetNaviState()->m_PlanRequest, 1);
    EXPECT_EQ(GetNaviState()->m_RouteMethod, 3);
    // Cancel the route.
    app.m_MenuCommand = 0;
    Open();
    TapAt(MainItem(2));
    TapAt(Grid3(2));
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(app.m_MenuCommand, 4);
    // View the route's roads and show one.
    app.m_MenuCommand = 0;
    fake.roads = {Place(u"中山路", 12150000, 2503000), Place(u"民生路", 12151000, 2504000)};
    Open();
    TapAt(MainItem(2));
    TapAt(Grid3(1));
    ASSERT_EQ(Page(), 15);
    EXPECT_EQ(app.m_MenuCommand, 3);
    EXPECT_TRUE(Drew(u"民生路"));
    TapAt(kBack2);  // back resets the command
    EXPECT_EQ(app.m_MenuCommand, 0);
    TapAt(Grid3(1));
    TapAt(Row(1));
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(GetNaviState()->GetMode(), 2);
    EXPECT_TRUE(Commands().empty());
    // Simulation.
    app.m_MenuCommand = 0;
    Open();
    TapAt(MainItem(3));
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(app.m_MenuCommand, 6);
}

TEST_F(MenuTest, RouteSummaryPlansAndBackPutsThePointsBack) {
    LoadMap();
    g_pMapScreen->SetCarPosition(POINT{12150000, 2503000});
    FakeServices fake;
    menu::SetServices(&fake);
    fake.points.SetDestination(Place(u"高雄", 12030000, 2263000));
    fake.points.SaveCurrent();
    Open();
    TapAt(MainItem(2));
    TapAt(Grid3(3));
    ASSERT_EQ(Page(), 22);
    EXPECT_EQ(Selection(), 1);
    EXPECT_TRUE(Drew(u"出發地: 車子位置"));
    EXPECT_TRUE(Drew(u"目的地: 高雄"));
    EXPECT_TRUE(Drew(u"開始"));
    // The destination deleted through the action menu; BACK undoes it.
    fake.answer = IDOK;
    fake.action = 2;
    TapAt(Row(3));
    EXPECT_FALSE(CRoutePoints::IsSet(fake.points.GetPoint(3)));
    EXPECT_EQ(GetNaviState()->m_RouteChanged, 1);
    EXPECT_EQ(fake.calls.back(), "action 0 0");
    TapAt(kBack2);
    EXPECT_TRUE(CRoutePoints::IsSet(fake.points.GetPoint(3)));
    // An empty waypoint takes the place the place-source menu chose; the
    // extra button moves the last waypoint into an empty destination.
    GetNaviState()->m_RouteChanged = 0;
    fake.points.ClearPoint(3);
    fake.points.SaveCurrent();
    TapAt(Grid3(3));
    fake.placeSourceAnswer = IDOK;
    fake.picked = Place(u"台中", 12068000, 2414000);
    TapAt(Row(2));
    EXPECT_EQ(Big5ToString(fake.points.GetPoint(2).name), CString(u"台中"));
    TapAt(kExtra);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(Big5ToString(fake.points.GetPoint(3).name), CString(u"台中"));
    EXPECT_FALSE(CRoutePoints::IsSet(fake.points.GetPoint(2)));
    EXPECT_EQ(app.m_MenuCommand, 7);
    EXPECT_EQ(GetNaviState()->m_PlanRequest, 1);
}

// Screens that are not part of the build are refused: the menu stays put
// and shows nothing that is not there.
TEST_F(MenuTest, ItemsOfScreensNotBuiltAreRefused) {
    Open();
    TapAt(MainItem(3));  // simulation needs guidance
    EXPECT_EQ(Page(), 0);
    TapAt(MainItem(2));
    TapAt(Grid3(3));
    EXPECT_EQ(Page(), 3);
    TapAt(kBack2);
    TapAt(MainItem(0));
    // The searches are built (their own tests open them through these
    // services); without a favourites store the favourites are refused.
    TapAt(Grid3(2));
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(ui.AnsweredDialogs(), 0);
    EXPECT_EQ(ui.TopWindow(), Menu().m_hWnd);
}

// Crossroads: county, township, stroke index, the township's roads, a
// road's crossings; the place handed back is named after both roads.
TEST_F(MenuTest, CrossroadsAreNamedAfterBothRoads) {
    LoadMap();
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(5));
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 1);
    TapAt(Grid5(1));  // 台北市
    TapAt(Grid5(0));  // 全 部
    ASSERT_EQ(Page(), 17);
    EXPECT_TRUE(Drew(u"十四劃"));
    EXPECT_FALSE(Drew(u"十五劃"));  // the 16th entry is on the next page
    EXPECT_TRUE(Blitted("IDB_BTN_PAGE_4_DOWN", 240, 176));
    TapAt(Grid5(0));  // every road
    ASSERT_EQ(Page(), 18);
    // The first road that has crossings.
    bool found = false;
    for (int row = 0; row < 40 && !found; ++row) {
        Key(VK_RETURN);
        found = Page() == 15;
        if (!found) {
            ASSERT_TRUE(Dismiss(u"查無資料"));
            Key(VK_DOWN);
        }
    }
    ASSERT_TRUE(found);
    const PlaceRecord* first = Menu().GetListItem(0);
    ASSERT_NE(first, nullptr);
    std::string crossing = first->name;
    TapAt(Row(0));
    EXPECT_EQ(Finish(), IDOK);
    std::string name = GetNaviState()->m_Target.name;
    EXPECT_NE(name.find(ce::ToBig5(u"，") + crossing), std::string::npos);
    EXPECT_NE(name.find(ce::ToBig5(u" 交叉口")), std::string::npos);
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 0);  // cleared when the menu goes
}

// Refusals that are messages: no favourites, a plan without a destination.
TEST_F(MenuTest, EmptyFavouritesAndAPlanWithoutDestinationAreMessages) {
    FakeServices fake;
    menu::SetServices(&fake);
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(2));
    EXPECT_TRUE(Dismiss(u"無最愛資料"));
    EXPECT_EQ(Page(), 2);
    TapAt(kBack2);
    TapAt(MainItem(2));
    TapAt(Grid3(3));
    ASSERT_EQ(Page(), 22);
    TapAt(kExtra);
    EXPECT_TRUE(Dismiss(u"請設定目的地!"));
    EXPECT_EQ(Page(), 22);
    EXPECT_EQ(GetNaviState()->m_PlanRequest, 0);
    EXPECT_EQ(app.m_MenuCommand, 0);
}

// The favourites of the program's own store: a delete through the menu
// rewrites "SelfPoint.dat", and the list shows what the store has left.
TEST_F(MenuTest, FavouritesOfTheProgramsStore) {
    g_pSelfPointStore = new CSelfPointStore(folder);
    auto add = [](const char16_t* name, int group, int x) {
        SelfPointRecord r{};
        std::u16string n(name);
        std::copy(n.begin(), n.end(), r.name);
        r.x = x;
        r.y = 2503000;
        r.group = group;
        ASSERT_TRUE(g_pSelfPointStore->Add(r));
    };
    add(u"公司", 0, 12150000);
    add(u"學校", 0, 12151000);
    add(u"朋友家", 2, 12152000);
    Open();
    TapAt(MainItem(0));
    TapAt(Grid3(2));
    ASSERT_EQ(Page(), 15);
    EXPECT_EQ(Menu().GetListCount(), 3);
    EXPECT_TRUE(Drew(u"朋友家"));
    TapAt(kLowerSmall);  // 公司
    EXPECT_EQ(Menu().GetListCount(), 2);
    CSelfPointStore again(folder);
    EXPECT_EQ(again.GetTotal(), 2);
    EXPECT_EQ(again.GetName(0, 0), CString(u"學校"));
    TapAt(Row(1));
    TapAt(kUpperSmall);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(Big5ToString(GetNaviState()->m_Target.name), CString(u"朋友家"));
    EXPECT_EQ(GetNaviState()->m_Target.x, 12152000);
    delete g_pSelfPointStore;
    g_pSelfPointStore = nullptr;
}
