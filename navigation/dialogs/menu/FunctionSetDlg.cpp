#include "FunctionSetDlg.h"

#include "MapResources.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"

namespace {

const CE_DLGTEMPLATE kTemplate = {CFunctionSetDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};
const WCHAR* const kTitles[CFunctionSetDlg::kItems] = {u"地圖平滑顯示", u"鎖定GPS範圍", u"速限警告設定", u"超速照相語音",
                                                       u"休息站語音",   u"收費站語音",  u"路口放大",     u"高速公路匝道資訊"};
const WCHAR* const kButtons[] = {u"IDB_BTN_DEFAULT", u"IDB_BTN_RECOVER", u"IDB_BTN_CONFIRM", u"IDB_BTN_CANCEL"};
constexpr COLORREF kFocus = 4429033;

int MatchDistanceOfLevel(int level) { return level == 1 ? 120 : level == 2 ? 80 : 50; }

}  // namespace

CFunctionSetDlg::CFunctionSetDlg(CWnd* parent) : CDialog(&kTemplate, parent) {}

const WCHAR* CFunctionSetDlg::ItemTitle(int item) { return item >= 0 && item < kItems ? kTitles[item] : u""; }

CFunctionSetDlg::Values CFunctionSetDlg::LiveValues() {
    Values v;
    v.smoothing = g_pMapScreen ? g_pMapScreen->GetResources().m_AntiAlias : 0;
    v.level = GetOptPathMatchLevel();
    int32_t t = 0;
    // Missing or not one of the two types: off.
    v.speedLimitType = g_pConfig && g_pConfig->GetInt("SpeedLimitType", t) && t == 1 ? 1 : 0;
    v.speedCamera = GetOpenSpeedPhotoVoice();
    v.restArea = GetOpenServiceVoice();
    v.toll = GetOpenTollVoice();
    v.junction = GetOpenInterSection();
    v.freeway = GetOpenFreeWayPoi();
    return v;
}

CString CFunctionSetDlg::ValueCaption(int item) const {
    static const WCHAR* const kOnOff[] = {u"關閉", u"開啟"};
    auto onOff = [](int v) { return CString(kOnOff[v == 1 ? 1 : 0]); };
    switch (item) {
    case 0: return onOff(m_Work.smoothing);
    case 1: return m_Work.level == 1 ? u"大" : m_Work.level == 2 ? u"中" : u"小";
    case 2: return m_Work.speedLimitType == 1 ? u"實際限速" : u"關閉";
    case 3: return onOff(m_Work.speedCamera);
    case 4: return onOff(m_Work.restArea);
    case 5: return onOff(m_Work.toll);
    case 6: return onOff(m_Work.junction);
    default: return onOff(m_Work.freeway);
    }
}

BOOL CFunctionSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, menu::ScreenWidth(), menu::ScreenHeight(), SWP_SHOWWINDOW);
    m_Area = 1;
    m_Item = 0;
    m_Button = 0;
    m_ButtonPressed = m_LeftPressed = m_RightPressed = false;
    m_Work = LiveValues();
    m_Painter.Attach();
    ::SetFocus(m_hWnd);
    return TRUE;
}

void CFunctionSetDlg::DrawButton(int i, bool pressed) {
    CString name(kButtons[i]);
    if (pressed) name += u"_D";
    m_Painter.Blit(name, BottomButton(i).left, BottomButton(i).top);
}

void CFunctionSetDlg::DrawArrow(bool left, int area, bool pressed) {
    RECT r = left ? LeftArrow(area) : RightArrow(area);
    CString name(left ? u"IDB_BTN_LEFT" : u"IDB_BTN_RIGHT");
    if (pressed) name += u"_D";
    m_Painter.Blit(name, r.left, r.top);
}

void CFunctionSetDlg::OnPaint() {
    CPaintDC dc(this);
    RECT all{0, 0, menu::ScreenWidth(), menu::ScreenHeight()};
    m_Painter.Fill(all, 0);
    for (int area : {1, 2}) {
        DrawArrow(true, area, m_LeftPressed && m_PressedArea == area);
        DrawArrow(false, area, m_RightPressed && m_PressedArea == area);
    }
    for (int i = 0; i < 4; ++i) DrawButton(i, m_Area == 3 && i == m_Button);
    m_Painter.Caption(u"功能設定", 4, RECT{0, 0, 480, 34}, 0xFFFFFF);
    m_Painter.Caption(u"功能項目", 4, RECT{0, 34, 480, 64}, 0xFFFFFF);
    for (int area : {1, 2}) {
        RECT box = area == 1 ? ItemBox() : ValueBox();
        bool focus = m_Area == area;
        m_Painter.Fill(box, focus ? kFocus : 0xFFFFFF);
        m_Painter.Caption(area == 1 ? CString(ItemTitle(m_Item)) : ValueCaption(m_Item), 4, box, focus ? 0xFFFFFF : 0);
    }
    m_Painter.Flip(nullptr);
}

void CFunctionSetDlg::Step(bool forward) {
    if (m_Area == 1) {
        m_Item = forward ? (m_Item + 1) % kItems : (m_Item + kItems - 1) % kItems;
    } else if (m_Area == 2) {
        auto toggle = [](auto& v) { v = v == 1 ? 0 : 1; };
        switch (m_Item) {
        case 0: toggle(m_Work.smoothing); break;
        case 1: m_Work.level = forward ? m_Work.level % 3 + 1 : (m_Work.level + 1) % 3 + 1; break;
        case 2: toggle(m_Work.speedLimitType); break;
        case 3: toggle(m_Work.speedCamera); break;
        case 4: toggle(m_Work.restArea); break;
        case 5: toggle(m_Work.toll); break;
        case 6: toggle(m_Work.junction); break;
        default: toggle(m_Work.freeway); break;
        }
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CFunctionSetDlg::Act(int button) {
    switch (button) {
    case 0:
        m_Work = Values{};
        m_Work.smoothing = 1;
        m_Work.level = 2;
        m_Work.speedLimitType = 0;
        m_Work.speedCamera = m_Work.restArea = m_Work.toll = 1;
        m_Work.junction = m_Work.freeway = 1;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        break;
    case 1:
        m_Work = LiveValues();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        break;
    case 2:
        Confirm();
        OnCancel();
        break;
    default:
        OnCancel();
        break;
    }
}

void CFunctionSetDlg::Confirm() {
    if (g_pConfig) {
        g_pConfig->WriteInt("SpeedLimitType", m_Work.speedLimitType);
        g_pConfig->SetInt("SpeedLimitType", m_Work.speedLimitType);
    }
    struct Switch {
        int work;
        bool (*get)();
        void (*set)(bool);
        const char* key;
    } switches[] = {
        {m_Work.toll, GetOpenTollVoice, SetOpenTollVoice, "OpenTollVoice"},
        {m_Work.restArea, GetOpenServiceVoice, SetOpenServiceVoice, "OpenServiceVoice"},
        {m_Work.speedCamera, GetOpenSpeedPhotoVoice, SetOpenSpeedPhotoVoice, "OpenSpeedPhotoVoice"},
        {m_Work.junction, GetOpenInterSection, SetOpenInterSection, "OpenInterSection"},
        {m_Work.freeway, GetOpenFreeWayPoi, SetOpenFreeWayPoi, "OpenFreeWayPoi"},
    };
    for (const Switch& s : switches) {
        bool on = s.work == 1;
        if (on == s.get()) continue;
        s.set(on);
        menu::StoreSetting(s.key, on ? 1 : 0);
    }
    if (NaviAppValues* app = GetNaviAppValues()) app->m_InterSectionZoom = GetOpenInterSection() ? 1 : 0;
    SetOptPathMatchLevel(m_Work.level);
    menu::StoreSetting("OptPathMatchLevel", m_Work.level);
    if (CNaviMainDlg* main = menu::MainDialog()) {
        main->m_OptPathMatchLevel = m_Work.level;
        main->m_SnapDistance = MatchDistanceOfLevel(m_Work.level);
    }
    if (g_pMapScreen) {
        unsigned char& flag = g_pMapScreen->GetResources().m_AntiAlias;
        unsigned char on = m_Work.smoothing == 1 ? 1 : 0;
        if (on != flag) {
            flag = on;
            menu::StoreSetting("OpenAntiAlias", on);
        }
    }
}

void CFunctionSetDlg::OnLButtonDown(UINT flags, CPoint point) {
    POINT p{point.x, point.y};
    auto press = [&](const RECT& r) {
        menu::ClickSync();
        m_PressedRect = r;
    };
    for (int i = 0; i < 4; ++i)
        if (menu::Inside(BottomButton(i), p)) {
            press(BottomButton(i));
            m_Button = i;
            m_ButtonPressed = true;
            DrawButton(i, true);
            m_Painter.Flip(&m_PressedRect);
            return;
        }
    for (int area : {1, 2})
        for (bool left : {true, false}) {
            RECT r = left ? LeftArrow(area) : RightArrow(area);
            if (!menu::Inside(r, p)) continue;
            press(r);
            m_Area = area;
            m_PressedArea = area;
            (left ? m_LeftPressed : m_RightPressed) = true;
            DrawArrow(left, area, true);
            m_Painter.Flip(&m_PressedRect);
            return;
        }
    if (menu::Inside(ItemBox(), p) || menu::Inside(ValueBox(), p)) {
        m_Area = menu::Inside(ItemBox(), p) ? 1 : 2;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    CDialog::OnLButtonDown(flags, point);
}

void CFunctionSetDlg::OnLButtonUp(UINT flags, CPoint point) {
    POINT p{point.x, point.y};
    bool inside = menu::Inside(m_PressedRect, p);
    if (m_ButtonPressed) {
        m_ButtonPressed = false;
        DrawButton(m_Button, false);
        m_Painter.Flip(&m_PressedRect);
        if (inside) Act(m_Button);
        return;
    }
    if (m_LeftPressed || m_RightPressed) {
        bool left = m_LeftPressed;
        m_LeftPressed = m_RightPressed = false;
        DrawArrow(left, m_PressedArea, false);
        m_Painter.Flip(&m_PressedRect);
        // The left arrow steps forward, as VK_LEFT does.
        if (inside) Step(left);
        return;
    }
    CDialog::OnLButtonUp(flags, point);
}

BOOL CFunctionSetDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || ::GetCapture() == m_hWnd) return CDialog::PreTranslateMessage(msg);
    UINT vk = static_cast<UINT>(msg->wParam);
    bool handled = true;
    switch (vk) {
    case VK_RETURN:
        menu::ClickSync();
        if (m_Area == 3) Act(m_Button);
        else Step(true);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        menu::ClickSync();
        if (m_Area == 3) m_Button = vk == VK_LEFT ? (m_Button + 3) % 4 : (m_Button + 1) % 4;
        else Step(vk == VK_LEFT);
        break;
    case VK_UP:
        menu::ClickSync();
        m_Area = m_Area == 1 ? 3 : m_Area - 1;
        break;
    case VK_DOWN:
        menu::ClickSync();
        m_Area = m_Area == 3 ? 1 : m_Area + 1;
        break;
    case VK_F9:
        menu::ClickSync();
        if (NaviAppValues* app = GetNaviAppValues()) app->m_MenuCommand = 14;
        OnCancel();
        break;
    case VK_F13:
        menu::ClickSync();
        OnCancel();
        break;
    default:
        handled = false;
        break;
    }
    msg->wParam = 0;
    if (handled && ::IsWindow(m_hWnd)) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return CDialog::PreTranslateMessage(msg);
}
