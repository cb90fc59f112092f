// tarvik.exe: the navigation program. Its application object is a static
// object; the platform's entry runs its InitInstance. The screens the main
// window opens are hooked in here, one opener each.
#include "MainMenuDlg.h"
#include "NaviApp.h"
#include "NaviDialogs.h"

static CNaviApp theApp;

int main(int argc, char** argv) {
    SetScreenOpener(NaviScreen::kMainMenu, [](CWnd* parent, const ScreenArgs&) {
        CMainMenuDlg menu(parent);
        return menu.DoModal();
    });
    return AfxWinMain(argc, argv);
}
