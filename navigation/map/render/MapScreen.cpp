/*
 * Steers one renderer through whole map frames, from state kept here: car position, view mode and
 * split flag. A full frame settles the viewport, centres on the car, then draws the map, the car
 * with its flags and the overlay before flipping; dragging runs a shorter form. The drawing
 * helpers choose their projection by m_Split, so the frame code switches it together with the
 * renderer's own flag. The guidance engine's route goes to the renderer, and car snapping reads it
 * back from there. Tap bubbles are drawn outside the frame and use m_Redrawn to learn that their
 * pixels were replaced.
 */
#include "MapScreen.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DrawSurface.h"
#include "GpsReceiver.h"
#include "MapData.h"
#include "MapDataNetwork.h"
#include "MapMatcher.h"
#include "MapOverlay.h"
#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviState.h"
#include "RoadSnapper.h"
#include "skinpack.h"
#include "ZoneSearch.h"

CMapScreen* g_pMapScreen = nullptr;

// Avoids a square root at the price of a small error: offsets of 100 and 40 give (100 + 20) * 9 /
// 10 = 108, against a true 107.7. The 64-bit arithmetic keeps far-apart points from overflowing
// before the cap applies.
int CMapScreen::Estimate(POINT a, POINT b) {
    int64_t dx = std::llabs(int64_t(a.x) - b.x), dy = std::llabs(int64_t(a.y) - b.y);
    int64_t big = dx > dy ? dx : dy, small = dx > dy ? dy : dx;
    int64_t e = (big + small / 2) * 9 / 10;
    return e > 99999999 ? 99999999 : static_cast<int>(e);
}

// Without map data the search, network, snapper and guide stay null, so members that use them test
// for null first. The creation order matters: the snapper takes the network, and the guide takes
// the network, the snapper and the guide data as raw pointers.
CMapScreen::CMapScreen(HWND mainWindow, const CString& folder, CMapData* data) : m_Main(mainWindow) {
    m_SelectedPlace = PlaceRecord{};
    m_CarPosition = POINT{0, 0};
    if (data) m_ZoneSearch = std::make_unique<CZoneSearch>(folder, data);
    m_Data = data;
    if (data) {
        m_Network = std::make_unique<CMapDataNetwork>(data);
        m_Snapper = std::make_unique<CRoadSnapper>(m_Network.get());
        m_GuideData = std::make_unique<CMapGuideData>(data);
        m_Guide = std::make_unique<CNaviGuide>(m_Network.get(), m_Snapper.get(), m_GuideData.get());
    }
    m_Ready = m_Renderer.Init(mainWindow, data, &m_Resources);
    m_Follow = 0;
    m_ViewMode = 2;
    ResetFreewayAhead();
}

void CMapScreen::ResetFreewayAhead() {
    std::memset(m_FreewayAhead.name, 0, sizeof m_FreewayAhead.name);
    m_FreewayAhead.minDistance = 999999999;
    m_FreewayAhead.growth = 0;
}

void CMapScreen::GetCarRoad(int& cell, int& link) const {
    cell = g_CarRoadPosition.area;
    link = g_CarRoadPosition.link;
}

// The renderer was handed the guide's own route arrays, so it is told to drop them before the
// guide is destroyed. The overlay likewise has to forget this screen while the object still
// exists.
CMapScreen::~CMapScreen() {
    if (CMapOverlay* o = FindMapOverlay()) o->ForgetScreen(this);
    m_Renderer.SetRoutePoints(nullptr, 0);
    m_Renderer.SetRouteLinks(nullptr, 0);
    m_Guide.reset();
    if (m_Saved) DeleteObject(m_Saved);
}

bool CMapScreen::HasRoute() const { return m_Guide && m_Guide->HasRoute(); }

// Asking for a route when the guide has none takes the same path as switching it off: both route
// arrays are cleared and the route is hidden.
void CMapScreen::ShowRoute(bool on) {
    if (on && m_Guide && m_Guide->HasRoute()) {
        const RouteLinePoint* line = nullptr;
        int n = 0;
        m_Guide->GetRouteLine(line, n);
        m_Renderer.SetRoutePoints(line, n);
        m_Renderer.SetRouteLinks(m_Guide->GetRouteItems(), m_Guide->GetRouteItemCount());
        m_Renderer.SetRouteVisible(true);
    } else {
        m_Renderer.SetRoutePoints(nullptr, 0);
        m_Renderer.SetRouteLinks(nullptr, 0);
        m_Renderer.SetRouteVisible(false);
    }
}

void CMapScreen::SetMapCenter(POINT p) {
    // A point with a negative coordinate is ignored and the old centre stays.
    if (p.x >= 0 && p.y >= 0) m_Renderer.SetCenter(p);
}

void CMapScreen::MoveMapCenter(int dx, int dy) {
    POINT c = m_Renderer.GetCenter();
    if (dx) c.x += dx;
    if (dy) c.y += dy;
    m_Renderer.SetCenter(c);
}

POINT CMapScreen::ScreenToMap(POINT s) const {
    m_Renderer.GetMainProjectionConst().ScreenToWorld(s);
    return s;
}

POINT CMapScreen::MapToScreen(POINT m) const {
    m_Renderer.GetMainProjectionConst().WorldToScreen(m);
    return m;
}

// The request is forced to 0 while GetOpenInterSection() reports off, so callers should read
// IsSplitView() afterwards instead of assuming it was granted.
void CMapScreen::SetSplitView(unsigned char f) {
    if (!GetOpenInterSection()) f = 0;
    m_Split = f;
    m_Renderer.SetSplitView(f != 0);
}

void CMapScreen::SetNightMode(int v) {
    if (v == 0 || v == 1) {
        // ToggleNight flips the palette instead of setting it, so it may run only when the mode
        // really changes; otherwise asking twice for the same mode would flip the colours back.
        if (v != m_Renderer.IsNightMode()) {
            m_Resources.ToggleNight();
            m_Renderer.SetNightMode(v);
        }
        return;
    }
    // Automatic (2) and anything else: day colours until the tick decides.
    m_Renderer.SetNightMode(0);
}

SIZE CMapScreen::GetViewHalfSize() const {
    const RECT& v = m_Renderer.GetMainProjectionConst().GetViewRect();
    return SIZE{(v.right - v.left) / 2, (v.bottom - v.top) / 2};
}

// True only with a route, a car matched to a road (area above 0) of class 1 and kind 2, and at
// least one facility found for that road. The user's setting for the panel is not looked at here;
// NarrowedView adds it.
bool CMapScreen::IsFreewayPanelShown() const {
    if (!HasRoute() || !m_Data) return false;
    const CarRoadPosition& car = g_CarRoadPosition;
    if (car.area <= 0) return false;
    CNaviData& navi = m_Data->GetNaviData();
    if (navi.GetRoadClass(car.area, car.link) != 1 || navi.GetRoadKind(car.area, car.link) != 2) return false;
    int count = 0, first = 0, group = 0, direction = 0;
    return m_Data->FindFacility(car.area, car.link, count, first, group, direction) && count > 0;
}

// Works in polar form, with the angle in degrees. Angle 0 does not return the input but mirrors it
// to (-dx, dy); (10, 0) turned by 90 has phi = 180 - 0 + 90 = 270 and gives (0, -10). The casts
// cut towards zero, so a component can come out one unit short.
POINT CMapScreen::RotateVector(int dx, int dy, float a) {
    float r = std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
    float theta = static_cast<float>(std::atan2(static_cast<float>(dy), static_cast<float>(dx)) * 57.29577951308232);
    float phi = static_cast<float>((180.0f - theta + a) * 0.017453292519943295);
    return POINT{static_cast<int>(r * std::cos(phi)), static_cast<int>(r * std::sin(phi))};
}

// At most one strip is taken off the right, and the freeway column wins over the panel: a 480 wide
// area becomes 340 with the column, 380 with the panel alone. The freeway flag is passed back
// because the overlay needs it later in the frame.
RECT CMapScreen::NarrowedView(const RECT& r, bool& freeway) const {
    RECT v = r;
    NaviAppValues* app = GetNaviAppValues();
    freeway = IsFreewayPanelShown() && GetOpenFreeWayPoi();
    if (freeway) v.right -= 140;
    else if (app && app->m_PanelOpen) v.right -= 100;
    return v;
}

// Fills the close-up's viewport or the main one depending on m_Split, so both the flag and the
// view must be set before the call.
void CMapScreen::FillBackground() {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    RECT rc = m_Split ? m_Renderer.GetCloseUpProjection().GetViewRect() : m_Renderer.GetMainProjection().GetViewRect();
    dx->FillRect(&rc, BackgroundColour(m_Split != 0), 0);
}

COLORREF CMapScreen::BackgroundColour(bool split) const {
    COLORREF c = m_Resources.GetBackgroundStartColour();
    // The colour schemes replace only the day background; at night the resource colour stands.
    if (m_Renderer.IsNightMode() != 1) {
        switch (GetNaviState()->m_ColourScheme) {
            case 1: c = RGB(150, 200, 250); break;
            case 2: c = RGB(200, 255, 150); break;
            case 3: c = RGB(215, 170, 240); break;
            default: break;
        }
    }
    NaviAppValues* app = GetNaviAppValues();
    // The close-up gets its own green ground, except when a junction picture is loaded.
    if (split && (!app || app->m_JunctionPicture.IsEmpty())) c = RGB(0, 128, 64);
    return c;
}

// The strips above and below span the full width, and those at the sides only the height of the
// view, so no pixel is filled twice. With r 480 wide and a view ending at 380, just the strip from
// 380 to 480 is left; empty strips are skipped.
void CMapScreen::FillOutside(const RECT& r, const RECT& view) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    COLORREF c = BackgroundColour(false);
    RECT parts[4] = {{r.left, r.top, r.right, view.top},
                     {r.left, view.bottom, r.right, r.bottom},
                     {r.left, view.top, view.left, view.bottom},
                     {view.right, view.top, r.right, view.bottom}};
    for (const RECT& p : parts)
        if (p.right > p.left && p.bottom > p.top) dx->FillRect(&p, c, 0);
}

void CMapScreen::DrawCar() {
    bool split = m_Split != 0;
    const CMapProjection& proj = split ? m_Renderer.GetCloseUpProjection() : m_Renderer.GetMainProjectionConst();
    POINT p = m_CarPosition;
    proj.WorldToScreen(p);
    // The close-up uses the bird icon even when the main map is flat. The two icons have different
    // offsets from the car's point, so icon and offset must be changed together.
    bool bird = split || m_Renderer.GetMainProjectionConst().HasPerspective();
    int type = GetNaviState()->m_CarType;
    if (CReBitmap* b = m_Resources.GetCarIcon(type, bird)) {
        if (bird) b->MaskBitBlt(p.x - 17, p.y - 19, 0x808000);
        else b->MaskBitBlt(p.x - 14, p.y - 20, 0x808000);
    }
    if (HasRoute()) DrawRouteFlags();
}

void CMapScreen::DrawRouteFlags() {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !m_Guide) return;
    CReBitmap flag;
    flag.Initial(dx->GetDraw());
    if (!flag.LoadBmp(GetInstanceRes(), u"DEST")) return;
    NaviAppValues* app = GetNaviAppValues();
    int sw = app ? app->m_ScreenWidth : 480, sh = app ? app->m_ScreenHeight : 234;
    bool split = m_Split != 0;
    const CMapProjection& proj = split ? m_Renderer.GetCloseUpProjection() : m_Renderer.GetMainProjectionConst();
    bool bird = m_Renderer.GetMainProjectionConst().HasPerspective();
    CRoutePoints* rp = m_Guide->GetRoutePoints();
    // Route point 0 gets no flag. A point whose x is 0 or less counts as unset.
    for (int i = 1; i <= 3; ++i) {
        const PlaceRecord& p = rp->GetPoint(i);
        if (p.x <= 0) continue;
        POINT s{p.x, p.y};
        proj.WorldToScreen(s);
        bool draw;
        // The close-up accepts a point anywhere on the screen, while the perspective view also
        // wants a 16 pixel margin: on a 480 wide screen x must lie between 16 and 464.
        if (split) draw = s.x >= 0 && s.x < sw && s.y >= 0 && s.y < sh;
        else if (bird) draw = s.x >= 16 && s.x + 16 <= sw && s.y >= 16 && s.y + 16 <= sh;
        else draw = true;  // the flat view: wherever the point falls
        if (draw) flag.MaskBitBlt(s.x - 12, s.y - 32, 0x808000);
    }
}

// Drawn only when the view mode and the navigation mode are both 2. The offset of 16 centres it: a
// 480 x 234 view puts its corner at (224, 101).
void CMapScreen::DrawCenterCursor() {
    if (m_ViewMode != 2 || GetNaviState()->GetMode() != 2) return;
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    CReBitmap cursor;
    cursor.Initial(dx->GetDraw());
    if (!cursor.LoadBmp(GetInstanceRes(), u"CENTER")) return;
    const RECT& v = m_Renderer.GetMainProjectionConst().GetViewRect();
    int w = v.right - v.left, h = v.bottom - v.top;
    cursor.MaskBitBlt(w / 2 - 16, h / 2 - 16, 0x808000);
}

void CMapScreen::DrawMapScreen(const RECT& r, unsigned char overlay) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    NaviAppValues* app = GetNaviAppValues();
    CNaviState* state = GetNaviState();
    // 1. The right panel gives way to the junction close-up and comes back after it.
    if (app) {
        // m_PanelState = 1 records that the panel was closed here and not by someone else. Only
        // then is it opened again once the junction view is gone, so a panel that was already
        // closed stays closed.
        if (m_Split || !app->m_JunctionPicture.IsEmpty() || !app->m_JunctionText.IsEmpty()) {
            if (app->m_PanelOpen) {
                app->m_PanelOpen = 0;
                app->m_PanelState = 1;
            }
        } else if (app->m_PanelState == 1 && !app->m_PanelOpen) {
            app->m_PanelOpen = 1;
            app->m_PanelState = 0;
        }
    }
    // 2. - 3. The background goes under this frame's viewport: filled
    // before the view is set it would cover the last frame's, which on the
    // first frame is none at all, and after the panel closed leaves its strip.
    dx->SetActiveRect(&r);
    // Tells ShowPointInfo that the pixels it saved under its bubble no longer match the screen.
    m_Redrawn = 1;
    bool freeway = false;
    RECT v = NarrowedView(r, freeway);
    m_Renderer.SetView(v);
    FillBackground();
    // 4. Follow the car.
    int mode = state->GetMode();
    if (mode == 1 || mode == 5) {
        POINT P = m_CarPosition;
        if (HasRoute() && m_ViewMode != 3) {
            // The centring below moves the map by a plain offset, which holds only in the flat
            // projection.
            m_Renderer.GetMainProjection().SetPerspective(false);
            SetMapCenter(P);
            RECT W = NarrowedView(r, freeway);
            // In a split frame the map is drawn in the part left of the close-up, so the offset is
            // measured at that width: 480 - 288 = 192 pixels.
            if (m_Split) {
                m_Renderer.SetSplitView(false);
                W.right = r.right - r.left - 288;
                m_Renderer.SetView(W);
                m_Renderer.SetSplitView(true);
            }
            int w = W.right - W.left, h = W.bottom - W.top;
            // Puts the car three quarters down the view, leaving more map ahead of it. With the
            // centre on P, the wanted pixel (y = 58 + 117 = 175 for a height of 234) shows M;
            // moving the centre by P - M makes that same pixel show P.
            POINT M = ScreenToMap(POINT{w / 2, h / 4 + h / 2});
            SetMapCenter(POINT{P.x - (M.x - P.x), P.y - (M.y - P.y)});
        } else {
            SetMapCenter(P);
        }
    }
    // 5. A junction picture takes the right 288 pixels.
    RECT L{r.left, r.top, r.right - r.left - 288, r.bottom};
    if (app && !app->m_JunctionPicture.IsEmpty()) {
        // The picture takes the place of the close-up, so the split is dropped and the frame goes
        // through the single-map branch below.
        m_Split = 0;
        m_Renderer.SetSplitView(false);
        dx->SetActiveRect(&L);
        m_Renderer.SetView(L);
    }
    // The order is the stacking order: the route covers the roads, and names, shields and points
    // stay readable on top. The perspective is set again here because the follow step may have
    // switched it off.
    auto passes = [&]() {
        m_Renderer.GetMainProjection().SetPerspective(m_ViewMode == 3);
        m_Renderer.UpdateScale();
        m_Renderer.DrawLayers();
        m_Renderer.DrawRoute();
        m_Renderer.DrawRoadNames();
        m_Renderer.DrawShields();
        m_Renderer.DrawAreaNames();
        m_Renderer.DrawPoints();
    };
    if (!m_Split) {
        // The map keeps to its own viewport: what lies right of it belongs
        // to the panel, and roads cut at the view's edge must not run on
        // under it.
        RECT mapRect = m_Renderer.GetMainProjectionConst().GetViewRect();
        dx->SetActiveRect(&mapRect);
        passes();
        DrawCar();
        DrawCenterCursor();
    } else {
        // The flag is lowered while the left half is drawn, since FillBackground and DrawCar would
        // otherwise work on the close-up. It is raised again before the right half, where the same
        // helpers must use the close-up projection.
        m_Split = 0;
        m_Renderer.SetSplitView(false);
        dx->SetActiveRect(&L);
        m_Renderer.SetView(L);
        FillBackground();
        passes();
        DrawCar();
        m_Split = 1;
        m_Renderer.SetSplitView(true);
        RECT K{r.right - r.left - 288, r.top, r.right, r.bottom};
        m_Renderer.SetView(K);
        dx->SetActiveRect(&K);
        FillBackground();
        m_Renderer.SetCarLink(g_CarRoadPosition.area, g_CarRoadPosition.link);
        // The close-up is centred on the car itself, without the three-quarter offset, and its box
        // is updated only after the new centre is set. It shows just the route and the car, not
        // the full set of passes.
        CMapProjection& cu = m_Renderer.GetCloseUpProjection();
        cu.SetCenter(m_CarPosition);
        cu.UpdateBox();
        m_Renderer.DrawRoute();
        DrawCar();
    }
    // 8. What the map leaves of r beside its viewport (the panel's strip,
    // the freeway column) is the map background, not the last frame; the
    // overlay then draws over it all, unless the map is being dragged.
    dx->SetActiveRect(&r);
    if (!m_Split) FillOutside(r, m_Renderer.GetMainProjectionConst().GetViewRect());
    if (!m_Resources.m_Dragging) {
        // Handed over on every frame; the destructor takes it back through ForgetScreen.
        GetMapOverlay()->SetScreen(this);
        GetMapOverlay()->Draw(r.left, r.top, r.right, r.bottom, overlay, freeway ? 1 : 0);
    }
    // 9.
    dx->Flip(nullptr, 0, 20);
    // Start-up is timed up to the first frame on the screen (the benchmark
    // reads this line; the channel writes it only with debugging output on).
    if (!m_FirstFrameShown) {
        m_FirstFrameShown = true;
        OutputDebugStringA("Map screen: first frame on the screen\r\n");
    }
}

// Leaves out the overlay and the following of the car, so the map stays where the drag puts it.
// The split view is switched off and is not restored at the end.
void CMapScreen::DrawWhileDragging(POINT a, POINT b) {
    CDxDraw* dx = GetDxDraw();
    if (!dx) return;
    m_Split = 0;
    m_Renderer.SetSplitView(false);
    NaviAppValues* app = GetNaviAppValues();
    RECT r{0, 0, app ? app->m_ScreenWidth : 480, app ? app->m_ScreenHeight : 234};
    dx->SetActiveRect(&r);
    m_Renderer.SetView(r);
    FillBackground();
    m_Redrawn = 1;
    bool freeway = false;
    RECT v = NarrowedView(r, freeway);
    // The background was filled over the full screen before this narrowing, so the strip beside
    // the map is already cleared.
    if (v.right != r.right) m_Renderer.SetView(v);
    dx->SetActiveRect(&v);
    m_Renderer.DragBy(a, b);
    m_Renderer.GetMainProjection().SetPerspective(m_ViewMode == 3);
    m_Renderer.UpdateScale();
    m_Renderer.DrawLayers();
    m_Renderer.DrawRoute();
    m_Renderer.DrawRoadNames();
    m_Renderer.DrawShields();
    m_Renderer.DrawAreaNames();
    m_Renderer.DrawPoints();
    DrawCar();
    DrawCenterCursor();
    dx->SetActiveRect(&r);
    dx->Flip(nullptr, 0, 20);
}

// Finds the route segment nearest to the raw GPS point and, if it passes both limits, writes its
// position, bearing and road back to the receiver. Returns false and leaves the receiver's record
// alone otherwise.
bool CMapScreen::SnapToRoute(CGpsReceiver* receiver, int maxDistance, int maxAngle) {
    if (!receiver || !receiver->IsStarted()) return false;
    CarPositionRecord rec = receiver->GetMatchedPosition();
    POINT g{rec.gpsX, rec.gpsY};
    int count = 0;
    const unsigned char* pts = m_Renderer.GetRoutePoints(count);
    if (!pts || count < 2) return false;
    // Reads the k-th 32-bit value of route point i from the raw byte array: 0 and 1 are the
    // coordinates, 2 the cell, 3 the link, 4 the direction. The memcpy avoids any demand on
    // alignment.
    auto rd = [&](int i, int k) {
        int32_t v;
        std::memcpy(&v, pts + static_cast<size_t>(i) * CMapRenderer::kRoutePointSize + static_cast<size_t>(k) * 4, 4);
        return v;
    };
    int best = 99999999, bearing = 0, cell = 0, link = 0, dir = 0;
    POINT bestFoot{0, 0};
    for (int i = 0; i + 1 < count; ++i) {
        POINT p{rd(i, 0), rd(i, 1)}, q{rd(i + 1, 0), rd(i + 1, 1)};
        POINT c1{std::min(p.x, q.x), std::max(p.y, q.y)}, c2{std::max(p.x, q.x), std::min(p.y, q.y)};
        // A cheap test before the perpendicular is computed: the segment is passed over when two
        // opposite corners of its bounding box are both more than 10000 away.
        if (Estimate(c1, g) > 10000 && Estimate(c2, g) > 10000) continue;
        POINT foot;
        if (!PerpendicularFoot(g, p, q, foot)) continue;
        int e = Estimate(g, foot);
        // The strict comparison keeps the earlier segment on a tie. Cell, link and direction come
        // from the segment's start point.
        if (e < best) {
            best = e;
            bestFoot = foot;
            bearing = SegmentBearing(p, q);
            cell = rd(i, 2);
            link = rd(i, 3);
            dir = rd(i, 4);
        }
    }
    int delta = AngleDiff(static_cast<int>(rec.heading), bearing);
    // The angle is checked for the nearest segment only; a slightly farther one with a better
    // bearing is not tried. If no segment had a foot, best is still 99999999 and fails any
    // ordinary distance limit.
    if (best > maxDistance || delta > maxAngle) return false;
    rec.matchedX = bestFoot.x;
    rec.matchedY = bestFoot.y;
    rec.heading = bearing;
    rec.cell = cell;
    rec.link = link;
    rec.direction = dir;
    receiver->SetMatchedPosition(rec);
    return true;
}

// Searches only the roads the renderer reports as drawn, each POINT there holding a cell in x and
// a link in y. On failure the output may be empty or hold a name that begins with a space.
bool CMapScreen::FindNearestRoadName(POINT m, char* out, size_t cap) {
    if (!m_Data || !out || cap == 0) return false;
    out[0] = 0;
    std::vector<POINT> drawn, pts;
    m_Renderer.GetDrawnRoads(drawn);
    CNaviData& navi = m_Data->GetNaviData();
    int best = 99999999;
    POINT bestLink{-1, -1};
    for (const POINT& cl : drawn) {
        navi.GetLinkPoints(cl.x, cl.y, pts);
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            POINT a = pts[k], b = pts[k + 1];
            double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len2 = dx * dx + dy * dy;
            if (len2 == 0) continue;  // coincident points have no line
            // t is the position of the foot along the segment, 0 at a and 1 at b. For a = (0, 0),
            // b = (10, 0) and m = (4, 3) it is 0.4, the foot is (4, 0) and the estimate is 27 / 10
            // = 2.
            double t = ((double(m.x) - a.x) * dx + (double(m.y) - a.y) * dy) / len2;
            POINT foot{static_cast<int>(a.x + t * dx), static_cast<int>(a.y + t * dy)};
            bool near = (std::abs(foot.x - a.x) <= 2 && std::abs(foot.y - a.y) <= 2) ||
                        (std::abs(foot.x - b.x) <= 2 && std::abs(foot.y - b.y) <= 2);
            // A foot slightly past an end still counts if it lies within 2 units of that end on
            // both axes, which closes the gaps at bends and link ends.
            if (!(t >= 0 && t <= 1) && !near) continue;
            int e = Estimate(m, foot);
            if (e < best) {
                best = e;
                bestLink = cl;
            }
        }
    }
    // The limit applies to the estimate, not the true distance: straight along an axis, 11 units
    // give 9 and pass, while 12 give 10 and fail.
    if (best >= 10 || bestLink.x < 0) return false;
    CString name = navi.GetRoadName(bestLink.x, bestLink.y);
    navmap::CopyBig5(out, cap < 61 ? cap : 61, StringToBig5(name), 255);
    return out[0] != 0 && out[0] != ' ';
}

// A place near the tap takes priority and a road name is the fallback; with neither, only the old
// bubble is removed. The old bubble has to go before the new area is saved, or it would be copied
// into m_Saved and come back later.
void CMapScreen::ShowPointInfo(HDC dc, POINT s) {
    if (!dc) return;
    NaviAppValues* app = GetNaviAppValues();
    int sw = app ? app->m_ScreenWidth : 480, sh = app ? app->m_ScreenHeight : 234;
    if (!m_Saved) m_Saved = CreateCompatibleBitmap(dc, sw, sh);
    auto restore = [&]() {
        // After a redraw the old bubble is already gone, and copying the saved pixels back would
        // put a patch of the previous frame on the new one.
        if (m_Redrawn) {
            m_Redrawn = 0;
            return;
        }
        if (IsRectEmpty(&m_BubbleRect)) return;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, m_Saved);
        BitBlt(dc, m_BubbleRect.left, m_BubbleRect.top, m_BubbleRect.right - m_BubbleRect.left,
               m_BubbleRect.bottom - m_BubbleRect.top, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    };
    POINT m = ScreenToMap(s);
    CString text;
    int count = 0;
    PlaceRecord* found = m_ZoneSearch ? m_ZoneSearch->SearchPlacesNear(m.x, m.y, -1, 15, 1, count, true) : nullptr;
    if (found && count > 0) {
        restore();
        text = Big5ToString(found->name, sizeof found->name);
        if (found->cell != 0 && found->kind > 0 && m_Data) {
            CString phone = m_Data->GetPointPhone(found->cell, found->item);
            CString address = m_Data->GetPointAddress(found->cell, found->item);
            if (phone.GetAt(0) != u'-') text += CString(u"\n") + phone;
            if (!address.IsEmpty()) text += CString(u"\n") + address;
        }
    } else {
        char name[61];
        if (!FindNearestRoadName(m, name, sizeof name)) {
            restore();
            return;
        }
        restore();
        text = Big5ToString(name);
    }
    RECT rc{s.x, s.y, s.x, s.y};
    // DT_CALCRECT only measures: it grows rc to the size of the text without drawing.
    DrawText(dc, text, text.GetLength(), &rc, DT_CALCRECT | DT_LEFT);
    int h = rc.bottom - rc.top;
    // Text reaching into the lowest 34 pixels is moved up by its own height: on a 234 high screen,
    // a tap at y = 190 with text 32 high ends at 222, past 200, and moves to 158 - 190.
    if (rc.bottom > sh - 34) OffsetRect(&rc, 0, -h);
    RECT bubble{rc.left - 5, rc.top - 3, rc.right + 5, rc.bottom + 3};
    int limit = (app && app->m_PanelOpen) ? sw - 100 : sw;
    // Moving by the full width places the bubble left of the tap, its right edge 5 pixels before
    // it. An open panel lowers the limit by its 100 pixels.
    if (bubble.right > limit) OffsetRect(&bubble, -(bubble.right - bubble.left), 0);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, m_Saved);
    // Must come before the bubble is drawn. The pixels go to the bitmap's top left corner, which
    // is where the restore step reads them from.
    BitBlt(mem, 0, 0, bubble.right - bubble.left, bubble.bottom - bubble.top, dc, bubble.left, bubble.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    m_BubbleRect = bubble;
    // A COLORREF keeps blue in its high byte, so 0xFF0000 is a blue frame.
    HPEN pen = CreatePen(PS_SOLID, 1, 0xFF0000);
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, bubble.left, bubble.top, bubble.right, bubble.bottom);
    RECT t{bubble.left + 5, bubble.top + 3, bubble.right, bubble.bottom};
    DrawText(dc, text, text.GetLength(), &t, DT_LEFT);
    SetBkMode(dc, oldMode);
    // The old pen and brush go back in first, because GDI objects must not be deleted while
    // selected into a device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
