// The keyword search: the whole island or one county, a keyword typed on the
// Zhuyin or English keyboard or written on the handwriting pad, then the road
// and place names that hold it, and the chosen one shown on the map (purpose
// 1) or taken as the route point with a route method (purpose 2).
//
// Opened in one call: CKeywordDlg(parent).ShowModal(purpose, 1).
#pragma once

#include "SearchDlg.h"
#include "SoftKeyboard.h"

class CZoneSearch;

// What one keyword search found: road names first, place names after them.
struct KeywordHits {
    PlaceRecord* results = nullptr;  // the zone search's, not owned
    int count = 0;
    bool limitStopped = false;     // a search stopped at the limit: there is more
    bool capacityStopped = false;  // the result buffer is full
};
// The two searches of the dialog (also what the benchmark times). limit 0
// searches up to the buffer's capacity.
KeywordHits SearchKeyword(CZoneSearch& zone, const WCHAR* keyword, int county, int limit);

class CKeywordDlg : public CSearchDlg, public ISoftKeyboardHost {
public:
    enum { IDD = 134, IDC_KEYWORD = 1012, IDC_SEARCH = 1046, IDC_END = 1048 };
    static constexpr int kCountyChoices = 23;  // the whole island and 22 counties and cities
    static constexpr int kFirstLimit = 100;

    explicit CKeywordDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    // Enter and Escape of the dialog manager end nothing.
    void OnOK() override {}
    void OnCancel() override {}

    // The search key (and button 1046).
    void OnSearch();

    // What the screen holds, for the tests.
    int GetCounty() const { return m_keywordCounty; }
    int GetResultCount() const { return m_resultCount; }
    bool IsMoreShown() const { return m_moreShown != 0; }
    RECT GetMoreRect() const { return m_moreRect; }
    const PlaceRecord* GetResults() const { return m_results; }
    CSoftKeyboard& Keyboard() { return m_keyboard; }
    HWND GetEdit() const { return m_edit.GetSafeHwnd(); }

protected:
    void PaintPage() override;
    void OnChoose(int index) override;
    bool IsPaged(int page) const override { return page == PAGE_COUNTY || page == PAGE_RESULT; }
    void OnPageRestored(int left, int restored) override;
    bool OnOwnKey(UINT vk) override;
    bool OnOwnPress(POINT p) override;
    bool OnOwnRelease(POINT p) override;

    void OnKeyboardBack() override { Back(); }
    void OnKeyboardSearch() override { OnSearch(); }
    void OnKeyboardPadCancelled() override { m_busy = 0; }

private:
    void ShowKeyboardPage();
    void Search(int limit);
    void DrawResults();
    void Popup(const WCHAR* line1, const WCHAR* line2);
    CString ShortenToBar(const CString& name, int barWidth);

    CEdit m_edit;
    CFont m_keywordFont;
    CSoftKeyboard m_keyboard;
    int m_keywordCounty = 0;
    PlaceRecord* m_results = nullptr;  // the zone search's, never freed here
    int m_resultCount = 0;             // -1 after an empty keyword
    uint8_t m_moreShown = 0;
    RECT m_moreRect{};
    uint8_t m_busy = 0;
};
