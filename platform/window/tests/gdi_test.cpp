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

}  // namespace
