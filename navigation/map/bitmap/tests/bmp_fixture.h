// Small bitmap files made in memory for the reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace navbitmap::test {

inline void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
inline void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A w x h file of `bpp` bits whose pixel (x, y) (y from the bottom row) has
// palette index or grey value (x + 3y) & mask; palette entry i is (i, 2i, 3i).
inline std::vector<uint8_t> MakeBmp(int w, int h, int bpp) {
    uint32_t colours = bpp <= 8 ? (1u << bpp) : 0;
    uint32_t row = ((uint32_t(w) * uint32_t(bpp) + 31) / 32) * 4;
    uint32_t bits = 54 + colours * 4;
    std::vector<uint8_t> f(bits + row * uint32_t(h), 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, bits);
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(w));
    Put32(f, 22, uint32_t(h));
    Put16(f, 26, 1);
    Put16(f, 28, uint16_t(bpp));
    Put32(f, 34, row * uint32_t(h));
    Put32(f, 46, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        f[54 + 4 * i] = uint8_t(3 * i);      // blue
        f[54 + 4 * i + 1] = uint8_t(2 * i);  // green
        f[54 + 4 * i + 2] = uint8_t(i);      // red
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = uint8_t(x + 3 * y);
            uint8_t* p = f.data() + bits + row * uint32_t(y);
            if (bpp == 24) {
                p[3 * x] = v;
                p[3 * x + 1] = uint8_t(v + 1);
                p[3 * x + 2] = uint8_t(v + 2);
            } else if (bpp == 8) {
                p[x] = v;
            } else if (bpp == 4) {
                p[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
            } else if (bpp == 2) {
                p[x / 4] |= uint8_t((v & 3) << (6 - 2 * (x % 4)));
            }
        }
    return f;
}

// The same bitmap as a junction picture: a 31-byte text, then the file.
inline std::vector<uint8_t> MakeMpq(int w, int h, int bpp) {
    std::string text = "JUNCTION PICTURE 0001          ";
    std::vector<uint8_t> out(text.begin(), text.begin() + 31);
    std::vector<uint8_t> bmp = MakeBmp(w, h, bpp);
    out.insert(out.end(), bmp.begin(), bmp.end());
    return out;
}

}  // namespace navbitmap::test
