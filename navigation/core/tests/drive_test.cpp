// A made-up drive, through the line cutter, the parsers and the matcher.
#include <gtest/gtest.h>

#include "GpsReceiver.h"
#include "MemoryNetwork.h"
#include "NmeaGen.h"

TEST(Drive, GeneratedLogIsMatchedAlongTheRoad) {
    // The road the drive follows: three links of a street.
    CMemoryNetwork net;
    const int pts[4][2] = {{12151700, 2504780}, {12151700, 2505600}, {12153000, 2505600}, {12153000, 2504200}};
    int nodes[4];
    for (int i = 0; i < 4; ++i) nodes[i] = net.AddNode(pts[i][0], pts[i][1]);
    MemLinkProps p;
    for (int i = 0; i < 3; ++i) net.AddLink(nodes[i], nodes[i + 1], p);
    net.Finish();

    std::vector<nmeagen::Point> route;
    for (auto& q : pts) route.push_back(nmeagen::FromMap(q[0], q[1]));
    nmeagen::Options o;
    o.speedKmh = 50;
    o.noiseMeters = 3;
    o.voidRate = 0.05;
    o.damageRate = 0.02;
    o.dropoutRate = 0.05;
    CMapMatcher matcher(&net);
    CGpsReceiver rx(nullptr, GpsSettings{}, &matcher);
    int fixes = 0, locked = 0, far = 0;
    for (const std::string& line : nmeagen::MakeDrive(route, o)) {
        for (char c : line) rx.FeedByte(uint8_t(c));
        rx.FeedByte('\r');
        rx.FeedByte('\n');
        if (line.compare(3, 3, "GGA") != 0) continue;
        CarPositionRecord r = rx.GetMatchedPosition();
        GpsFixRecord f = rx.GetFix();
        if (!f.valid) continue;
        ++fixes;
        if (r.locked) {
            ++locked;
            // On the road: x of the first and last link or y of the middle one.
            bool on = r.matchedX == 12151700 || r.matchedX == 12153000 || r.matchedY == 2505600;
            far += !on;
        }
    }
    EXPECT_GT(fixes, 100);
    EXPECT_GT(locked, fixes * 8 / 10);
    EXPECT_EQ(far, 0);
}
