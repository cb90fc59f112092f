// The bitmaps embedded in Skinpack.dll: one blob of device-independent
// bitmaps and the index the artwork maker writes for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skinpack {

struct SkinEntry {
    const char16_t* name;
    uint32_t offset;  // into the blob
    uint32_t size;
};

extern const SkinEntry kSkinEntries[];
extern const size_t kSkinEntryCount;

}  // namespace skinpack

// The blob itself, put into the library by the assembler.
extern "C" const unsigned char skinpack_blob[] __attribute__((visibility("hidden")));
extern "C" const unsigned char skinpack_blob_end[] __attribute__((visibility("hidden")));
