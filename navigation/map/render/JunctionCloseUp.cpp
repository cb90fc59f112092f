/*
 * Paints the junction close-up in layers and ends with the guide arrow. DrawCloseUp has
 * BuildCorridor pick the links, turns their shape points into ribbons and discs, and fills these
 * before DrawGuideArrow runs. Points go through FlatStep, then RotateStep, and ribbon corners get
 * the perspective only after the width has been added, so that the width shrinks with distance
 * too. The shape lists are renderer members, emptied and refilled on each draw.
 */
#include "JunctionCloseUp.h"

#include <algorithm>
#include <cstring>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapProjection.h"
#include "MapRenderer.h"
#include "MapResources.h"
#include "RoadDrawer.h"

namespace {

constexpr COLORREF kRoad = 0x808080, kRoadEdge = 0xC0C0C0, kCentreLine = 0xFFFFFF;
constexpr int kRibbon = 12;

// Copies the two bytes instead of casting the pointer, since a route record need not be aligned
// for a 16-bit read.
int16_t Rd16(const unsigned char* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

// Appends four corners per segment, so 5 points give 16 corners, and a line of fewer than two
// points gives none. The order is P and Q on one side, then Q and P on the other; DrawCloseUp
// relies on it when it edges corners 0-1 and 3-2 as the long sides.
void BuildRibbon(const std::vector<POINT>& line, int a, std::vector<POINT>& quads) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const POINT P = line[i], Q = line[i + 1];
        int b = Bearing(Q, P), c = FixedCos(a, b), s = FixedSin(a, b);
        quads.push_back(POINT{P.x - c, P.y + s});
        quads.push_back(POINT{Q.x - c, Q.y + s});
        quads.push_back(POINT{Q.x + c, Q.y - s});
        quads.push_back(POINT{P.x + c, P.y - s});
    }
}

// With the half width of 8, M lies 16 from H, the tip P0 another 24 beyond it, the barbs P1 and P6
// 32 to either side of M, and the neck P2 to P5 8 to either side. The neck is thus as wide as the
// body it joins.
void CGuideArrow::HeadPoints(POINT H, int t, POINT P[7]) {
    const int W = kHalfWidth;
    POINT M = OffsetPoint(H, 2 * W, t - 90);
    P[0] = OffsetPoint(M, 3 * W, t - 90);
    P[1] = OffsetPoint(M, -4 * W, t);
    P[2] = OffsetPoint(M, -W, t);
    P[3] = OffsetPoint(H, -W, t);
    P[4] = OffsetPoint(H, W, t);
    P[5] = OffsetPoint(M, W, t);
    P[6] = OffsetPoint(M, 4 * W, t);
}

void CGuideArrow::DrawHead(bool aa) const {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    POINT P[7];
    HeadPoints(m_Head, m_HeadAngle, P);
    // The perspective is applied to the finished outline, so m_Head must be handed over flat and
    // rotated but not yet in perspective.
    if (m_Proj && m_Proj->HasPerspective())
        for (POINT& p : P) m_Proj->PerspectiveStep(p);
    dx->FillAnyPolygon(P, 7, kFill);
    if (!aa) return;
    // Open between P3 and P4, where the body joins.
    const int sides[6][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 0}};
    for (const auto& s : sides) dx->DrawAntiAliasLine(P[s[0]].x, P[s[0]].y, P[s[1]].x, P[s[1]].y, kEdge);
}

// The first match wins when the route uses the same link twice; -1 means that the car is not on a
// route link.
int CMapRenderer::FindCarItem() const {
    for (int i = 0; i < m_RouteLinkCount; ++i) {
        const unsigned char* it = m_RouteLinks + static_cast<size_t>(i) * kRouteItemSize;
        if (Rd16(it) == m_CarCell && Rd16(it + 2) == m_CarLink) return i;
    }
    return -1;
}

// A record starts with four 16-bit values: cell, link, direction and node. The index is not
// checked, so callers must keep it within 0 .. m_RouteLinkCount - 1.
CorridorLink CMapRenderer::RouteItemAt(int i) const {
    const unsigned char* it = m_RouteLinks + static_cast<size_t>(i) * kRouteItemSize;
    return CorridorLink{Rd16(it), Rd16(it + 2), Rd16(it + 4), Rd16(it + 6)};
}

// Shape points come in stored order; a direction other than 0 means the link is driven against it,
// so travel order needs the reversal.
void CMapRenderer::LinkLine(const CorridorLink& l, bool travelOrder, std::vector<POINT>& out) {
    m_Data->GetNaviData().GetLinkPoints(l.cell, l.link, out);
    if (travelOrder && l.direction != 0) std::reverse(out.begin(), out.end());
}

void CMapRenderer::BuildCorridor(std::vector<CorridorLink>& corridor) {
    corridor.clear();
    int found = std::max(0, FindCarItem());
    // At most 20 route items are taken. With the car at item 12 the window is 7 .. 26; up to item
    // 10 it starts at 0, as it does when the car is not found.
    int start = found > 10 ? found - 5 : 0, end = std::min(start + 20, m_RouteLinkCount);
    for (int i = start; i < end; ++i) corridor.push_back(RouteItemAt(i));
    CNaviData& navi = m_Data->GetNaviData();
    for (int ring = 0; ring < 2; ++ring) {
        // The size is fixed before the ring starts, so links added in this ring are expanded only
        // in the next one. Two rings reach the links up to two connections away from the route.
        size_t present = corridor.size();
        for (size_t e = 0; e < present; ++e) {
            // The end the link is left by: the one of its node, else its
            // last shape point when driven in shape order.
            const CorridorLink& c = corridor[e];
            // Worked out before anything is added: push_back may move the vector's storage, after
            // which c would no longer be valid.
            int leaveEnd = navi.GetLinkNode(c.cell, c.link, 1) == c.node   ? 1
                           : navi.GetLinkNode(c.cell, c.link, 0) == c.node ? 0
                           : c.direction == 0                               ? 1
                                                                            : 0;
            NaviConnection conn[8];
            int n = navi.GetConnections(corridor[e].cell, corridor[e].link, leaveEnd, conn);
            for (int k = 0; k < n && k < 8; ++k) {
                bool known = std::any_of(corridor.begin(), corridor.end(), [&](const CorridorLink& c) {
                    return c.cell == conn[k].cell && c.link == conn[k].link;
                });
                if (!known) corridor.push_back(CorridorLink{conn[k].cell, conn[k].link, conn[k].direction, conn[k].farNode});
            }
        }
    }
}

void CMapRenderer::DrawCloseUp() {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !m_Res || !m_Data || !m_RouteLinks || m_RouteLinkCount <= 0) return;
    const bool aa = m_Res->m_AntiAlias && !m_Res->m_Dragging;
    // 1. - 3.
    m_CloseUpLines.clear();
    m_CloseUpQuads.clear();
    m_EndDiscs.clear();
    m_MiddleDiscs.clear();
    std::vector<CorridorLink> corridor;
    BuildCorridor(corridor);
    std::vector<POINT> pts;
    for (const CorridorLink& l : corridor) {
        LinkLine(l, false, pts);
        if (pts.size() < 2) continue;
        POINT lo = pts[0], hi = pts[0];
        for (const POINT& p : pts) {
            lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
            hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
        }
        // The box is tested in map units, so this has to come before the points are converted in
        // place below.
        if (m_CloseUp.IsBoxOutsideScreen(lo, hi)) continue;
        for (POINT& p : pts) {
            m_CloseUp.FlatStep(p);
            m_CloseUp.RotateStep(p);
        }
        BuildRibbon(pts, kRibbon, m_CloseUpQuads);
        for (size_t k = 0; k < pts.size(); ++k) {
            DiscShape d;
            // End discs are kept apart from those at inner shape points because they are painted
            // at a different stage.
            if (MakeDisc(pts[k], kRibbon, &m_CloseUp, d)) (k == 0 || k + 1 == pts.size() ? m_EndDiscs : m_MiddleDiscs).push_back(d);
        }
        m_CloseUpLines.push_back(pts);
    }
    // 4.
    if (m_CloseUp.HasPerspective()) {
        for (std::vector<POINT>& line : m_CloseUpLines) m_CloseUp.PerspectiveStep(line.data(), static_cast<int>(line.size()));
        m_CloseUp.PerspectiveStep(m_CloseUpQuads.data(), static_cast<int>(m_CloseUpQuads.size()));
    }
    // 5.
    for (size_t q = 0; q + 3 < m_CloseUpQuads.size(); q += 4) {
        const POINT* c = &m_CloseUpQuads[q];
        dx->FillConvexPolygon(c, 4, kRoad, 0);
        if (aa) {
            // Only the long sides get an edge; lines across the short ends would cut the road at
            // every shape point.
            dx->DrawAntiAliasLine(c[0].x, c[0].y, c[1].x, c[1].y, kRoadEdge);
            dx->DrawAntiAliasLine(c[3].x, c[3].y, c[2].x, c[2].y, kRoadEdge);
        }
    }
    for (DiscShape& d : m_MiddleDiscs) dx->FillAnyPolygon(d.pts, 12, kRoad);
    for (const std::vector<POINT>& line : m_CloseUpLines)
        for (size_t k = 0; k + 1 < line.size(); ++k) dx->DrawDotLine(line[k].x, line[k].y, line[k + 1].x, line[k + 1].y, 5, kCentreLine);
    // Painted after the dotted lines, so that the dots do not run through the places where links
    // meet.
    for (DiscShape& d : m_EndDiscs) dx->FillAnyPolygon(d.pts, 12, kRoad);
    DrawGuideArrow();
}

bool CMapRenderer::DrawGuideArrow() {
    CDxDraw* dx = GetDxDraw();
    const int n = m_RouteLinkCount;
    int found = FindCarItem();
    // No arrow without the car on the route, nor from its last item: there
    // is no junction ahead of it.
    if (!dx || found < 0 || found >= n - 1) return false;
    // With the car at item 3 this gives i = 2, and the body starts with item 3.
    int i = std::max(found - 1, 0);
    if (i >= n - 1) return false;
    CNaviData& navi = m_Data->GetNaviData();
    std::vector<int> taken{i + 1};
    int L = 0, head = i + 1;
    // Collects body items until the next one is longer than 100, is the last of the route, or
    // would bring the sum above 150. From item 3 with following lengths 60, 70 and 40, items 4 and
    // 5 bring L to 130; item 6 would make 170, so the body is 3, 4, 5 and the head sits at item 6.
    // The first item's length is not counted.
    for (int k = i + 1;; ++k) {
        if (k + 1 >= n) {
            head = k;
            break;
        }
        int j = k + 1;
        CorridorLink item = RouteItemAt(j);
        int len = navi.GetLinkLength(item.cell, item.link);
        if (len > 100 || j == n - 1 || L + len > 150) {
            head = j;
            break;
        }
        L += len;
        taken.push_back(j);
    }
    m_ArrowItems = taken;
    // 3. The head at the start of the item where the collection stopped.
    std::vector<POINT> pts;
    LinkLine(RouteItemAt(head), true, pts);
    if (pts.size() < 2) return false;
    CGuideArrow arrow(m_Data, &m_CloseUp, m_Res);
    // The bearing is taken from map points, before H is converted; the view's rotation is then
    // brought in through the angle.
    int beta = Bearing(pts[0], pts[1]);
    POINT H = pts[0];
    m_CloseUp.FlatStep(H);
    m_CloseUp.RotateStep(H);
    arrow.m_Head = H;
    arrow.m_HeadAngle = m_CloseUp.GetRotation() - beta + 180;
    m_ArrowHead = H;
    m_ArrowAngle = arrow.m_HeadAngle;
    // 4. The body along the items taken.
    const bool aa = m_Res->m_AntiAlias && !m_Res->m_Dragging;
    for (int t : taken) {
        LinkLine(RouteItemAt(t), true, pts);
        if (pts.size() < 2) continue;
        for (POINT& p : pts) {
            m_CloseUp.FlatStep(p);
            m_CloseUp.RotateStep(p);
        }
        std::vector<double> angles;
        SegmentAngles(pts, angles);
        // The points are passed without perspective, together with the projection, just as for the
        // head.
        DrawThickSegments(dx, pts.data(), static_cast<int>(pts.size()), angles.data(), CGuideArrow::kHalfWidth,
                          CGuideArrow::kFill, CGuideArrow::kEdge, &m_CloseUp, aa);
        DrawJoints(dx, pts.data(), static_cast<int>(pts.size()), CGuideArrow::kHalfWidth, CGuideArrow::kFill,
                   CGuideArrow::kEdge, &m_CloseUp, aa);
    }
    // 5.
    arrow.DrawHead(aa);
    return true;
}
