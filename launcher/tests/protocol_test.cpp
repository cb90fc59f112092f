// The controllers' byte formats on their own: frames found in a stream with
// noise, the touch grid on the screen, the volume level followed step by step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_protocol.h"

namespace {

using keyhost::FrameScanner;
using keyhost::PanelFrame;

std::vector<std::string> Frames(const std::vector<int>& bytes, unsigned* dropped = nullptr) {
    FrameScanner s;
    std::vector<std::string> out;
    for (int b : bytes) {
        PanelFrame f;
        if (s.Push(static_cast<BYTE>(b), &f)) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%02X %d %d", f.type, f.p1, f.p2);
            out.push_back(buf);
        }
    }
    if (dropped) *dropped = s.Dropped();
    return out;
}

TEST(FrameScanner, FindsFramesThroughNoiseAndDropsThoseThatDoNotFit) {
    struct Case {
        const char* what;
        std::vector<int> bytes;
        std::vector<std::string> frames;
        unsigned dropped;
    };
    const std::vector<Case> cases = {
        {"two frames back to back", {0xE0, 4, 0xA0, 10, 5, 0, 0xE0, 4, 0xA1, 20, 0, 0}, {"A0 10 5", "A1 20 0"}, 0},
        // The stream is searched byte by byte: a stray byte costs nothing.
        {"one stray byte first", {0x55, 0xE0, 4, 0xA0, 10, 5, 0, 0xE0, 4, 0xA0, 11, 5, 0}, {"A0 10 5", "A0 11 5"}, 0},
        {"lead twice", {0xE0, 0xE0, 4, 0xA0, 49, 24, 0xE0}, {"A0 49 24"}, 0},
        {"second byte wrong", {0xE0, 5, 0xA0, 1, 1, 0, 0xE0, 4, 0xA0, 1, 1, 0}, {"A0 1 1"}, 0},
        {"unknown type", {0xE0, 4, 0xA2, 1, 1, 0, 0xE0, 4, 0xA0, 2, 2, 0}, {"A0 2 2"}, 1},
        {"column off the grid", {0xE0, 4, 0xA0, 50, 0, 0}, {}, 1},
        {"row off the grid", {0xE0, 4, 0xA0, 0, 25, 0}, {}, 1},
        // A frame cut short: the next frame's lead lands in its row.
        {"cut frame then a whole one", {0xE0, 4, 0xA0, 10, 0xE0, 4, 0xA0, 12, 3, 0}, {"A0 12 3"}, 1},
        {"cut right after the lead", {0xE0, 4, 0xE0, 4, 0xA1, 7, 0, 0}, {"A1 7 0"}, 1},
        {"noise only", {0x00, 0xFF, 0x04, 0xE0, 0x03, 0xA0, 0x04}, {}, 0},
        {"a frame not yet whole", {0xE0, 4, 0xA0, 1, 2}, {}, 0},
    };
    for (const Case& c : cases) {
        unsigned dropped = 0;
        EXPECT_EQ(Frames(c.bytes, &dropped), c.frames) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
}

TEST(TouchToScreen, GridCornersAndMiddle) {
    struct Case {
        int p1, p2, x, y;
    };
    for (const Case& c : std::vector<Case>{{49, 0, 0, 0}, {0, 24, 469, 220}, {0, 0, 469, 0}, {49, 24, 0, 220},
                                            {25, 12, 230, 110}, {48, 1, 9, 9}}) {
        POINT p = keyhost::TouchToScreen(static_cast<BYTE>(c.p1), static_cast<BYTE>(c.p2));
        EXPECT_EQ(p.x, c.x) << c.p1 << "," << c.p2;
        EXPECT_EQ(p.y, c.y) << c.p1 << "," << c.p2;
    }
}

// Levels reported, one after another, and the taps they give (+ up, - down, . none).
std::string Follow(keyhost::VolumeFollower& v, const std::vector<int>& levels) {
    std::string taps;
    for (int l : levels) {
        int s = v.Step(static_cast<BYTE>(l));
        taps += s > 0 ? '+' : s < 0 ? '-' : '.';
    }
    return taps;
}

TEST(VolumeFollower, OneStepPerReportAndTheWrapsAtBothEnds) {
    keyhost::VolumeFollower v;
    // The first report only sets the level; a jump is followed one step per report.
    EXPECT_EQ(Follow(v, {20, 25}), ".+");
    EXPECT_EQ(v.Reached(), 21);
    EXPECT_EQ(Follow(v, {25, 25, 25, 25, 25}), "++++.");
    EXPECT_EQ(Follow(v, {23, 23, 23}), "--.");

    // Up to 36, then the knob wraps: 16 right after counts from 15.
    keyhost::VolumeFollower up;
    EXPECT_EQ(Follow(up, {34, 36, 36}), ".++");
    EXPECT_EQ(up.Reached(), 36);
    EXPECT_EQ(Follow(up, {16}), "+");
    EXPECT_EQ(up.Reached(), 16);
    // The wrap holds for the next report only.
    keyhost::VolumeFollower late;
    EXPECT_EQ(Follow(late, {35, 36, 36, 16}), ".+.-");
    EXPECT_EQ(late.Reached(), 35);

    keyhost::VolumeFollower down;
    EXPECT_EQ(Follow(down, {1, 0, 14}), ".--");
    EXPECT_EQ(down.Reached(), 14);
    keyhost::VolumeFollower notWrap;
    EXPECT_EQ(Follow(notWrap, {1, 0, 13}), ".-+");
    EXPECT_EQ(notWrap.Reached(), 1);
}

}  // namespace
