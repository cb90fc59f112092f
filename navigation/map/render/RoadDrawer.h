// Roads of the view: collected through the cell walk, culled, ordered so that
// minor roads lie under major ones and drawn as bordered bands or thin lines;
// then their names and number shields. Also the band and disc routines the
// route uses.
#pragma once

#include <cstdint>
#include <vector>

#include "windows.h"

class CMapData;
class CMapResources;
class CMapLayout;
class CMapProjection;
class CLabelGrid;
class CDxDraw;

struct DrawnLink {
    int cell, link, priority;
};

struct DiscShape {
    POINT pts[12];
    RECT bounds;
    const CMapProjection* projection;
};

// One filled quad per segment of a screen polyline; angles[i] is the angle of
// segment i (atan2(dx, dy), radians).
void DrawThickSegments(CDxDraw* dx, const POINT* pts, int n, const double* angles, int halfWidth, COLORREF fill,
                       COLORREF edge, const CMapProjection* proj, bool antiAlias);
// A disc at every point of a polyline. With the segment angles and no
// anti-aliased edges, a point where the road runs straight on gets no fill of
// its own (the two quads cover it).
void DrawJoints(CDxDraw* dx, const POINT* pts, int n, int radius, COLORREF fill, COLORREF edge,
                const CMapProjection* proj, bool antiAlias, const double* angles = nullptr);
bool MakeDisc(POINT centre, int radius, const CMapProjection* proj, DiscShape& out);
void SegmentAngles(const std::vector<POINT>& pts, std::vector<double>& out);

class CRoadDrawer {
public:
    void Wire(CMapData* data, CMapResources* res, CMapLayout* layout, CMapProjection* proj, CLabelGrid* grid) {
        m_Data = data;
        m_Res = res;
        m_Layout = layout;
        m_Proj = proj;
        m_Grid = grid;
    }
    void Draw();
    void DrawRoadNames();
    void DrawShields();
    static int GetDrawPriority(int roadClass);
    const std::vector<DrawnLink>& GetDrawnLinks() const { return m_Drawn; }

private:
    // A collected link with what the later passes of the frame read of it,
    // taken while its cell's blocks are in memory: when the cells of a wide
    // view do not all fit in the block cache, a pass that went back to the
    // map database would load them all again.
    struct Entry {
        int cell, link, priority;
        uint64_t order;  // place in the walk's own order
        int cls, kind, form, number;
        uint16_t nameId;
        uint32_t first, count;  // its shape points in m_Points
    };
    void CollectRoads(std::vector<Entry>& queue);
    void DrawThinRoad(std::vector<POINT>& screen, int roadClass);
    void ToScreen(const Entry& e, std::vector<POINT>& pts) const;
    static void PopAll(std::vector<Entry>& queue, std::vector<DrawnLink>& out);

    CMapData* m_Data = nullptr;
    CMapResources* m_Res = nullptr;
    CMapLayout* m_Layout = nullptr;
    CMapProjection* m_Proj = nullptr;
    CLabelGrid* m_Grid = nullptr;
    std::vector<DrawnLink> m_Drawn;
    std::vector<Entry> m_Entries;  // m_Drawn's links, same order
    std::vector<POINT> m_Points;   // map positions
    bool m_WalkBack = true;        // this frame's cells walked last to first
};
