// tarvik.exe: the navigation program. Its application object is a static
// object; the platform's entry runs its InitInstance. The screens the main
// window opens are hooked in here, one opener each.
#include "MainMenuDlg.h"
#include "NaviApp.h"
#include "NaviDialogs.h"
#include "PoiClassDlg.h"

static CNaviApp theApp;

int main(int argc, char** argv) {
    SetScreenOpener(NaviScreen::kMainMenu, [](CWnd* parent, const ScreenArgs&) {
        CMainMenuDlg menu(parent);
        return menu.DoModal();
    });
    SetScreenOpener(NaviScreen::kNearbyPlaces, [](CWnd* parent, const ScreenArgs&) {
        CPoiClassDlg nearby(parent);
        return nearby.ShowModal();
    });
    return AfxWinMain(argc, argv);
}
