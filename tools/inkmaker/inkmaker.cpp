// inkmaker: writes the recognition data image ("B5U_NE_96.P8") from example
// strokes. Every example goes through the recogniser's own front end (linked
// from handwriting/recogniser), so the templates can never disagree with what
// the library computes from the pen.
//
//   inkmaker --out FILE [--starter FILE] [--chars FILE]... [--font FILE]... [--variants N]
//            [--check-font FILE]
//
// Strokes come from the hand-written starter file (several distorted
// variants each) and, for the characters of the --chars files (each taken
// once), from font glyphs:
// rendered, thinned to a skeleton and traced into polylines in a rough
// stroke order (top to bottom, left to right).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ink_engine.h"
#include "ink_layout.h"

using namespace inkrec;

namespace {

// Coordinates stay fractional through distortion and tracing; ToCells rounds them in the last step
// before the recogniser sees them.
struct Pt {
  double x, y;
};
using Stroke = std::vector<Pt>;
using Ink = std::vector<Stroke>;

// ---- deterministic random numbers (the image must not change between builds) ----
struct Rng {
  // Must not become zero: an xorshift state of zero stays zero. The + 1 covers seed 0, and a
  // character code as seed cannot wrap the product back to zero.
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 2654435761u + 1) {}
  // Returns bits 11 to 42 of the stepped state. One call is one step, so an extra or missing draw
  // in Distort changes what the later draws of the same character give, and with them the image.
  uint32_t Next() {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    return uint32_t(s >> 11);
  }
  // Picks one of 100000 even steps starting at a; b itself is not reached. Uniform(-6, 6)
  // therefore runs from -6 to 5.99988.
  double Uniform(double a, double b) { return a + (b - a) * (Next() % 100000) / 100000.0; }
};

// ---- UTF-8 ----
std::vector<char32_t> Utf8(const std::string& s) {
  // The lead byte gives the length and the first bits, and the bytes after it add six bits apiece.
  // E5 8F B0 starts as 5, becomes 0x14F and ends as 0x53F0. There is no validation and no error
  // result.
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    // The size test keeps a sequence cut off at the end of the string from being read past it; the
    // bits gathered so far still become one code point.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Inverse of Utf8. main needs it to print the characters for which no template could be made.
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) s += char(c);
  else if (c < 0x800) s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
  else if (c < 0x10000) s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
  else
    s += char(0xF0 | (c >> 18)), s += char(0x80 | ((c >> 12) & 0x3F)), s += char(0x80 | ((c >> 6) & 0x3F)),
        s += char(0x80 | (c & 0x3F));
  return s;
}

// ---- example inks ----
struct Example {
  char32_t ch;
  int strokes;        // the character's stroke count (hand-written examples)
  bool anyStrokes;    // font-derived: the traced count says little
  Ink ink;
};

// Pad-sized coordinates: the writing square is about 225 pixels wide and the
// pad keeps a point once the pen moved more than 2 pixels.
Stroke Densify(const Stroke& v, double step) {
  // Keeps the original vertices and puts evenly spaced points between them. An empty stroke stays
  // empty and a single point stays a single point.
  Stroke out;
  if (v.empty()) return out;
  out.push_back(v[0]);
  for (size_t i = 1; i < v.size(); ++i) {
    double dx = v[i].x - v[i - 1].x, dy = v[i].y - v[i - 1].y;
    // Rounding the count down keeps the spacing at or above step: a segment 10 long with step 4
    // gives n = 2 and points 5 apart. The minimum of 1 keeps the end point of a short segment and
    // avoids a division by zero when two vertices coincide.
    int n = std::max(1, int(std::hypot(dx, dy) / step));
    for (int k = 1; k <= n; ++k) out.push_back({v[i - 1].x + dx * k / n, v[i - 1].y + dy * k / n});
  }
  return out;
}

// A distorted copy: a small random affine map, jittered vertices and a
// little wobble along the stroke.
Ink Distort(const Ink& base, Rng& r, double amount) {
  // The map is drawn once per copy, so the strokes keep their places relative to each other. With
  // amount 1 the scales lie within 0.85 to 1.15, the shear within 0.15 and the rotation within 0.1
  // radian either way.
  double sx = r.Uniform(1 - 0.15 * amount, 1 + 0.15 * amount);
  double sy = r.Uniform(1 - 0.15 * amount, 1 + 0.15 * amount);
  double sh = r.Uniform(-0.15 * amount, 0.15 * amount);
  double rot = r.Uniform(-0.1 * amount, 0.1 * amount);
  double c = std::cos(rot), s = std::sin(rot);
  Ink out;
  for (const Stroke& st : base) {
    Stroke v;
    for (Pt p : st) {
      // The map works about (112, 112), the middle of the writing square, so a copy turns and
      // scales in place instead of drifting towards a corner.
      double x = p.x - 112, y = p.y - 112;
      // This jitter moves the sparse vertices before Densify, which bends whole segments. The
      // smaller one after Densify roughens the line between them. Doing both afterwards would give
      // noise without a change of shape.
      x += r.Uniform(-6, 6) * amount, y += r.Uniform(-6, 6) * amount;
      double ax = sx * (x + sh * y), ay = sy * y;
      v.push_back({112 + c * ax - s * ay, 112 + s * ax + c * ay});
    }
    Stroke d = Densify(v, 4);
    for (Pt& p : d) p.x += r.Uniform(-1, 1) * amount, p.y += r.Uniform(-1, 1) * amount;
    out.push_back(d);
  }
  return out;
}

// Flattens the ink into the cells ReadInk takes: the stroke count, then for every stroke its point
// count and its x, y pairs. One stroke from (10, 20) to (30, 40) becomes 1, 2, 10, 20, 30, 40.
std::vector<int16_t> ToCells(const Ink& ink) {
  std::vector<int16_t> cells{int16_t(ink.size())};
  for (const Stroke& st : ink) {
    cells.push_back(int16_t(st.size()));
    for (Pt p : st) {
      // Distortion can push a point below zero. The clamp keeps coordinates within 0 to 1023,
      // which also fits the 16-bit cell.
      cells.push_back(int16_t(std::lround(std::clamp(p.x, 0.0, 1023.0))));
      cells.push_back(int16_t(std::lround(std::clamp(p.y, 0.0, 1023.0))));
    }
  }
  return cells;
}

// A line holds one character, a space, then strokes separated by '|' with blank-separated "x,y"
// points. False means that the file could not be opened; lines and points that do not parse are
// passed over without a message. A character may have several lines, and each becomes its own
// entry.
bool ReadStarter(const std::string& path, std::vector<std::pair<char32_t, Ink>>* out) {
  std::ifstream f(path);
  if (!f) return false;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    std::vector<char32_t> ch = Utf8(line.substr(0, sp));
    // The text before the first space must be exactly one code point, since a template stands for
    // a single character.
    if (ch.size() != 1) continue;
    Ink ink;
    std::stringstream rest(line.substr(sp + 1));
    std::string part;
    while (std::getline(rest, part, '|')) {
      Stroke st;
      std::stringstream ps(part);
      std::string xy;
      while (ps >> xy) {
        int x, y;
        // Scales the file's grid to pad pixels: 0 to 100 becomes 12 to 212, and "50,50" lands on
        // (112, 112), the point Distort turns about.
        if (std::sscanf(xy.c_str(), "%d,%d", &x, &y) == 2) st.push_back({12 + x * 2.0, 12 + y * 2.0});
      }
      if (!st.empty()) ink.push_back(st);
    }
    if (!ink.empty()) out->push_back({ch[0], ink});
  }
  return true;
}

// ---- strokes from font glyphs ----
constexpr int kCanvas = 60;

void Thin(std::vector<uint8_t>& img) {  // Zhang-Suen
  // Pixels beyond the canvas read as empty, so the neighbour tests need no special case at the
  // edge.
  auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= kCanvas || y >= kCanvas) ? 0 : img[y * kCanvas + x]; };
  bool changed = true;
  std::vector<int> del;
  while (changed) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass) {
      // Deletions are collected and carried out after the scan, so that the whole pass judges the
      // same picture. Clearing pixels at once would make the result depend on the scan direction
      // and eat lines from one side.
      del.clear();
      for (int y = 0; y < kCanvas; ++y)
        for (int x = 0; x < kCanvas; ++x) {
          if (!at(x, y)) continue;
          // Neighbours run clockwise from the one above: p[0] up, p[2] right, p[4] down, p[6]
          // left. The edge tests below rely on this order.
          int p[8] = {at(x, y - 1), at(x + 1, y - 1), at(x + 1, y), at(x + 1, y + 1),
                      at(x, y + 1), at(x - 1, y + 1), at(x - 1, y), at(x - 1, y - 1)};
          int b = 0, a = 0;
          // b counts the set neighbours, a the changes from empty to set around the circle.
          // Exactly one change means that the neighbours hang together, so removing the pixel does
          // not cut the line. Fewer than two neighbours marks a line's end, which must stay; more
          // than six marks the inside.
          for (int i = 0; i < 8; ++i) b += p[i], a += (!p[i] && p[(i + 1) % 8]);
          if (b < 2 || b > 6 || a != 1) continue;
          // The two passes peel opposite sides of a shape. Taking both sides in one pass could
          // wipe out a line two pixels wide.
          if (pass == 0 && ((p[0] && p[2] && p[4]) || (p[2] && p[4] && p[6]))) continue;
          if (pass == 1 && ((p[0] && p[2] && p[6]) || (p[0] && p[4] && p[6]))) continue;
          del.push_back(y * kCanvas + x);
        }
      for (int i : del) img[i] = 0;
      // A repeated round has removed at least one pixel, so the loop must end.
      if (!del.empty()) changed = true;
    }
  }
}

// Walks the thinned lines into paths, first from free ends, then from what is left, and turns the
// paths into strokes in pad coordinates with a writing direction and order.
Ink TraceSkeleton(const std::vector<uint8_t>& sk) {
  // The eight steps go round in a circle, so odd indexes are the diagonals. The corner penalty in
  // trace depends on that.
  static const int dx8[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy8[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  auto on = [&](int x, int y) { return x >= 0 && y >= 0 && x < kCanvas && y < kCanvas && sk[y * kCanvas + x]; };
  auto degree = [&](int x, int y) {
    int d = 0;
    for (int k = 0; k < 8; ++k) d += on(x + dx8[k], y + dy8[k]);
    return d;
  };
  std::vector<uint8_t> seen(sk.size(), 0);
  std::vector<std::vector<std::pair<int, int>>> paths;
  // Follows unvisited pixels from (x, y) until none continues the line well enough. A from-point
  // of -1 means a fresh start; otherwise it is an already visited junction pixel, which is put in
  // front so that the branch touches its parent stroke and has a direction from the first step.
  auto trace = [&](int x, int y, int fromX, int fromY) {
    std::vector<std::pair<int, int>> path;
    if (fromX >= 0) path.push_back({fromX, fromY});
    int pdx = 0, pdy = 0;
    if (fromX >= 0) pdx = x - fromX, pdy = y - fromY;
    for (;;) {
      seen[y * kCanvas + x] = 1;
      path.push_back({x, y});
      int best = -1;
      double bestScore = -1e9;
      for (int k = 0; k < 8; ++k) {
        int nx = x + dx8[k], ny = y + dy8[k];
        if (!on(nx, ny) || seen[ny * kCanvas + nx]) continue;
        // Keep going the way the pen went; prefer side neighbours to corners.
        double score = (pdx || pdy) ? (dx8[k] * pdx + dy8[k] * pdy) / std::hypot(pdx, pdy) : 0;
        score -= (k & 1) ? 0.3 : 0;
        if (score > bestScore) bestScore = score, best = k;
      }
      // With the pen moving right, straight on scores 1, the forward corners 0.7, a square turn 0
      // and straight back -1. The limit of -0.2 thus allows a square turn but ends the path before
      // it doubles back.
      if (best < 0 || bestScore < -0.2) break;
      // Smooth the running direction over the last few pixels.
      size_t back = path.size() > 4 ? path.size() - 4 : 0;
      // The direction is taken from a pixel up to four steps back to the new one, so a single
      // stair step in a slanted line does not swing it.
      x += dx8[best], y += dy8[best];
      pdx = x - path[back].first, pdy = y - path[back].second;
    }
    // Paths under four pixels, the junction pixel included, are dropped as spurs of the thinning.
    // Their pixels stay marked as seen and are not tried again.
    if (path.size() >= 4) paths.push_back(path);
  };
  // Free ends go first: a line entered in the middle would be split into two strokes.
  for (int y = 0; y < kCanvas; ++y)
    for (int x = 0; x < kCanvas; ++x)
      if (on(x, y) && !seen[y * kCanvas + x] && degree(x, y) == 1) trace(x, y, -1, -1);
  // Branches left at junctions, and closed loops.
  for (int y = 0; y < kCanvas; ++y)
    for (int x = 0; x < kCanvas; ++x) {
      if (!on(x, y) || seen[y * kCanvas + x]) continue;
      // Looks for a visited neighbour to attach the branch to. A pixel without one belongs to a
      // part not yet touched, such as a closed loop, and starts with no direction. on() must be
      // tested first because its bounds check guards the index into seen.
      int fx = -1, fy = -1;
      for (int k = 0; k < 8; ++k)
        if (on(x + dx8[k], y + dy8[k]) && seen[(y + dy8[k]) * kCanvas + x + dx8[k]]) fx = x + dx8[k], fy = y + dy8[k];
      trace(x, y, fx, fy);
    }

  Ink ink;
  for (auto& p : paths) {
    auto [x0, y0] = p.front();
    auto [x1, y1] = p.back();
    // Tracing may have started at either end, so the pen direction is set here: mostly horizontal
    // paths run left to right, the others top to bottom.
    bool horizontal = std::abs(x1 - x0) >= std::abs(y1 - y0);
    if ((horizontal && x1 < x0) || (!horizontal && y1 < y0)) std::reverse(p.begin(), p.end());
    Stroke st;
    // Canvas pixels 0 to 59 map to about 10 to 234, the size of the pad's writing square.
    for (auto [x, y] : p) st.push_back({10 + x * 3.8, 10 + y * 3.8});
    ink.push_back(st);
  }
  std::sort(ink.begin(), ink.end(), [](const Stroke& a, const Stroke& b) {
    auto key = [](const Stroke& s) {
      double minY = 1e9, minX = 1e9;
      for (Pt p : s) minY = std::min(minY, p.y), minX = std::min(minX, p.x);
      // Tops are compared in bands of 24 units, so that small height differences do not decide the
      // order. Strokes with tops at 30 and 40 share band 1, and the one further left comes first.
      return std::make_pair(int(minY / 24), minX);
    };
    return key(a) < key(b);
  });
  // Applied after the sort, so the strokes dropped are those that start lowest.
  if (ink.size() > 40) ink.resize(40);
  return ink;
}

// Holds the face without owning it. Copies share the handle, and main must release it once, before
// it closes the library.
struct Font {
  FT_Face face = nullptr;
};

bool OpenFont(FT_Library lib, const std::string& path, Font* font) {
  FT_Face face;
  // Face index -1 opens the file just to learn how many faces it holds; a FreeType call returns
  // nonzero on failure.
  if (FT_New_Face(lib, path.c_str(), -1, &face)) return false;
  long faces = face->num_faces;
  FT_Done_Face(face);
  long pick = 0;
  for (long i = 0; i < faces; ++i) {
    if (FT_New_Face(lib, path.c_str(), i, &face)) continue;
    std::string family = face->family_name ? face->family_name : "";
    FT_Done_Face(face);
    // The first face with one of these marks in its family name is taken. Without a match, pick
    // stays at 0 and the file's first face is used.
    if (family.find(" TC") != std::string::npos || family.find(" TW") != std::string::npos) {
      pick = i;
      break;
    }
  }
  if (FT_New_Face(lib, path.c_str(), pick, &font->face)) return false;
  // A height of 52 pixels leaves room for a margin on the canvas of 60; the width of 0 tells
  // FreeType to use the same value.
  FT_Set_Pixel_Sizes(font->face, 0, 52);
  return true;
}

// Returns false when the font lacks the character, the glyph is blank, or thinning leaves no path
// long enough to keep. Callers then go on to the next font or character.
bool GlyphInk(const Font& font, char32_t ch, Ink* ink) {
  FT_UInt gi = FT_Get_Char_Index(font.face, ch);
  if (!gi || FT_Load_Glyph(font.face, gi, FT_LOAD_RENDER)) return false;
  // This refers to the face's one glyph slot, which the next load overwrites, so the pixels are
  // copied out before the function returns.
  const FT_Bitmap& bm = font.face->glyph->bitmap;
  if (bm.rows == 0 || bm.width == 0) return false;
  std::vector<uint8_t> img(kCanvas * kCanvas, 0);
  // Centres the bitmap itself, without regard to the glyph's bearings or baseline. A bitmap 40
  // wide starts at column 10; one wider than the canvas gets a negative start and is cropped
  // below.
  int ox = (kCanvas - int(bm.width)) / 2, oy = (kCanvas - int(bm.rows)) / 2;
  for (unsigned y = 0; y < bm.rows; ++y)
    for (unsigned x = 0; x < bm.width; ++x) {
      int X = ox + int(x), Y = oy + int(y);
      if (X < 1 || Y < 1 || X >= kCanvas - 1 || Y >= kCanvas - 1) continue;
      // Coverage of at least half counts as ink. Rows are pitch bytes apart, which may be more
      // than the width.
      img[Y * kCanvas + X] = bm.buffer[y * bm.pitch + x] >= 128;
    }
  Thin(img);
  *ink = TraceSkeleton(img);
  return !ink->empty();
}

// ---- the model ----
// Coarse features pool the direction features by orientation (a direction
// and its opposite) and place: 4 orientations x 4 sides x 4 bands of the side
// scans, then 4 orientations x 8 families x 2 bands of the diagonal scans.
constexpr int kCoarse = 128;
// Templates store two features per byte. Pair p holds the features at places 2p and 2p + 1 of the
// order BuildImage chooses.
constexpr int kPairs = kCoarse / 2;
// Column numbers select the weight in MakeTables. Column 0 is left for positions that do not feed
// a feature and weighs nothing.
constexpr int kColFirst = 1, kColSecond = 2, kColSeen = 3;

// Sends each of the 1024 direction positions to exactly one coarse feature and one weight column.
// Eight positions meet in a feature: two first hits, two second hits and four seen counts.
void PoolOf(int pos, int* feature, int* column) {
  int area = pos / 256, b = pos % 256;
  if (area == 0 || area == 1) {  // histograms
    *column = b < 128 ? kColFirst : kColSecond;
    // Keeping two of the three direction bits merges a direction with its opposite. Positions 45
    // and 109 have directions 2 and 6, and both go to feature 45.
    int d = (b % 128) / 16, slot = b % 16;
    int o = d & 3;
    if (area == 0) *feature = o * 16 + slot;  // slot = side * 4 + band
    else *feature = 64 + o * 16 + slot;       // slot = family * 2 + band
  } else {                                    // seen counts
    *column = kColSeen;
    // The seen counts have twice as many bands, so two neighbouring ones are merged. Position 603
    // has direction 2, side 3 and band 3 of 8, which again gives feature 45.
    int d = b / 32, slot = b % 32;
    int o = d & 3;
    if (area == 2) *feature = o * 16 + (slot / 8) * 4 + (slot % 8) / 2;
    else *feature = 64 + o * 16 + (slot / 4) * 2 + (slot % 4) / 2;
  }
}

struct Tables {
  // One row of 512 bytes per count, holding 16-bit weights indexed by column.
  std::vector<uint8_t> coarseWeights = std::vector<uint8_t>(16 * 256 * 2);
  std::vector<uint8_t> rows = std::vector<uint8_t>(kCoarse * 1024);  // in pool order
  std::vector<uint8_t> nibble = std::vector<uint8_t>(kPairs * 128);
  // First 256 costs of 16 bits, then 32 bytes per pair: the level bases for its even and its odd
  // feature.
  std::vector<uint8_t> fineWeights = std::vector<uint8_t>(512 + 32 * kPairs);
  uint16_t listStart[kLists];
};

Tables MakeTables() {
  Tables t;
  // Weights per count: first-layer hits count most; the seen counts, which
  // say little of where along a line the ink lies, count least.
  const int colWeight[4] = {0, 7 * 128, 2 * 128, 1 * 128};
  // Row v stands for a count of v + 1: v = 2 in the first-hit column gives 3 * 896 = 2688. The
  // largest entry, 16 * 896 = 14336, fits 16 bits.
  for (int v = 0; v < 16; ++v)
    for (int c = 0; c < 4; ++c) Put16(&t.coarseWeights[512 * v + 2 * c], uint16_t((v + 1) * colWeight[c]));
  // A position marks one feature's row; in the other 127 rows its byte stays 0 and adds nothing.
  for (int p = 0; p < 1024; ++p) {
    int f, c;
    PoolOf(p, &f, &c);
    t.rows[f * 1024 + p] = uint8_t(c);
  }
  // The level is stored in both nibbles, so a mask is enough to compare it with either half of a
  // packed template byte.
  for (int i = 0; i < kPairs; ++i)
    for (int v = 0; v < 128; ++v) t.nibble[128 * i + v] = uint8_t((CoarseLevel(v) << 4) | CoarseLevel(v));
  // The cost grows by 4 per step of difference and levels off at 511 from a difference of 128 on.
  for (int d = 0; d < 256; ++d) Put16(&t.fineWeights[2 * d], uint16_t(std::min(4 * d, 511)));
  for (int i = 0; i < kPairs; ++i)
    for (int l = 0; l < 16; ++l) {
      t.fineWeights[512 + 32 * i + l] = uint8_t(LevelBase(l));
      t.fineWeights[512 + 32 * i + 16 + l] = uint8_t(LevelBase(l));
    }
  // Rooms of the direction-index lists: counts of 1 are by far the most common.
  const uint16_t starts[kLists] = {0, 1024, 1792, 2304, 2688, 3008, 3264, 3456, 3648, 3840, 4032, 4040, 4048, 4056, 4064, 4072};
  std::memcpy(t.listStart, starts, sizeof starts);
  return t;
}

// One example after feature extraction. For font-derived templates the stroke count is the traced
// one, and grouping ignores it.
struct Template {
  char32_t ch;
  int strokes;
  bool anyStrokes;
  uint8_t values[kCoarse];  // in pool order
};

// Runs the library's front end over one example.
bool Features(const Model& m, const Ink& ink, std::vector<uint8_t>& work, uint8_t* values) {
  // The four library calls must run in this order, since they hand their results on through the
  // work buffer. The values are copied out at the end because the next example reuses that buffer.
  // A false result makes addTemplate leave the example out.
  std::vector<int16_t> cells = ToCells(ink);
  int strokes, segments;
  if (ReadInk(work.data(), uint32_t(work.size()), cells.data(), uint32_t(cells.size()), &strokes) != FA_OK)
    return false;
  if (NormaliseAndDraw(work.data(), strokes, &segments) != FA_OK) return false;
  ExtractFeatures(work.data(), strokes, m);
  ComputeCoarse(work.data(), m);
  std::memcpy(values, work.data() + wk::kCoarse, kCoarse);
  return true;
}

// ---- image layout ----
struct Sections {
  std::vector<std::vector<uint8_t>> s;
  // A run of `bytes` at a page boundary; returns (section, page).
  std::pair<int, int> Pages(const uint8_t* data, size_t bytes) {
    // Opens a new section rather than splitting a run. Runs of 1000 bytes start 1024 apart, so 64
    // fit: the last begins at 64512 and ends at 65512, and the next would pass 65535.
    if (s.empty() || ((s.back().size() + 255) / 256) * 256 + bytes > 65535 || (s.back().size() + 255) / 256 > 255)
      s.emplace_back();
    std::vector<uint8_t>& sec = s.back();
    sec.resize(((sec.size() + 255) / 256) * 256);
    int page = int(sec.size() / 256);
    sec.insert(sec.end(), data, data + bytes);
    return {int(s.size() - 1) + 2, page};  // sections 0 and 1 are the header and the tables
  }
};

// Lays out the image as header, tables section and row sections, in that order. The template count
// divides the variance and must not be zero; main checks this and the upper limit before calling.
std::vector<uint8_t> BuildImage(const Tables& tables, const std::vector<Template>& input, int* groupsOut) {
  // Hand-written templates first, grouped by stroke count; then the rest.
  std::vector<Template> tp = input;
  // Groups are runs of neighbours, so templates with equal stroke counts must stand together. The
  // stable sort keeps the input order inside a run, which keeps the image repeatable.
  std::stable_sort(tp.begin(), tp.end(), [](const Template& a, const Template& b) {
    if (a.anyStrokes != b.anyStrokes) return !a.anyStrokes;
    if (a.anyStrokes) return false;
    return a.strokes < b.strokes;
  });
  const uint32_t T = uint32_t(tp.size());

  // Feature order: the features that vary most across the templates come
  // first, so the early fine stages separate the most.
  std::vector<double> var(kCoarse);
  for (int j = 0; j < kCoarse; ++j) {
    double s = 0, s2 = 0;
    for (const Template& t : tp) s += t.values[j], s2 += double(t.values[j]) * t.values[j];
    // Mean of the squares minus the square of the mean.
    var[j] = s2 / T - (s / T) * (s / T);
  }
  std::vector<int> order(kCoarse);
  for (int j = 0; j < kCoarse; ++j) order[j] = j;
  // order[j] is the pool feature written at place j. Template rows and lookup rows must both go
  // through it, or the pen's features would be compared with other features of the templates. Ties
  // keep pool order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return var[a] > var[b]; });

  std::vector<uint8_t> groups;
  int groupCount = 0;
  // A group ends where the kind or stroke count changes, or at 255 templates because the length is
  // one byte. 600 font-derived templates give groups of 255, 255 and 90.
  for (uint32_t i = 0; i < T;) {
    uint32_t j = i;
    while (j < T && j - i < 255 && tp[j].anyStrokes == tp[i].anyStrokes &&
           (tp[i].anyStrokes || tp[j].strokes == tp[i].strokes))
      ++j;
    // The record holds the category, the index of the first template, the length, the stroke count
    // capped at a byte, and two fixed bytes.
    uint8_t g[8];
    Put16(g, tp[i].anyStrokes ? uint16_t(kCatAnyStrokes | 0x0002) : uint16_t(0x0002));
    Put16(g + 2, uint16_t(i));
    g[4] = uint8_t(j - i);
    g[5] = uint8_t(std::min(tp[i].strokes, 255));
    g[6] = 0, g[7] = 15;
    groups.insert(groups.end(), g, g + 8);
    ++groupCount;
    i = j;
  }
  *groupsOut = groupCount;

  // Template rows, nibble-swapped: the high nibble holds the odd value's level.
  Sections rows;
  std::vector<std::pair<int, int>> rowA(kPairs), rowB(kPairs), lookup(kCoarse), codes;
  std::vector<uint8_t> a(T), b(T);
  // Every pair gets two rows with one byte per template: row A holds the coarse levels, row B what
  // remains above the level's base. Early comparison can so work on levels and refine later.
  for (int p = 0; p < kPairs; ++p) {
    int e = order[2 * p], o = order[2 * p + 1];
    for (uint32_t t = 0; t < T; ++t) {
      int ve = tp[t].values[e], vo = tp[t].values[o];
      int le = CoarseLevel(ve), lo = CoarseLevel(vo);
      // An even value at level 3 and an odd one at level 5 give 0x53.
      a[t] = uint8_t((lo << 4) | le);
      // The remainder has four bits, so it is limited to 0 to 15.
      int re = std::clamp(ve - LevelBase(le), 0, 15), ro = std::clamp(vo - LevelBase(lo), 0, 15);
      b[t] = uint8_t((ro << 4) | re);
    }
    rowA[p] = rows.Pages(a.data(), T);
    rowB[p] = rows.Pages(b.data(), T);
  }
  for (int j = 0; j < kCoarse; ++j) lookup[j] = rows.Pages(&tables.rows[order[j] * 1024], 1024);
  // Character codes lie in blocks of 256 templates, zero-filled at the end. Template 300 is entry
  // 44 of block 1.
  for (uint32_t blk = 0; blk * 256 < T; ++blk) {
    std::vector<uint8_t> c(512, 0);
    for (uint32_t k = 0; k < 256 && blk * 256 + k < T; ++k) Put16(&c[2 * k], uint16_t(tp[blk * 256 + k].ch));
    codes.push_back(rows.Pages(c.data(), 512));
  }

  // The tables section.
  std::vector<uint8_t> tab;
  // Returns the offset at which the data was placed, as 16 bits. The fixed tables take 19456 bytes
  // together; the groups vary in size and go last, so the other offsets do not depend on the
  // input.
  auto add = [&](const uint8_t* d, size_t n) {
    size_t off = tab.size();
    tab.insert(tab.end(), d, d + n);
    return uint16_t(off);
  };
  uint16_t offWeights = add(tables.coarseWeights.data(), tables.coarseWeights.size());
  uint16_t offNibble = add(tables.nibble.data(), tables.nibble.size());
  uint16_t offFine = add(tables.fineWeights.data(), tables.fineWeights.size());
  // Both tables have section numbers in the first 128 bytes and pages in the second 128, which
  // gives the code table room for 128 blocks.
  uint8_t lk[256] = {}, cd[256] = {};
  for (int j = 0; j < kCoarse; ++j) lk[j] = uint8_t(lookup[j].first), lk[128 + j] = uint8_t(lookup[j].second);
  for (size_t k = 0; k < codes.size(); ++k) cd[k] = uint8_t(codes[k].first), cd[128 + k] = uint8_t(codes[k].second);
  uint16_t offLookup = add(lk, 256);
  uint16_t offCodes = add(cd, 256);
  uint16_t offGroups = add(groups.data(), groups.size());

  const int n = 2 + int(rows.s.size());
  // The section table goes into the header's unused bytes when it fits: a
  // caller of FA_Initialize gives no image size, and the library then reads
  // no table that lies beyond the header.
  const bool inHeader = 2 + 2 * n <= int(hdr::kFreeEnd - hdr::kFreeStart);
  const uint32_t table = inHeader ? hdr::kFreeStart : hdr::kSize;
  if (!inHeader)
    std::fprintf(stderr, "inkmaker: %d sections: the section table follows the header, so only "
                 "FA_InitializeEx accepts the image\n", n);
  std::vector<uint8_t> h(inHeader ? hdr::kSize : hdr::kSize + 2 + 2 * n, 0);
  h[hdr::kMode] = 'P';
  h[hdr::kFinePairs] = kPairs;
  h[hdr::kCoarseCount] = kCoarse;
  h[hdr::kFlags] = kHdrSimpleRange;
  const uint8_t stages[4] = {4, 8, 16, 20};
  std::memcpy(&h[hdr::kStageSizes], stages, 4);
  // Work size: the fixed areas, the runs and three bytes per template; when
  // that passes 64 KB the first stage prunes as the room fills.
  uint32_t work = std::max<uint32_t>(12288, wk::kRoomReserve + 4 * groupCount + 3 * T + 64);
  if (work > 65535) work = 65535;
  uint32_t capacity = (work - wk::kRoomReserve - 4 * groupCount - 1) / 3;
  // Budgets must not grow from stage to stage, which the chain of minimums ensures. With 3000
  // templates and enough room they are 1064, 300, 80 and 80.
  uint32_t b0 = std::min<uint32_t>(std::max<uint32_t>(T / 3 + 64, 64), (capacity - 2) / 2);
  uint32_t b1 = std::min<uint32_t>(b0, std::max<uint32_t>(T / 10, 120));
  uint32_t b2 = std::min<uint32_t>(b1, std::max<uint32_t>(T / 40, 80));
  uint32_t b3 = std::min<uint32_t>(b2, 100);
  Put16(&h[hdr::kWorkSize], uint16_t(work));
  Put16(&h[hdr::kWorkSizeAlt], uint16_t(work));
  const uint32_t budgets[4] = {b0, b1, b2, b3};
  for (int i = 0; i < 4; ++i) Put16(&h[hdr::kBudgets + 2 * i], uint16_t(budgets[i]));
  Put16(&h[hdr::kCoarseWeightOff], offWeights);
  Put16(&h[hdr::kNibbleOff], offNibble);
  Put16(&h[hdr::kGroupOff], offGroups);
  Put16(&h[hdr::kFineWeightOff], offFine);
  Put16(&h[hdr::kCoarseLookupOff], offLookup);
  Put16(&h[hdr::kCodeTableOff], offCodes);
  h[hdr::kCoarseLookupSec] = 1;
  h[hdr::kCodeTableSec] = 1;
  h[hdr::kNibbleSec] = 1;
  h[hdr::kGroupSec] = 1;
  h[hdr::kFineWeightSec] = 1;
  h[hdr::kCoarseWeightSec] = 1;
  Put32(&h[hdr::kSectionTable], table);
  // These must be the list starts main used for extracting the templates, or the library would lay
  // out its lists differently for the pen.
  for (int v = 0; v < kLists; ++v) Put16(&h[hdr::kListStarts + 2 * v], tables.listStart[v]);
  h[hdr::kSectionsMinus1] = uint8_t(n - 1);
  Put16(&h[hdr::kRunCap], 0);
  Put16(&h[hdr::kFeatureLength], 1024);
  Put16(&h[hdr::kGroupCount], uint16_t(groupCount));
  for (int p = 0; p < kPairs; ++p) {
    h[hdr::kFineRowSec + p] = uint8_t(rowA[p].first), h[hdr::kFineRowPage + p] = uint8_t(rowA[p].second);
    h[hdr::kFineRow2Sec + p] = uint8_t(rowB[p].first), h[hdr::kFineRow2Page + p] = uint8_t(rowB[p].second);
  }
  // Sections lie back to back, so a section's place is the sum of the sizes before it. The sizes
  // are written last, when header, tables and rows have their final length.
  Put16(&h[table], uint16_t(n));
  Put16(&h[table + 2], uint16_t(h.size()));
  Put16(&h[table + 4], uint16_t(tab.size()));
  for (size_t k = 0; k < rows.s.size(); ++k) Put16(&h[table + 6 + 2 * k], uint16_t(rows.s[k].size()));

  std::vector<uint8_t> img = h;
  img.insert(img.end(), tab.begin(), tab.end());
  for (auto& s : rows.s) img.insert(img.end(), s.begin(), s.end());
  return img;
}

}  // namespace

// Gathers templates from the starter file and the fonts, builds the image in memory, has the
// library parse it and then writes it. Returns 2 for wrong arguments, 1 for other failures and 0
// on success.
int main(int argc, char** argv) {
  std::string out, starter, checkFont;
  std::vector<std::string> fonts, charFiles;
  int variants = 6;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i over the value it takes. A missing value gives an empty string, which for --out
    // leads to the usage message.
    auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--out") out = next();
    else if (a == "--starter") starter = next();
    else if (a == "--chars") charFiles.push_back(next());
    else if (a == "--font") fonts.push_back(next());
    else if (a == "--variants") variants = std::max(1, std::atoi(next().c_str()));
    else if (a == "--check-font") checkFont = next();
    else {
      std::fprintf(stderr, "inkmaker: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: inkmaker --out FILE [--starter FILE] [--chars FILE]... [--font FILE]... [--variants N]\n");
    return 2;
  }

  Tables tables = MakeTables();
  // No image exists yet, so this model is wired by hand to the tables. It points into them, and
  // they must outlive it.
  Model m;
  m.mode = 'P';
  m.featureLength = 1024;
  m.coarseCount = kCoarse;
  std::memcpy(m.listStart, tables.listStart, sizeof m.listStart);
  if (!ComputeListRooms(m.listStart, m.listRoom)) return 1;
  m.coarseWeights = tables.coarseWeights.data();
  // Rows go in pool order here, so template values come out in pool order; BuildImage reorders
  // both together.
  for (int j = 0; j < kCoarse; ++j) m.coarseRow[j] = &tables.rows[j * 1024];
  m.nibble = tables.nibble.data();

  std::vector<uint8_t> work(65536);
  std::vector<Template> templates;
  auto addTemplate = [&](char32_t ch, int strokes, bool any, const Ink& ink) {
    Template t{ch, strokes, any, {}};
    if (Features(m, ink, work, t.values)) templates.push_back(t);
  };

  std::vector<char32_t> list;
  std::vector<std::pair<char32_t, Ink>> hand;
  if (!starter.empty() && !ReadStarter(starter, &hand)) {
    std::fprintf(stderr, "inkmaker: cannot read %s\n", starter.c_str());
    return 1;
  }
  for (auto& [ch, ink] : hand) {
    // Seeding with the character makes its variants independent of the other lines in the file.
    // With the default of 6 variants it gets one plain copy and five distorted ones.
    Rng r(ch);
    Ink plain;
    for (const Stroke& s : ink) plain.push_back(Densify(s, 4));
    addTemplate(ch, int(ink.size()), false, plain);
    for (int v = 1; v < variants; ++v) addTemplate(ch, int(ink.size()), false, Distort(ink, r, 1.0));
  }

  // Shared by the character files, so a character listed twice is taken once, at its first place.
  // Codes above 0xFFFF are passed over because the image stores 16 bits per character.
  std::set<char32_t> listed;
  for (const std::string& chars : charFiles) {
    std::ifstream f(chars);
    if (!f) {
      std::fprintf(stderr, "inkmaker: cannot read %s\n", chars.c_str());
      return 1;
    }
    std::string line;
    while (std::getline(f, line))
      if (!line.empty() && line[0] != '#')
        for (char32_t c : Utf8(line))
          if (c >= 0x3400 && c <= 0xFFFF && listed.insert(c).second) list.push_back(c);
  }
  if (!list.empty()) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return 1;
    std::vector<Font> open;
    for (const std::string& path : fonts) {
      Font font;
      if (OpenFont(lib, path, &font)) open.push_back(font);
      else std::fprintf(stderr, "inkmaker: font %s not usable, skipped\n", path.c_str());
    }
    for (char32_t ch : list)
      for (const Font& font : open) {
        Ink ink;
        if (!GlyphInk(font, ch, &ink)) continue;
        // One template per font: distorted copies of traced glyphs made the
        // match of an unseen font's glyphs worse, not better.
        addTemplate(ch, int(ink.size()), true, ink);
      }
    // Faces belong to the library and are released before it.
    for (Font& font : open) FT_Done_Face(font.face);
    FT_Done_FreeType(lib);
    // A listed character without a template could never be written.
    std::set<char32_t> made;
    // Built from all templates, so a listed character that the starter file covers passes even if
    // no font has it.
    for (const Template& t : templates) made.insert(t.ch);
    std::string missing;
    for (char32_t ch : list)
      if (!made.count(ch)) missing += Utf8Of(ch);
    if (!missing.empty()) {
      std::fprintf(stderr, "inkmaker: no font gives strokes for %s\n", missing.c_str());
      return 1;
    }
  }
  if (templates.empty()) {
    std::fprintf(stderr, "inkmaker: no templates\n");
    return 1;
  }
  if (templates.size() > kMaxTemplates) {
    std::fprintf(stderr, "inkmaker: %zu templates, the image holds at most %u\n", templates.size(), kMaxTemplates);
    return 1;
  }

  int groups = 0;
  std::vector<uint8_t> img = BuildImage(tables, templates, &groups);
  Model check;
  // Parses the finished bytes with the library's own reader, so an image it would refuse does not
  // reach the disk.
  int err = ParseModel(img.data(), uint32_t(img.size()), &check);
  if (err != FA_OK) {
    std::fprintf(stderr, "inkmaker: the image does not pass its own check (error %d)\n", err);
    return 1;
  }
  if (!checkFont.empty()) {
    // How well the image recognises the traced glyphs of a font it was not
    // made from: a rough stand-in for handwriting of the font's characters.
    FT_Library lib;
    Font font;
    if (FT_Init_FreeType(&lib) || !OpenFont(lib, checkFont, &font)) return 1;
    int total = 0, top1 = 0, top10 = 0;
    // Uses the work size the image itself declares, so the check runs with the same room a caller
    // would give it.
    std::vector<uint8_t> w(check.workSize);
    for (char32_t ch : list) {
      Ink ink;
      if (!GlyphInk(font, ch, &ink)) continue;
      std::vector<int16_t> cells = ToCells(ink);
      int s, g;
      if (ReadInk(w.data(), uint32_t(w.size()), cells.data(), uint32_t(cells.size()), &s) != FA_OK ||
          NormaliseAndDraw(w.data(), s, &g) != FA_OK)
        continue;
      ExtractFeatures(w.data(), s, check);
      ComputeCoarse(w.data(), check);
      FA_Result r{};
      // Counted before Classify: a failure there lowers the score, while glyphs the front end
      // refuses are not counted. A first place also counts among the ten.
      ++total;
      if (Classify(w.data(), uint32_t(w.size()), check, s, g, 0x33, &r, 10) != FA_OK) continue;
      for (int i = 0; i < r.count; ++i)
        if (uint16_t(r.candidates[i].code) == ch) {
          top1 += i == 0;
          ++top10;
          break;
        }
    }
    std::printf("inkmaker: %s: %d glyphs, first %d, among ten %d\n", checkFont.c_str(), total, top1, top10);
    FT_Done_Face(font.face);
    FT_Done_FreeType(lib);
  }
  // Writes beside the target and renames at the end, so a failed write leaves an earlier image
  // untouched. fclose is checked because buffered data may fail to reach the disk only then.
  std::string tmp = out + ".tmp";
  FILE* fp = std::fopen(tmp.c_str(), "wb");
  if (!fp || std::fwrite(img.data(), 1, img.size(), fp) != img.size() || std::fclose(fp) != 0) {
    std::fprintf(stderr, "inkmaker: cannot write %s\n", out.c_str());
    return 1;
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0) return 1;
  std::printf("inkmaker: %s: %zu templates in %d groups, %zu bytes\n", out.c_str(), templates.size(), groups,
              img.size());
  return 0;
}
