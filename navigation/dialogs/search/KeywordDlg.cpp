#include "KeywordDlg.h"

#include <algorithm>
#include <string>

#include "NaviState.h"
#include "PopupMsgDlg.h"
#include "ZoneSearch.h"

using namespace search;

namespace {

const CE_DLGITEM kItems[] = {
    {u"EDIT", u"", WS_CHILD | ES_AUTOHSCROLL, 125, 6, 342, 30, CKeywordDlg::IDC_KEYWORD, 0},
    {u"BUTTON", u"查詢", WS_CHILD | BS_PUSHBUTTON, 300, 190, 80, 40, CKeywordDlg::IDC_SEARCH, 0},
    {u"BUTTON", u"結束", WS_CHILD | BS_PUSHBUTTON, 390, 190, 80, 40, CKeywordDlg::IDC_END, 0},
};
const CE_DLGTEMPLATE kTemplate = {CKeywordDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, kItems, 3, 0};

// A name field holds 59 Big5 bytes: a longer keyword is in no name.
constexpr int kMaxKeywordBytes = 59;

const WCHAR* KeywordCounty(int index) { return index == 0 ? u"全  省" : CountyName(index - 1); }

// Whether every character of the text has a Big5 code (the names are Big5).
bool AllBig5(const CString& text) {
    if (text.IsEmpty()) return true;
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(950, 0, text, text.GetLength(), nullptr, 0, nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

int Big5Length(const CString& text) {
    return text.IsEmpty() ? 0 : WideCharToMultiByte(950, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
}

}  // namespace

KeywordHits SearchKeyword(CZoneSearch& zone, const WCHAR* keyword, int county, int limit) {
    KeywordHits hits;
    // "No limit" is the buffer's capacity: the zone search never writes
    // past it, and the caller hears that it was reached.
    const int cap = CZoneSearch::kMaxResults;
    const int lim = limit <= 0 || limit > cap ? cap : limit;
    for (bool roads : {true, false}) {
        int flag = 0;
        hits.results = zone.SearchByKeyword(keyword, county, roads, hits.count, flag, lim);
        // Either search stopping means more names hold the keyword.
        if (flag) hits.limitStopped = true;
        if (hits.count >= cap) {
            hits.capacityStopped = true;
            break;
        }
    }
    return hits;
}

CKeywordDlg::CKeywordDlg(CWnd* parent) : CSearchDlg(&kTemplate, parent), m_keyboard(*this, kKeywordKeyboard) {}

BOOL CKeywordDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    m_edit.Attach(::GetDlgItem(m_hWnd, IDC_KEYWORD));
    m_keywordFont.CreatePointFont(160, u"Tahoma");
    m_edit.SetFont(&m_keywordFont);
    m_edit.MoveWindow(125, 6, m_screenW - 138, 30, FALSE);
    m_edit.ShowWindow(SW_HIDE);
    ListOf(PAGE_COUNTY).count = kCountyChoices;
    m_keywordCounty = 0;
    m_resultCount = 0;
    m_moreShown = 0;
    m_busy = 0;
    SetRectEmpty(&m_moreRect);
    m_keyboard.SetupKeyboard(this, &m_edit);
    return TRUE;
}

BOOL CKeywordDlg::DestroyWindow() {
    m_edit.Detach();
    m_keywordFont.DeleteObject();
    return CSearchDlg::DestroyWindow();
}

// ---- pages ------------------------------------------------------------------------------

void CKeywordDlg::ShowKeyboardPage() {
    // The keys lie where the page buttons of the other pages were.
    for (RECT& r : m_pageButtons) SetRectEmpty(&r);
    for (RECT& r : m_itemRects) SetRectEmpty(&r);
    m_visibleCount = 0;
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SetFocus();
    Repaint();
}

void CKeywordDlg::OnPageRestored(int left, int restored) {
    if (restored == PAGE_KEYBOARD) {
        ShowKeyboardPage();
    } else if (left == PAGE_KEYBOARD) {
        // Back to the counties: the keyword goes, the keyboard keeps its mode.
        m_edit.SetWindowText(u"");
        m_edit.ShowWindow(SW_HIDE);
        m_busy = 0;
        SetFocus();
    }
}

void CKeywordDlg::OnPaint() {
    // The pad in front (or a message) covers the page; a search in progress
    // shows the zone search's own texts.
    if (::GetForegroundWindow() != m_hWnd || m_busy) {
        ValidateRect(nullptr);
        return;
    }
    if (m_page != PAGE_KEYBOARD) {
        CSearchDlg::OnPaint();
        return;
    }
    CPaintDC dc(this);
    m_keyboard.Paint(dc, m_memDC, dc.m_ps.rcPaint);
}

void CKeywordDlg::PaintPage() {
    switch (m_page) {
        case PAGE_COUNTY: DrawGrid([](int i) { return CString(KeywordCounty(i)); }); break;
        case PAGE_RESULT: DrawResults(); break;
        case PAGE_METHOD: DrawRouteMethods(); break;
        default: break;
    }
}

// The name less its last characters while twice its width is not below the
// bar less 10 pixels and a ".", then "...".
CString CKeywordDlg::ShortenToBar(const CString& name, int barWidth) {
    CClientDC dc(this);
    auto width = [&](const CString& s) {
        SIZE size{};
        int fit = 0;
        ::GetTextExtentExPoint(dc, s, s.GetLength(), 0, &fit, nullptr, &size);
        return int(size.cx);
    };
    const int room = barWidth - 10 - width(u".");
    CString s = name;
    bool cut = false;
    while (!s.IsEmpty() && 2 * width(s) >= room) {
        s = s.Left(s.GetLength() - 1);
        cut = true;
    }
    if (cut) s += u"...";
    return s;
}

void CKeywordDlg::DrawResults() {
    const PageList& l = Current();
    const int first = kListPerPage * (l.pageNo - 1);
    const int barWidth = m_moreShown ? 350 : 440;
    for (int k = 0; k < kListPerPage && first + k < l.count; ++k) {
        const int i = first + k;
        const RECT bar{20, 5 + 42 * k, 20 + barWidth, 45 + 42 * k};
        m_itemRects[k] = bar;
        m_visibleCount = k + 1;
        const bool hi = i == m_selection;
        Blit(m_moreShown ? (hi ? u"IDB_DATALISTBAR_D" : u"IDB_DATALISTBAR")
                         : (hi ? u"IDB_DATALISTBAR_440_D" : u"IDB_DATALISTBAR_440"),
             bar.left, bar.top);
        RECT text = bar;
        text.left += 10;
        DrawCaption(ShortenToBar(Big5ToString(m_results[i].name, sizeof m_results[i].name), barWidth), text, 2, 0,
                    hi ? kBlack : kWhite);
    }
    if (m_moreShown) {
        Blit(u"IDI_BTN_SMALL80", m_moreRect.left, m_moreRect.top);
        RECT upper = m_moreRect, lower = m_moreRect;
        upper.bottom = lower.top = m_moreRect.top + 40;
        DrawCaption(u"搜尋", upper, 3, 1, kWhite);
        DrawCaption(u"更多", lower, 3, 1, kWhite);
    }
}

// ---- choices ----------------------------------------------------------------------------

void CKeywordDlg::OnChoose(int index) {
    switch (m_page) {
        case PAGE_COUNTY:
            m_keywordCounty = index;
            Forward(PAGE_KEYBOARD, 0, 0);
            ShowKeyboardPage();
            break;
        case PAGE_RESULT:
            if (index < 0 || index >= m_resultCount) return;
            if (m_purpose == 2)
                BeginRouteMethod(m_results[index]);
            else
                EndShowOnMap(m_results[index]);
            break;
        case PAGE_METHOD:
            EndWithRouteMethod(index);
            break;
        default:
            break;
    }
}

bool CKeywordDlg::OnOwnKey(UINT vk) { return m_page == PAGE_KEYBOARD && m_keyboard.OnKeyDown(vk); }

bool CKeywordDlg::OnOwnPress(POINT p) {
    if (m_page != PAGE_KEYBOARD) return false;
    m_keyboard.OnLButtonDown(CPoint(p.x, p.y));
    return true;
}

bool CKeywordDlg::OnOwnRelease(POINT p) {
    if (m_page != PAGE_KEYBOARD) return false;
    m_keyboard.OnLButtonUp(CPoint(p.x, p.y));
    return true;
}

// The search-more button acts on the press itself, without the click.
void CKeywordDlg::OnLButtonDown(UINT flags, CPoint point) {
    const POINT p{point.x, point.y};
    if (m_page == PAGE_RESULT && m_moreShown && PtInRect(&m_moreRect, p)) {
        m_resultCount = 0;
        Search(0);
        return;
    }
    CSearchDlg::OnLButtonDown(flags, point);
}

// ---- the search ----------------------------------------------------------------------------

void CKeywordDlg::Popup(const WCHAR* line1, const WCHAR* line2) {
    CPopupMsgDlg popup(this);
    popup.ShowModal(line1, line2, u"確定", u"取消", 0);
    Repaint();
}

void CKeywordDlg::OnSearch() {
    m_resultCount = 0;
    CString keyword;
    m_edit.GetWindowText(keyword);
    if (keyword.IsEmpty()) {
        m_resultCount = -1;
        Popup(u"請輸入至少一個關鍵字!", u"");
        return;
    }
    // Names are Big5 and at most 59 bytes: a keyword outside both can hold
    // no name, and the driver hears why rather than "no data".
    if (!AllBig5(keyword)) {
        Popup(u"關鍵字含有無法查詢的字", u"請重新輸入查詢條件");
        return;
    }
    if (Big5Length(keyword) > kMaxKeywordBytes) {
        Popup(u"關鍵字太長", u"請重新輸入查詢條件");
        return;
    }
    Search(kFirstLimit);
}

void CKeywordDlg::Search(int limit) {
    CString keyword;
    m_edit.GetWindowText(keyword);
    CZoneSearch* zone = ZoneSearch();
    m_busy = 1;
    m_moreShown = 0;
    KeywordHits hits;
    if (zone) hits = SearchKeyword(*zone, keyword, m_keywordCounty, limit);
    m_busy = 0;
    m_results = hits.results;
    m_resultCount = hits.count;
    if (m_resultCount <= 0) {
        m_resultCount = 0;
        Popup(u"查無資料", u"請重新輸入查詢條件");
        return;
    }
    // A search up to the capacity has nothing more to offer.
    m_moreShown = limit > 0 && hits.limitStopped ? 1 : 0;
    m_moreRect = RECT{m_screenW - 100, (m_screenH - 109) / 2, m_screenW - 20, (m_screenH - 109) / 2 + 80};
    if (hits.capacityStopped) {
        CString line1, line2;
        line1.Format(u"超過%d筆資料", CZoneSearch::kMaxResults);
        line2.Format(u"只列出前%d筆", CZoneSearch::kMaxResults);
        Popup(line1, line2);
    }
    m_edit.ShowWindow(SW_HIDE);
    if (m_page == PAGE_RESULT) {
        // "More": the list again from its first page.
        PageList& l = Current();
        l.count = m_resultCount;
        l.pageNo = 1;
        m_selection = 0;
        Repaint();
    } else {
        Forward(PAGE_RESULT, m_resultCount, kListPerPage);
    }
    SetFocus();
}

// ---- messages -------------------------------------------------------------------------------

BOOL CKeywordDlg::OnCommand(WPARAM wp, LPARAM lp) {
    switch (LOWORD(wp)) {
        case IDC_KEYWORD:
            m_keyboard.OnEditNotify(HIWORD(wp));
            return TRUE;
        case IDC_SEARCH:
            if (HIWORD(wp) == BN_CLICKED) OnSearch();
            return TRUE;
        case IDC_END:
            return TRUE;  // the cancel handler, which ends nothing
        default:
            return CSearchDlg::OnCommand(wp, lp);
    }
}

BOOL CKeywordDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_PAD_CANCELLED) {
        *result = m_keyboard.OnPadCancelled(wp, lp);
        return TRUE;
    }
    if (msg == WM_SIZE) {
        *result = 0;
        return TRUE;
    }
    return CSearchDlg::OnMessage(msg, wp, lp, result);
}
