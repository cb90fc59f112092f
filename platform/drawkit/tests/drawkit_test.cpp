// The drawing surface: keyed and see-through blits pixel by pixel, Big5 text
// in its size classes, clipping, bad input, Flip and GDI on one screen, PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <cstdio>
#include <cstring>

#include "afx.h"
#include "display/ce_display.h"
#include "drawkit/drawkit.h"
#include "testing/ce_testing.h"
#include "windows.h"

namespace {

constexpr COLORREF kTeal = 0x808000;  // RGB(0, 128, 128)

// A 24-bit bottom-up DIB (header and bits, no file header) from rows given
// top first as COLORREF values.
std::vector<uint8_t> MakeDib(const std::vector<std::vector<COLORREF>>& rows) {
    int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    int stride = ((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> d(40 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t o, uint32_t v) { std::memcpy(&d[o], &v, 4); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h));
    d[12] = 1;
    d[14] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            uint8_t* p = &d[40 + static_cast<size_t>(h - 1 - y) * stride + x * 3];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return d;
}

const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255);
const std::vector<std::vector<COLORREF>> kIcon = {
    {R, kTeal, G},
    {kTeal, B, kTeal},
    {G, kTeal, R},
    {B, B, kTeal},
};

struct Resources {
    std::vector<uint8_t> icon = MakeDib(kIcon);
    std::vector<uint8_t> broken = std::vector<uint8_t>(icon.begin(), icon.begin() + 50);
    Resources() {
        ce::RegisterResource(CE_THIS_MODULE, RT_BITMAP, u"IDB_TEST_ICON", icon.data(), icon.size());
        ce::RegisterResource(CE_THIS_MODULE, RT_BITMAP, u"IDB_BROKEN", broken.data(), broken.size());
    }
};
Resources& Res() {
    static Resources r;
    return r;
}

uint32_t Px(COLORREF c) { return ce::window::ToPixel(c); }

TEST(Blit, KeyedAndSeeThroughPixelByPixel) {
    Res();
    CDxDraw dx;
    RECT all{0, 0, 480, 234};
    const COLORREF bg = RGB(200, 100, 50);
    dx.FillRect(&all, bg, 0);
    CReBitmap bmp;
    bmp.Initial(dx.GetDraw());
    ASSERT_TRUE(bmp.LoadBmp(CE_THIS_MODULE, u"idb_test_icon"));  // any case
    EXPECT_EQ(bmp.GetBmpSize().cx, 3);
    EXPECT_EQ(bmp.GetBmpSize().cy, 4);
    bmp.MaskBitBlt(10, 20, kTeal);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            COLORREF c = kIcon[static_cast<size_t>(y)][static_cast<size_t>(x)];
            EXPECT_EQ(dx.PixelAt(10 + x, 20 + y), Px(c == kTeal ? bg : c)) << x << "," << y;
        }
    EXPECT_EQ(dx.PixelAt(13, 20), Px(bg));
    // See-through: 0.4 of the old picture shows under each opaque pixel.
    bmp.TransparentBitBltwithMask(100, 50, 0.4, kTeal);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            COLORREF c = kIcon[static_cast<size_t>(y)][static_cast<size_t>(x)];
            uint32_t got = dx.PixelAt(100 + x, 50 + y);
            if (c == kTeal) {
                EXPECT_EQ(got, Px(bg));
                continue;
            }
            auto ch = [](uint32_t p, int s) { return static_cast<int>((p >> s) & 0xFF); };
            for (int s : {0, 8, 16}) {
                int want = static_cast<int>(0.6 * ch(Px(c), s) + 0.4 * ch(Px(bg), s) + 0.5);
                EXPECT_NEAR(ch(got, s), want, 1) << x << "," << y;
            }
        }
    // Clipped at the screen's edge and by the active rectangle.
    bmp.MaskBitBlt(478, 232, kTeal);
    EXPECT_EQ(dx.PixelAt(478, 232), Px(R));
    RECT clip{0, 0, 200, 200};
    dx.SetActiveRect(&clip);
    bmp.MaskBitBlt(199, 60, kTeal);
    EXPECT_EQ(dx.PixelAt(199, 60), Px(R));
    EXPECT_EQ(dx.PixelAt(201, 60), Px(bg));
    dx.SetActiveRect(nullptr);
    // From a bitmap handle.
    HBITMAP h = LoadBitmap(CE_THIS_MODULE, u"IDB_TEST_ICON");
    ASSERT_NE(h, nullptr);
    CReBitmap fromHandle;
    fromHandle.Initial(dx.GetDraw());
    ASSERT_TRUE(fromHandle.LoadBmp(h));
    fromHandle.MaskBitBlt(300, 100, kTeal);
    EXPECT_EQ(dx.PixelAt(301, 101), Px(B));
    DeleteObject(h);
}

TEST(Blit, NothingForBitmapsNeverLoadedOrDamaged) {
    Res();
    CDxDraw dx;
    std::vector<uint32_t> before = dx.GetDraw()->pixels;
    CReBitmap never;
    never.Initial(dx.GetDraw());
    never.MaskBitBlt(0, 0, kTeal);
    never.TransparentBitBltwithMask(0, 0, 0.4, kTeal);
    CReBitmap unbound;
    ASSERT_TRUE(unbound.LoadBmp(CE_THIS_MODULE, u"IDB_TEST_ICON"));
    unbound.MaskBitBlt(0, 0, kTeal);  // bound to no surface
    CReBitmap bad;
    bad.Initial(dx.GetDraw());
    EXPECT_FALSE(bad.LoadBmp(CE_THIS_MODULE, u"IDB_BROKEN"));
    EXPECT_FALSE(bad.LoadBmp(CE_THIS_MODULE, u"NO_SUCH_NAME"));
    bad.MaskBitBlt(0, 0, kTeal);
    EXPECT_EQ(bad.GetBmpSize().cx, 0);
    EXPECT_FALSE(bad.LoadBmp(static_cast<HBITMAP>(nullptr)));
    EXPECT_EQ(dx.GetDraw()->pixels, before);
}

// The box of the pixels that pass a test.
template <class Pred>
RECT InkBox(const CDxDraw& dx, Pred pred) {
    RECT r{480, 234, -1, -1};
    for (int y = 0; y < 234; ++y)
        for (int x = 0; x < 480; ++x)
            if (pred(dx.PixelAt(x, y))) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST(Text, Big5InEachSizeClassSitsInItsRectangle) {
    std::string big5 = ce::ToBig5(u"\u81fa\u5317\u5e02\u4e2d\u5c71\u8def");  // 臺北市中山路
    int lastHeight = 0;
    for (int size = 1; size <= 5; ++size) {
        CDxDraw dx;
        RECT box{40, 40, 440, 200};
        POINT p = dx.CalculateRt(big5.c_str(), size, box, 1);
        dx.DrawStr(big5.c_str(), size, p.x, p.y, 1, RGB(255, 255, 255), 0);
        RECT ink = InkBox(dx, [](uint32_t p) { return p != 0; });
        ASSERT_LT(ink.left, ink.right) << "size " << size;
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        // Centred: the ink's middle is near the box's middle both ways.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 240, 3) << "size " << size;
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 120, CDxDraw::SizeClassPixels(size) / 4 + 2) << "size " << size;
        SIZE sz = dx.GetStrSize(big5.c_str(), size);
        EXPECT_GE(sz.cx, 6 * CDxDraw::SizeClassPixels(size) - 6);
        EXPECT_GT(sz.cy, lastHeight);
        lastHeight = sz.cy;
        // Left and right alignment.
        EXPECT_EQ(dx.CalculateRt(big5.c_str(), size, box, 0).x, box.left);
        EXPECT_EQ(dx.CalculateRt(big5.c_str(), size, box, 2).x, box.right - sz.cx);
    }
}

TEST(Text, OutlinedTextAndInvalidBytes) {
    std::string big5 = ce::ToBig5(u"\u570b\u9053");  // 國道
    CDxDraw plain, outlined;
    plain.DrawStr(big5.c_str(), 1, 10, 10, 1, RGB(255, 255, 255), RGB(255, 0, 0));
    outlined.DrawStr(big5.c_str(), 1, 10, 10, 2, RGB(255, 255, 255), RGB(255, 0, 0));
    auto reddish = [](uint32_t p) { return (p >> 16) > 0 && (p & 0xFFFF) == 0; };
    auto whitish = [](uint32_t p) { return (p & 0xFF) > 0; };
    RECT red = InkBox(outlined, reddish), white = InkBox(outlined, whitish);
    EXPECT_EQ(InkBox(plain, reddish).right, -1);  // no outline on plain text
    ASSERT_LT(red.left, red.right);
    EXPECT_LT(red.left, white.left);
    EXPECT_GT(red.right, white.right);
    // Bytes that are not Big5 are left out; what is valid is drawn as alone.
    std::string bad = std::string("\x81\x20") + "A" + "\xFF" + big5 + "\x80";
    CDxDraw a, b;
    a.DrawStr(bad.c_str(), 2, 0, 0, 1, RGB(255, 255, 255), 0);
    b.DrawStr((std::string(" A") + big5).c_str(), 2, 0, 0, 1, RGB(255, 255, 255), 0);
    EXPECT_EQ(a.GetDraw()->pixels, b.GetDraw()->pixels);
    EXPECT_EQ(ce::drawkit::DecodeBig5(bad.c_str()), (std::u32string{U' ', U'A', U'\u570b', U'\u9053'}));
}

TEST(Shapes, FillsLinesClipAndBadInput) {
    CDxDraw dx;
    RECT r{10, 10, 30, 20};
    dx.FillRect(&r, RGB(100, 100, 100), 0);
    EXPECT_EQ(dx.PixelAt(10, 10), Px(RGB(100, 100, 100)));
    EXPECT_EQ(dx.PixelAt(30, 10), 0u);
    dx.FillRect(&r, RGB(200, 200, 200), 0.5);
    EXPECT_NEAR(static_cast<int>(dx.PixelAt(15, 15) & 0xFF), 150, 1);
    // Outside the screen, polygons of fewer than three points: nothing.
    std::vector<uint32_t> before = dx.GetDraw()->pixels;
    RECT out{500, 300, 900, 400};
    dx.FillRect(&out, RGB(1, 1, 1), 0);
    POINT two[2] = {{0, 0}, {100, 100}};
    dx.FillAnyPolygon(two, 2, RGB(1, 1, 1));
    dx.FillConvexPolygon(two, 2, RGB(1, 1, 1), 0);
    dx.FillAnyPolygon(nullptr, 5, RGB(1, 1, 1));
    dx.DrawLine(-100000, -5, -20, 100000, RGB(1, 1, 1));
    EXPECT_EQ(dx.GetDraw()->pixels, before);
    // A concave polygon leaves its notch empty.
    POINT u[8] = {{100, 100}, {160, 100}, {160, 160}, {140, 160}, {140, 120}, {120, 120}, {120, 160}, {100, 160}};
    dx.FillAnyPolygon(u, 8, RGB(0, 255, 0));
    EXPECT_EQ(dx.PixelAt(110, 150), Px(RGB(0, 255, 0)));
    EXPECT_EQ(dx.PixelAt(130, 150), 0u);
    EXPECT_EQ(dx.PixelAt(130, 110), Px(RGB(0, 255, 0)));
    // Lines: both ends drawn; a dotted line leaves gaps; clipping holds.
    RECT clip{0, 0, 50, 234};
    dx.SetActiveRect(&clip);
    dx.DrawLine(0, 200, 100, 200, RGB(255, 255, 0));
    EXPECT_EQ(dx.PixelAt(49, 200), Px(RGB(255, 255, 0)));
    EXPECT_EQ(dx.PixelAt(50, 200), 0u);
    dx.SetActiveRect(nullptr);
    dx.DrawDotLine(200, 220, 229, 220, 5, RGB(255, 255, 255));
    EXPECT_EQ(dx.PixelAt(200, 220), 0xFFFFFFu);
    EXPECT_EQ(dx.PixelAt(205, 220), 0u);
    EXPECT_EQ(dx.PixelAt(210, 220), 0xFFFFFFu);
    // Anti-aliased line: full on the line, partial beside it.
    dx.DrawAntiAliasLine(300, 10, 400, 60, RGB(255, 255, 255));
    int partial = 0;
    for (int y = 5; y < 70; ++y)
        for (int x = 295; x < 405; ++x) {
            uint32_t v = dx.PixelAt(x, y) & 0xFF;
            if (v > 0 && v < 255) partial++;
        }
    EXPECT_GT(partial, 50);
    RECT e{300, 100, 360, 140};
    dx.DrawAntiAliasEllipse(&e, RGB(255, 0, 0));
    EXPECT_GT(dx.PixelAt(300, 120) >> 16, 100u);   // left end of the outline
    EXPECT_EQ(dx.PixelAt(330, 120), 0u);          // inside stays
}

// The polygon fill against a plain whole-polygon scan (every edge looked at
// on every row, each crossing worked out on its own in exact arithmetic, the
// crossings sorted): the same pixels for road quads, concave and
// self-crossing shapes, shapes cut by the active rectangle and shapes far
// off the screen.
TEST(Shapes, PolygonFillMatchesTheWholePolygonScan) {
    auto reference = [](std::vector<uint32_t>& pix, RECT clip, const std::vector<POINT>& pts, uint32_t px) {
        const int n = int(pts.size());
        int ymin = INT32_MAX, ymax = INT32_MIN;
        for (const POINT& p : pts) ymin = std::min<int>(ymin, p.y), ymax = std::max<int>(ymax, p.y);
        ymin = std::max<int>(ymin, clip.top);
        ymax = std::min<int>(ymax, clip.bottom - 1);
        for (int y = ymin; y <= ymax; ++y) {
            std::vector<int> xs;
            const int64_t yc2 = 2 * int64_t(y) + 1;
            for (int i = 0, j = n - 1; i < n; j = i++) {
                const int64_t ay = 2 * int64_t(pts[j].y), by = 2 * int64_t(pts[i].y);
                if ((ay <= yc2) == (by <= yc2)) continue;
                // x = xj + (yc2 - ay) / (by - ay) (xi - xj); the pixel is ceil(x - 1/2).
                __int128 num = yc2 - ay, den = by - ay;
                if (den < 0) num = -num, den = -den;
                const __int128 twice = 2 * (__int128(pts[j].x) * den + num * (int64_t(pts[i].x) - pts[j].x)) - den;
                __int128 q = twice / (2 * den);
                if (q * 2 * den < twice) ++q;
                xs.push_back(int(std::clamp<__int128>(q, -(1 << 30), 1 << 30)));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int x = std::max<int>(xs[k], clip.left); x < std::min<int>(xs[k + 1], clip.right); ++x)
                    pix[size_t(y) * 480 + size_t(x)] = px;
        }
    };
    std::mt19937 rng(11);
    auto coord = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo)); };
    std::vector<std::vector<POINT>> shapes;
    for (int i = 0; i < 300; ++i) {
        // A thick road segment as the map draws it, at any angle and width.
        POINT p{coord(-40, 520), coord(-40, 270)}, q{coord(-40, 520), coord(-40, 270)};
        double ang = std::atan2(double(q.x - p.x), double(q.y - p.y));
        int w = coord(1, 12), o = int(std::lround(w * std::cos(ang))), b = int(std::lround(w * std::sin(ang)));
        shapes.push_back({{q.x - o, q.y + b}, {p.x - o, p.y + b}, {p.x + o, p.y - b}, {q.x + o, q.y - b}});
    }
    for (int i = 0; i < 200; ++i) {
        // Any shape: a star of 3 to 90 points, self-crossing now and then.
        POINT c{coord(0, 480), coord(0, 234)};
        const int n = coord(3, 90);
        std::vector<POINT> pts;
        for (int k = 0; k < n; ++k) {
            double r = coord(1, 120), a = (rng() % 3 == 0) ? coord(0, 628) / 100.0 : 6.2832 * k / n;
            pts.push_back({c.x + int(r * std::cos(a)), c.y + int(r * std::sin(a))});
        }
        shapes.push_back(pts);
    }
    shapes.push_back({{-100000, -5}, {100000, 40}, {5, 100000}});
    shapes.push_back({{-2000000000, -5}, {2000000000, 40}, {5, 2000000000}});
    // Edges at 45 degrees put crossings exactly between two pixel centres.
    shapes.push_back({{100, 50}, {150, 100}, {100, 150}, {50, 100}});
    shapes.push_back({{7, 3}, {20, 16}, {9, 27}, {-4, 14}});
    int rounds = 0;
    for (const auto& pts : shapes) {
        CDxDraw dx;
        RECT clip{coord(0, 200), coord(0, 100), coord(250, 481), coord(120, 235)};
        if (rounds % 2) dx.SetActiveRect(&clip);
        else clip = RECT{0, 0, 480, 234};
        std::vector<uint32_t> want(dx.GetDraw()->pixels.size(), 0);
        reference(want, clip, pts, Px(RGB(10, 200, 30)));
        if (pts.size() == 4 && rounds % 3 == 0) dx.FillConvexPolygon(pts.data(), 4, RGB(10, 200, 30), 0);
        else dx.FillAnyPolygon(pts.data(), int(pts.size()), RGB(10, 200, 30));
        ASSERT_EQ(dx.GetDraw()->pixels, want) << "shape " << rounds << " of " << pts.size() << " points";
        ++rounds;
    }
}

TEST(Screen, FlipAndGdiMeetOnOneScreen) {
    ce::testing::Ui ui;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"FlipMain";
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, u"FlipMain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr, nullptr,
                               nullptr);
    ui.Idle();
    // The screen keeps what earlier tests left on it: start from a known one.
    {
        HDC dc = GetDC(main);
        RECT client{0, 0, 480, 234};
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(main, dc);
    }
    ASSERT_EQ(ui.Color(180, 60), RGB(255, 255, 255));
    CDxDraw dx;
    ASSERT_TRUE(dx.Initial(main));
    RECT all{0, 0, 480, 234}, box{100, 50, 200, 100};
    dx.FillRect(&all, RGB(0, 0, 80), 0);
    dx.FillRect(&box, RGB(255, 255, 0), 0);
    RECT part{0, 0, 150, 234};
    dx.Flip(&part, 0, 20);
    EXPECT_EQ(ui.Color(120, 60), RGB(255, 255, 0));
    EXPECT_EQ(ui.Color(180, 60), RGB(255, 255, 255));  // outside the flipped part: as it was
    dx.Flip(nullptr, 0, 20);
    EXPECT_EQ(ui.Color(180, 60), RGB(255, 255, 0));
    // GDI reads what Flip showed and draws over it.
    HDC dc = GetDC(main);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP save = CreateCompatibleBitmap(dc, 50, 50);
    HGDIOBJ old = SelectObject(mem, save);
    BitBlt(mem, 0, 0, 50, 50, dc, 100, 50, SRCCOPY);
    EXPECT_EQ(GetPixel(mem, 5, 5), RGB(255, 255, 0));
    RECT over{100, 50, 150, 100};
    HBRUSH black = CreateSolidBrush(0);
    FillRect(dc, &over, black);
    EXPECT_EQ(ui.Color(110, 60), RGB(0, 0, 0));
    BitBlt(dc, 100, 50, 50, 50, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(ui.Color(110, 60), RGB(255, 255, 0));
    SelectObject(mem, old);
    DeleteObject(save);
    DeleteObject(black);
    DeleteDC(mem);
    ReleaseDC(main, dc);
    DestroyWindow(main);
}

TEST(Screen, PngWrittenAndReadBack) {
    CDxDraw dx;
    RECT a{0, 0, 240, 234}, b{240, 0, 480, 117};
    dx.FillRect(&a, RGB(10, 20, 30), 0);
    dx.FillRect(&b, RGB(250, 128, 0), 0);
    dx.Flip(nullptr, 0, 20);
    std::string path = ::testing::TempDir() + "screen_test.png";
    ASSERT_TRUE(ce::display::SaveScreen(path));
    std::basic_string<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(ce::display::ReadPng(path, px, w, h));
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 234);
    EXPECT_EQ(px[10 * 480 + 10], Px(RGB(10, 20, 30)));
    EXPECT_EQ(px[10 * 480 + 300], Px(RGB(250, 128, 0)));
    EXPECT_EQ(px[200 * 480 + 300], 0u);
    std::remove(path.c_str());
    EXPECT_FALSE(ce::display::ReadPng(path, px, w, h));
}

TEST(Screen, CallLogFollowsLoadsBlitsTextAndFlips) {
    Res();
    std::vector<std::string> log;
    ce::drawkit::SetCallLog([&](const std::string& s) { log.push_back(s); });
    CDxDraw dx;
    CReBitmap bmp;
    bmp.Initial(dx.GetDraw());
    bmp.LoadBmp(CE_THIS_MODULE, u"IDB_TEST_ICON");
    bmp.MaskBitBlt(4, 5, kTeal);
    RECT r{0, 0, 10, 10};
    dx.Flip(&r, 0, 20);
    ce::drawkit::SetCallLog(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"LoadBmp IDB_TEST_ICON", "MaskBitBlt IDB_TEST_ICON 4 5", "Flip 0 0 10 10"}));
}

// A full-screen dialog that draws on the surface and flips it, as the map
// does on its 13 ms tick, under a topmost side menu painted with GDI.
constexpr COLORREF kMenu = RGB(255, 255, 0);

class SideMenu : public CWnd {
public:
    std::atomic<int> paints{0};
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, kMenu);
        paints++;
    }
};

constexpr UINT kCloseMenu = WM_USER + 5;

class MapDialog : public CDialog {
public:
    MapDialog() : CDialog(4711u) {}  // no template: a full-screen popup
    CDxDraw draw;
    SideMenu menu;
    std::atomic<COLORREF> color{RGB(0, 0, 120)};
    std::atomic<bool> ticking{true};
    std::vector<RECT> paints;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        draw.Initial(m_hWnd);
        menu.CreateEx(WS_EX_TOPMOST, nullptr, u"", WS_POPUP | WS_VISIBLE, 380, 0, 80, 200, m_hWnd, nullptr);
        SetTimer(1, 13);
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override {
        CPaintDC dc(this);
        paints.push_back(dc.m_ps.rcPaint);
        Frame();
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 1 && ticking) Frame();
    }
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
        if (msg != kCloseMenu) return CDialog::OnMessage(msg, wp, lp, result);
        menu.DestroyWindow();
        *result = 0;
        return TRUE;
    }
    void Frame() {
        RECT all{0, 0, 480, 234};
        draw.FillRect(&all, color, 0);
        draw.Flip(nullptr, 0, 20);
    }
};

TEST(Screen, FlipIsNotClippedByATopmostWindowAndWhatItCoveredRepaintsWhenItGoes) {
    ce::testing::Ui ui;
    MapDialog dlg;
    ui.Start([&] { dlg.DoModal(); });
    ASSERT_TRUE(IsWindow(dlg.menu.m_hWnd));
    EXPECT_EQ(ui.TopWindow(), dlg.menu.m_hWnd);
    // Painted bottom first: the dialog flips, then the menu paints over it.
    EXPECT_EQ(ui.Color(100, 100), RGB(0, 0, 120));
    EXPECT_EQ(ui.Color(400, 100), kMenu);
    ASSERT_EQ(dlg.paints.size(), 1u);
    const int menuPaints = dlg.menu.paints;
    // The tick's Flip covers the whole main window's area, the menu's
    // pixels too; the menu is not asked to paint again.
    dlg.color = RGB(0, 120, 0);
    ui.Advance(13);
    EXPECT_EQ(ui.Color(100, 100), RGB(0, 120, 0));
    EXPECT_EQ(ui.Color(400, 100), RGB(0, 120, 0));
    EXPECT_EQ(dlg.menu.paints, menuPaints);
    EXPECT_EQ(dlg.paints.size(), 1u);
    // Its own paint brings it back, and GDI on the dialog stays out of it.
    InvalidateRect(dlg.menu.m_hWnd, nullptr, TRUE);
    ui.Idle();
    EXPECT_EQ(ui.Color(400, 100), kMenu);
    HDC dc = GetDC(dlg.m_hWnd);
    RECT all{0, 0, 480, 234};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);
    ReleaseDC(dlg.m_hWnd, dc);
    EXPECT_EQ(ui.Color(100, 100), RGB(0, 0, 0));
    EXPECT_EQ(ui.Color(400, 100), kMenu);
    // The menu goes: the dialog repaints just what it covered.
    dlg.ticking = false;
    dlg.color = RGB(120, 0, 0);
    PostMessage(dlg.m_hWnd, kCloseMenu, 0, 0);
    ui.Idle();
    EXPECT_FALSE(IsWindow(dlg.menu.m_hWnd));
    ASSERT_EQ(dlg.paints.size(), 2u);
    const RECT covered{380, 0, 460, 200};
    EXPECT_TRUE(EqualRect(&dlg.paints[1], &covered))
        << dlg.paints[1].left << "," << dlg.paints[1].top << "," << dlg.paints[1].right << "," << dlg.paints[1].bottom;
    EXPECT_EQ(ui.Color(400, 100), RGB(120, 0, 0));
    EXPECT_EQ(ui.TopWindow(), dlg.m_hWnd);
    ui.Key(VK_ESCAPE);
    ui.Join();
}

}  // namespace
