/*
 * Keeps the program-wide navigation state behind free functions: one CNaviState built on demand,
 * two registered application pointers and a set of atomic switches. The switches live outside the
 * state object, so DeleteNaviState leaves their values alone. The application pointers are only
 * stored and handed back, never deleted here.
 */
#include "NaviState.h"

class CNaviApp;
struct NaviAppValues;
CNaviApp* GetNaviApp();
void SetNaviApp(CNaviApp* app);
NaviAppValues* GetNaviAppValues();
void SetNaviAppValues(NaviAppValues* values);
void HideCursor();

#include <atomic>
#include <cstring>

CNaviState::CNaviState() {
    m_Target = PlaceRecord{};
    m_SecondPlace = PlaceRecord{};
    for (int& s : m_Slot) s = -1;
}

// An index outside 0 to 6 changes nothing, not even m_CurrentSlot.
void CNaviState::SetSlot(int index, int value) {
    if (index < 0 || index >= kSlots) return;
    m_Slot[index] = value;
    m_CurrentSlot = index;
}

// m_CurrentSlot keeps its value, so it may name a slot that is now -1.
void CNaviState::ResetSlots() {
    for (int& s : m_Slot) s = -1;
    m_Slot[0] = 1;
}

// A shorter list leaves the old entries behind it in place, so readers must stop at
// m_ZoomScaleCount; 21 values store 20.
void CNaviState::SetZoomScales(const int32_t* table, int count) {
    if (!table || count < 0) return;
    if (count > kZoomScales) count = kZoomScales;
    for (int i = 0; i < count; ++i) m_ZoomScale[i] = table[i];
    m_ZoomScaleCount = count;
}

namespace {
CNaviState* g_pNaviState = nullptr;
std::atomic<bool> g_InterSection{true}, g_FreeWayPoi{true}, g_TollVoice{true}, g_ServiceVoice{true},
    g_SpeedPhotoVoice{true};
std::atomic<int> g_MatchLevel{2};
}  // namespace

CNaviState* GetNaviState(HWND owner) {
    if (!g_pNaviState) g_pNaviState = new CNaviState();
    if (owner) g_pNaviState->SetOwner(owner);
    return g_pNaviState;
}

// Pointers from earlier GetNaviState calls dangle afterwards; the next call builds a fresh object
// with default values and no remembered owner.
void DeleteNaviState() {
    delete g_pNaviState;
    g_pNaviState = nullptr;
}

namespace {
CNaviApp* g_pTheNaviApp = nullptr;
NaviAppValues* g_pTheNaviAppValues = nullptr;
}
NaviAppValues* GetNaviAppValues() { return g_pTheNaviAppValues; }
void SetNaviAppValues(NaviAppValues* values) { g_pTheNaviAppValues = values; }
CNaviApp* GetNaviApp() { return g_pTheNaviApp; }
void SetNaviApp(CNaviApp* app) { g_pTheNaviApp = app; }

// A touch screen shows no pointer: clear its shape and count the display
// down until it is hidden.
void HideCursor() {
    SetCursor(nullptr);
    // ShowCursor returns the new count: from 2 it gives 1, 0, -1 and stops.
    while (ShowCursor(FALSE) >= 0) {
    }
}

void SetOpenInterSection(bool on) { g_InterSection = on; }
bool GetOpenInterSection() { return g_InterSection; }
void SetOpenFreeWayPoi(bool on) { g_FreeWayPoi = on; }
bool GetOpenFreeWayPoi() { return g_FreeWayPoi; }
void SetOpenTollVoice(bool on) { g_TollVoice = on; }
bool GetOpenTollVoice() { return g_TollVoice; }
void SetOpenServiceVoice(bool on) { g_ServiceVoice = on; }
bool GetOpenServiceVoice() { return g_ServiceVoice; }
void SetOpenSpeedPhotoVoice(bool on) { g_SpeedPhotoVoice = on; }
bool GetOpenSpeedPhotoVoice() { return g_SpeedPhotoVoice; }
// Too low also becomes 3: level 0 gives 3, not 1.
void SetOptPathMatchLevel(int level) { g_MatchLevel = (level >= 1 && level <= 3) ? level : 3; }
int GetOptPathMatchLevel() { return g_MatchLevel; }
