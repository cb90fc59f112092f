/*
 * Lets the user try sound levels from 0 to 10 and keep or drop the result. m_Level is the level on
 * trial and g_SoundVolume the one kept so far; each step sets the output volume at once. OnOK
 * copies the trial level to the global, the application values and the settings store, while
 * OnCancel sets the output back from the global.
 */
#include "VolumeDlg.h"

#include "NaviApp.h"
#include "NaviMainDlg.h"

int g_SoundVolume = 5;

void ApplySoundVolume(int level) { waveOutSetVolume(nullptr, CNaviMainDlg::VolumeOfLevel(level)); }

namespace {
const CE_DLGTEMPLATE kTemplate = {CVolumeDlg::IDD, u"", WS_POPUP, 0, 0, 360, 200, nullptr, 0, 0};
}

CVolumeDlg::CVolumeDlg(CWnd* parent) : CDialog(&kTemplate, parent) {
    NaviAppValues* app = GetNaviAppValues();
    if (app) g_SoundVolume = app->m_SoundVolume;
    ApplySoundVolume(g_SoundVolume);
}

BOOL CVolumeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // At 480 by 234 the window starts at 60, 17. The mouse handlers need m_X and m_Y too, to turn
    // window points into screen points.
    m_X = (menu::ScreenWidth() - 360) / 2;
    m_Y = (menu::ScreenHeight() - 200) / 2;
    ::SetWindowPos(m_hWnd, HWND_TOP, m_X, m_Y, 360, 200, SWP_SHOWWINDOW);
    m_Level = g_SoundVolume;
    m_Pressed = false;
    m_Painter.Attach();
    ::SetFocus(m_hWnd);
    return TRUE;
}

void CVolumeDlg::DrawBar() {
    RECT bar = Bar();
    m_Painter.Fill(bar, 0xFFFFFF);
    RECT level = bar;
    // Multiplying before dividing keeps the integer result from dropping to 0: a bar 200 pixels
    // wide at level 3 gives 60.
    level.right = bar.left + (bar.right - bar.left) * m_Level / 10;
    if (level.right > level.left) m_Painter.Fill(level, 33023);
    m_Painter.Flip(&bar);
}

void CVolumeDlg::OnPaint() {
    CPaintDC dc(this);
    m_Painter.Blit(u"IDB_VOLUMN_BACKGROUND", m_X, m_Y);
    DrawBar();
    m_Painter.Flip(nullptr);
}

void CVolumeDlg::Apply() {
    DrawBar();
    // Set before the click, so that the user hears the click at the new level.
    ApplySoundVolume(m_Level);
    menu::ClickSync();
}

void CVolumeDlg::Restore() { ApplySoundVolume(g_SoundVolume); }

void CVolumeDlg::OnOK() {
    g_SoundVolume = m_Level;
    if (NaviAppValues* app = GetNaviAppValues()) app->m_SoundVolume = m_Level;
    ApplySoundVolume(m_Level);
    menu::StoreSetting("SoundVolume", m_Level);
    EndDialog(IDOK);
}

void CVolumeDlg::OnCancel() {
    Restore();
    EndDialog(IDCANCEL);
}

void CVolumeDlg::OnLButtonDown(UINT flags, CPoint point) {
    // Mouse points count from the window's corner, the button boxes from the screen's: with the
    // window at 60, 17 a tap at 10, 10 becomes 70, 27.
    POINT s{point.x + m_X, point.y + m_Y};
    if (menu::Inside(Minus(), s) || menu::Inside(Plus(), s) || menu::Inside(Ok(), s) || menu::Inside(Cancel(), s))
        m_Pressed = true;
    CDialog::OnLButtonDown(flags, point);
}

void CVolumeDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_Pressed) return CDialog::OnLButtonUp(flags, point);
    m_Pressed = false;
    POINT s{point.x + m_X, point.y + m_Y};
    if (menu::Inside(Ok(), s)) {
        menu::ClickSync();
        OnOK();
    } else if (menu::Inside(Cancel(), s)) {
        // Done before the click, so that it sounds at the old level.
        Restore();
        menu::ClickSync();
        OnCancel();
    } else if (menu::Inside(Minus(), s)) {
        if (m_Level > 0) {
            --m_Level;
            Apply();
        }
    } else if (menu::Inside(Plus(), s)) {
        if (m_Level < 10) {
            ++m_Level;
            Apply();
        }
    }
}

BOOL CVolumeDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        UINT vk = static_cast<UINT>(msg->wParam);
        msg->wParam = 0;
        switch (vk) {
        case VK_RETURN:
            menu::ClickSync();
            OnOK();
            return TRUE;
        case VK_LEFT: case VK_F5: case VK_F7:
            // Unlike a tap on the minus button, a key press at level 0 still redraws the bar and
            // clicks.
            if (m_Level > 0) --m_Level;
            Apply();
            return TRUE;
        case VK_RIGHT: case VK_F4: case VK_F6:
            if (m_Level < 10) ++m_Level;
            Apply();
            return TRUE;
        case VK_F13:
            menu::ClickSync();
            OnCancel();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}
