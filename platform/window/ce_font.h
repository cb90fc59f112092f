// Fonts of the platform: faces found by family through fontconfig (always a
// face that covers traditional Chinese), rendered by FreeType, with every
// glyph kept once rendered. GDI text and the drawing surface share it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "../base/ce_types.h"

namespace ce::font {

struct Glyph {
    int width = 0, height = 0;  // of the coverage bitmap
    int left = 0, top = 0;      // from the pen position to the bitmap's top-left (top: above baseline)
    int advance = 0;            // pixels
    std::vector<uint8_t> alpha;  // width * height coverage, 0..255
    // The coverage grown by one pixel on every side (the outline of outlined
    // text), (width + 2) * (height + 2), made on first use.
    std::vector<uint8_t> outline;
    bool hasOutline = false;
};

class Face {
public:
    virtual ~Face() = default;
    virtual int PixelSize() const = 0;
    virtual int Ascent() const = 0;
    virtual int Descent() const = 0;
    int Height() const { return Ascent() + Descent(); }
    // The rendered glyph of a code point (an empty one when the face lacks it).
    virtual const Glyph& Get(char32_t c) = 0;
    // The same with the outline mask made.
    virtual const Glyph& GetOutlined(char32_t c) = 0;
};

// A face of the family at the pixel size (em height). Never null: when the
// family is not installed, the best traditional Chinese face stands in.
CE_API Face* GetFace(const std::u16string& family, int pixelSize, bool bold);
// The file of the face that stands in for a family (tests print it).
CE_API std::string FaceFile(const std::u16string& family);

}  // namespace ce::font
