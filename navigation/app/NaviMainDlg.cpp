/*
 * Runs the main window of the navigation program: everything is loaded inside the first paint, GPS
 * fixes then move the car and the map, and the window's destruction takes it all down again.
 * OnPaint calls StartupLoad, which builds the shared global objects so that each exists before the
 * next one needs it. After that an 800 ms timer or a posted message drives Tick, which sets day or
 * night, refreshes the status blocks, and either steps the simulation or passes the receiver's fix
 * to OnFix. OnFix chooses and filters the car position, moves the map, runs the guidance step and
 * asks for a redraw. OnDestroy stops the threads before it frees what they use.
 */
#include "NaviMainDlg.h"

#include <cmath>
#include <cstring>
#include <string>

#include "DrawSurface.h"
#include "GpsReceiver.h"
#include "MapData.h"
#include "MapDataNetwork.h"
#include "MapMatcher.h"
#include "MapOverlay.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "SelfPointStore.h"
#include "Talk32.h"
#include "ThreadList.h"
#include "TrigTable.h"
#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "dib_section.h"


// Null until StartupLoad creates it and null again after OnDestroy, so code that can run outside
// that span tests the pointer first.
CGpsReceiver* g_pGpsReceiver = nullptr;
CMapMatcher* g_pMapMatcher = nullptr;
CTrigTable* g_pTrigTable = nullptr;
HANDLE g_hGpsStopEvent = nullptr;
HANDLE g_hVoiceEvents[10] = {};
// Usable only between its initialisation in StartupLoad and its deletion in OnDestroy;
// g_GuidanceLockMade records which side of that span the program is on.
CRITICAL_SECTION g_GuidanceLock;

namespace {

// Made here and handed to the matcher as a plain pointer; OnDestroy deletes it after the matcher
// and before the map data it was built on.
CMapDataNetwork* g_pNetwork = nullptr;
bool g_GuidanceLockMade = false;

const CE_DLGTEMPLATE kMainTemplate = {CNaviMainDlg::IDD, u"Wayfen", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234,
                                      nullptr, 0, 0};

// Timer ids of this window. Id 16 is also taken, written as a plain number in OnPaint and OnTimer,
// so a new timer needs an id different from these and from 16.
enum { kTimerTick = 5, kTimerGpsRestart = 12, kTimerCarSave = 15 };

// The default also covers the time before the settings file object exists, so a caller need not
// test g_pConfig.
int GetIntOr(const char* key, int def) {
    int32_t v = 0;
    return g_pConfig && g_pConfig->GetInt(key, v) ? v : def;
}

// A switch that is on when the key is missing or 1.
bool SwitchOn(const char* key) {
    // A stored value other than 1 turns the switch off, so 0 and 2 both mean off, while no
    // settings object at all means on.
    int32_t v = 0;
    return !g_pConfig || !g_pConfig->GetInt(key, v) || v == 1;
}

CString Folder() {
    CNaviApp* app = GetNaviApp();
    return app ? app->m_AppFolder : GetAppFolder();
}

}  // namespace

void DivideMemory(GetMemoryDivisionFn get, SetMemoryDivisionFn set) {
    DWORD store = 0, ram = 0, page = 0;
    get(&store, &ram, &page);
    // Both counts are in pages, so multiplying by the page size and dividing by 1024 gives
    // kilobytes: 8192 pages of 4096 bytes are 32768 KB.
    DWORD total = store * page / 1024 + ram * page / 1024;
    if (total / 1000 >= 40) set(static_cast<DWORD>(total * 0.00625));
    set(512);
}

bool SetMemoryDivision() {
    // The two functions are looked up at run time, so the program still starts on a system whose
    // coredll.dll lacks them; the result is then false and the division stays as it was.
    HMODULE core = LoadLibrary(u"coredll.dll");
    if (!core) return false;
    auto get = reinterpret_cast<GetMemoryDivisionFn>(GetProcAddress(core, "GetSystemMemoryDivision"));
    auto set = reinterpret_cast<SetMemoryDivisionFn>(GetProcAddress(core, "SetSystemMemoryDivision"));
    if (get && set) DivideMemory(get, set);
    FreeLibrary(core);
    return get && set;
}

CNaviMainDlg::CNaviMainDlg() : CDialog(&kMainTemplate) {
    m_hIcon = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
    // A zeroed fix has x and y of 0, which OnFix refuses, so the car cannot be placed by it before
    // a real fix arrives.
    std::memset(&m_Fix, 0, sizeof m_Fix);
}

CNaviMainDlg::~CNaviMainDlg() = default;

DWORD CNaviMainDlg::VolumeOfLevel(int level) {
    // Levels 0 to 10 spread over 16 bits, and the product with 65537 copies that word into both
    // halves, one per stereo channel. Level 5 gives 32767.5, cut to 0x7FFF, hence 0x7FFF7FFF;
    // level 10 gives 0xFFFFFFFF.
    DWORD v = static_cast<DWORD>(static_cast<int64_t>(level * 6553.5)) & 0xFFFF;
    return v * 65537u;
}

BOOL CNaviMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CNaviApp* app = GetNaviApp();
    // The fallback size equals the one in the dialog template, so without an application object
    // the window keeps its designed size.
    int w = app ? app->m_ScreenWidth : 480, h = app ? app->m_ScreenHeight : 234;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, w, h, SWP_SHOWWINDOW);
    ::SetWindowText(m_hWnd, u"Wayfen");
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CNaviMainDlg::OnPaint() {
    // The paint DC validates the update region. Without it Windows would go on sending paint
    // messages, even when the branch that draws the map is skipped.
    CPaintDC dc(this);
    bool first = m_FirstPaint != 0;
    if (first) {
        // Cleared before the load, not after the foreground test below: a
        // message box of the load runs a message loop of its own, and a paint
        // inside it, or a first paint with another window in front, must not
        // run the load a second time.
        m_FirstPaint = 0;
        // The splash is drawn before the load so that the screen shows something meanwhile; if the
        // bitmap cannot be loaded the step is skipped and the load goes on.
        CDibSection splash;
        if (splash.LoadFile(Folder() + u"\\Loading.bmp")) splash.Draw(dc.GetSafeHdc(), 0, 0);
        StartupLoad();
    }
    if (::GetForegroundWindow() == m_hWnd || IsPopupMenuOpen()) {
        ::SetForegroundWindow(m_hWnd);
        ::SetFocus(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        // The table and the stop event are made on demand, before the map is drawn and before the
        // receiver is started below. The event is manual-reset, so once OnDestroy sets it, it
        // stays set for every waiter.
        if (!g_pTrigTable) g_pTrigTable = new CTrigTable();
        if (!g_hGpsStopEvent) g_hGpsStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        if (g_pMapScreen) g_pMapScreen->DrawMapScreen(client, 1);
        if (g_pMapScreen) PaintExtras(dc.GetSafeHdc(), first);
        // The receiver starts after the first map drawing. The other branch starts it too, so that
        // GPS reading does not depend on this window being in front at the first paint.
        if (first && g_pGpsReceiver) g_pGpsReceiver->Start(-2);
    } else if (first && g_pGpsReceiver) {
        g_pGpsReceiver->Start(-2);
    }
    if (first) SetTimer(16, 500, nullptr);  // the resume offer
}

BOOL CNaviMainDlg::StartupLoad() {
    CNaviApp* app = GetNaviApp();
    // 1. - 2.
    CDxDraw* dx = new CDxDraw();
    // Initialised before SetDxDraw publishes it, so that GetDxDraw does not hand out a half-made
    // object.
    dx->Initial(m_hWnd);
    SetDxDraw(dx);
    InitializeCriticalSection(&g_GuidanceLock);
    g_GuidanceLockMade = true;
    // 3.
    SetMemoryDivision();
    // 4. The voice events; the voice thread that waits on them comes with
    // the voice prompts.
    for (HANDLE& e : g_hVoiceEvents) {
        e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        if (!e) MessageBox(nullptr, u"Create Sound Event Error! ", u"Error!", MB_OK);
    }
    if (!StartVoiceThread()) MessageBox(nullptr, u"Create Sound Thread Error! ", u"Error!", MB_OK);
    // 5. - 6.
    CString folder = Folder();
    navmap::SetAppFolder(folder);
    g_pConfig = new CConfigFile(folder + u"\\Config.ini");
    // 7. Speech library.
    char path8[101] = {};
    // The array is zeroed and one byte longer than the copy limit, so the path stays terminated
    // even when strncpy fills all 100 bytes.
    std::strncpy(path8, StringToBig5(folder), 100);
    TALKA_setPath(path8);
    TALKA_install();
    TALKA_setPercentOfWavLen(90);
    // 8.
    GetNaviState(m_hWnd);
    GetMapOverlay()->SetVoiceEvents(g_hVoiceEvents);
    // The map engine's "please wait" boxes are the overlay's pop-up, drawn
    // by the UI thread only.
    {
        const DWORD uiThread = GetCurrentThreadId();
        // Text arriving from another thread is dropped, not queued: the caller gets no box and no
        // error.
        navmap::SetPopupSink([uiThread](const CString& text) {
            if (GetCurrentThreadId() == uiThread) ShowPopupMessage(StringToBig5(text));
        });
    }
    // 9. The map database object is made here so that the matcher can be
    // given its road network; it is opened at step 12 as before.
    g_pMapData = new CMapData();
    // The order is fixed by the constructors: the network needs the map data, the matcher needs
    // the network, and the receiver needs the matcher.
    g_pNetwork = new CMapDataNetwork(g_pMapData);
    g_pMapMatcher = new CMapMatcher(g_pNetwork, navmap::HostPath(folder + u"\\CarInfo.dat"));
    g_pGpsReceiver = new CGpsReceiver(m_hWnd, g_pMapMatcher);
    m_Hold = CPositionHold(g_pGpsReceiver);
    GetMapOverlay()->SetReceiver(g_pGpsReceiver);
    // 10.
    ReadSettingsFirstHalf();
    // 11. - 12.
    m_PositionsAccepted = 1;
    if (!g_pMapData->Open()) {
        // Named once, when the first screen is up (the resume offer's timer):
        // the program goes on with what opened.
        const char16_t* name = g_pMapData->FailedFile();
        CString path = folder + u"\\" + name;
        // The attribute query separates a file that is absent from one that exists but did not
        // open, and so picks the message text.
        m_MapFileMessage[0] = GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES ? u"找不到地圖檔案" : u"地圖檔案無法開啟";
        m_MapFileMessage[1] = name;
        ce::DebugLog("Map files: %s %s", ce::ToUtf8(m_MapFileMessage[0].str()).c_str(), ce::ToUtf8(name).c_str());
    }
    // The map library knows no navigation state: the date it read is the
    // map version the version box shows.
    GetNaviState()->m_MapVersion = g_pMapData->GetNaviData().GetMapDate();
    // 13.
    g_pMapScreen = new CMapScreen(m_hWnd, folder, g_pMapData);
    g_pMapScreen->SetFollowFlag(1);
    g_pMapScreen->SetStartFlag(0);
    if (CNaviGuide* guide = g_pMapScreen->GetGuide()) {
        // The receiver is looked up at each call instead of being captured, so the guide gets a
        // record with cell and direction -1 when there is none.
        guide->SetCarSource([]() {
            CarPositionRecord r{};
            r.cell = -1;
            r.direction = -1;
            return g_pGpsReceiver ? g_pGpsReceiver->GetMatchedPosition() : r;
        });
        // The sink captures this dialog, so it must not be called after the dialog object is gone.
        guide->SetMessageSink([this](const CString& a, const CString& b) { ShowPopup(a, b); });
        // The route calculation shows its progress in the overlay's box.
        guide->SetProgressSink([](int percent, const char* big5) { GetMapOverlay()->DrawRouteProgress(percent, big5); });
    }
    // 14.
    CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
    // A stored record that loads replaces the receiver's matched position, so the map opens where
    // the car was last saved instead of waiting for a fix.
    if (g_pMapMatcher->LoadCarInfo(rec)) g_pGpsReceiver->SetMatchedPosition(rec);
    g_pMapScreen->SetCarPosition(POINT{rec.gpsX, rec.gpsY});
    g_pMapScreen->SetMapCenter(POINT{rec.gpsX, rec.gpsY});
    // 15. - 17.
    StartTicks(1);
    g_pSelfPointStore = new CSelfPointStore(folder);
    ReadSettingsSecondHalf();
    // 18.
    std::memset(&m_Fix, 0, sizeof m_Fix);
    // Makes the first accepted fix in mode 1 or 5 centre the map, even if the car is already
    // inside the view.
    GetNaviState()->m_AcceptOnce = 1;
    m_RoutePen = CreatePen(PS_DASH, 5, RGB(66, 66, 252));
    LOGFONT lf{};
    lf.lfHeight = 20;
    lf.lfWeight = 400;
    std::memcpy(lf.lfFaceName, u"Tahoma", sizeof(u"Tahoma"));
    m_Font = CreateFontIndirect(&lf);
    SetTimer(kTimerCarSave, 60000, nullptr);
    EnableWindow(TRUE);
    // 19.
    rec = g_pGpsReceiver->GetMatchedPosition();
    rec.needsSearch = 1;
    g_pGpsReceiver->SetMatchedPosition(rec);
    // 20. The trip record of the last planned route.
    {
        CFile f;
        CString p = folder + u"\\BestPath.trk";
        // These flags create a missing file and keep the content of an existing one, so a first
        // run does not land in the error branch merely because there is no trip yet.
        if (f.Open(p, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::typeBinary)) {
            f.Read(m_Trip, kTripSize);
            f.Close();
        } else {
            std::memset(m_Trip, 0, sizeof m_Trip);
            MessageBox(m_hWnd, p + u"無法開啟!", u"", MB_OK);
        }
    }
    // 21. The destination history, at most 16 places; a trailing partial
    // record is not read.
    {
        std::vector<uint8_t> h;
        m_History.clear();
        if (navmap::ReadWholeFile(folder + u"\\HisDest.dat", h))
            for (size_t off = 0; off + PlaceRecord::kFileSize <= h.size() && m_History.size() < 16;
                 off += PlaceRecord::kFileSize) {
                PlaceRecord r;
                r.Load(h.data() + off);
                m_History.push_back(r);
            }
    }
    // 22.
    if (app) {
        int32_t t = 0;
        if (g_pConfig->GetInt("TouchIntervalTime", t)) app->m_TouchIntervalTime = t;
        HideCursor();
        app->m_LastInputTime = 0;
    }
    return TRUE;
}

// Runs before the map screen exists, so nothing here may touch g_pMapScreen; settings that need it
// belong in ReadSettingsSecondHalf. The settings object must already be there, since some reads
// use it without a test.
void CNaviMainDlg::ReadSettingsFirstHalf() {
    CNaviApp* app = GetNaviApp();
    CNaviState* state = GetNaviState();
    m_MinIntersectionDis = GetIntOr("MinIntersectionDis", 0);
    m_MaxIntersectionDis = GetIntOr("MaxIntersectionDis", 250);
    int32_t scales[21];
    int32_t count = 0;
    if (g_pConfig->GetIntList("ZoomScale", scales, count)) state->SetZoomScales(scales, count);
    bool pre = true;
    m_PreMoveSwitch = g_pConfig->GetBool("PreMoveSwitch", pre) ? pre : 1;
    int32_t level = 0;
    if (g_pConfig->GetInt("OptPathMatchLevel", level)) {
        m_OptPathMatchLevel = level;
        // Snap distance by level: 1 gives 120, 2 gives 80, any other stored value 50. A missing
        // key counts as level 2.
        m_SnapDistance = level == 1 ? 120 : level == 2 ? 80 : 50;
    } else {
        m_OptPathMatchLevel = 2;
        m_SnapDistance = 80;
    }
    SetOptPathMatchLevel(m_OptPathMatchLevel);
    m_MatchAngle = GetIntOr("MatchAngle", 50);
    bool inter = SwitchOn("OpenInterSection");
    SetOpenInterSection(inter);
    if (app) app->m_InterSectionZoom = inter ? 1 : 0;
    SetOpenServiceVoice(SwitchOn("OpenServiceVoice"));
    SetOpenTollVoice(SwitchOn("OpenTollVoice"));
    SetOpenFreeWayPoi(SwitchOn("OpenFreeWayPoi"));
    SetOpenSpeedPhotoVoice(SwitchOn("OpenSpeedPhotoVoice"));
    int volume = GetIntOr("SoundVolume", 5);
    // An out-of-range volume falls back to the default 5 rather than to the nearest limit, so 11
    // gives 5, not 10. The range must hold before VolumeOfLevel, whose 16-bit mask would wrap a
    // larger level.
    if (volume < 0 || volume > 10) volume = 5;
    if (app) app->m_SoundVolume = volume;
    waveOutSetVolume(nullptr, VolumeOfLevel(volume));
    PlaySound(Folder() + u"\\Sound\\Start.wav", nullptr, SND_ASYNC);
    int car = GetIntOr("CarType", 0);
    state->m_CarType = (car >= 1 && car <= 4) ? car : 0;
    if (app) {
        app->m_SimulateOut = GetIntOr("SimulateOut", 0);
        app->m_SimulateRoute = GetIntOr("SimulateRoute", 0);
    }
    TALKA_setParam(13, 58, 0);
}

void CNaviMainDlg::ReadSettingsSecondHalf() {
    CNaviApp* app = GetNaviApp();
    CNaviState* state = GetNaviState();
    int scheme = GetIntOr("MapColorType", 0);
    state->m_ColourScheme = (scheme >= 1 && scheme <= 4) ? scheme : 0;
    int dn = GetIntOr("AutoDayNight", 0);
    if (dn < 0 || dn > 2) dn = 0;
    if (app) app->m_DayNightMode = dn;
    g_pMapScreen->SetNightMode(dn);
    // Only a stored 1 selects view mode 3; a missing key or any other value gives 2. The mode is
    // kept in both the map screen and the navigation state, and the two must agree.
    int view = GetIntOr("SwitchTo3DView", 2) == 1 ? 3 : 2;
    g_pMapScreen->m_ViewMode = view;
    state->m_ViewMode = view;
    if (GetIntOr("OpenAntiAlias", 0) != 0) g_pMapScreen->GetResources().m_AntiAlias = 1;
    int zoom = GetIntOr("ZoomScale", 7);
    g_pMapScreen->SetZoomIndex(zoom >= 3 && zoom <= 9 ? zoom : 7);
}

void CNaviMainDlg::StartTicks(int on) {
    if (on == 1) {
        // Forgets the look-ahead position, so the next follow that uses it starts from the car's
        // current place.
        m_PreMoveKnown = false;
        SetTimer(kTimerTick, 800, nullptr);
    } else {
        KillTimer(kTimerTick);
    }
}

void CNaviMainDlg::OnTimer(UINT_PTR id) {
    // The input handling sees each timer first; an id it claims goes no further, so its ids must
    // not overlap those handled below.
    if (OnInputTimer(id)) return;
    if (id == kTimerTick) Tick();
    else if (id == kTimerCarSave) SaveCarPosition();
    else if (id == 16) {
        if (!m_MapFileMessage[0].IsEmpty()) {
            // Copied out and cleared before the box opens, so the message is shown once even if
            // another timer 16 event follows.
            CString a = m_MapFileMessage[0], b = m_MapFileMessage[1];
            m_MapFileMessage[0] = CString();
            KillTimer(16);  // not again from the box's own message loop
            ShowPopup(a, b);
        }
        OnGuidanceTimer(id);
    }
    else if (id == kTimerGpsRestart) {
        // Makes the timer one-shot. The started test avoids a second start when the receiver was
        // already restarted in the meantime.
        KillTimer(kTimerGpsRestart);
        if (g_pGpsReceiver && !g_pGpsReceiver->IsStarted()) g_pGpsReceiver->Start(-2);
    }
}

void CNaviMainDlg::SaveCarPosition() {
    if (!g_pGpsReceiver || !g_pMapMatcher) return;
    CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
    // With either matched coordinate at 0 nothing is written, so the earlier saved position
    // survives a run without a match.
    if (rec.matchedX != 0 && rec.matchedY != 0) g_pMapMatcher->SaveCarInfo(rec);
}

BOOL CNaviMainDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_NAVI_TICK) {
        // Posted ticks are swallowed in mode 5, so they do not advance the simulation in addition
        // to the timer's ticks.
        if (GetNaviState()->GetMode() != 5) Tick();
        *result = 0;
        return TRUE;
    }
    if (msg == WM_NAVI_COMMAND) {
        *result = OnNaviCommand(wp, lp);
        return TRUE;
    }
    if (msg == WM_GPS_STATUS) {
        // A read failure restarts the receiver 5 s later.
        if (wp == 2) SetTimer(kTimerGpsRestart, 5000, nullptr);
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

void CNaviMainDlg::Tick() {
    CNaviApp* app = GetNaviApp();
    if (!g_pMapScreen) return;
    // A tick runs to its end before the next: one that comes inside a
    // message loop the tick opened (a pop-up of a plan) is refused.
    if (m_InTick) {
        ++m_TicksRefused;
        OutputDebugStringA("Tick: refused inside a running tick\r\n");
        return;
    }
    m_InTick = true;
    // The destructor clears the flag on every way out, including the early return of the
    // simulation; a flag left set would refuse all later ticks.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{m_InTick};
    // 1. Day and night.
    int dn = app ? app->m_DayNightMode : 0;
    if (dn == 0 || dn == 1) {
        g_pMapScreen->SetNightMode(dn);
    } else {
        int hh, mm, ss;
        LocalTimeOfDay(m_Fix, hh, mm, ss);
        int t = hh * 3600 + mm * 60 + ss;
        // Night runs from 18:30 to 6:30, in seconds of the day: 6:29:59 is 23399 and still night,
        // 6:30:00 is 23400 and day, 18:30:00 is 66600 and night again. The redraw is asked for
        // only when the state changes.
        int night = (t < 23400 || t >= 66600) ? 1 : 0;
        if (night != g_pMapScreen->IsNightMode()) {
            g_pMapScreen->SetNightMode(night);
            InvalidateRect(nullptr, FALSE);
        }
    }
    // 2. The GPS and clock blocks.
    RefreshStatus();
    // 3. The simulation.
    if (GetNaviState()->GetMode() == 5) {
        TickSimulation();
        return;
    }
    // 4. The real fix.
    if (g_pGpsReceiver && g_pGpsReceiver->IsReceiving()) {
        m_Fix = g_pGpsReceiver->GetFix();
        OnFix(m_Fix);
    }
}

void CNaviMainDlg::OnFix(const GpsFixRecord& fix) {
    // Zero or negative coordinates count as no position. The receiver is used below without a
    // test, so a caller must make sure it exists.
    if (!m_PositionsAccepted || fix.x <= 0 || fix.y <= 0 || !g_pMapScreen) return;
    m_Fix = fix;  // the fix the guidance step's speed checks read
    CNaviState* state = GetNaviState();
    int mode = state->GetMode();
    CNaviGuide* guide = g_pMapScreen->GetGuide();
    bool planned = guide && guide->HasRoute();
    if (planned && !m_Planning && mode != 5)
        g_pMapScreen->SetOnRoute(g_pMapScreen->SnapToRoute(g_pGpsReceiver, m_SnapDistance, m_MatchAngle) ? 1 : 0);
    else
        g_pMapScreen->SetOnRoute(planned && mode == 5 ? 1 : 0);
    CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
    // An unlocked record carries no usable match, so the raw GPS point is shown instead.
    POINT matched = rec.locked ? POINT{rec.matchedX, rec.matchedY} : POINT{rec.gpsX, rec.gpsY};
    int heading = static_cast<int>(rec.heading) % 360;
    // The remainder keeps the sign in C++, so -30 stays -30 and becomes 330 here.
    if (heading < 0) heading += 360;
    if (mode == 5) {
        // The simulation's fix is the point: the heading is the way it moved.
        matched = POINT{fix.x, fix.y};
        // A simulated point equal to the last one ends the step before guidance and redraw. A
        // negative x in m_LastSimPoint means there is no earlier point to compare with.
        if (m_LastSimPoint.x >= 0 && std::abs(fix.x - m_LastSimPoint.x) < 1 && std::abs(fix.y - m_LastSimPoint.y) < 1) return;
        if (m_LastSimPoint.x >= 0) {
            // Turns the angle counted anticlockwise from the x axis into a heading clockwise from
            // the y axis. Starting from 450 instead of 90 keeps the value positive for the
            // remainder: a move along +x gives 450 and so 90, along +y 360 and so 0, along -y 540
            // and so 180.
            double a = 450.0 - std::atan2(double(fix.y - m_LastSimPoint.y), double(fix.x - m_LastSimPoint.x)) * 57.29577951;
            heading = int(a) % 360;
        }
        m_LastSimPoint = matched;
    }
    CarDisplayRecord in{matched.x, matched.y, matched.x, matched.y, heading, heading, 0};
    // The filter may return another point or heading than it was given, so the code below uses its
    // result; an x below 1 means there is nothing to show.
    CarDisplayRecord out = m_Hold.Filter(in, true, mode);
    if (out.newX < 1) return;
    POINT car{out.newX, out.newY};
    g_pMapScreen->SetCarPosition(car);
    g_pMapScreen->SetMapRotation(static_cast<float>(out.heading));
    g_pMapScreen->SetCarHeading(static_cast<float>(out.heading));
    bool follow = false;
    if (mode == 1 || mode == 5) {
        if (state->m_AcceptOnce) {
            state->m_AcceptOnce = 0;
            follow = true;
        } else {
            // Without the one-time request the map stays put until the car leaves the view, which
            // spares a recentring on every fix.
            follow = g_pMapScreen->GetRenderer().GetMainProjection().IsOutsideView(car);
        }
    }
    if (follow) {
        if (m_PreMoveSwitch && mode == 1 && state->m_CarZoomLevel >= 8) {
            if (!m_PreMoveKnown) {
                m_PreMovePos = car;
                m_PreMoveKnown = true;
            }
            // Knots to km/h, then to whole metres per second, so the map is centred about one
            // second ahead. 54 knots give 100 km/h and s = 27; at heading 90 that adds 27 to x.
            // Below 4 km/h the integer division gives 0 and nothing shifts.
            int kmh = static_cast<int>(fix.speed * 1.852);
            int s = kmh * 1000 / 3600;
            if (s != 0) {
                // The map rotation was set from the filtered heading a few lines up, so the shift
                // points the way the car is heading.
                double th = g_pMapScreen->GetMapRotation() * 0.017453292519943;
                car.x += static_cast<int>(s * std::sin(th));
                car.y += static_cast<int>(s * std::cos(th));
                g_pMapScreen->SetCarPosition(car);
            }
            m_PreMovePos = car;
        }
        g_pMapScreen->SetMapCenter(car);
    }
    GuidanceStep();
    // Between follows the car still moves on the map; the screen is redrawn
    // on every fix so that it does.
    InvalidateRect(nullptr, FALSE);
}

void CNaviMainDlg::OnDestroy() {
    // The voice thread first: it reads the state, the prompt copy and the
    // speech engine, all freed below.
    StopVoiceThread();
    // 1. Stop the reader: close its port and wait for the thread itself, not
    // for "receiving" (a reader that never received is blocked in its wait).
    if (g_GuidanceLockMade) {
        // Skipped when the load never ran, because deleting a critical section that was not
        // initialised is undefined.
        DeleteCriticalSection(&g_GuidanceLock);
        g_GuidanceLockMade = false;
    }
    if (g_hGpsStopEvent) SetEvent(g_hGpsStopEvent);
    if (g_pGpsReceiver) {
        g_pGpsReceiver->SignalStop();
        g_pGpsReceiver->ClosePort();
        // Waits at most 10 times 500 ms, so a reader that does not end delays the shut-down by no
        // more than about 5 seconds.
        for (int i = 0; i < 10 && g_pGpsReceiver->IsStarted(); ++i) Sleep(500);
    }
    // 2.
    if (g_pGpsReceiver && g_pMapMatcher) {
        // Saved once more here, as the minute timer's last save may be almost a minute old; it
        // needs both objects, so it comes before they are deleted.
        CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
        if (rec.matchedX != 0 && rec.matchedY != 0) g_pMapMatcher->SaveCarInfo(rec);
    }
    // 3.
    if (IsPopupMenuOpen()) m_PopupMenu.DestroyWindow();
    // The sink draws through the overlay, so it is removed before the overlay goes. The overlay
    // was also given the receiver and the voice events, and is therefore deleted ahead of them.
    navmap::SetPopupSink(nullptr);
    DeleteMapOverlay();
    delete g_pMapMatcher;
    g_pMapMatcher = nullptr;
    delete g_pGpsReceiver;
    g_pGpsReceiver = nullptr;
    if (g_hGpsStopEvent) CloseHandle(g_hGpsStopEvent);
    g_hGpsStopEvent = nullptr;
    delete g_pSelfPointStore;
    g_pSelfPointStore = nullptr;
    for (HANDLE& e : g_hVoiceEvents) {
        if (e) CloseHandle(e);
        e = nullptr;
    }
    // The map screen and the network were both built on the map data, so they are deleted before
    // it.
    delete g_pMapScreen;
    g_pMapScreen = nullptr;
    delete g_pNetwork;
    g_pNetwork = nullptr;
    delete g_pMapData;
    g_pMapData = nullptr;
    DeleteNaviState();
    delete g_pConfig;
    g_pConfig = nullptr;
    delete g_pTrigTable;
    g_pTrigTable = nullptr;
    if (m_RoutePen) DeleteObject(m_RoutePen);
    if (m_Font) DeleteObject(m_Font);
    m_RoutePen = nullptr;
    m_Font = nullptr;
    TALKA_release();
    CDxDraw* dx = GetDxDraw();
    // Unpublished before the delete, so that GetDxDraw does not return a freed object.
    SetDxDraw(nullptr);
    delete dx;
    CDialog::OnDestroy();
    // The account of the shut-down: every thread of the program must be gone
    // by now; whatever still runs is named on the debug channel.
    OutputDebugStringA(("Shut-down done; other threads running: " + DescribeThreads(OtherLiveThreads()) + "\r\n").c_str());
}
