// The map screen controller: the one object through which the main window and
// the dialogs move, zoom, turn and draw the map. It composes a whole map frame
// (map, route, car, route flags, centre cursor) and flips it, and snaps the car
// onto the planned route.
#pragma once

#include <memory>
#include <vector>

#include "MapRenderer.h"
#include "MapResources.h"
#include "windows.h"
#include "mfc/afxstr.h"
#include "MapCommon.h"

class CMapData;
class CRoadSnapper;
class CMapDataNetwork;
class CGpsReceiver;
class CZoneSearch;
class CNaviGuide;
class CMapGuideData;

class CMapScreen {
public:
    CMapScreen(HWND mainWindow, const CString& folder, CMapData* data);
    virtual ~CMapScreen();

    void SetMapCenter(POINT p);
    POINT GetMapCenter() const { return m_Renderer.GetCenter(); }
    void MoveMapCenter(int dx, int dy);
    void SetSelectedPlace(const PlaceRecord& place) { m_SelectedPlace = place; }
    const PlaceRecord& GetSelectedPlace() const { return m_SelectedPlace; }
    POINT ScreenToMap(POINT s) const;
    POINT MapToScreen(POINT m) const;
    CRoadSnapper* GetRoadSnapper() const { return m_Snapper.get(); }
    void SetFollowFlag(int v) { m_Follow = (v & 0xFF) == 1 ? 1 : 0; }
    bool GetFollowFlag() const { return m_Follow == 1; }
    void SetStartFlag(unsigned char f) { m_StartFlag = f; }
    void SetCarPosition(POINT p) { m_CarPosition = p; }
    POINT GetCarPosition() const { return m_CarPosition; }
    void SetCarHeading(float deg) { m_CarHeading = static_cast<int>(deg); }
    int GetCarHeading() const { return m_CarHeading; }
    void SetMapRotation(float deg) { m_Renderer.SetRotation(static_cast<int>(deg)); }
    int GetMapRotation() const { return m_Renderer.GetMainProjectionConst().GetRotation(); }
    void SetOnRoute(unsigned char f) { m_OnRoute = f; }
    unsigned char IsOnRoute() const { return m_OnRoute; }
    void SetSplitView(unsigned char f);
    unsigned char IsSplitView() const { return m_Split; }
    void SetNightMode(int v);
    int IsNightMode() const { return m_Renderer.IsNightMode(); }
    void ZoomIn() { m_Renderer.ZoomIn(); }
    void ZoomOut() { m_Renderer.ZoomOut(); }
    void SetZoomIndex(int z) { m_Renderer.SetZoomIndex(z); }
    int GetZoomIndex() const { return m_Renderer.GetZoomIndex(); }
    int GetZoomScale() const { return m_Renderer.GetZoomScale(); }
    SIZE GetViewHalfSize() const;
    // A planned route is shown (the guidance engine has one).
    bool HasRoute() const;
    CNaviGuide* GetGuide() const { return m_Guide.get(); }
    CNaviGuide* GetNaviGuide() const { return m_Guide.get(); }
    // Hands the guidance engine's route to the renderer (or none).
    void ShowRoute(bool on);
    bool IsFreewayPanelShown() const;
    // What the freeway panel remembers of the first facility ahead.
    struct FreewayAhead {
        char name[50];
        int minDistance;
        int growth;
    };
    FreewayAhead& GetFreewayAhead() { return m_FreewayAhead; }
    void ResetFreewayAhead();
    CMapData* GetMapData() const { return m_Data; }
    // The car's road (cell, link) as the main window last published it.
    void GetCarRoad(int& cell, int& link) const;
    static POINT RotateVector(int dx, int dy, float angle);
    // The distance estimate of the map screen: (larger axis distance + half
    // the smaller) x 9 / 10, at most 99999999.
    static int Estimate(POINT a, POINT b);

    void DrawMapScreen(const RECT& r, unsigned char overlay);
    void DrawWhileDragging(POINT from, POINT to);
    // Snaps the car onto the route polyline of the renderer.
    bool SnapToRoute(CGpsReceiver* receiver, int maxDistance, int maxAngle);
    bool FindNearestRoadName(POINT m, char* big5Out, size_t cap);
    // The information bubble of a tapped point, straight into the window's
    // device context; the area under it is restored at the next call.
    void ShowPointInfo(HDC dc, POINT s);
    CZoneSearch* GetZoneSearch() const { return m_ZoneSearch.get(); }

    int m_ViewMode = 2;
    CMapRenderer& GetRenderer() { return m_Renderer; }
    CMapResources& GetResources() { return m_Resources; }
    bool IsReady() const { return m_Ready; }
    bool ConsumeRedrawn() {
        bool r = m_Redrawn != 0;
        m_Redrawn = 0;
        return r;
    }

private:
    void FillBackground();
    COLORREF BackgroundColour(bool split) const;
    void FillOutside(const RECT& r, const RECT& view);
    void DrawCar();
    void DrawRouteFlags();
    void DrawCenterCursor();
    RECT NarrowedView(const RECT& r, bool& freeway) const;

    CMapRenderer m_Renderer;
    int m_Follow = 0;
    PlaceRecord m_SelectedPlace{};
    unsigned char m_StartFlag = 0;
    FreewayAhead m_FreewayAhead{};
    unsigned char m_Split = 0;
    POINT m_CarPosition{0, 0};
    CMapData* m_Data = nullptr;
    std::unique_ptr<CZoneSearch> m_ZoneSearch;
    std::unique_ptr<CMapDataNetwork> m_Network;
    std::unique_ptr<CRoadSnapper> m_Snapper;
    std::unique_ptr<CMapGuideData> m_GuideData;
    std::unique_ptr<CNaviGuide> m_Guide;
    unsigned char m_OnRoute = 0;
    int m_CarHeading = 0;
    CMapResources m_Resources;
    unsigned char m_Redrawn = 0;
    bool m_Ready = false;
    bool m_FirstFrameShown = false;
    HWND m_Main = nullptr;
    HBITMAP m_Saved = nullptr;
    RECT m_BubbleRect{0, 0, 0, 0};
};

extern CMapScreen* g_pMapScreen;
