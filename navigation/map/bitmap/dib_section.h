// CDibSection: a Windows bitmap file (the splash "Loading.bmp") as a bitmap
// section of the screen, with a palette for it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "afx.h"
#include "dib_file.h"

class CDibSection : public CObject {
public:
    CDibSection() = default;
    virtual ~CDibSection();
    CDibSection(const CDibSection&) = delete;
    CDibSection& operator=(const CDibSection&) = delete;

    // Reads the file; on success the object holds the section with the image
    // and a palette. Any failure (file, short read, damaged header, section)
    // releases everything and yields false.
    bool LoadFile(LPCWSTR path);
    // Gives up what the object holds.
    void Release();

    HBITMAP GetSafeHandle() const { return m_hBitmap; }
    const void* GetBits() const { return m_pBits; }
    int Width() const { return m_info.width; }
    int Height() const { return m_info.height < 0 ? -m_info.height : m_info.height; }
    uint16_t BitCount() const { return m_info.bitCount; }
    DWORD ImageSize() const { return m_dwImageSize; }
    int ColourCount() const { return m_nColours; }
    // The palette that goes with the picture, 0x00RRGGBB entries; empty when
    // nothing is loaded.
    const std::vector<uint32_t>& Palette() const { return m_palette; }
    // Plain copy of the whole picture to (x, y) of the device context.
    bool Draw(HDC dc, int x, int y);

private:
    HBITMAP m_hBitmap = nullptr;
    void* m_pBits = nullptr;
    // The information header and room for 256 colour table entries.
    std::array<uint8_t, 40 + 256 * 4> m_bmi{};
    navbitmap::DibLayout m_info{};
    int m_nColours = 0;
    DWORD m_dwImageSize = 0;
    std::vector<uint32_t> m_palette;
    HDC m_hDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
};

namespace navbitmap {

// The standard palettes used when a picture brings none: black and white, the
// sixteen colours, and 256 colours (the sixteen, a 6 x 6 x 6 colour cube and
// greys). Entries are 0x00RRGGBB.
const std::vector<uint32_t>& DefaultPalette(int colours);

// The whole file, at most `limit` bytes; false when it cannot be opened or
// read or is larger.
bool ReadWholeFile(LPCWSTR path, std::vector<uint8_t>& out, size_t limit = 16u << 20);

}  // namespace navbitmap
