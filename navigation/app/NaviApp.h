// The application object of the navigation program: one instance only, the
// program folder, the refusal to run without "Config.ini", the main window run
// modally, the program-wide values the screens share, and the input debounce.
#pragma once

#include "MapCommon.h"
#include "afx.h"

// The program-wide values the screens share. A plain part of the
// application object, so that the map engine can read them without
// depending on the application class.
struct NaviAppValues {
    unsigned char m_PanelOpen = 1;
    unsigned char m_PanelState = 0;
    int m_MenuCommand = 0;
    CString m_AppFolder;
    int m_ScreenWidth = 480;
    int m_ScreenHeight = 234;
    unsigned char m_ExitProgram = 0;
    int m_SoundVolume = 0;
    CString m_NewPointName{u"我的最愛"};
    unsigned char m_PopupCaptionSwitch = 0;
    int m_SelectedSelfPoint = -1;
    int m_DayNightMode = 0;
    int m_InterSectionZoom = 1;
    CString m_JunctionPicture;
    CString m_JunctionText;
    int m_SimulateOut = 0;
    int m_SimulateRoute = 0;
    int m_LastInputTime = 0;
    int m_TouchIntervalTime = 0;

};

class CNaviApp : public CWinApp, public NaviAppValues {
public:
    CNaviApp();
    ~CNaviApp() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void LoadHome(PlaceRecord& out);
    void SaveHome(const PlaceRecord& home);
    void ShowVersionInfo();

    // The named mutex of the running copy (kept open for the process's life).
    HANDLE m_hInstanceMutex = nullptr;

    // Where "Home.dat" lives (the program folder unless set).
    CString HomePath() const;
};

// The application object when it is the navigation program's, else null
// (tests and tools without one).
CNaviApp* GetNaviApp();
void SetNaviApp(CNaviApp* app);
// The shared values of the application object, null without one.
NaviAppValues* GetNaviAppValues();
void SetNaviAppValues(NaviAppValues* values);

// Hides the pointer, as often as needed for it to stay hidden.
void HideCursor();
