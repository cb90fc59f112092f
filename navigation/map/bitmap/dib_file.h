// Checking a bitmap file held in memory before anything is copied out of it.
//
// Two layouts: a Windows bitmap file (its 14-byte file header, a 40-byte
// information header, the colour table at 54 and the pixel rows at the offset
// the file header names), and the same file packed behind a text header of a
// junction picture, whose offsets count from the end of that text and whose
// pixel rows follow the colour table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace navbitmap {

struct DibLayout {
    int32_t width = 0;
    int32_t height = 0;      // negative for top-down rows
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colourCount = 0;  // entries of the colour table (masks for 16 and 32 bits)
    size_t infoOffset = 0;     // of the information header in the buffer
    size_t infoBytes = 0;      // information header and colour table, as stored
    size_t bitsOffset = 0;     // of the pixel rows in the buffer
    size_t imageSize = 0;      // bytes of pixel rows: row size x rows
};

// Largest side accepted; far beyond any picture of a 480 x 234 screen, it
// keeps a damaged header from asking for a huge section.
inline constexpr int32_t kMaxSide = 4096;

// Entries of the colour table for a depth and a colours-used field.
uint32_t ColourTableEntries(uint16_t bitCount, uint32_t coloursUsed);

// A Windows bitmap file starting at data[0].
bool ParseBitmapFile(const uint8_t* data, size_t size, DibLayout& out);

// A bitmap file starting at data[skip] whose offsets count from there and whose
// information header and colour table take (bit offset - 14) bytes.
bool ParsePackedBitmap(const uint8_t* data, size_t size, size_t skip, DibLayout& out);

}  // namespace navbitmap
