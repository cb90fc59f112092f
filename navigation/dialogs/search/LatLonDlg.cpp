/*
 * Takes a longitude and a latitude from an on-screen keypad and turns them into a map position.
 * Taps arrive through OnOwnPress and OnOwnRelease, keys through OnOwnKey, and both edit the box
 * numbered m_field by way of OnKey or Insert. The boxes hold the digits until Check reads all six,
 * tests them against kRules and fills m_position. Field numbers index kIds and kRules alike, so
 * the two tables must keep the same order.
 */
#include "LatLonDlg.h"

namespace {

constexpr int kStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL;
const CE_DLGITEM kItems[] = {
    {u"EDIT", u"", kStyle, 106, 17, 65, 35, CLatLonDlg::IDC_LON_DEG, 0},
    {u"EDIT", u"", kStyle, 204, 17, 65, 35, CLatLonDlg::IDC_LON_MIN, 0},
    {u"EDIT", u"", kStyle, 302, 17, 65, 35, CLatLonDlg::IDC_LON_SEC, 0},
    {u"EDIT", u"", kStyle, 106, 60, 65, 35, CLatLonDlg::IDC_LAT_DEG, 0},
    {u"EDIT", u"", kStyle, 204, 60, 65, 35, CLatLonDlg::IDC_LAT_MIN, 0},
    {u"EDIT", u"", kStyle, 302, 60, 65, 35, CLatLonDlg::IDC_LAT_SEC, 0},
};
const CE_DLGTEMPLATE kTemplate = {CLatLonDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, kItems, 6, 0};

const int kIds[CLatLonDlg::kFields] = {CLatLonDlg::IDC_LON_DEG, CLatLonDlg::IDC_LON_MIN, CLatLonDlg::IDC_LON_SEC,
                                       CLatLonDlg::IDC_LAT_DEG, CLatLonDlg::IDC_LAT_MIN, CLatLonDlg::IDC_LAT_SEC};
const WCHAR* const kCaptions[CLatLonDlg::kKeys] = {u"1", u"2", u"3", u"4",    u"5",    u"6",    u"7", u"8",
                                                   u"9", u"0", u"刪除", u"確定", u"取消", u"<<", u">>"};

// Per field: the valid range and the message of a value outside it.
struct FieldRule {
    int low, high;
    const WCHAR* line1;
    const WCHAR* line2;
};
const FieldRule kRules[CLatLonDlg::kFields] = {
    {119, 122, u"[經度]中[度]的範圍", u"應在119-122之間"}, {0, 59, u"[經度]中[分]的範圍", u"應在0-59之間"},
    {0, 59, u"[經度]中[秒]的範圍", u"應在0-59之間"},       {21, 26, u"[緯度]中[度]的範圍", u"應在21-26之間"},
    {0, 59, u"[緯度]中[分]的範圍", u"應在0-59之間"},       {0, 59, u"[緯度]中[秒]的範圍", u"應在0-59之間"},
};

// Longest text of a box: three digits for the longitude's degrees, two for the others. Insert uses
// it to notice a full box, Check to refuse longer text.
int Limit(int field) { return field == 0 ? 3 : 2; }

}  // namespace

CLatLonDlg::CLatLonDlg(CWnd* parent) : CSearchDlg(&kTemplate, parent) {}

HWND CLatLonDlg::GetBox(int field) const {
    return field >= 0 && field < kFields ? ::GetDlgItem(m_hWnd, kIds[field]) : nullptr;
}

RECT CLatLonDlg::KeyRect(int k) {
    const int x = 45 + 80 * (k % 5), y = 110 + 40 * (k / 5);
    return RECT{x, y, x + 80, y + 40};
}

BOOL CLatLonDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    CFont font;
    font.CreatePointFont(180, u"Tahoma");
    // Detach takes the handle out of the local CFont, whose destructor would otherwise delete the
    // font that the boxes and PaintGdiPage still use.
    m_font = static_cast<HFONT>(font.Detach());
    for (int f = 0; f < kFields; ++f) {
        ::SendMessage(GetBox(f), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        ::SendMessage(GetBox(f), EM_LIMITTEXT, Limit(f), 0);
    }
    Focus(0);
    return FALSE;
}

void CLatLonDlg::Focus(int field) {
    m_field = field;
    ::SetFocus(GetBox(field));
    Repaint();
}

// A box tapped directly reports EN_SETFOCUS, and m_field follows it so that the keypad writes
// there. Focus triggers the same notice and gets the same number again.
BOOL CLatLonDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == EN_SETFOCUS) {
        for (int f = 0; f < kFields; ++f)
            if (kIds[f] == LOWORD(wp)) {
                m_field = f;
                Repaint();
                return TRUE;
            }
    }
    return CSearchDlg::OnCommand(wp, lp);
}

// Packs the value as degrees * 100 + minutes, splits it again and scales by 100000: 121, 30, 0
// gives v = 12130, d = 121, m = 0.5 and the result 12150000. The float roundings are part of the
// result; in double some positions would shift by a unit or so.
int CLatLonDlg::ToMapUnits(int degrees, int minutes, int seconds) {
    const float v = static_cast<float>(degrees * 100.0 + minutes + seconds / 60.0);
    const int d = static_cast<int>(v * 0.01f);
    const float m = (v - static_cast<float>(d * 100)) * 0.016666668f;
    return static_cast<int>((m + static_cast<float>(d)) * 100000.0f);
}

void CLatLonDlg::PaintGdiPage(CDC& dc) {
    dc.SetBkMode(TRANSPARENT);
    HFONT old = static_cast<HFONT>(::SelectObject(dc, m_font));
    dc.SetTextColor(search::kWhite);
    RECT lon{56, 17, 106, 52}, lat{56, 58, 106, 93};
    dc.DrawText(u"經度", -1, &lon, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.DrawText(u"緯度", -1, &lat, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    static const WCHAR* const units[3] = {u"度", u"分", u"秒"};
    for (int f = 0; f < kFields; ++f) {
        // GetWindowRect gives screen coordinates; they serve as dialog coordinates because the
        // base class places the borderless window at (0, 0).
        RECT w{};
        ::GetWindowRect(GetBox(f), &w);
        RECT cap{w.right, w.top, w.right + 33, w.bottom};
        dc.DrawText(units[f % 3], -1, &cap, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (int k = 0; k < kKeys; ++k) {
        RECT r = KeyRect(k);
        const bool hi = k == m_key;
        GdiBlit(dc, hi ? u"IDI_BTN_SMALL_D" : u"IDI_BTN_SMALL", r.left, r.top);
        dc.SetTextColor(hi ? search::kBlack : search::kWhite);
        dc.DrawText(kCaptions[k], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, old);
}

int CLatLonDlg::KeyAt(POINT p) const { return search::KeyAt(p, kKeys, KeyRect); }

bool CLatLonDlg::OnOwnPress(POINT p) {
    const int k = KeyAt(p);
    if (k < 0) return false;
    search::Click();
    m_key = m_pressedKey = k;
    Repaint();
    return true;
}

// The key acts when the release falls on the key that was pressed; sliding off cancels it.
bool CLatLonDlg::OnOwnRelease(POINT p) {
    const int k = m_pressedKey;
    m_pressedKey = -1;
    if (k < 0 || KeyAt(p) != k) return false;
    OnKey(k, false);
    return true;
}

// A digit replaces the selection; a tapped one moves on to the next field
// once the field is full.
void CLatLonDlg::Insert(WCHAR digit, bool advance) {
    HWND box = GetBox(m_field);
    const WCHAR text[2] = {digit, 0};
    ::SendMessage(box, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    // After the last box the focus wraps to the first: (5 + 1) % 6 = 0.
    if (advance && ::GetWindowTextLength(box) >= Limit(m_field)) Focus((m_field + 1) % kFields);
}

void CLatLonDlg::OnKey(int key, bool byEnter) {
    HWND box = GetBox(m_field);
    if (key <= 9) {
        // Keys 0 to 8 are the digits 1 to 9 and key 9 is 0, so key 4 inserts 5.
        Insert(WCHAR(key == 9 ? u'0' : u'1' + key), !byEnter);
    } else if (key == kDeleteKey) {
        // Enter works like backspace: without a selection it marks the one character before the
        // caret. A tap marks the whole text.
        if (byEnter) {
            DWORD a = 0, b = 0;
            ::SendMessage(box, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
            if (a == b && a > 0) ::SendMessage(box, EM_SETSEL, a - 1, a);
        } else {
            ::SendMessage(box, EM_SETSEL, 0, -1);
        }
        ::SendMessage(box, WM_CLEAR, 0, 0);
    } else if (key == kCheckKey) {
        Check();
        return;
    } else if (key == kCancelKey) {
        EndCancel();
        return;
    } else if (key == kPreviousKey) {
        if (m_field > 0) Focus(m_field - 1);
    } else if (key == kNextKey) {
        if (m_field < kFields - 1) Focus(m_field + 1);
    }
    Repaint();
}

bool CLatLonDlg::OnOwnKey(UINT vk) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        search::Click();
        Insert(WCHAR(u'0' + (vk - VK_NUMPAD0)), false);
        return true;
    }
    int to = m_key;
    switch (vk) {
        case VK_RETURN:
            search::Click();
            OnKey(m_key, true);
            return true;
        case VK_LEFT: to = m_key - 1; break;
        case VK_RIGHT: to = m_key + 1; break;
        case VK_UP: to = m_key - 5; break;
        case VK_DOWN: to = m_key + 5; break;
        default: return true;  // swallowed
    }
    search::Click();
    // A step off the keypad is dropped: left from key 0 gives -1, down from key 12 gives 17. Left
    // from key 5 goes to key 4, the end of the row above.
    if (to >= 0 && to < kKeys) m_key = to;
    Repaint();
    return true;
}

// A field that is empty reads 0; one that holds anything but digits (only
// another program could put it there) is out of range.
void CLatLonDlg::Check() {
    int values[kFields] = {};
    for (int f = 0; f < kFields; ++f) {
        WCHAR buf[8] = {};
        const int n = ::GetWindowText(GetBox(f), buf, 8);
        // Testing the length first keeps v to three digits at most, so the sum cannot overflow.
        bool digits = n <= Limit(f);
        int v = 0;
        for (int i = 0; i < n && digits; ++i) {
            digits = buf[i] >= u'0' && buf[i] <= u'9';
            v = v * 10 + (buf[i] - u'0');
        }
        const FieldRule& rule = kRules[f];
        if (!digits || v < rule.low || v > rule.high) {
            // The message names the field that failed, but the focus returns to the box in use
            // before. Its number is saved because focus changes around the popup can move m_field
            // through OnCommand.
            const int had = m_field;
            ShowMessage(rule.line1, rule.line2);
            Focus(had);
            return;
        }
        values[f] = v;
    }
    m_position.x = ToMapUnits(values[0], values[1], values[2]);
    m_position.y = ToMapUnits(values[3], values[4], values[5]);
    EndOk();
}
