/*
 * Runs the settings page and its choice pages in one window. m_Page says which page is shown and
 * m_Selection which item is marked; Act opens a choice page by pushing both on the two stacks, or
 * takes a choice and calls Back, which pops them. The stacks must grow and shrink together. On the
 * settings page they are empty, and Back closes the dialog. Touch marks an item on the press and
 * acts on the release.
 */
#include "SystemSetDlg.h"

#include "MenuScreens.h"
#include "NaviApp.h"

namespace {
const CE_DLGTEMPLATE kTemplate = {CSystemSetDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};
// The order matches the cases in Act: entry 1 opens the day and night page, entry 5 shows the
// version information.
const WCHAR* const kButtons[] = {u"IDB_SET_SYSTEM",  u"IDB_SET_DAYNIGHT", u"IDB_SET_CARCOLOR",
                                 u"IDB_SET_VOLUMN", u"IDB_SET_BIRDVIEW", u"IDB_SET_VERSIONINFO"};
}  // namespace

CSystemSetDlg::CSystemSetDlg(CWnd* parent) : CDialog(&kTemplate, parent) {}

BOOL CSystemSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, menu::ScreenWidth(), menu::ScreenHeight(), SWP_SHOWWINDOW);
    m_Choices.Load();
    m_Page = kSettingsPage;
    m_Selection = 0;
    m_Pressed = 0;
    m_PageStack.clear();
    m_SelectionStack.clear();
    m_Painter.Attach();
    ::SetFocus(m_hWnd);
    return TRUE;
}

void CSystemSetDlg::DrawPageButton(bool back, bool pressed) {
    CString name(back ? u"IDB_BTN_PAGE_2_BACK" : u"IDB_BTN_PAGE_2_MAP");
    if (pressed) name += u"_D";
    RECT r = back ? BackButton() : MapButton();
    m_Painter.Blit(name, r.left, r.top);
}

void CSystemSetDlg::OnPaint() {
    CPaintDC dc(this);
    m_Painter.Blit(u"IDB_BACKGROUND1", 0, 0);
    if (m_Page == kSettingsPage) {
        for (int i = 0; i < 6; ++i) {
            CString name(kButtons[i]);
            if (i == m_Selection) name += u"_D";
            m_Painter.Blit(name, Button(i).left, Button(i).top);
        }
    } else {
        RECT rects[5];
        m_Choices.Paint(m_Painter, m_Page, m_Selection, rects);
    }
    DrawPageButton(true, m_Pressed == 2);
    DrawPageButton(false, m_Pressed == 3);
    m_Painter.Flip(nullptr);
}

void CSystemSetDlg::Back() {
    if (m_PageStack.empty()) {
        OnCancel();
        return;
    }
    m_Page = m_PageStack.back();
    m_PageStack.pop_back();
    m_Selection = m_SelectionStack.back();
    m_SelectionStack.pop_back();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSystemSetDlg::Act() {
    if (m_Page != kSettingsPage) {
        // A choice page is reached only through forward, so Back finds an entry to return to.
        m_Choices.Take(m_Page, m_Selection);
        Back();
        return;
    }
    auto forward = [this](int page) {
        // From the settings page with item 1 marked, 8 and 1 are pushed, and Back later restores
        // just that. The new page opens with its current choice marked.
        m_PageStack.push_back(m_Page);
        m_SelectionStack.push_back(m_Selection);
        m_Page = page;
        m_Selection = m_Choices.Current(page);
    };
    NaviAppValues* app = GetNaviAppValues();
    switch (m_Selection) {
    case 0:
    case 3:
        if (m_Selection == 0) menu::OpenFunctionSettings(this);
        else menu::OpenVolume(this);
        // Command 8, found after the opened screen has closed, closes this one as well and stays
        // set.
        if (app && app->m_MenuCommand == 8) {
            OnCancel();
            return;
        }
        // The menu key inside the screen is used up here.
        if (app && app->m_MenuCommand == 14) app->m_MenuCommand = 0;
        break;
    case 1: forward(CDisplayChoices::kDayNight); break;
    case 2: forward(CDisplayChoices::kCarColour); break;
    case 4: forward(CDisplayChoices::kBirdView); break;
    case 5:
        if (CNaviApp* a = GetNaviApp()) a->ShowVersionInfo();
        break;
    default: break;
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSystemSetDlg::OnLButtonDown(UINT flags, CPoint point) {
    POINT p{point.x, point.y};
    auto press = [&](int what, const RECT& r) {
        menu::ClickSync();
        m_Pressed = what;
        m_PressedRect = r;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    };
    if (menu::Inside(BackButton(), p)) press(2, BackButton());
    else if (menu::Inside(MapButton(), p)) press(3, MapButton());
    else
        for (int i = 0; i < Count(); ++i)
            if (menu::Inside(Button(i), p)) {
                // A release outside leaves this item marked but does not act on it.
                m_Selection = i;
                press(1, Button(i));
                break;
            }
    CDialog::OnLButtonDown(flags, point);
}

void CSystemSetDlg::OnLButtonUp(UINT flags, CPoint point) {
    int what = m_Pressed;
    // Copied and cleared first so that the repaint shows the button released, wherever the finger
    // lifts.
    m_Pressed = 0;
    if (!what) return CDialog::OnLButtonUp(flags, point);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (!menu::Inside(m_PressedRect, POINT{point.x, point.y})) return;
    if (what == 2) Back();
    else if (what == 3) OnCancel();
    else Act();
}

BOOL CSystemSetDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        UINT vk = static_cast<UINT>(msg->wParam);
        // Other keys reach the base class as 0, so Escape does not close the dialog there; the
        // switch uses the saved vk.
        msg->wParam = 0;
        int s = m_Selection, n = Count();
        switch (vk) {
        case VK_LEFT: if (s - 1 >= 0) --s; break;
        case VK_RIGHT: if (s + 1 < n) ++s; break;
        case VK_UP: if (s - 3 >= 0) s -= 3; break;
        // Moves stop at the edges of the page: with six items, down from 2 gives 5 and down from 3
        // stays put.
        case VK_DOWN: if (s + 3 < n) s += 3; break;
        case VK_RETURN:
            menu::ClickSync();
            Act();
            return TRUE;
        case VK_F13:
            menu::ClickSync();
            // Closes the whole screen from whichever page is shown, without stepping back through
            // the stacks.
            OnOK();
            return TRUE;
        default:
            return CDialog::PreTranslateMessage(msg);
        }
        menu::ClickSync();
        m_Selection = s;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
