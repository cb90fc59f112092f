// The recogniser's checked entries on input it cannot trust: any ink against
// the maker's starter image, and the starter image with any bytes written
// over part of it. Neither may read or write outside what it was given.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "inkrec.h"

namespace {

const std::vector<uint8_t>& Starter() {
    static const std::vector<uint8_t> image = [] {
        std::ifstream f(INK_TEST_IMAGE, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }();
    return image;
}

void Recognise(const std::vector<uint8_t>& image, const int16_t* ink, uint32_t cells, uint16_t mask) {
    uint16_t size = FA_InitializeEx(image.data(), uint32_t(image.size()));
    if (size == 0) return;
    std::vector<uint8_t> work(size);
    FA_Result r{};
    FA_RecognizeEx(work.data(), uint32_t(work.size()), ink, cells, &r, mask);
    // The repeat of the last features on the same buffer.
    FA_RecognizeEx(work.data(), uint32_t(work.size()), ink, cells, &r, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t>& starter = Starter();
    if (starter.empty() || size < 4) return 0;
    if ((data[0] & 1) == 0) {
        // Ink: every cell as the caller's int16 array, any counts.
        std::vector<int16_t> ink((size - 4) / 2);
        if (!ink.empty()) std::memcpy(ink.data(), data + 4, ink.size() * 2);
        uint16_t mask = uint16_t(data[1] | data[2] << 8);
        Recognise(starter, ink.data(), uint32_t(ink.size()), mask ? mask : 0x33);
        return 0;
    }
    // Image: the fuzz bytes overwrite the starter image from an offset the
    // input picks (the header and section table are the first 512 bytes,
    // so low offsets are picked as often as the rest); the size may shrink.
    std::vector<uint8_t> image = starter;
    size_t at = (data[1] & 0x80) ? (size_t(data[1] & 0x7F) << 16 | size_t(data[2]) << 8 | data[3]) % image.size()
                                 : (size_t(data[2]) << 8 | data[3]) % 1024;
    for (size_t i = 4; i < size && at + i - 4 < image.size(); ++i) image[at + i - 4] = data[i];
    if (data[0] & 2) image.resize(at + (size - 4) < image.size() ? at + (size - 4) : image.size());
    static const int16_t kInk[] = {2, 2, 20, 120, 220, 120, 2, 120, 20, 120, 220};
    Recognise(image, kInk, sizeof kInk / sizeof kInk[0], 0x33);
    return 0;
}
