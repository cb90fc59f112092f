// Device-independent bitmap bytes (header, colour table, bits; no file
// header), as bitmap resources and bitmap files hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../base/ce_types.h"

namespace ce::dib {

// Decodes 1, 2, 4, 8, 16, 24 and 32-bit bitmaps (BI_RGB, and BI_BITFIELDS for
// 16 and 32 bits) into 0x00RRGGBB pixels, rows top first. Checks every size
// against the bytes given: false for anything damaged or truncated.
CE_API bool Decode(const void* data, size_t size, int* width, int* height, std::vector<uint32_t>* pixels,
                   int* bitCount = nullptr);

}  // namespace ce::dib

namespace ce::gdi {

// What the drawing surface needs of a GDI bitmap handle: its pixels as
// 0x00RRGGBB, rows top first. False for a handle that is not a bitmap.
CE_API bool BitmapPixels(HBITMAP bmp, int* width, int* height, std::vector<uint32_t>* pixels);

}  // namespace ce::gdi
