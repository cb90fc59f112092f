// Turning a drawn picture into a device-independent bitmap of 4, 8 or 24 bits,
// with teal (0, 128, 128) as the one see-through colour.
#pragma once

#include <cstdint>
#include <vector>

namespace skinart {

struct Rgb {
    uint8_t r, g, b;
};

inline constexpr Rgb kTeal{0, 128, 128};

// A picture as drawn: one 0xAARRGGBB word a pixel (premultiplied, as cairo
// draws it), rows top-down, `stride` bytes apart.
struct Picture {
    int width = 0, height = 0, stride = 0;
    const uint8_t* data = nullptr;
};

// The bitmap bytes as a resource holds them: the 40-byte information header,
// the palette (16 or 256 entries, teal first) and the bottom-up rows, each
// padded to four bytes. Pixels less than half covered become teal; covered
// pixels never do.
std::vector<uint8_t> EncodeDib(const Picture& picture, int bitsPerPixel);

// The same bitmap with the 14-byte file header in front, as a .bmp file.
std::vector<uint8_t> EncodeBmpFile(const Picture& picture, int bitsPerPixel);

// An icon file (what an icon resource holds) with one picture of each size:
// 32-bit bitmaps with straight alpha, each with the transparency mask that
// readers without alpha go by (pixels less than half covered are clear).
std::vector<uint8_t> EncodeIcon(const std::vector<Picture>& pictures);

}  // namespace skinart
