// Tests of the recogniser: the grid and feature bytes of simple strokes, the
// classification arithmetic on a hand-made image, recognition of jittered
// starter characters against the maker's test image, and the refusals of bad
// images and bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ink_engine.h"
#include "ink_test_util.h"
#include "inkrec.h"

using namespace inkrec;

namespace {

using namespace inktest;

// Runs the front end on an ink; returns the work buffer.
struct Front {
  std::vector<uint8_t> work = std::vector<uint8_t>(16384, 0xAA);
  int strokes = 0, segments = 0;
  const uint8_t* grid() const { return work.data() + wk::kGrid; }
  const uint8_t* features() const { return work.data() + wk::kFeatures; }
};

Model FrontModel() {
  Model m;
  m.mode = 'P';
  m.featureLength = 1024;
  const uint16_t starts[kLists] = {0, 1024, 1792, 2304, 2688, 3008, 3264, 3456, 3648, 3840, 4032, 4040, 4048, 4056, 4064, 4072};
  std::memcpy(m.listStart, starts, sizeof starts);
  ComputeListRooms(m.listStart, m.listRoom);
  return m;
}

Front RunFront(const std::vector<Points>& strokes, bool features) {
  Front f;
  std::vector<int16_t> ink = MakeInk(strokes);
  EXPECT_EQ(ReadInk(f.work.data(), uint32_t(f.work.size()), ink.data(), uint32_t(ink.size()), &f.strokes), FA_OK);
  // Keep the grid for inspection: features reuse the grid area for the lists.
  EXPECT_EQ(NormaliseAndDraw(f.work.data(), f.strokes, &f.segments), FA_OK);
  if (features) ExtractFeatures(f.work.data(), f.strokes, FrontModel());
  return f;
}

std::map<int, int> NonZero(const uint8_t* fs) {
  std::map<int, int> out;
  for (int i = 0; i < 1024; ++i)
    if (fs[i]) out[i] = fs[i];
  return out;
}

TEST(InkFront, HorizontalLineLiesOnTheMiddleRow) {
  Front f = RunFront({{{100, 500}, {900, 500}}}, false);
  EXPECT_EQ(f.strokes, 1);
  EXPECT_EQ(f.segments, 2);  // one run
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(f.grid()[40 * y + x], y == 19 ? 8 : 0) << x << "," << y;
}

TEST(InkFront, HorizontalLineFeatureBytes) {
  Front f = RunFront({{{100, 500}, {900, 500}}}, true);
  // Side scans: the left and right lines of row 19 meet the line at once (first
  // layer) and then run along it (seen); every top line meets it at its 20th cell.
  // Diagonal families that reach row 19 within 20 cells meet it once per line.
  std::map<int, int> expected = {
      {1, 1},    {4, 10},   {5, 10},   {6, 10},   {7, 10},   {9, 1},    {515, 1},  {531, 1},
      {256, 10}, {257, 10}, {258, 10}, {259, 10}, {260, 10}, {261, 10}, {262, 10}, {263, 10},
      {264, 10}, {265, 9},  {268, 10}, {269, 9}};
  EXPECT_EQ(NonZero(f.features()), expected);
}

TEST(InkFront, VerticalLineFillsTheMiddleColumn) {
  Front f = RunFront({{{500, 100}, {500, 900}}}, true);
  // The feature string is built after the grid is read; redraw for the grid.
  Front g = RunFront({{{500, 100}, {500, 900}}}, false);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(g.grid()[40 * y + x], x == 19 ? 10 : 0) << x << "," << y;
  std::map<int, int> fs = NonZero(f.features());
  // South is direction 2: the top line of column 19 meets it first (slot 4 + 1)
  // and runs down it; left lines meet it at their 20th cell (slots 0 ... 3).
  EXPECT_EQ(fs[2 * 16 + 4 + 1], 1);
  EXPECT_EQ(fs[512 + 2 * 32 + 8 + 3], 1);
  for (int band = 0; band < 4; ++band) EXPECT_EQ(fs[2 * 16 + band], 10);
  for (auto [pos, v] : fs) {
    int area = pos / 256, d = area == 0 || area == 1 ? (pos % 128) / 16 : (pos % 256) / 32;
    EXPECT_EQ(d, 2) << "position " << pos;
  }
}

TEST(InkFront, HookTurnsAndEndsUpLeft) {
  // Down, then a short flick up to the left, with points as dense as the pad's.
  Points hook;
  for (int y = 100; y <= 900; y += 20) hook.push_back({500, y});
  for (int k = 1; k <= 8; ++k) hook.push_back({500 - 10 * k, 900 - 10 * k});
  Front f = RunFront({hook}, false);
  EXPECT_GE(f.segments, 3);  // the shaft's run and at least one after the turn
  // With only the three corner points the turning segment is the whole flick:
  // it ends the first run and no second run follows it.
  EXPECT_EQ(RunFront({{{500, 100}, {500, 900}, {420, 820}}}, false).segments, 2);
  // The shaft runs south down one column; the flick's cells go west, north-west
  // or north, all in the lower rows left of the shaft.
  int shaft = -1, south = 0, flick = 0;
  for (int i = 0; i < kGridCells; ++i)
    if (f.grid()[i] == 10) ++south, shaft = i % 40;
  EXPECT_GE(south, 19);
  for (int i = 0; i < kGridCells; ++i) {
    int c = f.grid()[i];
    if (c == 12 || c == 13 || c == 14) {
      ++flick;
      EXPECT_LE(i % 40, shaft);
      EXPECT_GE(i / 40, 30);
    }
  }
  EXPECT_GE(flick, 3);
}

TEST(InkFront, RightToLeftStrokeIsReversedOnlyWithOthers) {
  Front alone = RunFront({{{900, 500}, {100, 500}}}, false);
  EXPECT_EQ(alone.grid()[40 * 19 + 5], 12);  // drawn west
  Front two = RunFront({{{900, 300}, {100, 300}}, {{100, 700}, {900, 700}}}, false);
  int east = 0, west = 0;
  for (int i = 0; i < kGridCells; ++i) east += two.grid()[i] == 8, west += two.grid()[i] == 12;
  EXPECT_GT(east, 60);
  EXPECT_EQ(west, 0);
}

TEST(InkFront, TapsAndOutOfRangePoints) {
  std::vector<uint8_t> work(16384);
  int strokes, segments;
  std::vector<int16_t> tap = MakeInk({{{500, 500}, {502, 501}}});
  ASSERT_EQ(ReadInk(work.data(), 16384, tap.data(), uint32_t(tap.size()), &strokes), FA_OK);
  EXPECT_EQ(NormaliseAndDraw(work.data(), strokes, &segments), FA_ERR_TAP);
  std::vector<int16_t> taps = MakeInk({{{500, 500}}, {{700, 500}}});
  ASSERT_EQ(ReadInk(work.data(), 16384, taps.data(), uint32_t(taps.size()), &strokes), FA_OK);
  EXPECT_EQ(strokes, 2);
  EXPECT_EQ(NormaliseAndDraw(work.data(), strokes, &segments), FA_OK);
  // A stroke made only of points outside 0 ... 1023 is skipped.
  std::vector<int16_t> out = MakeInk({{{-5, 10}, {2000, 10}}, {{100, 100}, {800, 100}}});
  ASSERT_EQ(ReadInk(work.data(), 16384, out.data(), uint32_t(out.size()), &strokes), FA_OK);
  EXPECT_EQ(strokes, 1);
  // Zero-size box: two strokes on one point.
  std::vector<int16_t> dot = MakeInk({{{300, 300}}, {{300, 300}}});
  ASSERT_EQ(ReadInk(work.data(), 16384, dot.data(), uint32_t(dot.size()), &strokes), FA_OK);
  EXPECT_EQ(NormaliseAndDraw(work.data(), strokes, &segments), FA_OK);
}

// Features of a grid drawn by hand (one stroke: no pen-up links).
std::map<int, int> FeaturesOfGrid(const std::vector<std::pair<int, uint8_t>>& cells, uint8_t mode) {
  std::vector<uint8_t> work(16384, 0);
  work[wk::kPoints] = 0xFF, work[wk::kPoints + 1] = 0xFF;
  for (auto [i, code] : cells) work[wk::kGrid + i] = code;
  Model m = FrontModel();
  m.mode = mode;
  ExtractFeatures(work.data(), 1, m);
  return NonZero(work.data() + wk::kFeatures);
}

TEST(InkFront, InkGapInkCountsBothLayers) {
  // Row 5: south ink at x = 2, a gap, south ink at x = 6.
  std::map<int, int> two = FeaturesOfGrid({{40 * 5 + 2, 10}, {40 * 5 + 6, 10}}, 'P');
  EXPECT_EQ(two[2 * 16 + 0], 1);              // first layer, left side, rows 0-9
  EXPECT_EQ(two[128 + 2 * 16 + 0], 1);        // second layer
  EXPECT_EQ(two[512 + 2 * 32 + 0 * 8 + 1], 1);  // seen, rows 5-9
  // Row 7: one unbroken east run from x = 2 to 5: first layer and seen only.
  std::map<int, int> run = FeaturesOfGrid({{282, 8}, {283, 8}, {284, 8}, {285, 8}}, 'P');
  EXPECT_EQ(run[0], 1);
  EXPECT_EQ(run.count(128), 0u);
  EXPECT_EQ(run[512 + 1], 1);
  // A pen-up code alone is seen but is no ink.
  std::map<int, int> up = FeaturesOfGrid({{282, 0x80}}, 'P');
  EXPECT_EQ(up.count(0), 0u);
  EXPECT_EQ(up[512 + 1], 1);
}

TEST(InkFront, ModeZMakesNoSideScans) {
  std::map<int, int> z = FeaturesOfGrid({{282, 8}, {283, 8}, {284, 9}, {325, 10}}, 'Z');
  ASSERT_FALSE(z.empty());
  for (auto [pos, v] : z) EXPECT_LT(pos, 512) << pos;
  std::map<int, int> p = FeaturesOfGrid({{282, 8}, {283, 8}, {284, 9}, {325, 10}}, 'P');
  // The diagonal histograms of 'P' (area 1) are the histograms of 'Z' (area 0).
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p.count(256 + i) ? p[256 + i] : 0, z.count(i) ? z[i] : 0) << i;
}

// ---- a hand-made image: two coarse features (one pair), four templates ----
struct HandImage {
  std::vector<uint8_t> bytes;
};

// Section 0: the header, with the section table in its unused bytes (as the
// maker places it), or the header followed by the table; section 1: all
// tables and rows. Coarse feature 0 counts first-layer east hits from the left
// side (weight 128 per count: value = 64 + count), feature 1 is always 64.
constexpr uint32_t kHandTable = hdr::kFreeStart;
constexpr uint32_t kHandSection1 = hdr::kSize;
HandImage MakeHandImage(const std::vector<std::array<uint8_t, 2>>& values, const std::vector<int16_t>& codes,
                        uint16_t budget0 = 100, bool tableAfterHeader = false) {
  HandImage h;
  const uint32_t T = uint32_t(values.size());
  std::vector<uint8_t> s1(256 * 50, 0);
  // Page 0-31: coarse weights (16 x 256 int16): column 1 = 128 per count.
  for (int v = 0; v < 16; ++v) Put16(&s1[512 * v + 2], uint16_t(128 * (v + 1)));
  // Pages 32-35: lookup row of feature 0 (positions 0-3: left side, east, bands 0-3).
  for (int p = 0; p < 4; ++p) s1[32 * 256 + p] = 1;
  // Pages 36-39: lookup row of feature 1: all zero columns.
  // Page 40: nibble table of pair 0 (levels of ink_layout), lookup index, code index.
  for (int v = 0; v < 128; ++v) s1[40 * 256 + v] = uint8_t((CoarseLevel(v) << 4) | CoarseLevel(v));
  // Page 41: lookup index (section 1, pages 32 and 36); code index (section 1, page 46).
  s1[41 * 256 + 0] = 1, s1[41 * 256 + 1] = 1, s1[41 * 256 + 128] = 32, s1[41 * 256 + 129] = 36;
  const uint32_t codeIndex = 42 * 256;
  s1[codeIndex] = 1, s1[codeIndex + 128] = 47;
  // Pages 43-45: fine weights W[d] = d, then the bases.
  for (int d = 0; d < 256; ++d) Put16(&s1[43 * 256 + 2 * d], uint16_t(d));  // spills onto page 44
  for (int l = 0; l < 16; ++l) s1[43 * 256 + 512 + l] = uint8_t(LevelBase(l)), s1[43 * 256 + 528 + l] = uint8_t(LevelBase(l));
  // Page 46: one group of all templates (category 2, 1 stroke, any shape).
  Put16(&s1[46 * 256], 0x0002 | kCatAnyStrokes);
  Put16(&s1[46 * 256 + 2], 0);
  s1[46 * 256 + 4] = uint8_t(T), s1[46 * 256 + 5] = 1, s1[46 * 256 + 6] = 0, s1[46 * 256 + 7] = 15;
  // Page 47: codes. Page 48: row A of pair 0; page 49: row B.
  for (uint32_t t = 0; t < T; ++t) {
    Put16(&s1[47 * 256 + 2 * t], uint16_t(codes[t]));
    int ve = values[t][0], vo = values[t][1];
    int le = CoarseLevel(ve), lo = CoarseLevel(vo);
    s1[48 * 256 + t] = uint8_t((lo << 4) | le);
    s1[49 * 256 + t] = uint8_t(((vo - LevelBase(lo)) << 4) | (ve - LevelBase(le)));
  }

  const uint32_t table = tableAfterHeader ? hdr::kSize : kHandTable;
  std::vector<uint8_t> s0(tableAfterHeader ? hdr::kSize + 2 + 4 : hdr::kSize, 0);
  s0[hdr::kMode] = 'P';
  s0[hdr::kFinePairs] = 1;
  Put16(&s0[hdr::kWorkSize], 12288);
  s0[hdr::kCoarseCount] = 2;
  s0[hdr::kFlags] = kHdrSimpleRange;
  s0[hdr::kStageSizes] = 1;
  Put16(&s0[hdr::kBudgets], budget0);
  for (int i = 1; i < 4; ++i) Put16(&s0[hdr::kBudgets + 2 * i], 100);
  Put16(&s0[hdr::kCoarseWeightOff], 0);
  Put16(&s0[hdr::kNibbleOff], 40 * 256);
  Put16(&s0[hdr::kGroupOff], 46 * 256);
  Put16(&s0[hdr::kFineWeightOff], 43 * 256);
  Put16(&s0[hdr::kCoarseLookupOff], 41 * 256);
  Put16(&s0[hdr::kCodeTableOff], uint16_t(codeIndex));
  s0[hdr::kCoarseLookupSec] = 1, s0[hdr::kCodeTableSec] = 1, s0[hdr::kNibbleSec] = 1;
  s0[hdr::kGroupSec] = 1, s0[hdr::kFineWeightSec] = 1, s0[hdr::kCoarseWeightSec] = 1;
  Put32(&s0[hdr::kSectionTable], table);
  const uint16_t starts[kLists] = {0, 1024, 1792, 2304, 2688, 3008, 3264, 3456, 3648, 3840, 4032, 4040, 4048, 4056, 4064, 4072};
  for (int v = 0; v < kLists; ++v) Put16(&s0[hdr::kListStarts + 2 * v], starts[v]);
  s0[hdr::kSectionsMinus1] = 1;
  Put16(&s0[hdr::kFeatureLength], 1024);
  Put16(&s0[hdr::kGroupCount], 1);
  s0[hdr::kFineRowSec] = 1, s0[hdr::kFineRowPage] = 48;
  s0[hdr::kFineRow2Sec] = 1, s0[hdr::kFineRow2Page] = 49;
  Put16(&s0[table], 2);
  Put16(&s0[table + 2], uint16_t(s0.size()));
  Put16(&s0[table + 4], uint16_t(s1.size()));
  h.bytes = s0;
  h.bytes.insert(h.bytes.end(), s1.begin(), s1.end());
  return h;
}

// An ink whose left-side first-layer east count is 10 per band of rows
// 0-9 ... : one long horizontal line per band gives 1 hit each.
TEST(InkClassify, ArithmeticOnHandMadeImage) {
  // Ink values: feature 0 = 64 + hits, feature 1 = 64.
  // Templates (values): t0 (70, 64), t1 (66, 64), t2 (66, 64) same code as t1, t3 (100, 64).
  HandImage img = MakeHandImage({{{70, 64}}, {{66, 64}}, {{66, 64}}, {{100, 64}}}, {u'甲', u'乙', u'乙', u'丙'});
  Model m;
  ASSERT_EQ(ParseModel(img.bytes.data(), uint32_t(img.bytes.size()), &m), FA_OK);
  std::vector<uint8_t> work(12288, 0);
  // A stroke count of 1 (horizontal line): set the features directly.
  work[wk::kCoarse] = 67, work[wk::kCoarse + 1] = 64;
  work[wk::kNibbleCodes] = uint8_t((CoarseLevel(67) << 4) | CoarseLevel(64));
  FA_Result r{};
  ASSERT_EQ(Classify(work.data(), uint32_t(work.size()), m, 1, 2, 0x33, &r, 10), FA_OK);
  // Final distance with W[d] = d: |70-67| = 3, |66-67| = 1 (twice, same code), |100-67| = 33.
  ASSERT_EQ(r.count, 3);
  EXPECT_EQ(r.candidates[0].code, int16_t(u'乙'));
  EXPECT_EQ(r.candidates[0].distance, 1);
  EXPECT_EQ(r.candidates[1].code, int16_t(u'甲'));
  EXPECT_EQ(r.candidates[1].distance, 3);
  EXPECT_EQ(r.candidates[2].code, int16_t(u'丙'));
  EXPECT_EQ(r.candidates[2].distance, 33);
  // A stage-0 budget of 1: city-block on the levels (67 and 64 give 1 and 1).
  HandImage tight = MakeHandImage({{{70, 64}}, {{66, 64}}, {{66, 64}}, {{100, 64}}}, {u'甲', u'乙', u'乙', u'丙'}, 1);
  ASSERT_EQ(ParseModel(tight.bytes.data(), uint32_t(tight.bytes.size()), &m), FA_OK);
  ASSERT_EQ(Classify(work.data(), uint32_t(work.size()), m, 1, 2, 0x33, &r, 10), FA_OK);
  // Stage 0 gives 甲 1, 乙 0, 乙 0, 丙 9: the histogram threshold alone (first
  // sum past the budget at 0) would keep none; the tie at 0 fills the budget
  // with the first of them.
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.candidates[0].code, int16_t(u'乙'));
  EXPECT_EQ(r.candidates[0].distance, 1);
  // A mask that meets no category gives no result.
  EXPECT_EQ(Classify(work.data(), uint32_t(work.size()), m, 1, 2, 0x01, &r, 10), FA_ERR_NO_GROUP);
  EXPECT_EQ(r.count, 0);
}

TEST(InkClassify, GroupFilterByCategoryAndStrokes) {
  // One group; its category bits and stroke count decide whether a 3-stroke
  // ink with 6 segments (range 2 ... 7 with the simple rule) sees it.
  struct Case {
    uint16_t bits;
    uint8_t strokes;
    uint16_t mask;
    bool passes;
  };
  const Case cases[] = {
      {0x0002, 3, 0x33, true},    {0x0002, 7, 0x33, true},   {0x0002, 8, 0x33, false},
      {0x0002, 1, 0x33, false},   {0x0010, 3, 0x33, true},   {0x0010, 4, 0x33, false},
      {0x8002, 40, 0x33, true},   {0x0004, 3, 0x33, false},  {0x0002, 3, 2, true},
  };
  for (const Case& c : cases) {
    HandImage img = MakeHandImage({{{70, 64}}}, {u'甲'});
    Put16(&img.bytes[kHandSection1 + 46 * 256], c.bits);
    img.bytes[kHandSection1 + 46 * 256 + 5] = c.strokes;
    Model m;
    ASSERT_EQ(ParseModel(img.bytes.data(), uint32_t(img.bytes.size()), &m), FA_OK);
    std::vector<uint8_t> work(12288, 0);
    work[wk::kCoarse] = 64, work[wk::kCoarse + 1] = 64;
    FA_Result r{};
    int err = Classify(work.data(), uint32_t(work.size()), m, 3, 6, c.mask, &r, 10);
    EXPECT_EQ(err == FA_OK, c.passes) << std::hex << c.bits << " strokes " << int(c.strokes);
  }
}

TEST(InkClassify, EqualDistancesKeepTheirOrder) {
  HandImage img = MakeHandImage({{{64, 70}}, {{70, 64}}, {{64, 58 + 6}}, {{58 + 12, 64}}}, {u'甲', u'乙', u'丙', u'丁'});
  Model m;
  ASSERT_EQ(ParseModel(img.bytes.data(), uint32_t(img.bytes.size()), &m), FA_OK);
  std::vector<uint8_t> work(12288, 0);
  work[wk::kCoarse] = 64, work[wk::kCoarse + 1] = 64;
  work[wk::kNibbleCodes] = uint8_t((CoarseLevel(64) << 4) | CoarseLevel(64));
  FA_Result r{};
  ASSERT_EQ(Classify(work.data(), uint32_t(work.size()), m, 1, 2, 0x33, &r, 10), FA_OK);
  ASSERT_EQ(r.count, 4);
  // 丙 is exact; 甲, 乙 and 丁 all lie 6 away and keep the template order.
  EXPECT_EQ(r.candidates[0].code, int16_t(u'丙'));
  EXPECT_EQ(r.candidates[1].code, int16_t(u'甲'));
  EXPECT_EQ(r.candidates[2].code, int16_t(u'乙'));
  EXPECT_EQ(r.candidates[3].code, int16_t(u'丁'));
  EXPECT_EQ(r.candidates[1].distance, r.candidates[3].distance);
}

TEST(InkClassify, CoarseValuesFromTheInk) {
  // Through the exports: four horizontal lines in the four bands of rows give
  // left-side first-layer east hits: feature 0 = 64 + hits.
  HandImage img = MakeHandImage({{{64 + 4, 64}}, {{64 + 20, 64}}}, {u'甲', u'乙'});
  ASSERT_EQ(FA_InitializeEx(img.bytes.data(), uint32_t(img.bytes.size())), 12288);
  std::vector<uint8_t> work(12288);
  std::vector<int16_t> ink = MakeInk({{{100, 100}, {900, 100}}, {{100, 366}, {900, 366}},
                                      {{100, 633}, {900, 633}}, {{100, 900}, {900, 900}}});
  FA_Result r{};
  ASSERT_GT(FA_Recognize(work.data(), ink.data(), &r, 0x33), 0);
  int hits = 0;
  for (int p = 0; p < 4; ++p) hits += work[wk::kFeatures + p];
  EXPECT_GT(hits, 0);
  EXPECT_EQ(work[wk::kCoarse], 64 + hits);
  EXPECT_EQ(work[wk::kCoarse + 1], 64);
  EXPECT_EQ(r.candidates[0].code, int16_t(hits <= 12 ? u'甲' : u'乙'));
}

// ---- the maker's starter image ----
class StarterImage : public ::testing::Test {
 protected:
  void SetUp() override {
    image = ReadFile(INK_TEST_IMAGE);
    ASSERT_FALSE(image.empty()) << INK_TEST_IMAGE;
    workSize = FA_InitializeEx(image.data(), uint32_t(image.size()));
    ASSERT_GT(workSize, 8192);
    work.assign(workSize, 0);
  }
  std::vector<uint8_t> image, work;
  uint16_t workSize = 0;
};

TEST_F(StarterImage, JitteredStarterCharactersRankFirst) {
  struct Case {
    char16_t ch;
    std::vector<Points> strokes;
  };
  const std::vector<Case> cases = {
      {u'口', {{{22, 22}, {22, 82}}, {{22, 22}, {78, 22}, {78, 82}}, {{22, 80}, {78, 80}}}},
      {u'十', {{{10, 45}, {90, 45}}, {{50, 8}, {50, 95}}}},
      {u'中', {{{20, 30}, {20, 70}}, {{20, 30}, {80, 30}, {80, 70}}, {{20, 68}, {80, 68}}, {{50, 5}, {50, 97}}}},
      {u'三', {{{20, 20}, {80, 20}}, {{28, 50}, {72, 50}}, {{10, 82}, {90, 82}}}},
      {u'人', {{{52, 8}, {45, 45}, {10, 92}}, {{48, 42}, {90, 92}}}},
  };
  for (const Case& c : cases)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::vector<int16_t> ink = Write(c.strokes, seed * 977 + c.ch);
      FA_Result r{};
      uint16_t n = FA_Recognize(work.data(), ink.data(), &r, 0x33);
      ASSERT_GT(n, 0) << "seed " << seed;
      EXPECT_EQ(r.candidates[0].code, int16_t(c.ch)) << "seed " << seed << " char " << int(c.ch);
      EXPECT_LE(n, FA_MAX_CANDIDATES);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < i; ++k) {
          EXPECT_NE(r.candidates[i].code, r.candidates[k].code);
          EXPECT_LE(r.candidates[k].distance, r.candidates[i].distance);
        }
    }
}

TEST_F(StarterImage, MaskTwoRepeatsTheLastFeatures) {
  std::vector<int16_t> kou = Write({{{22, 22}, {22, 82}}, {{22, 22}, {78, 22}, {78, 82}}, {{22, 80}, {78, 80}}}, 5);
  std::vector<int16_t> yi = MakeInk({{{20, 120}, {220, 120}}});
  FA_Result first{}, again{};
  // Mask 2 before any recognition on this buffer has nothing to repeat.
  EXPECT_EQ(FA_Recognize(work.data(), yi.data(), &again, 2), 0);
  EXPECT_EQ(FA_LastError(), FA_ERR_NO_FEATURES);
  ASSERT_GT(FA_Recognize(work.data(), kou.data(), &first, 0x33), 0);
  ASSERT_GT(FA_Recognize(work.data(), yi.data(), &again, 2), 0);
  EXPECT_EQ(again.candidates[0].code, first.candidates[0].code);
}

TEST_F(StarterImage, BadInputIsRefused) {
  FA_Result r{};
  r.count = 77;
  std::vector<int16_t> ok = MakeInk({{{20, 120}, {220, 120}}});
  // Arguments: the result stays untouched.
  EXPECT_EQ(FA_Recognize(nullptr, ok.data(), &r, 0x33), 0);
  EXPECT_EQ(FA_Recognize(work.data(), nullptr, &r, 0x33), 0);
  EXPECT_EQ(FA_Recognize(work.data(), ok.data(), nullptr, 0x33), 0);
  EXPECT_EQ(FA_Recognize(work.data(), ok.data(), &r, 0), 0);
  int16_t empty[1] = {0};
  EXPECT_EQ(FA_Recognize(work.data(), empty, &r, 0x33), 0);
  EXPECT_EQ(r.count, 77);

  struct Bad {
    const char* what;
    std::vector<int16_t> ink;
    uint32_t cells;  // 0: the ink's own size
    int error;
  };
  std::vector<int16_t> longInk{1, 30000};
  for (int i = 0; i < 30000; ++i) longInk.push_back(int16_t(i % 1000)), longInk.push_back(int16_t((i / 1000) * 30));
  const std::vector<Bad> bad = {
      {"negative stroke count", {-1, 2, 1, 1, 5, 5}, 0, FA_ERR_BAD_INK},
      {"negative point count", {1, -3, 1, 1}, 0, FA_ERR_BAD_INK},
      {"points beyond the ink", {1, 50, 1, 1, 5, 5}, 0, FA_ERR_BAD_INK},
      {"strokes beyond the ink", {3, 2, 1, 1, 500, 5}, 0, FA_ERR_BAD_INK},
      {"more points than the work buffer", longInk, 0, FA_ERR_INK_TOO_LONG},
      {"only points outside", {1, 2, -4, 5, 1200, 5}, 0, FA_ERR_NO_STROKE},
      {"a single tap", {1, 2, 100, 100, 101, 101}, 0, FA_ERR_TAP},
      {"a single point", {1, 1, 100, 100}, 0, FA_ERR_TAP},
  };
  for (const Bad& b : bad) {
    r.count = 77;
    uint32_t cells = b.cells ? b.cells : uint32_t(b.ink.size());
    EXPECT_EQ(FA_RecognizeEx(work.data(), workSize, b.ink.data(), cells, &r, 0x33), 0) << b.what;
    EXPECT_EQ(FA_LastError(), b.error) << b.what;
    EXPECT_EQ(r.count, 0) << b.what;
  }
  // Two strokes on one point: a zero-size box is still written, without a division by zero.
  std::vector<int16_t> dot{2, 1, 100, 100, 1, 100, 100};
  FA_RecognizeEx(work.data(), workSize, dot.data(), uint32_t(dot.size()), &r, 0x33);
  EXPECT_NE(FA_LastError(), FA_ERR_TAP);
  // A work buffer smaller than the image asks for.
  EXPECT_EQ(FA_RecognizeEx(work.data(), workSize - 1, ok.data(), uint32_t(ok.size()), &r, 0x33), 0);
  EXPECT_EQ(FA_LastError(), FA_ERR_WORK_SMALL);
  // More than 64 strokes: the rest are ignored.
  std::vector<Points> many;
  for (int s = 0; s < 70; ++s) many.push_back({{10 + 3 * s, 20}, {10 + 3 * s, 200}});
  std::vector<int16_t> manyInk = MakeInk(many);
  FA_RecognizeEx(work.data(), workSize, manyInk.data(), uint32_t(manyInk.size()), &r, 0x33);
  EXPECT_EQ(work[wk::kLastCall], 64);
}

TEST(InkImage, BadImagesAreRefused) {
  HandImage good = MakeHandImage({{{70, 64}}, {{66, 64}}}, {u'甲', u'乙'});
  const uint32_t size = uint32_t(good.bytes.size());
  ASSERT_EQ(FA_InitializeEx(good.bytes.data(), size), 12288);
  EXPECT_EQ(FA_Initialize(good.bytes.data()), 12288);
  std::vector<uint8_t> work(12288);
  std::vector<int16_t> ink = MakeInk({{{20, 120}, {220, 120}}});
  FA_Result r{};
  // A null image answers 0 and leaves the image bound before: it still
  // recognises, for FA_Initialize and FA_InitializeEx alike.
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "FA_InitializeEx" : "FA_Initialize");
    EXPECT_EQ(ex ? FA_InitializeEx(nullptr, size) : FA_Initialize(nullptr), 0);
    EXPECT_EQ(FA_LastError(), FA_ERR_NULL_IMAGE);
    r = FA_Result{};
    EXPECT_GT(FA_Recognize(work.data(), ink.data(), &r, 0x33), 0);
  }
  // FA_Recognize with no bound image: a damaged image unbinds the one before.
  EXPECT_EQ(FA_InitializeEx(good.bytes.data(), 16), 0);
  EXPECT_EQ(FA_Recognize(work.data(), ink.data(), &r, 0x33), 0);
  EXPECT_EQ(FA_LastError(), FA_ERR_NOT_INITIALISED);

  // Without a size FA_Initialize reads only what the header vouches for: the
  // sound image at the very end of readable memory binds and recognises.
  {
    GuardedCopy at(good.bytes);
    ASSERT_EQ(FA_Initialize(at.data()), 12288);
    EXPECT_GT(FA_Recognize(work.data(), ink.data(), &r, 0x33), 0);
  }
  // A table after the header is sound, but only the size can show that it
  // lies inside the image.
  {
    HandImage after = MakeHandImage({{{70, 64}}, {{66, 64}}}, {u'甲', u'乙'}, 100, true);
    EXPECT_EQ(FA_InitializeEx(after.bytes.data(), uint32_t(after.bytes.size())), 12288);
    GuardedCopy at(after.bytes);
    EXPECT_EQ(FA_Initialize(at.data()), 0);
    EXPECT_EQ(FA_LastError(), FA_ERR_SECTIONS);
  }

  // Each damaged image goes to FA_InitializeEx with its size and, unless it
  // is cut short (which only the size can tell), to FA_Initialize as a copy
  // ending at a guard page, where a read past the image faults.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    uint32_t size;  // 0: the image's size; else the image is cut to it
    int error;
  };
  const std::vector<Case> cases = {
      {"shorter than the header", [](auto&) {}, 300, FA_ERR_IMAGE_SHORT},
      {"cut inside a section", [](auto&) {}, size - 10, FA_ERR_IMAGE_SHORT},
      {"too many sections", [](auto& b) { b[hdr::kSectionsMinus1] = 250; }, 0, FA_ERR_SECTIONS},
      {"section table outside", [](auto& b) { Put32(&b[hdr::kSectionTable], 0xFFFFFF00u); }, 0, FA_ERR_SECTIONS},
      {"section table past the image", [=](auto& b) { Put32(&b[hdr::kSectionTable], size + 64); }, 0, FA_ERR_SECTIONS},
      {"section table at the image's end", [=](auto& b) { Put32(&b[hdr::kSectionTable], size - 2); }, 0,
       FA_ERR_SECTIONS},
      {"section table across the header's end", [](auto& b) { Put32(&b[hdr::kSectionTable], hdr::kSize - 4); }, 0,
       FA_ERR_SECTIONS},
      {"section 0 shorter than the header", [](auto& b) { Put16(&b[kHandTable + 2], 100); }, 0, FA_ERR_SECTIONS},
      {"odd coarse count", [](auto& b) { b[hdr::kCoarseCount] = 3; }, 0, FA_ERR_HEADER},
      {"coarse count over 128", [](auto& b) { b[hdr::kCoarseCount] = 200; }, 0, FA_ERR_HEADER},
      {"five stage-0 features", [](auto& b) { b[hdr::kStageSizes] = 5; }, 0, FA_ERR_HEADER},
      {"zero budget", [](auto& b) { Put16(&b[hdr::kBudgets + 2], 0); }, 0, FA_ERR_HEADER},
      {"feature string over 1024", [](auto& b) { Put16(&b[hdr::kFeatureLength], 2000); }, 0, FA_ERR_HEADER},
      {"overlapping lists", [](auto& b) { Put16(&b[hdr::kListStarts + 2], 0); }, 0, FA_ERR_HEADER},
      {"table in a missing section", [](auto& b) { b[hdr::kNibbleSec] = 7; }, 0, FA_ERR_TABLE},
      {"table past its section", [](auto& b) { Put16(&b[hdr::kGroupOff], 0xFFF0); }, 0, FA_ERR_TABLE},
      {"template row past its section", [](auto& b) { b[hdr::kFineRowPage] = 250; }, 0, FA_ERR_TABLE},
      {"lookup row past its section", [](auto& b) { b[kHandSection1 + 41 * 256 + 128] = 250; }, 0, FA_ERR_TABLE},
      {"negative first template", [](auto& b) { Put16(&b[kHandSection1 + 46 * 256 + 2], 0xFFFF); }, 0, FA_ERR_TABLE},
      {"work size below the fixed areas", [](auto& b) { Put16(&b[hdr::kWorkSize], 6000); }, 0, FA_ERR_WORK_SIZE},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good.bytes;
    c.spoil(b);
    EXPECT_EQ(FA_InitializeEx(b.data(), c.size ? c.size : uint32_t(b.size())), 0) << c.what;
    EXPECT_EQ(FA_LastError(), c.error) << c.what;
    if (c.size) continue;
    GuardedCopy at(b);
    EXPECT_EQ(FA_Initialize(at.data()), 0) << c.what;
    EXPECT_EQ(FA_LastError(), c.error) << c.what;
  }
}

}  // namespace

namespace {

// Damaged copies of a real image: whatever the damage, the image is refused
// or recognition runs inside the buffers (the sanitiser build checks that).
TEST(InkImage, DamagedImagesNeverReachOutside) {
  std::vector<uint8_t> image = ReadFile(INK_TEST_IMAGE);
  ASSERT_FALSE(image.empty());
  std::vector<int16_t> ink = Write({{{22, 22}, {22, 82}}, {{22, 22}, {78, 22}, {78, 82}}, {{22, 80}, {78, 80}}}, 9);
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  int refused = 0, ran = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> b = image;
    int hits = 1 + next() % 4;
    for (int k = 0; k < hits; ++k) {
      // Mostly the header and the section table, where offsets live.
      uint32_t at = (next() % 4) ? next() % 560 : next() % uint32_t(b.size());
      b[at] = uint8_t(next());
    }
    uint32_t size = (round % 10 == 0) ? next() % uint32_t(b.size()) : uint32_t(b.size());
    // The image lives in a buffer of exactly its size.
    std::vector<uint8_t> exact(b.begin(), b.begin() + size);
    uint16_t ws = FA_InitializeEx(exact.data(), size);
    if (ws == 0) {
      ++refused;
      continue;
    }
    std::vector<uint8_t> work(ws);
    FA_Result r{};
    FA_RecognizeEx(work.data(), ws, ink.data(), uint32_t(ink.size()), &r, 0x33);
    EXPECT_LE(r.count, FA_MAX_CANDIDATES);
    ++ran;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(ran, 0);
}

}  // namespace
