// The main map window: a full-screen dialog run modally for the program's
// whole life. Its first paint shows the splash picture and runs the start-up
// load; every later paint draws the map screen; its destruction is the
// program's shut-down.
#pragma once

#include <cstdint>
#include <vector>

#include "GpsFixRecord.h"
#include "GuidanceInfo.h"
#include "NaviGuide.h"
#include "MapCommon.h"
#include "PositionHold.h"
#include "afx.h"
#include "MapPopupMenuDlg.h"

#define WM_NAVI_COMMAND (WM_USER + 29)
#define WM_NAVI_TICK (WM_USER + 31)

// The command codes of WM_NAVI_COMMAND (wParam; lParam is the argument).
enum NaviCommand {
    NAVI_CMD_EDIT_SELFPOINT = 1,
    NAVI_CMD_NAVIGATE = 2,
    NAVI_CMD_NEARBY = 3,
    NAVI_CMD_SET_POSITION = 4,
    NAVI_CMD_SHOW_PLACE = 5,
    NAVI_CMD_NEW_SELFPOINT = 6,
    NAVI_CMD_SET_HOME = 7,
};

// What a closing dialog leaves in the application's m_MenuCommand.
enum MenuCommandValue {
    MENU_CMD_NONE = 0,
    MENU_CMD_GO_TO_PLACE = 1,
    MENU_CMD_SHOW_ROUTE = 3,
    MENU_CMD_CANCEL_ROUTE = 4,
    MENU_CMD_SIMULATE = 6,
    MENU_CMD_PLAN = 7,
    MENU_CMD_BACK_TO_MAP = 8,
    MENU_CMD_MENU_KEY = 14,
};

class CMapData;
class CMapMatcher;
class CGpsReceiver;
class CMapDataNetwork;
class CConfigFile;
class CTrigTable;

// A manoeuvre prompt with the texts it speaks, as the voice thread plays it.
struct VoicePrompt {
    bool valid = false;
    PromptRecord prompt{};
    int roadKind = -1;
    char junctionText[50] = {};
    char nextRoad[104] = {};
};

struct TripEntry {
    int index = 0, x = 0, y = 0;
    CString name;
};

class CNaviMainDlg : public CDialog {
public:
    enum { IDD = 102, IDR_MAINFRAME = 128 };
    static constexpr int kTripSize = 4480;

    CNaviMainDlg();
    ~CNaviMainDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange*) override {}
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

    BOOL StartupLoad();
    void StartTicks(int on);
    void Tick();
    void OnFix(const GpsFixRecord& fix);

    // Settings the start-up load applied (read by the tests).
    int m_MinIntersectionDis = 0;
    int m_MaxIntersectionDis = 250;
    int m_OptPathMatchLevel = 2;
    int m_SnapDistance = 80;
    int m_MatchAngle = 50;
    unsigned char m_PreMoveSwitch = 1;
    unsigned char m_PositionsAccepted = 0;
    unsigned char m_FirstPaint = 1;
    // What the start-up could not open of the map, for the first screen.
    CString m_MapFileMessage[2];
    std::vector<PlaceRecord> m_History;
    uint8_t m_Trip[kTripSize] = {};
    POINT m_PenDown{-1, -1};

    static DWORD VolumeOfLevel(int level);

    // Commands, keys and the pen (NaviMainDlgInput.cpp, NaviMainDlgCommands.cpp).
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    LRESULT OnNaviCommand(WPARAM code, LPARAM arg);
    void LongPress(POINT p);
    void OpenMainMenu();
    void GoHome();
    void SetHome(POINT map);
    void MoveMap(int direction);
    void ToggleView();
    void ZoomIn();
    void ZoomOut();
    void ChangeVolume(int step);
    void Mute();
    // Puts the target at the head of the history and rewrites "HisDest.dat".
    void AddToHistory(const PlaceRecord& target);
    bool SaveHistory();
    bool OnInputTimer(UINT_PTR id);
    // The rest of a paint after the map: the status blocks on the first one,
    // the chosen place's bubble and the pop-up menu.
    void PaintExtras(HDC dc, bool first);
    void RefreshStatus();
    void ShowPlaceBubble(HDC dc);
    bool IsPopupMenuOpen() const { return m_PopupMenu.GetSafeHwnd() != nullptr; }
    CMapPopupMenuDlg& GetPopupMenu() { return m_PopupMenu; }

    // The route points as the commands set them.
    void ClearRoutePoints();
    void SetRouteDestination(const PlaceRecord& place);
    // A waypoint or a destination is set.
    bool HasRouteGoal() const;

    unsigned char m_PenOnButton = 0;
    unsigned char m_Dragging = 0;
    unsigned char m_PlaceShown = 0;
    POINT m_LongPressPoint{-1, -1};

    // Guidance (NaviGuidance.cpp).
    static constexpr int kTripEntries = 4;
    void PlanRoute(int replan);
    void SaveTrip();
    void CancelRoute();
    void ShowCar();
    void StartSimulation();
    void StartGuidance();
    void ResumeOffer();
    void GuidanceStep();
    static void PlayManoeuvre(const VoicePrompt& v);
    static VoicePrompt MakeVoicePrompt(const PromptRecord& p);
    void CheckSpeedLimit();
    void WarnSpeed(int limit);
    void CheckSpeedCamera(int x, int y);
    void UpdateSplitView(int distance, int type);
    void CloseSplitView();
    void Redraw();
    static bool StartVoiceThread();
    static void StopVoiceThread();
    static void RaiseVoice(int event);
    // A manoeuvre prompt for the voice thread (event 1), with the camera
    // warning after it when camera is set.
    static void QueueManoeuvre(const VoicePrompt& v, bool camera);
    // The entries of a trip record that pass its checks (at most 4); -1 for
    // a record too short to hold its head.
    static int ReadTripRecord(const uint8_t* data, size_t size, TripEntry out[4], int& method);
    RoadSnapResult m_RoadPos{-1, 0, 0, 0, 0, 0};
    unsigned char m_Planning = 0;
    int m_SimStep = 0;
    POINT m_RoutePointPos[4] = {};
    POINT m_SavedCenter{0, 0}, m_SavedCar{0, 0};
    CarLinkPosition m_SimPoint{};
    int m_TicksRefused = 0;  // ticks that came while a tick was still running (nested loops)
    int m_SpeedWarnings = 0;  // "SlowDown.wav" prompts asked for

private:
    // Commands and keys.
    POINT CommandPoint();
    void DrawVolumeBar();
    bool AskStopSimulation();
    INT_PTR Message(const char16_t* line1, const char16_t* line2 = u"", bool two = false,
                    const char16_t* ok = u"確定", const char16_t* cancel = u"取消");
    void ActOnMenuCommand();
    void PlanToTarget(const PlaceRecord& target);
    CMapPopupMenuDlg m_PopupMenu;

    void ReadSettingsFirstHalf();
    void ReadSettingsSecondHalf();
    void SaveCarPosition();
    void TickSimulation();
    void EndSimulation(bool arrived);
    void InjectStopFix(POINT at);
    void ReleaseRouteData();
    void ShowPopup(const CString& a, const CString& b);
    void OnGuidanceTimer(UINT_PTR id);
    bool m_InTick = false;
    POINT m_LastSimPoint{-1, -1};
    int m_SavedCarZoom = -1;
    int m_WarnedLink = -1, m_WarnedLimit = -1, m_WarnCount = 0;

    HICON m_hIcon = nullptr;  // the program's icon, shared: never destroyed
    GpsFixRecord m_Fix{};
    CPositionHold m_Hold;
    HPEN m_RoutePen = nullptr;
    HFONT m_Font = nullptr;
    POINT m_PreMovePos{0, 0};
    bool m_PreMoveKnown = false;
};

// The split of the device's memory between object store and program memory,
// through the system's two controls of "coredll.dll". The platform has no
// such control: the look-up finds nothing and nothing is changed (false).
using GetMemoryDivisionFn = BOOL (*)(LPDWORD storePages, LPDWORD ramPages, LPDWORD pageSize);
using SetMemoryDivisionFn = DWORD (*)(DWORD storePages);
bool SetMemoryDivision();
// The division with the controls at hand: a share of the whole memory to
// the store on a device of 40,000 KB or more, then 512 store pages in any case.
void DivideMemory(GetMemoryDivisionFn get, SetMemoryDivisionFn set);

// The program-wide objects of the start-up load.

extern CGpsReceiver* g_pGpsReceiver;
extern CMapMatcher* g_pMapMatcher;
extern CTrigTable* g_pTrigTable;
extern HANDLE g_hGpsStopEvent;
extern HANDLE g_hVoiceEvents[10];
extern CRITICAL_SECTION g_GuidanceLock;
extern HANDLE g_hVoiceQuit;
extern HANDLE g_hVoiceThread;
