// The recognition image of the device tree as the build made it: it must know
// every character of the demo map's names (the driver writes those names on
// the pad), and it recognises characters written with the maker's own
// example strokes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "NameChars.h"
#include "base/ce_text.h"
#include "ink_engine.h"
#include "ink_test_util.h"
#include "inkrec.h"

using namespace inkrec;
using namespace inktest;

namespace {

const std::string kDeviceDir = INK_DEVICE_DIR;

class DeviceImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    image = new std::vector<uint8_t>(ReadFile(kDeviceDir + "/B5U_NE_96.P8"));
    names = new mapcheck::NameChars;
    namesRead = mapcheck::CollectNameChars(kDeviceDir, *names, &namesError);
  }
  static void TearDownTestSuite() {
    delete image;
    delete names;
  }
  void SetUp() override {
    ASSERT_GT(image->size(), 100000u) << kDeviceDir << "/B5U_NE_96.P8";
    ASSERT_TRUE(namesRead) << namesError;
  }
  static std::vector<uint8_t>* image;
  static mapcheck::NameChars* names;
  static bool namesRead;
  static std::string namesError;
};
std::vector<uint8_t>* DeviceImage::image = nullptr;
mapcheck::NameChars* DeviceImage::names = nullptr;
bool DeviceImage::namesRead = false;
std::string DeviceImage::namesError;

std::string Utf8(char16_t c) { return ce::ToUtf8(std::u16string(1, c)); }

TEST_F(DeviceImage, KnowsEveryCharacterOfTheDemoMapNames) {
  Model m;
  ASSERT_EQ(ParseModel(image->data(), uint32_t(image->size()), &m), FA_OK);
  std::set<char16_t> codes;
  for (uint32_t t = 0; t < m.templates; ++t) codes.insert(char16_t(Get16(m.codeBlock[t / 256] + 2 * (t % 256))));
  // The names are those of a whole island: a few hundred characters at least.
  EXPECT_GT(names->names, 10000);
  EXPECT_GT(names->firstName.size(), 300u);
  std::string missing;
  int count = 0;
  for (const auto& [c, name] : names->firstName)
    if (!codes.count(c)) missing += " " + Utf8(c) + " (" + name + ")", ++count;
  EXPECT_EQ(count, 0) << "characters of the demo map's names the device image lacks:" << missing;
}

TEST_F(DeviceImage, RecognisesStarterCharactersWritten) {
  // Both entries accept the device image: its section table lies in the header.
  const uint16_t workSize = FA_InitializeEx(image->data(), uint32_t(image->size()));
  ASSERT_GT(workSize, 8192);
  ASSERT_EQ(FA_Initialize(image->data()), workSize);
  std::vector<uint8_t> work(workSize);
  const std::map<std::string, std::vector<Points>> starter = ReadStarterStrokes(INK_STARTER_STROKES);
  // Among the thousands of font-traced templates, these come first for every
  // jitter tried (seeds 1 ... 12 when chosen); the first seven occur in the
  // demo map's names (台北市, 石門, ...).
  const char* const chars[] = {"北", "市", "石", "水", "大", "小", "文", "人", "十", "力"};
  int inNames = 0;
  for (const char* ch : chars) {
    auto it = starter.find(ch);
    ASSERT_NE(it, starter.end()) << ch << " not in " << INK_STARTER_STROKES;
    const char16_t code = ce::FromUtf8(ch)[0];
    inNames += names->firstName.count(code) ? 1 : 0;
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::vector<int16_t> ink = Write(it->second, seed * 977 + code);
      FA_Result r{};
      uint16_t n = FA_Recognize(work.data(), ink.data(), &r, 0x33);
      ASSERT_GT(n, 0) << ch << " seed " << seed << ": error " << FA_LastError();
      std::string top;
      for (int i = 0; i < n; ++i) top += Utf8(char16_t(r.candidates[i].code));
      EXPECT_EQ(uint16_t(r.candidates[0].code), code) << ch << " seed " << seed << ": " << top;
    }
  }
  EXPECT_GE(inNames, 7);
}

}  // namespace
