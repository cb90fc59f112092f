// Front end of the recogniser: the pen's ink becomes a point list, each axis
// is mapped onto 40 cells around the ink's centre of mass, the strokes are
// drawn as direction codes into a 40 x 40 grid, and peripheral direction
// features are read from that grid.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ink_engine.h"

namespace inkrec {
namespace {

constexpr int16_t kMarkX = -1;

struct StrokeSpan {
  int first;  // index of the first point in the cell list
  int count;  // points
};

// Finds the strokes of the cell list (byte pairs, markers 0xFF).
int CellStrokes(const uint8_t* cells, StrokeSpan* spans) {
  int n = 0, i = 0, start = 0;
  for (;;) {
    if (cells[2 * i] == 0xFF) {
      if (n < kMaxStrokes) spans[n++] = {start, i - start};
      if (cells[2 * i + 1] == 0xFF) break;
      start = i + 1;
    }
    ++i;
  }
  return n;
}

// Linear map of positions s..e onto cells p..q. A single position (r = 0)
// takes the cell next to the centre: 19 below it, 20 above it.
void MapRange(uint8_t* map, int s, int e, int p, int q, int single) {
  if (e < s) return;
  if (s < 0) s = 0;
  if (e > 1023) e = 1023;
  if (e < s) return;
  int r = e - s;
  if (r == 0) {
    map[s] = uint8_t(single);
    return;
  }
  for (int k = 0; k <= r; ++k) map[s + k] = uint8_t(p + (2 * k * (q - p) + r) / (2 * r));
}

void MapAxis(uint8_t* map, int a, int b, int c, int m) {
  std::memset(map, 0, 1024);
  if (a == b) {
    map[a] = 19;
    return;
  }
  MapRange(map, a - m < 0 ? 0 : a - m, c - 1, 0, 19, 19);
  MapRange(map, c, b + m > 1023 ? 1023 : b + m, 20, 39, 20);
}

// Whether a stroke of more than one is kept in its drawn order. The running
// values start from the swapped first coordinates (highest x from y0, lowest
// y from x0); the templates were made with the same rule, so it stays.
bool KeepOrder(const uint8_t* pts, int count) {
  int lowX = pts[0], highX = pts[1], lowY = pts[0], highY = pts[1];
  bool right = false, down = false;
  for (int i = 0; i < count; ++i) {
    int x = pts[2 * i], y = pts[2 * i + 1];
    if (x > lowX + 2) right = true;
    if (y > lowY + 2) down = true;
    if (x < lowX) lowX = x;
    if (x > highX) highX = x;
    if (y < lowY) lowY = y;
    if (y > highY) highY = y;
    if (right && down) break;
  }
  int w = uint8_t(highX - lowX), h = uint8_t(highY - lowY);
  if (right && down) return true;
  return (4 * w >= h || down) && (4 * h >= w || right);
}

void Reverse(uint8_t* pts, int count) {
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    uint8_t x = pts[2 * i], y = pts[2 * i + 1];
    pts[2 * i] = pts[2 * j];
    pts[2 * i + 1] = pts[2 * j + 1];
    pts[2 * j] = x;
    pts[2 * j + 1] = y;
  }
}

// One scan line of 20 cells. hist/seen are the feature string areas, or null.
void ScanLine(const uint8_t* grid, int start, int step, uint8_t* fs, int featLen, int histArea,
              int histSlot, int seenArea, int seenSlot) {
  enum { kBefore, kInFirst, kAfterGap, kDone } state = kBefore;
  unsigned seen = 0;
  auto bump = [&](int index) {
    if (index < featLen && fs[index] < 255) ++fs[index];
  };
  int cell = start;
  for (int k = 0; k < 20; ++k, cell += step) {
    uint8_t g = grid[cell];
    int low = g & 0x0F, high = g >> 4;
    bool firstInk = false;
    if (low != 0) {
      int d = low & 7;
      if (state == kBefore) {
        bump(histArea + d * 16 + histSlot);
        state = kInFirst;
        firstInk = true;
      } else if (state == kAfterGap) {
        bump(histArea + 128 + d * 16 + histSlot);
        state = kDone;
      }
      if (!firstInk && !(seen & (1u << d))) {
        seen |= 1u << d;
        bump(seenArea + d * 32 + seenSlot);
      }
    } else if (state == kInFirst) {
      state = kAfterGap;
    }
    if (high != 0) {
      int e = high & 7;
      if (!(seen & (1u << e))) {
        seen |= 1u << e;
        bump(seenArea + e * 32 + seenSlot);
      }
    }
  }
}

void SideScans(const uint8_t* grid, uint8_t* fs, int featLen, int histArea, int seenArea) {
  for (int n = 0; n < 40; ++n) {
    const int starts[4] = {40 * n, n, 40 * n + 39, 39 * 40 + n};
    const int steps[4] = {1, 40, -1, -40};
    for (int side = 0; side < 4; ++side)
      ScanLine(grid, starts[side], steps[side], fs, featLen, histArea, side * 4 + n / 10, seenArea,
               side * 8 + n / 5);
  }
}

void DiagonalScans(const uint8_t* grid, uint8_t* fs, int featLen, int histArea, int seenArea) {
  for (int n = 0; n < 20; ++n) {
    const int starts[8] = {
        40 * (19 - n),       // left edge, down-right
        n,                   // top edge, down-right
        40 * (19 - n) + 39,  // right edge, down-left
        39 - n,              // top edge, down-left
        40 * (20 + n) + 39,  // right edge, up-left
        39 * 40 + 39 - n,    // bottom edge, up-left
        40 * (20 + n),       // left edge, up-right
        39 * 40 + n,         // bottom edge, up-right
    };
    const int steps[8] = {41, 41, 39, 39, -41, -41, -39, -39};
    for (int f = 0; f < 8; ++f)
      ScanLine(grid, starts[f], steps[f], fs, featLen, histArea, f * 2 + n / 10, seenArea,
               f * 4 + n / 5);
  }
}

// The stroke ends that pen-up links join, taken from the cell list before the
// feature string (which a long list reaches) is cleared.
struct Links {
  int count = 0;
  uint8_t from[kMaxStrokes][2];
  uint8_t to[kMaxStrokes][2];
};

Links CollectLinks(const uint8_t* work, int strokes) {
  Links links;
  const uint8_t* cells = work + wk::kPoints;
  StrokeSpan spans[kMaxStrokes];
  int n = CellStrokes(cells, spans);
  if (n > strokes) n = strokes;
  for (int i = 0; i + 1 < n; ++i) {
    const uint8_t* a = cells + 2 * (spans[i].first + spans[i].count - 1);
    const uint8_t* b = cells + 2 * spans[i + 1].first;
    links.from[links.count][0] = a[0], links.from[links.count][1] = a[1];
    links.to[links.count][0] = b[0], links.to[links.count][1] = b[1];
    ++links.count;
  }
  return links;
}

void PenUpLinks(uint8_t* grid, const Links& links) {
  for (int i = 0; i < links.count; ++i)
    DrawSegment(grid, links.from[i][0], links.from[i][1], links.to[i][0], links.to[i][1], false, true);
}

}  // namespace

uint16_t DrawSegment(uint8_t* grid, int x0, int y0, int x1, int y1, bool endsStroke, bool penUp) {
  int sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0);
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  if (dx == 0 && dy == 0) return 0;
  int straight, diagonal, t, n, mx, my;
  uint16_t mask;
  if (dx < dy) {
    straight = sy > 0 ? 10 : 14;
    diagonal = sy > 0 ? (sx >= 0 ? 9 : 11) : (sx >= 0 ? 15 : 13);
    t = dy, n = dx, mx = 0, my = sy;
    mask = sy > 0 ? (sx >= 0 ? 0x0702 : 0x0E04) : (sx < 0 ? 0x7020 : 0xE040);
  } else {
    straight = sx > 0 ? 8 : 12;
    diagonal = sx > 0 ? (sy > 0 ? 9 : 15) : (sy > 0 ? 11 : 13);
    t = dx, n = dy, mx = sx, my = 0;
    mask = sx > 0 ? (sy > 0 ? 0x8301 : 0xC180) : (sy > 0 ? 0x1C08 : 0x3810);
  }
  int err = 2 * n - t;
  int cellsToWrite = t + (endsStroke ? 1 : 0);
  int x = x0, y = y0;
  for (int i = 0; i < cellsToWrite; ++i) {
    if (x < 0 || x >= kGridSide || y < 0 || y >= kGridSide) break;
    uint8_t& g = grid[y * kGridSide + x];
    int code;
    if (err < 0) {
      code = straight;
      x += mx, y += my;
      err += 2 * n;
    } else {
      code = diagonal;
      x += sx, y += sy;
      err += 2 * n - 2 * t;
    }
    g = penUp ? uint8_t((g & 0x0F) | (code << 4)) : uint8_t((g & 0xF0) | code);
  }
  return mask;
}

int ReadInk(uint8_t* work, uint32_t workSize, const int16_t* ink, uint32_t cells, int* strokes) {
  *strokes = 0;
  if (cells < 1) return FA_ERR_BAD_INK;
  int total = ink[0];
  if (total < 0) return FA_ERR_BAD_INK;
  int16_t* out = reinterpret_cast<int16_t*>(work + wk::kPoints);
  const uint32_t capacity = (workSize - wk::kPoints) / 4;  // point pairs
  uint32_t used = 0;
  auto put = [&](int16_t x, int16_t y) {
    if (used >= capacity) return false;
    int16_t pair[2] = {x, y};
    std::memcpy(out + 2 * used, pair, sizeof pair);
    ++used;
    return true;
  };
  uint32_t pos = 1;
  int kept = 0;
  for (int s = 0; s < total && kept < kMaxStrokes; ++s) {
    if (pos >= cells) return FA_ERR_BAD_INK;
    int n = ink[pos++];
    if (n < 0 || uint64_t(pos) + 2ull * uint32_t(n) > cells) return FA_ERR_BAD_INK;
    int keptPoints = 0;
    int lastX = 0, lastY = 0;
    for (int i = 0; i < n; ++i) {
      int x = ink[pos + 2 * i], y = ink[pos + 2 * i + 1];
      if (x < 0 || x > 1023 || y < 0 || y > 1023) continue;
      if (keptPoints > 0 && x == lastX && y == lastY) continue;
      // One pair stays free for the stroke's marker.
      if (used + 2 > capacity) return FA_ERR_INK_TOO_LONG;
      put(int16_t(x), int16_t(y));
      lastX = x, lastY = y;
      ++keptPoints;
    }
    pos += 2 * uint32_t(n);
    if (keptPoints == 0) continue;
    if (keptPoints == 1 && !put(int16_t(lastX), int16_t(lastY))) return FA_ERR_INK_TOO_LONG;
    if (!put(kMarkX, 0)) return FA_ERR_INK_TOO_LONG;
    ++kept;
  }
  if (kept == 0) {
    if (!put(kMarkX, -1)) return FA_ERR_INK_TOO_LONG;
    return FA_ERR_NO_STROKE;
  }
  int16_t last = -1;
  std::memcpy(out + 2 * (used - 1) + 1, &last, sizeof last);
  *strokes = kept;
  return FA_OK;
}

int NormaliseAndDraw(uint8_t* work, int strokes, int* segments) {
  *segments = 0;
  int16_t* pts = reinterpret_cast<int16_t*>(work + wk::kPoints);
  auto px = [&](int i) { int16_t v; std::memcpy(&v, pts + 2 * i, 2); return int(v); };
  auto py = [&](int i) { int16_t v; std::memcpy(&v, pts + 2 * i + 1, 2); return int(v); };

  // Extent and line-weighted centre.
  int minX = 1024, maxX = -1, minY = 1024, maxY = -1;
  int64_t sumX = 0, sumY = 0, weight = 0;
  int points = 0;  // entries including markers
  for (int i = 0;; ++i) {
    int x = px(i), y = py(i);
    if (x == kMarkX) {
      points = i + 1;
      if (y == -1) break;
      continue;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    if (px(i + 1) == kMarkX) {
      sumX += 2 * x, sumY += 2 * y, weight += 2;
    } else {
      int x1 = px(i + 1), y1 = py(i + 1);
      int k = std::max(std::abs(x1 - x), std::abs(y1 - y)) + 1;
      sumX += int64_t(k) * (x + x1) - 2 * x1;
      sumY += int64_t(k) * (y + y1) - 2 * y1;
      weight += 2 * k - 2;
    }
  }
  int cx = int((sumX + weight / 2) / weight), cy = int((sumY + weight / 2) / weight);
  int w = maxX - minX + 1, h = maxY - minY + 1;
  if (strokes == 1 && w <= 3 && h <= 3) return FA_ERR_TAP;

  int marginX = 0, marginY = 0;
  if (h < w && w >= 3 * h) marginY = w / 2 - h;
  else if (h >= w && h >= 3 * w) marginX = h / 2 - w;

  uint8_t* xmap = work + wk::kXMap;
  uint8_t* ymap = work + wk::kYMap;
  MapAxis(xmap, minX, maxX, cx, marginX);
  MapAxis(ymap, minY, maxY, cy, marginY);

  // The list becomes byte pairs in place (each pair is read before the
  // shorter write reaches it).
  uint8_t* cells = work + wk::kPoints;
  for (int i = 0; i < points; ++i) {
    int x = px(i), y = py(i);
    if (x == kMarkX) {
      cells[2 * i] = 0xFF;
      cells[2 * i + 1] = y == -1 ? 0xFF : 0x00;
    } else {
      cells[2 * i] = xmap[x];
      cells[2 * i + 1] = ymap[y];
    }
  }

  std::memset(work + wk::kGrid, 0, wk::kGridArea);
  uint8_t* grid = work + wk::kGrid;
  StrokeSpan spans[kMaxStrokes];
  int n = CellStrokes(cells, spans);
  int sum = 0;
  for (int s = 0; s < n; ++s) {
    uint8_t* sp = cells + 2 * spans[s].first;
    int count = spans[s].count;
    if (n > 1 && !KeepOrder(sp, count)) Reverse(sp, count);
    int lastReal = -1;  // the last segment that moves ends the stroke
    for (int i = 0; i + 1 < count; ++i)
      if (sp[2 * i] != sp[2 * i + 2] || sp[2 * i + 1] != sp[2 * i + 3]) lastReal = i;
    bool inRun = false;
    int runLength = 0, turns = 0;
    uint8_t runNeighbours = 0;
    for (int i = 0; i + 1 < count; ++i) {
      int x0 = sp[2 * i], y0 = sp[2 * i + 1], x1 = sp[2 * i + 2], y1 = sp[2 * i + 3];
      uint16_t mask = DrawSegment(grid, x0, y0, x1, y1, i == lastReal, false);
      if (mask == 0) continue;
      int length = std::abs(x1 - x0) + std::abs(y1 - y0);
      if (!inRun) {
        inRun = true;
        runNeighbours = uint8_t(mask >> 8);
        runLength = length;
        continue;
      }
      if (runLength >= 5 && !((mask & 0xFF) & runNeighbours)) {
        ++turns;
        inRun = false;  // the next segment starts a new run
        continue;
      }
      runLength += length;
    }
    if (inRun && runLength > 0) ++turns;
    sum += turns;
  }
  *segments = 1 + sum;
  return FA_OK;
}

void ExtractFeatures(uint8_t* work, int strokes, const Model& m) {
  const Links links = CollectLinks(work, strokes);
  uint8_t* fs = work + wk::kFeatures;
  const int featLen = m.featureLength;
  std::memset(fs, 0, featLen);
  uint8_t* grid = work + wk::kGrid;
  switch (m.mode) {
    case 'P':
      PenUpLinks(grid, links);
      DiagonalScans(grid, fs, featLen, 256, 768);
      SideScans(grid, fs, featLen, 0, 512);
      break;
    case 'Z':
      PenUpLinks(grid, links);
      DiagonalScans(grid, fs, featLen, 0, 256);
      break;
    case '<':
      DiagonalScans(grid, fs, featLen, 256, 768);
      PenUpLinks(grid, links);
      SideScans(grid, fs, featLen, 0, 512);
      break;
    default:
      DiagonalScans(grid, fs, featLen, 256, 768);
      SideScans(grid, fs, featLen, 0, 512);
      break;
  }

  // Direction-index lists, in the grid area the scans no longer need.
  uint16_t lengths[kLists] = {};
  for (int v = 0; v < kLists; ++v) Put32(work + wk::kListAddr + 4 * v, wk::kGrid + m.listStart[v]);
  for (int i = 0; i < featLen; ++i) {
    int v = fs[i];
    if (v == 0 || v > kLists) continue;
    --v;
    if (lengths[v] >= m.listRoom[v]) continue;
    Put16(work + wk::kGrid + m.listStart[v] + 2 * lengths[v], uint16_t(i));
    ++lengths[v];
  }
  for (int v = 0; v < kLists; ++v) Put16(work + wk::kListLen + 2 * v, lengths[v]);
}

}  // namespace inkrec
