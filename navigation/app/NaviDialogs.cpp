#include "NaviDialogs.h"

#include "base/ce_debug.h"

namespace {

INT_PTR Refused(const char* screen) {
    OutputDebugStringA((std::string("Main window: the ") + screen + " screen is not part of this program; refused\r\n").c_str());
    return -1;
}

}  // namespace

INT_PTR OpenMainMenuDialog(CWnd*) { return Refused("main menu"); }
INT_PTR OpenSettingsDialog(CWnd*) { return Refused("system settings"); }
INT_PTR OpenGpsStatusDialog(CWnd*) { return Refused("GPS status"); }
INT_PTR OpenRouteMethodDialog(CWnd*) { return Refused("route method"); }
INT_PTR OpenRoutePointsDialog(CWnd*) { return Refused("route points"); }
INT_PTR OpenSelfPointEditDialog(CWnd*, int, int, int, int) { return Refused("user point edit"); }
INT_PTR OpenSelfPointListDialog(CWnd*) { return Refused("user point list"); }
INT_PTR OpenNearbyPlacesDialog(CWnd*) { return Refused("nearby places"); }

// No user point store in this program yet: it holds no points.
int SelfPointCount() { return 0; }
bool SelfPointOf(int, int, int&, int&, CString&) { return false; }
