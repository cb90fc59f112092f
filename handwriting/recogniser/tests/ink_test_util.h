// Helpers the recogniser's tests share: inks from point lists, pad-like
// jittered writing, whole files, and images at the very end of readable memory.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace inktest {

using Points = std::vector<std::pair<int, int>>;

inline std::vector<int16_t> MakeInk(const std::vector<Points>& strokes) {
  std::vector<int16_t> ink{int16_t(strokes.size())};
  for (const Points& s : strokes) {
    ink.push_back(int16_t(s.size()));
    for (auto [x, y] : s) ink.push_back(int16_t(x)), ink.push_back(int16_t(y));
  }
  return ink;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Pad-like writing: the strokes of a 100 x 100 description in a 225-pixel
// square, points every 3 pixels, jittered by a fixed random walk.
inline std::vector<int16_t> Write(const std::vector<Points>& strokes, unsigned seed) {
  std::srand(seed);
  auto j = [] { return (std::rand() % 7) - 3; };
  double sx = 0.9 + (std::rand() % 20) / 100.0, sy = 0.9 + (std::rand() % 20) / 100.0;
  std::vector<Points> out;
  for (const Points& s : strokes) {
    Points p;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
      double x0 = 10 + s[i].first * 2.2 * sx + j(), y0 = 10 + s[i].second * 2.2 * sy + j();
      double x1 = 10 + s[i + 1].first * 2.2 * sx + j(), y1 = 10 + s[i + 1].second * 2.2 * sy + j();
      int n = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 3));
      for (int k = (i == 0 ? 0 : 1); k <= n; ++k)
        p.push_back({int(x0 + (x1 - x0) * k / n) + (std::rand() % 3 - 1), int(y0 + (y1 - y0) * k / n) + (std::rand() % 3 - 1)});
    }
    out.push_back(p);
  }
  return MakeInk(out);
}

// The maker's hand-written starter strokes ("口 22,22 22,82 | ..."), by
// character (UTF-8).
inline std::map<std::string, std::vector<Points>> ReadStarterStrokes(const std::string& path) {
  std::map<std::string, std::vector<Points>> out;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    std::vector<Points> strokes;
    std::stringstream rest(line.substr(sp + 1));
    std::string part;
    while (std::getline(rest, part, '|')) {
      Points st;
      std::stringstream ps(part);
      std::string xy;
      int x, y;
      while (ps >> xy)
        if (std::sscanf(xy.c_str(), "%d,%d", &x, &y) == 2) st.push_back({x, y});
      if (!st.empty()) strokes.push_back(st);
    }
    out[line.substr(0, sp)] = strokes;
  }
  return out;
}

// A copy of some bytes that ends where readable memory ends: the page after
// it is PROT_NONE, so any read past the copy's end faults.
class GuardedCopy {
 public:
  explicit GuardedCopy(const std::vector<uint8_t>& bytes) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    length_ = ((bytes.size() + page - 1) / page + 1) * page;
    void* m = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(m);
    uint8_t* guard = base_ + length_ - page;
    if (::mprotect(guard, page, PROT_NONE) != 0) std::abort();
    data_ = guard - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedCopy() { ::munmap(base_, length_); }
  GuardedCopy(const GuardedCopy&) = delete;
  GuardedCopy& operator=(const GuardedCopy&) = delete;
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t length_ = 0;
};

}  // namespace inktest
