// The densest map frames of the large set, measured two ways in one run:
// the program's own frame (map data, projection, drawing, flip), and cairo
// replaying the drawing calls that frame made (recorded from the surface)
// on an image surface of the same size. Every zoom index, flat and bird
// view, over the cell of the large set with the most roads; then a pan of
// 240 frames across the island at the zoom whose frame is the heaviest,
// whose worst frame (blocks read from the file included) is what a driver
// sees when the map scrolls. Each figure also as a share of the 13 ms tick.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviData.h"
#include "NaviState.h"
#include "base/ce_text.h"
#include "drawkit/drawkit.h"
#include "window/ce_font.h"

namespace {

using ce::drawkit::DrawCall;
// Frame's view rectangle, the cairo surface and the flip buffer all take their size from here, so
// both sides of the comparison draw the same number of pixels.
constexpr int W = 480, H = 234;

// Holds one open map set and its screen for both benchmarks. If the set does not open, the object
// still exists with opened false, and each benchmark checks that before it draws.
struct World {
    CDxDraw dx;
    CMapData data;
    CMapScreen* screen = nullptr;
    bool opened = false;
    POINT densest{};
    World() {
        std::string dev = FRAME_REPLAY_LARGE_DIR;
        for (char& c : dev)
            if (c == '/') c = '\\';
        navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
        SetDxDraw(&dx);
        opened = data.Open();
        screen = new CMapScreen(nullptr, CString(), &data);
        // Mode 2 is browsing, in which the centre stays where Frame puts it.
        GetNaviState()->SetMode(2);
        // The cell with the most roads, at the middle of its road ends.
        CNaviData& nd = data.GetNaviData();
        // Only a count above the best so far replaces it, so the first cell wins a tie, and best
        // >= 0 implies most > 0, which keeps the division below from dividing by zero. With no
        // roads at all densest stays at 0, 0.
        int best = -1, most = 0;
        for (int c = 0; c < nd.GetCellCount(); ++c)
            if (int n = nd.GetLinkCount(c); n > most) most = n, best = c;
        if (best >= 0) {
            // The sums need 64 bits: with x near 12174000, about 177 road ends already pass the
            // range of a 32-bit int.
            int64_t sx = 0, sy = 0;
            for (int k = 0; k < most; ++k) {
                POINT p = nd.GetNodePosition(best, k, 0);
                sx += p.x, sy += p.y;
            }
            densest = POINT{int(sx / most), int(sy / most)};
        }
    }
    // The screen was given a pointer to data, so it goes first, while data and dx still exist. The
    // global surface pointer is cleared before dx itself is destroyed, which happens after this
    // body.
    ~World() {
        delete screen;
        SetDxDraw(nullptr);
    }
    // Sets view mode, zoom, view, centre and car anew on each call, so a frame does not inherit
    // these from the one measured before it.
    void Frame(POINT at, int zoom, bool bird) {
        screen->m_ViewMode = bird ? 3 : 2;
        screen->SetZoomIndex(zoom);
        RECT r{0, 0, W, H};
        screen->GetRenderer().SetView(r);
        screen->SetMapCenter(at);
        screen->SetCarPosition(at);
        screen->DrawMapScreen(r, 1);
    }
};

// Built on the first call, which both benchmarks make ahead of their measuring loops, so opening
// the set is not part of a frame's time.
World& TheWorld() {
    static World w;
    return w;
}

// Cairo doing what the recorded calls did.
struct CairoReplay {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_font_face_t* face = nullptr;
    // Owns its surfaces until the destructor. Blits of equal size and kind share one bitmap, so
    // only the first replay that needs it pays for making it.
    std::map<std::pair<int, int>, cairo_surface_t*> images;
    std::vector<uint32_t> screen = std::vector<uint32_t>(size_t(W) * H);
    CairoReplay() {
        FcPattern* pat = FcPatternCreate();
        // The pattern keeps its own copy of the string, so the temporary path may die at the end
        // of this statement.
        FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(ce::font::FaceFile(u"").c_str()));
        face = cairo_ft_font_face_create_for_pattern(pat);
        FcPatternDestroy(pat);
    }
    ~CairoReplay() {
        for (auto& [size, img] : images) cairo_surface_destroy(img);
        cairo_font_face_destroy(face);
        cairo_surface_destroy(surface);
    }
    // A bitmap of a blit's size: opaque, or with a keyed-out border.
    cairo_surface_t* Image(int w, int h, bool keyed) {
        // A negative height marks the keyed variant: a 20 by 10 blit is stored under (20, 10) when
        // opaque and (20, -10) when keyed.
        auto key = std::make_pair(w, keyed ? -h : h);
        if (auto it = images.find(key); it != images.end()) return it->second;
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
        // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards,
        // or it may go on using stale contents.
        cairo_surface_flush(img);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(img));
        const int stride = cairo_image_surface_get_stride(img) / 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[y * stride + x] = keyed && (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 0 : 0xFF336699u;
        cairo_surface_mark_dirty(img);
        return images[key] = img;
    }
    static void Colour(cairo_t* cr, COLORREF c, double alpha = 1) {
        cairo_set_source_rgba(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0, alpha);
    }
    // Needs at least one point, which the callers' size checks ensure. The half pixel puts
    // coordinates on pixel centres: a vertical line of width 1 at x = 10 runs along 10.5 and
    // covers exactly column 10.
    static void Path(cairo_t* cr, const std::vector<POINT>& pts, bool close) {
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t k = 1; k < pts.size(); ++k) cairo_line_to(cr, pts[k].x + 0.5, pts[k].y + 0.5);
        if (close) cairo_close_path(cr);
    }
    // Each replay starts with a fresh context, so clip, dash and antialiasing left by the last one
    // do not carry over. The surface and the bitmaps do persist.
    void Play(const std::vector<DrawCall>& calls) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, face);
        cairo_set_line_width(cr, 1);
        for (const DrawCall& c : calls) {
            switch (c.kind) {
            case DrawCall::kActiveRect:
                // cairo_clip intersects with the clip in force, so without the reset successive
                // active rectangles could only shrink the drawing area.
                cairo_reset_clip(cr);
                cairo_rectangle(cr, c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top);
                cairo_clip(cr);
                break;
            case DrawCall::kFillRect:
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                // Blend is the share of the background that stays: 0 paints opaque, 0.25 paints
                // with alpha 0.75.
                Colour(cr, c.color, 1 - c.blend);
                cairo_rectangle(cr, c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top);
                cairo_fill(cr);
                break;
            case DrawCall::kLine:
            case DrawCall::kDotLine:
            case DrawCall::kPolyLine:
            case DrawCall::kAALine: {
                if (c.pts.size() < 2) break;
                cairo_set_antialias(cr, c.kind == DrawCall::kAALine ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
                double dash = c.step;
                // One dash entry means equal runs on and off, so a step of 3 draws 3 pixels and
                // skips 3. A count of 0 gives a solid line.
                cairo_set_dash(cr, &dash, c.kind == DrawCall::kDotLine ? 1 : 0, 0);
                Colour(cr, c.color);
                Path(cr, c.pts, false);
                cairo_stroke(cr);
                cairo_set_dash(cr, nullptr, 0, 0);
                break;
            }
            case DrawCall::kConvex:
            case DrawCall::kAnyPolygon:
                if (c.pts.size() < 3) break;
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                // Even-odd leaves doubly covered areas of a self-crossing outline empty, where the
                // winding rule can fill them.
                cairo_set_fill_rule(cr, c.kind == DrawCall::kAnyPolygon ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                Colour(cr, c.color, 1 - c.blend);
                Path(cr, c.pts, true);
                cairo_fill(cr);
                break;
            case DrawCall::kAAEllipse: {
                const double w = c.rc.right - c.rc.left, h = c.rc.bottom - c.rc.top;
                // A zero scale would put the context into an error state, and cairo would then
                // ignore the calls that follow.
                if (w < 1 || h < 1) break;
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
                Colour(cr, c.color);
                cairo_save(cr);
                cairo_translate(cr, c.rc.left + w / 2, c.rc.top + h / 2);
                cairo_scale(cr, w / 2, h / 2);
                cairo_arc(cr, 0, 0, 1, 0, 6.2831853);
                // The path is kept in device space, so restoring before the stroke leaves the pen
                // 1 pixel wide. Under the scale of a 40 by 20 ellipse it would be 20 by 10 pixels.
                cairo_restore(cr);
                cairo_stroke(cr);
                break;
            }
            case DrawCall::kText: {
                const std::string utf8 = ce::ToUtf8(ce::FromBig5(c.text.c_str()));
                const int px = CDxDraw::SizeClassPixels(c.size);
                cairo_set_font_size(cr, px);
                // Cairo places text by its baseline, so the rectangle's top is moved down by the
                // font size.
                cairo_move_to(cr, c.rc.left, c.rc.top + px);
                if (c.type == 2) {
                    cairo_text_path(cr, utf8.c_str());
                    Colour(cr, c.color2);
                    // Stroking first and keeping the path lets the fill cover the inner half of
                    // the outline.
                    cairo_stroke_preserve(cr);
                    Colour(cr, c.color);
                    cairo_fill(cr);
                } else {
                    Colour(cr, c.color);
                    cairo_show_text(cr, utf8.c_str());
                }
                break;
            }
            case DrawCall::kBlit: {
                // Outside the bitmap the source is transparent, so painting the whole clip area
                // changes only the blit's rectangle.
                cairo_set_source_surface(cr, Image(c.rc.right - c.rc.left, c.rc.bottom - c.rc.top, c.type == 1),
                                         c.rc.left, c.rc.top);
                if (c.blend > 0) cairo_paint_with_alpha(cr, 1 - c.blend);
                else cairo_paint(cr);
                break;
            }
            case DrawCall::kFlip: {
                cairo_surface_flush(surface);
                const uint8_t* data = cairo_image_surface_get_data(surface);
                const int stride = cairo_image_surface_get_stride(surface);
                // Copied row by row because cairo's stride may be wider than W * 4 bytes.
                for (int y = 0; y < H; ++y) std::memcpy(&screen[size_t(y) * W], data + y * stride, W * 4);
                break;
            }
            }
        }
        cairo_destroy(cr);
    }
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Sorts its own copy. Nine values give index 4, the true middle; an empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Written by BM_DensestFrames and read by the pan, which uses the starting 4 if no sweep has set
// it.
int g_heaviestZoom = 4;

// Every zoom in both views: the median frame of each, the worst of those
// medians, and cairo's replay of the same frames.
void BM_DensestFrames(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) {
        state.SkipWithError("the large set does not open");
        return;
    }
    CairoReplay cairo;
    const int frames = 9;
    double worst = 0, worstCairo = 0, sumOurs = 0, sumCairo = 0;
    for (auto _ : state) {
        for (int bird = 0; bird < 2; ++bird)
            for (int zoom = 0; zoom < 10; ++zoom) {
                w.Frame(w.densest, zoom, bird);  // its blocks in the cache
                std::vector<DrawCall> calls;
                // Recording is on for one untimed frame only, so copying the calls adds nothing to
                // the measured ones. It is switched off while the vector it refers to is still
                // alive.
                ce::drawkit::SetCallRecorder([&](const DrawCall& c) { calls.push_back(c); });
                w.Frame(w.densest, zoom, bird);
                ce::drawkit::SetCallRecorder(nullptr);
                std::vector<double> ours, theirs;
                // The two sides alternate, so a slow spell of the machine tends to touch both, and
                // the median drops single outliers such as the replay that first makes the
                // bitmaps.
                for (int i = 0; i < frames; ++i) {
                    auto a = std::chrono::steady_clock::now();
                    w.Frame(w.densest, zoom, bird);
                    auto b = std::chrono::steady_clock::now();
                    cairo.Play(calls);
                    auto c = std::chrono::steady_clock::now();
                    ours.push_back(Ms(a, b));
                    theirs.push_back(Ms(b, c));
                }
                const double m = Median(ours), mc = Median(theirs);
                if (m > worst) worst = m, g_heaviestZoom = zoom;
                // Kept apart from our worst, so the two maxima may come from different zooms or
                // views.
                worstCairo = std::max(worstCairo, mc);
                sumOurs += m;
                sumCairo += mc;
                state.counters[std::string(bird ? "bird_z" : "flat_z") + std::to_string(zoom) + "_ms"] = m;
            }
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_of_13ms"] = worst / 13.0;
    state.counters["cairo_worst_ms"] = worstCairo;
    state.counters["worst_over_cairo_worst"] = worstCairo > 0 ? worst / worstCairo : 0;
    // A ratio of sums over all 20 medians, so heavy frames weigh more than light ones.
    state.counters["all_over_cairo"] = sumCairo > 0 ? sumOurs / sumCairo : 0;
    state.counters["heaviest_zoom"] = g_heaviestZoom;
}
BENCHMARK(BM_DensestFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// 240 frames from the north-east coast to the south, each drawn once.
void BM_PanAcrossTheIsland(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.opened) {
        state.SkipWithError("the large set does not open");
        return;
    }
    const POINT from{12174000, 2513000}, to{12055000, 2255000};
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < 240; ++i) {
            // Dividing by 239 makes frame 0 land on from and frame 239 on to. Frame 120 moves x by
            // -119000 * 120 / 239 = -59748, to 12114252.
            POINT at{from.x + int(int64_t(to.x - from.x) * i / 239), from.y + int(int64_t(to.y - from.y) * i / 239)};
            auto a = std::chrono::steady_clock::now();
            // No warming frame comes first, so reading newly reached blocks counts in the time.
            w.Frame(at, g_heaviestZoom, state.range(0) != 0);
            ms.push_back(Ms(a, std::chrono::steady_clock::now()));
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 240 sorted times this is index 237, the third slowest frame; the median is index 120.
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["worst_ms"] = ms.back();
    state.counters["worst_of_13ms"] = ms.back() / 13.0;
    state.counters["zoom"] = g_heaviestZoom;
    state.SetLabel(state.range(0) ? "bird view" : "flat");
}
BENCHMARK(BM_PanAcrossTheIsland)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
