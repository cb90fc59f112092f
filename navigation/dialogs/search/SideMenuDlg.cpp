/*
 * Runs small column menus that are painted by hand on the shared surface instead of showing the
 * template's buttons. The base class places the window, paints the rows from Caption, tracks one
 * selected row for touch and keys, and passes the final choice to Act. The derived menus supply
 * captions, position and actions. They end themselves by calling CDialog::OnOK or
 * CDialog::OnCancel by full name, because the base menu overrides both with empty bodies. An
 * action can also arrive through OnCommand with a template button id, and those ids do not follow
 * the painted row numbers.
 */
#include "SideMenuDlg.h"

#include <cstring>

#include "AddressSearchDlg.h"
#include "CrossRoadDlg.h"
#include "DrawSurface.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "PoiSearchDlg.h"
#include "PopupMsgDlg.h"
#include "SelfPointListDlg.h"
#include "SelfPointStore.h"
#include "SearchDlg.h"
#include "skinpack.h"

namespace {

// The buttons lack WS_VISIBLE, so the template does not show them; they supply the ids that
// OnCommand handles.
const CE_DLGITEM kActionItems[] = {
    {u"BUTTON", u"更新", WS_CHILD | BS_PUSHBUTTON, 0, 0, 80, 40, 1046, 0},
    {u"BUTTON", u"刪除", WS_CHILD | BS_PUSHBUTTON, 0, 40, 80, 40, 1047, 0},
    {u"BUTTON", u"", WS_CHILD | BS_PUSHBUTTON, 0, 80, 80, 40, 1048, 0},
    {u"BUTTON", u"取消", WS_CHILD | BS_PUSHBUTTON, 0, 80, 80, 40, 1049, 0},
};
const CE_DLGTEMPLATE kActionTemplate = {CRoutePointActionDlg::IDD, u"", WS_POPUP, 0, 0, 80, 120, kActionItems, 4, 0};

const CE_DLGITEM kSourceItems[] = {
    {u"BUTTON", u"", WS_CHILD | BS_PUSHBUTTON, 0, 0, 80, 40, 1046, 0},
    {u"BUTTON", u"道路設施", WS_CHILD | BS_PUSHBUTTON, 0, 40, 80, 40, 1047, 0},
    {u"BUTTON", u"我的最愛", WS_CHILD | BS_PUSHBUTTON, 0, 80, 80, 40, 1048, 0},
    {u"BUTTON", u"取消", WS_CHILD | BS_PUSHBUTTON, 0, 120, 80, 40, 1049, 0},
};
// The size given here does not last: OnInitDialog resizes the window to 40 * m_rows, which is 200
// for the five rows.
const CE_DLGTEMPLATE kSourceTemplate = {CPlaceSourceMenuDlg::IDD, u"", WS_POPUP, 0, 0, 80, 200, kSourceItems, 4, 0};

}  // namespace

// ---- the common menu ---------------------------------------------------------------------

CSideMenuDlg::CSideMenuDlg(const CE_DLGTEMPLATE* tpl, CWnd* parent, int rows, int sizeClass)
    : CDialog(tpl, parent), m_rows(rows), m_sizeClass(sizeClass) {}

INT_PTR CSideMenuDlg::ShowModal(CWnd* opener) {
    m_opener = opener;
    return DoModal();
}

BOOL CSideMenuDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int w = 480, h = 234;
    if (NaviAppValues* app = GetNaviAppValues()) w = app->m_ScreenWidth, h = app->m_ScreenHeight;
    // Leaves 20 pixels free to the right of the 80 wide menu: on a 480 wide screen it starts at x
    // = 380.
    m_x = w - 100;
    // On a height of 234 the action menu starts at (234 - 178) / 2 = 28; the source menu starts at
    // 0, because 258 does not fit.
    m_y = TopFor(h);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_x, m_y, 80, 40 * m_rows, SWP_SHOWWINDOW);
    m_selection = 0;
    m_pressed = 0;
    SetRectEmpty(&m_pressedRect);
    m_pDxDraw = GetDxDraw();
    m_Bitmap.Initial(m_pDxDraw ? m_pDxDraw->GetDraw() : nullptr);
    return TRUE;
}

// Paints in screen coordinates, while RowRect gives the same row in window coordinates for the hit
// tests. With m_y = 28, row 1 is painted from y = 68 to 108 but hit from 40 to 80.
void CSideMenuDlg::DrawRows(bool flip) {
    if (!m_pDxDraw) return;
    m_Bitmap.Initial(m_pDxDraw->GetDraw());
    for (int i = 0; i < m_rows; ++i) {
        const bool hi = i == m_selection;
        const RECT r{m_x, m_y + 40 * i, m_x + 80, m_y + 40 * i + 40};
        // When the picture cannot be loaded the row has no background, but its caption is still
        // drawn.
        if (m_Bitmap.LoadBmp(GetInstanceRes(), hi ? u"IDI_BTN_SMALL_D" : u"IDI_BTN_SMALL"))
            m_Bitmap.MaskBitBlt(r.left, r.top, search::kKey);
        char text[64];
        // strncpy leaves a full buffer without a terminator, hence the next line; a caption is cut
        // at 63 bytes.
        std::strncpy(text, StringToBig5(Caption(i)), sizeof text - 1);
        text[sizeof text - 1] = 0;
        const POINT p = m_pDxDraw->CalculateRt(text, m_sizeClass, r, 1);
        const COLORREF colour = hi ? search::kBlack : search::kWhite;
        m_pDxDraw->DrawStr(text, m_sizeClass, p.x, p.y, 1, colour, colour);
    }
    if (flip) {
        RECT all{0, 0, 0, 0};
        if (NaviAppValues* app = GetNaviAppValues()) all.right = app->m_ScreenWidth, all.bottom = app->m_ScreenHeight;
        // A width of 0 means that no screen size is known, so the default of 480 x 234 is used.
        if (all.right == 0) all.right = 480, all.bottom = 234;
        m_pDxDraw->Flip(&all, 0, 0);
    }
}

void CSideMenuDlg::OnPaint() {
    // Needed although the drawing goes to the shared surface: it validates the window, and without
    // it WM_PAINT would keep coming.
    CPaintDC dc(this);
    // Every second paint the opener repaints first, so that what lies
    // behind the menu is whole again; the menu then paints over it.
    if (m_paintToggle && m_opener && m_opener->GetSafeHwnd()) {
        ::InvalidateRect(m_opener->GetSafeHwnd(), nullptr, FALSE);
        ::UpdateWindow(m_opener->GetSafeHwnd());
    }
    // Starts at 0, so the first paint leaves the opener alone and the second one repaints it.
    m_paintToggle ^= 1;
    DrawRows(true);
}

void CSideMenuDlg::OnLButtonDown(UINT, CPoint point) {
    // A press beside the rows changes nothing: the selection stays and the release that follows is
    // ignored.
    for (int i = 0; i < m_rows; ++i) {
        RECT r = RowRect(i);
        if (!PtInRect(&r, POINT{point.x, point.y})) continue;
        search::Click();
        m_selection = i;
        m_pressedRect = r;
        m_pressed = 1;
        DrawRows(true);
        return;
    }
}

void CSideMenuDlg::OnLButtonUp(UINT, CPoint point) {
    if (!m_pressed) return;
    // Cleared before Act, which may run a whole dialog before it returns.
    m_pressed = 0;
    if (!PtInRect(&m_pressedRect, POINT{point.x, point.y})) return;
    DrawRows(true);
    Act(m_selection);
}

void CSideMenuDlg::OnEnter() { Act(m_selection); }

BOOL CSideMenuDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        msg->wParam = 0;  // every key is the menu's
        switch (vk) {
            case VK_RETURN:
                search::Click();
                OnEnter();
                return TRUE;
            case VK_UP:
                if (m_selection > 0) {
                    search::Click();
                    --m_selection;
                    ::InvalidateRect(m_hWnd, nullptr, FALSE);
                }
                return TRUE;
            case VK_DOWN:
                // The selection does not wrap: on the last row, as on the first one for VK_UP, the
                // key is swallowed without a click.
                if (m_selection < m_rows - 1) {
                    search::Click();
                    ++m_selection;
                    ::InvalidateRect(m_hWnd, nullptr, FALSE);
                }
                return TRUE;
            default:
                OnOtherKey(vk);
                return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

// ---- route point actions ------------------------------------------------------------------

CRoutePointActionDlg::CRoutePointActionDlg(CWnd* parent) : CSideMenuDlg(&kActionTemplate, parent, 3, 2) {}

BOOL CRoutePointActionDlg::OnInitDialog() {
    CSideMenuDlg::OnInitDialog();
    // Reset at each opening, so a cancelled second run does not report the choice of the first.
    m_result = kNone;
    return TRUE;
}

const WCHAR* CRoutePointActionDlg::Caption(int row) const {
    static const WCHAR* const captions[3] = {u"更新", u"刪除", u"取消"};
    return row >= 0 && row < 3 ? captions[row] : u"";
}

void CRoutePointActionDlg::Act(int row) {
    if (row == 0) m_result = kUpdate;
    if (row == 1) m_result = kDelete;
    // The result is set before the dialog ends. Row 2 leaves it at kNone, which is how the opener
    // sees a cancel.
    if (row <= 1)
        CDialog::OnOK();
    else
        CDialog::OnCancel();
}

void CRoutePointActionDlg::OnOtherKey(UINT vk) {
    if (vk != VK_F13) return;
    search::Click();
    CDialog::OnCancel();
}

BOOL CRoutePointActionDlg::OnCommand(WPARAM wp, LPARAM lp) {
    const int id = LOWORD(wp);
    if (id >= 1046 && id <= 1048) {
        m_result = id - 1046;
        CDialog::OnOK();
        return TRUE;
    }
    if (id == 1049) {
        CDialog::OnCancel();
        return TRUE;
    }
    return CSideMenuDlg::OnCommand(wp, lp);
}

// ---- place sources ---------------------------------------------------------------------------

CPlaceSourceMenuDlg::CPlaceSourceMenuDlg(CWnd* parent) : CSideMenuDlg(&kSourceTemplate, parent, 5, 1) {}

const WCHAR* CPlaceSourceMenuDlg::Caption(int row) const {
    // The order is tied to Act: rows 0 to 2 go to RunSearch, 3 to RunSelfPoints, and 4 cancels.
    static const WCHAR* const captions[5] = {u"道路設施", u"交叉路口", u"門牌地址", u"我的最愛", u"取消"};
    return row >= 0 && row < 5 ? captions[row] : u"";
}

// Enter acts through a short timer, after the key's own repaint.
void CPlaceSourceMenuDlg::OnEnter() {
    // Stopping the timer first restarts the 10 ms, so two quick Enters lead to one action.
    KillTimer(kEnterTimer);
    SetTimer(kEnterTimer, 10, nullptr);
}

void CPlaceSourceMenuDlg::OnTimer(UINT_PTR id) {
    if (id != kEnterTimer) return CSideMenuDlg::OnTimer(id);
    // Window timers repeat. Left running, this one would fire again inside the message loop of the
    // dialog that Act opens, and start a second one.
    KillTimer(kEnterTimer);
    Act(m_selection);
}

bool CPlaceSourceMenuDlg::RunSearch(int row) {
    // Stays a cancel for a row that has no search.
    INT_PTR r = IDCANCEL;
    switch (row) {
        case 0: {
            CPoiSearchDlg dlg(this);
            r = dlg.ShowModal(2, 1);
            break;
        }
        case 1: {
            CCrossRoadDlg dlg(this);
            r = dlg.ShowModal(2, 1);
            break;
        }
        case 2: {
            CAddressSearchDlg dlg(this);
            r = dlg.ShowModal(2, 1);
            break;
        }
        default:
            break;
    }
    return r == IDOK;
}

// The chosen point's position and name are in the second place when the
// list ends with OK.
bool CPlaceSourceMenuDlg::RunSelfPoints() {
    // A missing store is treated like an empty one, so the list dialog opens only when there is
    // something to pick.
    if (!g_pSelfPointStore || g_pSelfPointStore->GetTotal() == 0) {
        CPopupMsgDlg popup(this);
        popup.ShowModal(u"無最愛資料", u"", u"", u"", 0);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return false;
    }
    CSelfPointListDlg dlg(this);
    return dlg.ShowModal(2, 1) == IDOK;
}

void CPlaceSourceMenuDlg::Act(int row) {
    bool done = false;
    if (row <= 2) done = RunSearch(row);
    else if (row == 3) done = RunSelfPoints();
    else return CDialog::OnCancel();
    if (done) return CDialog::OnOK();
    // Cancelled in the chosen screen: the menu stays.
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

BOOL CPlaceSourceMenuDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // The ids are not row numbers: 1047 runs the search of row 0 and 1048 the list of row 3. When
    // the choice is cancelled the menu stays open.
    switch (LOWORD(wp)) {
        case 1047:
            if (RunSearch(0)) CDialog::OnOK();
            return TRUE;
        case 1048:
            if (RunSelfPoints()) CDialog::OnOK();
            return TRUE;
        case 1046: {
            // A pick on the map: Enter there sets the route point.
            CNaviState* state = GetNaviState();
            // This branch runs no search and ends with OK at once; the pick goes on in the mode
            // set here, after the menu has closed. No painted row leads to it.
            state->SetSlot(0, -1);
            state->m_RoutePointPick = 1;
            state->SetMode(3);
            CDialog::OnOK();
            return TRUE;
        }
        case 1049:
            CDialog::OnCancel();
            return TRUE;
        default:
            return CSideMenuDlg::OnCommand(wp, lp);
    }
}
