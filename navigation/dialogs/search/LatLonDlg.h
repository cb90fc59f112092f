// The coordinates dialog: degrees, minutes and seconds of longitude and
// latitude typed on a keypad into six boxes, checked field by field and
// turned into a map position.
#pragma once

#include "SearchDlg.h"

class CLatLonDlg : public CSearchDlg {
public:
    enum {
        IDD = 184,
        IDC_LON_DEG = 1010,
        IDC_LON_MIN = 1042,
        IDC_LON_SEC = 1043,
        IDC_LAT_DEG = 1039,
        IDC_LAT_MIN = 1044,
        IDC_LAT_SEC = 1045,
        kFields = 6,
        kKeys = 15,
        kDeleteKey = 10,
        kCheckKey = 11,
        kCancelKey = 12,
        kPreviousKey = 13,
        kNextKey = 14,
    };

    explicit CLatLonDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

    // The position after IDOK: x the longitude, y the latitude, map units.
    POINT GetPosition() const { return m_position; }
    // One coordinate in map units, computed as the device does (single
    // precision after the first sum).
    static int ToMapUnits(int degrees, int minutes, int seconds);

    int GetField() const { return m_field; }
    int GetKey() const { return m_key; }
    HWND GetBox(int field) const;
    static RECT KeyRect(int k);

protected:
    void PaintPage() override {}
    void OnChoose(int) override {}
    bool IsPaged(int) const override { return false; }
    int FirstPage() const override { return PAGE_KEYPAD; }
    bool PaintsWithGdi(int) const override { return true; }
    void PaintGdiPage(CDC& dc) override;
    bool ShowsPageBar(int) const override { return false; }
    bool OnOwnKey(UINT vk) override;
    bool OnOwnPress(POINT p) override;
    bool OnOwnRelease(POINT p) override;

private:
    void OnKey(int key, bool byEnter);
    void Insert(WCHAR digit, bool advance);
    void Check();
    void Focus(int field);
    int KeyAt(POINT p) const;

    int m_field = 0;
    int m_key = 0;
    int m_pressedKey = -1;
    POINT m_position{0, 0};
    HFONT m_font = nullptr;
};
