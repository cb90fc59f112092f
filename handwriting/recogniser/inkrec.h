// Public interface of the handwriting recogniser library Inkrec.dll.
//
// The library works only in memory its caller hands it: the recognition data
// image (read whole by the caller and kept unchanged while the library is in
// use) and a work buffer of the size FA_Initialize reports. One static request
// block lives inside the library, so calls must not overlap.
#pragma once

#include <cstdint>

#include "base/ce_types.h"

extern "C" {

struct FA_Candidate {
  int16_t code;       // UTF-16 code unit of the character
  uint16_t distance;  // smaller is better
};

enum { FA_MAX_CANDIDATES = 10 };

struct FA_Result {
  uint16_t count;
  FA_Candidate candidates[FA_MAX_CANDIDATES];
};
static_assert(sizeof(FA_Candidate) == 4);
static_assert(sizeof(FA_Result) == 2 + 4 * FA_MAX_CANDIDATES);

// Why the last FA_* call gave 0 (FA_LastError).
enum FA_Error {
  FA_OK = 0,
  FA_ERR_NULL_IMAGE = 1,      // no image given
  FA_ERR_IMAGE_SHORT = 2,     // image smaller than its header or its sections
  FA_ERR_SECTIONS = 3,        // section count or section length table out of range
  FA_ERR_HEADER = 4,          // a header field out of its range
  FA_ERR_TABLE = 5,           // a table or template row lies outside its section
  FA_ERR_WORK_SIZE = 6,       // declared work size does not cover the work areas
  FA_ERR_NOT_INITIALISED = 7, // FA_Recognize without a bound image
  FA_ERR_WORK_SMALL = 8,      // work buffer smaller than the image asks for
  FA_ERR_BAD_INK = 9,         // negative or out-of-buffer stroke or point count
  FA_ERR_INK_TOO_LONG = 10,   // more points than the work buffer holds
  FA_ERR_NO_STROKE = 11,      // no usable stroke
  FA_ERR_TAP = 12,            // a single tap
  FA_ERR_NO_GROUP = 13,       // no template group passes the filter
  FA_ERR_NO_FEATURES = 14,    // mask 2 with no earlier recognition to repeat
  FA_ERR_ARGUMENT = 15,       // null work buffer, ink, result or mask 0
};

// Binds the image and returns the work size it declares, 0 on failure. The
// image's extent is taken from its own section table, which must then lie
// inside the 512-byte header (FA_InitializeEx takes it anywhere in the image).
CE_API uint16_t FA_Initialize(const void* image);
// As FA_Initialize, checking every offset against the real image size.
CE_API uint16_t FA_InitializeEx(const void* image, uint32_t imageSize);

// Recognises one character; returns the number of candidates in result.
// mask is the category mask (0x33 from the pad; 2 repeats the last features).
CE_API uint16_t FA_Recognize(void* work, const int16_t* ink, FA_Result* result, uint16_t mask);
// As FA_Recognize, with the real sizes of the work buffer (bytes) and of the
// ink (int16 cells), so that neither is read or written beyond its end.
CE_API uint16_t FA_RecognizeEx(void* work, uint32_t workSize, const int16_t* ink, uint32_t inkCells,
                               FA_Result* result, uint16_t mask);

CE_API int FA_LastError(void);

}  // extern "C"
