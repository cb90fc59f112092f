// Any bytes as a splash bitmap file and as a junction picture: a layout the
// checks accept must lie wholly inside the bytes, and reading all of it must
// stay there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dib_file.h"

namespace {

void Touch(const uint8_t* data, size_t size, const navbitmap::DibLayout& l) {
    if (l.infoOffset > size || l.infoBytes > size - l.infoOffset || l.bitsOffset > size ||
        l.imageSize > size - l.bitsOffset || l.width <= 0 || l.width > navbitmap::kMaxSide ||
        l.height == 0 || l.height > navbitmap::kMaxSide || l.height < -navbitmap::kMaxSide)
        std::abort();
    std::vector<uint8_t> copy(l.infoBytes + l.imageSize);
    if (l.infoBytes) std::memcpy(copy.data(), data + l.infoOffset, l.infoBytes);
    if (l.imageSize) std::memcpy(copy.data() + l.infoBytes, data + l.bitsOffset, l.imageSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    navbitmap::DibLayout l;
    if (navbitmap::ParseBitmapFile(data, size, l)) Touch(data, size, l);
    // A junction picture: the packed file behind a text header whose length
    // the reader knows; here the first byte picks it.
    size_t skip = size ? data[0] % 64 : 0;
    navbitmap::DibLayout p;
    if (navbitmap::ParsePackedBitmap(data, size, skip, p)) Touch(data, size, p);
    return 0;
}
