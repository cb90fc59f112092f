// tarvik.exe: the navigation program. Its application object is a static
// object; the platform's entry runs its InitInstance. The screens the main
// window opens are hooked in here, one opener each.
#include "GpsStatusDlg.h"
#include "MainMenuDlg.h"
#include "NaviApp.h"
#include "NaviDialogs.h"
#include "PoiClassDlg.h"
#include "RouteMethodDlg.h"
#include "RoutePointsDlg.h"
#include "SystemSetDlg.h"

static CNaviApp theApp;

// A screen that is a plain modal run over its parent.
template <class Dialog>
static INT_PTR Modal(CWnd* parent, const ScreenArgs&) {
    Dialog dlg(parent);
    return dlg.DoModal();
}

int main(int argc, char** argv) {
    SetScreenOpener(NaviScreen::kMainMenu, Modal<CMainMenuDlg>);
    SetScreenOpener(NaviScreen::kSettings, Modal<CSystemSetDlg>);
    SetScreenOpener(NaviScreen::kGpsStatus, Modal<CGpsStatusDlg>);
    SetScreenOpener(NaviScreen::kRouteMethod, Modal<CRouteMethodDlg>);
    SetScreenOpener(NaviScreen::kRoutePoints, [](CWnd* parent, const ScreenArgs&) {
        CRoutePointsDlg dlg(nullptr, parent);  // the guidance engine's points
        return dlg.DoModal();
    });
    SetScreenOpener(NaviScreen::kNearbyPlaces, [](CWnd* parent, const ScreenArgs&) {
        CPoiClassDlg nearby(parent);
        return nearby.ShowModal();
    });
    return AfxWinMain(argc, argv);
}
