// The painters of the main menu's pages: each fills the page's item
// rectangles for the pen and key handlers and draws the items.
#include <cstdlib>
#include <cstring>

#include "MainMenuDlg.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "RoutePoints.h"

namespace {

// Paints the menu page held in m_Page, with PaintPage choosing between picture grids, caption
// grids, list rows and the route summary. The painters of paged content turn the 1-based
// m_PageIndex of the page into a first item, then draw until the page is full or the items run
// out. Two numberings run side by side: m_Selection counts through the whole content, while
// m_Rects is indexed by place on the screen. PaintRows builds on PaintRow, which takes its strings
// from RowText and shortens them with FitText. Picture names gain "_D" for the selected item.
const WCHAR* const kMainItems[] = {u"IDB_MENU_DEST",      u"IDB_MENU_HOME",    u"IDB_MENU_PATHCONFIG",
                                   u"IDB_MENU_PATHSIMULATE", u"IDB_MENU_STATELLITE", u"IDB_MENU_SETTING",
                                   u"IDI_MENU_BACKTOMAP", u"IDI_MENU_VERSIONINFO"};
const WCHAR* const kSearchItems[] = {u"IDB_NAVI_ROADPLACE", u"IDB_NAVI_ADDRESS",   u"IDB_NAVI_SELFPOINT",
                                     u"IDB_NAVI_KEYWORD",   u"IDB_NAVI_NEARPLACE", u"IDB_NAVI_CROSSROAD",
                                     u"IDB_NAVI_HISTORYPOI", u"IDB_NAVI_COOR"};
const WCHAR* const kRouteItems[] = {u"IDB_PATH_CHANGE", u"IDB_PATH_VIEW", u"IDB_PATH_CANCLE", u"IDB_PATH_MIDWAYPOI"};
const WCHAR* const kSettingItems[] = {u"IDB_SET_SYSTEM", u"IDB_SET_DAYNIGHT", u"IDB_SET_CARCOLOR", u"IDB_SET_VOLUMN",
                                      u"IDB_SET_BIRDVIEW"};
const WCHAR* const kClassItems[] = {u"IDB_CLASS_STREET", u"IDB_CLASS_AMUSEMENT", u"IDB_CLASS_RESTAURANT",
                                    u"IDB_CLASS_PETROL", u"IDB_CLASS_PARK",      u"IDB_CLASS_BANK",
                                    u"IDB_CLASS_GOVER",  u"IDB_CLASS_SCHOOL",    u"IDB_CLASS_HELP",
                                    u"IDB_CLASS_TRAFFIC", u"IDB_CLASS_TOPONYM",  u"IDB_CLASS_OTHER"};
// Differs from kClassItems in its first entry alone, so a class keeps the same index in both
// tables.
const WCHAR* const kClassItemsNearby[] = {u"IDB_CLASS_ALLPLACE", u"IDB_CLASS_AMUSEMENT", u"IDB_CLASS_RESTAURANT",
                                          u"IDB_CLASS_PETROL",   u"IDB_CLASS_PARK",      u"IDB_CLASS_BANK",
                                          u"IDB_CLASS_GOVER",    u"IDB_CLASS_SCHOOL",    u"IDB_CLASS_HELP",
                                          u"IDB_CLASS_TRAFFIC",  u"IDB_CLASS_TOPONYM",   u"IDB_CLASS_OTHER"};
const WCHAR* const kMethodItems[] = {u"IDB_METHOD_SHORTDIST", u"IDB_METHOD_HIGHWAY", u"IDB_METHOD_SHORTTIME",
                                     u"IDB_METHOD_NOHIGHWAY", u"IDB_METHOD_HIGHBUILT"};
// The order is the county number: m_County indexes this table from 0, and County() gives the same
// choice counted from 1.
const WCHAR* const kCounties[] = {u"基隆市", u"台北市", u"台北縣", u"桃園縣", u"新竹市", u"新竹縣", u"苗栗縣", u"台中市",
                                  u"台中縣", u"彰化縣", u"南投縣", u"雲林縣", u"嘉義市", u"嘉義縣", u"台南市", u"台南縣",
                                  u"高雄市", u"高雄縣", u"屏東縣", u"台東縣", u"花蓮縣", u"宜蘭縣"};
// Group k covers the codes from entry k - 1 up to but not including entry k, so the values must
// stay ascending. The last two are equal, which leaves group 31 without a code.
const uint16_t kStrokeBounds[32] = {0xA440, 0xA442, 0xA454, 0xA4A1, 0xA4FE, 0xA5E4, 0xA6EA, 0xA8C3,
                                    0xAB45, 0xADBC, 0xB0AE, 0xB3C3, 0xB6C3, 0xB9AC, 0xBBF5, 0xBEA7,
                                    0xC073, 0xC24F, 0xC35F, 0xC455, 0xC4D7, 0xC56B, 0xC5C8, 0xC5EC,
                                    0xC655, 0xC665, 0xC66C, 0xC676, 0xC679, 0xC67D, 0xC67E, 0xC67E};

CString PlaceName(const PlaceRecord& r) { return Big5ToString(r.name, sizeof r.name); }

// The distance of a place from the map centre in metres: the program's
// estimate (larger of |dx|, |dy| plus half the smaller, times 9/10) in
// position units, one unit being about a metre here.
int DistanceFromCentre(POINT p) {
    // Without a map screen the distance is measured from position (0, 0). Example: dx = 300 and dy
    // = 400 give (400 + 150) * 9 / 10 = 495, where the true distance is 500.
    POINT c = g_pMapScreen ? g_pMapScreen->GetMapCenter() : POINT{0, 0};
    int dx = std::abs(p.x - c.x), dy = std::abs(p.y - c.y);
    int big = dx > dy ? dx : dy, small = dx > dy ? dy : dx;
    return (big + small / 2) * 9 / 10;
}

CString DistanceText(int metres) {
    CString s;
    // 999 stays "999公尺"; 1000 becomes "1.0公里" and 12345 becomes "12.3公里".
    if (metres < 1000) s.Format(u"%d公尺", metres);
    else s.Format(u"%3.1f公里", metres / 1000.0);
    return s;
}

}  // namespace

int CMainMenuDlg::StrokeGroup(const char* big5) {
    if (!big5 || !big5[0] || !big5[1]) return 0;
    // The casts matter where char is signed: a lead byte such as 0xA4 would otherwise turn
    // negative and spoil the combined code. The bytes A4 A1 give 0xA4A1, which is group 4; two
    // ASCII letters lie below the first bound and give 0.
    unsigned code = (static_cast<uint8_t>(big5[0]) << 8) | static_cast<uint8_t>(big5[1]);
    for (int k = 1; k <= 31; ++k)
        if (code >= kStrokeBounds[k - 1] && code < kStrokeBounds[k]) return k;
    return 0;
}

CString CMainMenuDlg::StrokeCaption(int entry) {
    static const WCHAR* const kDigits[] = {u"", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
    if (entry <= 0) return u"全部";
    if (entry >= 32) return u"其他";
    CString s;
    // Entry is 1 .. 31 here, so tens is 0 .. 3. Examples: 7 is 七劃, 12 is 十二劃, 20 is 廿劃, 21 is 廿一劃,
    // 30 is 三十劃 and 31 is 三一劃.
    int tens = entry / 10, ones = entry % 10;
    if (tens == 0) s = kDigits[ones];
    else if (tens == 1) s = CString(u"十") + kDigits[ones];
    else if (tens == 2) s = ones ? CString(u"廿") + kDigits[ones] : CString(u"廿");
    else s = ones ? CString(u"三") + kDigits[ones] : CString(u"三十");
    return s + u"劃";
}

void CMainMenuDlg::CrossroadsName(const char* roadA, const char* roadB, char out[60]) {
    // Both names must be non-null and end in a zero byte. The suffix comes last, so long road
    // names lose it first when the text is cut to 60 bytes.
    std::string joined = std::string(roadA) + ce::ToBig5(u"，") + roadB + ce::ToBig5(u" 交叉口");
    navmap::CopyBig5(out, 60, joined.c_str(), joined.size());
}

// Drops one character at a time from the end and measures again with the dots included. If not
// even the dots fit, the result is still "...", which is then wider than the width asked for.
CString CMainMenuDlg::FitText(const CString& text, int size, int width) {
    if (m_Painter.Width(text, size) <= width) return text;
    CString cut = text;
    while (!cut.IsEmpty() && m_Painter.Width(cut + u"...", size) > width) cut = cut.Left(cut.GetLength() - 1);
    return cut + u"...";
}

void CMainMenuDlg::PaintPage() {
    // Cleared first so that a page without a painter ends with no items. Entries of m_Rects past
    // the count are not wiped and may still hold an earlier page's rectangles.
    m_RectCount = 0;
    switch (m_Page) {
    case 0: PaintMain(); break;
    case 1: case 2: PaintPictureGrid(kSearchItems, 8); break;
    case 3: PaintPictureGrid(kRouteItems, 4); break;
    case 8: PaintPictureGrid(kSettingItems, 5); break;
    case 13: PaintPictureGrid(m_ListKind == kListNearby ? kClassItemsNearby : kClassItems, 12); break;
    case 16: PaintPictureGrid(kMethodItems, 5); break;
    case 11: case 12: case 17: PaintCaptionGrid(PageCaptions(), 3); break;
    case 14: PaintCaptionGrid(PageCaptions(), 2); break;
    case 15: case 18: PaintRows(); break;
    case 22: PaintRouteSummary(); break;
    default:
        if (CDisplayChoices::IsChoicePage(m_Page)) m_RectCount = m_Choices.Paint(m_Painter, m_Page, m_Selection, m_Rects);
        break;
    }
}

void CMainMenuDlg::PaintMain() {
    for (int i = 0; i < 8; ++i) {
        RECT r;
        if (i == 0) r = menu::Box(9, 5, 305, 71);
        else if (i == 1) r = menu::Box(323, 5, 148, 71);
        else r = menu::Box(9 + 157 * ((i - 2) % 3), i < 5 ? 81 : 157, 148, 71);
        m_Rects[i] = r;
        CString name(kMainItems[i]);
        if (i == m_Selection) name += u"_D";
        m_Painter.Blit(name, r.left, r.top);
    }
    m_RectCount = 8;
}

void CMainMenuDlg::PaintPictureGrid(const WCHAR* const* names, int count) {
    int ipp = ItemsPerPage(), first = (m_PageIndex[m_Page] - 1) * ipp;
    // A page size of kRects means the grid is not paged, so the page index is ignored and drawing
    // starts at item 0.
    if (ipp == kRects) first = 0;
    int n = 0;
    // i is the item, n its place on the screen. With six items per page and page index 2, item 6
    // is drawn in place 0, so a hit on m_Rects[0] must have the page's first item added before it
    // compares with m_Selection.
    for (int i = first; i < count && n < ipp; ++i, ++n) {
        m_Rects[n] = menu::Box(9 + 157 * (n % 3), 5 + 57 * (n / 3), 148, 52);
        CString name(names[i]);
        if (i == m_Selection) name += u"_D";
        m_Painter.Blit(name, m_Rects[n].left, m_Rects[n].top);
    }
    m_RectCount = n;
}

std::vector<CString> CMainMenuDlg::PageCaptions() const {
    std::vector<CString> out;
    switch (m_Page) {
    case 11:
        for (const WCHAR* c : kCounties) out.emplace_back(c);
        break;
    case 12:
        // The entry for the whole county takes item 0, so item i is the town m_Towns[i - 1].
        out.emplace_back(u"全 部");
        for (int i = 0; i < m_TownCount; ++i) out.push_back(Big5ToString(m_Towns[i].name, sizeof m_Towns[i].name));
        break;
    case 14:
        for (int i = 0; i < m_SubCount; ++i) out.push_back(Big5ToString(m_SubNames[i], sizeof m_SubNames[i]));
        break;
    case 17:
        for (int i = 0; i <= 32; ++i) out.push_back(StrokeCaption(i));
        break;
    default:
        break;
    }
    return out;
}

void CMainMenuDlg::PaintCaptionGrid(const std::vector<CString>& captions, int captionSize) {
    // The page index must already be at least 1: at 0 the first item would be negative and the
    // captions would be read out of bounds.
    int ipp = ItemsPerPage(), first = (m_PageIndex[m_Page] - 1) * ipp;
    int n = 0;
    for (int i = first; i < static_cast<int>(captions.size()) && n < ipp; ++i, ++n) {
        m_Rects[n] = menu::Box(96 * (n % 5), 60 * (n / 5), 96, 60);
        bool sel = i == m_Selection;
        m_Painter.Blit(sel ? u"IDI_BTN_SMALL96_D" : u"IDI_BTN_SMALL96", m_Rects[n].left, m_Rects[n].top);
        m_Painter.Caption(captions[static_cast<size_t>(i)], captionSize, m_Rects[n], sel ? 0 : 0xFFFFFF);
    }
    m_RectCount = n;
}

// Distance and icon are written only for the kinds that have them, so the caller must pass empty
// strings and test them afterwards. The index is not checked against the list.
CString CMainMenuDlg::RowText(int index, CString* distance, CString* icon) const {
    if (m_Page == 18) return PlaceName(m_Roads[static_cast<size_t>(index)]);
    const PlaceRecord& r = m_List[static_cast<size_t>(index)];
    switch (m_ListKind) {
    case kListHistory:
    case kListRouteRoads:
        return PlaceName(r);
    case kListFavourites: {
        // The name and group come from m_Favourites but the position from m_List, so the two must
        // keep the same order and length. Group 0 uses picture IDB_SELF_1.
        const menu::SelfPointItem& f = m_Favourites[static_cast<size_t>(index)];
        icon->Format(u"IDB_SELF_%d", f.group + 1);
        *distance = DistanceText(DistanceFromCentre(POINT{r.x, r.y}));
        return Big5ToString(f.name, sizeof f.name);
    }
    case kListNearby:
        *distance = DistanceText(DistanceFromCentre(POINT{r.x, r.y}));
        return PlaceName(r);
    default:
        // A first character outside the stroke table gives group 0, which as a caption would read
        // "全部"; it is mapped to 32, "其他".
        return StrokeCaption(StrokeGroup(r.name) ? StrokeGroup(r.name) : 32) + u" " + PlaceName(r);
    }
}

void CMainMenuDlg::PaintRow(int k, int index, bool selected) {
    CString distance, icon;
    CString text = RowText(index, &distance, &icon);
    // The wide bar only where no small buttons stand beside the rows.
    bool wide = m_Page == 15 && m_ListKind == kListNearby;
    RECT r = wide ? RECT{20, 5 + 42 * k, 460, 45 + 42 * k} : RECT{20, 5 + 42 * k, 370, 45 + 42 * k};
    m_Rects[k] = r;
    CString bar = wide ? u"IDB_DATALISTBAR_440" : u"IDB_DATALISTBAR";
    if (selected) bar += u"_D";
    m_Painter.Blit(bar, r.left, r.top);
    COLORREF c = selected ? 0 : 0xFFFFFF;
    // Icon and distance each take their share of the row before the name is fitted. In a narrow
    // row the text runs from 28 to 362; an icon moves the left edge to 48, a distance 60 wide
    // moves the right edge to 294, and 246 remain for the name.
    int left = r.left + 8, right = r.right - 8;
    if (!icon.IsEmpty()) {
        m_Painter.Blit(icon, left, r.top + 12);
        left += 20;
    }
    if (!distance.IsEmpty()) {
        int w = m_Painter.Width(distance, 2);
        m_Painter.Text(distance, 2, right - w, r.top + 12, c);
        right -= w + 8;
    }
    CString fitted = FitText(text, 3, right - left);
    int th = CDxDraw::SizeClassPixels(3);
    m_Painter.Text(fitted, 3, left, r.top + (40 - th) / 2, c);
}

void CMainMenuDlg::PaintRows() {
    int ipp = 4, first = (m_PageIndex[m_Page] - 1) * ipp, count = ItemCount();
    int n = 0;
    // On a favourites or history list the row loses its highlight while a small button is chosen
    // by keys, so the two are not shown selected together.
    for (int i = first; i < count && n < ipp; ++i, ++n)
        PaintRow(n, i, i == m_Selection && (m_Page != 15 || m_SmallSelection == 0 || !SmallButtonsAreGoDelete()));
    m_RectCount = n;
    // Emptied on each paint, so a list without small buttons does not keep the rectangles of one
    // that had them.
    SetRectEmpty(&m_SmallUpper);
    SetRectEmpty(&m_SmallLower);
    if (SmallButtonsShown()) {
        int w = menu::ScreenWidth();
        m_SmallUpper = RECT{w - 100, 6, w - 20, 86};
        m_SmallLower = RECT{w - 100, 91, w - 20, 171};
        DrawSmallButton(true, m_SmallSelection == -3);
        DrawSmallButton(false, m_SmallSelection == -2);
    }
}

void CMainMenuDlg::PaintRouteSummary() {
    CRoutePoints* rp = menu::Services()->GetRoutePoints();
    for (int k = 0; k < 4; ++k) {
        // A missing route or an unset point still gets its row, with the label and no name.
        CString name = rp && CRoutePoints::IsSet(rp->GetPoint(k)) ? PlaceName(rp->GetPoint(k)) : CString();
        CString text;
        if (k == 0) text.Format(u"出發地: %s", name.GetString());
        else if (k == 3) text.Format(u"目的地: %s", name.GetString());
        else text.Format(u"經過 %d: %s", k, name.GetString());
        RECT r{20, 5 + 42 * k, 370, 45 + 42 * k};
        m_Rects[k] = r;
        bool sel = k == m_Selection;
        m_Painter.Blit(sel ? u"IDB_DATALISTBAR_D" : u"IDB_DATALISTBAR", r.left, r.top);
        int th = CDxDraw::SizeClassPixels(3);
        // 334 is the 350 wide bar less 8 on either side.
        m_Painter.Text(FitText(text, 3, 334), 3, r.left + 8, r.top + (40 - th) / 2, sel ? 0 : 0xFFFFFF);
    }
    m_RectCount = 4;
    int w = menu::ScreenWidth(), h = menu::ScreenHeight();
    int top = (h - 138) / 2;
    // The button has its own rectangle and is not counted in m_RectCount. Its selection value is
    // -2, which matches none of the rows 0 .. 3. On a screen 272 high it spans 67 to 147.
    m_ExtraRect = RECT{w - 100, top, w - 20, top + 80};
    DrawExtraButton(m_Selection == -2);
}
