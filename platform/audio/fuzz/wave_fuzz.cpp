// Wave files from the card may be cut or damaged: parsing never reads past
// the bytes given, and what it keeps is whole frames of a sane format.
#include <cstdint>
#include <cstdlib>

#include "audio/ce_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ce::audio::Wave w;
    if (!ce::audio::ParseWave(data, size, w)) return 0;
    size_t frame = static_cast<size_t>(w.channels) * (w.bits / 8);
    if (frame == 0 || w.data.size() % frame != 0 || w.data.size() > size) abort();
    return 0;
}
