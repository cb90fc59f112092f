// Icons: what an icon resource holds and what an icon handle shows.
//
// An icon resource (RT_ICON) holds the bytes of an icon file: its directory
// and every picture it lists, each a 32-bit device-independent bitmap with
// its transparency mask. LoadIcon decodes it once per resource and hands out
// the same handle on every later call; the icon lives as long as the process,
// as a shared icon does on the device. A window keeps the icons that
// WM_SETICON gave it; a display backend with real windows shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../base/ce_types.h"

namespace ce::icon {

// One picture of an icon: 0xAARRGGBB pixels, straight (not premultiplied)
// alpha, rows top first.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// Decodes the bytes of an icon file. Every size and offset is checked
// against the bytes given; false for anything damaged or truncated, for a
// directory without pictures and for a picture that is not a 32-bit bitmap.
CE_API bool Decode(const void* data, size_t size, std::vector<Image>* images);

// The pictures of an icon that LoadIcon gave, in the order of its file;
// false for a handle that is not such an icon.
CE_API bool Images(HICON icon, std::vector<Image>* images);

}  // namespace ce::icon
