/*
 * Lays out, paints and answers a modal box whose geometry is all held in screen coordinates,
 * offset by the origin worked out in OnInitDialog. ShowModal stores the texts and the button count
 * first, since layout, captions and result depend on them. Taps and arrow keys both change
 * m_Selection, which decides the lit button and whether the box ends through OnOK or OnCancel.
 */
#include "PopupMsgDlg.h"

#include <cstring>

#include "ClickSound.h"
#include "DrawSurface.h"
#include "MapCommon.h"
#include "NaviApp.h"
#include "skinpack.h"

namespace {

const CE_DLGITEM kItems[] = {
    {u"STATIC", u"", SS_CENTER, 5, 10, 239, 35, CPopupMsgDlg::IDC_LINE1, 0},
    {u"STATIC", u"", SS_CENTER, 5, 52, 239, 35, CPopupMsgDlg::IDC_LINE2, 0},
};
const CE_DLGTEMPLATE kTemplate = {CPopupMsgDlg::IDD, u"", WS_POPUP, 0, 0, 250, 150, kItems, 2, 0};

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

CPopupMsgDlg::CPopupMsgDlg(CWnd* parent) : CDialog(&kTemplate, parent) {}
CPopupMsgDlg::~CPopupMsgDlg() = default;

INT_PTR CPopupMsgDlg::ShowModal(CString line1, CString line2, CString ok, CString cancel, unsigned char two) {
    m_TwoButtons = two;
    m_Line1 = line1;
    m_Line2 = line2;
    m_OkCaption = ok;
    m_CancelCaption = cancel;
    INT_PTR r = DoModal();
    // With one button there is nothing to choose, so the result is IDOK however the dialog ended.
    if (!m_TwoButtons) return IDOK;
    return r;
}

void CPopupMsgDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, IDC_LINE1, m_Line1);
    DDX_Text(dx, IDC_LINE2, m_Line2);
}

bool CPopupMsgDlg::SwapCaptions() const {
    NaviAppValues* app = GetNaviAppValues();
    return app && app->m_PopupCaptionSwitch;
}

// The single-button case is tested first, so neither the caller's captions nor the application's
// switch affects it. With two buttons the switch overrides the captions passed to ShowModal.
CString CPopupMsgDlg::Caption(int button) const {
    if (!m_TwoButtons) return CString(u"確認");
    if (SwapCaptions()) return CString(button == 1 ? u"前往" : u"刪除");
    return button == 1 ? m_OkCaption : m_CancelCaption;
}

BOOL CPopupMsgDlg::OnInitDialog() {
    // Must come before UpdateData(TRUE) below: the base class writes the two lines into the static
    // controls, and reading them back from unfilled controls would blank them.
    CDialog::OnInitDialog();
    SetRectEmpty(&m_Button1);
    SetRectEmpty(&m_Button2);
    SetRectEmpty(&m_PressedRect);
    m_Pressed = 0;
    // Each opening starts on button 1, so Enter alone confirms, even when the object is shown a
    // second time.
    m_Selection = 1;
    NaviAppValues* app = GetNaviAppValues();
    int sw = app ? app->m_ScreenWidth : 480, sh = app ? app->m_ScreenHeight : 234;
    // On a 480 x 234 screen the origin is (115, 42), which puts button 1 of a pair at (145, 142)
    // to (225, 182).
    m_OriginX = (sw - 250) / 2;
    m_OriginY = (sh - 150) / 2;
    ::SetWindowPos(m_hWnd, HWND_TOP, m_OriginX, m_OriginY, 250, 150, SWP_SHOWWINDOW);
    auto rect = [&](int l, int t, int r, int b) { return RECT{m_OriginX + l, m_OriginY + t, m_OriginX + r, m_OriginY + b}; };
    if (m_TwoButtons) {
        m_Button1 = rect(30, 100, 110, 140);
        m_Button2 = rect(140, 100, 220, 140);
    } else {
        // m_Button2 stays empty here, and the hit test also checks m_TwoButtons, so m_Selection
        // can't become 2 in a one-button box.
        m_Button1 = rect(80, 100, 160, 140);
    }
    m_TextRect1 = rect(5, 10, 244, 45);
    m_TextRect2 = rect(5, 52, 244, 87);
    // A first line on its own gets the height of both text areas, from 10 down to 87 within the
    // box.
    if (!m_Line1.IsEmpty() && m_Line2.IsEmpty()) m_TextRect1.bottom = m_OriginY + 87;
    UpdateData(TRUE);
    ::SetFocus(m_hWnd);
    m_pDxDraw = GetDxDraw();
    m_Bitmap.Initial(m_pDxDraw ? m_pDxDraw->GetDraw() : nullptr);
    return TRUE;
}

void CPopupMsgDlg::Blit(const WCHAR* name, int x, int y) {
    m_Bitmap.Initial(m_pDxDraw ? m_pDxDraw->GetDraw() : nullptr);
    // A bitmap that fails to load is skipped, and the rest of the box is still drawn.
    if (m_Bitmap.LoadBmp(GetInstanceRes(), name)) m_Bitmap.MaskBitBlt(x, y, 0x808000);
}

void CPopupMsgDlg::DrawCaption(const CString& text, const RECT& rc, COLORREF colour) {
    // An empty second line ends here, so callers needn't test for it.
    if (!m_pDxDraw || text.IsEmpty()) return;
    // The conversion gives up to 254 bytes: all of it fits, and a cut (were
    // there one) falls between characters.
    const char* big5 = StringToBig5(text);
    navmap::CopyBig5(m_TextBuffer, sizeof m_TextBuffer, big5, std::strlen(big5));
    POINT p = m_pDxDraw->CalculateRt(m_TextBuffer, 2, rc, 1);
    m_pDxDraw->DrawStr(m_TextBuffer, 2, p.x, p.y, 1, colour, 0);
}

// Draws the buttons with `highlighted` (1 or 2) pressed-looking and its caption black.
void CPopupMsgDlg::DrawButtons(int highlighted) {
    Blit(highlighted == 1 ? u"IDI_BTN_SMALL_D" : u"IDI_BTN_SMALL", m_Button1.left, m_Button1.top);
    DrawCaption(Caption(1), m_Button1, highlighted == 1 ? 0 : 0xFFFFFF);
    if (m_TwoButtons) {
        Blit(highlighted == 2 ? u"IDI_BTN_SMALL_D" : u"IDI_BTN_SMALL", m_Button2.left, m_Button2.top);
        DrawCaption(Caption(2), m_Button2, highlighted == 2 ? 0 : 0xFFFFFF);
    }
}

void CPopupMsgDlg::OnPaint() {
    CPaintDC dc(this);
    m_Painting = 1;
    if (m_pDxDraw) {
        m_pDxDraw->SetActiveRect(nullptr);
        // The background goes first because it covers the whole box; the texts and buttons are
        // laid over it, and a single Flip of the box rectangle follows.
        Blit(u"IDB_POPMSG_BK", m_OriginX, m_OriginY);
        DrawCaption(m_Line1, m_TextRect1, 0xFFFFFF);
        DrawCaption(m_Line2, m_TextRect2, 0xFFFFFF);
        DrawButtons(m_TwoButtons ? m_Selection : (m_Selection == 1 ? 1 : 0));
        RECT box{m_OriginX, m_OriginY, m_OriginX + 250, m_OriginY + 150};
        m_pDxDraw->Flip(&box, 0, 20);
    }
    m_Painting = 0;
}

void CPopupMsgDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (!m_Painting) {
        // The mouse point is relative to the window: client (175, 118) plus the origin (115, 42)
        // gives (290, 160), inside button 2.
        POINT s{point.x + m_OriginX, point.y + m_OriginY};
        int hit = Inside(m_Button1, s) ? 1 : (m_TwoButtons && Inside(m_Button2, s)) ? 2 : 0;
        if (hit) {
            PlayClickSound();
            m_Pressed = 1;
            DrawButtons(hit);
            if (m_pDxDraw) {
                RECT box{m_OriginX, m_OriginY, m_OriginX + 250, m_OriginY + 150};
                m_pDxDraw->Flip(&box, 0, 20);
            }
            m_PressedRect = hit == 1 ? m_Button1 : m_Button2;
            // The selection stays on the pressed button even if the release misses it, so a later
            // Enter acts on that button.
            m_Selection = hit;
        }
    }
    CDialog::OnLButtonDown(flags, point);
}

void CPopupMsgDlg::OnLButtonUp(UINT flags, CPoint point) {
    // A release counts only after a press that hit a button; others go straight to the base class.
    if (m_Painting || !m_Pressed) {
        CDialog::OnLButtonUp(flags, point);
        return;
    }
    m_Pressed = 0;
    if (m_Selection == 1) {
        Blit(u"IDI_BTN_SMALL_D", m_Button1.left, m_Button1.top);
        DrawCaption(Caption(1), m_Button1, 0);
    } else if (m_Selection == 2) {
        Blit(u"IDI_BTN_SMALL", m_Button2.left, m_Button2.top);
        DrawCaption(Caption(2), m_Button2, 0xFFFFFF);
    }
    POINT s{point.x + m_OriginX, point.y + m_OriginY};
    // Tested against the rectangle that went down, so sliding from one button to the other ends
    // nothing.
    if (Inside(m_PressedRect, s)) {
        if (m_Selection == 1) OnOK();
        else if (m_Selection == 2) OnCancel();
    }
}

BOOL CPopupMsgDlg::PreTranslateMessage(MSG* msg) {
    // Keys are not acted on here while this window holds the mouse capture.
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        if (msg->wParam == VK_RETURN) {
            PlayClickSound();
            if (m_Selection == 1) OnOK();
            else OnCancel();
            return TRUE;
        }
        if ((msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT) && m_TwoButtons) {
            PlayClickSound();
            // Two buttons make Left and Right the same toggle; the invalidation that follows has
            // OnPaint redraw the box with the new one lit.
            m_Selection = m_Selection == 1 ? 2 : 1;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        }
        // Clears the code of any other key before the base class sees it, so that Escape, for
        // instance, doesn't reach the standard dialog handling as a cancel. Arrow keys in a
        // one-button box end up here as well.
        msg->wParam = 0;
    }
    return CDialog::PreTranslateMessage(msg);
}
