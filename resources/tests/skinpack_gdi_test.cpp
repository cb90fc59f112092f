// GetBmp and the drawing library's loader on the library's bitmaps, as the
// screens use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawkit/drawkit.h"
#include "skinpack.h"
#include "window/ce_dib.h"

namespace {

// An empty value (zero width and height, no pixels) stands for any failure, so a loaded bitmap and
// a decoded resource can be compared in one common form.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB, rows top first
};

Pixels FromHandle(HBITMAP bmp) {
    Pixels p;
    // Resetting the whole value drops anything a failed call may have written, so a failure cannot
    // pass for a partial picture.
    if (!ce::gdi::BitmapPixels(bmp, &p.w, &p.h, &p.px)) p = Pixels{};
    return p;
}

// The resource's own pixels, decoded from its bytes.
Pixels FromResource(const char16_t* name) {
    Pixels p;
    HINSTANCE inst = GetInstanceRes();
    HRSRC res = FindResourceW(inst, name, RT_BITMAP);
    if (!res) return p;
    const void* data = LockResource(LoadResource(inst, res));
    if (!ce::dib::Decode(data, SizeofResource(inst, res), &p.w, &p.h, &p.px)) p = Pixels{};
    return p;
}

// Red 0, green 0x80, blue 0x80 in the 0x00RRGGBB order of Pixels. The mask colour passed to
// MaskBitBlt below is the same teal with red in the low byte, hence 0x808000.
constexpr uint32_t kTealRgb = 0x008080;

}  // namespace

TEST(GetBmp, NamesWithoutRegardToCase) {
    struct Case {
        const char16_t* asked;
        const char16_t* held;
        int w, h;
    } cases[] = {{u"IDB_BackGround", u"IDB_BACKGROUND", 480, 234},
                 {u"RoadSpeed_60", u"ROADSPEED_60", 34, 35},
                 {u"MAP_ElapsedInformation", u"MAP_ELAPSEDINFORMATION", 100, 50},
                 {u"idb_method_shortdist_d", u"IDB_METHOD_SHORTDIST_D", 148, 52}};
    for (const Case& c : cases) {
        CString name(c.asked);
        HBITMAP bmp = GetBmp(name);
        ASSERT_NE(bmp, nullptr);
        // If both sides came back empty their pixels would match, so the literal sizes are what
        // rule that out.
        Pixels got = FromHandle(bmp), want = FromResource(c.held);
        EXPECT_EQ(got.w, c.w);
        EXPECT_EQ(got.h, c.h);
        EXPECT_EQ(got.px, want.px);
        DeleteObject(bmp);
    }
}

TEST(GetBmp, AbsentNameGivesNullAndLeavesNothingBehind) {
    for (const char16_t* n : {u"IDB_NO_SUCH_PICTURE", u"", u"ROADSPEED_65", u"IDB_BACKGROUND_D"}) {
        CString name(n);
        EXPECT_EQ(GetBmp(name), nullptr);
    }
    // A name that exists must still load after the failed lookups.
    CString present(u"CENTER");
    HBITMAP bmp = GetBmp(present);
    EXPECT_NE(bmp, nullptr);
    DeleteObject(bmp);
}

TEST(GetBmp, EveryCallGivesAnIndependentBitmap) {
    CString name(u"IDB_ENGLISH");
    HBITMAP a = GetBmp(name), b = GetBmp(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Read while both bitmaps exist; if the two shared storage, deleting the first would disturb
    // the second reading.
    Pixels before = FromHandle(b);
    DeleteObject(a);
    Pixels after = FromHandle(b);
    EXPECT_EQ(after.w, 480);
    EXPECT_EQ(after.px, before.px);
    DeleteObject(b);
}

TEST(Drawkit, KeyedBlitOfAShieldKeepsTheScreenWhereItIsTeal) {
    CDxDraw draw;
    RECT all{0, 0, 480, 234};
    draw.FillRect(&all, RGB(200, 30, 40), 0);
    CReBitmap shield;
    shield.Initial(draw.GetDraw());
    ASSERT_TRUE(shield.LoadBmp(GetInstanceRes(), u"country1_1"));
    shield.MaskBitBlt(100, 50, 0x808000);
    Pixels art = FromResource(u"COUNTRY1_1");
    ASSERT_EQ(art.w, 24);
    int teal = 0, drawn = 0;
    for (int y = 0; y < art.h; ++y)
        for (int x = 0; x < art.w; ++x) {
            uint32_t src = art.px[size_t(y * art.w + x)];
            uint32_t dst = draw.PixelAt(100 + x, 50 + y);
            // The source pixel decides what is expected: teal must leave the fill, RGB(200, 30,
            // 40) or 0xC81E28, and any other colour must arrive unchanged.
            if (src == kTealRgb) {
                ++teal;
                ASSERT_EQ(dst, 0xC81E28u) << x << "," << y;  // the screen's own red
            } else {
                ++drawn;
                ASSERT_EQ(dst, src) << x << "," << y;
            }
        }
    // These floors keep the loop from passing on art that is nearly all teal or has almost none.
    EXPECT_GT(teal, 40);
    EXPECT_GT(drawn, 200);
    // The pixels around the shield are untouched.
    EXPECT_EQ(draw.PixelAt(99, 49), 0xC81E28u);
    // The art is 24 wide and drawn from x = 100, so it covers columns 100 to 123 and column 124 is
    // the first one past it.
    EXPECT_EQ(draw.PixelAt(124, 74), 0xC81E28u);
}

TEST(Drawkit, AnAbsentNameLoadsNothingAndDrawsNothing) {
    CDxDraw draw;
    CReBitmap missing;
    missing.Initial(draw.GetDraw());
    EXPECT_FALSE(missing.LoadBmp(GetInstanceRes(), u"IDB_STYLELAYER_ORANGE"));
    // Drawing after a failed load must be harmless: the surface was never filled, and its first
    // pixel has to stay 0.
    missing.MaskBitBlt(0, 0, 0x808000);
    EXPECT_EQ(draw.PixelAt(0, 0), 0u);
    CReBitmap scheme;
    scheme.Initial(draw.GetDraw());
    EXPECT_TRUE(scheme.LoadBmp(GetInstanceRes(), u"IDB_STYLELAYER_BLUE_D"));
    EXPECT_EQ(scheme.GetBmpSize().cx, 148);
}
