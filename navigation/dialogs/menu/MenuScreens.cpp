#include "MenuScreens.h"

#include "FunctionSetDlg.h"
#include "VolumeDlg.h"
#include "base/ce_debug.h"

namespace menu {

void OpenGpsStatus(CWnd*) { ce::DebugLog("menu: the GPS status screen is not part of this build; refused\n"); }

void OpenFunctionSettings(CWnd* parent) {
    CFunctionSetDlg dlg(parent);
    dlg.DoModal();
}

void OpenVolume(CWnd* parent) {
    CVolumeDlg dlg(parent);
    dlg.DoModal();
}

}  // namespace menu
