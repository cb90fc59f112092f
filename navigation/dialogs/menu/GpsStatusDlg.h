// What the GPS receiver reports: date, time, position, course, speed and
// height, a signal bar per satellite and the sky view, drawn with GDI into
// an off-screen bitmap twice a second.
#pragma once

#include <vector>

#include "GpsFixRecord.h"
#include "MenuCommon.h"

class CGpsStatusDlg : public CDialog {
public:
    enum { IDD = 136, kTimerRepaint = 18, kSkyRadius = 51 };
    // Layout (screen pixels).
    static constexpr int kSkyX = 70, kSkyY = 172;
    static constexpr int kBarsLeft = 10, kBarsRight = 250, kBarsBase = 100;

    explicit CGpsStatusDlg(CWnd* parent = nullptr);
    ~CGpsStatusDlg() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    // Where a satellite stands in the sky view, elevation and azimuth
    // clamped into 0 .. 90 and 0 .. 359.
    static POINT SkyPoint(int elevation, int azimuth);
    // The texts of the last paint, in drawing order, and how many paints.
    std::vector<CString> GetTexts() const { return m_Texts; }
    int GetPaints() const { return m_Paints; }

private:
    void Draw(HDC dc, const GpsFixRecord& fix);
    void Text(HDC dc, const CString& text, int x, int y, int w, UINT format = 0);

    HDC m_MemDC = nullptr;
    HBITMAP m_MemBitmap = nullptr;
    HGDIOBJ m_OldBitmap = nullptr;
    HFONT m_Font = nullptr;
    float m_LastHeight = 0.0f;
    bool m_Pressed = false;
    std::vector<CString> m_Texts;
    int m_Paints = 0;
};
