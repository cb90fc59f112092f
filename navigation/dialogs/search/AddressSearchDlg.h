// The address search: county, township, road (by stroke count), then lane,
// alley and house number typed on a keypad; the address database gives the
// house's position, which is shown on the map, becomes a route point, or
// becomes the destination with a route method.
#pragma once

#include "SearchDlg.h"

class CAddressSearchDlg : public CSearchDlg {
public:
    enum {
        IDD = 272,
        IDC_LANE = 1010,
        IDC_ALLEY = 1012,
        IDC_NUMBER = 1098,
        IDC_ROAD = 1099,
        kCloseTimer = 555,
        kKeys = 12,
        kDeleteKey = 10,
        kSearchKey = 11,
    };

    explicit CAddressSearchDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;

    // The search of the keypad's "確定" (and Enter).
    void Search();

    const PlaceRecord& GetFoundPlace() const { return m_found; }
    const CString& GetFormattedAddress() const { return m_formatted; }
    int GetRoadCount() const { return m_roadCount; }
    const PlaceRecord* GetRoads() const { return m_roads; }
    bool KeypadHasFocus() const { return m_keypadFocus; }
    int GetFocusedBox() const { return m_box; }
    int GetKeypadKey() const { return m_key; }
    HWND GetBox(int i) const;
    static RECT KeyRect(int k);
    // A place's Big5 name from a text, cut to its field on a character.
    static void SetPlaceName(PlaceRecord& place, const CString& name);

protected:
    void PaintPage() override;
    void OnChoose(int index) override;
    bool IsPaged(int page) const override;
    bool HasStrokeLabels(int page) const override { return page == PAGE_ROADS; }
    const char* ItemName(int page, int index) const override;
    bool PaintsWithGdi(int page) const override { return page == PAGE_KEYPAD; }
    void PaintGdiPage(CDC& dc) override;
    void OnPageRestored(int left, int restored) override;
    bool OnOwnKey(UINT vk) override;
    bool OnOwnPress(POINT p) override;
    bool OnOwnRelease(POINT p) override;

private:
    void ShowBoxes(bool show);
    void FocusBox(int box);
    void OnKey(int key);
    void Insert(WCHAR digit);
    void DeleteBeforeCaret();
    void CaretToEnd();
    int KeyAt(POINT p) const;

    CEdit m_lane, m_alley, m_number, m_road;
    CString m_countyName, m_townName;
    int m_townIndex = 0;
    PlaceRecord* m_roads = nullptr;  // the zone search's, not owned
    int m_roadCount = 0;
    int m_roadIndex = 0;
    bool m_keypadFocus = false;
    int m_box = 0;  // 0 lane, 1 alley, 2 house number
    int m_key = 0;  // the highlighted key
    int m_pressedKey = -1;
    PlaceRecord m_found{};
    CString m_formatted;
};
