#include "MenuScreens.h"

#include "base/ce_debug.h"

namespace menu {

void OpenGpsStatus(CWnd*) { ce::DebugLog("menu: the GPS status screen is not part of this build; refused\n"); }
void OpenFunctionSettings(CWnd*) { ce::DebugLog("menu: the function settings screen is not part of this build; refused\n"); }
void OpenVolume(CWnd*) { ce::DebugLog("menu: the volume screen is not part of this build; refused\n"); }

}  // namespace menu
