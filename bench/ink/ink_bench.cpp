// One character recognised from the pen's strokes against the device image,
// and Zinnia (simplified Chinese model) on the same strokes, in one run. The
// figure is the median time of each and their ratio.
#include <benchmark/benchmark.h>
#include <zinnia.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "inkrec.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// 中 as the pad hands it over: client pixels of the writing square, a point
// every 3 pixels.
std::vector<Points> Zhong() {
  // Corner points of the four strokes on a grid of about 100 units: left side, top with right
  // side, bottom, then the middle vertical.
  const std::vector<Points> corners = {{{20, 30}, {20, 70}}, {{20, 30}, {80, 30}, {80, 70}},
                                       {{20, 68}, {80, 68}}, {{50, 5}, {50, 97}}};
  std::vector<Points> out;
  for (const Points& s : corners) {
    Points p;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      // Scales the grid to pixels with a margin of 12: 5 becomes 22.5 and 97 becomes 215.7, inside
      // the 240-pixel square given to Zinnia.
      double x0 = 12 + s[i].first * 2.1, y0 = 12 + s[i].second * 2.1;
      double x1 = 12 + s[i + 1].first * 2.1, y1 = 12 + s[i + 1].second * 2.1;
      // The middle stroke is 193.2 pixels long, which gives 64 steps and 65 points. The minimum of
      // 1 keeps the division by n valid for very short segments.
      int n = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 3));
      // Later segments start at 1 because the previous one already added the shared corner. Every
      // third point is shifted down by one pixel, so the lines are not perfectly straight.
      for (int k = (i == 0 ? 0 : 1); k <= n; ++k)
        p.push_back({int(x0 + (x1 - x0) * k / n), int(y0 + (y1 - y0) * k / n + (k % 3 == 0))});
    }
    out.push_back(p);
  }
  return out;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_RecogniseOneCharacter(benchmark::State& state) {
  std::ifstream f(INK_DEVICE_IMAGE, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), {});
  // The result serves twice: 0 means the image is not usable, any other value is the size of the
  // work buffer handed to FA_Recognize.
  uint16_t workSize = FA_InitializeEx(image.data(), uint32_t(image.size()));
  if (workSize == 0) {
    state.SkipWithError("device image not usable");
    return;
  }
  std::vector<uint8_t> work(workSize);
  zinnia_recognizer_t* zr = zinnia_recognizer_new();
  if (!zinnia_recognizer_open(zr, ZINNIA_MODEL)) {
    state.SkipWithError("zinnia model not found");
    zinnia_recognizer_destroy(zr);
    return;
  }
  std::vector<Points> strokes = Zhong();
  // Layout: the stroke count, then for each stroke its point count followed by x, y pairs. The
  // braces make one element holding 4; parentheses would make four zeros.
  std::vector<int16_t> ink{int16_t(strokes.size())};
  for (const Points& s : strokes) {
    ink.push_back(int16_t(s.size()));
    for (auto [x, y] : s) ink.push_back(int16_t(x)), ink.push_back(int16_t(y));
  }
  zinnia_character_t* zc = zinnia_character_new();
  zinnia_character_set_width(zc, 240);
  zinnia_character_set_height(zc, 240);
  for (size_t s = 0; s < strokes.size(); ++s)
    for (auto [x, y] : strokes[s]) zinnia_character_add(zc, s, x, y);

  std::vector<double> ours, theirs;
  FA_Result r{};
  int firstCode = 0;
  for (auto _ : state) {
    // Only the two recogniser calls lie between the clock readings; freeing Zinnia's result and
    // storing the times come after.
    auto t0 = std::chrono::steady_clock::now();
    uint16_t n = FA_Recognize(work.data(), ink.data(), &r, 0x33);
    auto t1 = std::chrono::steady_clock::now();
    zinnia_result_t* zres = zinnia_recognizer_classify(zr, zc, 10);
    auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(n);
    if (zres) zinnia_result_destroy(zres);
    firstCode = n ? uint16_t(r.candidates[0].code) : 0;
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  double a = Median(ours), b = Median(theirs);
  state.counters["inkrec_median_ms"] = a;
  state.counters["zinnia_median_ms"] = b;
  state.counters["inkrec_over_zinnia"] = b > 0 ? a / b : 0;
  // Reports 1 when the last iteration's first candidate was 中 (U+4E2D), otherwise 0; a wrong
  // answer does not fail the run.
  state.counters["first_is_zhong"] = firstCode == 0x4E2D;
  zinnia_character_destroy(zc);
  zinnia_recognizer_destroy(zr);
}
BENCHMARK(BM_RecogniseOneCharacter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
