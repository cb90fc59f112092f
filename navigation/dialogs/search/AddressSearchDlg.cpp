/*
 * Leads the user from a county to a town or district, to a road, and then to a keypad page where
 * lane, alley and house number are typed; Search turns these into one place. OnChoose moves
 * forward a page at a time, and OnPageRestored puts the edit boxes right when a page is left
 * backwards. On the keypad page the taps, the arrow keys and the edit boxes share m_box, the box
 * being filled, m_key, the current key, and m_keypadFocus, which says whether Enter acts as that
 * key or starts the search. The found place goes to the route method page, the map or the
 * navigation state, depending on m_purpose.
 */
#include "AddressSearchDlg.h"

#include <cmath>
#include <cstring>

#include "AddressDB.h"
#include "NaviState.h"
#include "ZoneSearch.h"
#include "base/ce_debug.h"

using namespace search;

namespace {

// No item has WS_VISIBLE, so a control appears only once code shows it; here that happens to the
// three number boxes alone.
const CE_DLGITEM kItems[] = {
    {u"EDIT", u"", WS_CHILD | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 15, 50, 80, 35, CAddressSearchDlg::IDC_LANE, 0},
    {u"EDIT", u"", WS_CHILD | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 15, 90, 80, 35, CAddressSearchDlg::IDC_ALLEY, 0},
    {u"EDIT", u"", WS_CHILD | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 15, 130, 80, 35, CAddressSearchDlg::IDC_NUMBER,
     0},
    {u"EDIT", u"", WS_CHILD | ES_AUTOHSCROLL, 10, 10, 200, 30, CAddressSearchDlg::IDC_ROAD, 0},
    {u"BUTTON", u"確定", WS_CHILD | BS_PUSHBUTTON, 300, 190, 80, 40, IDOK, 0},
    {u"BUTTON", u"取消", WS_CHILD | BS_PUSHBUTTON, 390, 190, 80, 40, IDCANCEL, 0},
};
// The 6 is the number of entries in kItems and has to change with that table.
const CE_DLGTEMPLATE kTemplate = {CAddressSearchDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, kItems, 6, 0};

// The order is tied to OnKey: indexes 0 to 8 type 1 to 9, and index 9 types 0.
const WCHAR* const kKeyCaptions[CAddressSearchDlg::kKeys] = {u"1", u"2", u"3", u"4", u"5",    u"6",
                                                             u"7", u"8", u"9", u"0", u"刪除", u"確定"};
// Indexed like m_box: 0 is the lane, 1 the alley, 2 the house number. GetBox, OnCommand and
// PaintGdiPage rely on the same order.
const WCHAR* const kBoxCaptions[3] = {u"巷", u"弄", u"號"};
constexpr COLORREF kFrame = 0x66B1F0;

// The caller owns the font and must delete it once it is no longer selected into a device context.
HFONT Tahoma(int height) {
    return ::CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
}

}  // namespace

CAddressSearchDlg::CAddressSearchDlg(CWnd* parent) : CSearchDlg(&kTemplate, parent) {}

void CAddressSearchDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_LANE, m_lane);
    DDX_Control(dx, IDC_ALLEY, m_alley);
    DDX_Control(dx, IDC_NUMBER, m_number);
    DDX_Control(dx, IDC_ROAD, m_road);
}

BOOL CAddressSearchDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    // The tops at 50, 90 and 130 are those of the three key rows in KeyRect. The left and right
    // arrows pair a box with the key row beside it, so the two layouts must move together.
    m_lane.MoveWindow(15, 50, 80, 35, FALSE);
    m_alley.MoveWindow(15, 90, 80, 35, FALSE);
    m_number.MoveWindow(15, 130, 80, 35, FALSE);
    for (CEdit* e : {&m_lane, &m_alley, &m_number, &m_road}) e->SetFont(&m_editFont, FALSE);
    m_found = PlaceRecord{};
    ShowBoxes(false);
    m_road.ShowWindow(SW_HIDE);
    ::SetFocus(m_hWnd);
    // FALSE tells the dialog manager that the focus has already been set; with TRUE it would move
    // it to a control.
    return FALSE;
}

// Index 3 reaches the hidden road edit, but m_box stays within 0 to 2. Any other index gives null.
HWND CAddressSearchDlg::GetBox(int i) const {
    const CEdit* boxes[4] = {&m_lane, &m_alley, &m_number, &m_road};
    return i >= 0 && i < 4 ? boxes[i]->m_hWnd : nullptr;
}

// Keys lie four to a row, 80 by 40 pixels each. Key 5 is in column 1 of row 1, so its corner is x
// = 130 + 80 = 210, y = 50 + 40 = 90.
RECT CAddressSearchDlg::KeyRect(int k) {
    const int x = 130 + 80 * (k % 4), y = 50 + 40 * (k / 4);
    return RECT{x, y, x + 80, y + 40};
}

bool CAddressSearchDlg::IsPaged(int page) const {
    return page == PAGE_COUNTY || page == PAGE_TOWN || page == PAGE_ROADS;
}

// Only the road list has names to give; the other pages and an index outside the list yield an
// empty string.
const char* CAddressSearchDlg::ItemName(int page, int index) const {
    return page == PAGE_ROADS && index >= 0 && index < m_roadCount ? m_roads[index].name : "";
}

// Edit 1099 carries the road's name and is never placed on the screen.
void CAddressSearchDlg::ShowBoxes(bool show) {
    for (CEdit* e : {&m_lane, &m_alley, &m_number}) e->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CAddressSearchDlg::PaintPage() {
    switch (m_page) {
        case PAGE_COUNTY:
            // The name follows the highlighted county on each paint, before any county is chosen.
            m_countyName = CountyName(m_selection);
            DrawCountyGrid();
            break;
        case PAGE_TOWN: DrawTownGrid(); break;
        case PAGE_ROADS: DrawList([this](int i) { return m_roads[i].name; }, true, false); break;
        case PAGE_METHOD: DrawRouteMethods(); break;
        // The keypad page ends here, since PaintGdiPage draws it.
        default: break;
    }
}

void CAddressSearchDlg::OnChoose(int index) {
    switch (m_page) {
        case PAGE_COUNTY:
            m_countyName = CountyName(index);
            ChooseCounty(index, IsCity(index));
            break;
        case PAGE_TOWN: {
            CZoneSearch* zone = ZoneSearch();
            if (!zone) return ShowNoData();
            m_townIndex = index;
            m_townName = TownName(index);
            CNaviState* state = GetNaviState();
            // While set, the listing leaves out roads that begin with a digit
            // and freeways, and names no district.
            state->m_AddressSearchActive = 1;
            int count = 0;
            // The list is kept by pointer and not copied, so the records must stay valid while the
            // road list, the keypad title and Search still read them.
            PlaceRecord* roads = zone->ListTownRoads(m_county + 1, TownCode(index), count);
            // Cleared before the result is checked, so that the early return for an empty listing
            // cannot leave the flag set.
            state->m_AddressSearchActive = 0;
            // On failure the town page stays, and m_roads and m_roadCount keep their earlier
            // values.
            if (!roads || count <= 0) return ShowNoData();
            m_roads = roads;
            m_roadCount = count;
            Forward(PAGE_ROADS, count, kListPerPage);
            break;
        }
        case PAGE_ROADS:
            m_roadIndex = index;
            // The hidden edit carries the name to Search, which reads it back from there.
            m_road.SetWindowText(Big5ToString(m_roads[index].name));
            m_keypadFocus = false;
            m_box = 0;
            m_key = 0;
            // The boxes are shown before the lane box takes the focus, because a hidden window
            // should not hold it. Gaining the focus also runs OnCommand, which sets m_box to 0
            // again.
            ShowBoxes(true);
            m_lane.SetFocus();
            Forward(PAGE_KEYPAD, kKeys, kKeys);
            break;
        case PAGE_METHOD:
            EndWithRouteMethod(index);
            break;
        default:
            break;
    }
}

// Search hides the boxes before the route method page opens, so coming back from there must show
// them again and return the focus to the box last used. Leaving the keypad backwards hides them,
// or they would stand over the road list.
void CAddressSearchDlg::OnPageRestored(int left, int restored) {
    if (left == PAGE_KEYPAD) ShowBoxes(false);
    if (left == PAGE_METHOD && restored == PAGE_KEYPAD) {
        ShowBoxes(true);
        FocusBox(m_box);
    }
}

// ---- the keypad page ------------------------------------------------------------------

void CAddressSearchDlg::PaintGdiPage(CDC& dc) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kWhite);
    // Without a road list, or with an index beyond it, the title shows an empty road name.
    const CString road = Big5ToString(m_roads && m_roadIndex < m_roadCount ? m_roads[m_roadIndex].name : "");
    HFONT title = Tahoma(22);
    HGDIOBJ oldFont = ::SelectObject(dc, title);
    RECT rc{10, 5, m_screenW - 10, 45};
    if (m_townName != kAllTowns) {
        CString line = CString(u"縣市：【") + m_countyName + u"】→【" + m_townName + u"】";
        dc.DrawText(line, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
        RECT rc2 = rc;
        OffsetRect(&rc2, 0, 20);
        dc.DrawText(CString(u"道路：【") + road + u"】", &rc2, DT_LEFT | DT_TOP | DT_SINGLELINE);
    } else {
        dc.DrawText(CString(u"【") + m_countyName + u"】→【" + road + u"】", &rc,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    HFONT keys = Tahoma(20);
    ::SelectObject(dc, keys);
    for (int k = 0; k < kKeys; ++k) {
        RECT r = KeyRect(k);
        const bool hi = m_keypadFocus && k == m_key;
        GdiBlit(dc, hi ? u"IDI_BTN_SMALL_D" : u"IDI_BTN_SMALL", r.left, r.top);
        dc.SetTextColor(hi ? kBlack : kWhite);
        dc.DrawText(kKeyCaptions[k], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SetTextColor(kWhite);
    const CEdit* boxes[3] = {&m_lane, &m_alley, &m_number};
    for (int b = 0; b < 3; ++b) {
        // GetWindowRect gives screen coordinates, used here unchanged for drawing. The two agree
        // because the template places the borderless dialog at 0, 0.
        RECT w{};
        ::GetWindowRect(boxes[b]->m_hWnd, &w);
        if (b == m_box) {
            HPEN pen = ::CreatePen(PS_SOLID, 4, kFrame);
            HGDIOBJ oldPen = ::SelectObject(dc, pen);
            // The null brush leaves the inside of the frame unpainted. The old pen is selected
            // back before the new one is deleted, as GDI requires.
            HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(dc, w.left, w.top, w.right, w.bottom);
            ::SelectObject(dc, oldBrush);
            ::SelectObject(dc, oldPen);
            ::DeleteObject(pen);
        }
        // The caption fills the 35 pixels between a box's right edge at 95 and the first key
        // column at 130.
        RECT cap{w.right, w.top, w.right + 35, w.bottom};
        dc.DrawText(kBoxCaptions[b], -1, &cap, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, oldFont);
    ::DeleteObject(title);
    ::DeleteObject(keys);
}

// A negative result means that no key lies under the point.
int CAddressSearchDlg::KeyAt(POINT p) const { return search::KeyAt(p, kKeys, KeyRect); }

// A press only highlights the key; OnOwnRelease carries it out.
bool CAddressSearchDlg::OnOwnPress(POINT p) {
    if (m_page != PAGE_KEYPAD) return false;
    const int k = KeyAt(p);
    if (k < 0) return false;
    Click();
    m_key = k;
    m_pressedKey = k;
    m_keypadFocus = true;
    Repaint();
    return true;
}

bool CAddressSearchDlg::OnOwnRelease(POINT p) {
    const int k = m_pressedKey;
    // Forgotten before the checks, so a press that slides off its key cannot be completed by a
    // later release.
    m_pressedKey = -1;
    if (m_page != PAGE_KEYPAD || k < 0 || KeyAt(p) != k) return false;
    OnKey(k);
    return true;
}

// The focus change comes back through OnCommand, which clears m_keypadFocus and repaints.
void CAddressSearchDlg::FocusBox(int box) {
    m_box = box;
    ::SetFocus(GetBox(box));
}

// The digit replaces the selected text, or goes in at the caret when nothing is selected.
void CAddressSearchDlg::Insert(WCHAR digit) {
    const WCHAR text[2] = {digit, 0};
    ::SendMessage(GetBox(m_box), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

void CAddressSearchDlg::DeleteBeforeCaret() {
    HWND box = GetBox(m_box);
    if (::GetWindowTextLength(box) == 0) return;
    DWORD start = 0, end = 0;
    ::SendMessage(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // A selection is deleted as it stands. With a bare caret, the character before it is selected
    // first: in "123" with the caret at 2, the range 1 to 2 is cleared and "13" remains.
    if (start == end) {
        if (start == 0) return;  // nothing before the caret
        ::SendMessage(box, EM_SETSEL, start - 1, start);
        ::SendMessage(box, EM_SCROLLCARET, 0, 0);
    }
    ::SendMessage(box, WM_CLEAR, 0, 0);
}

void CAddressSearchDlg::CaretToEnd() {
    HWND box = GetBox(m_box);
    const int n = ::GetWindowTextLength(box);
    ::SendMessage(box, EM_SETSEL, n, n);
}

void CAddressSearchDlg::OnKey(int key) {
    if (key < 9) Insert(WCHAR(u'1' + key));
    else if (key == 9) Insert(u'0');
    else if (key == kDeleteKey) DeleteBeforeCaret();
    else Search();
    Repaint();
}

bool CAddressSearchDlg::OnOwnKey(UINT vk) {
    if (m_page != PAGE_KEYPAD) return false;
    // Number pad digits go straight into the current box, whichever key is highlighted.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        Insert(WCHAR(u'0' + (vk - VK_NUMPAD0)));
        Repaint();
        return true;
    }
    switch (vk) {
        case VK_RETURN:
            Click();
            // Returns without CaretToEnd, so the caret stays where the insertion or deletion left
            // it.
            if (m_keypadFocus) OnKey(m_key);
            else Search();
            return true;
        case VK_LEFT:
            Click();
            if (!m_keypadFocus) return true;
            // From the first column the highlight passes to the box of the same row: key 8 leads
            // to box 2. Elsewhere it moves one key back.
            if (m_key % 4 == 0) {
                m_keypadFocus = false;
                FocusBox(m_key / 4);
            } else {
                --m_key;
            }
            break;
        case VK_RIGHT:
            Click();
            if (m_keypadFocus) {
                // At the end of a row this runs on into the next, from key 3 to key 4, and it
                // stops at the last key.
                if (m_key < kKeys - 1) ++m_key;
            } else {
                // Only the highlight moves. The edit keeps the window focus and m_box is
                // unchanged, so digits still land in that box. From box 1 the highlight starts at
                // key 4.
                m_keypadFocus = true;
                m_key = 4 * m_box;
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            Click();
            const int step = vk == VK_UP ? -1 : 1;
            if (m_keypadFocus) {
                // A step of one row that would leave the keypad is ignored: up from key 2 would
                // give -2, so the highlight stays.
                if (m_key + 4 * step >= 0 && m_key + 4 * step < kKeys) m_key += 4 * step;
            } else if (m_box + step >= 0 && m_box + step < 3) {
                FocusBox(m_box + step);
            }
            break;
        }
        default:
            return true;  // swallowed
    }
    CaretToEnd();
    Repaint();
    return true;
}

BOOL CAddressSearchDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (code == EN_SETFOCUS && (id == IDC_LANE || id == IDC_ALLEY || id == IDC_NUMBER)) {
        // A box tapped (or given the focus) takes the keys from the keypad.
        m_box = id == IDC_LANE ? 0 : id == IDC_ALLEY ? 1 : 2;
        m_keypadFocus = false;
        Repaint();
        return TRUE;
    }
    return CSearchDlg::OnCommand(wp, lp);
}

void CAddressSearchDlg::SetPlaceName(PlaceRecord& place, const CString& name) {
    // The field holds 59 bytes: a longer name is cut before the Big5
    // character that would not fit whole.
    const char* b5 = StringToBig5(name);
    navmap::CopyBig5(place.name, sizeof place.name, b5, std::strlen(b5));
}

// ---- the search ---------------------------------------------------------------------------

void CAddressSearchDlg::Search() {
    for (CEdit* e : {&m_lane, &m_alley, &m_number, &m_road}) e->ShowWindow(SW_HIDE);
    // An empty box reads as 0, so a part left out reaches FindAddress as 0.
    auto number = [](const CEdit& e) {
        CString s;
        e.GetWindowText(s);
        return _wtoi(s);
    };
    const int lane = number(m_lane), alley = number(m_alley), house = number(m_number);
    CString road;
    m_road.GetWindowText(road);
    CAddressDB db;
    uint8_t result[16] = {};
    // The entry for all towns is no real name, so it is passed as an empty town.
    const CString town = m_townName == kAllTowns ? CString() : m_townName;
    const int r = db.FindAddress(m_countyName, town, road, lane, alley, house, result);
    if (r == 1 || r == 2) ShowMessage(u"顯示附近路口", u"");
    if (r == 0 || r == 1 || r == 2) {
        // Must use the same db object that ran FindAddress, with the code it returned.
        m_formatted = db.FormatAddress(r, 0);
        double lon = 0, lat = 0;
        // The buffer holds two doubles, longitude first. Copying the bytes avoids reading a double
        // from a byte array that may not be aligned for it.
        std::memcpy(&lon, result, 8);
        std::memcpy(&lat, result + 8, 8);
        m_found = PlaceRecord{};
        // The stored positions are whole map units; through degrees and back
        // a truncation would lose one unit to the double's rounding.
        m_found.x = static_cast<int32_t>(std::lround(lon * 100000));
        m_found.y = static_cast<int32_t>(std::lround(lat * 100000));
        SetPlaceName(m_found, m_formatted);
    } else {
        ShowMessage(u"顯示道路位置", u"");
        // With no address and no junction found, the road's own record from the list serves as the
        // place.
        m_found = m_roads[m_roadIndex];
    }
    switch (m_purpose) {
        case 0:
            // Here the dialog stays open: the route method page follows, and OnChoose ends it once
            // a method is picked. The other purposes close it by timer.
            BeginRouteMethod(m_found);
            break;
        case 1:
            HandBackToMap(m_found);
            SetTimer(kCloseTimer, 10);
            break;
        default:
            GetNaviState()->m_SecondPlace = m_found;
            SetTimer(kCloseTimer, 10);
            break;
    }
}

void CAddressSearchDlg::OnTimer(UINT_PTR id) {
    if (id != kCloseTimer) return CSearchDlg::OnTimer(id);
    // Stopped first so that the timer fires once and EndOk is not called again.
    KillTimer(kCloseTimer);
    EndOk();
}
