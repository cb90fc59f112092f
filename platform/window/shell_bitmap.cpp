// The shell's bitmap file loader: a ".bmp" file by device path.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../kernel/ce_path.h"
#include "ce_commctrl.h"
#include "ce_dib.h"

// Reads the whole file into memory, has ce::dib::Decode turn what follows the file header into
// 32-bit pixels, and copies those into a new DIB section whose handle goes to the caller. A file
// that won't open and data that won't decode set different last-error codes; a null or unmappable
// path returns null with none set here.
extern "C" HBITMAP SHLoadDIBitmap(LPCWSTR path) {
    std::string host;
    if (!path || !ce::HostPath(std::u16string_view(path), host)) return nullptr;
    std::ifstream f(host, std::ios::binary);
    if (!f) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file header of 14 bytes ("BM", sizes, the offset of the bits) before the DIB.
    if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M') {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ce::dib::Decode(bytes.data() + 14, bytes.size() - 14, &w, &h, &px) || w <= 0 || h <= 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // Negative height makes the section top-down, so px goes in as it is.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b || !bits) return nullptr;
    std::copy(px.begin(), px.end(), static_cast<uint32_t*>(bits));
    return b;
}
