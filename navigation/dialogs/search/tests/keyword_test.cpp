// The keyword search on the tiny map, driven by taps and keys: a county, a
// keyword typed on the Zhuyin or the English keyboard, the hits, and each
// ending; the keyword's bad forms; "更多".
#include <algorithm>
#include <cstring>

#include "KeywordDlg.h"
#include "ZoneSearch.h"
#include "search_fixture.h"

namespace {

using searchtest::B5;
using searchtest::U8;

// The button of the one-button pop-up.
constexpr int kPopupOkX = 235, kPopupOkY = 162;

class Keyword : public searchtest::SearchFixture {
protected:
    void Open(int purpose) {
        ui.Start([this, purpose] {
            CKeywordDlg d;
            dlg = &d;
            result = d.ShowModal(purpose, 1);
            dlg = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    CKeywordDlg& D() { return *dlg.load(); }
    int Page() { return D().GetPage(); }
    void TapItem(int k) { TapRect(D().GetItemRect(k)); }
    void TapKey(int key) {
        const softkbd::KeyRect& r =
            D().Keyboard().IsZhuyinMode() ? softkbd::kZhuyinKeys[size_t(key)] : softkbd::kEnglishKeys[size_t(key)];
        Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static int Z(char16_t sign) {
        for (int k = 0; k < 41; ++k)
            if (softkbd::kZhuyinSigns[k] == sign) return k;
        return 0;
    }
    // A syllable and its first tone, then the candidate `ch` (paging to it).
    void TypeZhuyin(const std::u16string& signs, char16_t ch) {
        for (char16_t s : signs) TapKey(Z(s));
        TapKey(softkbd::kZhuyinFirstToneSpace);
        const CString& c = D().Keyboard().Candidates();
        const int at = c.Find(ch);
        ASSERT_GE(at, 0) << "no " << U8(std::u16string(1, ch).c_str()) << " among " << U8(c);
        for (int p = 0; p < at / 6; ++p) TapKey(softkbd::kZhuyinPageForward);
        TapKey(softkbd::kZhuyinFirstCandidate + at % 6);
    }
    std::u16string Text() {
        WCHAR buf[128] = {};
        int n = ::GetWindowText(D().GetEdit(), buf, 128);
        return std::u16string(buf, size_t(std::max(n, 0)));
    }
    void SetText(const char16_t* t) {
        ::SendMessage(D().GetEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t));
        ui.Idle();
    }
    std::vector<std::string> Hits() {
        std::vector<std::string> v;
        for (int i = 0; i < D().GetResultCount(); ++i)
            v.push_back(U8(Big5ToString(D().GetResults()[i].name, sizeof D().GetResults()[i].name)));
        return v;
    }
    // The one-button pop-up's first line was drawn; its button closes it.
    bool Popup(const char16_t* line1) {
        ui.Idle();
        const bool shown = ui.TopWindow() != D().GetSafeHwnd() && Drew(line1);
        if (ui.TopWindow() != D().GetSafeHwnd()) Tap(kPopupOkX, kPopupOkY);
        return shown;
    }
    std::atomic<CKeywordDlg*> dlg{nullptr};
};

// 台北市, ㄓㄨㄥ 中 ㄕㄢ 山: 中山路 is found and shown on the map.
TEST_F(Keyword, ZhuyinKeywordFindsTheRoadAndShowsItOnTheMap) {
    Open(1);
    EXPECT_TRUE(Drew(u"全  省"));
    EXPECT_TRUE(Drew(u"台北市"));
    EXPECT_EQ(Count("MaskBitBlt IDB_BTN_PAGE_4_BACK"), 1);  // 23 counties: two pages
    TapItem(2);  // 台北市
    ASSERT_EQ(Page(), PAGE_KEYBOARD);
    EXPECT_EQ(D().GetCounty(), 2);
    EXPECT_TRUE(::IsWindowVisible(D().GetEdit()));
    EXPECT_EQ(ui.Focus(), D().GetEdit());
    TypeZhuyin(u"ㄓㄨㄥ", u'中');
    TypeZhuyin(u"ㄕㄢ", u'山');
    EXPECT_EQ(U8(Text().c_str()), "中山");
    // The keyboard's taps make no click on this page.
    EXPECT_EQ(Clicks(), 1);
    ClearLog();
    TapKey(softkbd::kZhuyinSearch);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_FALSE(::IsWindowVisible(D().GetEdit()));
    const auto hits = Hits();
    ASSERT_FALSE(hits.empty());
    for (const auto& h : hits) EXPECT_NE(h.find("中山"), std::string::npos) << h;
    EXPECT_EQ(hits[0].rfind("中山路", 0), 0u) << "roads come first";
    EXPECT_FALSE(D().IsMoreShown());
    EXPECT_TRUE(Drew(Big5ToString(D().GetResults()[0].name).GetString()));
    EXPECT_GE(Count("MaskBitBlt IDB_DATALISTBAR_440_D 20 5"), 1);
    const PlaceRecord chosen = D().GetResults()[0];
    TapItem(0);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    CNaviState* s = GetNaviState();
    EXPECT_EQ(std::string(s->m_Target.name), std::string(chosen.name));
    EXPECT_EQ(s->m_Target.x, chosen.x);
    EXPECT_EQ(s->m_ShowPlace, 1);
    EXPECT_EQ(s->GetMode(), 2);
    EXPECT_EQ(g_pMapScreen->GetMapCenter().x, chosen.x);
}

// The whole island, "101" on the English keyboard, the place as the route
// point with the third route method.
TEST_F(Keyword, EnglishKeywordGivesTheRoutePointAndItsMethod) {
    Open(2);
    TapItem(0);  // 全  省
    TapKey(softkbd::kZhuyinSwitch);
    ASSERT_FALSE(D().Keyboard().IsZhuyinMode());
    TapKey(0);  // 1
    TapKey(9);  // 0
    TapKey(0);
    EXPECT_EQ(Text(), u"101");
    TapKey(softkbd::kEnglishSearch);
    ASSERT_EQ(Page(), PAGE_RESULT);
    const auto hits = Hits();
    ASSERT_EQ(std::count(hits.begin(), hits.end(), "台北101購物中心"), 1) << hits.size();
    const int at = int(std::find(hits.begin(), hits.end(), "台北101購物中心") - hits.begin());
    // With at most four hits the bar has BACK and MAP only.
    if (D().GetResultCount() <= 4) {
        const RECT up = D().GetPageButtonRect(1);
        EXPECT_TRUE(IsRectEmpty(&up));
    }
    for (int i = 0; i < at; ++i) Key(VK_DOWN);
    const PlaceRecord chosen = D().GetResults()[at];
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_METHOD);
    EXPECT_EQ(std::string(GetNaviState()->m_SecondPlace.name), std::string(chosen.name));
    // The route method page: RIGHT stops at the fifth method.
    for (int i = 0; i < 6; ++i) Key(VK_RIGHT);
    EXPECT_EQ(D().GetSelection(), 4);
    Key(VK_F13);  // back to the hits, the chosen one highlighted
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_EQ(D().GetSelection(), at);
    Key(VK_RETURN);
    TapItem(2);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    CNaviState* s = GetNaviState();
    EXPECT_EQ(s->m_SecondPlace.x, chosen.x);
    EXPECT_EQ(s->m_RouteMethod, 2);
    EXPECT_EQ(s->m_SecondPlaceSet, 1);
    EXPECT_EQ(app.m_MenuCommand, 1);
}

// Keywords that cannot be searched: a message each, the page and the
// keyword stay, the keyboard goes on.
TEST_F(Keyword, BadKeywordsAreToldAndTheEntryStaysUsable) {
    const struct {
        const char16_t* keyword;
        const char16_t* line1;
    } cases[] = {
        {u"", u"請輸入至少一個關鍵字!"},
        {u"靶靶靶", u"查無資料"},
        {u"们", u"關鍵字含有無法查詢的字"},
        {u"中山中山中山中山中山中山中山中山中山中山中山中山中山中山中山", u"關鍵字太長"},
    };
    Open(1);
    TapItem(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.line1));
        SetText(c.keyword);
        ClearLog();
        TapKey(softkbd::kZhuyinSearch);
        EXPECT_TRUE(Popup(c.line1));
        EXPECT_EQ(Page(), PAGE_KEYBOARD);
        EXPECT_EQ(Text(), c.keyword);
        EXPECT_TRUE(ui.Running());
    }
    EXPECT_EQ(D().GetResultCount(), 0);
    // A syllable that makes no characters adds nothing; the box goes on.
    SetText(u"中");
    TapKey(Z(u'ㄈ'));
    TapKey(Z(u'ㄧ'));
    TapKey(Z(u'ˋ'));
    EXPECT_EQ(Text(), u"中");
    TapKey(softkbd::kZhuyinSearch);
    EXPECT_EQ(Page(), PAGE_RESULT);
}

// Back through every page: 16 -> 15 -> 23 -> 11 -> closed; leaving the
// keyboard empties the keyword, a new county opens it empty.
TEST_F(Keyword, BackWalksThePagesAndLeavingTheKeyboardEmptiesTheKeyword) {
    Open(2);
    Keys({VK_RIGHT, VK_DOWN});  // 台北縣 (3) ... 6
    EXPECT_EQ(D().GetSelection(), 6);
    Keys({VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT});
    EXPECT_EQ(D().GetSelection(), 2);
    Key(VK_RETURN);
    ASSERT_EQ(Page(), PAGE_KEYBOARD);
    SetText(u"中正");
    TapKey(softkbd::kZhuyinSearch);
    ASSERT_EQ(Page(), PAGE_RESULT);
    TapItem(0);
    ASSERT_EQ(Page(), PAGE_METHOD);
    Back2();
    ASSERT_EQ(Page(), PAGE_RESULT);
    Key(VK_F13);
    ASSERT_EQ(Page(), PAGE_KEYBOARD);
    EXPECT_EQ(Text(), u"中正");
    EXPECT_TRUE(::IsWindowVisible(D().GetEdit()));
    TapKey(softkbd::kZhuyinBack);
    ASSERT_EQ(Page(), PAGE_COUNTY);
    EXPECT_EQ(D().GetSelection(), 2);  // the county chosen before
    EXPECT_FALSE(::IsWindowVisible(D().GetEdit()));
    TapItem(5);
    ASSERT_EQ(Page(), PAGE_KEYBOARD);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(D().GetCounty(), 5);
    Key(VK_F13);
    Key(VK_F13);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
}

// The limit of the first search stops either search; "more" (the buffer's
// capacity) lists every hit once, roads first.
TEST_F(Keyword, EitherSearchStoppedMeansMoreAndMoreListsEveryHit) {
    CZoneSearch* zone = search::ZoneSearch();
    ASSERT_NE(zone, nullptr);
    const KeywordHits all = SearchKeyword(*zone, u"中正", 0, 0);
    std::vector<std::string> everything;
    int roads = 0;
    for (int i = 0; i < all.count; ++i) {
        everything.push_back(all.results[i].name);
        roads += all.results[i].kind == -1;
    }
    ASSERT_GT(all.count - roads, 2) << "the tiny set has several places named 中正";
    EXPECT_FALSE(all.limitStopped);
    EXPECT_FALSE(all.capacityStopped);
    // Roads within the limit, places beyond it: the place search stopped.
    const KeywordHits some = SearchKeyword(*zone, u"中正", 0, roads + 1);
    EXPECT_TRUE(some.limitStopped);
    EXPECT_EQ(some.count, roads + 2);

    Open(1);
    TapItem(0);
    SetText(u"中正");
    ui.Idle();
    // The dialog's own limit is 100; the tiny set stays below it.
    TapKey(softkbd::kZhuyinSearch);
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_FALSE(D().IsMoreShown());
    EXPECT_EQ(D().GetResultCount(), all.count);
    std::vector<std::string> listed;
    for (int i = 0; i < D().GetResultCount(); ++i) listed.push_back(D().GetResults()[i].name);
    EXPECT_EQ(listed, everything);
}

}  // namespace

namespace {

// On the demo map "路" is in far more than a hundred road names.
class KeywordDemo : public Keyword {
protected:
    std::string MapSet() const override { return SEARCH_DEMO_DIR; }
};

TEST_F(KeywordDemo, MoreThanAHundredRoadsShowTheMoreButtonWhichListsThemAll) {
    Open(1);
    TapItem(0);
    SetText(u"路");
    TapKey(softkbd::kZhuyinSearch);
    ASSERT_EQ(Page(), PAGE_RESULT);
    ASSERT_TRUE(D().IsMoreShown());
    const int first = D().GetResultCount();
    EXPECT_GE(first, 101);
    EXPECT_LE(first, 102);
    int roads = 0;
    for (int i = 0; i < first; ++i) roads += D().GetResults()[i].kind == -1;
    EXPECT_EQ(roads, 101);
    EXPECT_TRUE(Drew(u"搜尋"));
    EXPECT_TRUE(Drew(u"更多"));
    EXPECT_GE(Count("MaskBitBlt IDB_DATALISTBAR_D 20 5"), 1);  // the narrow bars beside the button
    Down4();
    Down4();
    EXPECT_EQ(D().GetPageNumber(PAGE_RESULT), 3);
    const int clicks = Clicks();
    TapRect(D().GetMoreRect());
    EXPECT_EQ(Clicks(), clicks);  // it acts on the press, without the click
    ASSERT_EQ(Page(), PAGE_RESULT);
    EXPECT_FALSE(D().IsMoreShown());
    EXPECT_GT(D().GetResultCount(), first);
    EXPECT_EQ(D().GetPageNumber(PAGE_RESULT), 1);
    EXPECT_EQ(D().GetSelection(), 0);
    // Every hit once, roads first.
    bool placeSeen = false;
    for (int i = 0; i < D().GetResultCount(); ++i) {
        const bool road = D().GetResults()[i].kind == -1;
        EXPECT_FALSE(road && placeSeen) << i;
        placeSeen = placeSeen || !road;
    }
}

}  // namespace
