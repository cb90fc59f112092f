// The network checker on the tiny set as made, and on copies damaged the way
// a faulty maker would damage them: each fault is found and counted once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "MapData.h"
#include "NetCheck.h"
#include "map_test_util.h"

namespace {

uint32_t Rd32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Wr16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Wr32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Wr16(b, at, v & 0xFFFF);
    Wr16(b, at + 2, v >> 16);
}

// Where a link's record and connection entries lie in "NaviData.dat".
struct LinkBytes {
    size_t record;  // 16-byte link record
    size_t conns;   // its first connection entry
    int startCount;
};
LinkBytes Locate(const std::vector<uint8_t>& navi, int cell, int link) {
    size_t block = Rd32(navi, 56 + size_t(cell) * 4);
    uint32_t n = Rd32(navi, block);
    LinkBytes l{};
    l.record = block + 8 + size_t(link) * 16;
    l.conns = block + 8 + size_t(n) * 16 + size_t(Rd32(navi, l.record + 8) & 0x3FFFF) * 2;
    l.startCount = int(Rd32(navi, l.record + 12) & 7) + 1;
    return l;
}

mapcheck::NetCheckReport CheckFolder(const std::string& dir) {
    maptest::UseFolder(dir);
    CMapData map;
    mapcheck::NetCheckReport r;
    EXPECT_TRUE(map.Open());
    mapcheck::CheckNetwork(map, r);
    return r;
}

TEST(NetworkCheck, TinySetIsSound) {
    mapcheck::NetCheckReport r = CheckFolder(maptest::TinyDir());
    auto links = maptest::Answers("links");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(r.links, std::stol(links[0][1]));
    EXPECT_EQ(r.cells, 5);
    EXPECT_GT(r.connections, 100);
    EXPECT_EQ(r.Faults(), 0) << mapcheck::FormatReport(r);
    // one-way links have one travel state, the others two
    EXPECT_LT(r.travelStates, 2 * r.links);
    EXPECT_GT(r.travelStates, r.links);
}

// Cell 860 holds the town streets; 861 link 0 continues 860 link 4 across
// their border (entry 1 of its start side).
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>& navi, std::vector<uint8_t>& nodes)> apply;
    long pastCount, missingCell, oneSided, nodeMismatch;
};

TEST(NetworkCheck, FindsEachDamage) {
    const Damage cases[] = {
        {"border entry past the neighbour's links",
         [](std::vector<uint8_t>& navi, std::vector<uint8_t>&) { Wr16(navi, Locate(navi, 861, 0).conns + 2, 0x7FFF); },
         1, 0, 1, 0},
        {"border step into a cell without roads",
         [](std::vector<uint8_t>& navi, std::vector<uint8_t>&) {
             size_t w2 = Locate(navi, 861, 0).record + 8;
             Wr32(navi, w2, (Rd32(navi, w2) & ~(7u << 21)) | (1u << 21));  // step north
         },
         0, 1, 1, 0},
        {"entry turned to a link at another node",
         [](std::vector<uint8_t>& navi, std::vector<uint8_t>&) {
             // link 0's end side: entry 1 (link 1's start) becomes link 2,
             // whose start lies at link 0's start
             LinkBytes l = Locate(navi, 860, 0);
             Wr16(navi, l.conns + size_t(l.startCount + 1) * 2, 2);
         },
         0, 0, 2, 1},
        {"twin node moved off the border point",
         [](std::vector<uint8_t>& navi, std::vector<uint8_t>& nodes) {
             LinkBytes l = Locate(navi, 861, 0);
             uint32_t node = navi[l.record] | uint32_t(navi[l.record + 1]) << 8;
             size_t at = 1064 * 4 + (size_t(Rd32(nodes, 861 * 4)) + node) * 4 + 2;
             Wr16(nodes, at, (nodes[at] | uint32_t(nodes[at + 1]) << 8) + 7);
         },
         0, 0, 0, 2},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::string dir = maptest::CopyOfTiny("netcheck");
        std::vector<uint8_t> navi = maptest::ReadBytes(dir + "/NaviData.dat");
        std::vector<uint8_t> nodes = maptest::ReadBytes(dir + "/RoadNode.dat");
        d.apply(navi, nodes);
        maptest::WriteBytes(dir + "/NaviData.dat", navi);
        maptest::WriteBytes(dir + "/RoadNode.dat", nodes);
        mapcheck::NetCheckReport r = CheckFolder(dir);
        EXPECT_EQ(r.pastCount, d.pastCount);
        EXPECT_EQ(r.missingCell, d.missingCell);
        EXPECT_EQ(r.oneSided, d.oneSided);
        EXPECT_EQ(r.nodeMismatch, d.nodeMismatch);
        EXPECT_EQ(r.Faults(), d.pastCount + d.missingCell + d.oneSided + d.nodeMismatch) << mapcheck::FormatReport(r);
        EXPECT_FALSE(r.samples.empty());
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
