// The one object through which the main window, the map screen, guidance and
// every dialog exchange what the user chose and what navigation is doing.
#pragma once

#include <cstdint>

#include "GuidanceInfo.h"
#include "MapCommon.h"
#include "windows.h"

class CNaviState {
public:
    static constexpr int kZoomScales = 20;
    static constexpr int kSlots = 7;

    CNaviState();
    virtual ~CNaviState() = default;

    void SetMode(int mode) { m_Mode = mode; }
    int GetMode() const { return m_Mode; }
    void SetSlot(int index, int value);
    void ResetSlots();
    // At most kZoomScales values are taken; a longer list is cut.
    void SetZoomScales(const int32_t* table, int count);
    CNaviState* Get() { return this; }
    HWND GetOwner() const { return m_Owner; }
    void SetOwner(HWND owner) { m_Owner = owner; }

    uint8_t m_VolumeBar = 0;
    int32_t m_ColourScheme = 1;
    int32_t m_CarType = 1;
    uint8_t m_NoGps = 0;
    uint8_t m_Spoken = 0;
    int32_t m_GuidanceCounter = 0;
    int32_t m_MapVersion = 0;
    uint8_t m_Converting = 0;
    uint8_t m_MapPick = 0;
    uint8_t m_RouteShown = 0;
    int32_t m_PromptWord = 0;
    char m_PromptText[100] = {};
    char m_NextRoadName[104] = {};
    int32_t m_RoadKind = 0;
    char m_JunctionPicture[50] = {};
    char m_JunctionText[50] = {};
    int32_t m_RemainingDistance = 0;
    uint8_t m_StartSet = 0;
    int32_t m_ViewMode = 2;
    int32_t m_AcceptOnce = 0;
    uint8_t m_Selection[2] = {};
    uint8_t m_ShowPlace = 0;
    uint8_t m_SimulationRequested = 0;
    PlaceRecord m_Target{};
    int32_t m_ZoomScaleCount = kZoomScales;
    int32_t m_ZoomScale[kZoomScales] = {50000, 20000, 10000, 5000, 2000, 800, 400, 200, 100, 50, 25};
    int32_t m_CarZoomLevel = 8;
    int32_t m_CurrentSlot = 0;
    int32_t m_Slot[kSlots];
    uint8_t m_PlanRequest = 0;
    // The route method twice: the button index the user chose, and the path
    // search code it was mapped to, so that a re-plan never maps twice.
    int32_t m_RouteMethod = 1;
    int32_t m_RouteMethodCode = 1;
    PlaceRecord m_SecondPlace{};
    // Set with m_PlanRequest when a search dialog made the second place the
    // destination with a route method (m_RouteMethod holds its index).
    int32_t m_SecondPlaceSet = 0;
    // The user point last gone to from the user point list: its flat index + 2.
    int32_t m_UserPoint = 0;
    uint8_t m_RoutePointPick = 0;
    int32_t m_PickIndex = 0;
    uint8_t m_Planning = 0;
    int32_t m_CurrentLink = 0;

    uint8_t m_AddressSearchActive = 0;
    uint8_t m_CrossRoadSearchActive = 0;
    GuidanceInfo m_GuideInfo{};
    int32_t m_ManoeuvreDistance = 0;
    int32_t m_LegRemaining = 0;
    int32_t m_LegCounter = 0;
    uint8_t m_FreewayManoeuvre = 0;
    // The favourite the main menu handed back, as its index plus 2.
    int32_t m_ChosenSelfPoint = 0;
    // A route point or the method changed since the route was planned;
    // cleared by the planning it asks for.
    uint8_t m_RouteChanged = 0;

private:
    int m_Mode = 1;
    HWND m_Owner = nullptr;
};

// Created on the first call; a non-null owner is remembered.
CNaviState* GetNaviState(HWND owner = nullptr);
// The main window's shut-down.
void DeleteNaviState();

// Function switches the start-up load sets from "Config.ini" and the function
// settings change; read by the map screen, the overlay and guidance.
void SetOpenInterSection(bool on);
bool GetOpenInterSection();
void SetOpenFreeWayPoi(bool on);
bool GetOpenFreeWayPoi();
void SetOpenTollVoice(bool on);
bool GetOpenTollVoice();
void SetOpenServiceVoice(bool on);
bool GetOpenServiceVoice();
void SetOpenSpeedPhotoVoice(bool on);
bool GetOpenSpeedPhotoVoice();
// A level outside 1 .. 3 becomes 3.
void SetOptPathMatchLevel(int level);
int GetOptPathMatchLevel();
