// Icon resources and icon handles (ce_icon.h).
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "ce_icon.h"
#include "window_internal.h"

namespace ce::icon {
namespace {

constexpr size_t kDirBytes = 6, kEntryBytes = 16, kHeaderBytes = 40;
constexpr int kMaxSide = 256;  // what a directory entry can name

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// One picture: the bitmap header with the doubled height of an icon, the
// colour rows and the mask rows, both bottom-up. The mask counts only when no
// pixel carries alpha, as with pictures drawn before alpha existed.
bool DecodeImage(const uint8_t* p, size_t size, int entryW, int entryH, Image* out) {
    if (size < kHeaderBytes) return false;
    uint32_t header = U32(p);
    int32_t w = static_cast<int32_t>(U32(p + 4)), h2 = static_cast<int32_t>(U32(p + 8));
    if (header < kHeaderBytes || header > size) return false;
    if (w <= 0 || w > kMaxSide || h2 <= 0 || h2 % 2 || h2 / 2 > kMaxSide) return false;
    int h = h2 / 2;
    if (w % kMaxSide != entryW || h % kMaxSide != entryH) return false;
    if (U16(p + 12) != 1 || U16(p + 14) != 32 || U32(p + 16) != BI_RGB) return false;
    size_t colourBytes = size_t(w) * h * 4, maskStride = ((size_t(w) + 31) / 32) * 4;
    if (size - header < colourBytes || size - header - colourBytes < maskStride * h) return false;
    const uint8_t* colour = p + header;
    const uint8_t* mask = colour + colourBytes;
    out->width = w;
    out->height = h;
    out->argb.assign(size_t(w) * h, 0);
    bool alpha = false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = colour + size_t(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t v = U32(row + size_t(x) * 4);
            alpha |= (v >> 24) != 0;
            out->argb[size_t(y) * w + x] = v;
        }
    }
    if (!alpha)
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = mask + size_t(h - 1 - y) * maskStride;
            for (int x = 0; x < w; ++x) {
                bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
                uint32_t& px = out->argb[size_t(y) * w + x];
                px = clear ? 0 : (px | 0xFF000000u);
            }
        }
    return true;
}

struct Icon {
    std::vector<Image> images;
};

struct Store {
    std::mutex m;
    // A resource by its entry and its bytes: registering other bytes under
    // the same name makes another icon, never changes one handed out.
    std::map<std::tuple<HRSRC, const void*, DWORD>, HICON> shared;
    std::map<HICON, std::unique_ptr<Icon>> icons;
};
Store& TheStore() {
    static Store* s = new Store;  // icons outlive every window that shows them
    return *s;
}

}  // namespace

bool Decode(const void* data, size_t size, std::vector<Image>* images) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < kDirBytes || U16(p) != 0 || U16(p + 2) != 1) return false;
    size_t count = U16(p + 4);
    if (count == 0 || (size - kDirBytes) / kEntryBytes < count) return false;
    std::vector<Image> out(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = p + kDirBytes + i * kEntryBytes;
        size_t bytes = U32(e + 8), offset = U32(e + 12);
        if (offset > size || size - offset < bytes) return false;
        if (!DecodeImage(p + offset, bytes, e[0], e[1], &out[i])) return false;
    }
    *images = std::move(out);
    return true;
}

bool Images(HICON icon, std::vector<Image>* images) {
    Store& s = TheStore();
    std::lock_guard<std::mutex> lk(s.m);
    auto it = s.icons.find(icon);
    if (it == s.icons.end()) return false;
    *images = it->second->images;
    return true;
}

}  // namespace ce::icon

extern "C" HICON LoadIcon(HINSTANCE inst, LPCWSTR name) {
    // A null instance asks for the system's own icons, which this platform
    // does not have; it must not find the program's.
    if (!inst) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HRSRC r = FindResourceW(inst, name, RT_ICON);
    if (!r) return nullptr;
    const void* data = LockResource(LoadResource(inst, r));
    DWORD size = SizeofResource(inst, r);
    ce::icon::Store& s = ce::icon::TheStore();
    std::lock_guard<std::mutex> lk(s.m);
    auto key = std::make_tuple(r, data, size);
    if (auto it = s.shared.find(key); it != s.shared.end()) return it->second;
    auto icon = std::make_unique<ce::icon::Icon>();
    if (!ce::icon::Decode(data, size, &icon->images)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HICON h = reinterpret_cast<HICON>(icon.get());
    s.icons.emplace(h, std::move(icon));
    s.shared.emplace(key, h);
    return h;
}
