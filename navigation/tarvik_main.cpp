// tarvik.exe: the navigation program. Its application object is a static
// object; the platform's entry runs its InitInstance.
#include "NaviApp.h"

static CNaviApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
