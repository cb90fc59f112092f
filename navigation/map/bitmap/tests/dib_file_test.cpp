// Header checks of the bitmap readers: what a good file yields and which
// damage is refused before anything is copied.
#include <gtest/gtest.h>

#include <functional>

#include "bmp_fixture.h"
#include "dib_file.h"

using namespace navbitmap;
using namespace navbitmap::test;

// Each case is built in memory by MakeBmp and parsed from its bytes alone, so what is compared is
// the geometry the parser derives. Pixel values play no part here.
TEST(DibFile, GoodFilesOfEachDepth) {
    // The row column is the padded row length in bytes, since rows fill whole 32-bit words: 17
    // pixels of 2 bits are 34 bits, which need two words, hence 8.
    struct Case {
        int w, h, bpp;
        uint32_t colours;
        size_t row;
    } cases[] = {{5, 3, 4, 16, 4}, {7, 2, 8, 256, 8}, {480, 234, 24, 0, 1440}, {3, 3, 1, 2, 4}, {17, 2, 2, 4, 8}};
    for (const Case& c : cases) {
        std::vector<uint8_t> f = MakeBmp(c.w, c.h, c.bpp);
        DibLayout l;
        ASSERT_TRUE(ParseBitmapFile(f.data(), f.size(), l)) << c.bpp;
        EXPECT_EQ(l.width, c.w);
        EXPECT_EQ(l.height, c.h);
        EXPECT_EQ(l.bitCount, c.bpp);
        EXPECT_EQ(l.colourCount, c.colours);
        EXPECT_EQ(l.infoOffset, 14u);
        // The information block is the 40-byte header with its colour table: at 8 bits 40 + 1024 =
        // 1064 bytes. It starts behind the 14-byte file header, so the pixels begin at 14 + 1064 =
        // 1078.
        EXPECT_EQ(l.infoBytes, 40 + 4 * c.colours);
        EXPECT_EQ(l.bitsOffset, 54 + 4 * c.colours);
        EXPECT_EQ(l.imageSize, c.row * size_t(c.h));
    }
}

// The second argument is the header's count of colours used. Zero leaves the choice to the depth;
// a smaller count is taken as it is, and 300 at 8 bits is held to 256, the most an 8-bit index can
// reach.
TEST(DibFile, ColourTableFollowsDepthAndColoursUsed) {
    EXPECT_EQ(ColourTableEntries(1, 0), 2u);
    EXPECT_EQ(ColourTableEntries(2, 0), 4u);
    EXPECT_EQ(ColourTableEntries(4, 0), 16u);
    EXPECT_EQ(ColourTableEntries(8, 0), 256u);
    EXPECT_EQ(ColourTableEntries(8, 20), 20u);
    EXPECT_EQ(ColourTableEntries(8, 300), 256u);
    EXPECT_EQ(ColourTableEntries(16, 0), 3u);
    EXPECT_EQ(ColourTableEntries(32, 0), 3u);
    EXPECT_EQ(ColourTableEntries(24, 0), 0u);
    // A short colour table moves the pixel rows forward.
    std::vector<uint8_t> f = MakeBmp(4, 4, 8);
    // The two fields have to change together: 16 entries take 64 bytes, so the rows now start at
    // 54 + 64 = 118. The file keeps its old length, which shows that bytes left over behind the
    // image do no harm.
    Put32(f, 46, 16);
    Put32(f, 10, 54 + 64);
    DibLayout l;
    ASSERT_TRUE(ParseBitmapFile(f.data(), f.size(), l));
    EXPECT_EQ(l.colourCount, 16u);
    EXPECT_EQ(l.bitsOffset, 118u);
}

TEST(DibFile, DamagedFilesAreRefused) {
    // The undamaged file has rows of 8 bytes, an image of 40 bytes from offset 1078 and 1118 bytes
    // in all. A height of 6 would need 48 image bytes, so that one changed field is enough for a
    // refusal.
    const std::vector<uint8_t> good = MakeBmp(6, 5, 8);
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        {"wrong type", [](auto& f) { f[0] = 'X'; }},
        {"old-style header of 12 bytes", [](auto& f) { Put32(f, 14, 12); }},
        {"header of 124 bytes", [](auto& f) { Put32(f, 14, 124); }},
        {"bit depth 7", [](auto& f) { Put16(f, 28, 7); }},
        {"compressed rows", [](auto& f) { Put32(f, 30, 1); }},
        {"zero width", [](auto& f) { Put32(f, 18, 0); }},
        {"negative width", [](auto& f) { Put32(f, 18, 0xFFFFFFF0u); }},
        {"huge height", [](auto& f) { Put32(f, 22, 1u << 30); }},
        {"two planes", [](auto& f) { Put16(f, 26, 2); }},
        {"bits inside the colour table", [](auto& f) { Put32(f, 10, 100); }},
        {"bits beyond the end", [](auto& f) { Put32(f, 10, 0x7FFFFFFF); }},
        {"image cut short", [](auto& f) { f.resize(f.size() - 1); }},
        {"colour table cut short", [](auto& f) { f.resize(300); }},
        {"header cut short", [](auto& f) { f.resize(40); }},
        {"taller than the file holds", [](auto& f) { Put32(f, 22, 6); }},
    };
    for (const Damage& d : damages) {
        // A fresh copy for every entry keeps each damage alone, so a refusal can be put down to
        // the one named in the message.
        std::vector<uint8_t> f = good;
        d.apply(f);
        DibLayout l;
        // A value no refusal should leave standing: a parser that returned early without resetting
        // the layout would still show 99 below.
        l.width = 99;
        EXPECT_FALSE(ParseBitmapFile(f.data(), f.size(), l)) << d.what;
        EXPECT_EQ(l.width, 0) << d.what;  // nothing is left behind
    }
    DibLayout l;
    // No bytes at all, with a null pointer, must be refused by the size before anything is read.
    EXPECT_FALSE(ParseBitmapFile(nullptr, 0, l));
}

TEST(DibFile, TopDownRowsAreAccepted) {
    std::vector<uint8_t> f = MakeBmp(4, 3, 24);
    // The cast stores -3 as its two's complement bit pattern, which is how the file marks rows
    // that run from the top down.
    Put32(f, 22, uint32_t(-3));
    DibLayout l;
    ASSERT_TRUE(ParseBitmapFile(f.data(), f.size(), l));
    // The sign stays in the layout for the caller to see, while the image size uses the magnitude:
    // 4 pixels of 24 bits are 12 bytes a row, times 3 rows is 36.
    EXPECT_EQ(l.height, -3);
    EXPECT_EQ(l.imageSize, 36u);
}

TEST(PackedBitmap, JunctionPictureBehindItsText) {
    std::vector<uint8_t> m = MakeMpq(9, 4, 8);
    DibLayout l;
    ASSERT_TRUE(ParsePackedBitmap(m.data(), m.size(), 31, l));
    EXPECT_EQ(l.width, 9);
    // Offsets count from the start of the whole buffer, text included, so they can be used on the
    // data pointer directly.
    EXPECT_EQ(l.infoOffset, 31u + 14);
    EXPECT_EQ(l.infoBytes, 40u + 1024);
    EXPECT_EQ(l.bitsOffset, 31u + 54 + 1024);
    // Nine pixels of 8 bits are padded from 9 to 12 bytes, for four rows.
    EXPECT_EQ(l.imageSize, 12u * 4);
    // Any text in front serves; a wrong skip does not.
    for (size_t i = 0; i < 31; ++i) m[i] = uint8_t('a' + i % 26);
    EXPECT_TRUE(ParsePackedBitmap(m.data(), m.size(), 31, l));
    // One byte too few shifts every field: the header size is then read from the bytes 0, 40, 0, 0
    // and comes out as 10240 instead of 40.
    EXPECT_FALSE(ParsePackedBitmap(m.data(), m.size(), 30, l));
}

TEST(PackedBitmap, DamagedJunctionPicturesAreRefused) {
    // The picture is 31 + 54 + 1024 + 48 = 1157 bytes. The damages below add 31 to a field's place
    // in the bitmap file to reach it behind the text. A bits offset of 154 leaves 100 bytes for
    // the table, room for 25 entries where 256 are declared.
    const std::vector<uint8_t> good = MakeMpq(9, 4, 8);
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        {"file size below the image", [](auto& f) { Put32(f, 31 + 2, 31 + 100); }},
        {"bits offset inside the header", [](auto& f) { Put32(f, 31 + 10, 30); }},
        {"colour table longer than the room for it", [](auto& f) { Put32(f, 31 + 10, 54 + 100); }},
        {"image cut short", [](auto& f) { f.resize(f.size() - 3); }},
        {"old-style header", [](auto& f) { Put32(f, 31 + 14, 12); }},
        {"text only", [](auto& f) { f.resize(31); }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> f = good;
        d.apply(f);
        DibLayout l;
        EXPECT_FALSE(ParsePackedBitmap(f.data(), f.size(), 31, l)) << d.what;
    }
}

#include <filesystem>
#include <fstream>

namespace {
// A file that cannot be opened yields an empty vector, so the failure shows up in the caller's
// parse check.
std::vector<uint8_t> ReadHostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(DeviceTree, TheMakersSplashAndJunctionPicturesRead) {
    // The build has to define this macro as the folder that holds the device's files; the test
    // reads real pictures from it, not made ones.
    const std::filesystem::path dir = NAVBITMAP_DEVICE_DIR;
    std::vector<uint8_t> splash = ReadHostFile(dir / "Loading.bmp");
    DibLayout l;
    ASSERT_TRUE(ParseBitmapFile(splash.data(), splash.size(), l));
    EXPECT_EQ(l.width, 480);
    EXPECT_EQ(l.height, 234);
    EXPECT_EQ(l.bitCount, 24);
    int junctions = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "BunkiData")) {
        if (e.path().extension() != ".mpq") continue;
        std::vector<uint8_t> m = ReadHostFile(e.path());
        ASSERT_TRUE(ParsePackedBitmap(m.data(), m.size(), 31, l)) << e.path();
        EXPECT_EQ(l.width, 288);
        EXPECT_EQ(l.bitCount, 8);
        ++junctions;
    }
    // Without a lower bound the loop would pass even if it had met no .mpq file.
    EXPECT_GE(junctions, 5);
}
