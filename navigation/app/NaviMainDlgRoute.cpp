// The route operations the keys, the pen and the commands call, in the form
// they take while this program plans no routes: there is never a planned
// route, so nothing can be cancelled or simulated, and a plan that is asked
// for is refused with a debug line. The guidance engine's own operations
// take the place of this file.
#include "MapScreen.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"

namespace {

void NoPlanner(const char* what) {
    OutputDebugStringA((std::string("Main window: ") + what + ": route planning is not part of this program; refused\r\n").c_str());
}

}  // namespace

void CNaviMainDlg::Redraw() {
    if (::GetForegroundWindow() == m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CNaviMainDlg::ShowCar() {
    CNaviState* state = GetNaviState();
    state->m_ShowPlace = 0;
    state->m_Selection[0] = state->m_Selection[1] = 0;
    state->SetMode(1);
    if (g_pMapScreen) g_pMapScreen->SetMapCenter(g_pMapScreen->GetCarPosition());
    Redraw();
}

void CNaviMainDlg::PlanRoute(int) { NoPlanner("plan"); }
void CNaviMainDlg::CancelRoute() { NoPlanner("cancel"); }
void CNaviMainDlg::StartGuidance() {
    if (GetNaviState()->m_PlanRequest) NoPlanner("guidance");
}
void CNaviMainDlg::StartSimulation() {
    if (!g_pMapScreen || !g_pMapScreen->HasRoute()) {
        Message(u"請先設定路徑");
        return;
    }
    NoPlanner("simulation");
}
void CNaviMainDlg::ClearRoutePoints() {}
void CNaviMainDlg::SetRouteDestination(const PlaceRecord&) {}
bool CNaviMainDlg::HasRouteGoal() const { return false; }
bool CNaviMainDlg::AskStopSimulation() { return false; }
