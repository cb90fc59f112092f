// The settings screens the main menu and the system settings open.
#pragma once

#include "afx.h"

namespace menu {

void OpenGpsStatus(CWnd* parent);
void OpenFunctionSettings(CWnd* parent);
void OpenVolume(CWnd* parent);

}  // namespace menu
