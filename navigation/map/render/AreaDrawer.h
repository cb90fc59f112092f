// Water areas, county and town boundaries, named areas (parks, schools) and
// their names; and the points of interest as icons or landmark pictures.
#pragma once

#include "windows.h"

class CMapData;
class CMapResources;
class CMapLayout;
class CMapProjection;
class CLabelGrid;

class CAreaDrawer {
public:
    void Wire(CMapData* data, CMapResources* res, CMapLayout* layout, CMapProjection* proj, CLabelGrid* grid) {
        m_Data = data;
        m_Res = res;
        m_Layout = layout;
        m_Proj = proj;
        m_Grid = grid;
    }
    void DrawLayer(int layer);
    void DrawNamedAreas();
    void DrawAreaNames();

private:
    void DrawPolygons(int layer);
    CMapData* m_Data = nullptr;
    CMapResources* m_Res = nullptr;
    CMapLayout* m_Layout = nullptr;
    CMapProjection* m_Proj = nullptr;
    CLabelGrid* m_Grid = nullptr;
};

class CLandmarkDrawer {
public:
    void Wire(CMapData* data, CMapResources* res, CMapLayout* layout, CMapProjection* proj, CLabelGrid* grid) {
        m_Data = data;
        m_Res = res;
        m_Layout = layout;
        m_Proj = proj;
        m_Grid = grid;
    }
    void Draw();
    // Picture size 0 .. 3 of a landmark at view row y, -1 when not drawn.
    static int LandmarkSize(bool perspective, int zoom, int y, int viewHeight);

private:
    CMapData* m_Data = nullptr;
    CMapResources* m_Res = nullptr;
    CMapLayout* m_Layout = nullptr;
    CMapProjection* m_Proj = nullptr;
    CLabelGrid* m_Grid = nullptr;
};
