// One map-like frame on the 480 x 234 surface: 2,000 anti-aliased and 4,000
// plain segments, 200 filled polygons, 300 Big5 labels in size class 1, 100
// keyed 16 x 16 blits, then Flip. The same primitives are drawn with cairo
// on an image surface of the same size as the reference, in the same run.
//
// Prints the median frame time, its share of the 13 ms frame budget (the
// main tick while a route is simulated), and the ratio to cairo.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ce_module.h"
#include "display/ce_display.h"
#include "base/ce_text.h"
#include "drawkit/drawkit.h"
#include "window/ce_font.h"
#include "window/ce_window.h"

namespace {

constexpr int W = 480, H = 234;
constexpr COLORREF kTeal = 0x808000;

struct Seg {
    int x1, y1, x2, y2;
    COLORREF c;
};
// Both fields hold the same text: DrawStr takes the Big5 bytes, while cairo_show_text takes UTF-8.
struct Label {
    std::string big5, utf8;
    int x, y;
};

// The input that both renderers share. The constructor fills it from one fixed seed, so the order
// of the rnd calls matters: an added or moved call changes every value drawn after it, and timings
// no longer compare with earlier runs.
struct Scene {
    std::vector<Seg> aa, plain;
    std::vector<std::vector<POINT>> polys;
    std::vector<COLORREF> polyColors;
    std::vector<Label> labels;
    std::vector<POINT> blits;
    std::vector<uint8_t> iconDib;
    std::vector<uint32_t> iconPixels;  // 16 x 16, 0x00RRGGBB

    Scene() {
        uint32_t s = 12345;
        // A linear congruential step in wrapping 32-bit arithmetic. The shift drops the low 8
        // bits, which repeat with the shortest periods. The result lies in 0 to n - 1, and n must
        // be above zero.
        auto rnd = [&](int n) {
            s = s * 1103515245u + 12345u;
            return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
        };
        // The start lies on the surface, and the end is at most 20 pixels away on each axis. It
        // may fall outside: x = 5 with an offset of -20 ends at -15, so both renderers also have
        // to clip.
        auto seg = [&] {
            int x = rnd(W), y = rnd(H);
            return Seg{x, y, x + rnd(41) - 20, y + rnd(41) - 20, RGB(rnd(256), rnd(256), rnd(256))};
        };
        for (int i = 0; i < 2000; ++i) aa.push_back(seg());
        for (int i = 0; i < 4000; ++i) plain.push_back(seg());
        for (int i = 0; i < 200; ++i) {
            int cx = rnd(W), cy = rnd(H), r = 8 + rnd(20), n = 5 + rnd(4);
            std::vector<POINT> p;
            for (int k = 0; k < n; ++k) {
                double a = 6.2831853 * k / n;
                // The radius factor steps between 0.6 and 1.0 from corner to corner, which makes
                // most outlines uneven. For i = 0, k = 1 the remainder is 2, giving 0.6 + 0.4 * 2
                // / 4 = 0.8 of r.
                double rr = r * (0.6 + 0.4 * ((k * 7 + i) % 5) / 4.0);
                p.push_back({static_cast<LONG>(cx + rr * std::cos(a)), static_cast<LONG>(cy + rr * std::sin(a))});
            }
            polys.push_back(p);
            polyColors.push_back(RGB(rnd(256), rnd(256), rnd(256)));
        }
        const std::u16string chars = u"\u81fa\u5317\u5e02\u4e2d\u5c71\u8def\u6c11\u751f\u6771\u897f\u5357\u570b\u9053\u5927\u5b89\u4fe1\u7fa9\u4ec1\u611b\u548c\u5e73\u516c\u5712\u7ad9";
        for (int i = 0; i < 300; ++i) {
            std::u16string t;
            int n = 2 + rnd(3);
            for (int k = 0; k < n; ++k) t += chars[static_cast<size_t>(rnd(static_cast<int>(chars.size())))];
            labels.push_back({ce::ToBig5(t), ce::ToUtf8(t), rnd(W - 40), rnd(H - 16)});
        }
        // The largest corner is 463, 217, so a 16-pixel icon ends exactly at the last column and
        // row and no blit is clipped.
        for (int i = 0; i < 100; ++i) blits.push_back({rnd(W - 16), rnd(H - 16)});
        // A 16 x 16 icon: a disc in the key colour's frame.
        iconPixels.resize(256);
        // Rows of a DIB are padded to a multiple of 4 bytes; 48 already is one, so no padding is
        // needed.
        int stride = 16 * 3;
        // A 40-byte BITMAPINFOHEADER and 768 bytes of pixels, 808 in all. Header fields not set
        // below stay zero, which includes the compression field and so means plain RGB.
        iconDib.assign(40 + static_cast<size_t>(stride) * 16, 0);
        uint32_t v = 40;
        std::memcpy(&iconDib[0], &v, 4);
        v = 16;
        std::memcpy(&iconDib[4], &v, 4);
        std::memcpy(&iconDib[8], &v, 4);
        iconDib[12] = 1;
        iconDib[14] = 24;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The disc has radius 7 around the middle of the icon. Pixel (7, 1) gives 42.5 and
                // is inside, (7, 0) gives 56.5 and is outside, so the outermost ring is all key
                // colour.
                bool in = (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 49;
                COLORREF c = in ? RGB(220, 40, 40) : kTeal;
                iconPixels[static_cast<size_t>(y) * 16 + x] = ce::window::ToPixel(c);
                // A positive height in the header means rows are stored bottom-up: y = 0 goes to
                // row 15, at byte 40 + 15 * 48 = 760. Each pixel is stored as blue, green, red.
                uint8_t* p = &iconDib[40 + static_cast<size_t>(15 - y) * stride + x * 3];
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        ce::RegisterResource(CE_THIS_MODULE, RT_BITMAP, u"BENCH_ICON", iconDib.data(), iconDib.size());
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

// The icon is initialised from dx, so dx has to be declared first; members are destroyed in
// reverse order, so the icon also goes before it.
struct DrawkitFrame {
    CDxDraw dx;
    CReBitmap icon;
    DrawkitFrame() {
        icon.Initial(dx.GetDraw());
        icon.LoadBmp(CE_THIS_MODULE, u"BENCH_ICON");
    }
    // Paints back to front. The shapes overlap, so CairoFrame::Draw has to keep the same order for
    // the two pictures to match.
    void Draw() {
        Scene& s = TheScene();
        RECT all{0, 0, W, H};
        dx.FillRect(&all, RGB(240, 236, 220), 0);
        for (size_t i = 0; i < s.polys.size(); ++i)
            dx.FillAnyPolygon(s.polys[i].data(), static_cast<int>(s.polys[i].size()), s.polyColors[i]);
        for (const Seg& g : s.plain) dx.DrawLine(g.x1, g.y1, g.x2, g.y2, g.c);
        for (const Seg& g : s.aa) dx.DrawAntiAliasLine(g.x1, g.y1, g.x2, g.y2, g.c);
        for (const Label& l : s.labels) dx.DrawStr(l.big5.c_str(), 1, l.x, l.y, 1, RGB(0, 0, 0), 0);
        for (POINT p : s.blits) icon.MaskBitBlt(p.x, p.y, kTeal);
        dx.Flip(nullptr, 0, 20);
    }
};

struct CairoFrame {
    cairo_surface_t* surface;
    cairo_surface_t* icon;
    cairo_font_face_t* face;
    std::vector<uint32_t> screen = std::vector<uint32_t>(W * H);
    CairoFrame() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
        icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
        // cairo requires a flush before its pixels are touched directly and a mark_dirty
        // afterwards, or it may work from stale contents.
        cairo_surface_flush(icon);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(icon));
        // cairo gives the stride in bytes, while px is indexed in 32-bit pixels.
        int stride = cairo_image_surface_get_stride(icon) / 4;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t p = TheScene().iconPixels[static_cast<size_t>(y) * 16 + x];
                // This replaces the colour key with alpha: key pixels become fully transparent and
                // the others opaque, so 0x00DC2828 becomes 0xFFDC2828. ARGB32 is premultiplied,
                // and with alpha 0 or 255 the colour needs no scaling.
                px[y * stride + x] = p == ce::window::ToPixel(kTeal) ? 0 : (0xFF000000u | p);
            }
        cairo_surface_mark_dirty(icon);
        // The same face file as the surface's size class 1.
        FcPattern* pat = FcPatternCreate();
        // The pattern keeps its own copy of the string, so the pointer has to hold only for this
        // call.
        FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(ce::font::FaceFile(u"").c_str()));
        face = cairo_ft_font_face_create_for_pattern(pat);
        FcPatternDestroy(pat);
    }
    ~CairoFrame() {
        cairo_font_face_destroy(face);
        cairo_surface_destroy(icon);
        cairo_surface_destroy(surface);
    }
    static void Color(cairo_t* cr, COLORREF c) {
        cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    }
    void Draw() {
        Scene& s = TheScene();
        cairo_t* cr = cairo_create(surface);
        Color(cr, RGB(240, 236, 220));
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        for (size_t i = 0; i < s.polys.size(); ++i) {
            const auto& p = s.polys[i];
            cairo_move_to(cr, p[0].x, p[0].y);
            for (size_t k = 1; k < p.size(); ++k) cairo_line_to(cr, p[k].x, p[k].y);
            cairo_close_path(cr);
            Color(cr, s.polyColors[i]);
            cairo_fill(cr);
        }
        cairo_set_line_width(cr, 1);
        for (const Seg& g : s.plain) {
            // Whole coordinates in cairo fall on pixel edges. Adding 0.5 centres the one-unit line
            // on the pixel: x = 10 becomes 10.5 and covers 10 to 11.
            cairo_move_to(cr, g.x1 + 0.5, g.y1 + 0.5);
            cairo_line_to(cr, g.x2 + 0.5, g.y2 + 0.5);
            Color(cr, g.c);
            cairo_stroke(cr);
        }
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        for (const Seg& g : s.aa) {
            cairo_move_to(cr, g.x1 + 0.5, g.y1 + 0.5);
            cairo_line_to(cr, g.x2 + 0.5, g.y2 + 0.5);
            Color(cr, g.c);
            cairo_stroke(cr);
        }
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, CDxDraw::SizeClassPixels(1));
        Color(cr, RGB(0, 0, 0));
        for (const Label& l : s.labels) {
            // cairo_show_text places text by its baseline, so y moves down by one font size to
            // make the label's y act as the top.
            cairo_move_to(cr, l.x, l.y + CDxDraw::SizeClassPixels(1));
            cairo_show_text(cr, l.utf8.c_str());
        }
        for (POINT p : s.blits) {
            cairo_set_source_surface(cr, icon, p.x, p.y);
            cairo_paint(cr);
        }
        cairo_destroy(cr);
        // Drawing has to be complete before the pixels are read through the data pointer.
        cairo_surface_flush(surface);
        // The flip: the frame to the screen buffer.
        const uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // Copied row by row because the surface's stride may be larger than the 1,920 bytes of a
        // row, while the screen buffer has no gaps.
        for (int y = 0; y < H; ++y) std::memcpy(&screen[static_cast<size_t>(y) * W], data + y * stride, W * 4);
    }
};

// Times every Draw call by itself and returns the middle of the sorted times, so a few slow frames
// hardly move it. With 200 frames that is t[100], the upper of the two middle values. The frame
// count must be above zero.
template <class F>
double MedianMs(F& f, int frames) {
    std::vector<double> t;
    for (int i = 0; i < frames; ++i) {
        auto a = std::chrono::steady_clock::now();
        f.Draw();
        auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The frame object is built before the loop, so loading the icon is not part of the measured time.
void BM_DrawkitFrame(benchmark::State& state) {
    DrawkitFrame f;
    for (auto _ : state) f.Draw();
}
BENCHMARK(BM_DrawkitFrame)->Unit(benchmark::kMillisecond);

void BM_CairoFrame(benchmark::State& state) {
    CairoFrame f;
    for (auto _ : state) f.Draw();
}
BENCHMARK(BM_CairoFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes first because building the scene registers BENCH_ICON, which the DrawkitFrame
    // constructor loads without asking for the scene itself.
    TheScene();
    DrawkitFrame d;
    CairoFrame c;
    // Warm the glyph caches of both.
    d.Draw();
    c.Draw();
    // CE_BENCH_SHOT=file.png keeps a picture of the frame to look at.
    if (const char* shot = std::getenv("CE_BENCH_SHOT")) ce::display::SaveScreen(shot);
    double md = MedianMs(d, 200), mc = MedianMs(c, 200);
    std::printf("drawkit frame: median %.3f ms = %.3f of the 13 ms budget\n", md, md / 13.0);
    std::printf("cairo frame:   median %.3f ms\n", mc);
    std::printf("drawkit / cairo: %.3f\n", md / mc);
    // The medians above are already printed here, so benchmark flags such as a filter affect only
    // the registered benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
