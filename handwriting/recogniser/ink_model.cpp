// Checking a recognition data image before any of it is used: every table,
// row and section must lie inside the image, and the work size it declares
// must cover the work areas its tables need.
#include "ink_engine.h"

namespace inkrec {

uint32_t DeclaredImageSize(const uint8_t* img) {
  // Without the real size only the image's own word can be taken, and each
  // claim is read only where an earlier one vouches for it: the 512 header
  // bytes (all a caller must hand over), the section table inside them,
  // section 0's length covering the header, then the sum of all sections,
  // against which ParseModel checks everything else.
  uint32_t n = img[hdr::kSectionsMinus1] + 1u;
  if (n > kMaxSections) return 0;
  uint32_t table = Get32(img + hdr::kSectionTable);
  if (table > hdr::kSize || table + 2 + 2 * n > hdr::kSize) return 0;
  if (Get16(img + table + 2) < hdr::kSize) return 0;
  uint32_t total = 0;
  for (uint32_t s = 0; s < n; ++s) total += Get16(img + table + 2 + 2 * s);
  return total;
}

bool ComputeListRooms(const uint16_t start[kLists], uint16_t room[kLists]) {
  for (int v = 0; v < kLists; ++v) {
    if (start[v] & 1) return false;
    if (start[v] >= wk::kGridArea) return false;
    if (v > 0 && start[v] <= start[v - 1]) return false;
    uint32_t end = v + 1 < kLists ? start[v + 1] : wk::kGridArea;
    if (end > wk::kGridArea) end = wk::kGridArea;
    room[v] = uint16_t(end > start[v] ? (end - start[v]) / 2 : 0);
  }
  return true;
}

int ParseModel(const uint8_t* img, uint32_t size, Model* out) {
  if (!img) return FA_ERR_NULL_IMAGE;
  if (size < hdr::kSize) return FA_ERR_IMAGE_SHORT;
  Model m;
  m.base = img;
  m.size = size;

  // Sections.
  int n = img[hdr::kSectionsMinus1] + 1;
  if (n > kMaxSections) return FA_ERR_SECTIONS;
  uint32_t table = Get32(img + hdr::kSectionTable);
  if (uint64_t(table) + 2 + 2ull * n > size) return FA_ERR_SECTIONS;
  uint32_t off = 0;
  for (int s = 0; s < n; ++s) {
    uint32_t len = Get16(img + table + 2 + 2 * s);
    if (uint64_t(off) + len > size) return FA_ERR_IMAGE_SHORT;
    m.sectionOff[s] = off;
    m.sectionLen[s] = len;
    off += len;
  }
  if (m.sectionLen[0] < hdr::kSize) return FA_ERR_SECTIONS;
  m.sections = uint16_t(n);

  // Header values.
  m.mode = img[hdr::kMode];
  m.finePairs = img[hdr::kFinePairs];
  m.workSize = Get16(img + hdr::kWorkSize);
  m.coarseCount = img[hdr::kCoarseCount];
  m.flags = img[hdr::kFlags];
  for (int i = 0; i < 4; ++i) {
    m.stage[i] = img[hdr::kStageSizes + i];
    m.budget[i] = Get16(img + hdr::kBudgets + 2 * i);
  }
  m.runCap = Get16(img + hdr::kRunCap);
  if (m.runCap == 0) m.runCap = 2048;
  m.featureLength = Get16(img + hdr::kFeatureLength);
  m.groupCount = Get16(img + hdr::kGroupCount);
  for (int v = 0; v < kLists; ++v) m.listStart[v] = Get16(img + hdr::kListStarts + 2 * v);

  const int pairs = m.coarseCount / 2;
  if (m.coarseCount < 2 || m.coarseCount > kMaxCoarse || (m.coarseCount & 1)) return FA_ERR_HEADER;
  if (m.finePairs > pairs) return FA_ERR_HEADER;
  if (m.stage[0] < 1 || m.stage[0] > kMaxStage0) return FA_ERR_HEADER;
  if (m.stage[0] + m.stage[1] + m.stage[2] + m.stage[3] > pairs) return FA_ERR_HEADER;
  for (int i = 0; i < 4; ++i)
    if (m.budget[i] == 0) return FA_ERR_HEADER;
  if (m.featureLength < 1 || m.featureLength > kMaxFeatureLength) return FA_ERR_HEADER;
  if (m.groupCount == 0) return FA_ERR_HEADER;
  if (!ComputeListRooms(m.listStart, m.listRoom)) return FA_ERR_HEADER;

  // A table of `bytes` at `offset` of section `sec`.
  auto at = [&](int sec, uint32_t offset, uint32_t bytes) -> const uint8_t* {
    if (sec >= n || uint64_t(offset) + bytes > m.sectionLen[sec]) return nullptr;
    return img + m.sectionOff[sec] + offset;
  };
  auto page = [&](int sec, int pg, uint32_t bytes) { return at(sec, 256u * pg, bytes); };

  m.coarseWeights = at(img[hdr::kCoarseWeightSec], Get16(img + hdr::kCoarseWeightOff), 16 * 256 * 2);
  const uint8_t* lookup = at(img[hdr::kCoarseLookupSec], Get16(img + hdr::kCoarseLookupOff), 256);
  m.nibble = at(img[hdr::kNibbleSec], Get16(img + hdr::kNibbleOff), 128u * pairs);
  m.groups = at(img[hdr::kGroupSec], Get16(img + hdr::kGroupOff), 8u * m.groupCount);
  m.fineWeights = at(img[hdr::kFineWeightSec], Get16(img + hdr::kFineWeightOff), 512 + 32u * pairs);
  const uint8_t* codeTable = at(img[hdr::kCodeTableSec], Get16(img + hdr::kCodeTableOff), 256);
  if (!m.coarseWeights || !lookup || !m.nibble || !m.groups || !m.fineWeights || !codeTable)
    return FA_ERR_TABLE;
  for (int j = 0; j < m.coarseCount; ++j) {
    m.coarseRow[j] = page(lookup[j], lookup[128 + j], m.featureLength);
    if (!m.coarseRow[j]) return FA_ERR_TABLE;
  }

  uint32_t templates = 0;
  for (int g = 0; g < m.groupCount; ++g) {
    const uint8_t* gp = m.groups + 8 * g;
    int first = GetS16(gp + 2);
    if (first < 0) return FA_ERR_TABLE;
    uint32_t end = uint32_t(first) + gp[4];
    if (end > kMaxTemplates) return FA_ERR_TABLE;
    if (end > templates) templates = end;
  }
  if (templates == 0) return FA_ERR_TABLE;
  m.templates = templates;
  for (int i = 0; i < pairs; ++i) {
    m.rowA[i] = page(img[hdr::kFineRowSec + i], img[hdr::kFineRowPage + i], templates);
    if (!m.rowA[i]) return FA_ERR_TABLE;
    if (i < m.finePairs) {
      m.rowB[i] = page(img[hdr::kFineRow2Sec + i], img[hdr::kFineRow2Page + i], templates);
      if (!m.rowB[i]) return FA_ERR_TABLE;
    }
  }
  for (uint32_t b = 0; b * 256 < templates; ++b) {
    uint32_t entries = templates - b * 256 > 256 ? 256 : templates - b * 256;
    m.codeBlock[b] = page(codeTable[b], codeTable[128 + b], 2 * entries);
    if (!m.codeBlock[b]) return FA_ERR_TABLE;
  }

  // Work areas: the feature string, the point list, and the template room
  // between the distance area and the runs (each group can open one run).
  if (m.workSize < wk::kFeatures + m.featureLength) return FA_ERR_WORK_SIZE;
  int64_t room = int64_t(m.workSize) - wk::kRoomReserve - 4 * int64_t(m.groupCount);
  int64_t capacity = room > 0 ? (room - 1) / 3 : 0;
  if (capacity < 128 || capacity < 2 * int64_t(m.budget[0]) + 2) return FA_ERR_WORK_SIZE;
  // The runs must stay above the fixed areas.
  if (int64_t(m.workSize) - wk::kRunsFromEnd - 4 * int64_t(m.groupCount) < wk::kFeatures + m.featureLength)
    return FA_ERR_WORK_SIZE;

  *out = m;
  return FA_OK;
}

}  // namespace inkrec
