/*
 * Shows five route methods as picture buttons and turns the chosen one into a plan request in the
 * shared navigation state. Taps and arrow keys move m_Selection; a release inside the pressed
 * button, or the return key, calls Choose, which writes the state and starts a short timer.
 * OnTimer then closes the dialog with OnOK. From Choose on, m_Chosen blocks new presses and keys,
 * so one opening makes one request.
 */
#include "RouteMethodDlg.h"

#include "NaviState.h"

namespace {
const CE_DLGTEMPLATE kTemplate = {CRouteMethodDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};
// The index in this table is the value stored in m_RouteMethod, so the order must not be changed
// on its own.
const WCHAR* const kMethods[] = {u"IDB_METHOD_SHORTDIST", u"IDB_METHOD_HIGHWAY", u"IDB_METHOD_SHORTTIME",
                                 u"IDB_METHOD_NOHIGHWAY", u"IDB_METHOD_HIGHBUILT"};
}  // namespace

CRouteMethodDlg::CRouteMethodDlg(CWnd* parent) : CDialog(&kTemplate, parent) {}

BOOL CRouteMethodDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int w = menu::ScreenWidth(), h = menu::ScreenHeight();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, w, h, SWP_SHOWWINDOW);
    m_Cancel = RECT{w - 120, h - 55, w, h};
    m_Selection = 0;
    m_Pressed = m_CancelPressed = m_Chosen = false;
    m_Painter.Attach();
    ::SetFocus(m_hWnd);
    return TRUE;
}

void CRouteMethodDlg::DrawMethods() {
    for (int i = 0; i < 5; ++i) {
        CString name(kMethods[i]);
        if (i == m_Selection) name += u"_D";
        // The buttons stand three to a row: index 4 is at left 9 + 157 = 166, top 5 + 57 = 62.
        m_Painter.Blit(name, MethodRect(i).left, MethodRect(i).top);
    }
}

void CRouteMethodDlg::OnPaint() {
    CPaintDC dc(this);
    m_Painter.Blit(u"IDB_BACKGROUND1", 0, 0);
    m_Painter.Blit(u"IDB_BTN_CANCEL", m_Cancel.left, m_Cancel.top);
    DrawMethods();
    RECT client{0, 0, menu::ScreenWidth(), menu::ScreenHeight()};
    m_Painter.Flip(&client);
}

void CRouteMethodDlg::Choose() {
    if (m_Chosen) return;
    m_Chosen = true;
    CNaviState* state = GetNaviState();
    state->m_PlanRequest = 1;
    state->m_RouteMethod = m_Selection;
    state->m_RouteChanged = 1;
    SetTimer(kTimerChosen, 100);
}

void CRouteMethodDlg::OnTimer(UINT_PTR id) {
    if (id != kTimerChosen) return CDialog::OnTimer(id);
    // A window timer repeats until killed, so it is stopped before OnOK closes the dialog.
    KillTimer(kTimerChosen);
    OnOK();
}

void CRouteMethodDlg::OnLButtonDown(UINT flags, CPoint point) {
    POINT p{point.x, point.y};
    if (!m_Chosen && menu::Inside(m_Cancel, p)) {
        menu::ClickSync();
        m_PressedRect = m_Cancel;
        m_Pressed = m_CancelPressed = true;
        m_Painter.Blit(u"IDB_BTN_CANCEL_D", m_Cancel.left, m_Cancel.top);
        m_Painter.Flip(&m_Cancel);
    } else if (!m_Chosen) {
        for (int i = 0; i < 5; ++i)
            if (menu::Inside(MethodRect(i), p)) {
                menu::ClickSync();
                m_PressedRect = MethodRect(i);
                m_Pressed = true;
                // The selection already moves on the press; a release outside the button keeps it
                // but chooses nothing.
                m_Selection = i;
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
                break;
            }
    }
    CDialog::OnLButtonDown(flags, point);
}

void CRouteMethodDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_Pressed) return CDialog::OnLButtonUp(flags, point);
    m_Pressed = false;
    POINT p{point.x, point.y};
    bool inside = menu::Inside(m_PressedRect, p);
    if (m_CancelPressed) {
        m_CancelPressed = false;
        m_Painter.Blit(u"IDB_BTN_CANCEL", m_Cancel.left, m_Cancel.top);
        m_Painter.Flip(&m_Cancel);
        if (inside) OnCancel();
        return;
    }
    DrawMethods();
    m_Painter.Flip(&m_PressedRect);
    if (inside) Choose();
}

BOOL CRouteMethodDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd && !m_Chosen) {
        UINT vk = static_cast<UINT>(msg->wParam);
        // Clearing the key keeps the base class from acting on it, such as closing the dialog on
        // Escape; vk holds the real code for the switch.
        msg->wParam = 0;
        int s = m_Selection;
        switch (vk) {
        case VK_LEFT: menu::ClickSync(); if (s > 0) --s; break;
        case VK_RIGHT: menu::ClickSync(); if (s + 1 < 5) ++s; break;
        case VK_UP: menu::ClickSync(); if (s - 3 >= 0) s -= 3; break;
        // The guards keep s in 0 .. 4: down from 1 gives 4, while down from 2 would give 5 and so
        // stays at 2.
        case VK_DOWN: menu::ClickSync(); if (s + 3 < 5) s += 3; break;
        case VK_RETURN: menu::ClickSync(); Choose(); return TRUE;
        case VK_F13: menu::ClickSync(); OnCancel(); return TRUE;
        default: return CDialog::PreTranslateMessage(msg);
        }
        if (s != m_Selection) {
            m_Selection = s;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return TRUE;
    }
    // Keys are swallowed here too while the dialog waits to close after a choice.
    if (msg->message == WM_KEYDOWN) msg->wParam = 0;
    return CDialog::PreTranslateMessage(msg);
}
