// Drawing through device contexts: bold text, and clipping to a rectangle
// chosen by the program.
#include <gtest/gtest.h>

#include <vector>

#include "afx.h"
#include "testing/ce_testing.h"

namespace {

// A memory DC on a white bitmap, for reading drawn pixels back.
struct MemSurface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    MemSurface(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(nullptr, w, h);
        old = SelectObject(dc, bmp);
        Clear();
    }
    ~MemSurface() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    void Clear() {
        BitBlt(dc, 0, 0, w, h, nullptr, 0, 0, WHITENESS);
    }
    bool Ink(int x, int y) const {
        COLORREF c = GetPixel(dc, x, y);
        return c != CLR_INVALID && GetRValue(c) < 128;
    }
    int InkCount() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += Ink(x, y);
        return n;
    }
    // Columns with ink in rows [y0, y1).
    std::vector<bool> InkColumns(int y0, int y1) const {
        std::vector<bool> cols(static_cast<size_t>(w), false);
        for (int x = 0; x < w; ++x)
            for (int y = y0; y < y1; ++y)
                if (Ink(x, y)) cols[static_cast<size_t>(x)] = true;
        return cols;
    }
};

int Runs(const std::vector<bool>& cols) {
    int runs = 0;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i] && (i == 0 || !cols[i - 1])) runs++;
    return runs;
}

struct DrawnText {
    int ink = 0;
    int width = 0;
    int wholeRuns = 0;  // ink runs of the columns over the whole line
    int stemRuns = 0;   // ink runs of the columns over the upper third of the letters
};

DrawnText Draw(MemSurface& s, const char16_t* text, int weight) {
    s.Clear();
    HFONT f = CreateFont(-24, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    HGDIOBJ old = SelectObject(s.dc, f);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(0, 0, 0));
    TEXTMETRIC tm;
    GetTextMetrics(s.dc, &tm);
    TextOut(s.dc, 4, 2, text, -1);
    SIZE sz;
    GetTextExtentPoint32(s.dc, text, -1, &sz);
    SelectObject(s.dc, old);
    DeleteObject(f);
    DrawnText d;
    d.ink = s.InkCount();
    d.width = sz.cx;
    d.wholeRuns = Runs(s.InkColumns(0, s.h));
    // Capital letters stand between the baseline and about 0.7 em above it:
    // their upper third lies above an H's bar.
    int base = 2 + tm.tmAscent;
    d.stemRuns = Runs(s.InkColumns(base - 15, base - 11));
    return d;
}

// Weight 700 draws thicker glyphs that keep their own shapes and the gaps
// between them (no smear of each row to the glyph's right edge).
TEST(Gdi, BoldTextKeepsGlyphShapesAndGapsBetweenCharacters) {
    ce::testing::Ui ui;
    MemSurface s(200, 40);
    DrawnText regular = Draw(s, u"HHHH", FW_NORMAL);
    DrawnText bold = Draw(s, u"HHHH", FW_BOLD);
    // Four letters, each with a gap after it, each with two stems.
    EXPECT_EQ(regular.wholeRuns, 4);
    EXPECT_EQ(regular.stemRuns, 8);
    EXPECT_EQ(bold.wholeRuns, 4);
    EXPECT_EQ(bold.stemRuns, 8);
    // Bolder, but by strokes, not by filling the letters in.
    EXPECT_GT(bold.ink, regular.ink * 11 / 10);
    EXPECT_LT(bold.ink, regular.ink * 2);
    EXPECT_GE(bold.width, regular.width);
    // Chinese characters also stay apart.
    DrawnText cjk = Draw(s, u"\u4e00\u4e00\u4e00", FW_BOLD);
    EXPECT_EQ(cjk.wholeRuns, 3);
    // A thin stroke stays a stroke: a bold 'l' is a few pixels wide.
    s.Clear();
    Draw(s, u"l", FW_BOLD);
    int cols = 0;
    for (bool c : s.InkColumns(0, s.h)) cols += c;
    EXPECT_GE(cols, 2);
    EXPECT_LE(cols, 6);
}

// Every kind of drawing, each filling most of a 100 x 60 DC in black.
struct DrawOp {
    const char* name;
    void (*draw)(HDC dc);
};
const DrawOp kDrawOps[] = {
    {"FillRect", [](HDC dc) {
         RECT rc{0, 0, 100, 60};
         HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
         FillRect(dc, &rc, b);
         DeleteObject(b);
     }},
    {"Rectangle", [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 0, 0, 100, 60);
         SelectObject(dc, old);
     }},
    {"Ellipse", [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Ellipse(dc, -40, -40, 140, 100);
         SelectObject(dc, old);
     }},
    {"Polygon", [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
         POINT pts[] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
         Polygon(dc, pts, 4);
         SelectObject(dc, old);
     }},
    {"Lines", [](HDC dc) {
         HPEN p = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
         HGDIOBJ old = SelectObject(dc, p);
         for (int y = 0; y < 60; y += 2) {
             MoveToEx(dc, 0, y, nullptr);
             LineTo(dc, 100, y);
         }
         SelectObject(dc, old);
         DeleteObject(p);
     }},
    {"SetPixel", [](HDC dc) {
         for (int y = 0; y < 60; ++y)
             for (int x = 0; x < 100; ++x) SetPixel(dc, x, y, RGB(0, 0, 0));
     }},
    {"Text", [](HDC dc) {
         HFONT f = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"");
         HGDIOBJ old = SelectObject(dc, f);
         SetBkMode(dc, OPAQUE);
         SetBkColor(dc, RGB(0, 0, 0));
         for (int y = 0; y < 60; y += 20) TextOut(dc, 0, y, u"\u570b\u570b\u570b\u570b\u570b\u570b", 6);
         SelectObject(dc, old);
         DeleteObject(f);
     }},
    {"DrawText", [](HDC dc) {
         RECT rc{0, 0, 100, 60};
         SetBkMode(dc, OPAQUE);
         SetBkColor(dc, RGB(0, 0, 0));
         DrawText(dc, u"\u570b\u570b\u570b\u570b\u570b\u570b\u570b\u570b\u570b\u570b\u570b\u570b", -1, &rc,
                  DT_WORDBREAK);
     }},
    {"ExtTextOutOpaque", [](HDC dc) {
         RECT rc{0, 0, 100, 60};
         SetBkColor(dc, RGB(0, 0, 0));
         ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
     }},
    {"BitBlt", [](HDC dc) {
         HDC src = CreateCompatibleDC(dc);
         HBITMAP b = CreateCompatibleBitmap(dc, 100, 60);
         HGDIOBJ old = SelectObject(src, b);
         BitBlt(src, 0, 0, 100, 60, nullptr, 0, 0, BLACKNESS);
         BitBlt(dc, 0, 0, 100, 60, src, 0, 0, SRCCOPY);
         SelectObject(src, old);
         DeleteObject(b);
         DeleteDC(src);
     }},
    {"StretchBlt", [](HDC dc) {
         HDC src = CreateCompatibleDC(dc);
         HBITMAP b = CreateCompatibleBitmap(dc, 10, 6);
         HGDIOBJ old = SelectObject(src, b);
         BitBlt(src, 0, 0, 10, 6, nullptr, 0, 0, BLACKNESS);
         StretchBlt(dc, 0, 0, 100, 60, src, 0, 0, 10, 6, SRCCOPY);
         SelectObject(src, old);
         DeleteObject(b);
         DeleteDC(src);
     }},
    {"PatBlt", [](HDC dc) { PatBlt(dc, 0, 0, 100, 60, BLACKNESS); }},
};

// Drawing through a clip rectangle changes pixels inside it only; nothing
// else about the DC changes.
TEST(Gdi, ClipRectangleHoldsForEveryKindOfDrawing) {
    ce::testing::Ui ui;
    MemSurface s(100, 60);
    const RECT clip{20, 10, 60, 40};
    for (const DrawOp& op : kDrawOps) {
        SCOPED_TRACE(op.name);
        for (int how = 0; how < 3; ++how) {
            s.Clear();
            if (how == 0) {
                HRGN rgn = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
                EXPECT_EQ(SelectClipRgn(s.dc, rgn), SIMPLEREGION);
                DeleteObject(rgn);  // the DC holds its own copy
            } else if (how == 1) {
                EXPECT_EQ(IntersectClipRect(s.dc, clip.left, clip.top, clip.right, clip.bottom), SIMPLEREGION);
            } else {
                // Two rectangles whose overlap is the clip.
                IntersectClipRect(s.dc, 0, clip.top, clip.right, 60);
                EXPECT_EQ(IntersectClipRect(s.dc, clip.left, 0, 100, clip.bottom), SIMPLEREGION);
            }
            op.draw(s.dc);
            int inside = 0, outside = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    POINT p{x, y};
                    if (!s.Ink(x, y)) continue;
                    (PtInRect(&clip, p) ? inside : outside)++;
                }
            EXPECT_EQ(outside, 0) << "clip by way " << how;
            EXPECT_GT(inside, 0) << "clip by way " << how;
            // Without the clip the whole DC is drawn on again.
            EXPECT_EQ(SelectClipRgn(s.dc, nullptr), SIMPLEREGION);
            s.Clear();
            op.draw(s.dc);
            EXPECT_TRUE(s.Ink(5, 5) || s.Ink(90, 50) || s.Ink(5, 50)) << "no clip after removing it";
        }
    }
    // Rectangles that do not meet leave nothing to draw in.
    s.Clear();
    EXPECT_EQ(IntersectClipRect(s.dc, 0, 0, 10, 10), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(s.dc, 50, 50, 60, 60), NULLREGION);
    kDrawOps[0].draw(s.dc);
    EXPECT_EQ(s.InkCount(), 0);
    SelectClipRgn(s.dc, nullptr);
    EXPECT_EQ(SelectClipRgn(nullptr, nullptr), RGN_ERROR);
    EXPECT_EQ(SelectClipRgn(s.dc, reinterpret_cast<HRGN>(GetStockObject(BLACK_BRUSH))), RGN_ERROR);
}

// On a window the clip is in client coordinates, inside the window's
// visible area; the class library's DC takes it the same way.
TEST(Gdi, ClipOnAWindowDcIsInClientCoordinates) {
    ce::testing::Ui ui;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"ClipWindow";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"ClipWindow", u"", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr,
                            nullptr, nullptr);
    ui.Idle();
    CWnd* wnd = CWnd::FromHandle(w);
    {
        CClientDC dc(wnd);
        CRect all(0, 0, 480, 234);
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        CRgn rgn;
        ASSERT_TRUE(rgn.CreateRectRgn(10, 10, 30, 20));
        EXPECT_EQ(dc.SelectClipRgn(&rgn), SIMPLEREGION);
        dc.FillSolidRect(&all, RGB(0, 0, 0));
        // A clip that reaches past the window still stops at its edge.
        EXPECT_EQ(dc.SelectClipRgn(nullptr), SIMPLEREGION);
        CRect past(190, 90, 400, 200);
        EXPECT_EQ(dc.IntersectClipRect(&past), SIMPLEREGION);
        dc.FillSolidRect(&all, RGB(0, 0, 255));
    }
    const RECT onScreen{100, 50, 300, 150};
    EXPECT_EQ(ui.CountPixels(onScreen, 0x000000), 20 * 10);
    EXPECT_EQ(ui.CountPixels(RECT{110, 60, 130, 70}, 0x000000), 20 * 10);
    EXPECT_EQ(ui.CountPixels(onScreen, 0x0000FF), 10 * 10);
    EXPECT_EQ(ui.CountPixels(RECT{290, 140, 300, 150}, 0x0000FF), 10 * 10);
    // A new DC of the window starts without the clip.
    {
        CClientDC dc(wnd);
        CRect all(0, 0, 200, 100);
        dc.FillSolidRect(&all, RGB(0, 255, 0));
    }
    EXPECT_EQ(ui.CountPixels(onScreen, 0x00FF00), 200 * 100);
    DestroyWindow(w);
}

// Sections with a colour table, as the programs load their pictures (the
// splash and map pictures are read into 8-bit sections with the file's own
// table and blitted onto a window): every depth and row order, a table
// shorter than the depth allows, drawn plain and stretched, and drawn into.
struct TableBitmapInfo {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

RGBQUAD TableColor(int i) {
    return RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i * 30), static_cast<BYTE>(10 + i * 40), 0};
}
COLORREF ColorOf(RGBQUAD q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

void PutIndex(uint8_t* bits, int stride, int bpp, int x, int row, int index) {
    uint8_t* r = bits + static_cast<size_t>(row) * stride;
    if (bpp == 8) r[x] = static_cast<uint8_t>(index);
    else if (bpp == 4) r[x / 2] = static_cast<uint8_t>((r[x / 2] & ((x & 1) ? 0xF0 : 0x0F)) | (index << ((x & 1) ? 0 : 4)));
    else if (bpp == 2) r[x / 4] = static_cast<uint8_t>((r[x / 4] & ~(0xC0 >> 2 * (x & 3))) | ((index & 3) << (6 - 2 * (x & 3))));
    else r[x / 8] = static_cast<uint8_t>((r[x / 8] & ~(0x80 >> (x & 7))) | ((index & 1) ? (0x80 >> (x & 7)) : 0));
}
int GetIndex(const uint8_t* bits, int stride, int bpp, int x, int row) {
    const uint8_t* r = bits + static_cast<size_t>(row) * stride;
    if (bpp == 8) return r[x];
    if (bpp == 4) return (r[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
    if (bpp == 2) return (r[x / 4] >> (6 - 2 * (x & 3))) & 3;
    return (r[x / 8] >> (7 - (x & 7))) & 1;
}

TEST(Gdi, SectionsWithAColourTableDrawThroughIt) {
    struct Format {
        const char* line;
        int bpp;
        int height;  // negative: rows top first
        DWORD used;  // 0: as many as the depth allows
    } formats[] = {
        {"8 bits, bottom-up, a table of three", 8, 5, 3},
        {"8 bits, top-down, a full table", 8, -5, 0},
        {"4 bits, bottom-up", 4, 5, 0},
        {"4 bits, top-down, a table of ten", 4, -5, 10},
        {"2 bits, bottom-up", 2, 5, 0},
        {"2 bits, top-down, a table of three", 2, -5, 3},
        {"1 bit, bottom-up", 1, 5, 0},
    };
    ce::testing::Ui ui;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"SectionTarget";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"SectionTarget", u"", WS_POPUP | WS_VISIBLE, 100, 50, 300, 150, nullptr, nullptr,
                            nullptr, nullptr);
    ui.Idle();
    const int W = 9, H = 5;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.line);
        const int entries = f.used ? static_cast<int>(f.used) : 1 << f.bpp;
        TableBitmapInfo bmi{};
        bmi.h = {40, W, f.height, 1, static_cast<WORD>(f.bpp), BI_RGB, 0, 0, 0, f.used, 0};
        for (int i = 0; i < entries; ++i) bmi.colors[i] = TableColor(i);
        void* raw = nullptr;
        HDC screen = GetDC(nullptr);
        HBITMAP dib = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS, &raw, nullptr, 0);
        ReleaseDC(nullptr, screen);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(raw, nullptr);
        auto* bits = static_cast<uint8_t*>(raw);
        const int stride = ((W * f.bpp + 31) / 32) * 4;
        BITMAP bm{};
        ASSERT_EQ(GetObject(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBits, raw);
        EXPECT_EQ(bm.bmWidthBytes, stride);
        EXPECT_EQ(bm.bmBitsPixel, f.bpp);
        EXPECT_EQ(bm.bmHeight, H);
        // Index of the picture's pixel (x, y), y counted from the top; an
        // index past a short table shows black.
        auto indexAt = [&](int x, int y) { return (x + 2 * y) % std::min(1 << f.bpp, entries + 1); };
        auto colorAt = [&](int x, int y) {
            int i = indexAt(x, y);
            return i < entries ? ColorOf(TableColor(i)) : RGB(0, 0, 0);
        };
        auto rowOf = [&](int y) { return f.height < 0 ? y : H - 1 - y; };
        // Written after the section is selected, as a loader copies the rows in.
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, dib);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) PutIndex(bits, stride, f.bpp, x, rowOf(y), indexAt(x, y));
        HDC dc = GetDC(w);
        RECT white{0, 0, 300, 150};
        FillRect(dc, &white, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(BitBlt(dc, 10, 5, W, H, mem, 0, 0, SRCCOPY));
        ASSERT_TRUE(StretchBlt(dc, 100, 50, 2 * W, 2 * H, mem, 0, 0, W, H, SRCCOPY));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                EXPECT_EQ(GetPixel(mem, x, y), colorAt(x, y)) << x << "," << y;
                EXPECT_EQ(ui.Color(110 + x, 55 + y), colorAt(x, y)) << x << "," << y;
                EXPECT_EQ(ui.Color(200 + 2 * x + 1, 100 + 2 * y + 1), colorAt(x, y)) << x << "," << y;
            }
        EXPECT_EQ(ui.Color(110 + W, 55), RGB(255, 255, 255));  // nothing past the picture
        // GDI drawing into the section stores the nearest entry of the
        // table, never an index past it.
        const int target = entries - 1;
        RGBQUAD near = TableColor(target);
        RECT box{0, 0, 3, 2};
        HBRUSH b = CreateSolidBrush(RGB(near.rgbRed + 2 > 255 ? 255 : near.rgbRed + 2, near.rgbGreen, near.rgbBlue));
        FillRect(mem, &box, b);
        DeleteObject(b);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(GetIndex(bits, stride, f.bpp, x, rowOf(y)), target) << x << "," << y;
        EXPECT_EQ(GetIndex(bits, stride, f.bpp, 3, rowOf(0)), indexAt(3, 0));
        // A single pixel set lands on its own index and leaves its
        // neighbours in the same byte alone.
        EXPECT_EQ(SetPixel(mem, 5, 3, ColorOf(TableColor(1))), ColorOf(TableColor(1)));
        EXPECT_EQ(GetIndex(bits, stride, f.bpp, 5, rowOf(3)), 1);
        EXPECT_EQ(GetIndex(bits, stride, f.bpp, 4, rowOf(3)), indexAt(4, 3));
        EXPECT_EQ(GetIndex(bits, stride, f.bpp, 6, rowOf(3)), indexAt(6, 3));
        ReleaseDC(w, dc);
        SelectObject(mem, old);
        DeleteDC(mem);
        EXPECT_TRUE(DeleteObject(dib));
    }
    DestroyWindow(w);
}

// Palette objects: selected only as palettes, realized for their size, and
// the palette a section with DIB_PAL_COLORS indexes into.
TEST(Gdi, PalettesSelectRealizeAndColourASectionThatIndexesThem) {
    ce::testing::Ui ui;
    struct {
        WORD version, count;
        PALETTEENTRY entries[4];
    } lp{0x300, 4, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {10, 20, 30, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    lp.count = 2;
    HPALETTE small = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    ASSERT_NE(small, nullptr);
    MemSurface s(4, 4);
    EXPECT_EQ(RealizePalette(s.dc), 0u);
    // A brush handed to SelectPalette by mistake is not selected.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_EQ(SelectPalette(s.dc, reinterpret_cast<HPALETTE>(red), FALSE), nullptr);
    Rectangle(s.dc, 0, 0, 4, 4);
    EXPECT_EQ(GetPixel(s.dc, 2, 2), RGB(255, 255, 255));
    DeleteObject(red);
    EXPECT_EQ(SelectPalette(s.dc, pal, FALSE), nullptr);
    EXPECT_EQ(RealizePalette(s.dc), 4u);
    EXPECT_EQ(SelectPalette(s.dc, small, TRUE), pal);
    EXPECT_EQ(RealizePalette(s.dc), 2u);
    EXPECT_EQ(SelectPalette(s.dc, pal, FALSE), small);
    // The section's table: indexes into the DC's palette.
    struct {
        BITMAPINFOHEADER h;
        WORD index[4];
    } bmi{{40, 4, -1, 1, 8, BI_RGB, 0, 0, 0, 4, 0}, {3, 0, 2, 1}};
    void* raw = nullptr;
    HBITMAP dib = CreateDIBSection(s.dc, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_PAL_COLORS, &raw, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* bits = static_cast<uint8_t*>(raw);
    for (int x = 0; x < 4; ++x) bits[x] = static_cast<uint8_t>(x);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    const COLORREF want[4] = {RGB(10, 20, 30), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(mem, x, 0), want[x]) << x;
    BitBlt(s.dc, 0, 1, 4, 1, mem, 0, 0, SRCCOPY);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(s.dc, x, 1), want[x]) << x;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    // A palette deleted while selected leaves the DC without one.
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_EQ(RealizePalette(s.dc), 0u);
    EXPECT_EQ(SelectPalette(s.dc, pal, FALSE), nullptr);
    EXPECT_TRUE(DeleteObject(small));
}

}  // namespace
