// The recogniser's pipeline: ink reading, normalisation and the direction
// grid, the direction features, the coarse vector and the classification.
// Every stage works in the caller's work buffer at the fixed offsets of
// ink_layout.h. The image maker links the same code, so templates are made by
// exactly the front end that later reads the pen.
#pragma once

#include <cstdint>

#include "ink_layout.h"
#include "inkrec.h"

namespace inkrec {

// A checked view of a data image: pointers to its tables and the header
// values the pipeline uses. ParseModel fills it from an image; the maker fills
// the front-end part (mode, feature length, lists, coarse tables) itself.
struct Model {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  uint8_t mode = 'P';
  uint8_t finePairs = 0;
  uint8_t coarseCount = 0;
  uint8_t flags = 0;
  uint8_t stage[4] = {};
  uint16_t budget[4] = {};
  uint16_t workSize = 0;
  uint16_t runCap = 2048;
  uint16_t featureLength = kMaxFeatureLength;
  uint16_t groupCount = 0;
  uint16_t listStart[kLists] = {};
  uint16_t listRoom[kLists] = {};  // entries
  const uint8_t* coarseWeights = nullptr;         // 16 x 256 int16
  const uint8_t* coarseRow[kMaxCoarse] = {};      // feature-length bytes each
  const uint8_t* nibble = nullptr;                // 128 bytes per pair
  const uint8_t* groups = nullptr;                // 8 bytes each
  const uint8_t* fineWeights = nullptr;           // W[256] uint16, then 32 bytes per pair
  const uint8_t* rowA[kMaxFinePairs] = {};        // one byte per template
  const uint8_t* rowB[kMaxFinePairs] = {};
  const uint8_t* codeBlock[128] = {};             // 256 int16 codes each
  uint32_t templates = 0;
  uint16_t sections = 0;
  uint32_t sectionOff[kMaxSections] = {};
  uint32_t sectionLen[kMaxSections] = {};
};

// Checks an image of `size` bytes and fills `m`; returns an FA_Error.
int ParseModel(const uint8_t* image, uint32_t size, Model* m);
// The total size an image declares through its section table (0 when the
// header itself is unusable or the table does not lie inside it). Reads only
// the 512 header bytes.
uint32_t DeclaredImageSize(const uint8_t* image);
// List rooms from the list starts (ascending, even, inside the grid area);
// false when the starts do not fit.
bool ComputeListRooms(const uint16_t start[kLists], uint16_t room[kLists]);

// Reads the ink (int16 cells, at most `cells` of them) into the point list;
// returns FA_OK and the kept stroke count.
int ReadInk(uint8_t* work, uint32_t workSize, const int16_t* ink, uint32_t cells, int* strokes);
// Normalises the point list and draws the direction grid; returns FA_OK or
// FA_ERR_TAP, and the segment count.
int NormaliseAndDraw(uint8_t* work, int strokes, int* segments);
// Pen-up links, the scans and the direction-index lists.
void ExtractFeatures(uint8_t* work, int strokes, const Model& m);
// Coarse sums, coarse vector and nibble codes.
void ComputeCoarse(uint8_t* work, const Model& m);
// Group selection and the fine match; fills result (codes mapped, duplicates
// removed) and returns FA_OK or FA_ERR_NO_GROUP.
int Classify(uint8_t* work, uint32_t workSize, const Model& m, int strokes, int segments,
             uint16_t mask, FA_Result* result, int maxCandidates);

// Direction drawing of one segment, shared by pen-down strokes and pen-up
// links; returns the segment's direction mask (0 when nothing was drawn).
uint16_t DrawSegment(uint8_t* grid, int x0, int y0, int x1, int y1, bool endsStroke, bool penUp);

}  // namespace inkrec
