/*
 * Reads a bitmap file whole, checks it, copies it into a bitmap section and draws that section
 * through a memory device context. LoadFile has to succeed before Draw can do anything, and
 * Release returns the object to its empty state, both before a new load and at the end. The file
 * reader and the standard palettes are free functions that do not depend on the class.
 */
#include "dib_section.h"

#include <cstring>

namespace navbitmap {

bool ReadWholeFile(LPCWSTR path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    if (!path) return false;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(h, &high);
    // A file above limit or of 4 GB and more is refused before any memory is taken for it.
    bool ok = size != 0xFFFFFFFFu && high == 0 && size <= limit;
    if (ok) {
        out.resize(size);
        DWORD got = 0;
        // An empty file counts as read and gives an empty buffer; a short read is a failure.
        ok = size == 0 || (ReadFile(h, out.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(h);
    if (!ok) out.clear();
    return ok;
}

// Colours are 0xRRGGBB. The lists are static, so the returned reference stays valid for the whole
// run.
const std::vector<uint32_t>& DefaultPalette(int colours) {
    static const std::vector<uint32_t> two{0x000000, 0xFFFFFF};
    static const std::vector<uint32_t> sixteen{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                               0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    static const std::vector<uint32_t> full = [] {
        std::vector<uint32_t> p(sixteen);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) p.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
        // The 16 basic colours and the 6 x 6 x 6 = 216 of the cube leave 24 places, filled with
        // greys from 8 to 8 + 23 * 10 = 238.
        for (int i = 0; p.size() < 256; ++i) {
            uint32_t v = uint32_t(8 + i * 10);
            p.push_back(v << 16 | v << 8 | v);
        }
        return p;
    }();
    return colours <= 2 ? two : colours <= 16 ? sixteen : full;
}

}  // namespace navbitmap

CDibSection::~CDibSection() { Release(); }

void CDibSection::Release() {
    if (m_hDC) {
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back in first.
        if (m_hOldBitmap) SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
    }
    if (m_hBitmap) DeleteObject(m_hBitmap);
    m_hDC = nullptr;
    m_hOldBitmap = nullptr;
    m_hBitmap = nullptr;
    m_pBits = nullptr;
    m_bmi.fill(0);
    m_info = navbitmap::DibLayout{};
    m_nColours = 0;
    m_dwImageSize = 0;
    m_palette.clear();
}

bool CDibSection::LoadFile(LPCWSTR path) {
    Release();
    std::vector<uint8_t> file;
    navbitmap::DibLayout l;
    // Every header field is checked against the file before anything is
    // copied: a damaged file loads nothing.
    if (!navbitmap::ReadWholeFile(path, file) || !navbitmap::ParseBitmapFile(file.data(), file.size(), l)) return false;
    // At most 40 + 256 * 4 = 1064 bytes are copied, and m_bmi has to hold that many.
    std::memcpy(m_bmi.data(), file.data() + l.infoOffset, l.infoBytes);
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(m_bmi.data()), DIB_RGB_COLORS, &bits,
                                       nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        Release();
        return false;
    }
    std::memcpy(bits, file.data() + l.bitsOffset, l.imageSize);
    m_hBitmap = section;
    m_pBits = bits;
    m_info = l;
    // At 16 and 32 bits the entries are colour masks, not colours, so they do not count here.
    m_nColours = int(l.bitCount <= 8 ? l.colourCount : 0);
    m_dwImageSize = DWORD(l.imageSize);
    // The picture's own colour table as its palette; none (deep pictures)
    // gives the standard 256 colours.
    if (m_nColours > 0) {
        for (int i = 0; i < m_nColours; ++i) {
            const uint8_t* q = m_bmi.data() + 40 + 4 * i;
            // The file stores each entry as blue, green, red and a spare byte; the palette wants
            // red on top.
            m_palette.push_back(uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]);
        }
    } else {
        m_palette = navbitmap::DefaultPalette(256);
    }
    return true;
}

bool CDibSection::Draw(HDC dc, int x, int y) {
    if (!m_hBitmap || !dc) return false;
    // The context is made at the first draw and kept with the bitmap selected until Release, so
    // later draws only copy.
    if (!m_hDC) {
        m_hDC = CreateCompatibleDC(dc);
        if (!m_hDC) return false;
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    }
    return BitBlt(dc, x, y, Width(), Height(), m_hDC, 0, 0, SRCCOPY) != FALSE;
}
