/*
 * Shows the receiver's latest fix on a full-screen page that closes on a tap or a key.
 * OnInitDialog builds the memory bitmap and font once and starts the timer, whose ticks just
 * invalidate the window. OnPaint then copies the background into the bitmap, takes one copy of the
 * fix, has Draw lay everything over it and copies the result to the screen, so no half-drawn page
 * is seen. Both ways of closing stop the timer first.
 */
#include "GpsStatusDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GpsReceiver.h"
#include "NaviMainDlg.h"
#include "skinpack.h"

namespace {

const CE_DLGTEMPLATE kTemplate = {CGpsStatusDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};
constexpr COLORREF kUsed = RGB(0, 200, 0), kInView = RGB(128, 128, 128), kGrid = 0xC0C0C0, kWhite = 0xFFFFFF;

// Degrees, minutes and seconds of a position in 1/100,000 degree, each
// part truncated.
void Dms(int32_t v, int& d, int& m, int& s) {
    // Negative positions are shown as zero. For example 12151234 gives 121 degrees; the rest,
    // 51234, times 60 is 3074040, so 30 minutes, and the remaining 74040 times 60 gives 44
    // seconds.
    if (v < 0) v = 0;
    d = v / 100000;
    int64_t rest = v % 100000;
    m = static_cast<int>(rest * 60 / 100000);
    s = static_cast<int>(rest * 60 % 100000 * 60 / 100000);
}

bool InUse(const GpsFixRecord& fix, int prn) {
    // Scans the whole array without stopping at a zero entry. Draw asks only about numbers above
    // zero, so an empty slot cannot match.
    for (int i = 0; i < GPS_USED_PRNS; ++i)
        if (fix.prnUsed[i] == prn) return true;
    return false;
}

}  // namespace

CGpsStatusDlg::CGpsStatusDlg(CWnd* parent) : CDialog(&kTemplate, parent) {}

CGpsStatusDlg::~CGpsStatusDlg() {
    if (m_MemDC) {
        // GDI does not delete a bitmap that is still selected into a device context, so the
        // original one goes back in before the context and then the bitmap are deleted.
        SelectObject(m_MemDC, m_OldBitmap);
        DeleteDC(m_MemDC);
    }
    if (m_MemBitmap) DeleteObject(m_MemBitmap);
    if (m_Font) DeleteObject(m_Font);
}

BOOL CGpsStatusDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int w = menu::ScreenWidth(), h = menu::ScreenHeight();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, w, h, SWP_SHOWWINDOW);
    // The bitmap, its context and the font are made once and kept until the destructor, so a
    // second initialisation reuses them.
    if (!m_MemDC) {
        HDC dc = ::GetDC(m_hWnd);
        m_MemDC = CreateCompatibleDC(dc);
        // Made compatible with the window's context, not with m_MemDC: a new memory context holds
        // a monochrome bitmap, and one compatible with it would have no colours.
        m_MemBitmap = CreateCompatibleBitmap(dc, w, h);
        m_OldBitmap = SelectObject(m_MemDC, m_MemBitmap);
        ::ReleaseDC(m_hWnd, dc);
        LOGFONT lf{};
        lf.lfHeight = 16;
        lf.lfWeight = 400;
        std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
        m_Font = CreateFontIndirect(&lf);
    }
    SetTimer(kTimerRepaint, 500);
    ::SetFocus(m_hWnd);
    return TRUE;
}

void CGpsStatusDlg::OnTimer(UINT_PTR id) {
    if (id == kTimerRepaint) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    else CDialog::OnTimer(id);
}

POINT CGpsStatusDlg::SkyPoint(int elevation, int azimuth) {
    // The zenith is the centre and the horizon the rim, with azimuth running clockwise from north
    // at the top. Elevation 30 and azimuth 90 give r = 60 * 51 / 90 = 34, so the point is 34
    // pixels right of the centre, at (104, 172).
    elevation = std::clamp(elevation, 0, 90);
    azimuth = std::clamp(azimuth, 0, 359);
    int r = std::min((90 - elevation) * kSkyRadius / 90, static_cast<int>(kSkyRadius));
    double a = azimuth * 3.14159265358979 / 180.0;
    return POINT{kSkyX + static_cast<int>(std::lround(r * std::sin(a))), kSkyY - static_cast<int>(std::lround(r * std::cos(a)))};
}

void CGpsStatusDlg::Text(HDC dc, const CString& text, int x, int y, int w, UINT format) {
    RECT r{x, y, x + w, y + 18};
    DrawText(dc, text.GetString(), -1, &r, format);
    m_Texts.push_back(text);
}

void CGpsStatusDlg::Draw(HDC dc, const GpsFixRecord& fix) {
    m_Texts.clear();
    HGDIOBJ oldFont = SelectObject(dc, m_Font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kWhite);
    HPEN grid = CreatePen(PS_SOLID, 1, kGrid), white = CreatePen(PS_SOLID, 1, kWhite);
    HGDIOBJ oldPen = SelectObject(dc, grid);
    // The hollow brush keeps Ellipse from painting over the background inside the sky circle.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));

    // The satellites drawn: at most the record's slots, each with a number.
    const int n = std::clamp(static_cast<int>(fix.satsInView), 0, GPS_SAT_SLOTS);
    // Holds slot numbers of the record, not satellite numbers. Skipped slots leave no gap between
    // the bars, and the sky view below uses the same list.
    std::vector<int> sats;
    for (int i = 0; i < n; ++i)
        if (fix.satPrn[i] > 0) sats.push_back(i);

    // Signal bars over four grid lines 20 pixels apart (0, 20, 40, 60 dB).
    for (int k = 0; k < 4; ++k) {
        MoveToEx(dc, kBarsLeft, kBarsBase - 20 * k, nullptr);
        LineTo(dc, kBarsRight, kBarsBase - 20 * k);
    }
    // Up to 12 satellites share a fixed pitch of 240 / 12 = 20 pixels with bars 16 wide; a greater
    // number narrows the pitch so that all still fit.
    const int slots = std::max(12, static_cast<int>(sats.size()));
    const int pitch = (kBarsRight - kBarsLeft) / slots, width = std::max(2, pitch - 4);
    for (size_t j = 0; j < sats.size(); ++j) {
        int i = sats[j];
        // One pixel stands for one dB, so the limit of 60 ends a bar exactly on the top grid line.
        // At zero there is no bar, but the number is still written.
        int snr = std::clamp(static_cast<int>(fix.satSnr[i]), 0, 60);
        int x = kBarsLeft + static_cast<int>(j) * pitch + 2;
        if (snr > 0) {
            HBRUSH b = CreateSolidBrush(InUse(fix, fix.satPrn[i]) ? kUsed : kInView);
            RECT bar{x, kBarsBase - snr, x + width, kBarsBase};
            FillRect(dc, &bar, b);
            DeleteObject(b);
        }
        CString label;
        label.Format(u"%d", fix.satPrn[i]);
        Text(dc, label, x - 4, kBarsBase + 2, width + 8, DT_CENTER);
    }

    // The text panel.
    int dd = std::max(0, fix.date) / 10000, mo = std::max(0, fix.date) / 100 % 100, yy = std::max(0, fix.date) % 100;
    // The time is packed as hhmmss and the date, in the same way, as ddmmyy: 134502 splits into
    // 13, 45 and 02. Negative values count as zero.
    int hh = std::max(0, fix.time) / 10000, mi = std::max(0, fix.time) / 100 % 100, ss = std::max(0, fix.time) % 100;
    int ld, lm, ls, bd, bm, bs;
    Dms(fix.x, ld, lm, ls);
    Dms(fix.y, bd, bm, bs);
    CString v[5];
    v[0].Format(u"%02d/%02d/%02d", dd, mo, yy);
    v[1].Format(u"%02d:%02d:%02d", hh, mi, ss);
    v[2].Format(u"E %3d°%02d'%02d\"", ld, lm, ls);
    v[3].Format(u"N %3d°%02d'%02d\"", bd, bm, bs);
    v[4].Format(u"%3.1f°", fix.course < 0 ? 0.0 : static_cast<double>(fix.course));
    static const WCHAR* const kLabels[] = {u" 日期:", u" 時間:", u" 經度:", u" 緯度:", u" 角度:"};
    for (int k = 0; k < 5; ++k) {
        Text(dc, kLabels[k], 262, 8 + 20 * k, 60);
        Text(dc, v[k], 322, 8 + 20 * k, 150);
    }

    // The sky view.
    SelectObject(dc, white);
    // Ellipse leaves out the right and bottom edges of its box; the extra pixel keeps the circle
    // centred on the cross.
    Ellipse(dc, kSkyX - kSkyRadius, kSkyY - kSkyRadius, kSkyX + kSkyRadius + 1, kSkyY + kSkyRadius + 1);
    SelectObject(dc, grid);
    MoveToEx(dc, kSkyX - kSkyRadius, kSkyY, nullptr);
    LineTo(dc, kSkyX + kSkyRadius, kSkyY);
    MoveToEx(dc, kSkyX, kSkyY - kSkyRadius, nullptr);
    LineTo(dc, kSkyX, kSkyY + kSkyRadius);
    Text(dc, u"N", kSkyX - 8, kSkyY - kSkyRadius - 17, 16, DT_CENTER);
    Text(dc, u"S", kSkyX - 8, kSkyY + kSkyRadius - 1, 16, DT_CENTER);
    Text(dc, u"E", kSkyX + kSkyRadius + 2, kSkyY - 9, 16);
    Text(dc, u"W", kSkyX - kSkyRadius - 16, kSkyY - 9, 16);
    for (int i : sats) {
        POINT p = SkyPoint(fix.satElevation[i], fix.satAzimuth[i]);
        HBRUSH b = CreateSolidBrush(InUse(fix, fix.satPrn[i]) ? kUsed : kInView);
        // FillRect also leaves out the right and bottom edges, so this is a 7 by 7 square with p
        // in the middle.
        RECT dot{p.x - 3, p.y - 3, p.x + 4, p.y + 4};
        FillRect(dc, &dot, b);
        DeleteObject(b);
        CString label;
        label.Format(u"%d", fix.satPrn[i]);
        Text(dc, label, p.x + 4, p.y - 8, 24);
    }

    // Speed and height; the height of the last fix that had one.
    if (fix.ggaSeen && fix.quality > 0) m_LastHeight = fix.altitude;
    CString speed, height;
    speed.Format(u"速度: %d km/h", fix.speed > 0 ? GpsSpeedKmh(fix) : 0);
    height.Format(u"高度: %4.1f m", static_cast<double>(m_LastHeight));
    Text(dc, speed, 262, 130, 210);
    Text(dc, height, 262, 152, 210);

    // The pens can be deleted only after the old objects are selected back into the context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(grid);
    DeleteObject(white);
}

void CGpsStatusDlg::OnPaint() {
    // Constructing the paint context validates the window; without it WM_PAINT would keep coming.
    CPaintDC paint(this);
    int w = menu::ScreenWidth(), h = menu::ScreenHeight();
    CString name(u"IDB_BACKGROUND");
    if (HBITMAP bg = GetBmp(name)) {
        HDC src = CreateCompatibleDC(m_MemDC);
        HGDIOBJ old = SelectObject(src, bg);
        BitBlt(m_MemDC, 0, 0, w, h, src, 0, 0, SRCCOPY);
        // The background is fetched for each paint and deleted here, after it has been taken out
        // of its context.
        SelectObject(src, old);
        DeleteDC(src);
        DeleteObject(bg);
    }
    // With no receiver the zeroed record is drawn: zero date and position and no satellites.
    GpsFixRecord fix{};
    if (g_pGpsReceiver) fix = g_pGpsReceiver->GetFix();
    Draw(m_MemDC, fix);
    BitBlt(paint.GetSafeHdc(), 0, 0, w, h, m_MemDC, 0, 0, SRCCOPY);
    ++m_Paints;
}

void CGpsStatusDlg::OnLButtonDown(UINT flags, CPoint point) {
    m_Pressed = true;
    CDialog::OnLButtonDown(flags, point);
}

void CGpsStatusDlg::OnLButtonUp(UINT flags, CPoint point) {
    // A release counts only after a press in this window, so lifting the pen from a press made
    // elsewhere does not close the page.
    if (!m_Pressed) return CDialog::OnLButtonUp(flags, point);
    m_Pressed = false;
    menu::ClickSync();
    KillTimer(kTimerRepaint);
    OnCancel();
}

BOOL CGpsStatusDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        UINT vk = static_cast<UINT>(msg->wParam);
        // The key code is cleared for every key handled here, so keys other than Enter and F13
        // reach the base class as key 0.
        msg->wParam = 0;
        if (vk == VK_RETURN || vk == VK_F13) {
            menu::ClickSync();
            KillTimer(kTimerRepaint);
            OnOK();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}
