/*
 * Draws the map's areas, boundary lines, area names and point symbols. Each pass first asks the
 * layout whether its layer is shown, then walks the cells of the visible box, drops records
 * outside the view and turns world positions into screen positions before drawing. Polygons of all
 * layers share one routine, which picks line or fill by layer number. Names and symbols also ask
 * the label grid for room and are left out when it has none.
 */
#include "AreaDrawer.h"

#include <vector>

#include "DrawSurface.h"
#include "LabelGrid.h"
#include "MapData.h"
#include "MapLayout.h"
#include "MapProjection.h"
#include "MapResources.h"

namespace {
// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to one of them.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

void CAreaDrawer::DrawPolygons(int layer) {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !m_Data) return;
    // Smoothed edges cost an extra line per side, so they are left out while the map is being
    // dragged.
    const bool aa = m_Res->m_AntiAlias && !m_Res->m_Dragging;
    CCellIterator it(m_Data);
    it.SetBox(m_Proj->GetVisibleBox());
    std::vector<POINT> pts;
    while (!it.IsDone()) {
        int cell = it.Next();
        if (cell < 0) continue;
        int n = m_Data->GetRecordCount(cell, layer);
        for (int item = 0; item < n; ++item) {
            POINT mn, mx;
            // The bounds are tested before the points are fetched, so that shapes out of view cost
            // no point list.
            if (!m_Data->GetRecordBounds(layer, cell, item, mn, mx)) continue;
            if (m_Proj->IsSegmentOutside(mn, mx)) continue;
            m_Data->GetShapePoints(cell, layer, item, pts);
            if (pts.size() < 2) continue;
            // The points are converted in place; from here on they are screen positions.
            m_Proj->WorldToScreen(pts.data(), static_cast<int>(pts.size()));
            int count = static_cast<int>(pts.size());
            // Layers 2 and 3 are boundaries, drawn as open lines and never filled.
            if (layer == 2 || layer == 3) {
                dx->DrawPolyLine(pts.data(), count, m_Res->GetBoundaryColour());
                continue;
            }
            COLORREF c = layer == 0 ? m_Res->GetWaterColour() : m_Res->GetNamedAreaColour(m_Data->GetAreaAttribute(cell, item));
            dx->FillAnyPolygon(pts.data(), count, c);
            if (aa) {
                for (int i = 0; i + 1 < count; ++i) dx->DrawAntiAliasLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, c);
                // The loop above joins neighbouring points only, so the side from the last point
                // back to the first is drawn here.
                dx->DrawAntiAliasLine(pts[0].x, pts[0].y, pts[count - 1].x, pts[count - 1].y, c);
            }
        }
    }
}

void CAreaDrawer::DrawLayer(int layer) {
    // Any layer other than 0 and 2 is governed by the town flag. Layer 6 has its own switch and
    // goes through DrawNamedAreas.
    int flag = layer == 0 ? CMapLayout::Water : layer == 2 ? CMapLayout::County : CMapLayout::Town;
    if (!m_Layout->IsLayerShown(flag)) return;
    DrawPolygons(layer);
}

void CAreaDrawer::DrawNamedAreas() {
    if (!m_Layout->IsLayerShown(CMapLayout::Shape)) return;
    DrawPolygons(6);
}

void CAreaDrawer::DrawAreaNames() {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !m_Data || !m_Layout->IsLayerTextShown(CMapLayout::Shape)) return;
    CCellIterator it(m_Data);
    it.SetBox(m_Proj->GetVisibleBox());
    while (!it.IsDone()) {
        int cell = it.Next();
        if (cell < 0) continue;
        int n = m_Data->GetRecordCount(cell, 6);
        for (int item = 0; item < n; ++item) {
            POINT mn, mx;
            if (!m_Data->GetRecordBounds(6, cell, item, mn, mx)) continue;
            if (m_Proj->IsSegmentOutside(mn, mx)) continue;
            // The name is centred on the middle of the area's bounds, which can lie outside a bent
            // shape.
            POINT p{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2};
            m_Proj->WorldToScreen(p);
            CString name = m_Data->GetAreaName(cell, item);
            if (name.IsEmpty() || name.Compare(u"活動中心") == 0) continue;
            // Half of 16 pixels per character: a name of four characters starts 32 pixels left of
            // the centre.
            POINT start{p.x - 8 * name.GetLength(), p.y - 8};
            if (!m_Grid->TryPlace(start, SIZE{16, 16})) continue;
            dx->DrawStr(StringToBig5(name), 1, start.x, start.y, 1, m_Res->GetPlaceTextColour(), 0);
        }
    }
}

// Picks the picture size for a landmark, or -1 for none. In perspective the row y, counted from
// the top of the view, falls into a depth band. With h = 234, g is 165 and the bands are 35 to 89,
// 90 to 144 and 145 to 164; at zoom 9 they give sizes 1, 2 and 3.
int CLandmarkDrawer::LandmarkSize(bool perspective, int zoom, int y, int h) {
    if (!perspective) return 1;
    int g = h - 69;
    int band;  // 0 far, 1 middle, 2 near, 3 elsewhere
    if (y >= 35 && y < g / 3 + 35) band = 0;
    else if (y >= g / 3 + 35 && y < 2 * g / 3 + 35) band = 1;
    else if (y >= 2 * g / 3 + 35 && y < g) band = 2;
    else band = 3;
    switch (zoom) {
        case 9: return band == 0 ? 1 : band == 1 ? 2 : 3;
        case 8: return band == 0 ? 0 : band == 1 ? 1 : 2;
        case 7: return band == 0 ? 0 : band == 1 ? 0 : 1;
        case 6: return band == 1 ? 0 : band == 2 ? 1 : -1;
        default: return -1;
    }
}

void CLandmarkDrawer::Draw() {
    if (!m_Data || !m_Layout->IsLayerShown(CMapLayout::Place)) return;
    const RECT view = m_Proj->GetViewRect();
    CCellIterator it(m_Data);
    it.SetBox(m_Proj->GetVisibleBox());
    while (!it.IsDone()) {
        int cell = it.Next();
        if (cell < 0) continue;
        int n = m_Data->GetRecordCount(cell, 5);
        for (int item = 0; item < n; ++item) {
            int code = m_Data->GetPointCode(cell, item);
            if (code < 0) continue;
            // The thousands name the group and the last two digits the icon: 3012 is icon 12 of
            // group 3.
            int group = code / 1000;
            if (!m_Layout->IsPoiGroupShown(group)) continue;
            POINT p = m_Data->GetPointPosition(cell, item);
            if (m_Proj->IsOutsideView(p)) continue;
            m_Proj->WorldToScreen(p);
            if (!InRect(view, p)) continue;
            // In perspective the top 70 rows of the view get no symbols.
            if (m_Proj->HasPerspective() && p.y < view.top + 70) continue;
            int lm = m_Layout->FindLandmark(m_Data->GetPointName(cell, item));
            // A point whose name is no landmark gets the 16 x 16 icon of its group, centred on its
            // position.
            if (lm < 0) {
                POINT at = m_Grid->Place(POINT{p.x - 8, p.y - 8}, SIZE{16, 16});
                // The position (0, 0) is the grid's answer for no room, so the symbol is skipped.
                if (at.x == 0 && at.y == 0) continue;
                if (CReBitmap* b = m_Res->GetPoiIcon(group, code % 100)) b->MaskBitBlt(at.x, at.y, 0x808000);
                continue;
            }
            // The row is passed relative to the view's top, as the bands are measured from there.
            int size = LandmarkSize(m_Proj->HasPerspective(), m_Layout->GetZoomIndex(), p.y - view.top,
                                    view.bottom - view.top);
            if (size < 0) continue;
            CReBitmap* b = m_Res->GetLandmark(lm, size);
            if (!b) continue;
            SIZE s = b->GetBmpSize();
            POINT at = m_Grid->Place(POINT{p.x - s.cx / 2, p.y - s.cy / 2}, s);
            if (at.x == 0 && at.y == 0) continue;
            b->MaskBitBlt(at.x, at.y, 0x808000);
        }
    }
}
