// The readers end to end: files on disk become bitmap sections holding the
// file's rows; damaged or missing files give nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "bmp_fixture.h"
#include "dib_image.h"
#include "dib_section.h"

using namespace navbitmap::test;

namespace {

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk
// before the path is handed back. A name used twice overwrites the earlier file.
std::u16string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string host = ::testing::TempDir() + "/" + name;
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return ce::DevicePath(host);
}

}  // namespace

// Each case goes through the whole chain: file on disk, section and palette in memory, then pixels
// drawn to a device context and read back.
TEST(DibSection, LoadsFilesOfTwoFourEightAndTwentyFourBits) {
    struct Case {
        int w, h, bpp, colours;
    } cases[] = {{5, 3, 4, 16}, {7, 4, 8, 256}, {480, 234, 24, 0}, {6, 3, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        std::vector<uint8_t> f = MakeBmp(c.w, c.h, c.bpp);
        std::u16string path = WriteTemp("dib" + std::to_string(c.bpp) + ".bmp", f);
        CDibSection dib;
        ASSERT_TRUE(dib.LoadFile(path.c_str()));
        ASSERT_NE(dib.GetSafeHandle(), nullptr);
        EXPECT_EQ(dib.Width(), c.w);
        EXPECT_EQ(dib.Height(), c.h);
        EXPECT_EQ(dib.BitCount(), c.bpp);
        EXPECT_EQ(dib.ColourCount(), c.colours);
        size_t bitsAt = 54 + size_t(c.colours) * 4;
        ASSERT_EQ(dib.ImageSize(), f.size() - bitsAt);
        EXPECT_EQ(std::memcmp(dib.GetBits(), f.data() + bitsAt, dib.ImageSize()), 0);
        // A 24-bit file brings no colour table, so the object must supply the standard 256 colours
        // instead of an empty palette.
        ASSERT_EQ(dib.Palette().size(), c.colours ? size_t(c.colours) : 256u);
        // The file's own entries: entry i is (i, 2i, 3i).
        const uint32_t last = uint32_t(c.colours) - 1;
        // For 16 colours the last entry is 15, 30, 45, or 0x0F1E2D. For 256 the products 510 and
        // 765 exceed a byte, but their extra bits fall on bits already set, giving 0xFFFEFD, the
        // same as the wrapped bytes in the file.
        if (c.colours) EXPECT_EQ(dib.Palette()[last], last << 16 | (2 * last) << 8 | 3 * last);
        else EXPECT_EQ(dib.Palette(), navbitmap::DefaultPalette(256));
        // Drawn, every pixel shows its own colour (rows in the file bottom first).
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP target = CreateCompatibleBitmap(mem, c.w, c.h);
        // The former bitmap is kept because the target can only be deleted once it is no longer
        // selected in the context.
        HGDIOBJ old = SelectObject(mem, target);
        ASSERT_TRUE(dib.Draw(mem, 0, 0));
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Screen row y is file row h - 1 - y. With three rows, the pixel at (1, 0) comes
                // from file row 2 and has the value 1 + 3 * 2 = 7.
                uint32_t v = uint32_t(x + 3 * (c.h - 1 - y)) & 0xFF;
                // File pixels of 24 bits are stored blue, green, red as v, v + 1, v + 2, so red
                // takes v + 2 here. A value of 255 wraps to red 1, green 0, blue 255.
                COLORREF want = c.bpp == 24 ? RGB((v + 2) & 0xFF, (v + 1) & 0xFF, v)
                                            : RGB(v & last, 2 * (v & last), 3 * (v & last));
                // Every mismatch is counted, but only the first five are reported, so a wholly
                // wrong picture does not flood the log.
                if (GetPixel(mem, x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        SelectObject(mem, old);
        DeleteObject(target);
        DeleteDC(mem);
    }
}

TEST(DibSection, DamagedOrMissingFilesLeaveNothing) {
    // One object serves all the loads: it first holds a good picture, so the failed load after it
    // must also give up what was there before.
    CDibSection dib;
    std::u16string good = WriteTemp("good.bmp", MakeBmp(6, 6, 8));
    ASSERT_TRUE(dib.LoadFile(good.c_str()));

    std::vector<uint8_t> old = MakeBmp(6, 6, 8);
    Put32(old, 14, 12);  // an old-style header
    std::u16string bad = WriteTemp("old.bmp", old);
    EXPECT_FALSE(dib.LoadFile(bad.c_str()));
    EXPECT_EQ(dib.GetSafeHandle(), nullptr);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_TRUE(dib.Palette().empty());

    std::vector<uint8_t> cut = MakeBmp(6, 6, 24);
    // The rows are 20 bytes each, 120 in all; ten bytes less leave the header intact and only the
    // last row incomplete.
    cut.resize(cut.size() - 10);
    std::u16string shortFile = WriteTemp("short.bmp", cut);
    EXPECT_FALSE(dib.LoadFile(shortFile.c_str()));
    EXPECT_EQ(dib.GetSafeHandle(), nullptr);

    std::u16string missing = ce::DevicePath(::testing::TempDir() + "/no_such.bmp");
    EXPECT_FALSE(dib.LoadFile(missing.c_str()));
}

TEST(DibImage, JunctionPictureLoadsBehindAnyText) {
    std::vector<uint8_t> m = MakeMpq(9, 4, 8);
    for (size_t i = 0; i < 31; ++i) m[i] = uint8_t('A' + i % 26);
    std::u16string path = WriteTemp("junction.mpq", m);
    CDibImage image;
    // The skip is one less than the text's length. The letters are not compared: the file's text
    // differs from this one from the 27th character on, and the picture still loads.
    image.SetHeaderText(CString(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));  // 32 characters: 31 skipped
    HBITMAP h = image.Load(path.c_str());
    ASSERT_NE(h, nullptr);
    BITMAP bm{};
    ASSERT_NE(GetObject(h, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 9);
    EXPECT_EQ(bm.bmHeight, 4);
    ASSERT_NE(bm.bmBits, nullptr);
    // The section must hold the file's rows with their padding, 12 bytes for 9 pixels, taken from
    // behind the text, the headers and the 1024-byte colour table.
    EXPECT_EQ(std::memcmp(bm.bmBits, m.data() + 31 + 54 + 1024, 12 * 4), 0);

    std::vector<uint8_t> damaged = m;
    Put32(damaged, 31 + 2, 31);  // a file size below the image
    std::u16string bad = WriteTemp("damaged.mpq", damaged);
    EXPECT_EQ(image.Load(bad.c_str()), nullptr);
    std::u16string missing = ce::DevicePath(::testing::TempDir() + "/none.mpq");
    EXPECT_EQ(image.Load(missing.c_str()), nullptr);
}
