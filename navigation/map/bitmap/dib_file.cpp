/*
 * Turns the headers of a bitmap held in memory into a DibLayout, checking sizes and offsets
 * against the buffer on the way. ReadInfo accepts or rejects the information header and works out
 * the size of the rows; the two parsers then locate the colour table and the pixels, one for a
 * plain file and one for a file behind a text. On failure the caller gets false and an empty
 * layout.
 */
#include "dib_file.h"

#include <cstring>

namespace navbitmap {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Copying the bits keeps the sign: the bytes FF FF FF FF become -1.
int32_t I32(const uint8_t* p) {
    uint32_t u = U32(p);
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// The information header at `info` (40 bytes known to be there): size,
// dimensions, depth and compression, and the colour table it implies.
bool ReadInfo(const uint8_t* info, DibLayout& out) {
    if (U32(info) != kInfoHeader) return false;
    out.width = I32(info + 4);
    out.height = I32(info + 8);
    uint16_t planes = U16(info + 12);
    out.bitCount = U16(info + 14);
    out.compression = U32(info + 16);
    uint32_t used = U32(info + 32);
    if (out.width <= 0 || out.width > kMaxSide) return false;
    if (out.height == 0 || out.height < -kMaxSide || out.height > kMaxSide) return false;
    if (planes != 1) return false;
    switch (out.bitCount) {
    case 1: case 2: case 4: case 8: case 24:
        if (out.compression != 0) return false;  // only uncompressed rows
        break;
    case 16: case 32:
        if (out.compression != 0 && out.compression != 3) return false;  // plain or with colour masks
        break;
    default:
        return false;
    }
    out.colourCount = ColourTableEntries(out.bitCount, used);
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes.
    const uint64_t row = ((uint64_t(uint32_t(out.width)) * out.bitCount + 31) / 32) * 4;
    const uint64_t rows = uint64_t(out.height < 0 ? -int64_t(out.height) : out.height);
    out.imageSize = size_t(row * rows);
    return true;
}

}  // namespace

// The colours-used field can only shrink the table: at 8 bits, 16 gives 16 entries, while 0 and
// 300 both give 256.
uint32_t ColourTableEntries(uint16_t bitCount, uint32_t used) {
    uint32_t n = 0;
    switch (bitCount) {
    case 1: n = 2; break;
    case 2: n = 4; break;
    case 4: n = 16; break;
    case 8: n = 256; break;
    case 16: case 32: n = 3; break;
    default: n = 0;
    }
    if (used != 0 && used < n) n = used;
    return n;
}

bool ParseBitmapFile(const uint8_t* data, size_t size, DibLayout& out) {
    out = DibLayout{};
    if (!data || size < kFileHeader + kInfoHeader) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t bitsOffset = U32(data + 10);
    DibLayout l;
    if (!ReadInfo(data + kFileHeader, l)) return false;
    l.infoOffset = kFileHeader;
    l.infoBytes = kInfoHeader + size_t(l.colourCount) * 4;
    // The colour table lies between the header and the pixel rows, and the
    // rows lie wholly inside the file.
    if (kFileHeader + l.infoBytes > size) return false;
    if (bitsOffset < kFileHeader + l.infoBytes || bitsOffset > size) return false;
    // Comparing with what is left after the offset cannot overflow as a sum could, and the check
    // above keeps the subtraction from going below zero.
    if (l.imageSize > size - bitsOffset) return false;
    l.bitsOffset = bitsOffset;
    out = l;
    return true;
}

// Offsets in the file count from skip, but those in out count from data: with skip 100 and a bit
// offset of 1078, the information header lies at 114 and the rows at 1178.
bool ParsePackedBitmap(const uint8_t* data, size_t size, size_t skip, DibLayout& out) {
    out = DibLayout{};
    if (!data || skip > size || size - skip < kFileHeader + kInfoHeader) return false;
    const uint8_t* f = data + skip;
    const size_t avail = size - skip;
    if (f[0] != 'B' || f[1] != 'M') return false;
    const uint32_t fileSize = U32(f + 2);
    const uint32_t bitsOffset = U32(f + 10);
    DibLayout l;
    if (!ReadInfo(f + kFileHeader, l)) return false;
    if (bitsOffset < kFileHeader + kInfoHeader || bitsOffset > avail) return false;
    l.infoOffset = skip + kFileHeader;
    // The bit offset was checked above to be at least 54, so this is at least 40.
    l.infoBytes = bitsOffset - kFileHeader;
    if (l.infoBytes < kInfoHeader + size_t(l.colourCount) * 4) return false;
    // The pixel bytes the header announces must cover the image and be there.
    if (fileSize < bitsOffset || fileSize - bitsOffset < l.imageSize) return false;
    if (l.imageSize > avail - bitsOffset) return false;
    l.bitsOffset = skip + bitsOffset;
    out = l;
    return true;
}

}  // namespace navbitmap
