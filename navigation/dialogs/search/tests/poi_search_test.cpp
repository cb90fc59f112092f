// The place search by county and class on the tiny and the demo map, driven
// by taps and keys: the class grid's two pages, the sub-class grid with
// "全 部", the cells that search at once, the result list, and the searches
// that find nothing.
#include <algorithm>
#include <cstring>

#include "PoiSearchDlg.h"
#include "ZoneSearch.h"
#include "search_fixture.h"

namespace {

using searchtest::Empty;
using searchtest::U8;

class PoiSearch : public searchtest::DialogFixture<CPoiSearchDlg> {
protected:
    void Open() {
        GetNaviState()->m_CrossRoadSearchActive = 1;  // left over by a crossroads search
        DialogFixture::Open(2, 1);
    }
    std::vector<std::string> Results() {
        std::vector<std::string> v;
        for (int i = 0; i < D().GetResultCount(); ++i) v.push_back(U8(Big5ToString(D().GetResults()[i].name)));
        return v;
    }
    // 台北市, 中正區: the class grid.
    void ToClassGrid() {
        TapItem(1);
        TapItem(1);
        ASSERT_EQ(Page(), PAGE_CLASS);
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(PoiSearch, RestaurantThroughItsSubclasses) {
    Open();
    EXPECT_EQ(GetNaviState()->m_CrossRoadSearchActive, 0);
    ToClassGrid();
    EXPECT_GE(Count("MaskBitBlt IDB_BACKGROUND1 0 0"), 1);
    EXPECT_GE(Count("MaskBitBlt IDB_CLASS_STREET_D 9 5"), 1);
    EXPECT_GE(Count("MaskBitBlt IDB_CLASS_RESTAURANT 323 5"), 1);
    ClearLog();
    TapItem(2);  // restaurants
    ASSERT_EQ(Page(), PAGE_SUBCLASS);
    EXPECT_GE(Count("MaskBitBlt IDB_BACKGROUND 0 0"), 1);
    EXPECT_TRUE(Drew(u"全 部"));
    EXPECT_GT(D().GetSubclassCount(), 2);
    EXPECT_TRUE(Empty(D().GetPageButtonRect(1)));  // one page, BACK and MAP
    // The first sub-class (sub-kind 0) holds both restaurants of the town;
    // "全 部" (every sub-kind) the same.
    Key(VK_RIGHT);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(Results(), (Names{"中正餐廳", "阿美小吃"}));
    Key(VK_F13);
    EXPECT_EQ(Page(), PAGE_SUBCLASS);
    EXPECT_EQ(Sel(), 1);
    Key(VK_LEFT);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(Results(), (Names{"中正餐廳", "阿美小吃"}));
    const PlaceRecord second = D().GetResults()[1];
    TapItem(1);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::memcmp(&GetNaviState()->m_SecondPlace, &second, sizeof second), 0);
    EXPECT_EQ(second.kind, 6001);
}

// Petrol searches at once; parking finds nothing in 中正區; the street cell
// lists the town's roads.
TEST_F(PoiSearch, CellsThatSearchAtOnce) {
    Open();
    ToClassGrid();
    TapItem(3);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(Results(), (Names{"中正加油站"}));
    EXPECT_EQ(D().GetStackDepth(), 3);
    Back2();
    EXPECT_EQ(Page(), PAGE_CLASS);
    EXPECT_EQ(Sel(), 3);
    ClearLog();
    TapItem(4);
    EXPECT_TRUE(NoData());
    EXPECT_EQ(Page(), PAGE_CLASS);
    EXPECT_EQ(Sel(), 4);
    TapItem(0);
    ASSERT_EQ(Page(), PAGE_RESULT);
    const Names roads = Results();
    EXPECT_GT(roads.size(), 4u);
    EXPECT_NE(std::find(roads.begin(), roads.end(), "中山路"), roads.end());
    EXPECT_FALSE(Empty(D().GetPageButtonRect(2)));  // a long list pages
    Map4();
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_MenuCommand, search::kMenuBackToMap);
}

// The class grid's second page holds cells 9 .. 11; Down from 6 reaches 9.
// The traffic class's first name is sub-kind 1 (stations), not 0 (petrol).
TEST_F(PoiSearch, SecondClassPageAndTraffic) {
    Open();
    ToClassGrid();
    Keys({VK_DOWN, VK_DOWN});
    EXPECT_EQ(Sel(), 6);
    ClearLog();
    Key(VK_DOWN);
    EXPECT_EQ(Sel(), 9);
    EXPECT_EQ(D().GetPageNumber(PAGE_CLASS), 2);
    EXPECT_GE(Count("MaskBitBlt IDB_CLASS_TRAFFIC_D 9 5"), 1);
    EXPECT_GE(Count("MaskBitBlt IDB_CLASS_OTHER 323 5"), 1);
    Key(VK_DOWN);  // nothing below
    EXPECT_EQ(Sel(), 9);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_SUBCLASS);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(Results(), (Names{"台北車站", "台北高鐵站"}));
    // "全 部" of traffic leaves out petrol and parking, which have cells.
    Key(VK_F13);
    Keys({VK_LEFT, VK_RETURN});
    const Names all = Results();
    EXPECT_EQ(std::find(all.begin(), all.end(), "中正加油站"), all.end());
}

class PoiSearchDemo : public PoiSearch {
protected:
    std::string MapSet() const override { return SEARCH_DEMO_DIR; }
};

// Every class of the demo's 台北市 (all townships): each cell lists places
// of its own kind ("全 部" where a sub-class grid comes first), ending in a
// route point.
TEST_F(PoiSearchDemo, EveryClassListsItsPlaces) {
    Open();
    Keys({VK_RIGHT, VK_RETURN, VK_RETURN});  // 台北市, 全 部
    ASSERT_EQ(Page(), PAGE_CLASS);
    for (int cell = 0; cell < search::kClassCells; ++cell) {
        SCOPED_TRACE(cell);
        while (Sel() < cell) Key(VK_RIGHT);
        Key(VK_RETURN);
        if (Page() == PAGE_SUBCLASS) Key(VK_RETURN);
        if (Page() != PAGE_RESULT) {
            ADD_FAILURE() << "no places";
            NoData();
            continue;
        }
        const int kind = cell == 0 ? -1 : cell == 3 || cell == 4 ? 7 : search::KindOfClass(search::ClassCode(cell));
        for (int i = 0; i < D().GetResultCount(); ++i) {
            const int code = D().GetResults()[i].kind;
            if (cell == 0) {
                EXPECT_EQ(code, -1);
            } else {
                EXPECT_EQ(code / 1000, kind) << code;
            }
            if (cell == 3) {
                EXPECT_EQ(code / 100, 70);
            }
            if (cell == 4) {
                EXPECT_EQ(code / 100, 72);
            }
        }
        Key(VK_F13);
        if (Page() == PAGE_SUBCLASS) Key(VK_F13);
        ASSERT_EQ(Page(), PAGE_CLASS);
        ASSERT_EQ(Sel(), cell);
    }
    Keys({VK_RETURN, VK_RETURN});  // 其他, 全 部
    ASSERT_EQ(Page(), PAGE_RESULT);
    Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_GT(GetNaviState()->m_SecondPlace.x, 0);
}
