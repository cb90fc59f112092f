// The nearby places search on the tiny and the demo map, driven by taps and
// keys: the class grid, the sub-class names, the list by distance with the
// distance shown as the straight line, the hand-back to the map with its
// posted command, and a search that finds nothing.
#include <cmath>
#include <cstring>

#include "PoiClassDlg.h"
#include "ZoneSearch.h"
#include "search_fixture.h"

namespace {

using searchtest::U8;

constexpr UINT kNaviCommand = WM_USER + 29;

// The main window the dialog posts its command to: on the dialog's own
// thread, as the program's is, noting the commands it receives.
class MainWindow : public CWnd {
public:
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
        if (msg != kNaviCommand) return FALSE;
        posted.push_back({wp, lp});
        *result = 0;
        return TRUE;
    }
    std::vector<std::pair<WPARAM, LPARAM>> posted;
};

class PoiClass : public searchtest::DialogFixture<CPoiClassDlg> {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        GetNaviState()->m_CrossRoadSearchActive = 1;
    }
    INT_PTR Run(CPoiClassDlg& d) override {
        MainWindow main;
        main.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &main;
        const INT_PTR r = d.ShowModal();
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&m);
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        posted_ = main.posted;
        return r;
    }
    // The commands the main window received, as (code, argument).
    std::vector<std::pair<WPARAM, LPARAM>> Posted() { return posted_; }
    // The map centre 1000 units south of a place of the tiny set.
    POINT Below(const char16_t* name) {
        int n = 0;
        PlaceRecord* r = search::ZoneSearch()->SearchPlacesNear(12150000, 2470000, -1, 99999999, 500, n, true);
        for (int i = 0; i < n; ++i)
            if (U8(Big5ToString(r[i].name)) == U8(name)) return POINT{r[i].x, r[i].y - 1000};
        ADD_FAILURE() << "no " << U8(name);
        return POINT{0, 0};
    }
    std::vector<std::string> Results() {
        std::vector<std::string> v;
        for (int i = 0; i < D().GetResultCount(); ++i) v.push_back(U8(Big5ToString(D().GetResults()[i].name)));
        return v;
    }
    std::vector<std::pair<WPARAM, LPARAM>> posted_;
};

}  // namespace

TEST(PoiClassDistance, MetresUpToOneKilometre) {
    EXPECT_EQ(searchtest::U8(CPoiClassDlg::DistanceText(0)), "0公尺");
    EXPECT_EQ(searchtest::U8(CPoiClassDlg::DistanceText(1000)), "1000公尺");
    EXPECT_EQ(searchtest::U8(CPoiClassDlg::DistanceText(1001)), "1.0公里");
    EXPECT_EQ(searchtest::U8(CPoiClassDlg::DistanceText(8960)), "9.0公里");
}

// The three pools of the tiny set around a centre 1000 units south of 甲:
// the search orders them by its estimate, each row shows its straight-line
// distance; the chosen one is shown on the map with the class as its kind.
TEST_F(PoiClass, PoolsByDistance) {
    const POINT centre = Below(u"甲泳池");
    g_pMapScreen->SetMapCenter(centre);
    Open();
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 0);
    EXPECT_EQ(Page(), PAGE_CLASS);
    EXPECT_GE(Count("MaskBitBlt IDB_CLASS_ALLPLACE_D 9 5"), 1);
    EXPECT_GE(Count("MaskBitBlt IDB_BACKGROUND1 0 0"), 1);
    TapItem(1);  // amusement: class 2, group 5
    ASSERT_EQ(Page(), PAGE_SUBCLASS);
    EXPECT_FALSE(Drew(u"全 部"));
    ClearLog();
    TapItem(0);  // class 50
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(D().GetSearchClass(), 50);
    EXPECT_EQ(Results(), (std::vector<std::string>{"甲泳池", "丙泳池", "乙泳池"}));
    EXPECT_EQ(D().DistanceOf(0), 1000);
    EXPECT_EQ(D().DistanceOf(1), 1019);  // sqrt(200² + 1000²), truncated
    EXPECT_EQ(D().DistanceOf(2), 1200);
    EXPECT_TRUE(Drew(u"1000公尺"));
    EXPECT_TRUE(Drew(u"1.0公里"));
    EXPECT_TRUE(Drew(u"1.2公里"));
    EXPECT_GE(Count("MaskBitBlt IDB_DATALISTBAR_440_D 20 5"), 1);
    const PlaceRecord third = D().GetResults()[2];
    TapItem(2);
    EXPECT_EQ(Finish(), IDOK);
    const CNaviState* s = GetNaviState();
    EXPECT_STREQ(s->m_Target.name, third.name);
    EXPECT_EQ(s->m_Target.kind, 2);  // the class value, not the place's code
    EXPECT_EQ(s->m_Target.x, third.x);
    EXPECT_EQ(s->m_ShowPlace, 1);
    EXPECT_EQ(s->GetMode(), 2);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().x, third.x);
    EXPECT_EQ(Posted(), (std::vector<std::pair<WPARAM, LPARAM>>{{5, 1}}));
}

// Petrol searches at once with class 70 and the cell number as the kind;
// traffic's first name searches 71; parking finds nothing near the pools.
TEST_F(PoiClass, CellsThatSearchAtOnceAndTraffic) {
    g_pMapScreen->SetMapCenter(Below(u"中正加油站"));
    Open();
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(D().GetSearchClass(), 70);
    EXPECT_EQ(Results(), (std::vector<std::string>{"中正加油站"}));
    EXPECT_EQ(D().GetStackDepth(), 1);
    Back2();
    ASSERT_EQ(Page(), PAGE_CLASS);
    EXPECT_EQ(Sel(), 3);
    // Down from 6 to 9 on the second page, then the traffic names.
    Keys({VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_EQ(Page(), PAGE_SUBCLASS);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(D().GetSearchClass(), 71);
    Key(VK_F13);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    EXPECT_EQ(D().GetSearchClass(), 73);
    if (Page() != PAGE_RESULT) {
        EXPECT_TRUE(NoData());
    }
    Key(VK_F13);
    if (Page() == PAGE_SUBCLASS) Key(VK_F13);
    ASSERT_EQ(Page(), PAGE_CLASS);
    Keys({VK_DOWN, VK_DOWN});  // the last row: Down does nothing
    EXPECT_EQ(Sel(), 9);
    Keys({VK_UP, VK_UP, VK_LEFT, VK_LEFT});
    EXPECT_EQ(Sel(), 1);
    Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN});  // parking: class 72
    EXPECT_EQ(D().GetSearchClass(), 72);
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_CLASS);
    Key(VK_RETURN);  // the cell answers again: the same message
    EXPECT_TRUE(NoData());
    Back4();  // twelve cells page: the four-button bar
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_TRUE(Posted().empty());
}

class PoiClassDemo : public PoiClass {
protected:
    std::string MapSet() const override { return SEARCH_DEMO_DIR; }
};

// Every place of the demo around 台北車站's neighbourhood, listed by the
// search's own order; the rows' distances are the straight lines.
TEST_F(PoiClassDemo, AllPlacesAroundTheCentre) {
    g_pMapScreen->SetMapCenter(POINT{12151700, 2504780});
    Open();
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(D().GetResultCount(), CPoiClassDlg::kMaxPlaces);
    const POINT c{12151700, 2504780};
    for (int i = 0; i < D().GetResultCount(); ++i) {
        const PlaceRecord& r = D().GetResults()[i];
        const double dx = r.x - c.x, dy = r.y - c.y;
        EXPECT_EQ(D().DistanceOf(i), int(std::sqrt(dx * dx + dy * dy)));
        EXPECT_LE(D().DistanceOf(i), CPoiClassDlg::kRadius * 1.2);
    }
    // Down through the list to its last page.
    for (int i = 0; i < 13; ++i) Key(VK_F14);
    EXPECT_EQ(D().GetPageNumber(PAGE_RESULT), 13);
    Key(VK_RETURN);
    EXPECT_EQ(Finish(), IDOK);
    EXPECT_EQ(GetNaviState()->m_Target.kind, 0);
    EXPECT_EQ(Posted().size(), 1u);
}
