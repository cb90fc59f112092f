// The crossroads search on the tiny map and on the demo map, driven by taps
// and keys: county, township, stroke index, road, crossing; the stroke
// filter, BACK through every page, and the searches that find nothing.
#include <algorithm>
#include <cstring>

#include "CrossRoadDlg.h"
#include "ZoneSearch.h"
#include "search_fixture.h"

namespace {

using searchtest::B5;
using searchtest::U8;

class CrossRoad : public searchtest::DialogFixture<CCrossRoadDlg> {
protected:
    void Open() { DialogFixture::Open(2, 1); }
    std::vector<std::string> Roads() {
        std::vector<std::string> v;
        for (int i = 0; i < D().GetRoadCount(); ++i) v.push_back(U8(Big5ToString(D().GetRoads()[i].name)));
        return v;
    }
    std::vector<std::string> Crossings() {
        std::vector<std::string> v;
        for (int i = 0; i < D().GetCrossingCount(); ++i) v.push_back(U8(Big5ToString(D().GetCrossings()[i].name)));
        return v;
    }
};

}  // namespace

// 台北市, 中正區, 四劃: the roads whose first character has four strokes,
// in the zone search's order; 中山路's crossings; the first becomes the
// route point exactly as the zone search gave it.
TEST_F(CrossRoad, CrossingBecomesTheRoutePoint) {
    Open();
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 1);
    TapItem(1);  // 台北市
    ASSERT_EQ(Page(), PAGE_TOWN);
    EXPECT_TRUE(Drew(u"全 部"));
    EXPECT_TRUE(Drew(u"中正區"));
    TapItem(1);  // 中正區
    ASSERT_EQ(Page(), PAGE_STROKE);
    EXPECT_TRUE(Drew(u"全部"));
    EXPECT_TRUE(Drew(u"十四劃"));
    TapItem(4);  // 四劃
    ASSERT_EQ(Page(), PAGE_ROADS);
    EXPECT_EQ(Roads(), (std::vector<std::string>{"中山路", "中正路", "仁愛路"}));
    EXPECT_GE(Count("MaskBitBlt IDB_DATALISTBAR_440_D 20 5"), 1);
    ClearLog();
    Key(VK_RIGHT);  // the road list has no stroke jumps
    EXPECT_EQ(Sel(), 0);
    Key(VK_DOWN);
    EXPECT_FALSE(Drew(u"四劃"));  // nor stroke labels
    EXPECT_TRUE(Drew(u"中正路"));
    Key(VK_UP);
    ClearLog();
    TapItem(0);  // 中山路
    ASSERT_EQ(Page(), PAGE_RESULT);
    const auto crossings = Crossings();
    ASSERT_FALSE(crossings.empty());
    for (const auto& c : crossings) EXPECT_NE(c, "中山路");
    EXPECT_TRUE(Drew(crossings[0].c_str() == std::string("中正路") ? u"中正路" : u"仁愛路"));
    const PlaceRecord first = D().GetCrossings()[0];
    TapItem(0);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    const PlaceRecord& got = GetNaviState()->m_SecondPlace;
    EXPECT_EQ(std::memcmp(&got, &first, sizeof got), 0);
    EXPECT_GT(got.x, 0);
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 0);
    EXPECT_EQ(GetNaviState()->m_ShowPlace, 0);
}

// "全部" lists every road (also those no stroke lists); "三一劃" and "其他"
// find nothing in the tiny set and the page stays; the stroke page pages
// through its 33 buttons.
TEST_F(CrossRoad, StrokeIndexEdges) {
    Open();
    TapItem(1);
    TapItem(1);
    ASSERT_EQ(Page(), PAGE_STROKE);
    Down4();
    Down4();
    EXPECT_EQ(D().GetPageNumber(PAGE_STROKE), 3);
    EXPECT_TRUE(Drew(u"三一劃"));
    EXPECT_TRUE(Drew(u"其他"));
    TapItem(1);  // 三一劃
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_STROKE);
    EXPECT_EQ(Sel(), 31);
    ClearLog();
    Key(VK_RIGHT);
    Key(VK_RETURN);  // 其他
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_STROKE);
    Key(VK_F10);
    Key(VK_F10);
    EXPECT_EQ(Sel(), 2);  // slot 2 of page 3 is slot 2 of page 1
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_RETURN);  // 全部
    ASSERT_EQ(Page(), PAGE_ROADS);
    const auto all = Roads();
    EXPECT_EQ(all.size(), 9u);
    EXPECT_NE(std::find(all.begin(), all.end(), "一般道路"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "縣道106"), all.end());
    // The list of nine has three pages; paging reaches the last.
    Down4();
    Down4();
    EXPECT_EQ(Sel(), 8);
    Key(VK_F14);
    EXPECT_EQ(Sel(), 8);
}

// BACK from each page returns to the one before with its selection.
TEST_F(CrossRoad, BackThroughEveryPage) {
    Open();
    Keys({VK_RIGHT, VK_RETURN});  // 台北市
    Keys({VK_RIGHT, VK_RETURN});  // 中正區
    Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN});  // 四劃
    Keys({VK_DOWN, VK_RETURN});                                 // 中正路
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(D().GetStackDepth(), 4);
    Back2();  // a short list: BACK and MAP only
    EXPECT_EQ(Page(), PAGE_ROADS);
    EXPECT_EQ(Sel(), 1);
    Key(VK_F13);
    EXPECT_EQ(Page(), PAGE_STROKE);
    EXPECT_EQ(Sel(), 4);
    Key(VK_F13);
    EXPECT_EQ(Page(), PAGE_TOWN);
    EXPECT_EQ(Sel(), 1);
    Back2();
    EXPECT_EQ(Page(), PAGE_COUNTY);
    EXPECT_EQ(Sel(), 1);
    Back4();
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(GetNaviState()->m_SecondPlace.x, 0);
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 0);
}

// A whole county lists its roads with their district, and a county the
// territory file holds no towns for still offers "全 部".
TEST_F(CrossRoad, WholeCountyAndEmptyCounty) {
    Open();
    Keys({VK_RIGHT, VK_RIGHT, VK_RETURN});  // 台北縣
    Keys({VK_RETURN, VK_RETURN});           // 全 部, 全部
    ASSERT_EQ(Page(), PAGE_ROADS);
    for (const auto& r : Roads()) EXPECT_NE(r.find("】"), std::string::npos) << r;
    Keys({VK_F13, VK_F13, VK_F13});
    ASSERT_EQ(Page(), PAGE_COUNTY);
    Keys({VK_RIGHT, VK_RIGHT, VK_RETURN});  // 新竹市: no towns
    ASSERT_EQ(Page(), PAGE_TOWN);
    EXPECT_EQ(D().GetItemCount(PAGE_TOWN), 1);
    Keys({VK_RETURN, VK_RETURN});  // 全 部, 全部
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_STROKE);
    Map4();
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuBackToMap);
}

class CrossRoadDemo : public CrossRoad {
protected:
    std::string MapSet() const override { return SEARCH_DEMO_DIR; }
};

// A real crossing of the demo streets: the first road of 台北市's first
// district with a crossing, reached through the pages by keys.
TEST_F(CrossRoadDemo, FindsARealCrossing) {
    Open();
    Keys({VK_RIGHT, VK_RETURN, VK_RIGHT, VK_RETURN, VK_RETURN});  // 台北市, its first district, 全部
    ASSERT_EQ(Page(), PAGE_ROADS);
    ASSERT_GT(D().GetRoadCount(), 4);
    // The first road that has a crossing, by the zone search itself.
    int road = -1;
    for (int i = 0; i < D().GetRoadCount() && road < 0; ++i) {
        int n = 0;
        search::ZoneSearch()->FindRoadCrossings(D().GetRoads()[i], n);
        if (n > 0) road = i;
    }
    ASSERT_GE(road, 0);
    for (int i = 0; i < road; ++i) Key(VK_DOWN);
    EXPECT_EQ(D().GetPageNumber(PAGE_ROADS), road / 4 + 1);
    const std::string roadName = Roads()[size_t(road)];
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    const PlaceRecord crossing = D().GetCrossings()[0];
    Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::memcmp(&GetNaviState()->m_SecondPlace, &crossing, sizeof crossing), 0);
    // The crossing lies on the road: a link of the crossing road meets it there.
    EXPECT_GT(crossing.x, 11900000);
    EXPECT_NE(U8(Big5ToString(crossing.name)), roadName);
}
