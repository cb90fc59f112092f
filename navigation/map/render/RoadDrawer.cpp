#include "RoadDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DrawSurface.h"
#include "LabelGrid.h"
#include "MapData.h"
#include "MapLayout.h"
#include "MapProjection.h"
#include "MapResources.h"

namespace {

const int kDiscS[14] = {0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
const int kDiscD[14] = {0, 1, 2, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 9};

int RoundAway(double v) { return static_cast<int>(std::lround(v)); }

int Estimate(POINT a, POINT b) {
    int64_t dx = std::llabs(int64_t(a.x) - b.x), dy = std::llabs(int64_t(a.y) - b.y);
    int64_t big = std::max(dx, dy), small = std::min(dx, dy);
    return static_cast<int>(std::min<int64_t>((big + small / 2) * 9 / 10, 0x7fffffff));
}

// One Big5 character of a UTF-16 name, for drawing a road name letter by letter.
std::string Big5Char(WCHAR c) {
    WCHAR s[2] = {c, 0};
    return StringToBig5(s);
}

bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void SegmentAngles(const std::vector<POINT>& pts, std::vector<double>& out) {
    out.clear();
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        out.push_back(std::atan2(double(pts[i + 1].x - pts[i].x), double(pts[i + 1].y - pts[i].y)));
}

void DrawThickSegments(CDxDraw* dx, const POINT* pts, int n, const double* angles, int a, COLORREF fill,
                       COLORREF edge, const CMapProjection* proj, bool aa) {
    if (!dx || n < 2) return;
    for (int i = 0; i + 1 < n; ++i) {
        const POINT& P = pts[i];
        const POINT& Q = pts[i + 1];
        int o = RoundAway(a * std::cos(angles[i])), b = RoundAway(a * std::sin(angles[i]));
        POINT c[4] = {{Q.x - o, Q.y + b}, {P.x - o, P.y + b}, {P.x + o, P.y - b}, {Q.x + o, Q.y - b}};
        if (proj && proj->HasPerspective())
            for (POINT& q : c) proj->PerspectiveStep(q);
        dx->FillConvexPolygon(c, 4, fill, 0);
        if (aa) {
            dx->DrawAntiAliasLine(c[0].x, c[0].y, c[1].x, c[1].y, edge);
            dx->DrawAntiAliasLine(c[3].x, c[3].y, c[2].x, c[2].y, edge);
        }
    }
}

bool MakeDisc(POINT c, int radius, const CMapProjection* proj, DiscShape& out) {
    if (radius < 1 || radius > 14) return false;
    int k = radius - 1, s = kDiscS[k], d = kDiscD[k];
    const int off[12][2] = {{k, s}, {d, d}, {s, k}, {-s, k}, {-d, d}, {-k, s},
                            {-k, -s}, {-d, -d}, {-s, -k}, {s, -k}, {d, -d}, {k, -s}};
    for (int i = 0; i < 12; ++i) {
        out.pts[i] = POINT{c.x - off[i][0], c.y + off[i][1]};
        if (proj && proj->HasPerspective()) proj->PerspectiveStep(out.pts[i]);
    }
    out.bounds = RECT{c.x - radius, c.y - radius, c.x + radius, c.y + radius};
    out.projection = proj;
    return true;
}

void DrawJoints(CDxDraw* dx, const POINT* pts, int n, int radius, COLORREF fill, COLORREF /*edge*/,
                const CMapProjection* proj, bool aa) {
    if (!dx || n < 2) return;
    for (int i = 0; i < n; ++i) {
        DiscShape disc;
        if (!MakeDisc(pts[i], radius, proj, disc)) return;
        dx->FillAnyPolygon(disc.pts, 12, fill);
        if (aa && !(proj && proj->HasPerspective())) dx->DrawAntiAliasEllipse(&disc.bounds, fill);
    }
}

int CRoadDrawer::GetDrawPriority(int c) {
    static const int p[9] = {0, 1, 2, 3, 5, 4, 6, 7, 8};
    return c >= 1 && c <= 8 ? p[c] : 0;
}

void CRoadDrawer::CollectRoads(std::vector<Entry>& queue) {
    int best = 99999999;
    CNaviData& navi = m_Data->GetNaviData();
    CCellIterator it(m_Data);
    it.SetBox(m_Proj->GetVisibleBox());
    const POINT centre = m_Proj->GetCenter();
    const int zoom = m_Layout->GetZoomIndex();
    unsigned order = 0;
    std::vector<POINT> pts;
    while (!it.IsDone()) {
        int cell = it.Next();
        if (cell < 0) continue;
        int n = navi.GetLinkCount(cell);
        for (int link = 0; link < n; ++link) {
            int cls = navi.GetRoadClass(cell, link);
            if (!m_Layout->IsRoadShown(cls)) continue;
            navi.GetLinkPoints(cell, link, pts);
            if (pts.empty()) continue;
            POINT mn = pts[0], mx = pts[0];
            for (const POINT& p : pts) {
                mn.x = std::min(mn.x, p.x);
                mn.y = std::min(mn.y, p.y);
                mx.x = std::max(mx.x, p.x);
                mx.y = std::max(mx.y, p.y);
            }
            if (zoom >= 5 && m_Proj->IsSegmentOutside(mn, mx)) continue;
            if (m_Proj->IsBoxOutsideScreen(mn, mx)) continue;
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                int e = Estimate(pts[k], centre);
                if (e < best) {
                    best = e;
                    g_DistrictText = navi.GetDistrictName(cell, link);
                }
            }
            queue.push_back(Entry{cell, link, GetDrawPriority(cls), order++});
        }
    }
}

// Largest priority first; equal priorities in the order collected, so that
// frames repeat exactly.
void CRoadDrawer::PopAll(std::vector<Entry>& q, std::vector<DrawnLink>& out) {
    std::stable_sort(q.begin(), q.end(), [](const Entry& a, const Entry& b) { return a.priority > b.priority; });
    for (const Entry& e : q) out.push_back(DrawnLink{e.cell, e.link, e.priority});
}

void CRoadDrawer::DrawThinRoad(std::vector<POINT>& screen, int cell, int link) {
    CDxDraw* dx = GetDxDraw();
    if (!dx || screen.size() < 2) return;
    if (m_Proj->HasPerspective())
        for (POINT& p : screen) m_Proj->PerspectiveStep(p);
    int cls = m_Data->GetNaviData().GetRoadClass(cell, link);
    dx->DrawPolyLine(screen.data(), static_cast<int>(screen.size()), m_Res->GetRoadColour(cls, true));
}

void CRoadDrawer::Draw() {
    m_Drawn.clear();
    if (!m_Data || !GetDxDraw()) return;
    std::vector<Entry> queue;
    CollectRoads(queue);
    PopAll(queue, m_Drawn);
    CNaviData& navi = m_Data->GetNaviData();
    const int zoom = m_Layout->GetZoomIndex();
    auto toScreen = [&](int cell, int link, std::vector<POINT>& pts) {
        navi.GetLinkPoints(cell, link, pts);
        m_Proj->FlatStep(pts.data(), static_cast<int>(pts.size()));
        if (m_Proj->GetRotation() != 0) m_Proj->RotateStep(pts.data(), static_cast<int>(pts.size()));
    };
    if (zoom < 3) {
        std::vector<POINT> pts;
        for (const DrawnLink& d : m_Drawn) {
            toScreen(d.cell, d.link, pts);
            DrawThinRoad(pts, d.cell, d.link);
        }
        return;
    }
    struct Screen {
        std::vector<POINT> pts;
        std::vector<double> angles;
        int cls;
    };
    std::vector<Screen> list(m_Drawn.size());
    for (size_t i = 0; i < m_Drawn.size(); ++i) {
        toScreen(m_Drawn[i].cell, m_Drawn[i].link, list[i].pts);
        SegmentAngles(list[i].pts, list[i].angles);
        list[i].cls = navi.GetRoadClass(m_Drawn[i].cell, m_Drawn[i].link);
    }
    const bool aa = m_Res->m_AntiAlias != 0, drag = m_Res->m_Dragging != 0;
    CDxDraw* dx = GetDxDraw();
    for (int pass = 0; pass < (drag ? 1 : 2); ++pass) {
        for (size_t i = 0; i < list.size(); ++i) {
            Screen& s = list[i];
            int k = s.cls, g = m_Res->GetRoadWidth(k);
            COLORREF colour = m_Res->GetRoadColour(k, pass == 1 || drag);
            if (pass == 0 && g == 1) {
                std::vector<POINT> copy = s.pts;
                DrawThinRoad(copy, m_Drawn[i].cell, m_Drawn[i].link);
                continue;
            }
            int h = (pass == 1 || aa || drag) ? (zoom > 6 ? g - 2 : g - 1) : g;
            if (pass == 0 && h <= 1) {
                std::vector<POINT> copy = s.pts;
                DrawThinRoad(copy, m_Drawn[i].cell, m_Drawn[i].link);
                continue;
            }
            bool edgeAA = aa && zoom > 6 && !drag;
            int n = static_cast<int>(s.pts.size());
            DrawThickSegments(dx, s.pts.data(), n, s.angles.data(), h, colour, m_Res->GetRoadColour(k, false), m_Proj,
                              edgeAA);
            DrawJoints(dx, s.pts.data(), n, h, colour, m_Res->GetRoadColour(k, false), m_Proj, edgeAA);
        }
    }
}

void CRoadDrawer::DrawRoadNames() {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !m_Data) return;
    CNaviData& navi = m_Data->GetNaviData();
    const RECT view = m_Proj->GetViewRect();
    COLORREF text = m_Res->GetRoadTextColour();
    COLORREF outline = RGB(255 - GetRValue(text), 255 - GetGValue(text), 255 - GetBValue(text));
    std::vector<POINT> pts;
    for (const DrawnLink& d : m_Drawn) {
        int cls = navi.GetRoadClass(d.cell, d.link);
        if (!m_Layout->IsRoadTextShown(cls)) continue;
        if (cls != 1 && navi.GetLinkForm(d.cell, d.link) == 2) continue;
        CString name = navi.GetRoadName(d.cell, d.link);
        if (name.IsEmpty() || name.Compare(u"一般道路") == 0 || m_Grid->HasName(name)) continue;
        navi.GetLinkPoints(d.cell, d.link, pts);
        int n = static_cast<int>(pts.size());
        if (n < 2) continue;
        POINT A = pts[static_cast<size_t>(n / 2 - 1)], B = pts[static_cast<size_t>(n / 2)];
        m_Proj->WorldToScreen(A);
        m_Proj->WorldToScreen(B);
        int e = Bearing(A, B);
        bool reverse = e >= -45 && e <= 135;
        int len = name.GetLength();
        std::vector<POINT> tops;
        for (int i = 0; i < len; ++i)
            tops.push_back(POINT{A.x - FixedCos(18 * i, e + 270) - 8, A.y + FixedSin(18 * i, e + 270) - 8});
        // A name that would fall off the view is not spent there: the same
        // name on another link of the frame may still be seen. (Links cut by
        // the view's edge start outside it, and the name starts at the link.)
        bool inView = true;
        for (const POINT& t : tops)
            inView = inView && t.x >= view.left && t.y >= view.top && t.x + 16 <= view.right && t.y + 16 <= view.bottom;
        if (!inView) continue;
        // Only other labels refuse a character. On a slanting road (between
        // about 27 and 63 degrees) characters 18 pixels apart have boxes that
        // overlap their neighbour's, and asking the grid one by one would
        // refuse every such name at its second character.
        const SIZE box{16, 16};
        int fit = 0;
        while (fit < len && !(m_Proj->HasPerspective() && tops[size_t(fit)].y - 1 < view.top + 70) &&
               m_Grid->IsAreaFree(tops[size_t(fit)], box))
            ++fit;
        // The boxes of the characters before a refused one stay taken.
        for (int i = 0; i < fit; ++i) m_Grid->TakeArea(tops[size_t(i)], box);
        if (fit < len) continue;
        for (int i = 0; i < len; ++i) {
            WCHAR c = name.GetAt(reverse ? len - 1 - i : i);
            std::string b5 = Big5Char(c);
            dx->DrawStr(b5.c_str(), 1, tops[static_cast<size_t>(i)].x, tops[static_cast<size_t>(i)].y, 2, text, outline);
        }
        m_Grid->AddName(name);
    }
}

void CRoadDrawer::DrawShields() {
    if (!m_Data || !m_Layout->IsLayerShown(CMapLayout::RoadIcon)) return;
    CNaviData& navi = m_Data->GetNaviData();
    const RECT view = m_Proj->GetViewRect();
    std::vector<POINT> pts;
    for (const DrawnLink& d : m_Drawn) {
        int cls = navi.GetRoadClass(d.cell, d.link);
        if (!m_Layout->IsShieldShown(navi.GetRoadKind(d.cell, d.link), cls)) continue;
        navi.GetLinkPoints(d.cell, d.link, pts);
        if (pts.empty()) continue;
        POINT P = pts[pts.size() / 2];
        if (m_Proj->IsOutsideView(P)) continue;
        int number = navi.GetRoadNumber(d.cell, d.link);
        if (m_Grid->HasShield(number)) continue;
        m_Proj->WorldToScreen(P);
        POINT tl{P.x - 12, P.y - 12};
        if (!InRect(view, tl)) continue;
        if (m_Proj->HasPerspective() && P.y < view.top + 70) continue;
        POINT at = m_Grid->Place(tl, SIZE{24, 24});
        if (at.x == 0 && at.y == 0) continue;
        m_Grid->AddShield(number);
        if (CReBitmap* b = m_Res->FindShield(cls, number)) b->MaskBitBlt(at.x, at.y, 0x808000);
    }
}
