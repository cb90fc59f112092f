// The route points dialog with its real list box and buttons, over points
// and side menus held by the test.
#include <gtest/gtest.h>

#include "RoutePointsDlg.h"
#include "menu_fixture.h"

using namespace menutest;

namespace {

class RoutePointsTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        menu::SetServices(&fake);
    }
    void Open() {
        result = -5;
        ui.Start([this] {
            CRoutePointsDlg dlg(&fake.points);
            result = dlg.DoModal();
        });
        ASSERT_TRUE(ui.Running());
        dlg = ui.TopWindow();
    }
    std::vector<std::string> Entries() {
        HWND list = ::GetDlgItem(dlg, CRoutePointsDlg::IDC_POINTS);
        std::vector<std::string> out;
        int n = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            WCHAR buf[128] = {};
            ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            out.push_back(ce::ToUtf8(buf));
        }
        return out;
    }
    int Selected() {
        return static_cast<int>(::SendMessage(::GetDlgItem(dlg, CRoutePointsDlg::IDC_POINTS), LB_GETCURSEL, 0, 0));
    }
    void Button(int id) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(dlg, id), &r);
        Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Enter on the list acts on its entry a moment later.
    void Act() {
        Key(VK_RETURN);
        ui.Advance(1);
    }
    FakeServices fake;
    HWND dlg = nullptr;
    std::atomic<INT_PTR> result{-5};
};

}  // namespace

TEST_F(RoutePointsTest, PlanMovesTheLastWaypointIntoAnEmptyDestination) {
    fake.points.SetStart(Place(u"車子位置", 12150000, 2503000));
    fake.points.SetPoint(1, Place(u"桃園", 12130000, 2499000));
    fake.points.SetPoint(2, Place(u"新竹", 12097000, 2480000));
    Open();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"S:車子位置", "1:桃園", "2:新竹", "3:"}));
    EXPECT_EQ(Selected(), 0);
    Act();  // the start cannot be edited
    EXPECT_TRUE(fake.calls.empty());
    Button(CRoutePointsDlg::IDC_PLAN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Big5ToString(fake.points.GetPoint(3).name), CString(u"新竹"));
    EXPECT_FALSE(CRoutePoints::IsSet(fake.points.GetPoint(2)));
    EXPECT_EQ(GetNaviState()->m_PlanRequest, 1);
    EXPECT_EQ(GetNaviState()->m_Slot[0], -1);
}

TEST_F(RoutePointsTest, WithoutADestinationTheMessageShowsAndNothingIsPlanned) {
    fake.points.SetStart(Place(u"車子位置", 12150000, 2503000));
    Open();
    Button(CRoutePointsDlg::IDC_PLAN);
    EXPECT_TRUE(ui.Running());
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].text, u"請設定目的地....!");
    EXPECT_EQ(GetNaviState()->m_PlanRequest, 0);
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
}

// Arrow keys only select; Enter acts: a delete through the action menu, a
// new point through the place-source menu; cancel puts every point back.
TEST_F(RoutePointsTest, DeleteAndPickThenCancelPutsThePointsBack) {
    fake.points.SetStart(Place(u"車子位置", 12150000, 2503000));
    fake.points.SetDestination(Place(u"高雄", 12030000, 2263000));
    Open();
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);
    ui.Advance(5);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(Selected(), 3);
    fake.answer = IDOK;
    fake.action = 2;
    Act();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"action 0 0"}));
    EXPECT_EQ(Entries()[3], "3:");
    Key(VK_UP);
    Key(VK_UP);
    fake.placeSourceAnswer = IDOK;
    fake.picked = Place(u"台中", 12068000, 2414000);
    Act();
    EXPECT_EQ(Entries()[1], "1:台中");
    EXPECT_EQ(Selected(), 1);
    Button(CRoutePointsDlg::IDC_CANCEL_POINTS);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Big5ToString(fake.points.GetPoint(3).name), CString(u"高雄"));
    EXPECT_FALSE(CRoutePoints::IsSet(fake.points.GetPoint(1)));
}

// The return trip turns the points as edited round; twice gives the first
// order back, and cancel still restores the trip as it was.
TEST_F(RoutePointsTest, ReturnTripTwiceGivesTheFirstOrderBack) {
    fake.points.SetStart(Place(u"車子位置", 12150000, 2503000));
    fake.points.SetPoint(1, Place(u"桃園", 12130000, 2499000));
    fake.points.SetDestination(Place(u"高雄", 12030000, 2263000));
    Open();
    Button(CRoutePointsDlg::IDC_RETURN);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"S:高雄", "1:桃園", "2:", "3:車子位置"}));
    Button(CRoutePointsDlg::IDC_RETURN);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"S:車子位置", "1:桃園", "2:", "3:高雄"}));
    Button(CRoutePointsDlg::IDC_RETURN);
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(Big5ToString(fake.points.GetPoint(0).name), CString(u"車子位置"));
    EXPECT_EQ(Big5ToString(fake.points.GetPoint(3).name), CString(u"高雄"));
}
