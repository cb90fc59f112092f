// The junctions of the demo freeways that have a close-up picture: the map
// maker names them in the road-branch table, the artwork maker draws each
// into "BunkiData/<name>.mpq". One list, so the two always agree.
#pragma once

namespace mapmaker {

struct JunctionPicture {
    const char* name;   // the interchange's facility name; the picture's file name
    int exits;          // 1: one exit to the right, 2: a fork
    const char* left;   // sign texts
    const char* right;
};

inline constexpr JunctionPicture kJunctionPictures[] = {
    {"五股交流道", 1, "國道1號", "五股"},
    {"汐止系統交流道", 2, "國道3號", "國道1號"},
    {"圓山交流道", 1, "國道1號", "圓山"},
    {"林口交流道", 1, "國道1號", "林口"},
    {"台中交流道", 1, "國道1號", "台中"},
    {"新竹交流道", 1, "國道1號", "新竹"},
};

}  // namespace mapmaker
