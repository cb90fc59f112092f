// Classification: the direction features are projected onto the coarse
// vector, template groups are chosen by category, stroke count and shape
// class, a staged 8-bit city-block match prunes the templates, and the
// survivors are ranked by a 16-bit distance on the coarse vector.
#include <cstdlib>
#include <cstring>

#include "ink_engine.h"

namespace inkrec {
namespace {

inline int CityBlock(uint8_t t, uint8_t c) {
  // The template byte holds its levels nibble-swapped against the ink's code.
  return std::abs((t >> 4) - (c & 0x0F)) + std::abs((t & 0x0F) - (c >> 4));
}

struct Kept {
  uint8_t* dist;
  uint8_t* num;  // int16 template numbers, little-endian
  int count;
};

inline int NumAt(const Kept& k, int i) { return GetS16(k.num + 2 * i); }

// Keeps at most `budget` templates, lowest distances first, in their order.
// The histogram threshold alone can keep none when many templates tie at the
// lowest distance; ties at the threshold then fill the budget in order.
void Threshold(uint8_t* work, Kept& k, int budget) {
  if (k.count <= budget) return;
  uint8_t* hist = work + wk::kHistogram;  // 256 x uint16
  uint16_t h[256];
  std::memset(h, 0, sizeof h);
  for (int i = 0; i < k.count; ++i) ++h[k.dist[i]];
  int sum = 0, threshold = 256;
  for (int v = 0; v < 256; ++v) {
    if (sum + h[v] > budget) {
      threshold = v;
      break;
    }
    sum += h[v];
  }
  for (int v = 0; v < 256; ++v) Put16(hist + 2 * v, h[v]);
  int ties = budget - sum;
  int out = 0;
  for (int i = 0; i < k.count; ++i) {
    int d = k.dist[i];
    if (d < threshold || (d == threshold && ties-- > 0)) {
      k.dist[out] = k.dist[i];
      std::memcpy(k.num + 2 * out, k.num + 2 * i, 2);
      ++out;
    }
  }
  k.count = out;
}

bool GroupPasses(const uint8_t* g, uint16_t mask, int shape, int strokes, int lowest, int highest) {
  uint16_t bits = Get16(g);
  if (!(bits & mask)) return false;
  if (shape < g[6] || shape > g[7]) return false;
  int count = g[5];
  if (bits & kCatExact) return count == strokes;
  if (bits & kCatAnyStrokes) return true;
  return count >= lowest && count <= highest;
}

}  // namespace

void ComputeCoarse(uint8_t* work, const Model& m) {
  uint16_t lengths[kLists];
  for (int v = 0; v < kLists; ++v) lengths[v] = Get16(work + wk::kListLen + 2 * v);
  for (int j = 0; j < m.coarseCount; ++j) {
    int32_t sum = 0;
    const uint8_t* row = m.coarseRow[j];
    for (int v = 0; v < kLists; ++v) {
      if (lengths[v] == 0) continue;
      const uint8_t* weights = m.coarseWeights + 512 * v;
      const uint8_t* list = work + wk::kGrid + m.listStart[v];
      uint16_t acc = 0;  // added in 16 bits
      for (int e = 0; e < lengths[v]; ++e) {
        int pos = Get16(list + 2 * e);
        acc = uint16_t(acc + Get16(weights + 2 * row[pos]));
      }
      sum += int16_t(acc);
    }
    Put32(work + wk::kSums + 4 * j, uint32_t(sum));
    int value = int16_t(sum >> 7) + 64;
    work[wk::kCoarse + j] = uint8_t(value < 0 ? 0 : (value > 127 ? 127 : value));
  }
  for (int i = 0; i < m.coarseCount / 2; ++i) {
    const uint8_t* t = m.nibble + 128 * i;
    work[wk::kNibbleCodes + i] =
        uint8_t((t[work[wk::kCoarse + 2 * i]] & 0xF0) | (t[work[wk::kCoarse + 2 * i + 1]] & 0x0F));
  }
}

int Classify(uint8_t* work, uint32_t workSize, const Model& m, int strokes, int segments,
             uint16_t mask, FA_Result* result, int maxCandidates) {
  result->count = 0;
  const uint8_t* codes = work + wk::kNibbleCodes;
  const uint8_t* values = work + wk::kCoarse;
  const int shape = codes[0] >> 4;
  const int s = strokes, g = segments;
  int lowest, highest;
  if (m.flags & kHdrSimpleRange) {
    lowest = s - 1;
    highest = g + 1;
  } else {
    int q = (g >> 2) + (g >> 3);
    lowest = s < q ? q - 1 : s - 1;
    int h = s < (g >> 3) ? g - (g >> 2) - 2 : (s < (g >> 2) ? g - (g >> 2) - 1 : g - (g >> 2));
    highest = (h > s ? h : s) + 2;
  }

  // Runs of consecutive passing groups, stored from the end of the work buffer down.
  const int cap = m.runCap;
  int runs = 0;
  uint32_t total = 0;
  for (int i = 0; i < m.groupCount;) {
    const uint8_t* gp = m.groups + 8 * i;
    if (!GroupPasses(gp, mask, shape, s, lowest, highest)) {
      ++i;
      continue;
    }
    int first = GetS16(gp + 2), count = gp[4];
    ++i;
    while (i < m.groupCount) {
      const uint8_t* np = m.groups + 8 * i;
      if (!GroupPasses(np, mask, shape, s, lowest, highest) || GetS16(np + 2) != first + count ||
          count + np[4] > cap)
        break;
      count += np[4];
      ++i;
    }
    if (count == 0) continue;
    uint8_t* rp = work + workSize - wk::kRunsFromEnd - 4 * runs;
    Put16(rp, uint16_t(first));
    Put16(rp + 2, uint16_t(count));
    ++runs;
    total += uint32_t(count);
  }
  if (runs == 0) return FA_ERR_NO_GROUP;

  // The room between the distance area and the runs: one distance byte and
  // one template number per template in play.
  const uint32_t room = workSize - wk::kRoomReserve - 4u * uint32_t(runs);
  const int capacity = int((room - 1) / 3);
  Kept k{work + wk::kDistances, work + wk::kDistances + ((capacity + 1) & ~1), 0};

  const int stage0 = m.stage[0];
  uint8_t* tables = work + wk::kCityBlock;
  for (int f = 0; f < stage0; ++f)
    for (int t = 0; t < 256; ++t) tables[256 * f + t] = uint8_t(CityBlock(uint8_t(t), codes[f]));

  for (int r = 0; r < runs; ++r) {
    const uint8_t* rp = work + workSize - wk::kRunsFromEnd - 4 * r;
    int first = GetS16(rp), count = Get16(rp + 2);
    for (int t = first; t < first + count; ++t) {
      if (k.count == capacity) Threshold(work, k, m.budget[0]);
      int d = 0;
      for (int f = 0; f < stage0; ++f) d += tables[256 * f + m.rowA[f][t]];
      k.dist[k.count] = uint8_t(d > 255 ? 255 : d);
      Put16(k.num + 2 * k.count, uint16_t(t));
      ++k.count;
    }
  }
  Threshold(work, k, m.budget[0]);

  int feature = stage0;
  for (int st = 1; st < 4; ++st) {
    int n = m.stage[st];
    for (int i = 0; i < k.count; ++i) {
      int t = NumAt(k, i);
      int d = k.dist[i];
      for (int f = feature; f < feature + n; ++f) d += CityBlock(m.rowA[f][t], codes[f]);
      if (d > 255) d = 255;  // saturate: a wrapped sum would look like a near match
      if (st == 2) d >>= 1;
      k.dist[i] = uint8_t(d);
    }
    feature += n;
    Threshold(work, k, m.budget[st]);
  }

  // Final distance and the stable top N.
  const uint8_t* fw = m.fineWeights;
  auto W = [&](int diff) { return Get16(fw + 2 * (diff > 255 ? 255 : diff)); };
  FA_Candidate* out = result->candidates;
  int n = 0;
  const int pairs = m.coarseCount / 2;
  for (int i = 0; i < k.count; ++i) {
    int t = NumAt(k, i);
    uint32_t dist = 0;
    for (int p = 0; p < pairs; ++p) {
      const uint8_t* baseLow = fw + 512 + 32 * p;
      const uint8_t* baseHigh = baseLow + 16;
      uint8_t a = m.rowA[p][t];
      if (p < m.finePairs) {
        uint8_t b = m.rowB[p][t];
        int hv = baseLow[a & 0x0F] + (b & 0x0F), lv = baseHigh[a >> 4] + (b >> 4);
        dist += W(std::abs(hv - values[2 * p])) + W(std::abs(lv - values[2 * p + 1]));
      } else {
        uint8_t c = codes[p];
        dist += W(std::abs(baseLow[a & 0x0F] - baseLow[c >> 4])) +
                W(std::abs(baseHigh[a >> 4] - baseHigh[c & 0x0F]));
      }
    }
    uint16_t d16 = uint16_t(dist > 0xFFFF ? 0xFFFF : dist);
    if (n == maxCandidates && d16 >= out[n - 1].distance) continue;
    int at = n < maxCandidates ? n : maxCandidates - 1;
    while (at > 0 && out[at - 1].distance > d16) {
      if (at < maxCandidates) out[at] = out[at - 1];
      --at;
    }
    out[at] = {int16_t(t), d16};
    if (n < maxCandidates) ++n;
  }

  // Template numbers become character codes; a code is kept once, best first.
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    int t = uint16_t(out[i].code);
    int16_t code = GetS16(m.codeBlock[t >> 8] + 2 * (t & 0xFF));
    bool dup = false;
    for (int j = 0; j < kept; ++j)
      if (out[j].code == code) dup = true;
    if (dup) continue;
    out[kept++] = {code, out[i].distance};
  }
  result->count = uint16_t(kept);
  return FA_OK;
}

}  // namespace inkrec
