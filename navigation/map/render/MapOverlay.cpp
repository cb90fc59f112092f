/*
 * Paints the bars, buttons, panel, clock and messages that lie over the map. Draw lays the pieces
 * down in a fixed order, while RefreshStatusBlock repaints just the GPS block and the clock. Both
 * fetch the receiver's fix and the screen, navigation and application state anew on each call.
 * Named bitmaps come from one cache tied to the current drawing surface. Several steps also store
 * the button rectangles they have just used, so position and picture change together.
 */
#include "MapOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DrawSurface.h"
#include "GpsReceiver.h"
#include "MapCommon.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviGuide.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "dib_image.h"
#include "skinpack.h"

namespace {

CMapOverlay* g_pOverlay = nullptr;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGreen = RGB(0, 180, 0);
constexpr COLORREF kKey = 0x808000;
// The junction picture's text header: any 32 characters, 31 bytes skipped.
constexpr const char16_t* kPictureHeader = u"JUNCTION PICTURE HEADER TEXT 000";

// The clock has been set from the fix once in this run.
bool g_ClockSet = false;

// Hands out one static default object while the application values do not exist, so callers can
// keep a reference without a null test.
NaviAppValues& App() {
    static NaviAppValues none;
    NaviAppValues* a = GetNaviAppValues();
    return a ? *a : none;
}


bool HasRoute(const CMapScreen* s) { return s && s->HasRoute(); }
int ViewMode(const CMapScreen* s) { return s ? s->m_ViewMode : 2; }
bool Split(const CMapScreen* s) { return s && s->IsSplitView(); }

// The number of characters of a Big5 text as the fonts draw them.
int Characters(const char* big5) { return static_cast<int>(ce::drawkit::DecodeBig5(big5).size()); }

std::string Big5(const CString& s) { return std::string(StringToBig5(s)); }

// A fix whose numbers no receiver can give: its speed is not shown.
bool SpeedAbsurd(float knots) { return !(knots >= 0.0f) || knots > 540.0f; }  // NaN too; 1000 km/h
// A negative count is the receiver's "none known yet"; more satellites than
// the sky holds is a damaged fix.
bool SatsAbsurd(int n) { return n > 99; }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, since it indexes the table directly; SetClockFromGps checks it before
// calling.
int MonthDays(int m, int y) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

CMapOverlay* GetMapOverlay() {
    if (!g_pOverlay) g_pOverlay = new CMapOverlay();
    return g_pOverlay;
}

// Looks without creating: null before the first GetMapOverlay call and after DeleteMapOverlay.
CMapOverlay* FindMapOverlay() { return g_pOverlay; }

void DeleteMapOverlay() {
    delete g_pOverlay;
    g_pOverlay = nullptr;
}

CMapOverlay::CMapOverlay() = default;

// The DC goes first, because GDI does not delete a bitmap that is still selected into a DC.
CMapOverlay::~CMapOverlay() {
    if (m_BlockDC) DeleteDC(m_BlockDC);
    if (m_BlockBitmap) DeleteObject(m_BlockBitmap);
}

// Without a receiver the record is all zeros, which the methods below read as standing still, no
// satellites and no time.
GpsFixRecord CMapOverlay::Fix() const {
    GpsFixRecord f{};
    if (m_Receiver) f = m_Receiver->GetFix();
    return f;
}

void CMapOverlay::CarRoad(int& cell, int& link) const {
    cell = link = 0;
    if (Screen()) Screen()->GetCarRoad(cell, link);
}

// Null means either no drawing object or a picture that did not load. A failed load stays in the
// cache as an unloaded entry, so it is not tried again on each paint, only after the surface
// changes.
CReBitmap* CMapOverlay::Bitmap(const char16_t* name) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return nullptr;
    // Bitmaps are bound to one surface; a new surface starts the cache over.
    if (m_BoundTo != dx->GetDraw()) {
        // The junction picture is bound to the old surface as well. Emptying its name too makes
        // DrawJunctionPicture load it again.
        m_Bitmaps.clear();
        m_Picture.reset();
        m_PictureName.clear();
        m_BoundTo = dx->GetDraw();
    }
    auto it = m_Bitmaps.find(name);
    if (it == m_Bitmaps.end()) {
        auto b = std::make_unique<CReBitmap>();
        b->Initial(dx->GetDraw());
        b->LoadBmp(GetInstanceRes(), name);
        it = m_Bitmaps.emplace(name, std::move(b)).first;
    }
    return it->second->IsLoaded() ? it->second.get() : nullptr;
}

void CMapOverlay::Blit(const char16_t* name, int x, int y) {
    if (CReBitmap* b = Bitmap(name)) b->MaskBitBlt(x, y, kKey);
}

void CMapOverlay::DrawCentred(const char* big5, int font, const RECT& rc, int type, COLORREF outline) {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !big5 || !*big5) return;
    POINT p = dx->CalculateRt(big5, font, rc, 1);
    dx->DrawStr(big5, font, p.x, p.y, type, kWhite, outline);
}

COLORREF CMapOverlay::OutlineG() const {
    return GetNaviState()->m_ViewMode == 2 ? kGreen : kBlack;
}

// Order matters, as later pieces cover earlier ones: the bottom bar's picture has to precede the
// road name and compass, and the banner comes last. F stands for the freeway column being wanted.
void CMapOverlay::Draw(int L, int T, int R, int B, unsigned char, unsigned char F) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    const RECT r{L, T, R, B};
    NaviAppValues& app = App();
    // 1. - 3.
    Blit(u"MAP_BAR_BOTTOM", 0, B - 34);
    DrawBottomBar(r);
    DrawCompass(r);
    // 4.
    if (HasRoute(Screen())) DrawTopBar(r);
    else if (ViewMode(Screen()) == 3) Blit(Screen() && Screen()->IsNightMode() == 1 ? u"SKY_NIGHT" : u"SKY_DAY", 0, 0);
    // 5. - 6.
    DrawZoomButtons(r);
    DrawScale(r);
    // 7. - 8.
    bool picture = !app.m_JunctionPicture.IsEmpty(), text = !app.m_JunctionText.IsEmpty();
    // The small speed readout and the side panel exclude each other. A freeway column, junction
    // picture, banner or split view takes the panel's place even while m_PanelOpen is true.
    if ((F && GetOpenFreeWayPoi()) || picture || text || Split(Screen())) DrawTopSpeed(r);
    else DrawPanel(r);
    // Has to follow the panel: with the panel open and no route, the clock paints its own block
    // inside the panel's area.
    DrawClock(r);
    // 9.
    DrawCarLocate(F);
    // 10. - 12.
    if (!picture && F && !Split(Screen())) DrawFreewayPanel(R - 140, R, B - 34);
    if (picture) DrawJunctionPicture(r);
    if (text) DrawBanner(r, F);
}

void CMapOverlay::DrawBottomBar(const RECT& r) {
    int cell = 0, link = 0;
    CarRoad(cell, link);
    if (cell <= 0 || link <= 0 || !Screen() || !Screen()->GetMapData()) return;
    std::string name = Big5(Screen()->GetMapData()->GetRoadName(cell, link));
    DrawCentred(name.c_str(), 4, RECT{r.left + 50, r.bottom - 34, r.right - 100, r.bottom}, 2, kGreen);
}

void CMapOverlay::DrawCompass(const RECT& r) {
    CDxDraw* dx = GetDxDraw();
    int rot = Screen() ? Screen()->GetMapRotation() : 0;
    // The needle turns against the map. The double modulo brings any rotation into 0 to 359: 90
    // gives 270, and 450 gives -90 first and then 270 as well.
    float a = static_cast<float>(((360 - rot) % 360 + 360) % 360);
    POINT needle[5] = {{0, 0}, {6, 12}, {0, 24}, {-6, 13}, {0, 0}};
    // RotateVector turns about the origin, so the rotated pivot is subtracted from each point.
    // That makes the needle spin about its own point (0, 13), which stays fixed at 20 left of and
    // 15 above the corner.
    POINT pivot = CMapScreen::RotateVector(0, 13, a);
    POINT at{r.right - 20, r.bottom - 15};
    for (POINT& p : needle) {
        POINT q = CMapScreen::RotateVector(p.x, p.y, a);
        p = POINT{q.x - pivot.x + at.x, q.y - pivot.y + at.y};
    }
    dx->FillAnyPolygon(needle, 5, RGB(255, 0, 0));
    // These points are already rotated and in screen coordinates; the white half has to be filled
    // after the red whole.
    POINT lower[3] = {needle[1], needle[2], needle[3]};
    dx->FillAnyPolygon(lower, 3, kWhite);
}

void CMapOverlay::DrawZoomButtons(const RECT& r) {
    int H = App().m_ScreenHeight;
    int g = (H - 34) / 2, h = (g - 58) / 2;
    // The sky or top bar takes 34 pixels, so the centre between the buttons moves down by half of
    // that. With H = 480, g = 223 and h = 82 become 240 and 65: zoom-in moves from top 83 to 117,
    // while zoom-out stays at 318 because g + h is unchanged. DrawScale applies the same 17 to
    // keep its bar between the buttons.
    if (HasRoute(Screen()) || ViewMode(Screen()) == 3) {
        g += 17;
        h -= 17;
    }
    m_ZoomInButton = RECT{r.left + 5, g - h - 58, r.left + 50, g - h - 13};
    m_ZoomOutButton = RECT{r.left + 5, g + h + 13, r.left + 50, g + h + 58};
    // Drawn see-through at 0.4 opacity: the share of the map below is 0.6.
    if (CReBitmap* b = Bitmap(u"MAP_ZOOMIN")) b->TransparentBitBltwithMask(m_ZoomInButton.left, m_ZoomInButton.top, 0.6, kKey);
    if (CReBitmap* b = Bitmap(u"MAP_ZOOMOUT")) b->TransparentBitBltwithMask(m_ZoomOutButton.left, m_ZoomOutButton.top, 0.6, kKey);
}

void CMapOverlay::DrawScale(const RECT& r) {
    CDxDraw* dx = GetDxDraw();
    int H = App().m_ScreenHeight;
    int y0 = (H - 34) / 2 + ((HasRoute(Screen()) || ViewMode(Screen()) == 3) ? 17 : 0);
    RECT bar{r.left + 10, y0 + 3, r.left + 46, y0 + 13};
    dx->FillRect(&bar, RGB(0, 194, 78), 0);
    POINT box[5] = {{bar.left, bar.top}, {bar.right, bar.top}, {bar.right, bar.bottom}, {bar.left, bar.bottom}, {bar.left, bar.top}};
    dx->DrawPolyLine(box, 5, kBlack);
    dx->DrawLine(bar.left, bar.top, bar.left, bar.top - 4, kBlack);
    dx->DrawLine(bar.right, bar.top, bar.right, bar.top - 4, kBlack);
    int w = bar.right - bar.left;
    for (int k = 1; k <= 5; ++k) dx->DrawLine(bar.left + w * k / 6, bar.top + 4, bar.left + w * k / 6, bar.bottom, kBlack);
    int s = Screen() ? Screen()->GetZoomScale() : 0;
    char label[24];
    if (s < 1000) std::snprintf(label, sizeof label, "%dm", s);
    else std::snprintf(label, sizeof label, "%dkm", s / 1000);
    DrawCentred(label, 1, RECT{bar.left, bar.top - 16, bar.right, bar.top}, 2, kBlack);
}

void CMapOverlay::DrawTopBar(const RECT& r) {
    NaviAppValues& app = App();
    CNaviState* state = GetNaviState();
    if (ViewMode(Screen()) == 3) Blit(Screen() && Screen()->IsNightMode() == 1 ? u"SKY_NIGHT" : u"SKY_DAY", 0, 0);
    else Blit(u"MAP_BAR_TOP", r.left, r.top);
    // 1. The turn arrow.
    OverlayTurn next = NextTurn();
    // Direction codes 1 to 8 map to kArrows 0 to 7, so 3 gives IDB_RIGHT; code 11 means the up
    // arrow. Turns 11, 13 and 17 force IDB_UPRIGHT whatever the direction. Anything outside the
    // table, such as code 0 giving -1, draws no arrow.
    int index = (next.turn == 11 || next.turn == 13 || next.turn == 17) ? 3
                : next.direction == 11                                  ? 4
                                                                        : next.direction - 1;
    static const char16_t* const kArrows[] = {u"IDB_DOWN", u"IDB_DOWNRIGHT", u"IDB_RIGHT", u"IDB_UPRIGHT",
                                              u"IDB_UP",   u"IDB_UPLEFT",    u"IDB_LEFT",  u"IDB_DOWNLEFT"};
    if (index >= 0 && index <= 7)
        if (CReBitmap* b = Bitmap(kArrows[index])) b->MaskBitBlt(r.left, r.top + (35 - b->GetBmpSize().cy) / 2, kKey);
    // 2. The distance to the manoeuvre.
    int d = state->m_ManoeuvreDistance;
    char dist[32];
    // Exactly 1000 still reads "1000m"; above that the tenth is cut, not rounded, so 1290 reads
    // "1.2Km".
    if (d <= 1000) std::snprintf(dist, sizeof dist, "%dm", d);
    else std::snprintf(dist, sizeof dist, "%d.%dKm", d / 1000, (d % 1000) / 100);
    int n = Characters(dist);
    int boxW = n > 0 ? 20 * n + 4 : 4;
    RECT box{r.left + 37, r.top, r.left + 37 + boxW, r.top + 35};
    DrawCentred(dist, 5, box, 2, OutlineG());
    // 3. The next road.
    bool narrow = app.m_PanelOpen || (Screen() && Screen()->IsFreewayPanelShown() && GetOpenFreeWayPoi()) ||
                  !app.m_JunctionPicture.IsEmpty() || !app.m_JunctionText.IsEmpty() || Split(Screen());
    // The narrow band leaves the right 100 pixels to the panel or to the speed readout.
    RECT band{box.right, r.top, narrow ? r.right - 100 : r.right, r.top + 35};
    char road[105] = {};
    navmap::CopyBig5(road, sizeof road, state->m_GuideInfo.nextRoadName, sizeof state->m_GuideInfo.nextRoadName);
    int chars = Characters(road);
    if (chars == 0) return;
    // Counts 28 pixels per character: four characters in a band of 200 start 44 in. A name wider
    // than the band starts at its left edge instead of running back over the distance.
    int x = band.left + std::max(0, ((band.right - band.left) - 28 * chars) / 2);
    CDxDraw* dx = GetDxDraw();
    dx->DrawStr(road, 4, x, r.top + (35 - 28) / 2, 2, kWhite, OutlineG());
}

int CMapOverlay::RoadSpeedLimit() const {
    int cell = 0, link = 0;
    CarRoad(cell, link);
    if (cell <= 0 || link <= 0 || !Screen() || !Screen()->GetMapData()) return 50;
    return Screen()->GetMapData()->GetLinkSpeedLimit(cell, link);
}

// Mode 5 shows the road's limit as the speed. -1 tells callers to draw no number, which differs
// from 0 for a standing car.
int CMapOverlay::PanelSpeed(const GpsFixRecord& fix) const {
    if (GetNaviState()->GetMode() == 5) return RoadSpeedLimit();
    if (SpeedAbsurd(fix.speed)) return -1;
    int v = GpsSpeedKmh(fix.speed);
    return v < 1 ? 0 : v;
}

// Limits are cut down to tens, so 55 picks RoadSpeed_50. Values below 10 or above 110 pick
// RoadSpeed_10.
std::u16string CMapOverlay::SpeedSignName(int limit) {
    int shown = (limit < 10 || limit > 110) ? 10 : limit / 10 * 10;
    return u"RoadSpeed_" + ce::FromUtf8(std::to_string(shown));
}

void CMapOverlay::DrawSpeedSign(int x, int yTop, int height) {
    std::u16string name = SpeedSignName(RoadSpeedLimit());
    if (CReBitmap* b = Bitmap(name.c_str())) {
        int h = b->GetBmpSize().cy;
        b->MaskBitBlt(x, yTop + (h < height ? (height - h) / 2 : 0), kKey);
    }
}

CString CMapOverlay::GpsBlockText(const GpsFixRecord& fix) const {
    if (GetNaviState()->GetMode() == 5) return CString(u"模擬中");
    if (SatsAbsurd(fix.satsUsed)) return CString();
    if (fix.satsUsed < 3) return CString(m_Receiver && m_Receiver->IsReceiving() ? u"定位中" : u"無訊號");
    return CString(ce::FromUtf8(std::to_string(fix.satsUsed)));
}

void CMapOverlay::DrawGpsText(const RECT& rc, const GpsFixRecord& fix) {
    CString t = GpsBlockText(fix);
    // Has to stay in step with GpsBlockText: true exactly when that text is a satellite count. It
    // selects the larger font and also gates the clock setting, which is retried on later paints
    // until it succeeds once.
    bool count = GetNaviState()->GetMode() != 5 && !SatsAbsurd(fix.satsUsed) && fix.satsUsed >= 3;
    DrawCentred(Big5(t).c_str(), count ? 4 : 1, rc, 1, kWhite);
    if (count && !g_ClockSet) SetClockFromGps(fix);
}

void CMapOverlay::DrawPanel(const RECT& r) {
    NaviAppValues& app = App();
    const int R = r.right, B = r.bottom;
    // Only the button for the current state gets a new rectangle. The other keeps its last value,
    // so which one counts depends on m_PanelOpen.
    if (!app.m_PanelOpen) {
        m_ShowPanelButton = RECT{R - 40, B - 74, R, B - 34};
        Blit(u"MAP_SHOW_RBAR", m_ShowPanelButton.left, m_ShowPanelButton.top);
        return;
    }
    Blit(u"MAP_RIGHT", R - 100, B - 234);
    m_HidePanelButton = RECT{R - 140, B - 74, R - 100, B - 34};
    Blit(u"MAP_HIDE_RBAR", m_HidePanelButton.left, m_HidePanelButton.top);
    // The district.
    std::u16string district(g_DistrictText.str());
    if (!district.empty()) {
        // Splits after three characters, so 台北市大安區 becomes 台北市 above 大安區; a district of three or
        // fewer uses the upper line alone.
        std::u16string head = district.substr(0, 3), tail = district.size() > 3 ? district.substr(3) : u"";
        DrawCentred(StringToBig5(head.c_str()), 1, RECT{R - 100, B - 229, R, B - 204}, 1, kWhite);
        if (!tail.empty()) DrawCentred(StringToBig5(tail.c_str()), 1, RECT{R - 100, B - 206, R, B - 181}, 1, kWhite);
    }
    // The speed.
    GpsFixRecord fix = Fix();
    DrawSpeedSign(R - 94, B - 184, 50);
    int v = PanelSpeed(fix);
    if (v >= 0) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", v);
        DrawCentred(t, 4, RECT{R - 62, B - 181, R - 6, B - 131}, 1, kWhite);
    }
    // The GPS block.
    m_GpsBlock = RECT{R - 100, B - 84, R, B - 34};
    DrawGpsText(RECT{R - 65, B - 84, R, B - 34}, fix);
    // The trip.
    if (!HasRoute(Screen())) return;
    Blit(u"MAP_ElapsedInformation", R - 100, B - 134);
    auto line = [&](const char16_t* icon, int y, int height, const std::string& text) {
        int right = R - 92;
        if (CReBitmap* b = Bitmap(icon)) {
            SIZE s = b->GetBmpSize();
            b->MaskBitBlt(R - 92, y + (s.cy < height ? (height - s.cy) / 2 : 0), kKey);
            right = R - 92 + s.cx;
        }
        DrawCentred(text.c_str(), 1, RECT{right + 4, y, R - 8, y + height}, 1, kWhite);
    };
    int m = RemainingDistance();
    char dist[32];
    if (m / 1000 <= 0) std::snprintf(dist, sizeof dist, "%d m", m);
    else std::snprintf(dist, sizeof dist, "%d.%d Km", m / 1000, (m % 1000) / 100);
    line(u"MAP_ElapsedDest", B - 131, 25, dist);
    line(u"MAP_ElapsedTime", B - 109, 22, Big5(FormatRemainingTime()));
}

CString CMapOverlay::FormatRemainingTime() {
    GpsFixRecord fix = Fix();
    int v = SpeedAbsurd(fix.speed) ? 0 : GpsSpeedKmh(fix.speed);
    if (GetNaviState()->GetMode() == 5) v = 111;
    if (v == 0) v = 40;
    int m = std::max(0, RemainingDistance());
    if (m_TimeCounter < 1000000) ++m_TimeCounter;
    int c = v <= 20 ? 0 : v < 50 ? 1 : v < 80 ? 2 : v < 100 ? 3 : v < 130 ? 4 : v < 170 ? 5 : 6;
    // The speed class may change only after more than 30 calls since the last change, which keeps
    // the shown time from jumping with every short slowdown.
    if (m_TimeCounter > 30 && c != m_TimeClass) {
        m_TimeClass = c;
        m_TimeCounter = 0;
    }
    static const int kDivisors[] = {333, 583, 1083, 1500, 1916, 2500, 3500};
    // The divisors are metres per minute for each class. With 20000 m left in class 1, 20000 / 583
    // = 34, shown as "00:34".
    int minutes = m / kDivisors[m_TimeClass];
    char t[48];
    std::snprintf(t, sizeof t, "%02d:%02d", minutes / 60, minutes % 60);
    return CString(ce::FromUtf8(t));
}

// Reads the date as ddmmyy and the time as hhmmss, and rejects impossible fields before touching
// the clock. On false g_ClockSet stays unset.
bool CMapOverlay::SetClockFromGps(const GpsFixRecord& fix) {
    int day = fix.date / 10000, month = fix.date / 100 % 100, year = fix.date % 100;
    int hh = fix.time / 10000, mm = fix.time / 100 % 100, ss = fix.time % 100;
    if (fix.date <= 0 || fix.time < 0 || month < 1 || month > 12) return false;
    if (year < 1900) year += 2000;
    if (day < 1 || day > MonthDays(month, year) || hh > 23 || mm > 59 || ss > 59) return false;
    // Shifts the fix's time to local time, eight hours ahead. Time 183000 gives hour 26, which
    // becomes 02:30 on the next day. The carry runs from day to month to year, and the day is
    // compared with the old month's length before the month moves on.
    hh += 8;
    if (hh > 23) {
        hh -= 24;
        if (++day > MonthDays(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hh);
    st.wMinute = static_cast<WORD>(mm);
    st.wSecond = static_cast<WORD>(ss);
    // The platform's SetLocalTime moves the program's own clock (an offset
    // over the host's); the host's clock is never touched.
    if (!SetLocalTime(&st)) return false;
    g_ClockSet = true;
    return true;
}

void CMapOverlay::DrawTopSpeed(const RECT& r) {
    GpsFixRecord fix = Fix();
    int32_t type = 0;
    bool limitOn = g_pConfig && g_pConfig->GetInt("SpeedLimitType", type) && type != 0;
    if (!SatsAbsurd(fix.satsUsed) && fix.satsUsed > 3 && !limitOn) return;
    int v = PanelSpeed(fix);
    if (v < 0) return;
    DrawSpeedSign(r.right - 100, r.top, 35);
    char t[16];
    std::snprintf(t, sizeof t, "%d", v);
    COLORREF outline = (GetNaviState()->m_ViewMode == 2 && HasRoute(Screen())) ? kGreen : kBlack;
    DrawCentred(t, 5, RECT{r.right - 61, 0, r.right, 35}, 2, outline);
}

void LocalTimeOfDay(const GpsFixRecord& fix, int& hh, int& mm, int& ss) {
    // A time field past 23:59:59 is no time: the program's clock stands in.
    if (fix.time >= 1 && fix.time < 240000) {
        // Time 183045 gives (18 + 8) % 24 = 2, so 02:30:45. The modulo by 60 keeps damaged minutes
        // and seconds in range: 186175 reads minute 1, second 15. Time 0 does not get here; it
        // takes the program's clock.
        hh = (fix.time / 10000 + 8) % 24;
        mm = fix.time % 10000 / 100 % 60;
        ss = fix.time % 100 % 60;
    } else {
        SYSTEMTIME st;
        GetLocalTime(&st);
        hh = st.wHour;
        mm = st.wMinute;
        ss = st.wSecond;
    }
}

std::string CMapOverlay::ClockText(const GpsFixRecord& fix) const {
    int hh, mm, ss;
    LocalTimeOfDay(fix, hh, mm, ss);
    char t[40];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", hh, mm, ss);
    return t;
}

// Uses the same test as DrawClock, and the two must change together: RefreshStatusBlock flips this
// rectangle after DrawClock has painted. For the eight characters of "HH:MM:SS" the lower-left box
// is max(50, 64) + 4 = 68 wide.
RECT CMapOverlay::ClockRect(const RECT& r, const std::string& text) const {
    if (HasRoute(Screen()) || !App().m_PanelOpen)
        return RECT{r.left, r.bottom - 50, r.left + std::max(50, 8 * Characters(text.c_str())) + 4, r.bottom - 34};
    return RECT{r.right - 100, r.bottom - 134, r.right, r.bottom - 84};
}

void CMapOverlay::DrawClock(const RECT& r) {
    CDxDraw* dx = GetDxDraw();
    std::string t = ClockText(Fix());
    RECT rc = ClockRect(r, t);
    if (HasRoute(Screen()) || !App().m_PanelOpen) {
        dx->FillRect(&rc, kBlack, 0);
        DrawCentred(t.c_str(), 1, rc, 2, kBlack);
    } else {
        Blit(u"MAP_BLOCK", r.right - 100, r.bottom - 134);
        DrawCentred(t.c_str(), 1, RECT{r.right - 100, r.bottom - 111, r.right, r.bottom - 83}, 1, kWhite);
    }
}

void CMapOverlay::DrawCarLocate(unsigned char F) {
    NaviAppValues& app = App();
    if (GetNaviState()->GetMode() != 2) {
        // Not on the screen, so not a button either.
        m_CarLocateButton = RECT{0, 0, 0, 0};
        return;
    }
    bool wide = !F && app.m_JunctionPicture.IsEmpty() && app.m_JunctionText.IsEmpty() && !Split(Screen()) && !app.m_PanelOpen;
    // The button moves 100 pixels left when something else holds the top right: on a screen 800
    // wide it starts at 750 or at 650.
    int x = app.m_ScreenWidth - (wide ? 50 : 150);
    CReBitmap* b = Bitmap(u"IDB_CAR_LOCATE");
    int h = b ? b->GetBmpSize().cy : 35;
    int y = h < 35 ? (35 - h) / 2 : 0;
    m_CarLocateButton = RECT{x, y, x + 50, y + 35};
    if (b) b->MaskBitBlt(x, y, kKey);
}

void CMapOverlay::DrawJunctionPicture(const RECT& r) {
    NaviAppValues& app = App();
    std::u16string name(app.m_JunctionPicture.str());
    // Guidance's rule for the picture's file: a plain name under "BunkiData".
    char big5[50] = {};
    navmap::CopyBig5(big5, sizeof big5, StringToBig5(name.c_str()), 255);
    CString path;
    if (!JunctionPicturePath(app.m_AppFolder, big5, sizeof big5, path)) {
        // Remembering the refused name limits the log to one entry while that name stays, instead
        // of one on every paint.
        if (name != m_PictureName) {
            ce::DebugLog("junction picture name refused: %s", ce::ToUtf8(name).c_str());
            m_PictureName = name;
            m_Picture.reset();
        }
        return;
    }
    CDxDraw* dx = GetDxDraw();
    // Must run before the name is compared: on a new surface it clears m_PictureName and
    // m_Picture, and without that a picture bound to the old surface would be drawn.
    Bitmap(u"MAP_BAR_BOTTOM");  // binds the cache to this surface
    // A file that fails to load leaves m_Picture set but unloaded, so the same name is not read
    // from disk again on each paint.
    if (name != m_PictureName || !m_Picture) {
        m_PictureName = name;
        m_Picture = std::make_unique<CReBitmap>();
        m_Picture->Initial(dx->GetDraw());
        CDibImage image;
        image.SetHeaderText(CString(kPictureHeader));
        if (HBITMAP bmp = image.Load(path)) m_Picture->LoadBmp(bmp);
    }
    if (m_Picture->IsLoaded()) m_Picture->MaskBitBlt(r.right - r.left - 288, r.top + 35, kKey);
}

void CMapOverlay::DrawBanner(const RECT& r, unsigned char F) {
    NaviAppValues& app = App();
    CDxDraw* dx = GetDxDraw();
    CString text = CString(u"請往【") + app.m_JunctionText + u"】方向";
    char big5[100] = {};
    navmap::CopyBig5(big5, sizeof big5, StringToBig5(text), 255);
    int bytes = static_cast<int>(std::strlen(big5));
    // Big5 takes two bytes per Chinese character, drawn here 24 pixels wide. A four-character name
    // plus the six fixed ones is 20 bytes, so 240 pixels.
    int width = (bytes + 1) / 2 * 24;
    int W = app.m_ScreenWidth;
    RECT rc{r.left, r.top + 35, r.right, r.top + 67};
    // The banner shrinks to the 288 pixels of the picture, or stops 140 short of the right edge
    // beside the freeway column, only if the text fits; otherwise it keeps the full width.
    if (!app.m_JunctionPicture.IsEmpty() || Split(Screen())) {
        if (width <= 288) rc.left = r.right - 288;
    } else if (F) {
        if (width <= W - 140) rc.right = r.right - 140;
    }
    dx->FillRect(&rc, RGB(50, 90, 60), 0.1);  // 0.9 opaque
    DrawCentred(big5, 3, rc, 1, kWhite);
}

void CMapOverlay::RefreshStatusBlock(HDC dc, const RECT& r) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    if (!m_BlockDC && dc) {
        m_BlockDC = CreateCompatibleDC(dc);
        m_BlockBitmap = CreateCompatibleBitmap(dc, r.right - r.left, r.bottom - r.top);
        if (m_BlockDC && m_BlockBitmap) SelectObject(m_BlockDC, m_BlockBitmap);
    }
    dx->SetActiveRect(&r);
    NaviAppValues& app = App();
    GpsFixRecord fix = Fix();
    if (app.m_PanelOpen) {
        m_GpsBlock = RECT{r.right - 100, r.bottom - 84, r.right, r.bottom - 34};
        // Where the freeway column stands the panel is not drawn, nor is its
        // GPS block.
        bool freeway = Screen() && Screen()->IsFreewayPanelShown() && GetOpenFreeWayPoi();
        // Mirrors the choice Draw makes between DrawPanel and DrawTopSpeed. If one changes, the
        // other has to follow, or a GPS block would be painted where no panel stands.
        bool panelDrawn = !freeway && app.m_JunctionPicture.IsEmpty() && app.m_JunctionText.IsEmpty() && !Split(Screen());
        if (panelDrawn) {
            Blit(u"MAP_GPS_BLOCK", m_GpsBlock.left, m_GpsBlock.top);
            DrawGpsText(RECT{r.right - 65, r.bottom - 84, r.right, r.bottom - 34}, fix);
            dx->Flip(&m_GpsBlock, 0, 20);
        }
    }
    std::string t = ClockText(fix);
    RECT rc = ClockRect(r, t);
    DrawClock(r);
    dx->Flip(&rc, 0, 20);
}

// p is a percentage, or -1 while data is still being collected; t is an optional Big5 line for the
// middle row. The box fills the middle third of the height and is flipped at once.
void CMapOverlay::DrawRouteProgress(int p, const char* t) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    NaviAppValues& app = App();
    MEMORYSTATUS ms{};
    ms.dwLength = sizeof ms;
    GlobalMemoryStatus(&ms);
    unsigned long f = static_cast<unsigned long>(ms.dwAvailVirtual / 1024);
    RECT win{0, 0, app.m_ScreenWidth, app.m_ScreenHeight};
    if (HWND a = GetActiveWindow()) {
        RECT wr;
        if (GetWindowRect(a, &wr)) win.left = wr.left, win.top = wr.top;
    }
    RECT box = win;
    int third = (box.bottom - box.top) / 3;
    box.left += 8;
    box.right -= 8;
    box.top += third;
    box.bottom -= third;
    dx->SetActiveRect(nullptr);
    dx->FillRect(&box, kWhite, 0);
    POINT outline[5] = {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}, {box.left, box.top}};
    dx->DrawPolyLine(outline, 5, kBlack);
    // Pixels per percent, with the bar's width cut to a multiple of ten. A box 784 wide gives 768,
    // then 760, so 7.6 per percent and 380 at half way. The later cap on fill.right keeps the bar
    // inside its frame at other widths.
    double perPercent = ((box.right - box.left - 16) / 10 * 10) * 0.01;
    int h3 = (box.bottom - box.top) / 3;
    static const char16_t* const kMethods[] = {u"距離為主", u"時間優先", u"市區高架優先", u"不上高速路", u"高速公路"};
    int method = GetNaviState()->m_RouteMethodCode;
    CString mname = method >= 0 && method <= 4 ? CString(kMethods[method]) : CString();
    int routeNo = m_RouteNumber;
    bool batch = app.m_SimulateOut || app.m_SimulateRoute;
    std::string mb = ce::ToUtf8(mname.str());
    char utf8[240];
    if (p == -1) {
        if (batch) std::snprintf(utf8, sizeof utf8, "準備第%d筆，規劃方式【%s】，請稍候....", routeNo, mb.c_str());
        else std::snprintf(utf8, sizeof utf8, "資料收集中，請稍候........");
    } else if (batch) {
        std::snprintf(utf8, sizeof utf8, "第%d筆【%s】，進度%02d%% 可用記憶體%lu KB", routeNo, mb.c_str(), p, f);
    } else {
        std::snprintf(utf8, sizeof utf8, "路徑計算中請稍候......%02d%%，可用記憶體%lu KB", p, f);
    }
    // The line is composed in UTF-8 and converted once at the end, because the drawing calls take
    // Big5.
    std::string buf = StringToBig5(ce::FromUtf8(utf8).c_str());
    RECT upper{box.left + 8, box.top, box.right - 8, box.top + h3};
    POINT at = dx->CalculateRt(buf.c_str(), 1, upper, 0);
    dx->DrawStr(buf.c_str(), 1, upper.left, at.y, 1, kBlack, kBlack);
    if (t && *t) {
        RECT mid{box.left + 8, box.top + h3, box.right - 8, box.top + 2 * h3};
        POINT m = dx->CalculateRt(t, 1, mid, 0);
        int x = std::max<int>(mid.left, mid.right - 16 * Characters(t));
        dx->DrawStr(t, 1, x, m.y, 1, kBlack, kBlack);
    }
    RECT low{box.left + 8, box.top + 2 * h3, box.right - 8, box.bottom - 4};
    dx->FillRect(&low, kWhite, 0);
    POINT lo[5] = {{low.left, low.top}, {low.right - 1, low.top}, {low.right - 1, low.bottom - 1}, {low.left, low.bottom - 1}, {low.left, low.top}};
    dx->DrawPolyLine(lo, 5, kBlack);
    // Brings the -1 of the collecting phase to 0, which leaves the fill empty and so draws no bar.
    int pc = std::clamp(p, 0, 100);
    RECT fill{low.left + 4, low.top + 4, low.left + 4 + static_cast<int>(pc * perPercent), low.bottom - 4};
    if (fill.right > low.right - 4) fill.right = low.right - 4;
    if (fill.right > fill.left) {
        dx->FillRect(&fill, 0xFF0000, 0);
        POINT fo[5] = {{fill.left, fill.top}, {fill.right - 1, fill.top}, {fill.right - 1, fill.bottom - 1}, {fill.left, fill.bottom - 1}, {fill.left, fill.top}};
        dx->DrawPolyLine(fo, 5, kBlack);
    }
    dx->Flip(&box, 0, 20);
}

void ShowPopupMessage(const char* big5) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    NaviAppValues& app = App();
    RECT box{(app.m_ScreenWidth - 250) / 2, (app.m_ScreenHeight - 150) / 2, 0, 0};
    box.right = box.left + 250;
    box.bottom = box.top + 150;
    // The active rectangle is lifted so the box can be drawn in full, then put back for whatever
    // drawing follows.
    RECT before = dx->GetActiveRect();
    dx->SetActiveRect(nullptr);
    // A local bitmap, loaded anew on each call, so the message needs neither the overlay object
    // nor its cache.
    CReBitmap bk;
    bk.Initial(dx->GetDraw());
    if (bk.LoadBmp(GetInstanceRes(), u"IDB_POPMSG_BK")) bk.MaskBitBlt(box.left, box.top, kKey);
    if (big5 && *big5) {
        POINT p = dx->CalculateRt(big5, 2, box, 1);
        dx->DrawStr(big5, 2, p.x, p.y, 1, kWhite, kWhite);
    }
    dx->Flip(&box, 0, 20);
    dx->SetActiveRect(&before);
}

// An assigned screen goes before the global one. Both can be null, which is why callers test the
// result.
CMapScreen* CMapOverlay::Screen() const { return m_Screen ? m_Screen : g_pMapScreen; }

int CMapOverlay::RemainingDistance() const {
    // Guidance keeps what is left of the current leg; with no waypoint ahead
    // that is the way to the destination.
    const CNaviState* s = GetNaviState();
    return s->m_RemainingDistance > 0 ? s->m_RemainingDistance : s->m_LegRemaining;
}

// The direction comes straight from the guide info, while turn stays -1 when there is no guide or
// no matching record.
OverlayTurn CMapOverlay::NextTurn() const {
    OverlayTurn t;
    const CNaviState* s = GetNaviState();
    t.direction = s->m_GuideInfo.displayCode;
    t.turn = -1;
    CNaviGuide* guide = Screen() ? Screen()->GetGuide() : nullptr;
    if (!guide) return t;
    // The manoeuvre ahead: the first guide record from the car's with a turn
    // (a plain fork only when it has a junction text).
    const std::vector<GuideRecord>& g = guide->GetGuideRecords();
    // A negative routeIndex starts at record 0, and one past the end finds nothing. Turn 5 counts
    // only when a road or freeway branch text is present, so a plain fork is passed over for the
    // next real turn.
    for (size_t j = static_cast<size_t>(std::max(0, s->m_GuideInfo.routeIndex)); j < g.size(); ++j)
        if (g[j].turn > 0 && (g[j].turn != 5 || g[j].roadBranch[0] || g[j].freewayBranch[0])) {
            t.turn = g[j].turn;
            break;
        }
    return t;
}
