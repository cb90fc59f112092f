// The two exports and their command block. Both fill the one static request
// block and run the command dispatcher; no other state lives in the library
// beyond the checked view of the bound image.
#include <cstring>

#include "ink_engine.h"
#include "inkrec.h"

namespace {

using namespace inkrec;

enum Command : uint8_t { kCmdWorkSize = 2, kCmdBind = 3, kCmdRecognise = 4 };

struct FA_Request {
  uint8_t command;
  uint8_t flags;
  uint16_t mask;
  const uint8_t* image;
  uint8_t* work;
  const void* userTemplates;
  const int16_t* ink;
  FA_Result* result;
  uint16_t maxCandidates;
  uint16_t workSize;
  uint16_t bestUserDistance;
  uint16_t bestUserTemplate;
  void* progress;
  // Sizes of the buffers the call was given; the checked entries set them.
  uint32_t workBytes;
  uint32_t inkCells;
};

FA_Request g_request;
Model g_model;
bool g_bound = false;
const uint8_t* g_featuresWork = nullptr;  // work buffer holding the last features
int g_lastError = FA_OK;

uint16_t Fail(int error) {
  g_lastError = error;
  return 0;
}

// Command 2: the work size the image declares.
uint16_t RunWorkSize(uint32_t imageSize) {
  const uint8_t* img = g_request.image;
  int err = ParseModel(img, imageSize, &g_model);
  if (err != FA_OK) return Fail(err);
  g_request.workSize =
      (g_request.flags & 1) ? Get16(img + hdr::kWorkSizeAlt) : Get16(img + hdr::kWorkSize);
  g_bound = true;
  g_lastError = FA_OK;
  return g_request.workSize;
}

// Command 3: the section addresses (as offsets into the image) at the start
// of the work buffer.
void RunBind() {
  uint8_t* w = g_request.work;
  Put32(w + wk::kSections, 0);
  for (int s = 0; s < g_model.sections; ++s) Put32(w + wk::kSections + 4 + 4 * s, g_model.sectionOff[s]);
}

// Command 4: recognise.
uint16_t RunRecognise() {
  uint8_t* w = g_request.work;
  const uint32_t size = g_request.workBytes;
  FA_Result* result = g_request.result;
  result->count = 0;
  int strokes, segments;
  uint16_t mask = g_request.mask;
  if (mask == 2) {
    if (g_featuresWork != w) return Fail(FA_ERR_NO_FEATURES);
    strokes = w[wk::kLastCall];
    segments = w[wk::kLastCall + 1];
  } else {
    g_featuresWork = nullptr;
    int err = ReadInk(w, size, g_request.ink, g_request.inkCells, &strokes);
    if (err != FA_OK) return Fail(err);
    err = NormaliseAndDraw(w, strokes, &segments);
    if (err != FA_OK) return Fail(err);
    ExtractFeatures(w, strokes, g_model);
    w[wk::kLastCall] = uint8_t(strokes);
    w[wk::kLastCall + 1] = uint8_t(segments > 255 ? 255 : segments);
    Put16(w + wk::kLastCall + 2, mask);
    ComputeCoarse(w, g_model);
    g_featuresWork = w;
  }
  int err = Classify(w, size, g_model, strokes, segments, mask, result, g_request.maxCandidates);
  if (err != FA_OK) return Fail(err);
  g_lastError = FA_OK;
  return result->count;
}

void Unbind() {
  std::memset(&g_request, 0, sizeof g_request);
  g_bound = false;
  g_featuresWork = nullptr;
}

uint16_t Initialize(const void* image, uint32_t imageSize) {
  // A null image answers 0 and changes nothing: the image bound before stays
  // bound, so a caller that retries with nothing does not lose it.
  if (!image) return Fail(FA_ERR_NULL_IMAGE);
  Unbind();
  g_request.image = static_cast<const uint8_t*>(image);
  g_request.command = kCmdWorkSize;
  return RunWorkSize(imageSize);
}

}  // namespace

extern "C" {

CE_API uint16_t FA_Initialize(const void* image) {
  if (!image) return Initialize(nullptr, 0);
  uint32_t size = DeclaredImageSize(static_cast<const uint8_t*>(image));
  if (size == 0) {
    Unbind();
    return Fail(FA_ERR_SECTIONS);
  }
  return Initialize(image, size);
}

CE_API uint16_t FA_InitializeEx(const void* image, uint32_t imageSize) {
  return Initialize(image, imageSize);
}

CE_API uint16_t FA_RecognizeEx(void* work, uint32_t workSize, const int16_t* ink, uint32_t inkCells,
                               FA_Result* result, uint16_t mask) {
  if (!work) return Fail(FA_ERR_ARGUMENT);
  if (!g_bound) return Fail(FA_ERR_NOT_INITIALISED);
  if (workSize < g_request.workSize || workSize < g_model.workSize) return Fail(FA_ERR_WORK_SMALL);
  g_request.work = static_cast<uint8_t*>(work);
  g_request.workBytes = g_request.workSize;
  g_request.command = kCmdBind;
  RunBind();
  if (!ink || inkCells == 0 || ink[0] == 0 || !result || mask == 0) return Fail(FA_ERR_ARGUMENT);
  g_request.command = kCmdRecognise;
  g_request.ink = ink;
  g_request.inkCells = inkCells;
  g_request.result = result;
  g_request.maxCandidates = FA_MAX_CANDIDATES;
  g_request.mask = mask;
  return RunRecognise();
}

CE_API uint16_t FA_Recognize(void* work, const int16_t* ink, FA_Result* result, uint16_t mask) {
  // The caller allocated the size FA_Initialize reported; the ink's extent is
  // its own counts.
  return FA_RecognizeEx(work, g_request.workSize, ink, 0xFFFFFFFFu, result, mask);
}

CE_API int FA_LastError(void) { return g_lastError; }

}  // extern "C"
