// The main window's commands: the codes the pop-up menu and the dialogs post,
// what the main menu leaves in MenuCommand, home and the destination history.
#include <algorithm>
#include <cstring>

#include "GpsReceiver.h"
#include "MapCommon.h"
#include "MapMatcher.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviDialogs.h"
#include "NaviGuide.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"

namespace {

constexpr size_t kHistoryMax = 16;

NaviAppValues& App() {
    static NaviAppValues none;
    NaviAppValues* a = GetNaviAppValues();
    return a ? *a : none;
}

// Uses the application's own folder when the application object exists and falls back to
// GetAppFolder otherwise, so SaveHistory has a path in both cases.
CString Folder() {
    CNaviApp* app = GetNaviApp();
    return app ? app->m_AppFolder : GetAppFolder();
}

// Null when either the map screen or its guide is absent. ClearRoutePoints and SetRouteDestination
// then do nothing, and HasRouteGoal answers false.
CRoutePoints* RoutePoints() {
    CNaviGuide* guide = g_pMapScreen ? g_pMapScreen->GetGuide() : nullptr;
    return guide ? guide->GetRoutePoints() : nullptr;
}

// Fills in only the position and the name. SetHome therefore sets kind itself, because it
// recognises a stored home by a non-zero kind.
PlaceRecord MapPlace(POINT m, const char16_t* name) {
    PlaceRecord p{};
    p.x = m.x;
    p.y = m.y;
    navmap::CopyBig5(p.name, sizeof p.name, StringToBig5(name), 255);
    return p;
}

}  // namespace

// Runs modally, so timer messages still arrive while the box is open; AskStopSimulation stops its
// timer first for that reason. Callers that ask a question pass two = true and take IDOK as yes.
INT_PTR CNaviMainDlg::Message(const char16_t* line1, const char16_t* line2, bool two, const char16_t* ok,
                              const char16_t* cancel) {
    CPopupMsgDlg dlg(this);
    return dlg.ShowModal(CString(line1), CString(line2), CString(ok), CString(cancel), two ? 1 : 0);
}

// Picks the map point a command acts on and uses up the shown-place mark: after
// NAVI_CMD_SHOW_PLACE the first call returns the map centre, the next one the long-press point.
// Call it once per command and keep the result. The map screen must exist, which OnNaviCommand
// checks on entry.
POINT CNaviMainDlg::CommandPoint() {
    if (m_PlaceShown) {
        m_PlaceShown = 0;
        return g_pMapScreen->GetMapCenter();
    }
    CNaviState* state = GetNaviState();
    // The flag is up only around this one conversion. A return added between the two assignments
    // would leave it set.
    state->m_Converting = 1;
    POINT m = g_pMapScreen->ScreenToMap(m_LongPressPoint);
    state->m_Converting = 0;
    return m;
}

LRESULT CNaviMainDlg::OnNaviCommand(WPARAM code, LPARAM arg) {
    if (!g_pMapScreen) return 1;
    CNaviState* state = GetNaviState();
    NaviAppValues& app = App();
    switch (code) {
        case NAVI_CMD_EDIT_SELFPOINT: {
            m_PlaceShown = 0;
            // The selection packs two numbers as first * 1000 + second, so 2003 splits into 2 and
            // 3. It is read before it is reset to -1, and the dialog still gets the old value.
            int index = app.m_SelectedSelfPoint, x = 0, y = 0;
            CString name;
            app.m_SelectedSelfPoint = -1;
            if (SelfPointOf(index / 1000, index % 1000, x, y, name)) OpenSelfPointEditDialog(this, x, y, 1, index);
            else OpenSelfPointEditDialog(this, 0, 0, 1, index);
            break;
        }
        case NAVI_CMD_NAVIGATE: {
            bool shown = m_PlaceShown != 0;
            PlaceRecord p;
            // With argument 1 the chosen place keeps its name and details and takes only its
            // coordinates from the map centre. The branch for other arguments builds a new record
            // and borrows a name from the selected point, if there is one.
            if (shown && arg == 1) {
                m_PlaceShown = 0;
                p = state->m_Target;
                POINT c = g_pMapScreen->GetMapCenter();
                p.x = c.x;
                p.y = c.y;
            } else if (shown) {
                m_PlaceShown = 0;
                p = MapPlace(g_pMapScreen->GetMapCenter(), u"地圖位置");
                int x = 0, y = 0;
                CString name;
                int sel = app.m_SelectedSelfPoint;
                // The sign is tested before the split because -1 stands for no selection.
                if (sel >= 0 && SelfPointOf(sel / 1000, sel % 1000, x, y, name))
                    navmap::CopyBig5(p.name, sizeof p.name, StringToBig5(name), 255);
                app.m_SelectedSelfPoint = -1;
                state->m_Target = p;
            } else {
                p = MapPlace(CommandPoint(), u"地圖位置");
                state->m_Target = p;
            }
            PlanToTarget(p);
            break;
        }
        case NAVI_CMD_NEARBY:
            m_PlaceShown = 0;
            if (OpenNearbyPlacesDialog(this) == IDOK) Redraw();
            break;
        case NAVI_CMD_SET_POSITION: {
            POINT m = CommandPoint();
            GpsFixRecord fix{};
            if (g_pGpsReceiver) fix = g_pGpsReceiver->GetFix();
            // Three or more satellites refuse the command: 2 lets the position be set by hand, 3
            // shows the message. CommandPoint has run by then, so a refusal also uses up the
            // shown-place mark.
            if (fix.satsUsed >= 3) {
                Message(u"注意:此功能僅可使用於", u"衛星數小於3顆時!");
                break;
            }
            if (g_pGpsReceiver && g_pMapMatcher) {
                CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
                // The raw and the matched coordinates get the same point, so the record does not
                // hold two different positions. The record is read, changed and put back whole,
                // which keeps its other fields.
                rec.gpsX = rec.matchedX = m.x;
                rec.gpsY = rec.matchedY = m.y;
                rec.heading = 50.0;
                rec.needsSearch = 1;
                g_pGpsReceiver->SetMatchedPosition(rec);
                g_pMapMatcher->SaveCarInfo(rec);
            }
            state->SetMode(1);
            g_pMapScreen->SetCarPosition(m);
            Redraw();
            break;
        }
        case NAVI_CMD_SHOW_PLACE:
            app.m_JunctionPicture.Empty();
            app.m_JunctionText.Empty();
            g_pMapScreen->SetSplitView(0);
            // Set before the menu exists, so that a command chosen from it finds the mark and
            // works on the map centre.
            m_PlaceShown = 1;
            if (!IsPopupMenuOpen()) m_PopupMenu.CreateMenu(this, CMapPopupMenuDlg::kShowPlace, arg != 0 ? 1 : 0);
            InvalidateRect(nullptr, FALSE);
            break;
        case NAVI_CMD_NEW_SELFPOINT: {
            POINT m = CommandPoint();
            OpenSelfPointEditDialog(this, m.x, m.y, 0, -1);
            break;
        }
        case NAVI_CMD_SET_HOME:
            SetHome(CommandPoint());
            break;
        default: break;
    }
    return 1;
}

// Whether a route is planned depends on m_PlanRequest, which is read after the route method dialog
// closes; the dialog's return value is ignored. The request is cleared after planning so that it
// does not trigger a second plan.
void CNaviMainDlg::PlanToTarget(const PlaceRecord& target) {
    CNaviState* state = GetNaviState();
    OpenRouteMethodDialog(this);
    state->SetMode(1);
    if (state->m_PlanRequest) {
        ClearRoutePoints();
        SetRouteDestination(target);
        AddToHistory(state->m_Target);
        PlanRoute(0);
        state->m_PlanRequest = 0;
    } else if (!HasRouteGoal()) {
        // Without a request the points are cleared only if no goal is set; an existing destination
        // survives a dismissed dialog.
        ClearRoutePoints();
    }
}

// Keeps the newest place first and each position once. Places are equal when both coordinates
// match, whatever their names. With 16 entries a repeated place is erased and reinserted, and a
// new one cuts the list to 15 first, so both end at 16. The argument must not refer to an element
// of m_History, since the erase or resize would invalidate it.
void CNaviMainDlg::AddToHistory(const PlaceRecord& target) {
    auto same = std::find_if(m_History.begin(), m_History.end(),
                             [&](const PlaceRecord& r) { return r.x == target.x && r.y == target.y; });
    if (same != m_History.end()) m_History.erase(same);
    else if (m_History.size() >= kHistoryMax) m_History.resize(kHistoryMax - 1);
    m_History.insert(m_History.begin(), target);
    if (!SaveHistory()) Message(u"無法儲存歷史航點");
}

bool CNaviMainDlg::SaveHistory() {
    // Records lie back to back at a fixed size with no count in front, so the number of entries
    // follows from the file's length.
    std::vector<uint8_t> bytes(m_History.size() * PlaceRecord::kFileSize);
    for (size_t i = 0; i < m_History.size(); ++i) m_History[i].Store(bytes.data() + i * PlaceRecord::kFileSize);
    return navmap::ReplaceFile(Folder() + u"\\HisDest.dat", bytes.data(), bytes.size());
}

void CNaviMainDlg::SetHome(POINT m) {
    CNaviApp* app = GetNaviApp();
    if (!app) return;
    PlaceRecord home{};
    app->LoadHome(home);
    PlaceRecord now = MapPlace(m, u"家的位置");
    // A non-zero kind makes the next SetHome ask before overwriting.
    now.kind = 1;
    if (home.kind != 0) {
        if (Message(u"已設定Home之記錄", u"是否要覆寫", true, u"確定", u"取消") == IDOK) app->SaveHome(now);
    } else {
        app->SaveHome(now);
        Message(u"設定完成");
    }
}

void CNaviMainDlg::GoHome() {
    CNaviApp* app = GetNaviApp();
    PlaceRecord home{};
    if (app) app->LoadHome(home);
    // An empty name means no home is set. The blank record left when there is no application
    // object takes the same way out.
    if (home.name[0] == 0) {
        Message(u"請先設定 Home...!");
        return;
    }
    CNaviState* state = GetNaviState();
    SetRouteDestination(home);
    state->m_Target = home;
    if (OpenRouteMethodDialog(this) == IDOK) {
        state->SetMode(1);
        if (state->m_PlanRequest) {
            PlanRoute(0);
            state->m_PlanRequest = 0;
        }
    }
}

void CNaviMainDlg::OpenMainMenu() {
    NaviAppValues& app = App();
    // Reset before the menu opens, so that a command left by an earlier dialog is not carried out
    // again.
    app.m_MenuCommand = MENU_CMD_NONE;
    if (OpenMainMenuDialog(this) == IDOK) {
        ActOnMenuCommand();
    } else if (app.m_ExitProgram) {
        // The menu's exit: the main window closes the way a dialog is cancelled.
        OnCancel();
    }
}

// Go-to-place replaces the route points with m_SecondPlace before starting guidance, while the
// plan command starts it with the points as they stand.
void CNaviMainDlg::ActOnMenuCommand() {
    CNaviState* state = GetNaviState();
    switch (App().m_MenuCommand) {
        case MENU_CMD_GO_TO_PLACE:
            ClearRoutePoints();
            SetRouteDestination(state->m_SecondPlace);
            StartGuidance();
            break;
        case MENU_CMD_SHOW_ROUTE: Redraw(); break;
        case MENU_CMD_CANCEL_ROUTE: CancelRoute(); break;
        case MENU_CMD_SIMULATE: StartSimulation(); break;
        case MENU_CMD_PLAN: StartGuidance(); break;
        default: break;  // 0 nothing; 8 and 14 concern the dialogs themselves
    }
}

void CNaviMainDlg::ClearRoutePoints() {
    if (CRoutePoints* p = RoutePoints()) p->Clear();
}

void CNaviMainDlg::SetRouteDestination(const PlaceRecord& place) {
    if (CRoutePoints* p = RoutePoints()) p->SetDestination(place);
}

bool CNaviMainDlg::HasRouteGoal() const {
    CRoutePoints* p = RoutePoints();
    return p && p->HasTarget();
}

// Returns true when the simulation was ended, which is the caller's sign to go on with what was
// asked, and false when it resumes. The fix built here stays in use for both answers, so a resumed
// run continues from the point where it stopped.
bool CNaviMainDlg::AskStopSimulation() {
    // The simulation holds still while the question is open.
    CNaviState* state = GetNaviState();
    KillTimer(5);
    state->SetMode(1);
    POINT at{m_SimPoint.x, m_SimPoint.y};
    GpsFixRecord f = m_Fix;
    f.rmcSeen = f.ggaSeen = f.gsaSeen = f.gsvComplete = 0;
    f.valid = 0;
    f.x = at.x;
    f.y = at.y;
    f.speed = 0;
    f.satsUsed = 0;
    if (g_pGpsReceiver) g_pGpsReceiver->InjectFix(f);
    CNaviGuide* guide = g_pMapScreen ? g_pMapScreen->GetGuide() : nullptr;
    if (Message(u"行程模擬中", u"是否要取消", true, u"是", u"否") == IDOK) {
        // Timer 5 returns at 800 ms once the simulation has ended, against 13 ms when it resumes.
        SetTimer(5, 800, nullptr);
        if (guide) guide->ResetPrompts();
        g_pMapScreen->SetMapCenter(m_SavedCenter);
        g_pMapScreen->SetCarPosition(m_SavedCar);
        CloseSplitView();
        g_pMapScreen->ResetFreewayAhead();
        App().m_JunctionPicture.Empty();
        App().m_JunctionText.Empty();
        state->m_GuidanceCounter = 0;
        state->m_PromptText[0] = 0;
        state->m_RoadKind = -1;
        state->SetMode(1);
        if (guide) {
            // The first reset makes NextWalkPoint deliver the start of the route for m_RoadPos.
            // The second puts the walk back, so that reading this point does not use it up.
            guide->ResetWalk();
            CarLinkPosition start;
            guide->NextWalkPoint(start);
            m_RoadPos = RoadSnapResult{static_cast<int16_t>(start.area), static_cast<int16_t>(start.link), 0, 0, start.x, start.y};
            guide->ResetWalk();
        }
        Redraw();
        return true;
    }
    state->SetMode(5);
    // Turns the stopped fix into a valid moving one at the same place before the timer restarts.
    f.rmcSeen = f.ggaSeen = 1;
    f.valid = 1;
    f.speed = 30.0f;
    f.satsUsed = 6;
    if (g_pGpsReceiver) g_pGpsReceiver->InjectFix(f);
    SetTimer(5, 13, nullptr);
    return false;
}
