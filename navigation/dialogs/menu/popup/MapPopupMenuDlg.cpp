/*
 * Runs the strip as one shared state: m_Selected is the button drawn lit, and taps and arrow keys
 * both move it. A tap or a key leads to Act, which posts a command to the parent window and then
 * destroys the menu. Button rectangles are kept in screen coordinates because they also serve for
 * drawing, so each mouse point is shifted down by kTop before it is tested.
 */
#include "MapPopupMenuDlg.h"

#include <string>

#include "ClickSound.h"
#include "DrawSurface.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "skinpack.h"

#ifndef WM_NAVI_COMMAND
#define WM_NAVI_COMMAND (WM_USER + 29)
#endif

namespace {

const CE_DLGTEMPLATE kTemplate = {CMapPopupMenuDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};

// The right and bottom edges lie outside, so x = 80, where buttons 0 and 1 meet, belongs to button
// 1 alone.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

CMapPopupMenuDlg::~CMapPopupMenuDlg() {
    if (m_hWnd) DestroyWindow();
}

BOOL CMapPopupMenuDlg::CreateMenu(CWnd* parent, int purpose, unsigned char fromSearch) {
    // Stored before the window is made, because painting picks the favourite button's name from
    // the purpose and the search flag.
    m_Parent = parent;
    m_Purpose = purpose;
    m_FromSearch = fromSearch;
    return CreateIndirect(&kTemplate, parent);
}

BOOL CMapPopupMenuDlg::DestroyWindow() {
    m_Painting = 0;
    return CDialog::DestroyWindow();
}

BOOL CMapPopupMenuDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    NaviAppValues* app = GetNaviAppValues();
    int w = app ? app->m_ScreenWidth : 480, h = app ? app->m_ScreenHeight : 234;
    // The window reaches below the screen: only its top 34 pixels show.
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, kTop, w, h, SWP_NOACTIVATE);
    m_ShowPlaceAtOpen = GetNaviState()->m_ShowPlace;
    // Button 3, for example, spans x 240 to 320 and y 200 to 234 on the screen.
    for (int i = 0; i < kButtons; ++i) m_Buttons[i] = RECT{80 * i, kTop, 80 * i + 80, kTop + 34};
    m_Selected = 0;
    m_Pressed = 0;
    SetRectEmpty(&m_PressedRect);
    return TRUE;
}

const char16_t* CMapPopupMenuDlg::ButtonName(int i) const {
    static const char16_t* const kNames[kButtons] = {u"POP_NAVI", u"POP_ADDFAVORITE", u"POP_SETHOME",
                                                     u"POP_NEARPLACE", u"POP_STARTPOINT", u"POP_CLOSE"};
    // This test must agree with case 1 of Act, so that the picture shown and the command posted
    // stay the same choice.
    if (i == 1 && m_Purpose == kShowPlace && !m_FromSearch) return u"POP_EDITFAVORITE";
    return i >= 0 && i < kButtons ? kNames[i] : u"";
}

void CMapPopupMenuDlg::DrawButtons() {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    RECT strip{0, kTop, 480, kTop + 34};
    NaviAppValues* app = GetNaviAppValues();
    if (app) strip.right = app->m_ScreenWidth;
    dx->SetActiveRect(nullptr);
    for (int i = 0; i < kButtons; ++i) {
        std::u16string name = ButtonName(i);
        if (i == m_Selected) name += u"_D";
        CReBitmap b;
        b.Initial(dx->GetDraw());
        if (b.LoadBmp(GetInstanceRes(), name.c_str())) b.MaskBitBlt(m_Buttons[i].left, m_Buttons[i].top, 0x808000);
    }
    dx->Flip(&strip, 0, 20);
}

void CMapPopupMenuDlg::OnPaint() {
    // Constructed even when nothing will be drawn: it validates the window, and without it
    // WM_PAINT would keep coming back.
    CPaintDC dc(this);
    if (::GetForegroundWindow() != m_hWnd) return;
    m_Painting = 1;
    DrawButtons();
    m_Painting = 0;
}

void CMapPopupMenuDlg::OnLButtonDown(UINT, CPoint point) {
    if (m_Painting) return;
    // A tap at client (250, 10) becomes screen (250, 210), which falls in button 3.
    POINT p{point.x, point.y + kTop};
    for (int i = 0; i < kButtons; ++i)
        if (Inside(m_Buttons[i], p)) {
            m_Selected = i;
            m_Pressed = 1;
            m_PressedRect = m_Buttons[i];
            PlayClickSound();
            DrawButtons();
            return;
        }
}

// Acts only when the release is over the button that went down. Sliding off cancels the tap, but
// m_Selected has already moved, so Enter then acts on that button.
void CMapPopupMenuDlg::OnLButtonUp(UINT, CPoint point) {
    if (!m_Pressed) return;
    m_Pressed = 0;
    DrawButtons();
    if (Inside(m_PressedRect, POINT{point.x, point.y + kTop})) Act(m_Selected);
}

void CMapPopupMenuDlg::Post(WPARAM code, LPARAM arg) {
    HWND to = m_Parent ? m_Parent->GetSafeHwnd() : ::GetParent(m_hWnd);
    // Posted rather than sent, so Act goes on to DestroyWindow without waiting for the command to
    // be handled.
    if (to) ::PostMessage(to, WM_NAVI_COMMAND, code, arg);
}

void CMapPopupMenuDlg::Act(int button) {
    switch (button) {
        case 0: Post(2, m_FromSearch); break;
        case 1:
            if (m_Purpose == kLongPress || m_FromSearch) Post(6, 0);
            else Post(1, 0);
            break;
        case 2: Post(7, 0); break;
        case 3: Post(3, 0); break;
        case 4: Post(4, 0); break;
        case 5:
            // Closing posts no command; a menu opened from a search sets m_ShowPlace instead.
            if (m_FromSearch) GetNaviState()->m_ShowPlace = 1;
            break;
        // An unknown button number leaves the menu open, since this return skips DestroyWindow.
        default: return;
    }
    DestroyWindow();
}

BOOL CMapPopupMenuDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    // Keys for a menu that is gone go nowhere.
    if (!m_hWnd) return TRUE;
    // Key releases and characters are swallowed too, as is every key while a window of this thread
    // holds the mouse capture.
    if (msg->message != WM_KEYDOWN || ::GetCapture()) return TRUE;
    switch (msg->wParam) {
        case VK_RETURN:
            PlayClickSound();
            Act(m_Selected);
            break;
        case VK_LEFT:
            PlayClickSound();
            // Wraps round: Left from button 0 goes to button 5, and Right from 5 goes back to 0.
            m_Selected = m_Selected == 0 ? kButtons - 1 : m_Selected - 1;
            DrawButtons();
            break;
        case VK_RIGHT:
            PlayClickSound();
            m_Selected = m_Selected == kButtons - 1 ? 0 : m_Selected + 1;
            DrawButtons();
            break;
        case VK_F13:
            PlayClickSound();
            Act(5);
            break;
        default: break;
    }
    return TRUE;
}
