// The frame of the search screens in a small dialog of its own (the county
// grid, a road list with stroke labels, the route method page), driven by
// taps and keys: paging at the ends, stroke jumps, the hit order where the
// grid meets the bar, a press released elsewhere, BACK through the stack,
// the three endings and what each leaves in the navigation state.
#include <cstring>

#include "search_fixture.h"

namespace {

using searchtest::B5;

using searchtest::Empty;

const CE_DLGTEMPLATE kTemplate = {9101, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};

// Stroke counts 0 0 1 3 3 4 4 4 5 5.
const char16_t* const kNames[] = {u"A路",   u"B路",   u"一路",   u"大路",   u"大同路",
                                  u"中山路", u"中正路", u"仁愛路", u"民生路", u"民權路"};

class FrameDlg : public CSearchDlg {
public:
    FrameDlg() : CSearchDlg(&kTemplate, nullptr) {
        for (const char16_t* n : kNames) names.push_back(B5(n));
    }
    void PaintPage() override {
        if (m_page == PAGE_COUNTY) DrawCountyGrid();
        if (m_page == PAGE_ROADS) DrawList([this](int i) { return names[size_t(i)].c_str(); }, true, false);
        if (m_page == PAGE_METHOD) DrawRouteMethods();
    }
    void OnChoose(int i) override {
        if (m_page == PAGE_COUNTY) {
            if (i == 21) return ShowNoData();  // a county without roads
            Forward(PAGE_ROADS, int(names.size()), search::kListPerPage);
        } else if (m_page == PAGE_ROADS) {
            PlaceRecord p;
            std::strncpy(p.name, names[size_t(i)].c_str(), sizeof p.name - 1);
            p.x = 12150000 + i;
            p.y = 2503000;
            if (m_purpose == 0) BeginRouteMethod(p);
            else if (m_purpose == 1) EndShowOnMap(p);
            else EndRoutePoint(p);
        } else if (m_page == PAGE_METHOD) {
            EndWithRouteMethod(i);
        }
    }
    bool IsPaged(int page) const override { return page == PAGE_COUNTY || page == PAGE_ROADS; }
    bool HasStrokeLabels(int page) const override { return page == PAGE_ROADS; }
    const char* ItemName(int /*page*/, int i) const override { return names[size_t(i)].c_str(); }

    std::vector<std::string> names;
};

using SearchFrame = searchtest::DialogFixture<FrameDlg>;

}  // namespace

TEST(StrokeCount, FirstCharacterAgainstTheTable) {
    struct Case {
        const char* text;
        int strokes;
    } cases[] = {{"", 0},         {"A", 0},         {"9", 0},         {"\xA4\x40", 1},  {"\xA4\x41", 1},
                 {"\xA4\x42", 2}, {"\xA4\x54", 3},  {"\xA4\xA4", 4},  {"\xC6\x7D", 30}, {"\xC6\x7E", 32},
                 {"\xF9\xD5", 32}, {"\xA3\xFE", 0}, {"\xA4", 0}};
    for (const Case& c : cases) EXPECT_EQ(GetStrokeCount(c.text), c.strokes) << c.text;
    EXPECT_EQ(GetStrokeCount(nullptr), 0);
    // No first character falls on index 31: its block is empty.
    for (unsigned k = 0xA440; k <= 0xF9FE; ++k) {
        const char t[3] = {char(k >> 8), char(k & 0xFF), 0};
        ASSERT_NE(GetStrokeCount(t), 31) << std::hex << k;
    }
    EXPECT_EQ(searchtest::U8(search::StrokeLabel(11)), "十一劃");
    EXPECT_EQ(searchtest::U8(search::StrokeLabel(20)), "廿劃");
    EXPECT_EQ(searchtest::U8(search::StrokeLabel(31)), "三一劃");
    EXPECT_EQ(searchtest::U8(search::StrokeIndexCaption(0)), "全部");
    EXPECT_EQ(searchtest::U8(search::StrokeLabel(0)), "英數");
    EXPECT_TRUE(search::MatchStroke("A", 0));
    EXPECT_FALSE(search::MatchStroke("A", 1));
    EXPECT_TRUE(search::MatchStroke("\xC6\x7E", 32));
}

// 22 counties on two pages of 15 and 7: DOWN from 3 lands on 15 (the last
// page takes no slot), UP from 18 on 3, and each end does nothing.
TEST_F(SearchFrame, GridPagingAtBothEnds) {
    Open(1);
    EXPECT_TRUE(Drew(u"基隆市"));
    EXPECT_FALSE(Drew(u"宜蘭縣"));
    EXPECT_FALSE(Empty(D().GetPageButtonRect(1)));  // UP and DOWN shown
    Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT});
    EXPECT_EQ(Sel(), 3);
    Key(VK_F10);  // previous at page 1: nothing
    EXPECT_EQ(Sel(), 3);
    EXPECT_EQ(PageNo(), 1);
    ClearLog();
    Down4();
    EXPECT_EQ(PageNo(), 2);
    EXPECT_EQ(Sel(), 15);
    EXPECT_TRUE(Drew(u"宜蘭縣"));
    Key(VK_F14);  // next at the last page: nothing
    EXPECT_EQ(Sel(), 15);
    Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT});
    EXPECT_EQ(Sel(), 18);
    Up4();
    EXPECT_EQ(PageNo(), 1);
    EXPECT_EQ(Sel(), 3);
    // A row down and up; the grid page follows the selection.
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), 8);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), 18);
    EXPECT_EQ(PageNo(), 2);
    Key(VK_DOWN);  // 23 lies past the list
    EXPECT_EQ(Sel(), 18);
    Key(VK_UP);
    EXPECT_EQ(Sel(), 13);
    EXPECT_EQ(PageNo(), 1);
    // Every handled key clicked; a key of no use is swallowed silently.
    const int clicks = Clicks();
    Key('A');
    EXPECT_EQ(Clicks(), clicks);
    EXPECT_TRUE(ui.Running());
    Key(VK_F9);
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuKey);
}

// The third grid row (y 120 .. 180) reaches 4 pixels into the bar (from
// y 176): a press there is BACK's; above the bar it is the cell's.
TEST_F(SearchFrame, PageButtonsAreHitBeforeTheGrid) {
    Open(1);
    Tap(48, 170);  // cell 10 (南投縣), above the bar
    EXPECT_EQ(Page(), PAGE_ROADS);
    Back4();
    EXPECT_EQ(Page(), PAGE_COUNTY);
    EXPECT_EQ(Sel(), 10);
    Tap(48, 178);  // inside cell 10 and BACK: BACK on the first page ends
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, 0);
}

TEST_F(SearchFrame, BackRefusedOnTheFirstPageWithoutLeave) {
    Open(1, 0);
    const int clicks = Clicks();
    Back4();
    Key(VK_F13);
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(Clicks(), clicks + 1);  // the refused tap is not even heard; the key is
    Map4();
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuBackToMap);
}

TEST_F(SearchFrame, ReleaseOutsideHighlightsWithoutActing) {
    Open(1);
    ui.Advance(50);
    ui.Press(48 + 96 * 2, 30);  // cell 2
    ui.Advance(50);
    ui.Release(48 + 96 * 3, 90);  // cell 8
    EXPECT_EQ(Sel(), 2);
    EXPECT_EQ(Page(), PAGE_COUNTY);
    EXPECT_GE(Count("MaskBitBlt IDI_BTN_SMALL96_D 192 0"), 1);
    // A page button pressed and released elsewhere does nothing either.
    ui.Advance(50);
    ui.Press(300, 205);
    ui.Advance(50);
    ui.Release(300, 100);
    EXPECT_EQ(PageNo(), 1);
    Key(VK_RETURN);
    EXPECT_EQ(Page(), PAGE_ROADS);
}

// Stroke labels on the rows, the stroke buttons and the arrows jump from
// group to group with the list page following, and stop at both ends.
TEST_F(SearchFrame, StrokeJumpsAndListPaging) {
    Open(1);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_ROADS);
    EXPECT_TRUE(Drew(u"英數"));
    EXPECT_TRUE(Drew(u"一劃"));
    EXPECT_TRUE(Drew(u"三劃"));
    const RECT lower = D().GetStrokeButtonRect(0), upper = D().GetStrokeButtonRect(1);
    EXPECT_EQ(lower.left, 380);
    EXPECT_EQ(lower.bottom, 171);
    EXPECT_EQ(upper.bottom, lower.top - 5);
    Key(VK_LEFT);  // backward from the first item: nothing
    EXPECT_EQ(Sel(), 0);
    TapRect(lower);
    EXPECT_EQ(Sel(), 2);
    Key(VK_RIGHT);
    EXPECT_EQ(Sel(), 3);
    TapRect(lower);
    EXPECT_EQ(Sel(), 5);
    EXPECT_EQ(PageNo(), 2);
    Key(VK_RIGHT);
    EXPECT_EQ(Sel(), 8);
    EXPECT_EQ(PageNo(), 3);
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), 9);
    Key(VK_RIGHT);  // the last group: nothing
    EXPECT_EQ(Sel(), 9);
    TapRect(upper);  // back to the last item of the group before
    EXPECT_EQ(Sel(), 7);
    EXPECT_EQ(PageNo(), 2);
    // UP takes its slot from the selection reached by the jumps: 7 is slot 3
    // of page 2, so page 1 selects 3.
    Up4();
    EXPECT_EQ(Sel(), 3);
    Key(VK_F14);
    EXPECT_EQ(Sel(), 7);
    Key(VK_F14);  // to the last page: its first item
    EXPECT_EQ(Sel(), 8);
    // BACK returns to the county grid with the county chosen highlighted.
    Back4();
    EXPECT_EQ(Page(), PAGE_COUNTY);
    EXPECT_EQ(Sel(), 0);
    EXPECT_EQ(D().GetStackDepth(), 0);
    Key(VK_F13);
    EXPECT_EQ(Finish(), IDCANCEL);
}

TEST_F(SearchFrame, NothingFoundKeepsThePage) {
    Open(1);
    Key(VK_F14);
    Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT});
    ASSERT_EQ(Sel(), 21);
    ClearLog();
    Key(VK_RETURN);
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_COUNTY);
    EXPECT_EQ(Sel(), 21);
    EXPECT_EQ(D().GetStackDepth(), 0);
    // The dialog answers again after the message.
    Key(VK_LEFT);
    EXPECT_EQ(Sel(), 20);
}

TEST_F(SearchFrame, ShowOnMapEnding) {
    Open(1);
    Key(VK_RETURN);
    Keys({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(Finish(), IDOK);
    CNaviState* s = GetNaviState();
    EXPECT_STREQ(s->m_Target.name, B5(u"一路").c_str());
    EXPECT_EQ(s->m_ShowPlace, 1);
    EXPECT_EQ(s->GetMode(), 2);
    EXPECT_EQ(g_pMapScreen->GetSelectedPlace().x, 12150002);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().x, 12150002);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().y, 2503000);
    EXPECT_EQ(s->m_SecondPlace.x, 0);
    EXPECT_EQ(app.m_MenuCommand, 0);
}

TEST_F(SearchFrame, RoutePointEnding) {
    Open(2);
    Key(VK_RETURN);
    TapItem(1);  // B路
    EXPECT_EQ(Finish(), IDOK);
    CNaviState* s = GetNaviState();
    EXPECT_STREQ(s->m_SecondPlace.name, B5(u"B路").c_str());
    EXPECT_EQ(s->m_SecondPlace.x, 12150001);
    EXPECT_EQ(s->m_ShowPlace, 0);
    EXPECT_EQ(s->m_PlanRequest, 0);
    EXPECT_EQ(s->GetMode(), 1);
}

TEST_F(SearchFrame, DestinationWithRouteMethodEnding) {
    Open(0);
    Key(VK_RETURN);
    Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});  // 中山路
    ClearLog();
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_METHOD);
    CNaviState* s = GetNaviState();
    EXPECT_STREQ(s->m_SecondPlace.name, B5(u"中山路").c_str());
    EXPECT_EQ(s->m_SecondPlace.x, 0);  // only the name until a method is chosen
    EXPECT_GE(Count("MaskBitBlt IDB_METHOD_SHORTDIST_D 9 5"), 1);
    EXPECT_GE(Count("MaskBitBlt IDB_METHOD_HIGHBUILT 166 62"), 1);
    EXPECT_TRUE(Empty(D().GetPageButtonRect(1)));  // BACK and MAP only
    EXPECT_GE(Count("MaskBitBlt IDB_BTN_PAGE_2_BACK 0 176"), 1);
    // BACK returns to the list, forward again, then method 3 by the arrows.
    Key(VK_F13);
    EXPECT_EQ(Page(), PAGE_ROADS);
    EXPECT_EQ(Sel(), 5);
    Key(VK_RETURN);
    Keys({VK_DOWN, VK_RIGHT, VK_LEFT});
    EXPECT_EQ(Sel(), 3);
    Key(VK_RETURN);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(s->m_SecondPlace.x, 12150005);
    EXPECT_EQ(s->m_SecondPlaceSet, 1);
    EXPECT_EQ(s->m_PlanRequest, 1);
    EXPECT_EQ(s->m_RouteMethod, 3);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuGoToPlace);
    EXPECT_EQ(s->m_ShowPlace, 0);
}
