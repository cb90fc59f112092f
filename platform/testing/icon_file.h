// Icon files made by the tests: the bytes of an icon resource with the
// pictures they give, and pictures whose pixels tell where they are.
#pragma once

#include <cstdint>
#include <vector>

#include "window/ce_icon.h"

namespace ce::testing {

// A picture whose every pixel tells its place: 0xAARRGGBB with x in red, y
// in green, `tag` in blue and the alpha given (0 for pictures without).
inline ce::icon::Image Picture(int w, int h, uint8_t tag, uint8_t alpha) {
    ce::icon::Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.argb.push_back((uint32_t(alpha) << 24) | (uint32_t(x) << 16) | (uint32_t(y) << 8) | tag);
    return img;
}

inline void IconPut16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
inline void IconPut32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// An icon file: the directory, then each picture as a 32-bit bitmap of
// doubled height, colour rows and mask rows bottom-up. clear(x, y) sets the
// mask bit.
inline std::vector<uint8_t> IconFile(const std::vector<ce::icon::Image>& pics,
                                     bool (*clear)(int, int) = [](int, int) { return false; }) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const auto& p : pics) {
        std::vector<uint8_t> b;
        const uint32_t maskStride = ((uint32_t(p.width) + 31) / 32) * 4;
        IconPut32(b, 40);
        IconPut32(b, uint32_t(p.width));
        IconPut32(b, uint32_t(2 * p.height));
        IconPut16(b, 1);
        IconPut16(b, 32);
        for (int i = 0; i < 6; ++i) IconPut32(b, 0);
        for (int y = p.height - 1; y >= 0; --y)
            for (int x = 0; x < p.width; ++x) {
                uint32_t v = p.argb[size_t(y) * p.width + x];
                b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v >> 16)),
                    b.push_back(uint8_t(v >> 24));
            }
        for (int y = p.height - 1; y >= 0; --y)
            for (uint32_t i = 0; i < maskStride; ++i) {
                uint8_t bits = 0;
                for (int k = 0; k < 8; ++k) {
                    int x = int(i) * 8 + k;
                    if (x < p.width && clear(x, y)) bits |= uint8_t(0x80 >> k);
                }
                b.push_back(bits);
            }
        bodies.push_back(std::move(b));
    }
    std::vector<uint8_t> f;
    IconPut16(f, 0);
    IconPut16(f, 1);
    IconPut16(f, uint16_t(pics.size()));
    uint32_t offset = uint32_t(6 + 16 * pics.size());
    for (size_t i = 0; i < pics.size(); ++i) {
        f.push_back(uint8_t(pics[i].width % 256));
        f.push_back(uint8_t(pics[i].height % 256));
        f.push_back(0), f.push_back(0);
        IconPut16(f, 1);
        IconPut16(f, 32);
        IconPut32(f, uint32_t(bodies[i].size()));
        IconPut32(f, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const auto& b : bodies) f.insert(f.end(), b.begin(), b.end());
    return f;
}

}  // namespace ce::testing
