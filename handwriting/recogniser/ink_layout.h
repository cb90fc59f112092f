// Byte layout of the recognition data image and of the work buffer, and the
// choices the recogniser and the image maker must make the same way. Both
// include this header; nothing here may be defined a second time elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

namespace inkrec {

// ---- Image header (section 0), byte offsets ----
namespace hdr {
constexpr uint32_t kMode = 6;
constexpr uint32_t kFinePairs = 7;
constexpr uint32_t kWorkSizeAlt = 8;
constexpr uint32_t kWorkSize = 10;
constexpr uint32_t kCoarseCount = 18;
constexpr uint32_t kFlags = 19;
constexpr uint32_t kStageSizes = 20;  // 4 bytes
constexpr uint32_t kBudgets = 24;     // 4 x uint16 at 24, 26, 28, 30
constexpr uint32_t kCoarseWeightOff = 36;
constexpr uint32_t kNibbleOff = 38;
constexpr uint32_t kGroupOff = 40;
constexpr uint32_t kFineWeightOff = 42;
constexpr uint32_t kCoarseLookupOff = 44;
constexpr uint32_t kCodeTableOff = 46;
constexpr uint32_t kSelfTestOff = 48;
constexpr uint32_t kCoarseLookupSec = 52;
constexpr uint32_t kCodeTableSec = 53;
constexpr uint32_t kSelfTestSec = 54;
constexpr uint32_t kSelfTestSum = 55;
constexpr uint32_t kNibbleSec = 89;
constexpr uint32_t kGroupSec = 90;
constexpr uint32_t kFineWeightSec = 91;
constexpr uint32_t kSectionTable = 92;  // uint32
constexpr uint32_t kListStarts = 96;    // 16 x uint16
constexpr uint32_t kSectionsMinus1 = 209;
constexpr uint32_t kCoarseWeightSec = 221;
constexpr uint32_t kRunCap = 222;
constexpr uint32_t kFeatureLength = 224;
constexpr uint32_t kGroupCount = 226;
constexpr uint32_t kFineRowSec = 256;    // 64 bytes: first row of fine feature / pair i
constexpr uint32_t kFineRowPage = 320;   // 64 bytes
constexpr uint32_t kFineRow2Sec = 384;   // 64 bytes: second row of pair i (final distance)
constexpr uint32_t kFineRow2Page = 448;  // 64 bytes
constexpr uint32_t kSize = 512;          // the header is read up to here
// Header bytes no field uses; the maker puts the section table there when it
// fits (2 + 2 x sections bytes), so that an image reached without its size
// has its table inside the header.
constexpr uint32_t kFreeStart = 128;
constexpr uint32_t kFreeEnd = 209;
}  // namespace hdr

// Header flag bit 0: simple stroke-count range.
constexpr uint8_t kHdrSimpleRange = 0x01;

// ---- Work buffer, byte offsets ----
namespace wk {
constexpr uint32_t kSections = 0;
constexpr uint32_t kLastCall = 828;  // uint8 strokes, uint8 segments, uint16 mask
constexpr uint32_t kCoarse = 832;
constexpr uint32_t kNibbleCodes = 960;
constexpr uint32_t kXMap = 1024;
constexpr uint32_t kYMap = 2048;
constexpr uint32_t kGrid = 1024;     // 40 x 40 direction grid, then the index lists
constexpr uint32_t kGridArea = 4096; // 1024 ... 5119
constexpr uint32_t kHistogram = 1024;
constexpr uint32_t kCityBlock = 1536;
constexpr uint32_t kDistances = 2560;
constexpr uint32_t kPoints = 5120;
constexpr uint32_t kSums = 5888;
constexpr uint32_t kListAddr = 6400;
constexpr uint32_t kListLen = 6656;  // 16 x uint16 (see kListLengthsWide)
constexpr uint32_t kFeatures = 7168;
constexpr uint32_t kRunsFromEnd = 14;  // first run at size - 14, then downward
constexpr uint32_t kRoomReserve = 2570;
}  // namespace wk

constexpr int kGridSide = 40;
constexpr int kGridCells = kGridSide * kGridSide;
constexpr int kMaxStrokes = 64;
constexpr int kMaxSections = 206;   // section addresses must end below byte 828
constexpr int kMaxCoarse = 128;
constexpr int kMaxStage0 = 4;       // the city-block tables at 1536 hold four
constexpr int kMaxFinePairs = 64;
constexpr int kMaxFeatureLength = 1024;
constexpr int kLists = 16;
constexpr uint32_t kMaxTemplates = 128 * 256;  // 128 code-table blocks

// Direction-index list lengths are kept as uint16: a feature string of 1,024
// positions can put more than 255 of them into one list.
constexpr bool kListLengthsWide = true;

// Category bits of template groups. 0x3178: only for the exact stroke count;
// 0x8000: any stroke count; else the stroke-count range.
constexpr uint16_t kCatExact = 0x3178;
constexpr uint16_t kCatAnyStrokes = 0x8000;

// ---- Little-endian field access ----
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t GetS16(const uint8_t* p) { return int16_t(Get16(p)); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// ---- Model choices shared by the maker and the recogniser's tests ----
// The nibble level of a coarse value (0 ... 127) and the value a level stands
// for. Coarse sums of this image's projections are never negative, so values
// lie in 64 ... 127; levels cover 60 ... 127 in steps of 4.
constexpr int kLevelOrigin = 60;
constexpr int kLevelStep = 4;
inline int CoarseLevel(int v) {
  int l = (v - kLevelOrigin) / kLevelStep;
  return l < 0 ? 0 : (l > 15 ? 15 : l);
}
inline int LevelBase(int l) { return kLevelOrigin + kLevelStep * l; }

}  // namespace inkrec
