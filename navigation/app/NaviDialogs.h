// The screens the main window opens on a command, a key or a tap, one
// function each, so that each screen is hooked in at exactly one place. A
// screen that is not part of the program yet is refused: the call writes a
// debug line and answers -1 (no dialog was made), and the main window goes
// on as if the user had cancelled it.
#pragma once

#include "afx.h"

class CWnd;

// The main menu; on IDOK the caller acts on the application's m_MenuCommand.
INT_PTR OpenMainMenuDialog(CWnd* parent);
// The system settings.
INT_PTR OpenSettingsDialog(CWnd* parent);
// The GPS status screen.
INT_PTR OpenGpsStatusDialog(CWnd* parent);
// The route method question; the navigation state's plan request says
// whether the user asked for a plan.
INT_PTR OpenRouteMethodDialog(CWnd* parent);
// The route points screen.
INT_PTR OpenRoutePointsDialog(CWnd* parent);
// A user point to make (edit 0, index -1) or to edit (edit 1) at a map point.
INT_PTR OpenSelfPointEditDialog(CWnd* parent, int x, int y, int edit, int index);
// The list of user points.
INT_PTR OpenSelfPointListDialog(CWnd* parent);
// The places near the map centre, by class.
INT_PTR OpenNearbyPlacesDialog(CWnd* parent);

// The user point store: how many points it holds, and the position and name
// of one of them (false when there is none).
int SelfPointCount();
bool SelfPointOf(int group, int index, int& x, int& y, CString& name);
