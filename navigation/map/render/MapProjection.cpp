/*
 * Turns map positions into pixels and back in up to three steps: flat scaling about the view
 * centre, a turn, and a perspective row scale. The forward path runs them in that order and the
 * inverse path undoes them backwards, both reading the view rectangle, centre, half sizes, angle
 * and vanishing point held by the projection. The culling tests read boxes that UpdateBox derives
 * from the same state, so it has to run after a change of rectangle, centre, scale or angle. The
 * free functions at the top are separate integer geometry on a shared sine table.
 */
#include "MapProjection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Truncating division of a 64-bit product: map units times pixels outgrow 32 bits.
inline int32_t MulDivT(int64_t a, int64_t b, int64_t d) {
    // A view without width or height gives a zero divisor; the offset then collapses to 0 instead
    // of trapping.
    if (d == 0) return 0;
    return static_cast<int32_t>((a * b) / d);
}

// Sine and cosine for whole degrees, scaled by 2^18 = 262144 and rounded. Sine includes 180 so
// that the second half circle can be read as a negated first half; cosine stops at 179 and
// FixedCos answers 180 itself.
struct FixedTables {
    int32_t sin[181];
    int32_t cos[180];
    FixedTables() {
        const double rad = 3.14159265358979323846 / 180.0;
        for (int i = 0; i <= 180; ++i) sin[i] = static_cast<int32_t>(std::lround(std::sin(i * rad) * 262144.0));
        for (int i = 0; i < 180; ++i) cos[i] = static_cast<int32_t>(std::lround(std::cos(i * rad) * 262144.0));
    }
};

const FixedTables& Tables() {
    static const FixedTables t;
    return t;
}

// Brings an angle into 0 .. 360, where 360 stays 360: 361 gives 1, 720 gives 360, -1 gives 359 and
// -360 gives 0. The negation is done in 64 bits because the smallest int has no positive
// counterpart.
int NormaliseDegrees(int a) {
    if (a > 360) return ((a - 361) % 360) + 1;
    if (a < 0) return 359 - ((-(int64_t)a - 1) % 360);
    return a;
}

}  // namespace

// The product is taken in 64 bits and shifted down by the table's 18 bits, which rounds toward
// minus infinity. FixedSin(100, 30) is 100 * 131072 >> 18 = 50.
int FixedSin(int r, int degrees) {
    int a = NormaliseDegrees(degrees);
    const FixedTables& t = Tables();
    if (a <= 180) return static_cast<int>((static_cast<int64_t>(r) * t.sin[a]) >> 18);
    return static_cast<int>((-(static_cast<int64_t>(r) * t.sin[a - 180])) >> 18);
}

int FixedCos(int r, int degrees) {
    int a = NormaliseDegrees(degrees);
    // Cosine is symmetric about 180, so 270 reads the entry for 90 and 360 the entry for 0.
    if (a > 180) a = 360 - a;
    if (a == 180) return -r;
    return static_cast<int>((static_cast<int64_t>(r) * Tables().cos[a]) >> 18);
}

// Angle 0 moves the point toward smaller x and 90 toward larger y, so this angle does not share
// its zero direction with Bearing.
POINT OffsetPoint(POINT p, int r, int degrees) {
    POINT q;
    q.x = p.x - FixedCos(r, degrees);
    q.y = p.y + FixedSin(r, degrees);
    return q;
}

int Bearing(POINT a, POINT b) {
    float dx = static_cast<float>(a.x - b.x);
    float dy = static_cast<float>(a.y - b.y);
    // The arguments are x first, then y, which puts 0 along +y: a = (10, 0) and b = (0, 0) give
    // 90.
    float deg = static_cast<float>(std::atan2(dx, dy) * 57.29577951471995);
    return static_cast<int>(std::lround(deg));
}

namespace {
// Worked out once for the distances of points on and near the screen.
const float* PerspectiveScales() {
    static const std::vector<float> table = [] {
        std::vector<float> t(CMapProjection::kScaleRows);
        // The index is the row distance plus 70, so index 0 holds 300 / 10 = 30 and index 290,
        // distance 220, holds 1.
        for (int d = 0; d < CMapProjection::kScaleRows; ++d) t[size_t(d)] = 300.0f / static_cast<float>(d - 70 + 80);
        return t;
    }();
    return table.data();
}
}  // namespace

CMapProjection::CMapProjection()
    : m_Scales(PerspectiveScales()), m_View{0, 0, 0, 0}, m_Visible{0, 0, 0, 0}, m_Extended{0, 0, 0, 0}, m_Center{0, 0},
      m_HalfWidth(0), m_HalfHeight(0), m_Vanish{0, 0}, m_Angle(0), m_Sin(0), m_Cos(10000),
      m_Perspective(0) {}

// Sine and cosine are kept as integers in 1/10000, cut toward zero: 45 degrees gives 7071 for
// both. The visible box is not refreshed here.
void CMapProjection::SetRotation(int degrees) {
    m_Angle = degrees;
    double r = degrees * 0.017453292519943295;
    m_Sin = static_cast<int>(std::sin(r) * 10000.0);
    m_Cos = static_cast<int>(std::cos(r) * 10000.0);
}

// The vanishing point comes from the current view rectangle, so this must be called again after
// SetViewRect. A view from 0 to 480 puts it at row 240 + 60 = 300.
void CMapProjection::SetPerspective(bool on) {
    m_Perspective = on ? 1 : 0;
    m_Vanish.x = Cx();
    m_Vanish.y = Cy() + (m_View.bottom - m_View.top) / 8;
}

// With 400 pixels and 1200 map units to the half width, a pixel 100 right of the centre lies 300
// units east. The y part is subtracted because screen rows grow downward and map y grows north.
void CMapProjection::InverseFlatStep(POINT& p) const {
    p.x = m_Center.x + MulDivT(static_cast<int64_t>(p.x) - Cx(), m_HalfWidth, Hw());
    p.y = m_Center.y - MulDivT(static_cast<int64_t>(p.y) - Cy(), m_HalfHeight, Hh());
}

// At 90 degrees a point 100 pixels right of the centre lands 100 pixels above it. Both offsets are
// read before either coordinate is written.
void CMapProjection::RotateStep(POINT& p) const {
    int64_t dx = static_cast<int64_t>(p.x) - Cx(), dy = static_cast<int64_t>(p.y) - Cy();
    int32_t x = static_cast<int32_t>(Cx() + (m_Sin * dy) / 10000 + (m_Cos * dx) / 10000);
    int32_t y = static_cast<int32_t>(Cy() + (m_Cos * dy) / 10000 - (m_Sin * dx) / 10000);
    p.x = x;
    p.y = y;
}

// The same matrix with the sine signs swapped. Each term is truncated on its own, so a round trip
// can be off by a pixel or so.
void CMapProjection::InverseRotateStep(POINT& p) const {
    int64_t dx = static_cast<int64_t>(p.x) - Cx(), dy = static_cast<int64_t>(p.y) - Cy();
    int32_t x = static_cast<int32_t>(Cx() + (m_Cos * dx) / 10000 - (m_Sin * dy) / 10000);
    int32_t y = static_cast<int32_t>(Cy() + (m_Cos * dy) / 10000 + (m_Sin * dx) / 10000);
    p.x = x;
    p.y = y;
}

void CMapProjection::InversePerspectiveStep(POINT& p) const {
    int den = p.y - m_View.bottom + 300;
    if (den == 0) den = 1;  // the horizon row itself: take the farthest finite row
    // Solves s = 300 * d / (d + 80) for d, where s is the height above the bottom edge: s = 150
    // gives d = 80 * 150 / 150 = 80. The x line then divides by the forward scale, 300 / (d + 80).
    int d = MulDivT(80, m_View.bottom - p.y, den);
    p.x = m_Vanish.x + MulDivT(static_cast<int64_t>(p.x) - m_Vanish.x, static_cast<int64_t>(d) + 80, 300);
    p.y = m_Vanish.y - d;
}

void CMapProjection::WorldToScreen(POINT& p) const {
    FlatStep(p);
    if (m_Angle != 0) RotateStep(p);
    if (m_Perspective) PerspectiveStep(p);
}

void CMapProjection::ScreenToWorld(POINT& p) const {
    if (m_Perspective) InversePerspectiveStep(p);
    if (m_Angle != 0) InverseRotateStep(p);
    InverseFlatStep(p);
}

void CMapProjection::WorldToScreen(POINT* pts, int n) const {
    for (int i = 0; i < n; ++i) WorldToScreen(pts[i]);
}

// Fewer than two points are left unchanged in this form and in the turning one, while the
// perspective form also converts a single point.
void CMapProjection::FlatStep(POINT* pts, int n) const {
    if (n < 2) return;
    for (int i = 0; i < n; ++i) FlatStep(pts[i]);
}

void CMapProjection::RotateStep(POINT* pts, int n) const {
    if (n < 2) return;
    for (int i = 0; i < n; ++i) RotateStep(pts[i]);
}

void CMapProjection::PerspectiveStep(POINT* pts, int n) const {
    for (int i = 0; i < n; ++i) PerspectiveStep(pts[i]);
}

// Turns the view corners back, takes their upright bounds and converts two opposite corners to map
// units. Top ends up larger than bottom, as map y grows north.
void CMapProjection::UpdateBox() {
    POINT tl, br;
    if (m_Angle == 0) {
        tl = {m_View.left, m_View.top};
        br = {m_View.right, m_View.bottom};
    } else {
        POINT c[4] = {{m_View.left, m_View.top}, {m_View.right, m_View.top},
                      {m_View.right, m_View.bottom}, {m_View.left, m_View.bottom}};
        for (POINT& q : c) InverseRotateStep(q);
        tl = br = c[0];
        for (const POINT& q : c) {
            tl.x = std::min(tl.x, q.x);
            tl.y = std::min(tl.y, q.y);
            br.x = std::max(br.x, q.x);
            br.y = std::max(br.y, q.y);
        }
    }
    InverseFlatStep(tl);
    InverseFlatStep(br);
    m_Visible = {tl.x, tl.y, br.x, br.y};
    int w = m_Visible.right - m_Visible.left;
    int h = m_Visible.top - m_Visible.bottom;
    // The perspective shows more of the far side, so its box gains a quarter of the width on each
    // side and one full height at the top. A box 400 wide and 300 high becomes 600 by 600, with
    // the near edge unchanged.
    m_Extended = {m_Visible.left - w / 4, m_Visible.top + h, m_Visible.right + w / 4, m_Visible.bottom};
}

bool CMapProjection::IsOutsideView(POINT p) const {
    const RECT& b = GetVisibleBox();
    return p.x < b.left || p.x > b.right || p.y < b.bottom || p.y > b.top;
}

// Compares the segment's bounds with the box, so false means only that it may be visible: a
// diagonal that passes a corner is kept.
bool CMapProjection::IsSegmentOutside(POINT a, POINT b) const {
    const RECT& box = GetVisibleBox();
    int minx = std::min(a.x, b.x), maxx = std::max(a.x, b.x);
    int miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
    return maxx < box.left || minx > box.right || maxy < box.bottom || miny > box.top;
}

bool CMapProjection::IsBoxOutsideScreen(POINT mn, POINT mx) const {
    // Positive half sizes are needed for the two-corner shortcut; a negative one would swap the
    // corners.
    if (m_Angle == 0 && !m_Perspective && Hw() >= 0 && Hh() >= 0 && m_HalfWidth > 0 && m_HalfHeight > 0) {
        // The flat step takes x and y apart and keeps their order (x to the
        // right, y down), so two corners give the bounds of all four.
        POINT lb = mn, rt = mx;
        FlatStep(lb);
        FlatStep(rt);
        return lb.y < m_View.top || rt.y > m_View.bottom || rt.x < m_View.left || lb.x > m_View.right;
    }
    // The flat step takes x and y apart, so the corners share two steps.
    POINT lb = mn, rt = mx;
    if (m_Angle == 0 && m_Perspective) {
        // Unturned, the corners lie on two rows: the rows first, whose
        // screen rows alone may put the box above or below the screen
        // before its columns are worked out.
        FlatStepY(lb);
        FlatStepY(rt);
        const PerspectiveRow low = RowOf(lb.y), high = RowOf(rt.y);
        if (std::max(low.y, high.y) < m_View.top || std::min(low.y, high.y) > m_View.bottom) return true;
        FlatStepX(lb);
        FlatStepX(rt);
        // The two rows have different scales, so the leftmost or rightmost corner can lie on
        // either row and all four are compared.
        const int xs[4] = {PerspectiveX(lb.x, low), PerspectiveX(rt.x, low), PerspectiveX(rt.x, high),
                           PerspectiveX(lb.x, high)};
        return *std::max_element(xs, xs + 4) < m_View.left || *std::min_element(xs, xs + 4) > m_View.right;
    }
    FlatStep(lb);
    FlatStep(rt);
    // A turn mixes x and y, so each corner is carried through separately and the bounds are taken
    // afterwards. A turned box whose bounds touch the screen counts as not outside.
    POINT c[4] = {{lb.x, lb.y}, {rt.x, lb.y}, {rt.x, rt.y}, {lb.x, rt.y}};
    int l = 0, t = 0, r = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_Angle != 0) RotateStep(c[i]);
        if (m_Perspective) PerspectiveStep(c[i]);
        if (i == 0 || c[i].x < l) l = c[i].x;
        if (i == 0 || c[i].x > r) r = c[i].x;
        if (i == 0 || c[i].y < t) t = c[i].y;
        if (i == 0 || c[i].y > b) b = c[i].y;
    }
    return b < m_View.top || t > m_View.bottom || r < m_View.left || l > m_View.right;
}
