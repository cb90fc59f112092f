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

}  // namespace
