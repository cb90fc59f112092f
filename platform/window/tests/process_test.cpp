// The pointer's picture calls and the end of the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "afx.h"
#include "testing/ce_testing.h"

namespace {

// The pen has no pointer picture: the calls are taken and keep the count
// and the shape as the device does.
TEST(Pointer, ShowCursorCountsAndSetCursorGivesBackTheLastShape) {
    int base = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), base);
    EXPECT_EQ(ShowCursor(FALSE), base - 1);
    EXPECT_EQ(ShowCursor(TRUE), base);
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT), arrow = LoadCursor(nullptr, IDC_ARROW);
    EXPECT_NE(wait, arrow);
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(SetCursor(before), arrow);
}

// ExitProcess ends the program with its code at once, from any thread, and
// what was written to C streams is not lost.
TEST(ProcessDeathTest, ExitProcessEndsWithTheCodeAfterWritingTheStreamsOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A name the re-run child process makes alike.
    std::string path = ::testing::TempDir() + "ce_exit_process_test.txt";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            static char buf[512];
            std::setvbuf(stderr, buf, _IOFBF, sizeof buf);
            std::fputs("held in the stderr buffer", stderr);
            FILE* f = std::fopen(path.c_str(), "w");
            std::fputs("held in a file buffer", f);
            ExitProcess(7);
        },
        ::testing::ExitedWithCode(7), "held in the stderr buffer");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "held in a file buffer");
    std::remove(path.c_str());
}

}  // namespace
