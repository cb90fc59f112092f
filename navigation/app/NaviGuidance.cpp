// The main window's guidance: planning a route from the car, the trip
// record and its resume offer, the simulation, the guidance step after each
// accepted fix, the speed checks and the voice prompt thread.
#include <cmath>
#include <cstring>
#include <mutex>

#include "GpsReceiver.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"
#include "Talk32.h"
#include "audio/ce_audio.h"
#include "base/ce_text.h"

// Made by StartVoiceThread and closed by StopVoiceThread after the join, so the thread never waits
// on a closed handle.
HANDLE g_hVoiceQuit = nullptr;
HANDLE g_hVoiceThread = nullptr;

namespace {

// Setting a timer with an id already in use replaces its interval, so the simulation's 13 ms tick
// and the normal 800 ms tick are one timer.
enum { kTimerTick = 5, kTimerResume = 16 };

// What the voice thread plays: a copy the UI thread makes under the lock
// when it raises an event, so the thread never reads a record the next fix
// is rewriting.
struct VoiceShared {
    std::mutex lock;
    VoicePrompt manoeuvre{};
    // Cleared by the voice thread as it takes the copy, so one request sounds the camera warning
    // once; the manoeuvre stays in place.
    bool camera = false;
} g_Voice;

// The speech library keeps no locks of its own; both threads speak.
std::mutex g_SpeechLock;

CString SoundFolder() {
    CNaviApp* app = GetNaviApp();
    return (app ? app->m_AppFolder : GetAppFolder()) + u"\\Sound";
}

CString ProgramFolder() {
    CNaviApp* app = GetNaviApp();
    return app ? app->m_AppFolder : GetAppFolder();
}

void Play(const CString& name, DWORD flags) {
    CString path = SoundFolder() + u"\\" + name;
    PlaySound(path, nullptr, flags);
}

void PlayDir(int code, DWORD flags) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Dir%d.wav", code);
    Play(CString(buf), flags);
}

// Null or empty text says nothing. The lock is held for the whole call, so a second speaker waits
// its turn.
void Speak(const char* big5) {
    if (!big5 || !big5[0]) return;
    std::lock_guard<std::mutex> g(g_SpeechLock);
    if (TALKA_textOut(big5) < 0) OutputDebugStringA("Voice: the speech call failed; the prompt goes on without it\r\n");
}

// The files of one direction code.
void PlayDirection(int code, int roadKind, bool asNext) {
    // Codes 20 to 26 are not file numbers: 21 plays Dir26.wav, 23 plays Dir23.wav and then
    // Dir26.wav, and 20 is spoken. Code 19 gets a leading file chosen by the road kind, left out
    // when it is announced as the following manoeuvre. Zero and negative codes are silent.
    switch (code) {
    case 19:
        if (!asNext) PlayDir(roadKind == 4 ? 22 : 23, SND_SYNC);
        PlayDir(19, SND_SYNC);
        break;
    case 20: Speak(ce::ToBig5(std::u16string_view(u"請上汐五高架")).c_str()); break;
    case 21: PlayDir(26, SND_SYNC); break;
    case 22: PlayDir(27, SND_SYNC); break;
    case 23: PlayDir(23, SND_SYNC); PlayDir(26, SND_SYNC); break;
    case 24: PlayDir(22, SND_SYNC); PlayDir(27, SND_SYNC); break;
    case 25: PlayDir(23, SND_SYNC); break;
    case 26: PlayDir(22, SND_SYNC); break;
    default:
        if (code > 0) PlayDir(code, SND_SYNC);
        break;
    }
}

// Waits for the quit event or one of the ten prompt events and plays one prompt per round. With
// several set, the lowest index is served first.
DWORD WINAPI VoicePromptThread(LPVOID) {
    // The quit event first: at shut-down it wins over any prompt.
    HANDLE events[11];
    events[0] = g_hVoiceQuit;
    // The handles are copied once, so the prompt events must exist before the thread is started.
    for (int i = 0; i < 10; ++i) events[i + 1] = g_hVoiceEvents[i];
    for (;;) {
        DWORD r = WaitForMultipleObjects(11, events, FALSE, INFINITE);
        // WAIT_FAILED is a large value and ends the loop here too, instead of spinning on a bad
        // handle.
        if (r == WAIT_OBJECT_0 || r >= WAIT_OBJECT_0 + 11) break;
        // Slot 0 is the quit event, so a wait result of 2 means prompt event 1, the manoeuvre.
        int e = int(r - WAIT_OBJECT_0) - 1;
        switch (e) {
        case 0: Play(u"Start.wav", SND_ASYNC); break;
        case 1: {
            VoicePrompt v;
            bool camera;
            {
                // Held for the copy only: playing takes as long as the sounds do, and
                // QueueManoeuvre on the other side would block for that time.
                std::lock_guard<std::mutex> g(g_Voice.lock);
                v = g_Voice.manoeuvre;
                camera = g_Voice.camera;
                g_Voice.camera = false;
            }
            // The shared copy starts out not valid, so event 1 raised before any QueueManoeuvre
            // plays no manoeuvre.
            if (v.valid) CNaviMainDlg::PlayManoeuvre(v);
            if (camera) {
                // Played synchronously after the manoeuvre, so the two warnings follow each other
                // instead of cutting each other off.
                Play(u"Level5.wav", SND_SYNC);
                Play(u"SpeedPhoto.wav", SND_SYNC);
            }
            break;
        }
        case 2: Play(u"Dir10.wav", SND_SYNC); break;
        case 3: Play(u"OutWay.wav", SND_ASYNC); break;
        case 4: Play(u"SimStart.wav", SND_ASYNC); break;
        case 5: Play(u"SimEnd.wav", SND_ASYNC); break;
        case 6: Play(u"Level5.wav", SND_SYNC); Play(u"Toll.wav", SND_SYNC); break;
        case 7: Play(u"Level5.wav", SND_SYNC); Play(u"RestPoint.wav", SND_SYNC); break;
        case 8: Play(u"SlowDown.wav", SND_SYNC); break;
        case 9: Play(u"Level5.wav", SND_SYNC); Play(u"SpeedPhoto.wav", SND_SYNC); break;
        default: break;
        }
        if (e >= 0 && e < 10) ResetEvent(g_hVoiceEvents[e]);
    }
    return 0;
}

// A guide that is not null implies a map screen, which is why callers that have checked it use
// g_pMapScreen without a test of their own.
CNaviGuide* Guide() { return g_pMapScreen ? g_pMapScreen->GetGuide() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
VoicePrompt CNaviMainDlg::MakeVoicePrompt(const PromptRecord& p) {
    // Gathers everything PlayManoeuvre needs from the navigation state into one value, so that
    // playing it later on the voice thread touches no live state.
    VoicePrompt v;
    CNaviState* s = GetNaviState();
    v.valid = true;
    v.prompt = p;
    v.roadKind = s->m_RoadKind;
    navmap::CopyBig5(v.junctionText, sizeof v.junctionText, s->m_JunctionText, sizeof s->m_JunctionText);
    navmap::CopyBig5(v.nextRoad, sizeof v.nextRoad, s->m_NextRoadName, sizeof s->m_NextRoadName);
    return v;
}

// Runs on the voice thread, or directly in the guidance step during a simulation, and reads only
// its argument. Files are played synchronously because their order makes the sentence. Level 3,
// direction 2, road kind 0 and no junction text give Level3.wav, Dir2.wav, Dir22.wav.
void CNaviMainDlg::PlayManoeuvre(const VoicePrompt& v) {
    const PromptRecord& P = v.prompt;
    char level[32];
    std::snprintf(level, sizeof level, "Level%d.wav", P.level);
    if (P.direction < 30) {
        Play(CString(level), SND_SYNC);
        // Level 6 is complete with its own file; no direction follows.
        if (P.level == 6) return;
        int d = P.direction, k = v.roadKind;
        // These directions are preceded by the kind of road, except kind 5 and unknown kinds (zero
        // or below). Direction 16 with kind 6 plays Dir29.wav, while direction 12 with kind 6
        // falls through to Dir6.wav.
        if ((d == 12 || d == 15 || d == 16 || d == 17) && k != 5 && k > 0) {
            if ((d == 15 || d == 16) && k == 4) PlayDir(28, SND_SYNC);
            else if (((d == 15 || d == 16) && k == 6) || k == 25) PlayDir(29, SND_SYNC);
            else if (k == 26) PlayDir(28, SND_SYNC);
            else PlayDir(k, SND_SYNC);
        }
        PlayDirection(d, k, false);
        bool spoken = false;
        if (v.junctionText[0]) {
            spoken = true;
            char say[100];
            // Converted here, not through the UI thread's one shared buffer.
            std::string s = ce::ToBig5(std::u16string_view(u"請往"));
            s += v.junctionText;
            s += ce::ToBig5(std::u16string_view(u"方向"));
            navmap::CopyBig5(say, sizeof say, s.c_str(), s.size() + 1);
            Speak(say);
        }
        // Levels 4 and 5 name the next road, but only if no junction text was spoken; the other
        // levels add Dir22.wav for directions 2 to 4 or Dir23.wav for 6 to 8.
        if (P.level != 5 && P.level != 4) {
            if (d == 2 || d == 3 || d == 4) PlayDir(22, SND_SYNC);
            else if (d == 6 || d == 7 || d == 8) PlayDir(23, SND_SYNC);
        } else if (v.nextRoad[0] && !v.junctionText[0] && !spoken) {
            Speak(v.nextRoad);
        }
        if (P.then == 1) {
            Play(u"Then.wav", SND_SYNC);
            // The following manoeuvre may itself be a way point (30 and more), which has one file
            // for all its codes.
            if (P.next < 30) PlayDirection(P.next, k, true);
            else Play(u"WayPointVoice.wav", SND_SYNC);
        }
        return;
    }
    // Way points are announced at level 5 only; at other levels nothing is played.
    if (P.level == 5) {
        Play(u"WayPointVoice.wav", SND_SYNC);
        // The last digit is the turn at the way point. Code 32 says the way point, Then.wav,
        // Dir2.wav and the next road; code 35 has no turn to say and goes on to the following
        // manoeuvre if there is one.
        if (P.direction % 10 != 5) {
            Play(u"Then.wav", SND_SYNC);
            PlayDir(P.direction % 10, SND_SYNC);
            Speak(v.nextRoad);
        } else if (P.then == 1) {
            Play(u"Then.wav", SND_SYNC);
            PlayDirection(P.next, v.roadKind, true);
        }
    }
}

bool CNaviMainDlg::StartVoiceThread() {
    // Manual reset, so the signal stays set until the thread gets round to waiting again. If the
    // thread cannot be made, StopVoiceThread still closes this event.
    g_hVoiceQuit = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    g_hVoiceThread = CreateThread(nullptr, 0, VoicePromptThread, nullptr, 0, nullptr);
    return g_hVoiceThread != nullptr;
}

void CNaviMainDlg::StopVoiceThread() {
    // Joined before anything it reads (the navigation state, the prompt
    // copy, the speech engine) is freed.
    if (g_hVoiceThread) {
        SetEvent(g_hVoiceQuit);
        // The thread notices the quit event only between prompts, so this can wait for the rest of
        // a synchronous sound. The caller must not hold a lock the thread needs to finish.
        WaitForSingleObject(g_hVoiceThread, INFINITE);
        CloseHandle(g_hVoiceThread);
        g_hVoiceThread = nullptr;
    }
    if (g_hVoiceQuit) CloseHandle(g_hVoiceQuit);
    // Both handles are null afterwards, so a second call does nothing.
    g_hVoiceQuit = nullptr;
}

// The copy is stored before the event is raised; in the other order the thread could wake and play
// the previous manoeuvre. There is one slot, not a queue: a newer prompt replaces one not yet
// taken.
void CNaviMainDlg::QueueManoeuvre(const VoicePrompt& v, bool camera) {
    {
        std::lock_guard<std::mutex> g(g_Voice.lock);
        g_Voice.manoeuvre = v;
        g_Voice.camera = camera;
    }
    RaiseVoice(1);
}

// The number is the case number in VoicePromptThread. A number out of range or an event that was
// not created is ignored.
void CNaviMainDlg::RaiseVoice(int e) {
    if (e >= 0 && e < 10 && g_hVoiceEvents[e]) SetEvent(g_hVoiceEvents[e]);
}

// ---------------------------------------------------------------------------
void CNaviMainDlg::Redraw() {
    // Only while this window is in front, so a step taken under another window asks for no
    // repaint.
    if (::GetForegroundWindow() == m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CNaviMainDlg::ShowPopup(const CString& a, const CString& b) {
    CPopupMsgDlg dlg(this);
    dlg.ShowModal(a, b, CString(), CString(), 0);
}

void CNaviMainDlg::ReleaseRouteData() {
    if (g_pMapData) g_pMapData->ClearFacilityPoints();
    // The freeway column's memory of the facility ahead goes with the route data.
    if (g_pMapScreen) g_pMapScreen->ResetFreewayAhead();
}

// Called with 0 for a new plan and 1 after the car has left the route. Success ends in ShowCar and
// SaveTrip, failure in CancelRoute. Both ways set mode 1, so planning during a simulation also
// ends it.
void CNaviMainDlg::PlanRoute(int replan) {
    CNaviGuide* guide = Guide();
    CNaviState* s = GetNaviState();
    if (!guide) return;
    // 1. The state keeps the button index and the code apart: the code is
    // taken anew from the index for a new plan only.
    if (!replan) s->m_RouteMethodCode = RouteMethodCode(s->m_RouteMethod);
    // 2.
    ReleaseRouteData();
    // The old texts are emptied before planning so that a prompt made afterwards cannot name a
    // road of the previous route.
    s->m_GuidanceCounter = 0;
    s->m_PromptText[0] = 0;
    s->m_NextRoadName[0] = 0;
    SetPathUTurnFlag(replan != 0);
    // Set in both the window and the state; each way out below must clear both.
    m_Planning = 1;
    s->m_Planning = 1;
    g_pMapScreen->ShowRoute(false);
    // 3. The car goes into slot 0 before the legs are taken.
    CRoutePoints* rp = guide->GetRoutePoints();
    // A start chosen beforehand stays in slot 0. Otherwise the slot is overwritten with the car's
    // present position on each plan, so a replan starts from where the car is now.
    if (!s->m_StartSet) {
        PlaceRecord car{};
        POINT c = g_pMapScreen->GetCarPosition();
        car.x = c.x;
        car.y = c.y;
        car.kind = 0;
        navmap::CopyBig5(car.name, sizeof car.name, StringToBig5(u"車子位置"), 255);
        rp->SetPoint(0, car);
    }
    // 4.
    int methods[3] = {s->m_RouteMethodCode, s->m_RouteMethodCode, s->m_RouteMethodCode};
    if (!guide->PlanRoute(methods, replan != 0)) {
        m_Planning = 0;
        s->m_Planning = 0;
        // A failed plan does not keep the old route: this clears the route points and deletes the
        // trip file as well.
        CancelRoute();
        return;
    }
    // 5.
    rp->SaveCurrent();
    g_pMapScreen->ShowRoute(true);
    g_pMapScreen->SetMapCenter(g_pMapScreen->GetCarPosition());
    for (int i = 0; i < 4; ++i) m_RoutePointPos[i] = POINT{rp->GetPoint(i).x, rp->GetPoint(i).y};
    // 6.
    m_Planning = 0;
    s->m_Planning = 0;
    s->m_RouteShown = 1;
    ShowCar();
    // Saved last, so the record holds the points the successful plan used, including the car in
    // slot 0.
    SaveTrip();
}

// The record is a 12-byte header (method index, save counter, entry count) followed by entries of
// 112 bytes: 100 for the name in 16-bit units, then x, y and the slot. The second entry therefore
// starts at byte 124. ReadTripRecord relies on the same layout.
void CNaviMainDlg::SaveTrip() {
    CNaviGuide* guide = Guide();
    if (!guide) return;
    CNaviState* s = GetNaviState();
    CRoutePoints* rp = guide->GetRoutePoints();
    uint8_t* t = m_Trip;
    navmap::WrU32(t, uint32_t(s->m_RouteMethod));
    // m_Trip is kept between saves, and ResumeOffer loads the file into it, so the count goes on
    // from the resumed trip.
    uint32_t counter = navmap::RdU32(t + 4) + 1;
    int n = 0;
    for (int i = 0; i < 4 && n < kTripEntries; ++i) {
        const PlaceRecord& p = rp->GetPoint(i);
        // Empty slots are left out and the slot number is stored with each entry. With only slots
        // 0 and 3 filled, two entries are written, marked 0 and 3.
        if (p.x <= 0) continue;
        uint8_t* e = t + 12 + 112 * n;
        std::memset(e, 0, 112);
        CString name = Big5ToString(p.name, sizeof p.name);
        // At most 49 characters fill 98 of the 100 bytes; the zeroed last two end the name.
        int len = std::min(name.GetLength(), 49);
        for (int k = 0; k < len; ++k) navmap::WrU16(e + 2 * k, uint16_t(name.GetAt(k)));
        navmap::WrU32(e + 100, uint32_t(p.x));
        navmap::WrU32(e + 104, uint32_t(p.y));
        navmap::WrU32(e + 108, uint32_t(i));
        ++n;
    }
    navmap::WrU32(t + 4, counter);
    // Entries past the count may still hold bytes of an earlier save, so a reader must go by this
    // number and not by the file size.
    navmap::WrU32(t + 8, uint32_t(n));
    if (!navmap::ReplaceFile(ProgramFolder() + u"\\PathDest.dat", t, kTripSize))
        ShowPopup(CString(u"無法儲存規劃路徑"), CString());
}

// Returns -1 for data shorter than the header, otherwise the number of usable entries, 0 to 4,
// packed at the front of out.
int CNaviMainDlg::ReadTripRecord(const uint8_t* data, size_t size, TripEntry out[4], int& method) {
    // Checked before use: the size, the entry count, each entry's index and
    // name terminator, the method index.
    method = 0;
    if (size < 12) return -1;
    int32_t m = navmap::RdI32(data);
    method = m >= 0 && m <= 4 ? m : 0;
    if (m != method) OutputDebugStringA("Resume: unknown route method; the recommended one is taken\r\n");
    int32_t n = navmap::RdI32(data + 8);
    size_t fit = size >= 12 ? (size - 12) / 112 : 0;
    // A file of 236 bytes has room for two entries: a count of 4 is cut to the two that fit. A
    // negative count becomes 0.
    if (n < 0 || size_t(n) > fit || n > kTripEntries) {
        OutputDebugStringA("Resume: the entry count does not fit the file; entries past it are skipped\r\n");
        n = int(std::min<size_t>(fit, size_t(n < 0 ? 0 : std::min(n, int32_t(kTripEntries)))));
    }
    int got = 0;
    for (int k = 0; k < n; ++k) {
        const uint8_t* e = data + 12 + 112 * size_t(k);
        int32_t index = navmap::RdI32(e + 108);
        int32_t x = navmap::RdI32(e + 100), y = navmap::RdI32(e + 104);
        // The index is later used as a route point slot, so anything outside 0 to 3 is refused
        // here.
        if (index < 0 || index > 3 || x <= 0 || y <= 0) {
            OutputDebugStringA("Resume: an entry with a bad index or position is skipped\r\n");
            continue;
        }
        TripEntry& t = out[got++];
        t.index = index;
        t.x = x;
        t.y = y;
        t.name.Empty();
        for (int c = 0; c < 49; ++c) {  // a name without its end is cut at 49 characters
            uint16_t ch = navmap::RdU16(e + 2 * c);
            if (!ch) break;
            t.name += CString(std::u16string(1, char16_t(ch)).c_str());
        }
        if (got == 4) break;
    }
    return got;
}

// Run once from the resume timer. A yes puts the saved points back and plans anew through
// StartGuidance; the route itself is not in the file. A missing file ends it without a word.
void CNaviMainDlg::ResumeOffer() {
    CString path = ProgramFolder() + u"\\PathDest.dat";
    std::vector<uint8_t> d;
    if (!navmap::ReadWholeFile(path, d)) return;
    // The record is checked before the question: a trip with no usable
    // route point is treated as absent.
    TripEntry e[4];
    int method = 0;
    int n = ReadTripRecord(d.data(), d.size(), e, method);
    CNaviGuide* guide = Guide();
    if (!guide || n <= 0) {
        OutputDebugStringA("Resume: the trip file holds no usable route point; not offered\r\n");
        return;
    }
    CPopupMsgDlg dlg(this);
    INT_PTR r = dlg.ShowModal(CString(u"是否要繼續上一次的行程"), CString(), CString(u"是"), CString(u"否"), 1);
    if (r != IDOK) {
        // The file goes with the refusal, so the same trip is not offered again at the next start.
        DeleteFile(path);
        return;
    }
    // Cleared first because the file may be shorter than the record, which would leave bytes of an
    // earlier trip behind.
    std::memset(m_Trip, 0, sizeof m_Trip);
    std::memcpy(m_Trip, d.data(), std::min(d.size(), sizeof m_Trip));
    CRoutePoints* rp = guide->GetRoutePoints();
    // Slots the record does not mention must end up empty, not keep an earlier point.
    rp->Clear();
    for (int k = 0; k < n; ++k) {
        PlaceRecord p{};
        p.x = e[k].x;
        p.y = e[k].y;
        navmap::CopyBig5(p.name, sizeof p.name, StringToBig5(e[k].name), 255);
        rp->SetPoint(e[k].index, p);
    }
    CNaviState* s = GetNaviState();
    // StartGuidance takes this as its order to plan. The method set next is the button index;
    // PlanRoute(0) derives the code from it.
    s->m_PlanRequest = 1;
    s->m_RouteMethod = method;
    s->m_RouteShown = 1;
    StartGuidance();
}

// Drops the route together with everything that would bring it back: its points, the chosen start
// and the trip file. Used for a failed plan and for a real arrival.
void CNaviMainDlg::CancelRoute() {
    CNaviState* s = GetNaviState();
    s->m_RouteShown = 0;
    s->SetMode(1);
    if (NaviAppValues* app = GetNaviAppValues()) {
        // UpdateSplitView opens the junction view as long as either of these is filled.
        app->m_JunctionPicture.Empty();
        app->m_JunctionText.Empty();
    }
    CloseSplitView();
    ReleaseRouteData();
    if (g_pMapScreen) g_pMapScreen->ShowRoute(false);
    if (CNaviGuide* g = Guide()) {
        g->ClearRoute();
        g->GetRoutePoints()->Clear();
    }
    s->m_StartSet = 0;
    DeleteFile(ProgramFolder() + u"\\PathDest.dat");
    Redraw();
}

// Starts from the last fix so that the other fields stay plausible, then reports standing still
// with no satellites. Only the receiver gets it; m_Fix is unchanged.
void CNaviMainDlg::InjectStopFix(POINT at) {
    GpsFixRecord f = m_Fix;
    f.x = at.x;
    f.y = at.y;
    f.speed = 0;
    f.satsUsed = 0;
    if (g_pGpsReceiver) g_pGpsReceiver->InjectFix(f);
}

void CNaviMainDlg::EndSimulation(bool arrived) {
    // The one end of a simulation: at the end of the walk (the tick) or at
    // the destination (the guidance step).
    CNaviState* s = GetNaviState();
    SetTimer(kTimerTick, arrived ? 800 : 1000, nullptr);
    // The arrival is played to its end here; the end of the walk is left to the voice thread.
    if (arrived) Play(u"Dir10.wav", SND_SYNC);
    else RaiseVoice(5);
    m_SimStep = 0;
    s->m_RoadKind = -1;
    s->m_RemainingDistance = 0;
    ReleaseRouteData();
    s->SetMode(1);
    // The stop is reported at the simulated position, so it has to come before the car is put back
    // to where it was when the simulation began.
    InjectStopFix(g_pMapScreen->GetCarPosition());
    if (CNaviGuide* g = Guide()) {
        g->ResetPrompts();
        g->ResetWalk();
    }
    s->m_RouteShown = 0;
    g_pMapScreen->SetCarPosition(m_SavedCar);
    g_pMapScreen->SetMapCenter(m_SavedCenter);
    CloseSplitView();
    if (NaviAppValues* app = GetNaviAppValues()) {
        app->m_JunctionPicture.Empty();
        app->m_JunctionText.Empty();
    }
    Redraw();
}

void CNaviMainDlg::ShowCar() {
    CNaviState* s = GetNaviState();
    s->m_ShowPlace = 0;
    s->m_Selection[0] = s->m_Selection[1] = 0;
    // Leaving a simulation this way restores the normal tick and stops at the last walk point.
    // Unlike EndSimulation, it does not put the saved car position back.
    if (s->GetMode() == 5) {
        SetTimer(kTimerTick, 800, nullptr);
        InjectStopFix(POINT{m_SimPoint.x, m_SimPoint.y});
        if (CNaviGuide* g = Guide()) g->ResetPrompts();
        CloseSplitView();
        if (NaviAppValues* app = GetNaviAppValues()) {
            app->m_JunctionPicture.Empty();
            app->m_JunctionText.Empty();
        }
    }
    s->SetMode(1);
    g_pMapScreen->SetMapCenter(g_pMapScreen->GetCarPosition());
    Redraw();
}

void CNaviMainDlg::StartSimulation() {
    CNaviGuide* guide = Guide();
    CNaviState* s = GetNaviState();
    if (!guide || !guide->HasRoute()) {
        ShowPopup(CString(u"請先設定路徑"), CString());
        return;
    }
    s->m_SimulationRequested = 1;
    // On a restart the map shows the simulated car, so the saved position is restored, not saved
    // again; saving here would lose the real one.
    if (s->GetMode() == 5) {
        g_pMapScreen->SetCarPosition(m_SavedCar);
        g_pMapScreen->SetMapCenter(m_SavedCenter);
    } else {
        m_SavedCar = g_pMapScreen->GetCarPosition();
        m_SavedCenter = g_pMapScreen->GetMapCenter();
    }
    // StartGuidance starts a simulation only with mode 5 and the request both set.
    s->SetMode(5);
    s->m_Slot[0] = -1;
    s->m_GuidanceCounter = 0;
    StartGuidance();
}

// Carries out one pending request: a simulation first, else a plan. Each request is cleared once
// handled, so a further call without a new one does nothing.
void CNaviMainDlg::StartGuidance() {
    CNaviState* s = GetNaviState();
    CNaviGuide* guide = Guide();
    if (s->GetMode() == 5 && s->m_SimulationRequested) {
        s->m_RoadKind = -1;
        s->m_PromptText[0] = 0;
        ReleaseRouteData();
        InjectStopFix(g_pMapScreen->GetCarPosition());
        if (guide) {
            guide->ResetPrompts();
            guide->ResetWalk();
        }
        s->m_RemainingDistance = 0;
        s->m_SimulationRequested = 0;
        m_SimStep = 0;
        m_LastSimPoint = POINT{-1, -1};
        Play(u"SimStart.wav", SND_ASYNC);
        SetTimer(kTimerTick, 13, nullptr);
    } else if (s->m_PlanRequest) {
        PlanRoute(0);
        // Used up whether or not the plan succeeded, so a failed plan is not tried again by the
        // next call.
        s->m_PlanRequest = 0;
        SetTimer(kTimerTick, 800, nullptr);
        Redraw();
    }
}

// ---------------------------------------------------------------------------
void CNaviMainDlg::TickSimulation() {
    CNaviGuide* guide = Guide();
    if (!guide) return;
    CarLinkPosition w;
    guide->NextWalkPoint(w);
    // A negative x marks the end of the walk.
    if (w.x < 0) {
        EndSimulation(false);
        return;
    }
    // GuidanceStep takes its position from here in mode 5, so this is set before the fix is passed
    // on.
    m_SimPoint = w;
    GpsFixRecord f = m_Fix;
    f.rmcSeen = 1;
    f.valid = 1;
    f.x = w.x;
    f.y = w.y;
    f.speed = 30.0f;
    // Three is the lowest count that CheckSpeedLimit does not reject, though it leaves out mode 5
    // anyway.
    f.satsUsed = 3;
    if (g_pGpsReceiver) {
        g_pGpsReceiver->InjectFix(f);
        // Read back so that the window works with the fix as the receiver holds it.
        m_Fix = g_pGpsReceiver->GetFix();
    } else {
        m_Fix = f;
    }
    OnFix(m_Fix);
    ++m_SimStep;
}

// Does nothing unless the view is split, so it can be called at any end of guidance. It sets view
// mode 2, whereas UpdateSplitView returns to the mode kept in the state.
void CNaviMainDlg::CloseSplitView() {
    if (g_pMapScreen && g_pMapScreen->IsSplitView()) {
        g_pMapScreen->SetSplitView(0);
        g_pMapScreen->m_ViewMode = 2;
    }
}

void CNaviMainDlg::UpdateSplitView(int distance, int type) {
    CNaviState* s = GetNaviState();
    NaviAppValues* app = GetNaviAppValues();
    if (!GetOpenInterSection() || !app || !app->m_InterSectionZoom) return;
    bool junction = !app->m_JunctionPicture.IsEmpty() || !app->m_JunctionText.IsEmpty();
    // Both limits are exclusive, and display code 10, the destination, never opens the view.
    if (junction && m_MinIntersectionDis < distance && distance < m_MaxIntersectionDis && type != 10) {
        // Saved only while the view is still closed; on later steps the level is already 9 and
        // would overwrite the user's own.
        if (!g_pMapScreen->IsSplitView() && distance >= 50) {
            m_SavedCarZoom = s->m_CarZoomLevel;
            s->m_CarZoomLevel = 9;
        }
        g_pMapScreen->SetSplitView(1);
    } else {
        // -1 means nothing is saved. Restoring once and resetting keeps later steps from undoing a
        // zoom the user has changed since.
        if (m_SavedCarZoom >= 0) {
            s->m_CarZoomLevel = m_SavedCarZoom;
            m_SavedCarZoom = -1;
        }
        g_pMapScreen->SetSplitView(0);
        g_pMapScreen->m_ViewMode = s->m_ViewMode;
    }
}

void CNaviMainDlg::CheckSpeedLimit() {
    int32_t type = 0;
    // Type 1 compares with the limit of the link in the map data, type 2 with a limit set per road
    // class; a missing setting, 0 or any other value gives no warning.
    if (!g_pConfig || !g_pConfig->GetInt("SpeedLimitType", type) || type == 0) return;
    CNaviState* s = GetNaviState();
    if (m_Fix.satsUsed <= 2 || s->GetMode() == 5 || !g_pGpsReceiver || !g_pMapData) return;
    CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
    if (rec.cell < 1) return;
    int v = GpsSpeedKmh(m_Fix);
    if (v == 0) return;
    int L = 0;
    CNaviData& navi = g_pMapData->GetNaviData();
    if (type == 1) {
        L = navi.GetLinkSpeedLimit(rec.cell, rec.link);
    } else if (type == 2) {
        int c = navi.GetRoadClass(rec.cell, rec.link);
        auto key = [](const char* k, int def) {
            int32_t x = def;
            g_pConfig->GetInt(k, x);
            return int(x);
        };
        // Class 4, for example, asks for MainWayLimit with 60 as the starting value.
        L = c == 1 ? key("FreeWayLimit", 100) : c == 2 ? key("FastWayLimit", 80)
            : (c >= 3 && c <= 5) ? key("MainWayLimit", 60) : key("NormalWayLimit", 40);
    } else {
        return;
    }
    int link = rec.cell * 65536 + rec.link;  // cell and link: link numbers repeat from cell to cell
    // Driving exactly at the limit is not warned about, and staying on the same link does not warn
    // again. Cell 3, link 7 gives 196615.
    if (L < v && link != m_WarnedLink) {
        m_WarnedLink = link;
        WarnSpeed(L);
    }
}

// A limit different from the last one warned about sounds at once. The same limit stays quiet for
// ten further calls and sounds on the eleventh, so a run of short links does not repeat the
// warning each time.
void CNaviMainDlg::WarnSpeed(int limit) {
    if (limit != m_WarnedLimit) {
        m_WarnedLimit = limit;
        m_WarnCount = 0;
        RaiseVoice(8);
        ++m_SpeedWarnings;
    } else if (++m_WarnCount > 10) {
        RaiseVoice(8);
        ++m_SpeedWarnings;
        m_WarnCount = 0;
    }
}

void CNaviMainDlg::CheckSpeedCamera(int x, int y) {
    CNaviGuide* guide = Guide();
    if (!guide || !GetOpenSpeedPhotoVoice() || !guide->CheckSpeedCamera(x, y)) return;
    // In a simulation the sounds are played here and hold up the walk; otherwise the voice thread
    // plays them.
    if (GetNaviState()->GetMode() == 5) {
        Play(u"Level5.wav", SND_SYNC);
        Play(u"SpeedPhoto.wav", SND_SYNC);
    } else {
        RaiseVoice(9);
    }
}

// One round of guidance: speed check, car position on the road, route progress, junction view,
// then the prompt, arrival or replanning. The lock is held throughout, including synchronous
// sounds and a replan.
void CNaviMainDlg::GuidanceStep() {
    EnterCriticalSection(&g_GuidanceLock);
    // Releases the lock on each return below.
    struct Leave {
        ~Leave() { LeaveCriticalSection(&g_GuidanceLock); }
    } leave;
    CNaviGuide* guide = Guide();
    CNaviState* s = GetNaviState();
    if (!guide) return;
    // 1.
    CheckSpeedLimit();
    bool sim = s->GetMode() == 5;
    // 2. - 3. The simulation's walk point (its end is the tick's to handle).
    if (sim) {
        // The walk's direction flag is the reverse of the one used here: 0 becomes 1 and 1 becomes
        // 0. The live branch takes the matched direction as it is.
        m_RoadPos = RoadSnapResult{int16_t(m_SimPoint.area), int16_t(m_SimPoint.link), 0,
                                   int16_t(1 - m_SimPoint.direction), m_SimPoint.x, m_SimPoint.y};
    } else if (g_pGpsReceiver) {
        CarPositionRecord rec = g_pGpsReceiver->GetMatchedPosition();
        POINT c = g_pMapScreen->GetCarPosition();
        m_RoadPos = RoadSnapResult{int16_t(rec.cell), int16_t(rec.link), 0, int16_t(rec.direction), c.x, c.y};
        s->m_CurrentLink = rec.link;
    }
    // 4.
    g_CarRoadPosition = CarRoadPosition{m_RoadPos.cell, m_RoadPos.link, m_RoadPos.side, m_RoadPos.x, m_RoadPos.y};
    // 5.
    if (!guide->HasRoute()) {
        CheckSpeedCamera(m_RoadPos.x, m_RoadPos.y);
        CloseSplitView();
        return;
    }
    // 6.
    PromptRecord* prompt = nullptr;
    GuidanceInfo info;
    // A result of 1 brings a prompt, 2 is the arrival and -99 means the car has left the route;
    // other values need no action beyond the camera check.
    int R = guide->UpdateGuidance(m_RoadPos, &prompt, info, sim);

    // 7.
    int mode = s->GetMode();
    if (R == 2 || (mode != 1 && mode != 5)) {
        // In the other modes the junction view is never opened from here, only closed once the
        // distance is out of range.
        if (info.distance <= m_MinIntersectionDis || info.distance >= m_MaxIntersectionDis || info.displayCode == 10)
            CloseSplitView();
    } else {
        UpdateSplitView(info.distance, info.displayCode);
    }
    // 8.
    if (R == 1 && prompt) {
        VoicePrompt v = MakeVoicePrompt(*prompt);
        if (sim) {
            // Played in place so the walk waits for the prompt; with a 13 ms tick it would
            // otherwise run far ahead of the voice.
            PlayManoeuvre(v);
            CheckSpeedCamera(m_RoadPos.x, m_RoadPos.y);
        } else {
            bool camera = GetOpenSpeedPhotoVoice() && guide->CheckSpeedCamera(m_RoadPos.x, m_RoadPos.y);
            // The camera warning travels with the manoeuvre instead of raising event 9, so the
            // thread plays it right after the manoeuvre.
            QueueManoeuvre(v, camera);
            if (prompt->direction >= 30 && prompt->level == 5) SaveTrip();
        }
        Redraw();
    } else if (R == 2) {
        s->m_RoadKind = -1;
        s->m_GuidanceCounter = 0;
        ReleaseRouteData();
        // A simulated arrival keeps the route points and the trip file; a real one removes both
        // through CancelRoute.
        if (sim) {
            EndSimulation(true);
        } else {
            RaiseVoice(2);
            CancelRoute();
        }
        CloseSplitView();
        if (NaviAppValues* app = GetNaviAppValues()) {
            app->m_JunctionPicture.Empty();
            app->m_JunctionText.Empty();
        }
        Redraw();
    } else if (R == -99) {
        ReleaseRouteData();
        if (sim) Play(u"OutWay.wav", SND_ASYNC);
        else RaiseVoice(3);
        // Keeps the route method code of the present plan. During a simulation this also returns
        // to mode 1.
        PlanRoute(1);
    } else {
        CheckSpeedCamera(m_RoadPos.x, m_RoadPos.y);
    }
}

void CNaviMainDlg::OnGuidanceTimer(UINT_PTR id) {
    if (id == kTimerResume) {
        // Stopped before the question: the modal box handles messages, and a repeating timer would
        // open a second one over it.
        KillTimer(kTimerResume);
        ResumeOffer();
    }
}
