// The user point screens driven by taps and keys: naming a new point on the
// text-entry page, renaming a stored one, the checks of the name and what a
// save that did not happen says; the list with its pages, going to a point,
// deleting one and picking one; then the two side menus of the route page.
#include <algorithm>
#include <cstring>

#include "KeywordDlg.h"
#include "SelfPointEditDlg.h"
#include "SelfPointListDlg.h"
#include "SelfPointStore.h"
#include "SideMenuDlg.h"
#include "base/ce_debug.h"
#include "search_fixture.h"

namespace {

using searchtest::U8;

// The pop-up's buttons: one button, or OK and cancel of two.
constexpr int kOneX = 235, kOkX = 185, kCancelX = 295, kButtonY = 162;

SelfPointRecord Point(const char16_t* name, int group, int32_t x, int32_t y, const char16_t* phone = u"",
                      const char16_t* address = u"") {
    SelfPointRecord r;
    std::u16string n(name), p(phone), a(address);
    std::copy(n.begin(), n.end(), r.name);
    std::copy(p.begin(), p.end(), r.phone);
    std::copy(a.begin(), a.end(), r.address);
    r.group = group;
    r.x = x;
    r.y = y;
    return r;
}

std::mutex g_debugLock;
std::vector<std::string> g_debug;
void Debug(const std::string& s) {
    std::lock_guard<std::mutex> l(g_debugLock);
    g_debug.push_back(s);
}

class SelfPoints : public searchtest::SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        g_pSelfPointStore = new CSelfPointStore(u"\\prog");
    }
    void TearDown() override {
        SearchFixture::TearDown();
        delete g_pSelfPointStore;
        g_pSelfPointStore = nullptr;
    }
    CSelfPointStore& Store() { return *g_pSelfPointStore; }

    // ---- the editor
    void OpenEditor(int x, int y, int edit, int flat) {
        ui.Start([=, this] {
            CSelfPointEditDlg d;
            editor = &d;
            result = d.ShowModal(x, y, edit, 0, flat, 1);
            editor = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    CSelfPointEditDlg& E() { return *editor.load(); }
    std::u16string Name() {
        WCHAR buf[128] = {};
        int n = ::GetWindowText(E().GetNameEdit(), buf, 128);
        return std::u16string(buf, size_t(std::max(n, 0)));
    }
    void SetName(const std::u16string& t) {
        ::SendMessage(E().GetNameEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        ui.Idle();
    }
    void TapKey(int key) {
        const softkbd::KeyRect& r =
            E().Keyboard().IsZhuyinMode() ? softkbd::kZhuyinKeys[size_t(key)] : softkbd::kEnglishKeys[size_t(key)];
        Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void SaveKey() { TapKey(softkbd::kZhuyinSearch); }
    // A pop-up is up over `over`, its first line drawn; the tap at x answers it.
    bool Answer(const char16_t* line1, HWND over, int x) {
        ui.Idle();
        const bool shown = ui.TopWindow() != over && Drew(line1);
        if (ui.TopWindow() != over) Tap(x, kButtonY);
        return shown;
    }

    // ---- the list
    void OpenList(int purpose, int back) {
        ui.Start([=, this] {
            CSelfPointListDlg d;
            list = &d;
            result = d.ShowModal(purpose, back);
            list = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    CSelfPointListDlg& L() { return *list.load(); }
    void TapRow(int k) { TapRect(L().GetItemRect(k)); }

    std::atomic<CSelfPointEditDlg*> editor{nullptr};
    std::atomic<CSelfPointListDlg*> list{nullptr};
};

// The road found by its keyword becomes a user point, which is then listed,
// renamed and deleted, all by taps.
TEST_F(SelfPoints, AFoundRoadIsSavedListedRenamedAndDeleted) {
    // The keyword search leaves the place on the map.
    ui.Start([this] {
        CKeywordDlg d;
        result = d.ShowModal(1, 1);
    });
    Tap(96 * 2 + 48, 30);  // 台北市
    HWND box = ui.Focus();
    ::SendMessage(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"中山"));
    ui.Idle();
    const softkbd::KeyRect& search = softkbd::kZhuyinKeys[softkbd::kZhuyinSearch];
    Tap((search.left + search.right) / 2, (search.top + search.bottom) / 2);
    Tap(100, 25);  // the first hit
    ui.Join();
    ASSERT_EQ(result, IDOK);
    const PlaceRecord place = GetNaviState()->m_Target;

    // A new point there: the name box starts with "我的最愛"; four
    // backspaces, then 中 on the Zhuyin keyboard and "1" on the English one.
    OpenEditor(place.x, place.y, 0, -1);
    EXPECT_EQ(Name(), u"我的最愛");
    EXPECT_EQ(ui.Focus(), E().GetNameEdit());
    for (int i = 0; i < 4; ++i) TapKey(softkbd::kZhuyinBackspace);
    EXPECT_EQ(Name(), u"");
    for (char16_t s : std::u16string(u"ㄓㄨㄥ")) {
        for (int k = 0; k < 41; ++k)
            if (softkbd::kZhuyinSigns[k] == s) TapKey(k);
    }
    TapKey(softkbd::kZhuyinFirstToneSpace);
    const int at = E().Keyboard().Candidates().Find(u'中');
    ASSERT_TRUE(at >= 0 && at < 6);
    TapKey(softkbd::kZhuyinFirstCandidate + at);
    TapKey(softkbd::kZhuyinSwitch);
    TapKey(0);
    EXPECT_EQ(Name(), u"中1");
    TapKey(softkbd::kEnglishSearch);  // save
    ui.Join();
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(Store().GetTotal(), 1);
    EXPECT_EQ(Store().GetName(0, 0), CString(u"中1"));
    int32_t x = 0, y = 0;
    Store().GetPosition(0, 0, x, y);
    EXPECT_EQ(x, place.x);
    EXPECT_EQ(y, place.y);
    EXPECT_EQ(Get("prog/SelfPoint.dat").size(), 68u + 212u);

    // Listed: "前往" shows it on the map.
    ClearLog();
    OpenList(1, 0);
    EXPECT_TRUE(Drew(u"中1"));
    EXPECT_GE(Count("MaskBitBlt IDB_SELF_1 25 15"), 1);
    TapRow(0);
    EXPECT_TRUE(Answer(u"中1", L().GetSafeHwnd(), kOkX));
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(app.m_SelectedSelfPoint, 0);
    EXPECT_EQ(GetNaviState()->m_UserPoint, 2);
    EXPECT_EQ(GetNaviState()->GetMode(), 2);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().x, place.x);

    // Renamed: the stored phone and address stay.
    Store().Update(Point(u"中1", 0, place.x, place.y, u"02-2345", u"台北市中山路1號"), 0, 0);
    OpenEditor(place.x, place.y, 1, app.m_SelectedSelfPoint);
    EXPECT_EQ(Name(), u"中1");
    SetName(u"辦公室");
    SaveKey();
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Store().GetName(0, 0), CString(u"辦公室"));
    EXPECT_EQ(Store().GetPhone(0, 0), CString(u"02-2345"));
    EXPECT_EQ(Store().GetAddress(0, 0), CString(u"台北市中山路1號"));

    // Deleted from the list: "刪除".
    OpenList(1, 0);
    TapRow(0);
    ui.Idle();
    Tap(kCancelX, kButtonY);
    EXPECT_EQ(Store().GetTotal(), 0);
    EXPECT_EQ(Get("prog/SelfPoint.dat").size(), 68u);
    EXPECT_TRUE(ui.Running());
    Key(VK_RETURN);  // nothing left to choose
    EXPECT_TRUE(ui.Running());
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
}

// The name's checks, in order; a name of exactly 19 characters is saved.
TEST_F(SelfPoints, NamesThatCannotBeSavedAreToldAndTheEditorStays) {
    const struct {
        std::u16string name;
        const char16_t* line1;
        const char16_t* line2;
    } cases[] = {
        {u"   ", u"不可為空白", nullptr},
        {std::u16string(20, u'名'), u"自定點名稱", u"超過字數限制"},
    };
    OpenEditor(12150000, 2503000, 0, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.line1));
        SetName(c.name);
        ClearLog();
        SaveKey();
        EXPECT_TRUE(Answer(c.line1, E().GetSafeHwnd(), kOneX));
        if (c.line2) {
            EXPECT_TRUE(Drew(c.line2));
        }
        EXPECT_TRUE(ui.Running());
        EXPECT_EQ(Name(), c.name);
    }
    EXPECT_EQ(Store().GetTotal(), 0);
    SetName(std::u16string(19, u'名'));
    SaveKey();
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Store().GetName(0, 0).GetLength(), 19);
}

// A new point where one is stored: "否" keeps the stored one, "是" writes over it.
TEST_F(SelfPoints, ANewPointAtAStoredPlaceAsksBeforeWritingOver) {
    ASSERT_TRUE(Store().Add(Point(u"家", 3, 100, 200)));
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "是" : "否");
        OpenEditor(100, 200, 0, -1);
        SetName(u"新家");
        ClearLog();
        SaveKey();
        EXPECT_TRUE(Answer(u"新家", E().GetSafeHwnd(), overwrite ? kOkX : kCancelX));
        ui.Join();
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(Store().GetTotal(), 1);
        EXPECT_EQ(Store().GetName(overwrite ? 0 : 3, 0), CString(overwrite ? u"新家" : u"家"));
    }
}

// A full store and a file that cannot be written: a message, the editor
// stays open with the name, nothing is lost.
TEST_F(SelfPoints, ASaveThatDidNotHappenIsAMessageNotAnEnd) {
    {
        std::string bytes(68, '\0');
        const char16_t head[] = u"Velmora";
        for (size_t i = 0; head[i]; ++i) bytes[2 * i] = char(head[i]);
        bytes[20] = 10;
        bytes[24] = char(212);
        bytes[28] = char(1000 & 0xFF), bytes[29] = char(1000 >> 8);
        for (int i = 0; i < 1000; ++i) {
            uint8_t rec[212];
            Point(u"滿", 0, i + 1, 1).Store(rec);
            bytes.append(reinterpret_cast<const char*>(rec), 212);
        }
        Put("prog/SelfPoint.dat", bytes);
        ASSERT_TRUE(Store().Load());
    }
    OpenEditor(5000, 5000, 0, -1);
    SetName(u"多一個");
    ClearLog();
    SaveKey();
    EXPECT_TRUE(Answer(u"我的最愛已滿", E().GetSafeHwnd(), kOneX));
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(Store().GetTotal(), 1000);
    // Room again, but the file cannot be replaced.
    ASSERT_TRUE(Store().Delete(0, 999));
    std::filesystem::remove(Host("prog/SelfPoint.dat"));
    Put("prog/SelfPoint.dat/keep", "x");
    ClearLog();
    SaveKey();
    EXPECT_TRUE(Answer(u"無法儲存我的最愛", E().GetSafeHwnd(), kOneX));
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(Name(), u"多一個");
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
}

// Five points: two pages; the keys and the bar; deleting the fifth returns
// to page 1 with the fourth highlighted; a point of group 9 shows IDB_SELF_10.
TEST_F(SelfPoints, TheListPagesAndADeletionNeverLeavesAnEmptyPage) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Store().Add(Point(u"甲", 0, 10 + i, 1)));
    ASSERT_TRUE(Store().Add(Point(u"九號", 9, 99, 9, u"0912")));
    OpenList(1, 0);
    EXPECT_EQ(Count("MaskBitBlt IDB_BTN_PAGE_4_BACK"), 1);
    // BACK cannot be pressed from the main window.
    const int clicks = Clicks();
    Back4();
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(Clicks(), clicks);
    Keys({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(L().GetPageNumber(PAGE_RESULT), 1);
    ClearLog();
    Key(VK_DOWN);
    EXPECT_EQ(L().GetCurrent(), 4);
    EXPECT_EQ(L().GetPageNumber(PAGE_RESULT), 2);
    EXPECT_TRUE(Drew(u"九號"));
    EXPECT_TRUE(Drew(u"0912"));
    EXPECT_GE(Count("MaskBitBlt IDB_SELF_10 25 15"), 1);
    // F10 back to the first page starts at its first point.
    Key(VK_F10);
    EXPECT_EQ(L().GetPageNumber(PAGE_RESULT), 1);
    EXPECT_EQ(L().GetCurrent(), 0);
    Key(VK_F14);
    EXPECT_EQ(L().GetCurrent(), 4);
    // "刪除" on the fifth point.
    Key(VK_RETURN);
    ui.Idle();
    ClearLog();
    Tap(kCancelX, kButtonY);
    EXPECT_EQ(Store().GetTotal(), 4);
    EXPECT_EQ(L().GetPageNumber(PAGE_RESULT), 1);
    EXPECT_EQ(L().GetCurrent(), 3);
    EXPECT_GE(Count("MaskBitBlt IDB_DATALISTBAR_440_D 20 131"), 1);
    Map2();
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, 8);
}

// ---- the side menus ------------------------------------------------------------------------

class SideMenus : public SelfPoints {
protected:
    template <class Menu>
    void OpenMenu(std::function<void(Menu&)> after = nullptr) {
        ui.Start([this, after] {
            Menu d;
            menu = &d;
            result = d.ShowModal(nullptr);
            if (after) after(d);
            menu = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    CSideMenuDlg& M() { return *menu.load(); }
    // Row i of the menu on the screen.
    void TapRow(int i) {
        const POINT at = M().GetPosition();
        Tap(at.x + 40, at.y + 40 * i + 20);
    }
    std::atomic<CSideMenuDlg*> menu{nullptr};
    std::atomic<int> action{-5};
};

TEST_F(SideMenus, RoutePointActions) {
    OpenMenu<CRoutePointActionDlg>([this](CRoutePointActionDlg& d) { action = d.GetResult(); });
    EXPECT_EQ(M().GetPosition().x, 380);
    EXPECT_EQ(M().GetPosition().y, 28);
    EXPECT_TRUE(Drew(u"更新"));
    EXPECT_TRUE(Drew(u"刪除"));
    EXPECT_TRUE(Drew(u"取消"));
    // Down on "刪除", up beside it: selected, nothing done.
    const POINT at = M().GetPosition();
    ui.Advance(50);
    ui.Press(at.x + 40, at.y + 60);
    ui.Release(at.x - 100, at.y + 60);
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(M().GetSelection(), 1);
    Keys({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_EQ(M().GetSelection(), 2);
    Keys({VK_UP, VK_UP});
    EXPECT_EQ(M().GetSelection(), 0);
    Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(action, CRoutePointActionDlg::kUpdate);

    OpenMenu<CRoutePointActionDlg>([this](CRoutePointActionDlg& d) { action = d.GetResult(); });
    TapRow(1);
    ui.Join();
    EXPECT_EQ(action, CRoutePointActionDlg::kDelete);
    OpenMenu<CRoutePointActionDlg>([this](CRoutePointActionDlg& d) { action = d.GetResult(); });
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(action, CRoutePointActionDlg::kNone);
}

TEST_F(SideMenus, PlaceSources) {
    ce::SetDebugSink(Debug);
    OpenMenu<CPlaceSourceMenuDlg>();
    EXPECT_EQ(M().GetPosition().x, 380);
    EXPECT_EQ(M().GetPosition().y, 0);
    EXPECT_TRUE(Drew(u"我的最愛"));
    // No user points: "無最愛資料", the menu stays.
    ClearLog();
    TapRow(3);
    EXPECT_TRUE(Answer(u"無最愛資料", M().GetSafeHwnd(), kOneX));
    EXPECT_TRUE(ui.Running());
    // Each search cancelled on its first page: back in the menu.
    for (int row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        TapRow(row);
        ui.Idle();
        EXPECT_NE(ui.TopWindow(), M().GetSafeHwnd());
        Key(VK_F13);
        EXPECT_EQ(ui.TopWindow(), M().GetSafeHwnd());
        EXPECT_TRUE(ui.Running());
    }
    ce::SetDebugSink(nullptr);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);  // "取消"
    Key(VK_RETURN);
    ui.Advance(10);  // Enter acts through the 10 ms timer
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);

    // With points: "我的最愛" opens the list as a pick; the point becomes
    // the second place and the menu ends with OK.
    ASSERT_TRUE(Store().Add(Point(u"公司", 2, 12150000, 2503000)));
    GetNaviState()->m_SecondPlace.kind = 77;
    OpenMenu<CPlaceSourceMenuDlg>();
    TapRow(3);
    ui.Idle();
    Tap(100, 25);  // the one point in the list
    ui.Join();
    EXPECT_EQ(result, IDOK);
    const PlaceRecord& p = GetNaviState()->m_SecondPlace;
    EXPECT_EQ(p.x, 12150000);
    EXPECT_EQ(p.y, 2503000);
    EXPECT_EQ(std::string(p.name), searchtest::B5(u"公司"));
    EXPECT_EQ(p.kind, 0);
}

}  // namespace

namespace {

// A stored point that has gone by the time its editor opens: said, and the
// editor ends without touching the store.
TEST_F(SelfPoints, EditingAPointThatIsGoneEndsWithAMessage) {
    ASSERT_TRUE(Store().Add(Point(u"家", 0, 1, 1)));
    const std::string before = Get("prog/SelfPoint.dat");
    ClearLog();
    ui.Start([this] {
        CSelfPointEditDlg d;
        result = d.ShowModal(1, 1, 1, 0, 5, 1);
    });
    ui.Idle();
    EXPECT_TRUE(Drew(u"找不到這個最愛"));
    Tap(kOneX, kButtonY);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Get("prog/SelfPoint.dat"), before);
}

}  // namespace
