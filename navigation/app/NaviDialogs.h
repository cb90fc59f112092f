// The screens the main window opens on a command, a key or a tap. Each is
// opened through one opener, so that each screen is hooked in at exactly one
// place: the library that builds a screen registers its opener at start-up
// (the program's entry, see tarvik_main.cpp). A screen with no opener is not
// part of the program: the call writes a debug line and answers -1 (no
// dialog was made), and the main window goes on as if it had been cancelled.
#pragma once

#include <functional>

#include "afx.h"

enum class NaviScreen {
    kMainMenu,       // on IDOK the caller acts on the application's m_MenuCommand
    kSettings,       // the system settings
    kGpsStatus,      // the GPS status screen
    kRouteMethod,    // the route method question; the navigation state's plan request says whether to plan
    kRoutePoints,    // the route points screen
    kSelfPointEdit,  // a user point to make (edit 0, index -1) or to edit (edit 1) at a map point
    kSelfPointList,  // the list of user points
    kNearbyPlaces,   // the places near the map centre, by class
    kCount
};

// What a screen is opened with (only the user point editor reads it).
struct ScreenArgs {
    int x = 0, y = 0, edit = 0, index = -1;
};

using ScreenOpener = std::function<INT_PTR(CWnd* parent, const ScreenArgs& args)>;
void SetScreenOpener(NaviScreen screen, ScreenOpener opener);
INT_PTR OpenScreen(NaviScreen screen, CWnd* parent, const ScreenArgs& args = ScreenArgs{});

inline INT_PTR OpenMainMenuDialog(CWnd* parent) { return OpenScreen(NaviScreen::kMainMenu, parent); }
inline INT_PTR OpenSettingsDialog(CWnd* parent) { return OpenScreen(NaviScreen::kSettings, parent); }
inline INT_PTR OpenGpsStatusDialog(CWnd* parent) { return OpenScreen(NaviScreen::kGpsStatus, parent); }
inline INT_PTR OpenRouteMethodDialog(CWnd* parent) { return OpenScreen(NaviScreen::kRouteMethod, parent); }
inline INT_PTR OpenRoutePointsDialog(CWnd* parent) { return OpenScreen(NaviScreen::kRoutePoints, parent); }
inline INT_PTR OpenSelfPointEditDialog(CWnd* parent, int x, int y, int edit, int index) {
    return OpenScreen(NaviScreen::kSelfPointEdit, parent, ScreenArgs{x, y, edit, index});
}
inline INT_PTR OpenSelfPointListDialog(CWnd* parent) { return OpenScreen(NaviScreen::kSelfPointList, parent); }
inline INT_PTR OpenNearbyPlacesDialog(CWnd* parent) { return OpenScreen(NaviScreen::kNearbyPlaces, parent); }

// The user point store as the commands use it: how many points it holds,
// and the position and name of one of them (false when there is none). The
// store's library sets these; without it there are no user points.
void SetSelfPointSource(std::function<int()> count, std::function<bool(int group, int index, int& x, int& y, CString& name)> of);
int SelfPointCount();
bool SelfPointOf(int group, int index, int& x, int& y, CString& name);
