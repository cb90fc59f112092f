// The address search on the tiny and the demo map, driven by taps and keys:
// county, township, road, the keypad page with its three boxes, and each
// ending; near and missing house numbers, a road the address files do not
// hold, damaged address files, and counties without towns or roads.
#include <cstring>
#include <fstream>

#include "AddressDB.h"
#include "AddressSearchDlg.h"
#include "ZoneSearch.h"
#include "search_fixture.h"

namespace {

using searchtest::B5;
using searchtest::U8;

class AddressSearch : public searchtest::DialogFixture<CAddressSearchDlg> {
protected:
    // 台北市, 中正區, and the road of that name in the list.
    void ToKeypad(const char* road = "中山路") {
        TapItem(1);
        ASSERT_EQ(Page(), PAGE_TOWN);
        TapItem(1);
        ASSERT_EQ(Page(), PAGE_ROADS);
        int i = 0;
        while (i < D().GetRoadCount() && U8(Big5ToString(D().GetRoads()[i].name)) != road) ++i;
        ASSERT_LT(i, D().GetRoadCount()) << road;
        while (Sel() < i) Key(VK_DOWN);
        Key(VK_RETURN);
        ASSERT_EQ(Page(), PAGE_KEYPAD);
    }
    // Digits on the keypad: "1" is key 0 .. "9" key 8, "0" key 9.
    std::string Text(int box) { return BoxText(D().GetBox(box)); }
    bool Visible(int box) { return ::IsWindowVisible(D().GetBox(box)) != 0; }
    void Select(int box, int a, int b) {
        ::SendMessage(D().GetBox(box), EM_SETSEL, a, b);
        ui.Idle();
    }
    // The search ends purposes 1 and 2 through a 10 ms timer, never at once.
    INT_PTR EndAfterTimer() {
        ui.Idle();
        EXPECT_TRUE(ui.Running());
        ui.Advance(20);
        return Finish();
    }
    std::string Name(const PlaceRecord& p) { return U8(Big5ToString(p.name)); }
};

}  // namespace

// House 10 of 中山路: typed on the keypad into the number box, shown on the
// map at the house's position once the timer has run.
TEST_F(AddressSearch, HouseShownOnTheMap) {
    Open(1);
    ToKeypad();
    EXPECT_TRUE(Visible(0));
    EXPECT_TRUE(Visible(2));
    EXPECT_FALSE(Visible(3));  // the road's carrier box never shows
    EXPECT_EQ(Text(3), "中山路");
    EXPECT_EQ(ui.Focus(), D().GetBox(0));
    EXPECT_FALSE(D().KeypadHasFocus());
    // The frame around the focused box, drawn with GDI beside the Drawkit pages.
    EXPECT_EQ(ui.Color(13, 67), COLORREF(0x66B1F0));
    Keys({VK_DOWN, VK_DOWN});
    EXPECT_EQ(D().GetFocusedBox(), 2);
    EXPECT_EQ(ui.Focus(), D().GetBox(2));
    EXPECT_EQ(ui.Color(13, 147), COLORREF(0x66B1F0));
    EXPECT_NE(ui.Color(13, 67), COLORREF(0x66B1F0));
    TapDigits("10");
    EXPECT_TRUE(D().KeypadHasFocus());
    EXPECT_EQ(Text(2), "10");
    EXPECT_EQ(Text(0), "");
    TapKey(CAddressSearchDlg::kSearchKey);
    EXPECT_EQ(EndAfterTimer(), IDOK);
    const CNaviState* s = GetNaviState();
    EXPECT_EQ(Name(s->m_Target), "台北市中正區中山路10號");
    EXPECT_EQ(s->m_ShowPlace, 1);
    EXPECT_EQ(s->GetMode(), 2);
    // The tiny set's house n of lane 0 lies at (x0 + 5000 + 10n, y0 + 5010).
    const int x0 = s->m_Target.x - 5100, y0 = s->m_Target.y - 5010;
    EXPECT_EQ(x0 % 10000, 0);
    EXPECT_EQ(y0 % 10000, 0);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().x, s->m_Target.x);
    EXPECT_EQ(s->m_AddressSearchActive, 0);
}

// Lane 5, alley 9: no such alley, the nearest house of the lane is offered
// with "顯示附近路口" and becomes the route point.
TEST_F(AddressSearch, NearHouseAsRoutePoint) {
    Open(2);
    ToKeypad();
    TapDigits("5");  // key 4, the alley's row
    Key(VK_LEFT);    // column 0: to the box of that row
    EXPECT_FALSE(D().KeypadHasFocus());
    EXPECT_EQ(ui.Focus(), D().GetBox(1));
    Key(VK_NUMPAD9);  // the number pad types into the box
    EXPECT_EQ(Text(1), "9");
    ClearLog();
    Key(VK_RETURN);  // an edit box has the focus: the search
    EXPECT_TRUE(DismissPopup(u"顯示附近路口", Hwnd()));
    EXPECT_EQ(EndAfterTimer(), IDOK);
    EXPECT_EQ(Name(GetNaviState()->m_SecondPlace), "台北市中正區中山路5巷7號");
    EXPECT_EQ(GetNaviState()->m_ShowPlace, 0);
}

// Number 7 is not there: the nearest house of the same side (5) is found;
// then a route method from page 16 makes it the destination.
TEST_F(AddressSearch, DestinationWithRouteMethod) {
    Open(0);
    ToKeypad();
    Keys({VK_DOWN, VK_DOWN, BYTE(VK_NUMPAD0 + 7), VK_RETURN});
    ASSERT_EQ(Page(), PAGE_METHOD);
    EXPECT_FALSE(Visible(0));
    const CNaviState* s = GetNaviState();
    EXPECT_EQ(Name(s->m_SecondPlace), "台北市中正區中山路5號");
    EXPECT_EQ(s->m_SecondPlace.x, 0);
    // BACK shows the boxes again (not the road's), forward once more.
    Key(VK_F13);
    ASSERT_EQ(Page(), PAGE_KEYPAD);
    EXPECT_TRUE(Visible(2));
    EXPECT_FALSE(Visible(3));
    EXPECT_EQ(Text(2), "7");
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_METHOD);
    Keys({VK_RIGHT, VK_RIGHT, VK_RETURN});
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(s->m_RouteMethod, 2);
    EXPECT_EQ(s->m_PlanRequest, 1);
    EXPECT_EQ(s->m_SecondPlaceSet, 1);
    EXPECT_GT(s->m_SecondPlace.x, 0);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuGoToPlace);
}

// The keypad's keys and the arrows between the boxes and the keys; "刪除"
// on an empty box, after the first character, and by Enter.
TEST_F(AddressSearch, KeypadEditing) {
    Open(1);
    ToKeypad();
    TapKey(CAddressSearchDlg::kDeleteKey);  // empty box: nothing
    EXPECT_EQ(Text(0), "");
    TapDigits("123");
    EXPECT_EQ(Text(0), "123");
    Select(0, 1, 1);
    TapKey(CAddressSearchDlg::kDeleteKey);
    EXPECT_EQ(Text(0), "23");
    Select(0, 0, 0);
    TapKey(CAddressSearchDlg::kDeleteKey);  // nothing before the caret
    EXPECT_EQ(Text(0), "23");
    Select(0, 0, 2);
    TapKey(CAddressSearchDlg::kDeleteKey);  // a selection is cleared
    EXPECT_EQ(Text(0), "");
    // The keypad by the arrows: Right from the alley box highlights key 4,
    // Up and Down by rows, Enter acts on the highlighted key.
    Tap(50, 107);  // the alley box
    EXPECT_EQ(D().GetFocusedBox(), 1);
    EXPECT_FALSE(D().KeypadHasFocus());
    Key(VK_RIGHT);
    EXPECT_TRUE(D().KeypadHasFocus());
    EXPECT_EQ(D().GetKeypadKey(), 4);
    Keys({VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT});
    EXPECT_EQ(D().GetKeypadKey(), 11);
    Key(VK_RIGHT);  // the last key
    EXPECT_EQ(D().GetKeypadKey(), 11);
    Key(VK_DOWN);  // no row below
    EXPECT_EQ(D().GetKeypadKey(), 11);
    Keys({VK_UP, VK_UP, VK_RETURN});  // key 3: "4"
    EXPECT_EQ(Text(1), "4");
    Keys({VK_DOWN, VK_DOWN, VK_LEFT, VK_RETURN});  // key 10: 刪除
    EXPECT_EQ(Text(1), "");
    // ES_NUMBER: only digits reach a box.
    ::SendMessage(D().GetBox(1), WM_CHAR, 'x', 0);
    ui.Idle();
    EXPECT_EQ(Text(1), "");
    // A tap on a box gives it the keys back from the keypad.
    Tap(50, 147);
    EXPECT_FALSE(D().KeypadHasFocus());
    EXPECT_EQ(D().GetFocusedBox(), 2);
    // BACK hides the boxes and returns to the road list.
    Back2();
    EXPECT_EQ(Page(), PAGE_ROADS);
    EXPECT_FALSE(Visible(0));
    EXPECT_FALSE(Visible(2));
}

// Empty boxes search with 0, 0, 0; a road the address files do not hold
// (仁愛路) is handed over at its own position with "顯示道路位置".
TEST_F(AddressSearch, RoadWithoutAddresses) {
    Open(2);
    ToKeypad("仁愛路");
    PlaceRecord road{};
    for (int i = 0; i < D().GetRoadCount(); ++i)
        if (Name(D().GetRoads()[i]) == "仁愛路") road = D().GetRoads()[i];
    TapKey(CAddressSearchDlg::kSearchKey);
    EXPECT_TRUE(DismissPopup(u"顯示道路位置", Hwnd()));
    EXPECT_EQ(EndAfterTimer(), IDOK);
    EXPECT_EQ(std::memcmp(&GetNaviState()->m_SecondPlace, &road, sizeof road), 0);
}

// A county of no towns and no "全 部" stays on the county grid; a city
// without towns offers "全 部" alone, whose roads are none in the tiny set.
TEST_F(AddressSearch, CountiesWithoutTownsOrRoads) {
    Open(1);
    Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN});  // 桃園縣
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_COUNTY);
    EXPECT_EQ(Sel(), 3);
    Keys({VK_RIGHT, VK_RETURN});  // 新竹市
    ASSERT_EQ(Page(), PAGE_TOWN);
    EXPECT_EQ(D().GetItemCount(PAGE_TOWN), 1);
    Key(VK_RETURN);
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_TOWN);
    EXPECT_EQ(GetNaviState()->m_AddressSearchActive, 0);
    ClearLog();
    Keys({VK_F13, VK_LEFT, VK_LEFT, VK_RETURN});  // 台北縣: towns, no "全 部"
    ASSERT_EQ(Page(), PAGE_TOWN);
    EXPECT_FALSE(Drew(u"全 部"));
}

TEST(AddressName, CutOnACharacterToTheField) {
    PlaceRecord p;
    // 30 characters of two bytes: 58 bytes fit, the 30th does not.
    CString name;
    for (int i = 0; i < 30; ++i) name += u"巷";
    name = CString(u"1") + name;  // one byte first: character 30 would end at byte 61
    CAddressSearchDlg::SetPlaceName(p, name);
    EXPECT_EQ(std::strlen(p.name), 59u);
    EXPECT_EQ(U8(Big5ToString(p.name)).size(), 1u + 29 * 3);
    CAddressSearchDlg::SetPlaceName(p, name.Mid(1));
    EXPECT_EQ(std::strlen(p.name), 58u);  // 29 whole characters, no half
}

// Damaged address files: a truncated house file and an index whose road
// claims records past its end give the road's own position, no crash.
class AddressSearchDamaged : public AddressSearch {
protected:
    std::vector<std::string> CopiedFiles() const override {
        return {"Address DB/Address_tpec.dat", "Address DB/Index_tpec.dat"};
    }
    void Damage(const std::string& file, size_t keep, bool scramble) {
        std::string bytes = Get("map/Address DB/" + file);
        if (scramble)
            for (size_t i = 4 + 36; i < 4 + 44 && i < bytes.size(); ++i) bytes[i] = char(0x7F);
        Put("map/Address DB/" + file, bytes.substr(0, std::min(keep, bytes.size())));
    }
};

TEST_F(AddressSearchDamaged, DamagedFilesGiveTheRoad) {
    for (int damage = 0; damage < 3; ++damage) {
        SCOPED_TRACE(damage);
        if (damage == 0) Damage("Address_tpec.dat", 30, false);
        if (damage == 1) Damage("Index_tpec.dat", 1 << 20, true);
        if (damage == 2) Damage("Index_tpec.dat", 3, false);
        Open(2);
        ToKeypad();
        TapDigits("10");
        TapKey(CAddressSearchDlg::kSearchKey);
        EXPECT_TRUE(DismissPopup(u"顯示道路位置", Hwnd()));
        EXPECT_EQ(EndAfterTimer(), IDOK);
        EXPECT_EQ(Name(GetNaviState()->m_SecondPlace), "中山路");
    }
}

class AddressSearchDemo : public AddressSearch {
protected:
    std::string MapSet() const override { return SEARCH_DEMO_DIR; }
};

// A house of the demo's "Address DB": the first road of 台北市's index and
// its first house record, found by its lane, alley and number and ended in
// each of the three ways, by taps on the keypad and the method page.
TEST_F(AddressSearchDemo, FindsAHouseOfTheAddressFiles) {
    std::ifstream idx(std::string(SEARCH_DEMO_DIR) + "/Address DB/Index_tpec.dat", std::ios::binary);
    std::string index((std::istreambuf_iterator<char>(idx)), {});
    ASSERT_GE(index.size(), 4u + 48);
    const std::string district = U8(Big5ToString(index.c_str() + 4, 8));
    const std::string road = U8(Big5ToString(index.c_str() + 12, 28));
    int32_t first = 0;
    std::memcpy(&first, index.data() + 4 + 40, 4);
    std::ifstream adr(std::string(SEARCH_DEMO_DIR) + "/Address DB/Address_tpec.dat", std::ios::binary);
    std::string houses((std::istreambuf_iterator<char>(adr)), {});
    ASSERT_GE(houses.size(), 4u + 56 * size_t(first + 1));
    int32_t lane = 0, alley = 0, number = 0;
    const char* h = houses.data() + 4 + 56 * first;
    std::memcpy(&lane, h + 28, 4);
    std::memcpy(&alley, h + 32, 4);
    std::memcpy(&number, h + 36, 4);
    ASSERT_GT(number, 0);
    for (int purpose : {1, 2, 0}) {
        SCOPED_TRACE(purpose);
        Open(purpose);
        TapItem(1);  // 台北市
        ASSERT_EQ(Page(), PAGE_TOWN);
        // The district by name on the township grid.
        int target = -1;
        for (int i = 0; i < D().GetItemCount(PAGE_TOWN); ++i) {
            int n = 0;
            const TerritoryTown* t = search::ZoneSearch()->GetCountyTowns(2, n);
            if (i > 0 && i - 1 < n && U8(Big5ToString(t[i - 1].name)) == district) target = i;
        }
        ASSERT_GE(target, 0) << district;
        while (Sel() < target) Key(VK_RIGHT);
        Key(VK_RETURN);
        ASSERT_EQ(Page(), PAGE_ROADS);
        int r = 0;
        while (r < D().GetRoadCount() && Name(D().GetRoads()[r]) != road) ++r;
        ASSERT_LT(r, D().GetRoadCount()) << road;
        while (Sel() < r) Key(VK_DOWN);
        Key(VK_RETURN);
        ASSERT_EQ(Page(), PAGE_KEYPAD);
        auto type = [&](int v) {
            for (char c : std::to_string(v)) Key(BYTE(VK_NUMPAD0 + (c - '0')));
        };
        if (lane) type(lane);
        Key(VK_DOWN);
        if (alley) type(alley);
        Key(VK_DOWN);
        type(number);
        TapKey(CAddressSearchDlg::kSearchKey);
        if (purpose == 0) {
            ASSERT_EQ(Page(), PAGE_METHOD);
            TapItem(1);  // freeway first
            EXPECT_EQ(Finish(), IDOK);
            EXPECT_EQ(GetNaviState()->m_RouteMethod, 1);
        } else {
            EXPECT_EQ(EndAfterTimer(), IDOK);
        }
        const PlaceRecord& got = purpose == 1 ? GetNaviState()->m_Target : GetNaviState()->m_SecondPlace;
        CAddressDB db;
        uint8_t result[16];
        ASSERT_EQ(db.FindAddress(u"台北市", ce::FromUtf8(district).c_str(), ce::FromUtf8(road).c_str(), lane, alley,
                                 number, result),
                  0);
        const CAddressDB::Record& rec = db.GetRecords()[size_t(db.GetFoundIndex())];
        EXPECT_EQ(got.x, rec.x);
        EXPECT_EQ(got.y, rec.y);
        EXPECT_NE(Name(got).find(road), std::string::npos);
        *GetNaviState() = CNaviState();
    }
}
