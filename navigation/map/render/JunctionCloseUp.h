// The junction close-up of the split view: the route around the car and the
// roads that branch off it as grey ribbons with dotted centre lines, and the
// white guide arrow into the road to take.
#pragma once

#include <vector>

#include "windows.h"

class CMapData;
class CMapProjection;
class CMapResources;

// One link of the close-up's corridor.
struct CorridorLink {
    int cell, link, direction, node;
};

// The arrow's head and its colours, drawn over the route body.
class CGuideArrow {
public:
    static constexpr int kHalfWidth = 8;
    static constexpr COLORREF kFill = 0xFFFFFF, kEdge = 0;

    CGuideArrow(CMapData* data, const CMapProjection* proj, CMapResources* res) : m_Data(data), m_Proj(proj), m_Res(res) {}
    // The seven points of the head at H, pointing at the angle.
    static void HeadPoints(POINT head, int angle, POINT out[7]);
    void DrawHead(bool antiAlias) const;

    POINT m_Head{0, 0};
    int m_HeadAngle = 0;

private:
    CMapData* m_Data;
    const CMapProjection* m_Proj;
    CMapResources* m_Res;
};

// The four corners of each segment's ribbon of half width a, screen points.
void BuildRibbon(const std::vector<POINT>& line, int a, std::vector<POINT>& quads);
