// The coordinates dialog driven by taps and keys: the six boxes filled from
// the keypad with the focus moving on as each fills, the range checks in
// their order with their messages, deleting, and the conversion.
#include "LatLonDlg.h"
#include "MenuCommon.h"
#include "search_fixture.h"

namespace {

class LatLon : public searchtest::DialogFixture<CLatLonDlg> {
protected:
    INT_PTR Run(CLatLonDlg& d) override {
        const INT_PTR r = d.DoModal();
        position_ = d.GetPosition();
        return r;
    }
    std::string Text(int field) { return BoxText(D().GetBox(field)); }
    // The message on top: its two lines drawn, closed by Enter.
    bool Message(const char16_t* line1, const char16_t* line2) {
        ui.Idle();
        const bool both = Drew(line2);
        return DismissPopup(line1, Hwnd()) && both;
    }
    POINT position_{};
};

}  // namespace

TEST(LatLonConversion, SinglePrecisionAsTheDevice) {
    struct Case {
        int d, m, s, value;
    } cases[] = {// single precision: 122° 59′ 59″ is 12299972.2 in exact arithmetic
                 {121, 30, 0, 12150000}, {121, 33, 15, 12155417}, {25, 2, 0, 2503333},
                 {119, 0, 0, 11900000},  {122, 59, 59, 12299973}, {21, 0, 0, 2100000}};
    for (const Case& c : cases) EXPECT_EQ(CLatLonDlg::ToMapUnits(c.d, c.m, c.s), c.value) << c.d << " " << c.m;
}

// 121° 33′ 15″, 25° 2′ 0″ typed by taps: each full box hands the focus on,
// the last back to the first; "確定" ends with the position.
TEST_F(LatLon, TypedByTapsAndConverted) {
    Open();
    EXPECT_EQ(ui.Focus(), D().GetBox(0));
    TapDigits("121");
    EXPECT_EQ(D().GetField(), 1);
    EXPECT_EQ(ui.Focus(), D().GetBox(1));
    TapDigits("33");
    EXPECT_EQ(D().GetField(), 2);
    TapDigits("15252");
    EXPECT_EQ(D().GetField(), 4);  // one digit: the box is not full
    EXPECT_EQ(Text(3), "25");
    EXPECT_EQ(Text(4), "2");
    TapKey(CLatLonDlg::kNextKey);
    EXPECT_EQ(D().GetField(), 5);
    TapKey(CLatLonDlg::kNextKey);  // the last field: >> does nothing
    EXPECT_EQ(D().GetField(), 5);
    TapDigits("00");
    EXPECT_EQ(D().GetField(), 0);
    EXPECT_EQ(Text(0), "121");
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(position_.x, 12155417);
    EXPECT_EQ(position_.y, 2503333);
}

// The checks in order: longitude degrees 118, then with a valid longitude
// latitude degrees 20, then minutes 60; each message leaves the dialog open
// with the focus where it was.
TEST_F(LatLon, RangesInOrder) {
    Open();
    TapDigits("118");
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_TRUE(Message(u"[經度]中[度]的範圍", u"應在119-122之間"));
    EXPECT_EQ(D().GetField(), 1);
    EXPECT_EQ(ui.Focus(), D().GetBox(1));
    TapKey(CLatLonDlg::kPreviousKey);
    EXPECT_EQ(D().GetField(), 0);
    TapKey(CLatLonDlg::kDeleteKey);  // tapped: the whole field
    EXPECT_EQ(Text(0), "");
    TapDigits("123");
    ClearLog();
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_TRUE(Message(u"[經度]中[度]的範圍", u"應在119-122之間"));
    TapKey(CLatLonDlg::kPreviousKey);
    TapKey(CLatLonDlg::kDeleteKey);
    TapDigits("121");  // minutes and seconds empty: 0
    TapKey(CLatLonDlg::kNextKey);
    TapKey(CLatLonDlg::kNextKey);
    EXPECT_EQ(D().GetField(), 3);
    TapDigits("20");
    ClearLog();
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_TRUE(Message(u"[緯度]中[度]的範圍", u"應在21-26之間"));
    for (int i = 0; i < 4; ++i) TapKey(CLatLonDlg::kPreviousKey);
    TapKey(CLatLonDlg::kNextKey);
    TapKey(CLatLonDlg::kNextKey);
    TapKey(CLatLonDlg::kNextKey);
    TapKey(CLatLonDlg::kDeleteKey);
    TapDigits("2460");  // latitude 24, minutes 60
    ClearLog();
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_TRUE(Message(u"[緯度]中[分]的範圍", u"應在0-59之間"));
    EXPECT_TRUE(ui.Running());
    // Text another program put into a box is no number: the field's message.
    ::SendMessage(D().GetBox(4), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"30"));
    ::SendMessage(D().GetBox(5), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"3a"));
    ClearLog();
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_TRUE(Message(u"[緯度]中[秒]的範圍", u"應在0-59之間"));
    TapKey(CLatLonDlg::kCancelKey);
    EXPECT_EQ(Finish(), IDCANCEL);
}

// The keypad by keys: the highlight moves within its 15 keys, Enter on a
// digit stays in the field, Enter on "刪除" removes one character, the
// number pad types, F9 leaves to the menu.
TEST_F(LatLon, KeysOnTheKeypad) {
    Open();
    Key(VK_LEFT);  // at key 0: nothing
    EXPECT_EQ(D().GetKey(), 0);
    Keys({VK_RETURN, VK_RETURN, VK_RETURN, VK_RETURN});  // "1" four times: the box holds three
    EXPECT_EQ(Text(0), "111");
    EXPECT_EQ(D().GetField(), 0);
    Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT});
    EXPECT_EQ(D().GetKey(), 14);
    Key(VK_DOWN);  // no row below
    EXPECT_EQ(D().GetKey(), 14);
    Keys({VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT});
    EXPECT_EQ(D().GetKey(), CLatLonDlg::kDeleteKey);
    Key(VK_RETURN);
    EXPECT_EQ(Text(0), "11");
    Key(BYTE(VK_NUMPAD0 + 2));
    EXPECT_EQ(Text(0), "112");
    EXPECT_EQ(D().GetField(), 0);
    const int clicks = Clicks();
    Key('Q');
    EXPECT_EQ(Clicks(), clicks);
    Key(VK_F9);
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuKey);
}

// The main menu's services open the coordinates dialog and the address
// search: what the menu's coordinates entry hands back to the map.
TEST_F(LatLon, OpenedByTheMainMenu) {
    INT_PTR address = -5;
    POINT position{};
    ui.Start([&] {
        address = menu::Services()->AddressSearch(1, 1);
        result = menu::Services()->LatLon(position);
    });
    ASSERT_TRUE(ui.Running());
    EXPECT_TRUE(Drew(u"台北市"));  // the address search's county grid
    Key(VK_F13);
    EXPECT_EQ(address, IDCANCEL);
    TapDigits("121");
    TapDigits("30");
    TapDigits("00");
    TapDigits("25");
    TapKey(CLatLonDlg::kCheckKey);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(position.x, 12150000);
    EXPECT_EQ(position.y, 2500000);
}
