// One map view drawn into the drawing surface: the layers of the map data,
// the planned route, road names, shields, area names and points.
#pragma once

#include <vector>

#include "AreaDrawer.h"
#include "JunctionCloseUp.h"
#include "LabelGrid.h"
#include "MapLayout.h"
#include "MapProjection.h"
#include "RoadDrawer.h"
#include "windows.h"

class CMapData;
class CMapResources;

// Init hands the drawers the addresses of the layout, main projection and grid held inside this
// object, so it must not be copied or moved afterwards.
class CMapRenderer {
public:
    static constexpr int kRoutePointSize = 20;
    static constexpr int kRouteItemSize = 16;

    CMapRenderer();

    bool Init(HWND owner, CMapData* data, CMapResources* res);
    void SetView(const RECT& r);
    void UpdateScale();
    void SetCenter(POINT c);
    POINT GetCenter() const { return m_Main.GetCenter(); }
    void DragBy(POINT a, POINT b);
    void SetRotation(int degrees);
    void ZoomIn();
    void ZoomOut();
    // Changes the layout's index only. UpdateScale has to follow before the projection shows the
    // new zoom; ZoomIn and ZoomOut do that themselves.
    void SetZoomIndex(int z) { m_Layout.SetZoomIndex(z); }
    int GetZoomIndex() const { return m_Layout.GetZoomIndex(); }
    int GetZoomScale() const { return m_Layout.GetZoomScale(); }
    void SetNightMode(int flag);
    int IsNightMode() const { return m_Night; }
    // Set this before SetView, because the flag decides which projection receives the rectangle.
    void SetSplitView(bool on) { m_Split = on ? 1 : 0; }
    bool IsSplitView() const { return m_Split != 0; }
    void SetRouteVisible(bool on) { m_RouteVisible = on ? 1 : 0; }
    bool IsRouteVisible() const { return m_RouteVisible != 0; }
    // Records of 20 bytes whose first two int32 are a map position.
    void SetRoutePoints(const void* points, int count) {
        // Only the pointer is kept, so the caller's buffer must stay alive and in place until
        // another one is set. DrawRoute ignores a null pointer or fewer than two records.
        m_RoutePoints = static_cast<const unsigned char*>(points);
        m_RoutePointCount = count;
    }
    // Borrowed in the same way as the route points: the caller keeps ownership of the items.
    void SetRouteLinks(const void* items, int count) {
        m_RouteLinks = static_cast<const unsigned char*>(items);
        m_RouteLinkCount = count;
    }
    // Lends out the caller's own buffer again; before SetRoutePoints it gives null and a count of
    // 0.
    const unsigned char* GetRoutePoints(int& count) const {
        count = m_RoutePointCount;
        return m_RoutePoints;
    }
    // The POINTs here are not positions: x carries the cell and y the link of a drawn road. The
    // vector is emptied first.
    void GetDrawnRoads(std::vector<POINT>& cellLink) const;

    void DrawLayers();
    void DrawRoute();
    // The junction close-up (split view): the corridor and the guide arrow.
    void DrawCloseUp();
    bool DrawGuideArrow();
    // The car's link, kept up to date by the map screen each frame.
    void SetCarLink(int cell, int link) {
        m_CarCell = cell;
        m_CarLink = link;
    }
    void BuildCorridor(std::vector<CorridorLink>& corridor);
    // What the last close-up frame drew (read by the tests).
    const std::vector<std::vector<POINT>>& GetCloseUpLines() const { return m_CloseUpLines; }
    const std::vector<int>& GetArrowItems() const { return m_ArrowItems; }
    POINT GetArrowHead() const { return m_ArrowHead; }
    int GetArrowAngle() const { return m_ArrowAngle; }
    void DrawRoadNames();
    void DrawShields();
    void DrawAreaNames();
    void DrawPoints();

    // Changes made through this reference bypass the setters above, so the caller has to run
    // UpdateBox on it or the culling boxes stay stale.
    CMapProjection& GetMainProjection() { return m_Main; }
    const CMapProjection& GetMainProjectionConst() const { return m_Main; }
    CMapProjection& GetCloseUpProjection() { return m_CloseUp; }
    CMapLayout& GetLayout() { return m_Layout; }
    CLabelGrid& GetLabelGrid() { return m_Grid; }
    CMapResources* GetResources() const { return m_Res; }

private:
    bool Dragging() const;
    int FindCarItem() const;
    CorridorLink RouteItemAt(int i) const;
    void LinkLine(const CorridorLink& l, bool travelOrder, std::vector<POINT>& out);

    HWND m_Owner = nullptr;
    CMapData* m_Data = nullptr;
    CMapResources* m_Res = nullptr;
    CMapProjection m_Main;
    CRoadDrawer m_Roads;
    CLandmarkDrawer m_Points;
    CAreaDrawer m_Areas;
    CLabelGrid m_Grid;
    CMapLayout m_Layout;
    // The main view's rectangle, from which UpdateScale takes the aspect ratio. A split view's
    // rectangle is not stored here.
    RECT m_View{0, 0, 0, 0};
    unsigned char m_Split = 0;
    int m_Night = 0;
    // Init switches this off, so the route stays hidden until SetRouteVisible(true), even when
    // points are already set.
    unsigned char m_RouteVisible = 0;
    const unsigned char* m_RoutePoints = nullptr;
    int m_RoutePointCount = 0;
    const unsigned char* m_RouteLinks = nullptr;
    int m_RouteLinkCount = 0;
    // Gets the same angle as the main projection from SetRotation, but SetCenter and the zoom
    // calls leave it alone.
    CMapProjection m_CloseUp;
    // Both stay -1 until SetCarLink is called.
    int m_CarCell = -1, m_CarLink = -1;
    std::vector<std::vector<POINT>> m_CloseUpLines;
    std::vector<POINT> m_CloseUpQuads;
    std::vector<DiscShape> m_EndDiscs, m_MiddleDiscs;
    std::vector<int> m_ArrowItems;
    POINT m_ArrowHead{0, 0};
    int m_ArrowAngle = 0;
};
