#include "drawkit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "../base/ce_module.h"
#include "../base/ce_text.h"
#include "../window/ce_dib.h"
#include "../window/ce_font.h"
#include "../window/ce_window.h"
#include "../window/ce_window_view.h"

using ce::window::kScreenHeight;
using ce::window::kScreenWidth;
using ce::window::ToPixel;

namespace {

std::mutex g_logMutex;
std::function<void(const std::string&)> g_log;
std::atomic<bool> g_logging{false};

std::function<void(const ce::drawkit::DrawCall&)> g_recorder;
std::atomic<bool> g_recording{false};

template <class F>
inline void Record(F&& fill) {
    if (!g_recording.load(std::memory_order_relaxed)) return;
    ce::drawkit::DrawCall c{};
    fill(c);
    std::lock_guard<std::mutex> lk(g_logMutex);
    if (g_recorder) g_recorder(c);
}

void RecordLine(ce::drawkit::DrawCall::Kind kind, int x1, int y1, int x2, int y2, COLORREF color, int step) {
    Record([&](ce::drawkit::DrawCall& c) {
        c.kind = kind;
        c.pts = {POINT{x1, y1}, POINT{x2, y2}};
        c.color = color;
        c.step = step;
    });
}

void RecordShape(ce::drawkit::DrawCall::Kind kind, const POINT* pts, int count, COLORREF color, double blend) {
    if (!pts || count <= 0) return;
    Record([&](ce::drawkit::DrawCall& c) {
        c.kind = kind;
        c.pts.assign(pts, pts + count);
        c.color = color;
        c.blend = blend;
    });
}

void Log(const std::string& s) {
    if (!g_logging.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lk(g_logMutex);
    if (g_log) g_log(s);
}

inline uint32_t Mix(uint32_t dst, uint32_t src, int a /* 0..256, weight of src */) {
    uint32_t rb = ((((src & 0xFF00FF) * a) + ((dst & 0xFF00FF) * (256 - a))) >> 8) & 0xFF00FF;
    uint32_t g = ((((src & 0x00FF00) * a) + ((dst & 0x00FF00) * (256 - a))) >> 8) & 0x00FF00;
    return rb | g;
}

// Weight of the new colour for a blend value (share of what lies below).
int SrcWeight(double blend) {
    if (!(blend > 0)) return 256;
    if (blend >= 1) return 0;
    return static_cast<int>(std::lround((1.0 - blend) * 256));
}

struct Clip {
    int l, t, r, b;
};

Clip ClipOf(const CDxSurface& s) {
    return {std::max<int>(0, s.active.left), std::max<int>(0, s.active.top), std::min<int>(s.width, s.active.right),
            std::min<int>(s.height, s.active.bottom)};
}

inline void Put(CDxSurface& s, const Clip& c, int x, int y, uint32_t px) {
    if (x < c.l || x >= c.r || y < c.t || y >= c.b) return;
    s.pixels[static_cast<size_t>(y) * s.width + x] = px;
}

inline void PutA(CDxSurface& s, const Clip& c, int x, int y, uint32_t px, int a) {
    if (x < c.l || x >= c.r || y < c.t || y >= c.b || a <= 0) return;
    uint32_t& d = s.pixels[static_cast<size_t>(y) * s.width + x];
    d = a >= 256 ? px : Mix(d, px, a);
}

void HSpan(CDxSurface& s, const Clip& c, int y, int x0, int x1, uint32_t px, int a) {
    if (y < c.t || y >= c.b) return;
    x0 = std::max(x0, c.l);
    x1 = std::min(x1, c.r);
    if (x0 >= x1) return;
    uint32_t* row = s.pixels.data() + static_cast<size_t>(y) * s.width;
    if (a >= 256)
        std::fill(row + x0, row + x1, px);
    else if (a > 0)
        for (int x = x0; x < x1; ++x) row[x] = Mix(row[x], px, a);
}

// Cohen-Sutherland clip of a segment to a box grown by a margin, so that the
// anti-aliased walk only covers what can be seen.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b) {
    auto code = [&](double x, double y) {
        int c = 0;
        if (x < l) c |= 1; else if (x > r) c |= 2;
        if (y < t) c |= 4; else if (y > b) c |= 8;
        return c;
    };
    int c0 = code(x0, y0), c1 = code(x1, y1);
    for (int guard = 0; guard < 8; ++guard) {
        if (!(c0 | c1)) return true;
        if (c0 & c1) return false;
        int co = c0 ? c0 : c1;
        double x = 0, y = 0;
        if (co & 8) { x = x0 + (x1 - x0) * (b - y0) / (y1 - y0); y = b; }
        else if (co & 4) { x = x0 + (x1 - x0) * (t - y0) / (y1 - y0); y = t; }
        else if (co & 2) { y = y0 + (y1 - y0) * (r - x0) / (x1 - x0); x = r; }
        else { y = y0 + (y1 - y0) * (l - x0) / (x1 - x0); x = l; }
        if (co == c0) { x0 = x; y0 = y; c0 = code(x0, y0); }
        else { x1 = x; y1 = y; c1 = code(x1, y1); }
    }
    return !(c0 | c1);
}

// Bresenham with both end points; `pattern` > 0 draws pattern pixels, then
// leaves pattern pixels out.
void Line(CDxSurface& s, int x0, int y0, int x1, int y1, uint32_t px, int pattern) {
    Clip c = ClipOf(s);
    // Lines entirely outside the clip cost nothing.
    if ((x0 < c.l && x1 < c.l) || (x0 >= c.r && x1 >= c.r) || (y0 < c.t && y1 < c.t) || (y0 >= c.b && y1 >= c.b))
        return;
    if (std::abs(x0) > 4096 || std::abs(x1) > 4096 || std::abs(y0) > 4096 || std::abs(y1) > 4096) {
        // Far-away end points (a map line thrown off screen) would make a
        // long walk: cut the segment to what can reach the clip first.
        double a = x0, b = y0, e = x1, f = y1;
        if (!ClipSegment(a, b, e, f, c.l - 1, c.t - 1, c.r, c.b)) return;
        x0 = static_cast<int>(std::lround(a));
        y0 = static_cast<int>(std::lround(b));
        x1 = static_cast<int>(std::lround(e));
        y1 = static_cast<int>(std::lround(f));
    }
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int n = 0;; ++n) {
        if (pattern <= 0 || (n / pattern) % 2 == 0) Put(s, c, x0, y0, px);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// Xiaolin Wu's line in 16.16 fixed point.
void AALine(CDxSurface& s, double fx0, double fy0, double fx1, double fy1, uint32_t px) {
    Clip c = ClipOf(s);
    if (!ClipSegment(fx0, fy0, fx1, fy1, c.l - 2, c.t - 2, c.r + 1, c.b + 1)) return;
    bool steep = std::abs(fy1 - fy0) > std::abs(fx1 - fx0);
    if (steep) { std::swap(fx0, fy0); std::swap(fx1, fy1); }
    if (fx0 > fx1) { std::swap(fx0, fx1); std::swap(fy0, fy1); }
    int x0 = static_cast<int>(std::lround(fx0)), x1 = static_cast<int>(std::lround(fx1));
    double dx = fx1 - fx0;
    double grad = dx == 0 ? 1.0 : (fy1 - fy0) / dx;
    int32_t g = static_cast<int32_t>(grad * 65536);
    int32_t y = static_cast<int32_t>((fy0 + grad * (x0 - fx0)) * 65536);
    for (int x = x0; x <= x1; ++x, y += g) {
        int yi = y >> 16;
        int frac = (y >> 8) & 0xFF;
        int a1 = 256 - frac, a2 = frac;
        if (steep) {
            PutA(s, c, yi, x, px, a1);
            PutA(s, c, yi + 1, x, px, a2);
        } else {
            PutA(s, c, x, yi, px, a1);
            PutA(s, c, x, yi + 1, px, a2);
        }
    }
}

// ceil(p / q) for q > 0.
inline int64_t CeilDiv(int64_t p, int64_t q) { return p >= 0 ? (p + q - 1) / q : -((-p) / q); }

// Even-odd fill over pixel centres: a row takes the spans between the edge
// crossings at y + 0.5, a crossing at x taking the pixels from ceil(x - 0.5).
// Edges come in order of their first row and each keeps its crossing in
// exact integer steps from row to row, so a row costs a few additions per
// edge that crosses it (two for a convex shape, which need no sort), and a
// crossing that falls exactly between two pixel centres always goes the
// same way.
void FillPolygon(CDxSurface& s, const POINT* pts, int n, uint32_t px, int a) {
    if (!pts || n < 3) return;
    Clip c = ClipOf(s);
    struct Edge {
        int top, bottom;  // rows [top, bottom) cross it
        int64_t x0, y0;   // its upper end
        int64_t dx, dy;   // to its lower end, dy > 0
    };
    // The crossing of row y is ceil(N / Q) with N = 4 dy x0 + (4 (y - y0) + 2) dx - 2 dy
    // and Q = 4 dy; kept as x = ceil(N / Q) and the rest r = x Q - N, 0 <= r < Q.
    struct Walk {
        int bottom;
        int64_t x, r, q, stepWhole, stepPart;  // a row adds 4 dx = stepWhole Q + stepPart
    };
    Edge localEdges[64];
    Walk localWalks[64];
    std::vector<Edge> bigEdges;
    std::vector<Walk> bigWalks;
    Edge* edges = localEdges;
    Walk* walks = localWalks;
    if (n > 64) {
        bigEdges.resize(static_cast<size_t>(n));
        bigWalks.resize(static_cast<size_t>(n));
        edges = bigEdges.data();
        walks = bigWalks.data();
    }
    int ne = 0, ymin = INT32_MAX, ymax = INT32_MIN;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const POINT& p = pts[j];
        const POINT& q = pts[i];
        if (p.y == q.y) continue;  // a row centre never lies on it
        const POINT& up = p.y < q.y ? p : q;
        const POINT& down = p.y < q.y ? q : p;
        edges[ne++] = Edge{up.y, down.y, up.x, up.y, int64_t(down.x) - up.x, int64_t(down.y) - up.y};
        ymin = std::min<int>(ymin, up.y);
        ymax = std::max<int>(ymax, down.y - 1);
    }
    ymin = std::max(ymin, c.t);
    ymax = std::min(ymax, c.b - 1);
    if (ne == 0 || ymin > ymax) return;
    std::sort(edges, edges + ne, [](const Edge& l, const Edge& r) { return l.top < r.top; });
    int xsLocal[64];
    std::vector<int> xsBig;
    int* xs = xsLocal;
    if (ne > 64) {
        xsBig.resize(static_cast<size_t>(ne));
        xs = xsBig.data();
    }
    // This row's crossing; the walk moves on to the next row.
    auto Step = [](Walk& w) {
        const int64_t x = w.x;
        w.x += w.stepWhole;
        if (w.stepPart > w.r) {
            w.x += 1;
            w.r = w.q - (w.stepPart - w.r);
        } else {
            w.r -= w.stepPart;
        }
        return x;
    };
    auto clampX = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30)); };
    int na = 0, next = 0;
    for (int y = ymin; y <= ymax; ++y) {
        while (next < ne && edges[next].top <= y) {
            const Edge& e = edges[next++];
            if (e.bottom <= y) continue;
            Walk& w = walks[na++];
            w.bottom = e.bottom;
            w.q = 4 * e.dy;
            // Far-off vertices (a map line thrown off the screen) can take N
            // past 64 bits; the crossing and the rest always fit.
            const __int128 N = __int128(4 * e.dy) * e.x0 + __int128(4 * (int64_t(y) - e.y0) + 2) * e.dx - 2 * e.dy;
            __int128 x = N / w.q;
            if (x * w.q < N) ++x;  // ceil; truncation already rounds a negative N up
            w.x = static_cast<int64_t>(x);
            w.r = static_cast<int64_t>(x * w.q - N);
            const int64_t S = 4 * e.dx;
            w.stepWhole = S >= 0 ? S / w.q : -CeilDiv(-S, w.q);
            w.stepPart = S - w.stepWhole * w.q;
        }
        for (int k = 0; k < na;) {
            if (walks[k].bottom <= y) {
                walks[k] = walks[--na];
                continue;
            }
            ++k;
        }
        if (na == 2) {
            // A convex shape's row: its two crossings kept in registers.
            int l = clampX(Step(walks[0])), r = clampX(Step(walks[1]));
            if (l > r) std::swap(l, r);
            HSpan(s, c, y, l, r, px, a);
            continue;
        }
        for (int k = 0; k < na; ++k) xs[k] = clampX(Step(walks[k]));
        for (int i = 1; i < na; ++i)
            for (int k = i; k > 0 && xs[k - 1] > xs[k]; --k) std::swap(xs[k - 1], xs[k]);
        for (int k = 0; k + 1 < na; k += 2) HSpan(s, c, y, xs[k], xs[k + 1], px, a);
    }
}

// Big5 to UTF-16, one pair at a time, remembered (0: not valid).
std::atomic<uint32_t> g_big5[0x8000];

char16_t Big5Pair(uint8_t lead, uint8_t trail) {
    size_t idx = (static_cast<size_t>(lead - 0x80) << 8) | trail;
    uint32_t v = g_big5[idx].load(std::memory_order_relaxed);
    if (v) return static_cast<char16_t>(v & 0xFFFF);  // bit 16 marks "known"
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    WCHAR out[2] = {0, 0};
    int n = MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, in, 2, out, 2);
    char16_t c = n == 1 ? out[0] : 0;
    g_big5[idx].store(0x10000u | c, std::memory_order_relaxed);
    return c;
}

ce::font::Face* FaceFor(int size) { return ce::font::GetFace(u"", CDxDraw::SizeClassPixels(size), false); }

int TextWidth(ce::font::Face* f, const std::u32string& s) {
    int w = 0;
    for (char32_t c : s) w += f->Get(c).advance;
    return w;
}

void DrawGlyphMask(CDxSurface& s, const Clip& c, int gx, int gy, int w, int h, const uint8_t* mask, uint32_t px) {
    int x0 = std::max(gx, c.l), x1 = std::min(gx + w, c.r);
    int y0 = std::max(gy, c.t), y1 = std::min(gy + h, c.b);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* m = mask + static_cast<size_t>(y - gy) * w - gx;
        uint32_t* row = s.pixels.data() + static_cast<size_t>(y) * s.width;
        for (int x = x0; x < x1; ++x) {
            unsigned a = m[x];
            if (!a) continue;
            row[x] = a == 255 ? px : Mix(row[x], px, static_cast<int>(a + (a >> 7)));
        }
    }
}

}  // namespace

namespace ce::drawkit {

void SetCallRecorder(std::function<void(const DrawCall&)> recorder) {
    std::lock_guard<std::mutex> lk(g_logMutex);
    g_recorder = std::move(recorder);
    g_recording = static_cast<bool>(g_recorder);
}

void SetCallLog(std::function<void(const std::string&)> log) {
    std::lock_guard<std::mutex> lk(g_logMutex);
    g_log = std::move(log);
    g_logging = static_cast<bool>(g_log);
}

std::u32string DecodeBig5(const char* text) {
    std::u32string out;
    if (!text) return out;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        uint8_t b = *p;
        if (b < 0x80) {
            out.push_back(b);
            ++p;
            continue;
        }
        uint8_t t = p[1];
        bool leadOk = b >= 0x81 && b <= 0xFE;
        bool trailOk = (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
        if (!leadOk || !trailOk) {
            ++p;  // a stray byte: left out, the next is read on its own
            continue;
        }
        if (char16_t c = Big5Pair(b, t)) out.push_back(c);
        p += 2;
    }
    return out;
}

}  // namespace ce::drawkit

// ---- CDxDraw -----------------------------------------------------------------------
CDxDraw::CDxDraw() {
    m_surface.width = kScreenWidth;
    m_surface.height = kScreenHeight;
    m_surface.pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    m_surface.active = {0, 0, kScreenWidth, kScreenHeight};
}

CDxDraw::~CDxDraw() = default;

BOOL CDxDraw::Initial(HWND hwnd) {
    m_hwnd = hwnd;
    return hwnd && IsWindow(hwnd) ? TRUE : FALSE;
}

void CDxDraw::SetActiveRect(const RECT* rc) {
    Record([&](ce::drawkit::DrawCall& c) {
        c.kind = ce::drawkit::DrawCall::kActiveRect;
        c.rc = rc ? *rc : RECT{0, 0, m_surface.width, m_surface.height};
    });
    RECT full{0, 0, m_surface.width, m_surface.height};
    if (!rc) {
        m_surface.active = full;
        return;
    }
    RECT r;
    if (!IntersectRect(&r, rc, &full)) SetRectEmpty(&r);
    m_surface.active = r;
}

int CDxDraw::SizeClassPixels(int size) {
    static const int px[6] = {14, 14, 16, 20, 24, 32};
    return px[std::clamp(size, 0, 5)];
}

uint32_t CDxDraw::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_surface.width || y >= m_surface.height) return 0;
    return m_surface.pixels[static_cast<size_t>(y) * m_surface.width + x];
}

void CDxDraw::FillRect(const RECT* rc, COLORREF color, double blend) {
    if (rc) Record([&](ce::drawkit::DrawCall& c) {
        c.kind = ce::drawkit::DrawCall::kFillRect;
        c.rc = *rc;
        c.color = color;
        c.blend = blend;
    });
    if (!rc) return;
    Clip c = ClipOf(m_surface);
    int a = SrcWeight(blend);
    uint32_t px = ToPixel(color);
    int t = std::max<int>(rc->top, c.t), b = std::min<int>(rc->bottom, c.b);
    for (int y = t; y < b; ++y) HSpan(m_surface, c, y, rc->left, rc->right, px, a);
}

void CDxDraw::DrawLine(int x1, int y1, int x2, int y2, COLORREF color) {
    RecordLine(ce::drawkit::DrawCall::kLine, x1, y1, x2, y2, color, 0);
    Line(m_surface, x1, y1, x2, y2, ToPixel(color), 0);
}

void CDxDraw::DrawDotLine(int x1, int y1, int x2, int y2, int step, COLORREF color) {
    RecordLine(ce::drawkit::DrawCall::kDotLine, x1, y1, x2, y2, color, step);
    Line(m_surface, x1, y1, x2, y2, ToPixel(color), std::max(1, step));
}

void CDxDraw::DrawPolyLine(const POINT* pts, int count, COLORREF color) {
    RecordShape(ce::drawkit::DrawCall::kPolyLine, pts, count, color, 0);
    if (!pts || count < 2) return;
    uint32_t px = ToPixel(color);
    for (int i = 0; i + 1 < count; ++i) Line(m_surface, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, px, 0);
}

void CDxDraw::DrawAntiAliasLine(int x1, int y1, int x2, int y2, COLORREF color) {
    RecordLine(ce::drawkit::DrawCall::kAALine, x1, y1, x2, y2, color, 0);
    AALine(m_surface, x1, y1, x2, y2, ToPixel(color));
}

void CDxDraw::DrawAntiAliasEllipse(const RECT* rc, COLORREF color) {
    if (rc) Record([&](ce::drawkit::DrawCall& c) {
        c.kind = ce::drawkit::DrawCall::kAAEllipse;
        c.rc = *rc;
        c.color = color;
    });
    if (!rc) return;
    double l = std::min(rc->left, rc->right), r = std::max(rc->left, rc->right) - 1;
    double t = std::min(rc->top, rc->bottom), b = std::max(rc->top, rc->bottom) - 1;
    double cx = (l + r) / 2, cy = (t + b) / 2, ax = (r - l) / 2, by = (b - t) / 2;
    if (ax < 0.5 || by < 0.5) return;
    Clip c = ClipOf(m_surface);
    uint32_t px = ToPixel(color);
    int y0 = std::max(c.t, static_cast<int>(std::floor(t - 1))), y1 = std::min(c.b - 1, static_cast<int>(std::ceil(b + 1)));
    for (int y = y0; y <= y1; ++y) {
        double dy = y - cy;
        // Columns between the ellipses grown and shrunk by one pixel.
        auto half = [&](double a, double bb) {
            double k = 1 - (dy * dy) / (bb * bb);
            return k <= 0 ? -1.0 : a * std::sqrt(k);
        };
        double outer = half(ax + 1, by + 1), inner = half(std::max(0.0, ax - 1), std::max(0.01, by - 1));
        if (outer < 0) continue;
        int xa = static_cast<int>(std::floor(cx - outer)), xb = static_cast<int>(std::ceil(cx + outer));
        int ia = inner < 0 ? xb : static_cast<int>(std::ceil(cx - inner)), ib = inner < 0 ? xa : static_cast<int>(std::floor(cx + inner));
        auto shade = [&](int x) {
            double ex = (x - cx) / ax, ey = dy / by;
            double f = ex * ex + ey * ey - 1;
            double gx = 2 * (x - cx) / (ax * ax), gy = 2 * dy / (by * by);
            double grad = std::sqrt(gx * gx + gy * gy);
            double dist = grad > 0 ? std::abs(f) / grad : 1;
            int a = static_cast<int>((1.0 - dist) * 256);
            if (a > 0) PutA(m_surface, c, x, y, px, std::min(a, 256));
        };
        for (int x = std::max(xa, c.l); x <= std::min(ia, c.r - 1); ++x) shade(x);
        for (int x = std::max(std::max(ib, ia + 1), c.l); x <= std::min(xb, c.r - 1); ++x) shade(x);
    }
}

void CDxDraw::FillConvexPolygon(const POINT* pts, int count, COLORREF color, double blend) {
    RecordShape(ce::drawkit::DrawCall::kConvex, pts, count, color, blend);
    FillPolygon(m_surface, pts, count, ToPixel(color), SrcWeight(blend));
}

void CDxDraw::FillAnyPolygon(const POINT* pts, int count, COLORREF color) {
    RecordShape(ce::drawkit::DrawCall::kAnyPolygon, pts, count, color, 0);
    FillPolygon(m_surface, pts, count, ToPixel(color), 256);
}

void CDxDraw::DrawStr(const char* text, int size, int x, int y, int textType, COLORREF color, COLORREF color2) {
    if (text) Record([&](ce::drawkit::DrawCall& c) {
        c.kind = ce::drawkit::DrawCall::kText;
        c.text = text;
        c.size = size;
        c.rc = RECT{x, y, x, y};
        c.type = textType;
        c.color = color;
        c.color2 = color2;
    });
    if (!text) return;
    if (g_logging.load(std::memory_order_relaxed))
        Log("DrawStr " + std::string(text) + " " + std::to_string(size) + " " + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string(textType));
    std::u32string s = ce::drawkit::DecodeBig5(text);
    ce::font::Face* f = FaceFor(size);
    Clip c = ClipOf(m_surface);
    int base = y + f->Ascent();
    if (y > c.b || base + f->Descent() + 1 < c.t) return;
    uint32_t px = ToPixel(color), px2 = ToPixel(color2);
    int pen = x;
    for (char32_t ch : s) {
        if (pen > c.r) break;
        if (textType == 2) {
            const ce::font::Glyph& g = f->GetOutlined(ch);
            if (g.width > 0) {
                DrawGlyphMask(m_surface, c, pen + g.left - 1, base - g.top - 1, g.width + 2, g.height + 2, g.outline.data(), px2);
                DrawGlyphMask(m_surface, c, pen + g.left, base - g.top, g.width, g.height, g.alpha.data(), px);
            }
            pen += g.advance;
        } else {
            const ce::font::Glyph& g = f->Get(ch);
            if (g.width > 0) DrawGlyphMask(m_surface, c, pen + g.left, base - g.top, g.width, g.height, g.alpha.data(), px);
            pen += g.advance;
        }
    }
}

SIZE CDxDraw::GetStrSize(const char* text, int size) {
    ce::font::Face* f = FaceFor(size);
    return SIZE{TextWidth(f, ce::drawkit::DecodeBig5(text)), f->Height()};
}

POINT CDxDraw::CalculateRt(const char* text, int size, RECT rc, int alignment) {
    SIZE sz = GetStrSize(text, size);
    POINT p;
    p.y = rc.top + (rc.bottom - rc.top - sz.cy) / 2;
    switch (alignment) {
        case 0: p.x = rc.left; break;
        case 2: p.x = rc.right - sz.cx; break;
        default: p.x = rc.left + (rc.right - rc.left - sz.cx) / 2; break;
    }
    return p;
}

void CDxDraw::Flip(const RECT* rc, int, int) {
    Record([&](ce::drawkit::DrawCall& c) { c.kind = ce::drawkit::DrawCall::kFlip; });
    RECT r{0, 0, m_surface.width, m_surface.height};
    if (rc) IntersectRect(&r, rc, &r);
    // The window's screen area; without a live window the whole screen.
    RECT area{0, 0, kScreenWidth, kScreenHeight};
    if (m_hwnd && IsWindow(m_hwnd)) GetWindowRect(m_hwnd, &area);
    RECT screen{0, 0, kScreenWidth, kScreenHeight};
    IntersectRect(&area, &area, &screen);
    if (!IntersectRect(&r, &r, &area)) return;
    if (g_logging.load(std::memory_order_relaxed))
        Log("Flip " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
            std::to_string(r.bottom));
    {
        std::lock_guard<std::mutex> lk(ce::window::ScreenMutex());
        uint32_t* screenPx = ce::window::Screen();
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(screenPx + static_cast<size_t>(y) * kScreenWidth + r.left,
                        m_surface.pixels.data() + static_cast<size_t>(y) * m_surface.width + r.left,
                        static_cast<size_t>(r.right - r.left) * 4);
    }
    ce::window::ScreenChanged(r);
}

// ---- CReBitmap -----------------------------------------------------------------------
BOOL CReBitmap::LoadBmp(HINSTANCE inst, LPCWSTR name) {
    Release();
    if (!name) return FALSE;
    if (g_logging.load(std::memory_order_relaxed))
        Log("LoadBmp " + (IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : ce::ToUtf8(name)));
    HRSRC r = FindResourceW(inst, name, RT_BITMAP);
    if (!r) return FALSE;
    const void* data = LockResource(LoadResource(inst, r));
    if (!ce::dib::Decode(data, SizeofResource(inst, r), &m_width, &m_height, &m_pixels)) {
        Release();
        return FALSE;
    }
    if (!IS_INTRESOURCE(name)) m_name = name;
    return TRUE;
}

BOOL CReBitmap::LoadBmp(HBITMAP bmp) {
    Release();
    if (!ce::gdi::BitmapPixels(bmp, &m_width, &m_height, &m_pixels)) {
        Release();
        return FALSE;
    }
    return TRUE;
}

void CReBitmap::Release() {
    m_width = m_height = 0;
    m_pixels.clear();
    m_name.clear();
}

void CReBitmap::Blit(int x, int y, bool keyed, uint32_t key, int srcWeight) {
    Record([&](ce::drawkit::DrawCall& c) {
        c.kind = ce::drawkit::DrawCall::kBlit;
        c.rc = RECT{x, y, x + m_width, y + m_height};
        c.type = keyed ? 1 : 0;
        c.blend = 1.0 - srcWeight / 256.0;
    });
    if (!m_pSurface || m_width <= 0 || m_pSurface->pixels.empty()) return;
    CDxSurface& s = *m_pSurface;
    Clip c = ClipOf(s);
    int x0 = std::max(x, c.l), x1 = std::min(x + m_width, c.r);
    int y0 = std::max(y, c.t), y1 = std::min(y + m_height, c.b);
    for (int yy = y0; yy < y1; ++yy) {
        const uint32_t* src = m_pixels.data() + static_cast<size_t>(yy - y) * m_width - x;
        uint32_t* dst = s.pixels.data() + static_cast<size_t>(yy) * s.width;
        if (!keyed && srcWeight >= 256) {
            std::memcpy(dst + x0, src + x0, static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        for (int xx = x0; xx < x1; ++xx) {
            uint32_t p = src[xx];
            if (keyed && p == key) continue;
            dst[xx] = srcWeight >= 256 ? p : Mix(dst[xx], p, srcWeight);
        }
    }
}

void CReBitmap::MaskBitBlt(int x, int y, COLORREF key) {
    if (g_logging.load(std::memory_order_relaxed) && m_width > 0)
        Log("MaskBitBlt " + ce::ToUtf8(m_name) + " " + std::to_string(x) + " " + std::to_string(y));
    Blit(x, y, true, ToPixel(key), 256);
}

void CReBitmap::TransparentBitBltwithMask(int x, int y, double alpha, COLORREF key) {
    if (g_logging.load(std::memory_order_relaxed) && m_width > 0)
        Log("TransparentBitBltwithMask " + ce::ToUtf8(m_name) + " " + std::to_string(x) + " " + std::to_string(y));
    Blit(x, y, true, ToPixel(key), SrcWeight(alpha));
}

void CReBitmap::BitBlt(int x, int y) { Blit(x, y, false, 0, 256); }
