// The 80-byte place record every search returns (also a record of user data
// files, so its layout is fixed: no padding, little-endian on disk).
#pragma once

#include <cstdint>

#ifndef CE_PLACE_RECORD_DEFINED
#define CE_PLACE_RECORD_DEFINED
struct PlaceRecord {
    int32_t kind;
    int16_t cell;
    int16_t item;
    char name[60];
    int32_t x;
    int32_t y;
    int16_t town;
    uint8_t reserved[2];
};
static_assert(sizeof(PlaceRecord) == 80, "PlaceRecord is a file record of 80 bytes");
#endif
