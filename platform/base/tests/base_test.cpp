/*
 * Pins down the platform layer's Win32-style calls against fixed expected values: code page
 * conversion, wide formatting and searching, the clock and resource lookup. The tests are
 * independent of one another, but the resource test needs g_registerAtLoad, whose constructor
 * registers the blob during static initialisation, before the test body runs. The clock test
 * switches to a virtual clock and must go back to the real one at its end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/ce_clock.h"
#include "base/ce_module.h"
#include "base/ce_text.h"

namespace {

std::string Big5Of(const char16_t* s) {
    // The length -1 makes the count include the terminator, so this first call only measures: two
    // double-byte characters give n = 5.
    int n = WideCharToMultiByte(CP_BIG5, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_BIG5, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // terminator
    return out;
}

TEST(CodePage950, RoundTripsTheProgramsStrings) {
    struct Case {
        const char16_t* text;
        const char* big5;
    } cases[] = {
        {u"家的位置", "\xae\x61\xaa\xba\xa6\xec\xb8\x6d"},
        {u"請往", "\xbd\xd0\xa9\xb9"},
        {u"方向", "\xa4\xe8\xa6\x56"},
        {u"Sound\\Start.wav", "Sound\\Start.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Big5Of(c.text), c.big5);
        WCHAR back[64] = {};
        // CP_ACP instead of CP_BIG5: the trip back succeeds only while the default code page is
        // 950 too.
        int n = MultiByteToWideChar(CP_ACP, 0, c.big5, -1, back, 64);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::u16string(back), c.text);
    }
}

TEST(CodePage950, InvalidBytesBecomeQuestionMarksAndSizesAreReported) {
    // 0xFF is no lead byte; a lone lead byte at the end is truncated.
    const char bad[] = "A\xff" "B\xa4";
    WCHAR out[16] = {};
    // The explicit length 4 leaves out the terminator, so the result is read by its count n.
    int n = MultiByteToWideChar(CP_BIG5, 0, bad, 4, out, 16);
    EXPECT_EQ(std::u16string(out, n), u"A?B?");
    EXPECT_EQ(MultiByteToWideChar(CP_BIG5, MB_ERR_INVALID_CHARS, bad, 4, out, 16), 0);
    // Asking for the size, then a buffer too small.
    EXPECT_EQ(MultiByteToWideChar(CP_BIG5, 0, "\xbd\xd0\xa9\xb9", 4, nullptr, 0), 2);
    // Two characters cannot fit in one unit, so the call returns 0 and leaves the reason in
    // GetLastError.
    EXPECT_EQ(MultiByteToWideChar(CP_BIG5, 0, "\xbd\xd0\xa9\xb9", 4, out, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A character outside code page 950 cannot be written as Big5.
    BOOL usedDefault = FALSE;
    char b[8] = {};
    int m = WideCharToMultiByte(CP_BIG5, 0, u"\u00e9x", 2, b, 8, nullptr, &usedDefault);
    EXPECT_EQ(std::string(b, m), "?x");
    EXPECT_TRUE(usedDefault);
}

TEST(WideFormat, FollowsTheDeviceConventions) {
    EXPECT_EQ(ce::Format(u"%s\\Dir%d.wav", u"C:\\Sound", 3), u"C:\\Sound\\Dir3.wav");
    EXPECT_EQ(ce::Format(u"%02d:%02d", 7, 5), u"07:05");
    // 2.25 is an exact tie in binary, and it goes to the even digit: 2.2, not 2.3.
    EXPECT_EQ(ce::Format(u"%3.1f km", 2.25), u"2.2 km");
    EXPECT_EQ(ce::Format(u"%S|%-4s|%4s|%c", "ab", u"x", u"y", u'Z'), u"ab|x   |   y|Z");
    EXPECT_EQ(ce::Format(u"%x %X %u %ld %%", 255u, 255u, 4000000000u, -5L), u"ff FF 4000000000 -5 %");
    WCHAR small[4];
    // Six digits overflow four units: the result is -1 and the buffer is filled with no
    // terminator, hence the explicit length below.
    EXPECT_EQ(_snwprintf(small, 4, u"%d", 123456), -1);
    EXPECT_EQ(std::u16string(small, 4), u"1234");
}

TEST(WideStrings, CompareAndSearch) {
    EXPECT_EQ(_wcsicmp(u"Config.INI", u"config.ini"), 0);
    EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
    EXPECT_EQ(_wtoi(u"  -42km"), -42);
    const WCHAR* s = u"a\\b\\c.wav";
    EXPECT_EQ(wcsrchr(s, u'\\'), s + 3);
    EXPECT_EQ(wcsstr(s, u"c.w"), s + 4);
}

TEST(VirtualClock, SleepAndTicksFollowIt) {
    ce::clock::UseVirtual(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    Sleep(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    ce::clock::Advance(750);
    EXPECT_EQ(GetTickCount(), 2000u);
    {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        bool flag = false;
        // The clock already reads 2000 and nothing sets flag, so the wait ends with its condition
        // still false.
        EXPECT_FALSE(ce::clock::WaitUntil(l, 2000, [&] { return flag; }));
    }
    // A failed EXPECT does not leave the test, so the real clock comes back even then.
    ce::clock::UseReal();
}

}  // namespace

namespace {
const char kBlob[] = "BM-test";
struct RegisterAtLoad {
    RegisterAtLoad() { ce::RegisterResource(CE_THIS_MODULE, RT_BITMAP, u"IDB_Sample", kBlob, sizeof kBlob); }
} g_registerAtLoad;
}  // namespace

TEST(Resources, FoundByHandleAndNameWithoutCase) {
    HINSTANCE self = CE_THIS_MODULE;
    EXPECT_EQ(self, GetModuleHandle(nullptr));
    HRSRC r = FindResource(self, u"idb_sample", RT_BITMAP);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(self, r), sizeof kBlob);
    // Compares addresses, not contents: the lookup must hand back the registered memory itself.
    EXPECT_EQ(LockResource(LoadResource(self, r)), static_cast<const void*>(kBlob));
    EXPECT_EQ(FindResource(self, u"IDB_SAMPLE", RT_DIALOG), nullptr);
    EXPECT_EQ(FindResource(self, u"absent", RT_BITMAP), nullptr);
    EXPECT_NE(GetModuleHandle(u"PLATFORM.SO"), nullptr);
    EXPECT_NE(GetModuleHandle(u"platform.so"), self);
}
