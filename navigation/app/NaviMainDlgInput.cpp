// The main window's keys and pen: hardware keys, taps, drags and long presses
// on the map, the overlay's buttons and the two strips of the bottom bar.
#include <cmath>
#include <cstring>

#include "ClickSound.h"
#include "DrawSurface.h"
#include "GpsReceiver.h"
#include "MapData.h"
#include "MapOverlay.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviDialogs.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "TrigTable.h"
#include "skinpack.h"

namespace {

enum { kTimerLongPress = 14, kTimerVolumeBar = 17 };

// The left and top edges belong to the rectangle, the right and bottom ones do not, so the two
// bottom strips share an edge without overlapping. On a screen 480 wide, x = 379 is in the menu
// strip and x = 380 in the view strip.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The fallback object belongs to this file alone; values written to it are not seen by the App()
// of the commands file.
NaviAppValues& App() {
    static NaviAppValues none;
    NaviAppValues* a = GetNaviAppValues();
    return a ? *a : none;
}

// The two strips of the bottom bar that act as buttons.
RECT MenuStrip() { return RECT{0, App().m_ScreenHeight - 34, App().m_ScreenWidth - 100, App().m_ScreenHeight}; }
// Computed from the current screen size at each call. A 480 by 272 screen gives x from 380 to 480
// and y from 238 to 272.
RECT ViewStrip() {
    return RECT{App().m_ScreenWidth - 100, App().m_ScreenHeight - 34, App().m_ScreenWidth, App().m_ScreenHeight};
}

// Only the button that fits the panel's present state can be hit. OnLButtonUp must therefore test
// it before it flips m_PanelOpen.
RECT PanelToggle() {
    CMapOverlay* o = GetMapOverlay();
    return App().m_PanelOpen ? o->m_HidePanelButton : o->m_ShowPanelButton;
}

}  // namespace

BOOL CNaviMainDlg::PreTranslateMessage(MSG* msg) {
    // Messages in the key range end in this method with TRUE, including key-ups and characters.
    // Keys pressed while a window of this thread holds the mouse capture are dropped as well.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return CDialog::PreTranslateMessage(msg);
    // The map window has no controls: its keys are its own, never the dialog
    // keys (Enter and Escape would end the program as OK and Cancel).
    if (msg->message != WM_KEYDOWN || msg->wParam == 0 || ::GetCapture()) return TRUE;
    if (!g_pMapScreen) return TRUE;
    CNaviState* state = GetNaviState();
    const UINT key = static_cast<UINT>(msg->wParam);
    // During a simulation, which is mode 5, only zoom, volume, mute and the view switch work
    // directly. Another key asks whether to stop and is then used up, whatever the answer, so it
    // has to be pressed again to have its own effect.
    if (state->GetMode() == 5 && key != VK_F4 && key != VK_F5 && key != VK_F6 && key != VK_F7 && key != VK_F8 &&
        key != 0xC1) {
        AskStopSimulation();
        return TRUE;
    }
    switch (key) {
        case VK_RETURN:
            PlayClickSound();
            // In mode 3 Enter takes the map centre as the chosen place, either for the route
            // points dialog or for planning at once. In other modes it acts as a long press on the
            // centre.
            if (state->GetMode() == 3) {
                PlaceRecord p{};
                POINT c = g_pMapScreen->GetMapCenter();
                p.x = c.x;
                p.y = c.y;
                navmap::CopyBig5(p.name, sizeof p.name, StringToBig5(u"地圖位置"), 255);
                if (state->m_RoutePointPick) {
                    // The mode and the pick flag are reset before the dialog opens, so that
                    // whatever the dialog leaves in them stands.
                    state->SetMode(1);
                    state->m_RoutePointPick = 0;
                    state->m_Target = p;
                    if (OpenRoutePointsDialog(this) == IDOK) StartGuidance();
                } else {
                    state->m_Target = p;
                    PlanToTarget(p);
                }
            } else {
                LongPress(g_pMapScreen->MapToScreen(g_pMapScreen->GetMapCenter()));
            }
            break;
        // Directions count clockwise in eighths from 1 for up, so the arrow keys use the odd
        // numbers and the even ones are diagonals.
        case VK_LEFT: PlayClickSound(); MoveMap(7); break;
        case VK_UP: PlayClickSound(); MoveMap(1); break;
        case VK_RIGHT: PlayClickSound(); MoveMap(3); break;
        case VK_DOWN: PlayClickSound(); MoveMap(5); break;
        // No click is played here for zoom and volume because those methods play it themselves,
        // and only when something changes.
        case VK_F4: ZoomIn(); break;
        case VK_F5: ZoomOut(); break;
        case VK_F6: ChangeVolume(1); break;
        case VK_F7: ChangeVolume(-1); break;
        case VK_F8: Mute(); break;
        case VK_F9: PlayClickSound(); OpenMainMenu(); break;
        case VK_F13:
            PlayClickSound();
            // Stops the next paint from drawing the bubble of an earlier chosen place.
            state->m_ShowPlace = 0;
            ShowCar();
            break;
        case VK_F15:
            PlayClickSound();
            App().m_MenuCommand = MENU_CMD_NONE;
            OpenSettingsDialog(this);
            break;
        case 0xBF: PlayClickSound(); OpenGpsStatusDialog(this); break;
        case 0xC0: PlayClickSound(); GoHome(); break;
        case 0xC1: PlayClickSound(); ToggleView(); break;
        case 0xD8:
            PlayClickSound();
            if (SelfPointCount() <= 0) Message(u"無最愛資料");
            else OpenSelfPointListDialog(this);
            break;
        case 0xD9: PlayClickSound(); StartSimulation(); break;
        case 0xDC:
            PlayClickSound();
            if (g_pMapScreen->HasRoute()) {
                if (Message(u"是否要取消路徑", u"", true, u"是", u"否") == IDOK) CancelRoute();
            } else {
                Message(u"無路徑可取消!");
            }
            break;
        default: break;
    }
    return TRUE;
}

void CNaviMainDlg::MoveMap(int d) {
    if (!g_pMapScreen) return;
    CNaviState* state = GetNaviState();
    state->m_ShowPlace = 0;
    state->m_Selection[0] = state->m_Selection[1] = 0;
    // Leaving mode 1 happens on the first step only, so ResetSlots is not repeated for later
    // steps. Mode 3 is left alone, which lets Enter still pick the centre after the map has been
    // moved.
    if (state->GetMode() == 1) {
        state->SetMode(2);
        state->ResetSlots();
    }
    // The step follows the scale in whole units: scale 25 moves by 2, scale 1000 by 83.
    int s = g_pMapScreen->GetZoomScale() / 12;
    float theta = static_cast<float>(g_pMapScreen->GetMapRotation());
    CTrigTable local;
    const CTrigTable& trig = g_pTrigTable ? *g_pTrigTable : local;
    int b = static_cast<int>(s * trig.Cos(theta)), c = static_cast<int>(s * trig.Sin(theta));
    // The vectors turn the screen's directions into map directions, with map y growing upwards.
    // For s = 10 an unrotated map has b = 10 and c = 0, so up is (0, 10) and right is (10, 0).
    // With cosine 0 and sine 1, up becomes (10, 0) and right (0, -10). A diagonal is the sum of
    // two of them and so covers more ground than a straight step.
    const POINT up{c, b}, right{b, -c}, down{-c, -b}, left{-b, c};
    POINT m{0, 0};
    auto add = [&m](POINT v) { m.x += v.x, m.y += v.y; };
    switch (d) {
        case 1: add(up); break;
        case 2: add(up), add(right); break;
        case 3: add(right); break;
        case 4: add(right), add(down); break;
        case 5: add(down); break;
        case 6: add(down), add(left); break;
        case 7: add(left); break;
        case 8: add(left), add(up); break;
        default: return;
    }
    POINT centre = g_pMapScreen->GetMapCenter();
    g_pMapScreen->SetMapCenter(POINT{centre.x + m.x, centre.y + m.y});
    Redraw();
}

// Mode 3 becomes 2, and any other mode becomes 3. The screen and the state each hold a copy of the
// mode, so both are set together; the configuration stores it as 1 or 0.
void CNaviMainDlg::ToggleView() {
    if (!g_pMapScreen) return;
    int view = g_pMapScreen->m_ViewMode == 3 ? 2 : 3;
    g_pMapScreen->m_ViewMode = view;
    GetNaviState()->m_ViewMode = view;
    if (g_pConfig) g_pConfig->WriteInt("SwitchTo3DView", view == 3 ? 1 : 0);
    Redraw();
}

void CNaviMainDlg::ZoomIn() {
    if (!g_pMapScreen) return;
    // Nothing at all at the most detailed scale, not even the click.
    if (g_pMapScreen->GetZoomScale() == 25 || g_pMapScreen->GetZoomIndex() >= 9) return;
    PlayClickSound();
    g_pMapScreen->ZoomIn();
    // Written after the zoom, so that the new index is stored.
    if (g_pConfig) g_pConfig->WriteInt("ZoomScale", g_pMapScreen->GetZoomIndex());
}

void CNaviMainDlg::ZoomOut() {
    if (!g_pMapScreen) return;
    // The counterpart of the stop in ZoomIn: scale 1000 or index 0 ends zooming out without a
    // click.
    if (g_pMapScreen->GetZoomScale() == 1000 || g_pMapScreen->GetZoomIndex() <= 0) return;
    PlayClickSound();
    g_pMapScreen->ZoomOut();
    if (g_pConfig) g_pConfig->WriteInt("ZoomScale", g_pMapScreen->GetZoomIndex());
}

void CNaviMainDlg::ChangeVolume(int step) {
    NaviAppValues& app = App();
    int level = app.m_SoundVolume + step;
    // A step outside 0 to 10 changes nothing and makes no click, but the bar is still drawn. At
    // level 10 a further step up gives 11 and only shows the full bar.
    if (level >= 0 && level <= 10) {
        app.m_SoundVolume = level;
        waveOutSetVolume(nullptr, VolumeOfLevel(level));
        if (g_pConfig) {
            g_pConfig->SetInt("SoundVolume", level);
            g_pConfig->WriteInt("SoundVolume", level);
        }
        PlayClickSound();
    }
    DrawVolumeBar();
}

// The former level is not kept, so a second press does not bring it back; the next step up starts
// from 0 and gives 1.
void CNaviMainDlg::Mute() {
    App().m_SoundVolume = 0;
    waveOutSetVolume(nullptr, 0);
    if (g_pConfig) {
        g_pConfig->SetInt("SoundVolume", 0);
        g_pConfig->WriteInt("SoundVolume", 0);
    }
    DrawVolumeBar();
}

void CNaviMainDlg::DrawVolumeBar() {
    GetNaviState()->m_VolumeBar = 1;
    // Setting the timer again under the same number restarts its 500 ms, so the bar stays up while
    // keys keep coming. OnInputTimer then clears the flag and redraws the map over the bar.
    SetTimer(kTimerVolumeBar, 500, nullptr);
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    NaviAppValues& app = App();
    int w = app.m_ScreenWidth, h = app.m_ScreenHeight;
    dx->SetActiveRect(nullptr);
    CReBitmap icon;
    icon.Initial(dx->GetDraw());
    if (icon.LoadBmp(GetInstanceRes(), u"IDB_VOLUMN_SINGLE")) icon.MaskBitBlt(w / 3 - 50, h / 2 - 20, 0x808000);
    RECT bar{w / 3, h / 2 - 15, 2 * w / 3, h / 2 + 15};
    dx->FillRect(&bar, RGB(255, 255, 255), 0);
    // Each level fills a tenth of the bar. At width 480 the bar runs from 160 to 320, so level 5
    // fills up to 240. Level 0 gives an empty rectangle, which the next line skips.
    RECT filled{bar.left, bar.top, bar.left + app.m_SoundVolume * ((bar.right - bar.left) / 10), bar.bottom};
    if (filled.right > filled.left) dx->FillRect(&filled, RGB(255, 128, 0), 0);
    // The area brought to the screen takes in the icon, which starts 50 pixels left of the bar and
    // 5 above it.
    RECT shown{w / 3 - 50, h / 2 - 20, 2 * w / 3, h / 2 + 20};
    dx->Flip(&shown, 0, 20);
}

// Returns true for the two timers it owns, so that the caller can handle the others. Windows
// timers repeat, so each is killed on arrival to act once.
bool CNaviMainDlg::OnInputTimer(UINT_PTR id) {
    if (id == kTimerLongPress) {
        KillTimer(kTimerLongPress);
        LongPress(m_PenDown);
        return true;
    }
    if (id == kTimerVolumeBar) {
        KillTimer(kTimerVolumeBar);
        GetNaviState()->m_VolumeBar = 0;
        Redraw();
        return true;
    }
    return false;
}

// An open menu is kept rather than created twice, but the point is replaced either way.
// CommandPoint later converts it to map coordinates when a menu command arrives.
void CNaviMainDlg::LongPress(POINT p) {
    App().m_NewPointName = CString(u"我的最愛");
    if (!IsPopupMenuOpen()) {
        m_PopupMenu.CreateMenu(this, CMapPopupMenuDlg::kLongPress, 0);
        m_PopupMenu.ShowWindow(SW_SHOW);
        ::InvalidateRect(m_PopupMenu.GetSafeHwnd(), nullptr, FALSE);
    }
    m_LongPressPoint = p;
}

void CNaviMainDlg::OnLButtonDown(UINT, CPoint point) {
    if (!g_pMapScreen) return;
    POINT p{point.x, point.y};
    m_PenDown = p;
    if (IsPopupMenuOpen()) m_PopupMenu.DestroyWindow();
    CMapOverlay* o = GetMapOverlay();
    int mode = GetNaviState()->GetMode();
    // The press only records whether it landed on a button; the action waits for OnLButtonUp. A
    // press that starts on the map therefore never triggers a button, even if the pen is lifted
    // over one.
    if (Inside(o->m_ZoomInButton, p) || Inside(o->m_ZoomOutButton, p) || Inside(MenuStrip(), p) ||
        Inside(ViewStrip(), p) || (App().m_PanelOpen && Inside(o->m_GpsBlock, p))) {
        m_PenOnButton = 1;
    } else if (mode != 1 && Inside(o->m_CarLocateButton, p)) {
        m_PenOnButton = 1;
        KillTimer(kTimerLongPress);
    } else if (Inside(PanelToggle(), p)) {
        m_PenOnButton = 1;
    } else {
        m_PenOnButton = 0;
        // A press on the map closes the split view and returns to the car. It starts no long-press
        // timer, and neither does a press in view mode 3.
        if (g_pMapScreen->IsSplitView()) {
            g_pMapScreen->SetSplitView(0);
            g_pMapScreen->SetMapCenter(g_pMapScreen->GetCarPosition());
            Redraw();
        } else if (g_pMapScreen->m_ViewMode != 3) {
            SetTimer(kTimerLongPress, 500, nullptr);
        }
    }
}

void CNaviMainDlg::OnMouseMove(UINT, CPoint point) {
    // A pen-down point of (-1, -1) means the pen is up, so moves without a press are ignored, as
    // are those that began on a button.
    if (!g_pMapScreen || m_PenOnButton || (m_PenDown.x == -1 && m_PenDown.y == -1)) return;
    double dx = double(point.x) - m_PenDown.x, dy = double(point.y) - m_PenDown.y;
    // Small jitter does not count as a drag. The distance is cut to a whole number, so a move by
    // (6, 6), about 8.49, is ignored, while (9, 0) starts dragging.
    if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) <= 8) return;
    // There are two flags to keep in step: RefreshStatus reads the one in the screen's resources,
    // OnLButtonUp the window's own, and the release clears both.
    g_pMapScreen->GetResources().m_Dragging = 1;
    m_Dragging = 1;
    KillTimer(kTimerLongPress);
    GetNaviState()->SetMode(2);
    POINT now{point.x, point.y};
    g_pMapScreen->DrawWhileDragging(m_PenDown, now);
    // Moves on with the pen, so that the next call draws only the further shift. Ignored small
    // moves leave it in place and add up until they pass the threshold.
    m_PenDown = now;
}

void CNaviMainDlg::OnLButtonUp(UINT, CPoint point) {
    // Comes before every return, so that a tap lifted within 500 ms cannot turn into a long press
    // afterwards.
    KillTimer(kTimerLongPress);
    m_PenDown = POINT{-1, -1};
    if (!g_pMapScreen) return;
    POINT p{point.x, point.y};
    NaviAppValues& app = App();
    CMapOverlay* o = GetMapOverlay();
    CNaviState* state = GetNaviState();
    // The place of release selects the action, not the place of the press: going down on zoom-in
    // and up on zoom-out zooms out, and lifting outside the buttons does nothing.
    if (m_PenOnButton) {
        m_PenOnButton = 0;
        if (app.m_PanelOpen && Inside(o->m_GpsBlock, p)) {
            PlayClickSound();
            OpenGpsStatusDialog(this);
        } else if (Inside(o->m_ZoomInButton, p)) {
            ZoomIn();
        } else if (Inside(o->m_ZoomOutButton, p)) {
            ZoomOut();
        } else if (Inside(ViewStrip(), p)) {
            PlayClickSound();
            ToggleView();
        } else if (state->GetMode() != 1 && Inside(o->m_CarLocateButton, p)) {
            PlayClickSound();
            state->m_ShowPlace = 0;
            ShowCar();
        } else if (Inside(MenuStrip(), p)) {
            if (state->GetMode() == 5) {
                // During a simulation the menu opens only after the user has agreed to stop it.
                if (AskStopSimulation()) OpenMainMenu();
            } else {
                PlayClickSound();
                OpenMainMenu();
            }
        } else if (Inside(PanelToggle(), p)) {
            PlayClickSound();
            app.m_PanelOpen = app.m_PanelOpen ? 0 : 1;
            app.m_PanelState = 0;
            InvalidateRect(nullptr, FALSE);
        }
        return;
    }
    // The picture is tested as well because OnLButtonDown may already have closed the split view
    // for this same tap.
    if (g_pMapScreen->IsSplitView() || !app.m_JunctionPicture.IsEmpty()) {
        app.m_InterSectionZoom = 0;
        app.m_JunctionPicture.Empty();
        app.m_JunctionText.Empty();
        g_pMapScreen->SetSplitView(0);
        Redraw();
    } else if (m_Dragging) {
        m_Dragging = 0;
        g_pMapScreen->GetResources().m_Dragging = 0;
        // Repaints the whole window, since the drag steps were drawn by DrawWhileDragging.
        InvalidateRect(nullptr, FALSE);
    } else if (!IsPopupMenuOpen()) {
        // Reached by a plain tap only. The lift that ends a long press finds the menu open and
        // shows no point information.
        CClientDC dc(this);
        g_pMapScreen->ShowPointInfo(dc.GetSafeHdc(), p);
    }
}

void CNaviMainDlg::RefreshStatus() {
    if (!g_pMapScreen || g_pMapScreen->GetResources().m_Dragging) return;
    HWND fg = ::GetForegroundWindow();
    bool menu = IsPopupMenuOpen();
    // Draws straight into the window outside a paint, so it needs the main window in front without
    // a menu, or the menu itself in front. With another dialog in front the status block is left
    // alone.
    if (!((fg == m_hWnd && !menu) || (menu && fg == m_PopupMenu.GetSafeHwnd()))) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    CClientDC dc(this);
    GetMapOverlay()->RefreshStatusBlock(dc.GetSafeHdc(), client);
}

void CNaviMainDlg::PaintExtras(HDC dc, bool first) {
    if (first) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        GetMapOverlay()->RefreshStatusBlock(dc, client);
    }
    CNaviState* state = GetNaviState();
    if (state->m_ShowPlace) {
        ShowPlaceBubble(dc);
        // The request serves a single paint, so the next full repaint removes the bubble.
        state->m_ShowPlace = 0;
    }
    if (IsPopupMenuOpen()) {
        // Shown and invalidated after the map is drawn, so that the menu appears over it. This
        // also brings up a menu that NAVI_CMD_SHOW_PLACE created without showing.
        m_PopupMenu.ShowWindow(SW_SHOW);
        ::InvalidateRect(m_PopupMenu.GetSafeHwnd(), nullptr, FALSE);
    }
}

void CNaviMainDlg::ShowPlaceBubble(HDC dc) {
    CNaviState* state = GetNaviState();
    NaviAppValues& app = App();
    const PlaceRecord& t = state->m_Target;
    CString name = Big5ToString(t.name, sizeof t.name);
    app.m_NewPointName = name;
    CString text = name;
    // The name itself marks a coordinate search, so this text must stay identical to the one given
    // to such a target. Its bubble shows the position instead of the name.
    if (name == CString(u"經緯度查詢")) {
        auto dms = [](int v, const char* label) {
            // Coordinates are in hundred-thousandths of a degree, and each part is cut, not
            // rounded. For 12156789 the degrees are 121, the remaining 56789 gives 34.07 minutes,
            // and the fraction gives 4 seconds.
            int deg = static_cast<int>(v * 0.00001);
            double minutesF = (v - deg * 100000) * 60 * 0.00001;
            int minutes = static_cast<int>(minutesF);
            int seconds = static_cast<int>((minutesF - minutes) * 60);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s: %3d度 %02d分 %02d秒", label, deg, minutes, seconds);
            return CString(ce::FromUtf8(buf));
        };
        text = dms(t.x, "經度") + u"\n" + dms(t.y, "緯度");
    } else if (t.kind > 0 && t.cell != 0 && g_pMapData) {
        CString phone = g_pMapData->GetPointPhone(t.cell, t.item);
        CString address = g_pMapData->GetPointAddress(t.cell, t.item);
        text += CString(u"\n") + phone + u"\n" + address;
    }
    // Leaves before anything is selected into the device context or created, so there is nothing
    // to undo. The name for a new point has been set by then.
    if (text.IsEmpty() || !dc) return;
    HGDIOBJ oldFont = m_Font ? SelectObject(dc, m_Font) : nullptr;
    RECT rc{0, 0, 300, 0};
    // Measured without word wrap, so the width can exceed the 300 given and be tested below.
    DrawText(dc, text, text.GetLength(), &rc, DT_CALCRECT | DT_LEFT);
    int tw = rc.right - rc.left, th = rc.bottom - rc.top;
    if (tw > 300) {
        // Too wide for one bubble line: it wraps, one line higher.
        RECT one{0, 0, 300, 0};
        DrawText(dc, u"國", 1, &one, DT_CALCRECT);
        th += one.bottom - one.top;
        tw = 300;
    }
    int cx = app.m_ScreenWidth / 2, cy = app.m_ScreenHeight / 2;
    // The box sits above the screen centre and the pointer's tip touches it. On a 480 by 272
    // screen a text of 100 by 20 gives a box from (180, 91) to (300, 121) with the tip at (240,
    // 136).
    RECT box{cx - tw / 2 - 10, cy - 15 - (th + 10), cx + tw / 2 + 10, cy - 15};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, blue), oldPen = SelectObject(dc, pen);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    POINT pointer[3] = {{cx, cy}, {cx - 5, cy - 15}, {cx + 5, cy - 15}};
    Polygon(dc, pointer, 3);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
    RECT inner{box.left + 10, box.top + 5, box.right - 10, box.bottom - 5};
    DrawText(dc, text, text.GetLength(), &inner, DT_LEFT | DT_WORDBREAK);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    // The old brush and pen go back before the new ones are deleted, because GDI objects must not
    // be deleted while selected into a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (oldFont) SelectObject(dc, oldFont);
    DeleteObject(blue);
    DeleteObject(pen);
}
