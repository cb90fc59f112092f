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
    if (proj && proj->HasPerspective()) {
        // The twelve points lie on six rows, each point's mirror across the
        // centre column on the same row as itself.
        for (int i = 0; i < 12; ++i) {
            if (i % 6 > 2) continue;
            const int m = (i < 6 ? 5 : 17) - i;
            const CMapProjection::PerspectiveRow row = proj->RowOf(c.y + off[i][1]);
            out.pts[i] = POINT{proj->PerspectiveX(c.x - off[i][0], row), row.y};
            out.pts[m] = POINT{proj->PerspectiveX(c.x - off[m][0], row), row.y};
        }
    } else {
        for (int i = 0; i < 12; ++i) out.pts[i] = POINT{c.x - off[i][0], c.y + off[i][1]};
    }
    out.bounds = RECT{c.x - radius, c.y - radius, c.x + radius, c.y + radius};
    out.projection = proj;
    return true;
}

namespace {

// The rows of the flat joint disc of each radius as spans from its centre,
// worked out once as the polygon fill works them out (exact arithmetic, so
// they do not depend on where the disc lies): a disc is a few row fills
// instead of a polygon scan.

struct DiscRows {
    int top = 0;                           // first row, from the centre
    std::vector<std::pair<int, int>> row;  // [x0, x1) from the centre; empty when x0 >= x1
};

// ceil(p / q) for q > 0.
int64_t CeilDiv(int64_t p, int64_t q) { return p >= 0 ? (p + q - 1) / q : -((-p) / q); }

DiscRows MakeDiscRows(int radius) {
    DiscRows out;
    DiscShape disc;
    if (!MakeDisc(POINT{0, 0}, radius, nullptr, disc)) return out;
    int ymin = 0, ymax = -1;
    for (const POINT& p : disc.pts) ymin = std::min<int>(ymin, p.y), ymax = std::max<int>(ymax, p.y - 1);
    out.top = ymin;
    for (int y = ymin; y <= ymax; ++y) {
        std::vector<int> xs;
        const int64_t yc2 = 2 * int64_t(y) + 1;
        for (int i = 0, j = 11; i < 12; j = i++) {
            const POINT &pj = disc.pts[j], &pi = disc.pts[i];
            const int64_t ay = 2 * int64_t(pj.y), by = 2 * int64_t(pi.y);
            if ((ay <= yc2) == (by <= yc2)) continue;
            // x = pj.x + (yc2 - ay) / (by - ay) * (pi.x - pj.x); the pixel is ceil(x - 1/2).
            int64_t num = yc2 - ay, den = by - ay;
            if (den < 0) num = -num, den = -den;
            const int64_t twice = 2 * (int64_t(pj.x) * den + num * (int64_t(pi.x) - pj.x)) - den;
            xs.push_back(int(CeilDiv(twice, 2 * den)));
        }
        std::sort(xs.begin(), xs.end());
        // A convex shape: one span a row.
        out.row.push_back(xs.size() >= 2 ? std::make_pair(xs.front(), xs.back()) : std::make_pair(0, 0));
    }
    return out;
}

const DiscRows& DiscRowsOf(int radius) {
    static const std::vector<DiscRows> table = [] {
        std::vector<DiscRows> t(15);
        for (int r = 1; r <= 14; ++r) t[size_t(r)] = MakeDiscRows(r);
        return t;
    }();
    return table[size_t(std::clamp(radius, 0, 14))];
}

}  // namespace

void DrawJoints(CDxDraw* dx, const POINT* pts, int n, int radius, COLORREF fill, COLORREF /*edge*/,
                const CMapProjection* proj, bool aa, const double* angles) {
    if (!dx || n < 2 || radius < 1 || radius > 14) return;  // the radii MakeDisc has
    const bool flat = !(proj && proj->HasPerspective());
    for (int i = 0; i < n; ++i) {
        // With anti-aliased edges the disc also paints over the edge lines of
        // the quads, so it is drawn even there.
        const bool straight = flat && !aa && angles && i > 0 && i + 1 < n && angles[i - 1] == angles[i];
        if (straight) {
            // Covered by the quads on both sides.
        } else if (flat) {
            const DiscRows& rows = DiscRowsOf(radius);
            for (size_t k = 0; k < rows.row.size(); ++k) {
                const auto [x0, x1] = rows.row[k];
                if (x0 >= x1) continue;
                const int y = pts[i].y + rows.top + int(k);
                RECT r{pts[i].x + x0, y, pts[i].x + x1, y + 1};
                dx->FillRect(&r, fill, 0);
            }
        } else {
            DiscShape disc;  // the bird view's disc is projected point by point
            MakeDisc(pts[i], radius, proj, disc);
            dx->FillAnyPolygon(disc.pts, 12, fill);
        }
        if (aa && flat) {
            const RECT bounds{pts[i].x - radius, pts[i].y - radius, pts[i].x + radius, pts[i].y + radius};
            dx->DrawAntiAliasEllipse(&bounds, fill);
        }
    }
}

int CRoadDrawer::GetDrawPriority(int c) {
    static const int p[9] = {0, 1, 2, 3, 5, 4, 6, 7, 8};
    return c >= 1 && c <= 8 ? p[c] : 0;
}

void CRoadDrawer::CollectRoads(std::vector<Entry>& queue) {
    CNaviData& navi = m_Data->GetNaviData();
    CCellIterator it(m_Data);
    it.SetBox(m_Proj->GetVisibleBox());
    const POINT centre = m_Proj->GetCenter();
    const int zoom = m_Layout->GetZoomIndex();
    std::vector<int> cells;
    while (!it.IsDone()) cells.push_back(it.Next());
    // The blocks of a wide view's cells may not all fit in the cache, which
    // lets the block loaded first go first: a walk in the same direction
    // every frame would find none of the cells it needs early still loaded.
    // Every other frame walks back, beginning with the cells the last frame
    // loaded last. The entries keep the walk's own order (cell of the walk,
    // then link), so the picture is the same either way.
    m_WalkBack = !m_WalkBack;
    uint16_t shown = 0;
    for (int c = 1; c <= 8; ++c)
        if (m_Layout->IsRoadShown(c)) shown |= uint16_t(1u << c);
    // The district of the shape point nearest the centre; on a tie the
    // point first in the walk's own order.
    int best = 99999999;
    uint64_t bestAt = 0;
    bool found = false;
    std::vector<POINT> pts;
    for (size_t j = 0; j < cells.size(); ++j) {
        const size_t w = m_WalkBack ? cells.size() - 1 - j : j;
        const int cell = cells[w];
        if (cell < 0) continue;
        // A cell known to hold only classes this zoom hides has nothing to
        // give (the wide views show a few major roads among many streets).
        const uint16_t classes = navi.GetKnownRoadClasses(cell);
        if (classes && !(classes & shown)) continue;
        // One lock per cell keeps its blocks in place while its links are
        // read; they may go when the next cell loads.
        CMapData::LockScope hold(m_Data);
        CNaviData::CellRoads roads;
        if (!navi.GetCellRoads(cell, roads)) continue;
        for (int link = 0; link < roads.linkCount; ++link) {
            int cls = CNaviData::RoadClassOf(roads, link);
            if (!m_Layout->IsRoadShown(cls)) continue;
            navi.LinkPointsOf(roads, link, pts);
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
            // Place in the walk's own order: cell of the walk, then link (at
            // most 0xFFFF of a cell), then point (at most 0xFFF of a link).
            const uint64_t at = (uint64_t(w) << 32) | (uint64_t(link) << 12);
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                int e = Estimate(pts[k], centre);
                if (e < best || (found && e == best && (at | k) < bestAt)) {
                    best = e;
                    bestAt = at | k;
                    found = true;
                    g_DistrictText = navi.DistrictNameOf(roads, link);
                }
            }
            Entry en{cell, link, GetDrawPriority(cls), at, cls, CNaviData::RoadKindOf(roads, link),
                     CNaviData::LinkFormOf(roads, link), navi.RoadNumberOf(roads, link),
                     CNaviData::RoadNameIdOf(roads, link), static_cast<uint32_t>(m_Points.size()),
                     static_cast<uint32_t>(pts.size())};
            m_Points.insert(m_Points.end(), pts.begin(), pts.end());
            queue.push_back(en);
        }
    }
}

// Largest priority first; equal priorities in the walk's order, so that
// frames repeat exactly.
void CRoadDrawer::PopAll(std::vector<Entry>& q, std::vector<DrawnLink>& out) {
    std::sort(q.begin(), q.end(), [](const Entry& a, const Entry& b) {
        return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
    });
    for (const Entry& e : q) out.push_back(DrawnLink{e.cell, e.link, e.priority});
}

void CRoadDrawer::DrawThinRoad(std::vector<POINT>& screen, int cls) {
    CDxDraw* dx = GetDxDraw();
    if (!dx || screen.size() < 2) return;
    if (m_Proj->HasPerspective())
        for (POINT& p : screen) m_Proj->PerspectiveStep(p);
    dx->DrawPolyLine(screen.data(), static_cast<int>(screen.size()), m_Res->GetRoadColour(cls, true));
}

void CRoadDrawer::ToScreen(const Entry& e, std::vector<POINT>& pts) const {
    pts.assign(m_Points.begin() + e.first, m_Points.begin() + e.first + e.count);
    m_Proj->FlatStep(pts.data(), static_cast<int>(pts.size()));
    if (m_Proj->GetRotation() != 0) m_Proj->RotateStep(pts.data(), static_cast<int>(pts.size()));
}

void CRoadDrawer::Draw() {
    m_Drawn.clear();
    m_Entries.clear();
    m_Points.clear();
    if (!m_Data || !GetDxDraw()) return;
    CollectRoads(m_Entries);
    PopAll(m_Entries, m_Drawn);
    const int zoom = m_Layout->GetZoomIndex();
    if (zoom < 3) {
        std::vector<POINT> pts;
        for (const Entry& e : m_Entries) {
            ToScreen(e, pts);
            DrawThinRoad(pts, e.cls);
        }
        return;
    }
    struct Screen {
        std::vector<POINT> pts;
        std::vector<double> angles;
        int cls;
    };
    std::vector<Screen> list(m_Entries.size());
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        ToScreen(m_Entries[i], list[i].pts);
        SegmentAngles(list[i].pts, list[i].angles);
        list[i].cls = m_Entries[i].cls;
    }
    const bool aa = m_Res->m_AntiAlias != 0, drag = m_Res->m_Dragging != 0;
    CDxDraw* dx = GetDxDraw();
    std::vector<POINT> copy;
    for (int pass = 0; pass < (drag ? 1 : 2); ++pass) {
        for (size_t i = 0; i < list.size(); ++i) {
            Screen& s = list[i];
            int k = s.cls, g = m_Res->GetRoadWidth(k);
            COLORREF colour = m_Res->GetRoadColour(k, pass == 1 || drag);
            if (pass == 0 && g == 1) {
                copy = s.pts;
                DrawThinRoad(copy, k);
                continue;
            }
            int h = (pass == 1 || aa || drag) ? (zoom > 6 ? g - 2 : g - 1) : g;
            if (pass == 0 && h <= 1) {
                copy = s.pts;
                DrawThinRoad(copy, k);
                continue;
            }
            bool edgeAA = aa && zoom > 6 && !drag;
            int n = static_cast<int>(s.pts.size());
            DrawThickSegments(dx, s.pts.data(), n, s.angles.data(), h, colour, m_Res->GetRoadColour(k, false), m_Proj,
                              edgeAA);
            DrawJoints(dx, s.pts.data(), n, h, colour, m_Res->GetRoadColour(k, false), m_Proj, edgeAA,
                       s.angles.data());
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
    for (const Entry& d : m_Entries) {
        int cls = d.cls;
        if (!m_Layout->IsRoadTextShown(cls)) continue;
        if (cls != 1 && d.form == 2) continue;
        CString name = d.nameId == 0xFFFF ? CString() : navi.GetRoadNameById(d.nameId);
        if (name.IsEmpty() || name.Compare(u"一般道路") == 0 || m_Grid->HasName(name)) continue;
        int n = static_cast<int>(d.count);
        if (n < 2) continue;
        POINT A = m_Points[d.first + static_cast<size_t>(n / 2 - 1)];
        POINT B = m_Points[d.first + static_cast<size_t>(n / 2)];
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
    const RECT view = m_Proj->GetViewRect();
    for (const Entry& d : m_Entries) {
        int cls = d.cls;
        if (!m_Layout->IsShieldShown(d.kind, cls)) continue;
        if (d.count == 0) continue;
        POINT P = m_Points[d.first + d.count / 2];
        if (m_Proj->IsOutsideView(P)) continue;
        int number = d.number;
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
