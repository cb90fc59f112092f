/*
 * Edits the trip's points in a list and, on request, asks for a route through them. Row n of the
 * list shows point n of m_Points, with 0 the start and 3 the destination. A tap or the return key
 * starts a timer that leads through ActOn to replacing or clearing the point. Changes go straight
 * into m_Points, so OnInitDialog saves the points first, and the cancel button and F13 run Restore
 * before OnCancel.
 */
#include "RoutePointsDlg.h"

#include "NaviState.h"
#include "RoutePoints.h"

namespace {

const CE_DLGITEM kItems[] = {
    {u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 10, 10, 460, 160, CRoutePointsDlg::IDC_POINTS, 0},
    {u"BUTTON", u"開始搜尋", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 10, 180, 140, 44, CRoutePointsDlg::IDC_PLAN, 0},
    {u"BUTTON", u"回程設定", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 170, 180, 140, 44, CRoutePointsDlg::IDC_RETURN, 0},
    {u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 330, 180, 140, 44, CRoutePointsDlg::IDC_CANCEL_POINTS, 0},
};
const CE_DLGTEMPLATE kTemplate = {CRoutePointsDlg::IDD, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, kItems, 4, 0};

}  // namespace

CRoutePointsDlg::CRoutePointsDlg(CRoutePoints* points, CWnd* parent)
    : CDialog(&kTemplate, parent), m_Points(points ? points : menu::Services()->GetRoutePoints()) {}

CRoutePointsDlg::~CRoutePointsDlg() = default;

void CRoutePointsDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_POINTS, m_List); }

CString CRoutePointsDlg::EntryText(int index, const PlaceRecord& point) {
    CString label;
    if (index == 0) label = u"S:";
    else label.Format(u"%d:", index);
    // An unset point shows just its label, for example "2:".
    if (CRoutePoints::IsSet(point)) label += Big5ToString(point.name, sizeof point.name);
    return label;
}

BOOL CRoutePointsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Font.CreatePointFont(310, u"Tahoma");
    m_List.SetFont(&m_Font);
    m_Pending = 0;
    // Cancel puts back the points as they were when the dialog opened.
    if (m_Points) m_Points->SaveCurrent();
    Fill();
    m_List.SetCurSel(0);
    m_List.SetFocus();
    // FALSE tells the dialog manager that the focus was set here, so it stays on the list.
    return FALSE;
}

void CRoutePointsDlg::Fill() {
    m_List.ResetContent();
    if (!m_Points) return;
    for (int i = 0; i < m_Points->GetCapacity(); ++i) m_List.AddString(EntryText(i, m_Points->GetPoint(i)));
}

bool CRoutePointsDlg::Pick(int n) {
    INT_PTR r = menu::Services()->PlaceSource(this);
    if (r != IDOK) return false;
    CNaviState* state = GetNaviState();
    // m_Points is used without a test because ActOn has already checked it and the range of n.
    m_Points->SetPoint(n, state->m_SecondPlace);
    // A list box cannot change a row's text in place, so the row is removed and inserted again;
    // that drops the selection, which is then set afresh.
    m_List.DeleteString(static_cast<UINT>(n));
    m_List.InsertString(n, EntryText(n, m_Points->GetPoint(n)));
    m_List.SetCurSel(n);
    // In mode 3 the row number is handed on through m_PickIndex and the dialog closes. True tells
    // ActOn that the dialog has ended and the list must be left alone.
    if (state->GetMode() == 3) {
        state->m_RoutePointPick = 1;
        state->m_PickIndex = n;
        OnOK();
        return true;
    }
    return false;
}

void CRoutePointsDlg::ActOn(int n) {
    // Row 0, the start, cannot be edited here, and the -1 that GetCurSel gives for no selection is
    // dropped by the same test.
    if (!m_Points || n <= 0 || n >= m_Points->GetCapacity()) return;
    if (CRoutePoints::IsSet(m_Points->GetPoint(n))) {
        int action = 0;
        if (menu::Services()->RoutePointAction(this, action) != IDOK) return;
        if (action == 1) {
            if (Pick(n)) return;
        } else if (action == 2) {
            m_Points->ClearPoint(n);
            m_List.DeleteString(static_cast<UINT>(n));
            m_List.InsertString(n, EntryText(n, m_Points->GetPoint(n)));
        }
    } else if (Pick(n)) {
        return;
    }
    m_List.SetCurSel(n);
}

void CRoutePointsDlg::Plan() {
    if (!m_Points) return;
    // With no destination, the last waypoint that is set takes its place. With points 1 and 2 set
    // and 3 empty, 2 becomes the destination and is cleared, and 1 stays a waypoint.
    if (!CRoutePoints::IsSet(m_Points->GetPoint(3)))
        for (int w = 2; w >= 1; --w)
            if (CRoutePoints::IsSet(m_Points->GetPoint(w))) {
                PlaceRecord p = m_Points->GetPoint(w);
                m_Points->SetDestination(p);
                m_Points->ClearPoint(w);
                break;
            }
    // Still empty means that no waypoint was set either; the dialog then stays open.
    if (!CRoutePoints::IsSet(m_Points->GetPoint(3))) {
        Fill();
        AfxMessageBox(u"請設定目的地....!");
        return;
    }
    CNaviState* state = GetNaviState();
    state->m_PlanRequest = 1;
    state->SetSlot(0, -1);
    OnOK();
}

void CRoutePointsDlg::Restore() {
    if (!m_Points) return;
    for (int i = 0; i < m_Points->GetCapacity(); ++i) m_Points->PutPoint(i, m_Points->GetSavedPoint(i));
}

BOOL CRoutePointsDlg::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp), code = HIWORD(wp);
    if (id == IDC_POINTS && code == LBN_SELCHANGE) {
        // A move by the arrow keys only selects; a tap acts at once.
        if (m_KeyMove) m_KeyMove = false;
        else SetTimer(kTimerAct, 1);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_PLAN: Plan(); return TRUE;
        case IDC_RETURN:
            m_List.ResetContent();
            if (m_Points) m_Points->ReverseForReturn();
            Fill();
            m_List.SetCurSel(0);
            return TRUE;
        case IDC_CANCEL_POINTS:
        case IDCANCEL:
            Restore();
            OnCancel();
            return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wp, lp);
}

void CRoutePointsDlg::OnTimer(UINT_PTR id) {
    if (id != kTimerAct) return CDialog::OnTimer(id);
    // Stopped before ActOn, whose modal dialogs run their own message loop and would let the timer
    // fire again.
    KillTimer(kTimerAct);
    ActOn(m_List.GetCurSel());
}

BOOL CRoutePointsDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        UINT vk = static_cast<UINT>(msg->wParam);
        bool onList = ::GetFocus() == m_List.m_hWnd;
        switch (vk) {
        case VK_F13:
            msg->wParam = 0;
            Restore();
            OnCancel();
            return TRUE;
        case VK_RETURN:
            if (onList) {
                msg->wParam = 0;
                SetTimer(kTimerAct, 1);
                return TRUE;
            }
            return CDialog::PreTranslateMessage(msg);
        case VK_UP:
        case VK_DOWN: {
            if (!onList) return CDialog::PreTranslateMessage(msg);
            int sel = m_List.GetCurSel(), last = m_List.GetCount() - 1;
            // At either end of the list the arrow moves the focus to the previous or next control
            // instead. So m_KeyMove is set only when the selection can really move and the
            // LBN_SELCHANGE that follows clears it.
            if ((vk == VK_UP && sel <= 0) || (vk == VK_DOWN && sel >= last)) {
                msg->wParam = 0;
                ::SendMessage(m_hWnd, WM_NEXTDLGCTL, vk == VK_UP ? 1 : 0, 0);
                return TRUE;
            }
            m_KeyMove = true;
            return CDialog::PreTranslateMessage(msg);
        }
        case VK_LEFT:
        case VK_RIGHT:
            // A list box treats left and right like up and down; let through, they would change
            // the selection without m_KeyMove and count as a tap.
            if (onList) {
                msg->wParam = 0;
                return TRUE;
            }
            return CDialog::PreTranslateMessage(msg);
        case VK_TAB:
            return CDialog::PreTranslateMessage(msg);
        default:
            msg->wParam = 0;
            break;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}
