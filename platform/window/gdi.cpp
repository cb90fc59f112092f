// The GDI subset: device contexts on windows (the screen) and on memory
// bitmaps, pens, brushes, fonts, palettes, lines and shapes, text and blits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "ce_dib.h"
#include "ce_font.h"
#include "ce_window_view.h"
#include "window_internal.h"

using namespace ce::window;
using namespace ce::window::detail;

namespace {

// Draws in software into the screen buffer or memory bitmaps, under one mutex that guards the
// object table, the set of live DCs and the pixels. A public call locks it, turns handles into
// pointers through DCOf and ObjOf, and hands logical coordinates to helpers that shift them to
// device coordinates, clip, and write through Surf. The helpers expect the lock to be held, and it
// is not recursive, so no public call may be made under it. Drawing on a window gathers a dirty
// rectangle, which FreeWindowDC passes on when the DC ends.
enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region };

// Common base of what an HGDIOBJ can name. The handle is the object's own address, and kind must
// be checked before a static_cast to a derived type.
struct Obj {
    Kind kind;
    bool stock = false;
    int selected = 0;  // device contexts it is selected into
    explicit Obj(Kind k) : kind(k) {}
    virtual ~Obj() = default;
};
struct Pen : Obj {
    int style = PS_SOLID, width = 1;
    COLORREF color = 0;
    Pen() : Obj(Kind::Pen) {}
};
struct Brush : Obj {
    bool null = false;
    COLORREF color = 0;
    Brush() : Obj(Kind::Brush) {}
};
struct Font : Obj {
    LOGFONT lf{};
    // Borrowed from the font module; nothing here frees it. FaceOf falls back to the system font
    // when it is null.
    ce::font::Face* face = nullptr;
    Font() : Obj(Kind::Font) {}
};
struct Palette : Obj {
    std::vector<PALETTEENTRY> entries;
    Palette() : Obj(Kind::Palette) {}
};
// A rectangle region (the only shape programs clip to here).
struct Region : Obj {
    RECT rc{};
    Region() : Obj(Kind::Region) {}
};
// A pixel buffer with its format. Rows are padded to 32 bits, and colors is the lookup table for
// depths of 8 bits or less.
struct Bitmap : Obj {
    int w = 0, h = 0, bpp = 32, stride = 0;
    bool topDown = true;
    std::vector<uint8_t> own;
    // Points into own. The vector must not be resized after creation, because GetObject and
    // CreateDIBSection give this address to callers.
    uint8_t* bits = nullptr;
    std::vector<RGBQUAD> colors;
    // Red, green and blue masks from a BI_BITFIELDS header. The drawing code looks at the green
    // one alone, to tell 565 from 555; zeros mean 555.
    uint32_t masks[3] = {0, 0, 0};
    Bitmap() : Obj(Kind::Bitmap) {}
};

// Pixels of 1, 2 and 4 bits pack left to right from the high bits of a byte.
int SubByteShift(int x, int bpp) { return 8 - bpp - (x % (8 / bpp)) * bpp; }

// A pixel surface: the screen, or a bitmap in any of the depths used.
struct Surf {
    uint8_t* bits = nullptr;
    int w = 0, h = 0, stride = 0, bpp = 32;
    bool topDown = true;
    const Bitmap* bmp = nullptr;

    // A bottom-up bitmap keeps its top row last: with h = 10, y = 0 is stored row 9. Callers count
    // y from the top in both layouts.
    uint8_t* Row(int y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : h - 1 - y) * stride; }
    uint32_t Get(int x, int y) const {
        uint8_t* r = Row(y);
        switch (bpp) {
            case 32: return reinterpret_cast<uint32_t*>(r)[x] & 0xFFFFFFu;
            case 24: return (uint32_t(r[x * 3 + 2]) << 16) | (uint32_t(r[x * 3 + 1]) << 8) | r[x * 3];
            case 16: {
                uint16_t v = static_cast<uint16_t>(r[x * 2] | (r[x * 2 + 1] << 8));
                // A green mask of 0x07E0 marks six green bits; any other mask is read as 555.
                bool is565 = bmp && bmp->masks[1] == 0x07E0;
                uint32_t R, G, B;
                if (is565) { R = (v >> 11) & 31; G = (v >> 5) & 63; B = v & 31; G = (G << 2) | (G >> 4); }
                else { R = (v >> 10) & 31; G = (v >> 5) & 31; B = v & 31; G = (G << 3) | (G >> 2); }
                // Copying the high bits into the low ones makes the full range reach 255: 31
                // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
                R = (R << 3) | (R >> 2);
                B = (B << 3) | (B >> 2);
                return (R << 16) | (G << 8) | B;
            }
            default: {
                int idx;
                idx = bpp == 8 ? r[x] : (r[x * bpp / 8] >> SubByteShift(x, bpp)) & ((1 << bpp) - 1);
                // An index past the colour table reads as black.
                if (!bmp || idx >= static_cast<int>(bmp->colors.size())) return 0;
                const RGBQUAD& q = bmp->colors[idx];
                return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
            }
        }
    }
    void Set(int x, int y, uint32_t p) {
        uint8_t* r = Row(y);
        switch (bpp) {
            case 32: reinterpret_cast<uint32_t*>(r)[x] = p & 0xFFFFFFu; return;
            case 24: r[x * 3] = p & 0xFF; r[x * 3 + 1] = (p >> 8) & 0xFF; r[x * 3 + 2] = (p >> 16) & 0xFF; return;
            case 16: {
                bool is565 = bmp && bmp->masks[1] == 0x07E0;
                uint16_t v = is565 ? static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p & 0xFF) >> 3))
                                   : static_cast<uint16_t>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p & 0xFF) >> 3));
                r[x * 2] = v & 0xFF;
                r[x * 2 + 1] = v >> 8;
                return;
            }
            default: {
                // Indexed surfaces take the table entry with the smallest squared RGB distance. On
                // a tie the lower index wins, and without a table index 0 is stored. The search
                // runs for each pixel written.
                int best = 0, bestD = INT32_MAX;
                if (bmp)
                    for (size_t i = 0; i < bmp->colors.size(); ++i) {
                        const RGBQUAD& q = bmp->colors[i];
                        int dr = int((p >> 16) & 0xFF) - q.rgbRed, dg = int((p >> 8) & 0xFF) - q.rgbGreen,
                            db = int(p & 0xFF) - q.rgbBlue;
                        int d = dr * dr + dg * dg + db * db;
                        if (d < bestD) { bestD = d; best = static_cast<int>(i); }
                    }
                if (bpp == 8) {
                    r[x] = static_cast<uint8_t>(best);
                } else {
                    int sh = SubByteShift(x, bpp), mask = (1 << bpp) - 1;
                    uint8_t& cell = r[x * bpp / 8];
                    // Neighbouring pixels share the byte, so just this pixel's bits are replaced.
                    cell = static_cast<uint8_t>((cell & ~(mask << sh)) | ((best & mask) << sh));
                }
            }
        }
    }
};

Surf SurfOf(Bitmap* b) {
    Surf s;
    s.bits = b->bits;
    s.w = b->w;
    s.h = b->h;
    s.stride = b->stride;
    s.bpp = b->bpp;
    s.topDown = b->topDown;
    s.bmp = b;
    return s;
}

// Relies on the Surf defaults for the rest: 32 bits per pixel, top-down and no bitmap behind it.
Surf ScreenSurf() {
    Surf s;
    s.bits = reinterpret_cast<uint8_t*>(Screen());
    s.w = kScreenWidth;
    s.h = kScreenHeight;
    s.stride = kScreenWidth * 4;
    return s;
}

// State of one device context. A window DC draws on the shared screen within area, and a memory DC
// draws on bmp with its origin at 0,0. The object pointers are borrowed, which is why DeleteObject
// has to visit every DC before it frees anything.
struct DC {
    bool window = false;
    HWND hwnd = nullptr;
    // Origin, clip and occluders are in screen coordinates and are taken once, when the DC is
    // made.
    DrawArea area;  // window DCs
    Bitmap* bmp = nullptr;
    Bitmap* defaultBmp = nullptr;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Palette* palette = nullptr;
    COLORREF text = 0, bk = RGB(255, 255, 255);
    int bkMode = OPAQUE, rop2 = R2_COPYPEN;
    POINT pos{0, 0};
    // Union of the screen areas touched so far, in device coordinates; stays empty for memory DCs.
    RECT dirty{};
    // The program's clip rectangle (SelectClipRgn, IntersectClipRect), in the
    // DC's own coordinates; it narrows what the system allows (the window's
    // visible area, the update area, the bitmap).
    bool hasUserClip = false;
    RECT userClip{};

    // Device coordinates of a logical point, and whether a device pixel may
    // be written.
    int ox() const { return window ? area.origin.x : 0; }
    int oy() const { return window ? area.origin.y : 0; }
    Surf surf() { return window ? ScreenSurf() : (bmp ? SurfOf(bmp) : Surf{}); }
    RECT baseClip() const {
        if (window) return area.clip;
        return bmp ? RECT{0, 0, bmp->w, bmp->h} : RECT{0, 0, 0, 0};
    }
    // Where drawing may write, in device coordinates.
    RECT clip() const {
        RECT c = baseClip();
        if (hasUserClip) {
            RECT u = userClip;
            OffsetRect(&u, ox(), oy());
            IntersectRect(&c, &c, &u);
        }
        return c;
    }
    // The kind of the clip region drawing goes through.
    int ClipKind() const {
        RECT c = clip();
        return IsRectEmpty(&c) ? NULLREGION : SIMPLEREGION;
    }
};

// The GDI objects and the screen's pixels.
std::mutex& g_gdi = ce::window::ScreenMutex();
// Owns every object the program creates. Stock objects are not in here, so DeleteObject refuses
// them.
std::unordered_map<HGDIOBJ, std::unique_ptr<Obj>> g_objs;
// DCs now alive. DCOf looks a handle up here before anything dereferences it.
std::unordered_set<DC*> g_dcs;

Pen g_stockPens[3];
Brush g_stockBrushes[6];
Font* g_systemFont = nullptr;
Bitmap g_stockBitmap;  // the 1 x 1 bitmap of a new memory DC

// Runs once, whichever thread comes first, and needs no lock from the caller: GetStockObject calls
// it without the mutex.
void InitStock() {
    static std::once_flag once;
    std::call_once(once, [] {
        COLORREF bc[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), 0, 0};
        for (int i = 0; i < 6; ++i) {
            g_stockBrushes[i].stock = true;
            g_stockBrushes[i].color = bc[i];
            // Brushes are placed so that the stock constant is the index; GetStockObject depends
            // on that. The last one differs from black only by its null flag.
            g_stockBrushes[i].null = i == NULL_BRUSH;
        }
        g_stockPens[0].color = RGB(255, 255, 255);
        // Index 1 is the black pen that InitDC and DeleteObject use as the default.
        g_stockPens[1].color = 0;
        g_stockPens[2].style = PS_NULL;
        for (auto& p : g_stockPens) p.stock = true;
        g_systemFont = new Font();
        g_systemFont->stock = true;
        g_systemFont->lf.lfHeight = -16;
        g_systemFont->face = ce::font::GetFace(u"", 16, false);
        g_stockBitmap.stock = true;
        g_stockBitmap.w = g_stockBitmap.h = 1;
        g_stockBitmap.stride = 4;
        g_stockBitmap.own.assign(4, 0);
        g_stockBitmap.bits = g_stockBitmap.own.data();
    });
}

// Turns a handle into an object, or null for an unknown one. Addresses are compared without
// reading through the handle, so a garbage value is refused rather than followed. The mutex must
// be held, because the table is searched.
Obj* ObjOf(HGDIOBJ h) {
    InitStock();
    if (!h) return nullptr;
    auto it = g_objs.find(h);
    if (it != g_objs.end()) return it->second.get();
    Obj* o = reinterpret_cast<Obj*>(h);
    for (auto& p : g_stockPens) if (o == &p) return o;
    for (auto& b : g_stockBrushes) if (o == &b) return o;
    if (o == g_systemFont || o == &g_stockBitmap) return o;
    return nullptr;
}

DC* DCOf(HDC h) {
    DC* d = reinterpret_cast<DC*>(h);
    return g_dcs.count(d) ? d : nullptr;
}

// Takes ownership and returns the address as the handle. Moving the unique_ptr into the table does
// not move the object, so pointers into it stay good. Needs the mutex.
HGDIOBJ Add(std::unique_ptr<Obj> o) {
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(o.get());
    g_objs[h] = std::move(o);
    return h;
}

void InitDC(DC* d) {
    InitStock();
    d->pen = &g_stockPens[1];
    d->brush = &g_stockBrushes[WHITE_BRUSH];
    d->font = g_systemFont;
}

bool Occluded(const DC* d, int x, int y) {
    for (const RECT& r : d->area.occluders)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Grows the dirty rectangle of a window DC. Plot and Blend do not call it, so whoever uses them
// directly must, or the change is not reported when the DC is freed.
void Touch(DC* d, int x0, int y0, int x1, int y1) {
    if (!d->window) return;
    RECT r{x0, y0, x1, y1};
    UnionRect(&d->dirty, &d->dirty, &r);
}

uint32_t Rop2(int rop, uint32_t pen, uint32_t dst) {
    switch (rop) {
        case R2_BLACK: return 0;
        case R2_WHITE: return 0xFFFFFF;
        case R2_NOT: return ~dst & 0xFFFFFF;
        case R2_XORPEN: return (pen ^ dst) & 0xFFFFFF;
        case R2_NOP: return dst;
        default: return pen;
    }
}

// Writes one device pixel through the clip.
inline void Plot(DC* d, Surf& s, const RECT& clip, int x, int y, uint32_t px, bool useRop = true) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return;
    if (d->window && !d->area.occluders.empty() && Occluded(d, x, y)) return;
    s.Set(x, y, useRop && d->rop2 != R2_COPYPEN ? Rop2(d->rop2, px, s.Get(x, y)) : px);
}

// One horizontal run, with x1 excluded. Cutting to the clip first keeps long runs cheap and the
// dirty area small; an empty or reversed run draws nothing.
void Span(DC* d, Surf& s, const RECT& clip, int y, int x0, int x1, uint32_t px, bool useRop = true) {
    if (y < clip.top || y >= clip.bottom) return;
    x0 = std::max<int>(x0, clip.left);
    x1 = std::min<int>(x1, clip.right);
    if (x0 >= x1) return;
    for (int x = x0; x < x1; ++x) Plot(d, s, clip, x, y, px, useRop);
    Touch(d, x0, y, x1, y + 1);
}

// Mixes a colour into the surface by coverage a, from 0 to 255, and ignores the mix mode. With a =
// 128, going from 0 to 255 gives (255 * 128 + 127) / 255 = 128 in that channel.
void Blend(DC* d, Surf& s, const RECT& clip, int x, int y, uint32_t px, int a) {
    if (a <= 0) return;
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return;
    if (d->window && !d->area.occluders.empty() && Occluded(d, x, y)) return;
    if (a >= 255) {
        s.Set(x, y, px);
        return;
    }
    uint32_t o = s.Get(x, y);
    auto mix = [&](int sh) {
        int c0 = (o >> sh) & 0xFF, c1 = (px >> sh) & 0xFF;
        return static_cast<uint32_t>(c0 + ((c1 - c0) * a + 127) / 255) << sh;
    };
    s.Set(x, y, mix(16) | mix(8) | mix(0));
}

// Bresenham line in logical coordinates; last says whether the end pixel is drawn. From 0,0 to 4,2
// it visits 0,0, 1,1, 2,1 and 3,2, and then 4,2 if last is set.
void PenLine(DC* d, int x0, int y0, int x1, int y1, bool last) {
    if (!d->pen || d->pen->style == PS_NULL) return;
    Surf s = d->surf();
    RECT clip = d->clip();
    uint32_t px = ToPixel(d->pen->color);
    int w = std::max(1, d->pen->width);
    x0 += d->ox(); x1 += d->ox(); y0 += d->oy(); y1 += d->oy();
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    for (;;) {
        bool end = x == x1 && y == y1;
        // Leaving out the end lets joined segments share a vertex without drawing it twice, which
        // would cancel out under R2_XORPEN.
        if (end && !last) break;
        if (w == 1)
            Plot(d, s, clip, x, y, px);
        else
            for (int j = -w / 2; j < w - w / 2; ++j) Span(d, s, clip, y + j, x - w / 2, x + w - w / 2, px);
        // Marks a margin of w around the point, so the whole stamp is covered.
        Touch(d, x - w, y - w, x + w + 1, y + w + 1);
        if (end) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

// Scanline fill of a polygon (alternate rule), device coordinates.
void FillPoly(DC* d, const std::vector<POINT>& pts, uint32_t px) {
    if (pts.size() < 3) return;
    Surf s = d->surf();
    RECT clip = d->clip();
    int ymin = INT32_MAX, ymax = INT32_MIN;
    for (auto& p : pts) { ymin = std::min<int>(ymin, p.y); ymax = std::max<int>(ymax, p.y); }
    ymin = std::max<int>(ymin, clip.top);
    ymax = std::min<int>(ymax, clip.bottom - 1);
    std::vector<int> xs;
    for (int y = ymin; y <= ymax; ++y) {
        xs.clear();
        // Rows are sampled at pixel centres. Vertices have whole coordinates, so no vertex ever
        // lies on a sample line and each crossing counts once.
        double yc = y + 0.5;
        for (size_t i = 0; i < pts.size(); ++i) {
            POINT a = pts[i], b = pts[(i + 1) % pts.size()];
            // Both ends on the same side means no crossing. Horizontal edges end here as well,
            // which keeps the division below from dividing by zero.
            if ((a.y <= yc) == (b.y <= yc)) continue;
            double t = (yc - a.y) / double(b.y - a.y);
            xs.push_back(static_cast<int>(std::lround(a.x + t * (b.x - a.x))));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings are taken in pairs, inside between the first and second and so on. A
        // square from 0,0 to 4,4 crosses at 0 and 4 on rows 0 to 3, so it fills 4 by 4 pixels.
        for (size_t i = 0; i + 1 < xs.size(); i += 2) Span(d, s, clip, y, xs[i], xs[i + 1], px);
    }
}

ce::font::Face* FaceOf(DC* d) {
    Font* f = d->font ? d->font : g_systemFont;
    return f->face ? f->face : g_systemFont->face;
}

int CharAdvance(ce::font::Face* f, char16_t c) { return f->Get(c).advance; }

int TextWidth(ce::font::Face* f, const char16_t* s, int n) {
    int w = 0;
    for (int i = 0; i < n; ++i) w += CharAdvance(f, s[i]);
    return w;
}

// Draws a run of text with its top-left at the logical point.
void DrawRun(DC* d, int x, int y, const char16_t* s, int n, const RECT* clipLogical) {
    ce::font::Face* f = FaceOf(d);
    Surf surf = d->surf();
    RECT clip = d->clip();
    if (clipLogical) {
        RECT c = *clipLogical;
        OffsetRect(&c, d->ox(), d->oy());
        IntersectRect(&clip, &clip, &c);
    }
    int dx = x + d->ox(), dy = y + d->oy();
    if (d->bkMode == OPAQUE) {
        int w = TextWidth(f, s, n);
        // The background has to go down before the glyphs, because Blend mixes the text colour
        // with what is already there.
        for (int yy = dy; yy < dy + f->Height(); ++yy) Span(d, surf, clip, yy, dx, dx + w, ToPixel(d->bk), false);
    }
    uint32_t px = ToPixel(d->text);
    int base = dy + f->Ascent();
    for (int i = 0; i < n; ++i) {
        const ce::font::Glyph& g = f->Get(s[i]);
        // left and top place the glyph relative to the pen position and the baseline; top counts
        // upwards, so it is subtracted.
        int gx = dx + g.left, gy = base - g.top;
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c)
                Blend(d, surf, clip, gx + c, gy + r, px, g.alpha[static_cast<size_t>(r) * g.width + c]);
        dx += g.advance;
    }
    Touch(d, x + d->ox(), dy, dx, dy + f->Height());
}

// Combines source s, destination dd and pattern p for one pixel. The inversions also set the bits
// above the colour, so the caller masks the result to 24 bits. Codes not listed act as SRCCOPY.
uint32_t RopPixel(DWORD rop, uint32_t s, uint32_t dd, uint32_t p) {
    switch (rop) {
        case SRCCOPY: return s;
        case SRCPAINT: return s | dd;
        case SRCAND: return s & dd;
        case SRCINVERT: return s ^ dd;
        case SRCERASE: return s & ~dd;
        case NOTSRCCOPY: return ~s;
        case NOTSRCERASE: return ~(s | dd);
        case MERGEPAINT: return ~s | dd;
        case PATCOPY: return p;
        case PATINVERT: return p ^ dd;
        case DSTINVERT: return ~dd;
        case BLACKNESS: return 0;
        case WHITENESS: return 0xFFFFFF;
        case 0x00C000CAu: return p & s;  // MERGECOPY
        default: return s;
    }
}

// Codes that RopPixel does not know count as using a source, in line with its default of returning
// s.
bool RopUsesSource(DWORD rop) {
    return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

std::unique_ptr<Bitmap> MakeBitmap(int w, int h, int bpp, bool topDown) {
    auto b = std::make_unique<Bitmap>();
    b->w = w;
    b->h = h;
    b->bpp = bpp;
    b->topDown = topDown;
    // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, which round to 128, or 16
    // bytes. Callers limit the dimensions first, which keeps this int arithmetic in range.
    b->stride = ((w * bpp + 31) / 32) * 4;
    b->own.assign(static_cast<size_t>(b->stride) * h, 0);
    b->bits = b->own.data();
    return b;
}

}  // namespace

// ---- DIB decoding ---------------------------------------------------------------
namespace ce::dib {

// Reads a packed DIB (header, colour table, pixels) from memory that may be malformed, so each
// section is checked against size before it is read. Output is 0xRRGGBB, top row first. On failure
// it returns false and leaves the outputs unwritten.
bool Decode(const void* data, size_t size, int* width, int* height, std::vector<uint32_t>* pixels, int* bitCount) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < 40) return false;
    // memcpy, because the data may not be aligned for direct reads.
    auto u32 = [&](size_t o) { uint32_t v; std::memcpy(&v, p + o, 4); return v; };
    auto u16 = [&](size_t o) { uint16_t v; std::memcpy(&v, p + o, 2); return v; };
    uint32_t hdr = u32(0);
    if (hdr < 40 || hdr > size) return false;
    int32_t w = static_cast<int32_t>(u32(4)), h = static_cast<int32_t>(u32(8));
    int bpp = u16(14);
    uint32_t comp = u32(16), used = u32(32);
    // The limits keep the size calculations below from overflowing and make negating a negative
    // height well defined.
    if (w <= 0 || h == 0 || w > 16384 || h > 16384 || h < -16384) return false;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (!(comp == BI_RGB || (comp == BI_BITFIELDS && (bpp == 16 || bpp == 32)))) return false;
    // A negative height means the rows are stored top first.
    bool topDown = h < 0;
    int ah = topDown ? -h : h;
    size_t off = hdr;
    uint32_t masks[3] = {0, 0, 0};
    if (comp == BI_BITFIELDS) {
        if (off + 12 > size) return false;
        masks[0] = u32(off); masks[1] = u32(off + 4); masks[2] = u32(off + 8);
        if (hdr == 40) off += 12;
    }
    // A count of zero stands for the full table at 8 bits or less. Deeper images may carry a table
    // too, which has to be skipped to reach the pixels.
    size_t ncolors = bpp <= 8 ? (used ? used : (1u << bpp)) : used;
    if (ncolors > 256 && bpp <= 8) return false;
    if (off + ncolors * 4 > size) return false;
    std::vector<RGBQUAD> pal(ncolors);
    for (size_t i = 0; i < ncolors; ++i) std::memcpy(&pal[i], p + off + i * 4, 4);
    off += ncolors * 4;
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    // The last check before the pixels: all rows must be present, padding included.
    if (off + stride * ah > size) return false;
    pixels->assign(static_cast<size_t>(w) * ah, 0);
    auto shiftOf = [](uint32_t m) { int s = 0; while (m && !(m & 1)) { m >>= 1; ++s; } return s; };
    auto widthOf = [](uint32_t m) { int n = 0; while (m) { n += m & 1; m >>= 1; } return n; };
    // Brings a masked channel to 8 bits. For mask 0x7C00 the shift is 10 and the width 5, so a
    // value of 31 gives (31 << 3) | (31 >> 2) = 255. Wider channels lose their low bits.
    auto expand = [&](uint32_t v, uint32_t m) -> uint32_t {
        if (!m) return 0;
        uint32_t c = (v & m) >> shiftOf(m);
        int bits = widthOf(m);
        if (bits >= 8) return c >> (bits - 8);
        return (c << (8 - bits)) | (c >> std::max(0, 2 * bits - 8));
    };
    for (int y = 0; y < ah; ++y) {
        const uint8_t* row = p + off + stride * (topDown ? y : ah - 1 - y);
        uint32_t* out = pixels->data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t px = 0;
            if (bpp <= 8) {
                int idx = bpp == 8 ? row[x] : (row[x * bpp / 8] >> SubByteShift(x, bpp)) & ((1 << bpp) - 1);
                // An index beyond a short table leaves the pixel black instead of reading past it.
                if (static_cast<size_t>(idx) < pal.size())
                    px = (uint32_t(pal[idx].rgbRed) << 16) | (uint32_t(pal[idx].rgbGreen) << 8) | pal[idx].rgbBlue;
            } else if (bpp == 16) {
                uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
                uint32_t m0 = comp == BI_BITFIELDS ? masks[0] : 0x7C00, m1 = comp == BI_BITFIELDS ? masks[1] : 0x03E0,
                         m2 = comp == BI_BITFIELDS ? masks[2] : 0x001F;
                px = (expand(v, m0) << 16) | (expand(v, m1) << 8) | expand(v, m2);
            } else if (bpp == 24) {
                px = (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3];
            } else {
                uint32_t v;
                std::memcpy(&v, row + x * 4, 4);
                px = comp == BI_BITFIELDS ? (expand(v, masks[0]) << 16) | (expand(v, masks[1]) << 8) | expand(v, masks[2])
                                          : (v & 0xFFFFFF);
            }
            out[x] = px;
        }
    }
    *width = w;
    *height = ah;
    if (bitCount) *bitCount = bpp;
    return true;
}

}  // namespace ce::dib

namespace ce::gdi {

// Copies a bitmap of any depth out as 0xRRGGBB, top row first, since Surf hides the storage order.
// The copy is made under the mutex, so no GDI call can change the pixels halfway.
bool BitmapPixels(HBITMAP h, int* width, int* height, std::vector<uint32_t>* pixels) {
    std::lock_guard<std::mutex> lk(g_gdi);
    Obj* o = ObjOf(h);
    if (!o || o->kind != Kind::Bitmap) return false;
    Bitmap* b = static_cast<Bitmap*>(o);
    Surf s = SurfOf(b);
    pixels->resize(static_cast<size_t>(b->w) * b->h);
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) (*pixels)[static_cast<size_t>(y) * b->w + x] = s.Get(x, y);
    *width = b->w;
    *height = b->h;
    return true;
}

}  // namespace ce::gdi

// ---- device contexts on windows -------------------------------------------------
namespace ce::window::detail {

// Makes a DC for a window, or for the whole screen when h is null. paintClip is in the window's
// own coordinates and further narrows the visible area. The caller ends the DC with FreeWindowDC,
// or DeleteDC, which leads there.
HDC MakeWindowDC(HWND h, const RECT* paintClip) {
    auto d = std::make_unique<DC>();
    d->window = true;
    d->hwnd = h;
    if (h) {
        if (!GetDrawArea(h, &d->area)) return nullptr;
        if (paintClip) {
            RECT c = *paintClip;
            OffsetRect(&c, d->area.origin.x, d->area.origin.y);
            IntersectRect(&d->area.clip, &d->area.clip, &c);
        }
        // Sent before the mutex is taken: the window's procedure may itself make GDI calls, which
        // would deadlock under the lock.
        HFONT f = reinterpret_cast<HFONT>(SendMessage(h, WM_GETFONT, 0, 0));
        std::lock_guard<std::mutex> lk(g_gdi);
        InitDC(d.get());
        if (Obj* o = ObjOf(f); o && o->kind == Kind::Font) d->font = static_cast<Font*>(o);
    } else {
        d->area.clip = {0, 0, kScreenWidth, kScreenHeight};
        std::lock_guard<std::mutex> lk(g_gdi);
        InitDC(d.get());
    }
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* raw = d.release();
    g_dcs.insert(raw);
    return reinterpret_cast<HDC>(raw);
}

// Ends a window DC and reports what it drew. An unknown handle is ignored.
void FreeWindowDC(HDC h) {
    RECT dirty{};
    {
        std::lock_guard<std::mutex> lk(g_gdi);
        DC* d = DCOf(h);
        if (!d) return;
        dirty = d->dirty;
        if (d->bmp) d->bmp->selected--;
        g_dcs.erase(d);
        delete d;
    }
    // Called after the mutex is released, with the rectangle copied out beforehand because the DC
    // is already gone.
    if (!IsRectEmpty(&dirty)) ScreenChanged(dirty);
}

// Makes one brush per colour index and keeps it, so callers share it and should not delete it. A
// separate mutex guards the cache, since CreateSolidBrush takes the GDI one. The colour is read on
// first use and then stays.
HBRUSH SysColorBrush(int index) {
    static std::unordered_map<int, HBRUSH> brushes;
    static std::mutex m;
    std::lock_guard<std::mutex> lk(m);
    auto it = brushes.find(index);
    if (it != brushes.end()) return it->second;
    HBRUSH b = CreateSolidBrush(GetSysColor(index));
    brushes[index] = b;
    return b;
}

}  // namespace ce::window::detail

extern "C" HDC CreateCompatibleDC(HDC) {
    std::lock_guard<std::mutex> lk(g_gdi);
    auto* d = new DC();
    InitDC(d);
    // A new memory DC starts on the shared 1 x 1 bitmap, so drawing has a valid surface before the
    // program selects its own.
    d->bmp = &g_stockBitmap;
    d->defaultBmp = &g_stockBitmap;
    g_dcs.insert(d);
    return reinterpret_cast<HDC>(d);
}

extern "C" BOOL DeleteDC(HDC h) {
    {
        std::lock_guard<std::mutex> lk(g_gdi);
        DC* d = DCOf(h);
        if (!d) return FALSE;
        if (d->window) {
            // A window DC released through DeleteDC still shows its drawing.
        } else {
            if (d->bmp) d->bmp->selected--;
            if (d->pen) d->pen->selected = std::max(0, d->pen->selected - 1);
            g_dcs.erase(d);
            delete d;
            return TRUE;
        }
    }
    // Reached for window DCs only, and outside the block above, because FreeWindowDC takes the
    // same mutex again.
    FreeWindowDC(h);
    return TRUE;
}

// Swaps an object into the DC and returns the one it replaces, for the caller to put back later.
// Null means a refusal, except that a DC starts without a palette, so selecting the first one
// returns null as well.
extern "C" HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    Obj* o = ObjOf(obj);
    if (!d || !o) return nullptr;
    Obj* old = nullptr;
    switch (o->kind) {
        case Kind::Pen: old = d->pen; d->pen = static_cast<Pen*>(o); break;
        case Kind::Brush: old = d->brush; d->brush = static_cast<Brush*>(o); break;
        case Kind::Font: old = d->font; d->font = static_cast<Font*>(o); break;
        case Kind::Palette: old = d->palette; d->palette = static_cast<Palette*>(o); break;
        case Kind::Region:
            // Selecting a region selects a copy of it as the clip.
            d->hasUserClip = true;
            d->userClip = static_cast<Region*>(o)->rc;
            // For a region the return value is the kind of the resulting clip, not a handle.
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(d->ClipKind()));
        case Kind::Bitmap: {
            // A window DC always draws on the screen and has no bitmap to replace.
            if (d->window) return nullptr;
            Bitmap* b = static_cast<Bitmap*>(o);
            if (b->selected > 0 && b != d->bmp && !b->stock) return nullptr;  // one DC at a time
            old = d->bmp;
            // The old count drops before the new one rises, so selecting the same bitmap again
            // leaves its count unchanged.
            if (d->bmp) d->bmp->selected--;
            d->bmp = b;
            b->selected++;
            break;
        }
    }
    return reinterpret_cast<HGDIOBJ>(old);
}

extern "C" BOOL DeleteObject(HGDIOBJ h) {
    std::lock_guard<std::mutex> lk(g_gdi);
    auto it = g_objs.find(h);
    if (it == g_objs.end()) return FALSE;
    // A selected bitmap is the DC's drawing surface, so it must be selected out before it can be
    // deleted.
    if (it->second->kind == Kind::Bitmap && it->second->selected > 0) return FALSE;
    // Pens, brushes and fonts still selected into a DC stay alive there as
    // on the device (drawing with them afterwards is the caller's fault, so
    // they fall back to the defaults).
    for (DC* d : g_dcs) {
        if (d->pen == it->second.get()) d->pen = &g_stockPens[1];
        if (d->brush == it->second.get()) d->brush = &g_stockBrushes[WHITE_BRUSH];
        if (d->font == it->second.get()) d->font = g_systemFont;
        if (d->palette == it->second.get()) d->palette = nullptr;
    }
    g_objs.erase(it);
    return TRUE;
}

extern "C" HGDIOBJ GetStockObject(int index) {
    InitStock();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return reinterpret_cast<HGDIOBJ>(&g_stockBrushes[index]);
    // Stock pens are numbered after the brushes, hence the offset to get an index from 0 to 2.
    if (index >= WHITE_PEN && index <= NULL_PEN) return reinterpret_cast<HGDIOBJ>(&g_stockPens[index - WHITE_PEN]);
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return reinterpret_cast<HGDIOBJ>(g_systemFont);
    return nullptr;
}

// With a null buffer it returns the size needed, and a buffer that is too small gets nothing and
// 0. Just bitmaps and fonts can be described; other kinds return 0.
extern "C" int GetObject(HGDIOBJ h, int size, LPVOID out) {
    std::lock_guard<std::mutex> lk(g_gdi);
    Obj* o = ObjOf(h);
    if (!o) return 0;
    if (o->kind == Kind::Bitmap) {
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        Bitmap* b = static_cast<Bitmap*>(o);
        // Hands out the live pixel address, so a caller can draw without GDI. It is good until the
        // bitmap is deleted.
        BITMAP bm{0, b->w, b->h, b->stride, 1, static_cast<WORD>(b->bpp), b->bits};
        std::memcpy(out, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    if (o->kind == Kind::Font) {
        if (!out) return sizeof(LOGFONT);
        if (size < static_cast<int>(sizeof(LOGFONT))) return 0;
        std::memcpy(out, &static_cast<Font*>(o)->lf, sizeof(LOGFONT));
        return sizeof(LOGFONT);
    }
    return 0;
}

// Always 32 bits per pixel, top-down, zeroed and therefore black, whatever the DC passed in.
extern "C" HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || cx > 8192 || cy > 8192) return nullptr;
    std::lock_guard<std::mutex> lk(g_gdi);
    return Add(MakeBitmap(cx, cy, 32, true));
}

extern "C" HBITMAP CreateBitmap(int cx, int cy, UINT, UINT bpp, const void* bits) {
    if (cx <= 0 || cy <= 0 || cx > 8192 || cy > 8192) return nullptr;
    if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) bpp = 32;
    std::lock_guard<std::mutex> lk(g_gdi);
    auto b = MakeBitmap(cx, cy, static_cast<int>(bpp), true);
    // In a monochrome bitmap, 0 bits are black and 1 bits white.
    if (bpp == 1) b->colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (bits) {
        // Device bitmaps take rows padded to 16 bits.
        size_t src = ((static_cast<size_t>(cx) * bpp + 15) / 16) * 2;
        for (int y = 0; y < cy; ++y)
            std::memcpy(b->bits + static_cast<size_t>(y) * b->stride, static_cast<const uint8_t*>(bits) + src * y,
                        std::min<size_t>(src, b->stride));
    }
    return Add(std::move(b));
}

// Makes a bitmap whose pixels the caller may also write directly through *bits. The height's sign
// sets the row order, negative being top-down. The caller's pointer is cleared first, so a failure
// leaves it null.
extern "C" HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!bmi) return nullptr;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    int bpp = h.biBitCount;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 8192 || std::abs(h.biHeight) > 8192) return nullptr;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    std::lock_guard<std::mutex> lk(g_gdi);
    auto b = MakeBitmap(h.biWidth, std::abs(h.biHeight), bpp, h.biHeight < 0);
    if (bpp <= 8) {
        // A zero count means the full table; a larger count than the depth can index is cut, to 16
        // at 4 bits for example.
        size_t n = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << bpp) : (1u << bpp);
        if (usage == DIB_PAL_COLORS) {
            // The table is of 16-bit indexes into the palette selected into
            // the DC (half the bytes of a colour table). Without one, or past
            // its end, a grey ramp.
            const DC* d = DCOf(dc);
            const Palette* pal = d ? d->palette : nullptr;
            const auto* index = reinterpret_cast<const WORD*>(bmi->bmiColors);
            b->colors.resize(n);
            for (size_t i = 0; i < n; ++i) {
                if (pal && index[i] < pal->entries.size()) {
                    const PALETTEENTRY& e = pal->entries[index[i]];
                    // RGBQUAD runs blue, green, red, the reverse of the palette entry.
                    b->colors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
                } else {
                    // The ramp spreads evenly over the table: with 16 entries, entry 5 becomes 5 *
                    // 255 / 15 = 85. The inner maximum avoids dividing by zero for a table of one.
                    BYTE v = static_cast<BYTE>(i * 255 / std::max<size_t>(1, n - 1));
                    b->colors[i] = {v, v, v, 0};
                }
            }
        } else {
            b->colors.assign(bmi->bmiColors, bmi->bmiColors + n);
        }
    }
    if (h.biCompression == BI_BITFIELDS) {
        // With BI_BITFIELDS three masks stand where the colour table would begin. Surf uses the
        // green one to choose between 565 and 555.
        const DWORD* m = reinterpret_cast<const DWORD*>(bmi->bmiColors);
        b->masks[0] = m[0]; b->masks[1] = m[1]; b->masks[2] = m[2];
    }
    // The address stays valid after the move into the table, because moving the unique_ptr leaves
    // the bitmap and its buffer in place.
    if (bits) *bits = b->bits;
    return Add(std::move(b));
}

// Finds and decodes the resource without the mutex, then stores it at 32 bits per pixel whatever
// its original depth, so GetObject reports 32.
extern "C" HBITMAP LoadBitmap(HINSTANCE inst, LPCWSTR name) {
    HRSRC r = FindResourceW(inst, name, RT_BITMAP);
    if (!r) return nullptr;
    const void* data = LockResource(LoadResource(inst, r));
    DWORD size = SizeofResource(inst, r);
    int w, h;
    std::vector<uint32_t> px;
    if (!ce::dib::Decode(data, size, &w, &h, &px)) return nullptr;
    std::lock_guard<std::mutex> lk(g_gdi);
    auto b = MakeBitmap(w, h, 32, true);
    // One copy is enough: at 32 bits a row has no padding, and Decode delivers the rows top first
    // like this bitmap.
    std::memcpy(b->bits, px.data(), px.size() * 4);
    return Add(std::move(b));
}

extern "C" HANDLE LoadImage(HINSTANCE inst, LPCWSTR name, UINT type, int, int, UINT) {
    if (type != IMAGE_BITMAP) return nullptr;
    return reinterpret_cast<HANDLE>(LoadBitmap(inst, name));
}

extern "C" HBRUSH CreateSolidBrush(COLORREF c) {
    std::lock_guard<std::mutex> lk(g_gdi);
    auto b = std::make_unique<Brush>();
    b->color = c & 0xFFFFFF;
    return Add(std::move(b));
}

extern "C" HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    std::lock_guard<std::mutex> lk(g_gdi);
    auto b = std::make_unique<Brush>();
    b->color = lb->lbColor & 0xFFFFFF;
    // A null brush is still a valid object; drawing calls see the flag and leave the inside alone.
    b->null = lb->lbStyle == BS_NULL;
    return Add(std::move(b));
}

extern "C" HPEN CreatePen(int style, int width, COLORREF c) {
    std::lock_guard<std::mutex> lk(g_gdi);
    auto p = std::make_unique<Pen>();
    p->style = style;
    // Widths of zero or less become one pixel.
    p->width = std::max(1, width);
    p->color = c & 0xFFFFFF;
    return Add(std::move(p));
}

extern "C" HRGN CreateRectRgn(int l, int t, int r, int b) {
    std::lock_guard<std::mutex> lk(g_gdi);
    auto g = std::make_unique<Region>();
    // Corners may come in any order; later code relies on left <= right and top <= bottom.
    g->rc = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    return Add(std::move(g));
}

extern "C" HRGN CreateRectRgnIndirect(LPCRECT rc) {
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

// Replaces the program's clip, whereas IntersectClipRect narrows it. A null region removes it,
// leaving the limits set by the window or bitmap.
extern "C" int SelectClipRgn(HDC h, HRGN rgn) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return RGN_ERROR;
    if (!rgn) {
        d->hasUserClip = false;
        return d->ClipKind();
    }
    Obj* o = ObjOf(rgn);
    if (!o || o->kind != Kind::Region) return RGN_ERROR;
    // The DC keeps a copy: the region may be deleted at once.
    d->hasUserClip = true;
    d->userClip = static_cast<Region*>(o)->rc;
    return d->ClipKind();
}

extern "C" int IntersectClipRect(HDC h, int l, int t, int r, int b) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return RGN_ERROR;
    RECT rc{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    // Without an earlier clip the rectangle itself becomes the clip, since there is nothing of the
    // program's to cut it with.
    if (d->hasUserClip) {
        IntersectRect(&d->userClip, &d->userClip, &rc);
    } else {
        d->hasUserClip = true;
        d->userClip = rc;
    }
    return d->ClipKind();
}

// Chooses the pixel size from lfHeight: negative is the character size itself, positive a cell
// height to convert, and zero means 16. The LOGFONT is kept as given for GetObject.
extern "C" HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto f = std::make_unique<Font>();
    f->lf = *lf;
    std::u16string family(lf->lfFaceName, wcsnlen(lf->lfFaceName, LF_FACESIZE));
    int px;
    if (lf->lfHeight < 0) {
        px = -lf->lfHeight;
    } else if (lf->lfHeight > 0) {
        // A positive height is the cell height (ascent + descent).
        ce::font::Face* probe = ce::font::GetFace(family, 100, false);
        // Scales from a face of 100 pixels: if its cell is 125 high, a requested height of 20
        // gives 20 * 100 / 125 = 16. The result is never below one pixel.
        px = std::max(1, lf->lfHeight * 100 / std::max(1, probe->Height()));
    } else {
        px = 16;
    }
    f->face = ce::font::GetFace(family, px, lf->lfWeight >= FW_BOLD);
    std::lock_guard<std::mutex> lk(g_gdi);
    return Add(std::move(f));
}

extern "C" HFONT CreateFont(int height, int width, int esc, int orient, int weight, DWORD italic, DWORD underline,
                            DWORD strike, DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch,
                            LPCWSTR face) {
    LOGFONT lf{height, width, esc, orient, weight, static_cast<BYTE>(italic), static_cast<BYTE>(underline),
               static_cast<BYTE>(strike), static_cast<BYTE>(charset), static_cast<BYTE>(outPrec),
               static_cast<BYTE>(clipPrec), static_cast<BYTE>(quality), static_cast<BYTE>(pitch), {}};
    // One place less than the array, which starts zeroed, so a long name is cut and still
    // terminated.
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

extern "C" HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp) return nullptr;
    std::lock_guard<std::mutex> lk(g_gdi);
    auto p = std::make_unique<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Add(std::move(p));
}

extern "C" HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL) {
    {
        std::lock_guard<std::mutex> lk(g_gdi);
        Obj* o = ObjOf(pal);
        if (!o || o->kind != Kind::Palette) return nullptr;  // not a pen or brush by mistake
    }
    // The check's lock ends with the block above, as SelectObject takes the same mutex.
    return SelectObject(dc, pal);
}

extern "C" UINT RealizePalette(HDC h) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    // The screen is true colour: realising maps nothing.
    return d && d->palette ? static_cast<UINT>(d->palette->entries.size()) : 0;
}

// Generates a setter that returns the value it replaces, so a caller can restore it. An unknown DC
// returns 0, which is also the value for black.
#define DC_SETTER(name, field, type)                        \
    extern "C" type name(HDC h, type v) {                 \
        std::lock_guard<std::mutex> lk(g_gdi);              \
        DC* d = DCOf(h);                                    \
        if (!d) return 0;                                   \
        type old = static_cast<type>(d->field);             \
        d->field = v;                                       \
        return old;                                         \
    }
DC_SETTER(SetTextColor, text, COLORREF)
DC_SETTER(SetBkColor, bk, COLORREF)
DC_SETTER(SetBkMode, bkMode, int)
DC_SETTER(SetROP2, rop2, int)
extern "C" COLORREF GetTextColor(HDC h) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    return d ? d->text : CLR_INVALID;
}
extern "C" COLORREF GetBkColor(HDC h) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    return d ? d->bk : CLR_INVALID;
}
extern "C" int GetBkMode(HDC h) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    return d ? d->bkMode : 0;
}

// The position is kept in logical coordinates and is where the next LineTo starts. Nothing is
// drawn.
extern "C" BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return FALSE;
    if (old) *old = d->pos;
    d->pos = {x, y};
    return TRUE;
}

extern "C" BOOL LineTo(HDC h, int x, int y) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return FALSE;
    // The end pixel is left out; a following LineTo starts there and draws it.
    PenLine(d, d->pos.x, d->pos.y, x, y, false);
    d->pos = {x, y};
    return TRUE;
}

extern "C" BOOL Polyline(HDC h, const POINT* pts, int n) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d || !pts || n < 2) return FALSE;
    // Each segment draws its first point but not its last, so inner vertices are drawn once and
    // the final point not at all.
    for (int i = 0; i + 1 < n; ++i) PenLine(d, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, false);
    return TRUE;
}

extern "C" BOOL Polygon(HDC h, const POINT* pts, int n) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d || !pts || n < 2) return FALSE;
    if (n >= 3 && d->brush && !d->brush->null) {
        std::vector<POINT> dev(pts, pts + n);
        // FillPoly wants device coordinates while PenLine adds the origin itself, so the points
        // are shifted in a copy.
        for (auto& p : dev) { p.x += d->ox(); p.y += d->oy(); }
        FillPoly(d, dev, ToPixel(d->brush->color));
    }
    // The modulo joins the last point back to the first, and that closing segment draws the last
    // vertex.
    for (int i = 0; i < n; ++i) PenLine(d, pts[i].x, pts[i].y, pts[(i + 1) % n].x, pts[(i + 1) % n].y, false);
    return TRUE;
}

// Fills a logical rectangle with right and bottom excluded; an empty or reversed one draws
// nothing. The mutex must be held. The rop flag says whether the DC's mix mode applies.
static void FillBox(DC* d, int l, int t, int r, int b, uint32_t px, bool rop) {
    Surf s = d->surf();
    RECT clip = d->clip();
    for (int y = t; y < b; ++y) Span(d, s, clip, y + d->oy(), l + d->ox(), r + d->ox(), px, rop);
}

// Right and bottom are excluded, so the outline runs along r - 1 and b - 1. From 0,0 to 10,10 the
// outline covers 0 to 9, and the inside is filled from 1 to 8.
extern "C" BOOL Rectangle(HDC h, int l, int t, int r, int b) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return FALSE;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    bool pen = d->pen && d->pen->style != PS_NULL;
    if (d->brush && !d->brush->null) {
        // The mix mode applies to the inside as to the outline (R2_NOT inverts a box).
        if (pen) FillBox(d, l + 1, t + 1, r - 1, b - 1, ToPixel(d->brush->color), true);
        else FillBox(d, l, t, r, b, ToPixel(d->brush->color), true);
    }
    if (pen) {
        PenLine(d, l, t, r - 1, t, true);
        PenLine(d, r - 1, t, r - 1, b - 1, true);
        PenLine(d, r - 1, b - 1, l, b - 1, true);
        PenLine(d, l, b - 1, l, t, true);
    }
    return TRUE;
}

extern "C" BOOL RoundRect(HDC h, int l, int t, int r, int b, int, int) { return Rectangle(h, l, t, r, b); }

// Works out the left and right end of every row first, then fills the rows and draws the outline
// from them. The outline of a row depends on its neighbours, which is why all ends are needed
// beforehand.
extern "C" BOOL Ellipse(HDC h, int l, int t, int r, int b) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return FALSE;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // The centre is that of the pixels: for 0 to 10 it is 4.5 with radius 5. Row 0 then has dy =
    // -0.9 and half = 2.18, so it runs from 2 to 7.
    double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    if (rx <= 0 || ry <= 0) return TRUE;
    Surf s = d->surf();
    RECT clip = d->clip();
    bool pen = d->pen && d->pen->style != PS_NULL;
    uint32_t pp = pen ? ToPixel(d->pen->color) : 0;
    std::vector<std::pair<int, int>> rows;
    for (int y = t; y < b; ++y) {
        double dy = (y - cy) / ry;
        double k = 1 - dy * dy;
        // A reversed pair marks an empty row, which the loops below skip.
        if (k < 0) { rows.push_back({1, 0}); continue; }
        double half = rx * std::sqrt(k);
        rows.push_back({static_cast<int>(std::lround(cx - half)), static_cast<int>(std::lround(cx + half))});
    }
    for (int y = t; y < b; ++y) {
        const int x0 = rows[y - t].first, x1 = rows[y - t].second;
        if (x0 > x1) continue;
        if (d->brush && !d->brush->null) Span(d, s, clip, y + d->oy(), x0 + d->ox(), x1 + 1 + d->ox(), ToPixel(d->brush->color), false);
        if (pen) {
            // The outline: the row's ends, joined to the neighbouring rows' ends.
            int px0 = x0, px1 = x1;
            auto join = [&](int yy) {
                if (yy < t || yy >= b) return;
                auto [a0, a1] = rows[yy - t];
                if (a0 > a1) return;
                px0 = std::min(px0, std::max(a0 + 1, x0));
                px1 = std::max(px1, std::min(a1 - 1, x1));
            };
            px0 = x0; px1 = x1;
            int e0 = x0, e1 = x1;
            for (int yy : {y - 1, y + 1}) {
                // A missing neighbour means the curve's top or bottom, so the outline spans the
                // full row there.
                if (yy < t || yy >= b) { e0 = x1; e1 = x0; continue; }
                auto [a0, a1] = rows[yy - t];
                if (a0 > a1) { e0 = x1; e1 = x0; continue; }
                e0 = std::max(e0, a0);
                e1 = std::min(e1, a1);
            }
            (void)join;
            // The left end extends up to where the narrower neighbour starts, which keeps the
            // curve free of gaps where it is flat; at least one pixel is drawn.
            Span(d, s, clip, y + d->oy(), x0 + d->ox(), std::max(x0 + 1, e0) + d->ox(), pp);
            Span(d, s, clip, y + d->oy(), std::min(x1, e1) + d->ox(), x1 + 1 + d->ox(), pp);
        }
    }
    return TRUE;
}

extern "C" int FillRect(HDC h, LPCRECT rc, HBRUSH br) {
    if (!rc) return 0;
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    Obj* o = ObjOf(br);
    if (!d || !o || o->kind != Kind::Brush) return 0;
    Brush* b = static_cast<Brush*>(o);
    // The mix mode is not used for a fill, and a null brush counts as success without drawing.
    if (!b->null) FillBox(d, rc->left, rc->top, rc->right, rc->bottom, ToPixel(b->color), false);
    return 1;
}

extern "C" int FrameRect(HDC h, LPCRECT rc, HBRUSH br) {
    if (!rc) return 0;
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    Obj* o = ObjOf(br);
    if (!d || !o || o->kind != Kind::Brush) return 0;
    uint32_t px = ToPixel(static_cast<Brush*>(o)->color);
    // Four strips one pixel thick, all inside the rectangle. They overlap at the corners, which
    // does no harm because the mix mode is off.
    FillBox(d, rc->left, rc->top, rc->right, rc->top + 1, px, false);
    FillBox(d, rc->left, rc->bottom - 1, rc->right, rc->bottom, px, false);
    FillBox(d, rc->left, rc->top, rc->left + 1, rc->bottom, px, false);
    FillBox(d, rc->right - 1, rc->top, rc->right, rc->bottom, px, false);
    return 1;
}

// The common path of BitBlt, PatBlt and stretching. Each destination pixel is mapped back to a
// source pixel and combined by RopPixel. Source pixels outside the source surface are skipped,
// leaving the destination as it was there.
extern "C" BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(dst);
    if (!d || w == 0 || h == 0) return FALSE;
    DC* s = DCOf(src);
    bool useSrc = RopUsesSource(rop);
    // A source DC is required just for codes that read one, so PatBlt can pass null.
    if (useSrc && !s) return FALSE;
    Surf ds = d->surf();
    RECT clip = d->clip();
    Surf ss = s ? s->surf() : Surf{};
    int sox = s ? s->ox() : 0, soy = s ? s->oy() : 0;
    uint32_t pat = d->brush && !d->brush->null ? ToPixel(d->brush->color) : 0;
    if (w < 0 || h < 0 || sw <= 0 || sh <= 0) {
        if (useSrc && (sw <= 0 || sh <= 0)) return FALSE;
        w = std::abs(w);
        h = std::abs(h);
    }
    // When source and destination are one surface, read a copy first.
    std::vector<uint32_t> copy;
    // All window DCs share the screen buffer, so blits between two windows count as the same
    // surface, as does scrolling within one.
    bool same = s && ss.bits == ds.bits;
    int cx0 = 0, cy0 = 0, cw = 0;
    if (same && useSrc) {
        // The copy holds the source rectangle cut to the surface. The range tests in the pixel
        // loop skip the same outside part, so the lookups below stay within it.
        cx0 = std::max(0, sx + sox);
        cy0 = std::max(0, sy + soy);
        int cx1 = std::min(ss.w, sx + sox + sw), cy1 = std::min(ss.h, sy + soy + sh);
        cw = std::max(0, cx1 - cx0);
        copy.resize(static_cast<size_t>(cw) * std::max(0, cy1 - cy0));
        for (int yy = cy0; yy < cy1; ++yy)
            for (int xx = cx0; xx < cx1; ++xx) copy[static_cast<size_t>(yy - cy0) * cw + (xx - cx0)] = ss.Get(xx, yy);
    }
    // Whole rows can be copied when nothing has to be scaled, converted or combined. Occluders
    // rule it out because memcpy cannot step over covered pixels, and one shared surface because
    // overlapping memcpy is undefined.
    bool fast = rop == SRCCOPY && !same && w == sw && h == sh && ds.bpp == 32 && ss.bpp == 32 &&
                (!d->window || d->area.occluders.empty());
    for (int j = 0; j < h; ++j) {
        int dy = y + j + d->oy();
        if (dy < clip.top || dy >= clip.bottom || dy < 0 || dy >= ds.h) continue;
        int syy = useSrc ? sy + soy + (sh == h ? j : static_cast<int>(static_cast<int64_t>(j) * sh / h)) : 0;
        if (useSrc && (syy < 0 || syy >= ss.h)) continue;
        if (fast) {
            int x0 = std::max<int>(x + d->ox(), clip.left), x1 = std::min<int>(x + w + d->ox(), clip.right);
            x0 = std::max(x0, 0);
            x1 = std::min(x1, ds.w);
            int sxx0 = sx + sox + (x0 - x - d->ox());
            // Source columns left of the surface are skipped by moving the destination too: with x
            // = 10 and sx = -3, copying starts at 13 from source column 0. The next line cuts the
            // right side the same way.
            if (sxx0 < 0) { x0 -= sxx0; sxx0 = 0; }
            if (sxx0 + (x1 - x0) > ss.w) x1 = x0 + ss.w - sxx0;
            if (x0 < x1) {
                std::memcpy(reinterpret_cast<uint32_t*>(ds.Row(dy)) + x0, reinterpret_cast<uint32_t*>(ss.Row(syy)) + sxx0,
                            static_cast<size_t>(x1 - x0) * 4);
                Touch(d, x0, dy, x1, dy + 1);
            }
            continue;
        }
        for (int i = 0; i < w; ++i) {
            int dx = x + i + d->ox();
            if (dx < clip.left || dx >= clip.right || dx < 0 || dx >= ds.w) continue;
            if (d->window && !d->area.occluders.empty() && Occluded(d, dx, dy)) continue;
            uint32_t sp = 0;
            if (useSrc) {
                // Nearest source column, rounded down: stretching 2 columns to 4 reads 0, 0, 1, 1.
                // The 64-bit product avoids overflow.
                int sxx = sx + sox + (sw == w ? i : static_cast<int>(static_cast<int64_t>(i) * sw / w));
                if (sxx < 0 || sxx >= ss.w) continue;
                sp = same ? copy[static_cast<size_t>(syy - cy0) * cw + (sxx - cx0)] : ss.Get(sxx, syy);
            }
            ds.Set(dx, dy, RopPixel(rop, sp, ds.Get(dx, dy), pat) & 0xFFFFFF);
        }
        Touch(d, x + d->ox(), dy, x + w + d->ox(), dy + 1);
    }
    return TRUE;
}

extern "C" BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

// Passes no source, so a code that needs one makes StretchBlt return FALSE.
extern "C" BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
    return StretchBlt(dc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

extern "C" COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return CLR_INVALID;
    Surf s = d->surf();
    RECT clip = d->clip();
    int dx = x + d->ox(), dy = y + d->oy();
    if (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom) return CLR_INVALID;
    // Ignores the mix mode. The return value is the colour asked for, even where the surface
    // stores a nearer match from its table.
    Plot(d, s, clip, dx, dy, ToPixel(c), false);
    Touch(d, dx, dy, dx + 1, dy + 1);
    return c & 0xFFFFFF;
}

extern "C" COLORREF GetPixel(HDC h, int x, int y) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return CLR_INVALID;
    Surf s = d->surf();
    int dx = x + d->ox(), dy = y + d->oy();
    // Reading ignores the program's clip, and a window DC may read anywhere on the screen,
    // including pixels outside its window.
    RECT clip = d->window ? RECT{0, 0, kScreenWidth, kScreenHeight} : d->baseClip();
    if (dx < clip.left || dx >= clip.right || dy < clip.top || dy >= clip.bottom || dx >= s.w || dy >= s.h)
        return CLR_INVALID;
    return FromPixel(s.Get(dx, dy));
}

// ---- text -------------------------------------------------------------------------
extern "C" BOOL GetTextExtentExPoint(HDC h, LPCWSTR text, int len, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d || !text) return FALSE;
    if (len < 0) len = static_cast<int>(wcslen(text));
    ce::font::Face* f = FaceOf(d);
    int w = 0, n = 0;
    bool counting = true;
    for (int i = 0; i < len; ++i) {
        w += CharAdvance(f, text[i]);
        if (dx) dx[i] = w;
        if (counting && w <= maxExtent) n = i + 1;
        else counting = false;
    }
    if (fit) *fit = n;
    if (size) *size = {w, f->Height()};
    return TRUE;
}

extern "C" BOOL GetTextExtentPoint32(HDC h, LPCWSTR text, int len, LPSIZE size) {
    return GetTextExtentExPoint(h, text, len, 0, nullptr, nullptr, size);
}

extern "C" BOOL GetTextMetrics(HDC h, LPTEXTMETRIC tm) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d || !tm) return FALSE;
    ce::font::Face* f = FaceOf(d);
    tm->tmHeight = f->Height();
    tm->tmAscent = f->Ascent();
    tm->tmDescent = f->Descent();
    tm->tmInternalLeading = f->Height() - f->PixelSize();
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = f->Get(u'x').advance;
    // Takes a full-width ideograph as the widest character instead of measuring the whole face.
    tm->tmMaxCharWidth = f->Get(u'\u570b').advance;
    tm->tmWeight = d->font ? d->font->lf.lfWeight : FW_NORMAL;
    return TRUE;
}

extern "C" BOOL ExtTextOut(HDC h, int x, int y, UINT options, LPCRECT rc, LPCWSTR text, UINT len, const INT*) {
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return FALSE;
    if ((options & ETO_OPAQUE) && rc) FillBox(d, rc->left, rc->top, rc->right, rc->bottom, ToPixel(d->bk), false);
    if (text && len) {
        int mode = d->bkMode;
        // The rectangle already carries the background colour, so the run must not paint its own
        // box over it. The caller's mode is restored afterwards.
        if (options & ETO_OPAQUE) d->bkMode = TRANSPARENT;
        DrawRun(d, x, y, text, static_cast<int>(len), (options & ETO_CLIPPED) ? rc : nullptr);
        d->bkMode = mode;
    }
    return TRUE;
}

extern "C" BOOL TextOut(HDC h, int x, int y, LPCWSTR text, int len) {
    // A negative length means the text is terminated by zero.
    if (len < 0 && text) len = static_cast<int>(wcslen(text));
    return ExtTextOut(h, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, len)), nullptr);
}

// Breaks the text into lines, then measures or draws them, and returns the total height. It calls
// DrawRun rather than TextOut because the mutex is already held.
extern "C" int DrawText(HDC h, LPCWSTR text, int len, LPRECT rc, UINT format) {
    if (!rc || !text) return 0;
    std::lock_guard<std::mutex> lk(g_gdi);
    DC* d = DCOf(h);
    if (!d) return 0;
    if (len < 0) len = static_cast<int>(wcslen(text));
    ce::font::Face* f = FaceOf(d);
    int lineH = f->Height();
    int width = rc->right - rc->left;
    // Split into lines: at line breaks unless single-line, and at the width
    // with DT_WORDBREAK (at spaces where there are any, else at a character).
    std::vector<std::u16string> lines;
    std::u16string cur;
    auto flush = [&] { lines.push_back(cur); cur.clear(); };
    for (int i = 0; i < len; ++i) {
        char16_t c = text[i];
        // A single '&' is dropped and a double one gives one '&': "&File" becomes "File" and
        // "A&&B" becomes "A&B".
        if (!(format & DT_NOPREFIX) && c == u'&') {
            if (i + 1 < len && text[i + 1] == u'&') ++i;
            else continue;
            c = u'&';
        }
        if (!(format & DT_SINGLELINE) && (c == u'\r' || c == u'\n')) {
            // CR followed by LF is one break, not two.
            if (c == u'\r' && i + 1 < len && text[i + 1] == u'\n') ++i;
            flush();
            continue;
        }
        // cur must not be empty, so each line takes at least one character even when the rectangle
        // is narrower than that.
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && !cur.empty() &&
            TextWidth(f, cur.data(), static_cast<int>(cur.size())) + CharAdvance(f, c) > width) {
            // If "one two" is full and another letter follows, "one" becomes a line and "two"
            // starts the next. Without a usable space the line breaks before the new character.
            size_t sp = cur.rfind(u' ');
            if (sp != std::u16string::npos && sp > 0) {
                std::u16string rest = cur.substr(sp + 1);
                cur.resize(sp);
                flush();
                cur = rest;
            } else {
                flush();
            }
            if (c == u' ') continue;
        }
        cur += c;
    }
    // Runs even when nothing is left, so empty text still counts as one line in height.
    flush();
    int maxW = 0;
    for (auto& l : lines) maxW = std::max(maxW, TextWidth(f, l.data(), static_cast<int>(l.size())));
    int totalH = lineH * static_cast<int>(lines.size());
    // Measuring changes the right and bottom of the caller's rectangle and draws nothing.
    if (format & DT_CALCRECT) {
        rc->right = rc->left + maxW;
        rc->bottom = rc->top + totalH;
        return totalH;
    }
    int y = rc->top;
    // Vertical alignment applies to single-line text alone; several lines start at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
        else if (format & DT_BOTTOM) y = rc->bottom - lineH;
    }
    // Text is cut to the rectangle unless DT_NOCLIP is given.
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rc;
    for (auto& l : lines) {
        int w = TextWidth(f, l.data(), static_cast<int>(l.size()));
        int x = rc->left;
        if (format & DT_CENTER) x = rc->left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rc->right - w;
        DrawRun(d, x, y, l.data(), static_cast<int>(l.size()), clip);
        y += lineH;
    }
    return totalH;
}

// The answers describe the screen even for a memory DC, and an index not listed gives 0.
extern "C" int GetDeviceCaps(HDC, int index) {
    switch (index) {
        case HORZRES: return kScreenWidth;
        case VERTRES: return kScreenHeight;
        case BITSPIXEL: return 32;
        default: return 0;
    }
}
