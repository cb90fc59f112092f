// CDibImage: a junction picture ("BunkiData\<name>.mpq"): a text header, then
// a Windows bitmap file, read into a bitmap section of the screen.
#pragma once

#include <vector>

#include "afx.h"

class CDibImage {
public:
    CDibImage() = default;
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    // The text in front of the bitmap; its length less one is the number of
    // bytes skipped.
    void SetHeaderText(const CString& text) { m_strHeader = text; }
    // The section of the picture (owned by this object until the next Load or
    // its end), or null when the file cannot be read, is damaged, or no section
    // can be made.
    HBITMAP Load(LPCWSTR path);

private:
    void Release();

    CString m_strPath;  // the file last loaded
    CString m_strHeader;
    HBITMAP m_hBitmap = nullptr;
    void* m_pBits = nullptr;
    std::vector<uint8_t> m_info;  // information header and colour table
};
