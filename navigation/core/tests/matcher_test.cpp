#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MapMatcher.h"
#include "kernel/ce_read.h"
#include "MemoryNetwork.h"
#include "RoadSnapper.h"

namespace {

constexpr int X0 = 12152000, Y0 = 2502000;  // well inside one cell

GpsFixRecord Fix(int dx, int dy, float course, float knots = 20.0f) {
    GpsFixRecord f{};
    f.rmcSeen = f.ggaSeen = f.valid = 1;
    f.satsUsed = 8;
    f.x = X0 + dx;
    f.y = Y0 + dy;
    f.course = course;
    f.speed = knots;
    return f;
}

// An east-west road in two links with a side road going north from the
// middle junction, plus a one-way street further north.
struct Roads {
    CMemoryNetwork net;
    int west, east, north;
    Roads() {
        int a = net.AddNode(X0, Y0), b = net.AddNode(X0 + 2000, Y0), c = net.AddNode(X0 + 4000, Y0);
        int d = net.AddNode(X0 + 2000, Y0 + 2000);
        MemLinkProps p;
        p.shape = {{X0 + 1000, Y0}};
        west = net.AddLink(a, b, p);
        p.shape = {{X0 + 3000, Y0}};
        east = net.AddLink(b, c, p);
        p.shape = {};
        north = net.AddLink(b, d, p);
        net.Finish();
    }
    int LinkOf(const CarPositionRecord& r) { return net.LinkId(r.cell, r.link); }
};

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

}  // namespace

TEST(Geometry, BearingsFeetAndAngles) {
    EXPECT_EQ(SegmentBearing({0, 0}, {0, 100}), 0);
    EXPECT_EQ(SegmentBearing({0, 0}, {100, 0}), 90);
    EXPECT_EQ(SegmentBearing({0, 0}, {-100, 0}), 270);
    EXPECT_EQ(AngleDiff(10, 350), 20);
    EXPECT_EQ(AngleDiff(0, 180), 180);
    POINT f;
    EXPECT_TRUE(PerpendicularFoot({50, 30}, {0, 0}, {100, 0}, f));
    EXPECT_EQ(f.x, 50);
    EXPECT_EQ(f.y, 0);
    EXPECT_FALSE(PerpendicularFoot({150, 30}, {0, 0}, {100, 0}, f));
    EXPECT_TRUE(PerpendicularFoot({101, 30}, {0, 0}, {100, 0}, f));  // within 2 of an end
    EXPECT_TRUE(PerpendicularFoot({5, 5}, {7, 7}, {7, 7}, f));       // a zero-length segment is a point
}

TEST(Matcher, LocksOnTracksBothWaysLosesAndFindsTheRoad) {
    Roads r;
    CMapMatcher m(&r.net);
    CarPositionRecord rec{};
    rec.cell = -1;
    ASSERT_TRUE(m.MatchGpsFix(Fix(100, 10, 90), rec));  // the first fix is taken raw
    EXPECT_EQ(rec.matchedX, X0 + 100);
    EXPECT_EQ(rec.locked, 0);
    ASSERT_TRUE(m.MatchGpsFix(Fix(150, 12, 90), rec));
    EXPECT_EQ(rec.locked, 1);
    EXPECT_EQ(r.LinkOf(rec), r.west);
    EXPECT_EQ(rec.direction, 1);
    EXPECT_EQ(rec.matchedY, Y0);
    EXPECT_EQ(rec.matchedX, X0 + 150);
    EXPECT_EQ(rec.connCount, 2);

    // East along the road, over the junction onto the east link.
    for (int x = 200; x <= 2600; x += 50) {
        ASSERT_TRUE(m.MatchGpsFix(Fix(x, 8, 90), rec)) << x;
        EXPECT_EQ(rec.locked, 1) << x;
        EXPECT_EQ(rec.matchedY, Y0) << x;
    }
    EXPECT_EQ(r.LinkOf(rec), r.east);
    EXPECT_EQ(rec.direction, 1);
    EXPECT_GE(rec.matchedX, X0 + 2500);

    // A fix behind the matched point does not pull it back.
    int before = rec.matchedX;
    ASSERT_TRUE(m.MatchGpsFix(Fix(2580, 5, 90), rec));
    EXPECT_EQ(rec.matchedX, before);

    // A U-turn is a jump: a new search locks onto the same road westwards.
    ASSERT_TRUE(m.MatchGpsFix(Fix(2570, -6, 270), rec));
    EXPECT_EQ(rec.direction, 0);
    EXPECT_EQ(r.LinkOf(rec), r.east);
    for (int x = 2520; x >= 1000; x -= 50) ASSERT_TRUE(m.MatchGpsFix(Fix(x, -6, 270), rec)) << x;
    EXPECT_EQ(r.LinkOf(rec), r.west);
    EXPECT_EQ(rec.direction, 0);

    // Off into a car park beside the road: the car shows where it is.
    ASSERT_TRUE(m.MatchGpsFix(Fix(1000, 40, 0), rec));
    for (int y = 90; y <= 400; y += 50) ASSERT_TRUE(m.MatchGpsFix(Fix(1000, y, 0), rec));
    EXPECT_EQ(rec.locked, 0);
    EXPECT_EQ(rec.matchedX, X0 + 1000);
    EXPECT_EQ(rec.matchedY, Y0 + 390);
    // Back to the road, heading east again: found again.
    for (int y = 340; y >= 0; y -= 50) m.MatchGpsFix(Fix(1000, y, 180), rec);
    ASSERT_TRUE(m.MatchGpsFix(Fix(1040, 3, 90), rec));
    ASSERT_TRUE(m.MatchGpsFix(Fix(1080, 3, 90), rec));
    EXPECT_EQ(rec.locked, 1);
    EXPECT_EQ(r.LinkOf(rec), r.west);
    EXPECT_EQ(rec.matchedY, Y0);
}

TEST(Matcher, UnusableFixesAndTheWindow) {
    Roads r;
    CMapMatcher m(&r.net);
    CarPositionRecord rec{};
    GpsFixRecord f = Fix(100, 0, 90);
    f.satsUsed = 2;
    EXPECT_FALSE(m.MatchGpsFix(f, rec));  // not even the raw first fix
    f.satsUsed = 3;
    f.valid = 0;
    f.speed = 10;
    EXPECT_FALSE(m.MatchGpsFix(f, rec));
    ASSERT_TRUE(m.MatchGpsFix(Fix(100, 0, 90), rec));
    f = Fix(0, 0, 90);
    f.x = 12000000;  // on the window's edge: outside
    EXPECT_TRUE(m.MatchGpsFix(f, rec));
    EXPECT_EQ(rec.cell, -1);
    EXPECT_EQ(rec.matchedX, 12000000);
    EXPECT_EQ(rec.locked, 0);
}

TEST(Matcher, HeadingDecidesTheLock) {
    Roads r;
    struct Case { float course; int locked; int direction; };
    // 45 degrees off the forward bearing locks forward; 90 off both ways is refused.
    for (Case c : {Case{135, 1, 1}, Case{90, 1, 1}, Case{270, 1, 0}, Case{0, 0, -1}}) {
        CMapMatcher m(&r.net);
        CarPositionRecord rec{};
        m.MatchGpsFix(Fix(500, 5, c.course), rec);
        m.MatchGpsFix(Fix(510, 5, c.course), rec);
        EXPECT_EQ(rec.locked, c.locked) << c.course;
        if (c.locked) {
            EXPECT_EQ(rec.direction, c.direction) << c.course;
        }
    }
}

TEST(Matcher, CarPositionSurvivesARestart) {
    Roads r;
    std::string path = TempPath("carinfo_");
    { std::ofstream(path, std::ios::binary) << std::string(24, '\0'); }
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        m.MatchGpsFix(Fix(100, 5, 90), rec);
        m.MatchGpsFix(Fix(150, 5, 90), rec);
        ASSERT_TRUE(m.SaveCarInfo(rec));
    }
    EXPECT_EQ(std::filesystem::file_size(path), 24u);
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        ASSERT_TRUE(m.LoadCarInfo(rec));
        EXPECT_EQ(rec.gpsX, X0 + 150);
        EXPECT_EQ(rec.gpsY, Y0);
        EXPECT_DOUBLE_EQ(rec.heading, 90.0);
        std::ifstream in(path, std::ios::binary);
        char b[24];
        in.read(b, 24);
        double reserved;
        std::memcpy(&reserved, b + 16, 8);
        EXPECT_DOUBLE_EQ(reserved, 0.392896432);
    }
    // An empty file means "keep nothing": it stays empty.
    { std::ofstream(path, std::ios::binary | std::ios::trunc); }
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        m.MatchGpsFix(Fix(100, 5, 90), rec);
        EXPECT_FALSE(m.SaveCarInfo(rec));
        EXPECT_FALSE(m.LoadCarInfo(rec));
    }
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // A damaged file is ignored.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "0123456789"; }
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        EXPECT_FALSE(m.LoadCarInfo(rec));
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        int32_t xy[2] = {1, 2};
        double nan = std::nan(""), z = 0;
        out.write(reinterpret_cast<char*>(xy), 8);
        out.write(reinterpret_cast<char*>(&nan), 8);
        out.write(reinterpret_cast<char*>(&z), 8);
    }
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        EXPECT_FALSE(m.LoadCarInfo(rec));
    }
    // A missing file is created empty and never written.
    std::filesystem::remove(path);
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        rec.matchedX = rec.matchedY = 5;
        EXPECT_FALSE(m.SaveCarInfo(rec));
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(m.SaveCarInfo(rec));
    }
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
}

// A failing card or a folder in the file's place: nothing read, nothing
// written, nothing thrown. A position that was never matched is not saved:
// the start-up puts the saved point into the GPS point only, so quitting
// before the first match must not write (0, 0) over it.
TEST(Matcher, CarPositionUnreadableOrUnmatchedIsLeftAlone) {
    Roads r;
    std::string path = TempPath("carinfo_");
    std::string saved(24, '\0');
    int32_t xy[2] = {X0 + 7, Y0 + 9};
    std::memcpy(&saved[0], xy, 8);
    auto put = [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << saved; };
    auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    put();
    {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        ASSERT_TRUE(m.LoadCarInfo(rec));
        EXPECT_EQ(rec.matchedX, 0);
        EXPECT_FALSE(m.SaveCarInfo(rec));
        rec.matchedX = X0;  // one coordinate is not enough
        EXPECT_FALSE(m.SaveCarInfo(rec));
    }
    EXPECT_EQ(bytes(), saved);

    auto neitherReadNorWritten = [&] {
        CMapMatcher m(&r.net, path);
        CarPositionRecord rec{};
        EXPECT_FALSE(m.LoadCarInfo(rec));
        rec.matchedX = X0;
        rec.matchedY = Y0;
        EXPECT_FALSE(m.SaveCarInfo(rec));
    };
    ce::SetFailingReads(path);
    neitherReadNorWritten();
    ce::SetFailingReads("");
    EXPECT_EQ(bytes(), saved);

    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    neitherReadNorWritten();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove(path);
}

TEST(Snapper, BesideOnAndRings) {
    Roads r;
    CRoadSnapper s(&r.net);
    int d;
    RoadSnapResult a = s.FindNearestRoad({X0 + 500, Y0 - 100}, d);
    EXPECT_EQ(d, 100);
    EXPECT_EQ(r.net.LinkId(a.cell, a.link), r.west);
    EXPECT_EQ(a.x, X0 + 500);
    EXPECT_EQ(a.y, Y0);
    EXPECT_EQ(a.segment, 0);
    EXPECT_EQ(a.side, 0);  // south of an eastbound segment: its right
    RoadSnapResult b = s.FindNearestRoad({X0 + 1500, Y0 + 100}, d);
    EXPECT_EQ(b.side, 1);
    EXPECT_EQ(b.segment, 1);
    RoadSnapResult c = s.FindNearestRoad({X0 + 1000, Y0}, d);  // on a shape point
    EXPECT_EQ(d, 0);
    EXPECT_EQ(c.x, X0 + 1000);
    RoadSnapResult e = s.FindNearestRoad({X0 + 2100, Y0 + 1500}, d);
    EXPECT_EQ(r.net.LinkId(e.cell, e.link), r.north);
    EXPECT_EQ(d, 100);

    // Only facility roads: none here, so the rings grow to the grid's edge.
    PlaceRecord place{};
    place.x = X0 + 500;
    place.y = Y0;
    RoadSnapResult f = s.SnapPlace(place, true, d);
    EXPECT_EQ(f.cell, -1);
    // A place taken from another road does not keep a zero-distance hit.
    place.town = 1001;
    place.cell = 0;
    place.item = 99;
    s.SnapPlace(place, false, d);
    EXPECT_GT(d, 0);
}

TEST(Snapper, FirstRingWithARoadWins) {
    // The point's cell has no road. Ring 1 holds a road far on the west side
    // of its western neighbour; ring 2 a nearer one just past the east neighbour.
    CMemoryNetwork net;
    int cx = 12155000, cy = 2505000;  // column 15, row 35 of the grid
    MemLinkProps p;
    int w = net.AddLink(net.AddNode(cx - 14500, cy - 3000), net.AddNode(cx - 14500, cy + 3000), p);
    net.AddLink(net.AddNode(cx + 15200, cy - 3000), net.AddNode(cx + 15200, cy + 3000), p);
    net.Finish();
    CRoadSnapper s(&net);
    int d;
    RoadSnapResult res = s.FindNearestRoad({cx + 4900, cy}, d);
    EXPECT_EQ(net.LinkId(res.cell, res.link), w);
    EXPECT_EQ(d, 19400);
    CMemoryNetwork empty;
    empty.Finish();
    CRoadSnapper none(&empty);
    EXPECT_EQ(none.FindNearestRoad({cx, cy}, d).cell, -1);
}
