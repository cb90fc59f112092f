/*
 * Loads a picture stored behind a text header into a bitmap section that the object owns. Load
 * drops the previous picture first, so a failed load leaves none, and SetHeaderText has to come
 * before it because the text's length decides where the bitmap starts.
 */
#include "dib_image.h"

#include <cstring>

#include "dib_file.h"
#include "dib_section.h"

CDibImage::~CDibImage() { Release(); }

void CDibImage::Release() {
    if (m_hBitmap) DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_pBits = nullptr;
    m_info.clear();
}

HBITMAP CDibImage::Load(LPCWSTR path) {
    Release();
    m_strPath = path ? CString(path) : CString();
    const int textLength = m_strHeader.GetLength();
    // A text of 21 characters skips 20 bytes, and an empty one skips none.
    const size_t skip = textLength > 0 ? size_t(textLength - 1) : 0;
    std::vector<uint8_t> file;
    navbitmap::DibLayout l;
    if (!navbitmap::ReadWholeFile(path, file) || !navbitmap::ParsePackedBitmap(file.data(), file.size(), skip, l))
        return nullptr;
    // CreateDIBSection expects the colour table directly behind the header, so both are copied as
    // one block.
    m_info.assign(file.begin() + long(l.infoOffset), file.begin() + long(l.infoOffset + l.infoBytes));
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP section =
        CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(m_info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        m_info.clear();
        return nullptr;
    }
    // Only the rows of the image go into the section, however many bytes the
    // file header announces.
    std::memcpy(bits, file.data() + l.bitsOffset, l.imageSize);
    m_hBitmap = section;
    m_pBits = bits;
    return m_hBitmap;
}
