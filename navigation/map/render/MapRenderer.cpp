/*
 * Runs one map view: it keeps the main projection in step with rectangle, zoom, centre and angle,
 * and has the area, road and point drawers paint with it. Init must come first, since it gives
 * those drawers the data, resources, layout, projection and label grid they share. A frame starts
 * with DrawLayers, which clears the grid, before the route, names, shields and points. In split
 * view SetView and DrawRoute turn to the junction close-up instead.
 */
#include "MapRenderer.h"

#include <cstring>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapResources.h"

CMapRenderer::CMapRenderer() {
    m_Main.SetRotation(0);
    m_CloseUp.SetRotation(0);
}

bool CMapRenderer::Init(HWND owner, CMapData* data, CMapResources* res) {
    m_Owner = owner;
    m_Data = data;
    m_Res = res;
    m_RouteVisible = 0;
    m_Roads.Wire(data, res, &m_Layout, &m_Main, &m_Grid);
    m_Points.Wire(data, res, &m_Layout, &m_Main, &m_Grid);
    m_Areas.Wire(data, res, &m_Layout, &m_Main, &m_Grid);
    // The layout pointer goes to the resources before the layout itself is loaded. Both loads run
    // even if the first one fails, and a null res makes the result false.
    bool resOk = res && res->Load(&m_Layout);
    bool layoutOk = m_Layout.Load();
    return resOk && layoutOk;
}

void CMapRenderer::SetView(const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    // In split view the rectangle goes to the close-up alone, and the main view keeps its own. The
    // half height is fixed at 90, so an 800 x 400 rectangle gets a half width of 180.
    if (m_Split) {
        m_CloseUp.SetViewRect(r);
        int hw = h > 0 ? static_cast<int>((static_cast<float>(w) / static_cast<float>(h)) * 90.0f) : 0;
        m_CloseUp.SetHalfSize(hw, 90);
        m_CloseUp.SetPerspective(true);
        return;
    }
    m_View = r;
    m_Main.SetViewRect(r);
    m_Main.SetPerspective(m_Main.HasPerspective());  // the vanishing point follows the rectangle
    UpdateScale();
    m_Grid.SetSize(w, h, 2);
}

// The half width follows the rectangle's aspect ratio, which keeps units per pixel equal in both
// directions: zoom scale 100 on 800 x 400 gives half sizes 600 and 300.
void CMapRenderer::UpdateScale() {
    int w = m_View.right - m_View.left, h = m_View.bottom - m_View.top;
    int hh = 3 * m_Layout.GetZoomScale();
    int hw = h > 0 ? static_cast<int>((static_cast<float>(w) / static_cast<float>(h)) * static_cast<float>(hh)) : 0;
    m_Main.SetHalfSize(hw, hh);
    m_Main.UpdateBox();
}

void CMapRenderer::SetCenter(POINT c) {
    m_Main.SetCenter(c);
    m_Main.UpdateBox();
}

// Both pixels are converted under the old centre, and the centre then moves by their difference,
// so the map point under a comes to lie under b.
void CMapRenderer::DragBy(POINT a, POINT b) {
    m_Main.ScreenToWorld(a);
    m_Main.ScreenToWorld(b);
    POINT c = m_Main.GetCenter();
    c.x += a.x - b.x;
    c.y += a.y - b.y;
    m_Main.SetCenter(c);
    m_Main.UpdateBox();
}

void CMapRenderer::SetRotation(int degrees) {
    m_Main.SetRotation(degrees);
    m_CloseUp.SetRotation(degrees);
    m_Main.UpdateBox();
}

void CMapRenderer::ZoomIn() {
    m_Layout.ZoomIn();
    UpdateScale();
    if (m_Owner) InvalidateRect(m_Owner, nullptr, FALSE);
}

void CMapRenderer::ZoomOut() {
    m_Layout.ZoomOut();
    UpdateScale();
    if (m_Owner) InvalidateRect(m_Owner, nullptr, FALSE);
}

void CMapRenderer::SetNightMode(int flag) {
    m_Night = flag;
    if (m_Res) m_Res->SetNight(flag);
}

void CMapRenderer::GetDrawnRoads(std::vector<POINT>& out) const {
    out.clear();
    for (const DrawnLink& d : m_Roads.GetDrawnLinks()) out.push_back(POINT{d.cell, d.link});
}

bool CMapRenderer::Dragging() const { return m_Res && m_Res->m_Dragging; }

void CMapRenderer::DrawLayers() {
    m_Grid.Clear();
    // Areas go first because what is drawn later covers them, and the roads must stay on top.
    m_Areas.DrawLayer(0);
    m_Areas.DrawLayer(2);
    m_Areas.DrawLayer(3);
    // Railroads (layer 4) are not drawn.
    m_Areas.DrawNamedAreas();
    m_Roads.Draw();
}

void CMapRenderer::DrawRoute() {
    if (!m_RoutePoints || m_RoutePointCount < 2 || !m_RouteVisible) return;
    if (m_Split) {
        DrawCloseUp();
        return;
    }
    CDxDraw* dx = GetDxDraw();
    if (!dx || !m_Res) return;
    const bool aa = m_Res->m_AntiAlias && !m_Res->m_Dragging;
    const COLORREF c = m_Res->GetPathColour();
    auto at = [&](int i) {
        int32_t v[2];
        // The records are raw bytes 20 apart, so the two coordinates are copied out rather than
        // read through a cast pointer.
        std::memcpy(v, m_RoutePoints + static_cast<size_t>(i) * kRoutePointSize, sizeof v);
        return POINT{v[0], v[1]};
    };
    for (int i = 0; i + 1 < m_RoutePointCount; ++i) {
        POINT p = at(i), q = at(i + 1);
        // A repeated point has no direction to compute an angle from, and the culling test needs
        // map units, so both checks come before projecting.
        if ((p.x == q.x && p.y == q.y) || m_Main.IsSegmentOutside(p, q)) continue;
        POINT seg[2] = {p, q};
        for (POINT& s : seg) {
            // Only the flat and turning steps are applied here; the projection itself is passed on
            // to the drawing helpers.
            m_Main.FlatStep(s);
            if (m_Main.GetRotation() != 0) m_Main.RotateStep(s);
        }
        std::vector<POINT> v(seg, seg + 2);
        std::vector<double> angles;
        SegmentAngles(v, angles);
        DrawThickSegments(dx, seg, 2, angles.data(), 6, c, c, &m_Main, aa);
        DrawJoints(dx, seg, 2, 6, c, c, &m_Main, aa);
    }
}

void CMapRenderer::DrawRoadNames() {
    if (!Dragging()) m_Roads.DrawRoadNames();
}
void CMapRenderer::DrawShields() {
    if (!Dragging()) m_Roads.DrawShields();
}
void CMapRenderer::DrawAreaNames() {
    if (!Dragging()) m_Areas.DrawAreaNames();
}
void CMapRenderer::DrawPoints() {
    if (!Dragging()) m_Points.Draw();
}
