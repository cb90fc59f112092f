/*
 * Opens the GPS status, function settings and volume dialogs modally, so each call returns once
 * its dialog has closed.
 */
#include "MenuScreens.h"

#include "FunctionSetDlg.h"
#include "GpsStatusDlg.h"
#include "VolumeDlg.h"

namespace menu {

void OpenGpsStatus(CWnd* parent) {
    CGpsStatusDlg dlg(parent);
    dlg.DoModal();
}

void OpenFunctionSettings(CWnd* parent) {
    CFunctionSetDlg dlg(parent);
    dlg.DoModal();
}

void OpenVolume(CWnd* parent) {
    CVolumeDlg dlg(parent);
    dlg.DoModal();
}

}  // namespace menu
