// The manoeuvre classification on hand-made junctions: one row per rule.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "guide_fixture.h"

namespace {

// The table rows fill this by position, so the order of the members is part of every row.
// Branch{90} alone is a link of class 4 and kind 1, open both ways and without a name.
struct Branch {
    double bearing;
    int cls = 4, kind = 1, form = 0, oneWay = kBothWays;
    const char16_t* name = u"";
};

// Turn and display are checked separately because a rule may change the turn and leave the display
// with the plain direction: onto the freeway at 45 gives turn 12 but display 4, the same 4 as an
// ordinary keep right.
struct Case {
    const char* what;
    Branch from;              // the link the route comes by, from the south (bearing ignored)
    Branch to;                // the link the route takes
    std::vector<Branch> others;
    int turn, display;
    // Code 0 is a real code with its own row, so -1 has to stand for "no branch tables".
    int branchCode = -1;      // a freeway branch record for the pair with this code
};

// The bearing is left out: it becomes the position of the link's far node when the row is built.
MemLinkProps Props(const Branch& b) {
    MemLinkProps p;
    p.roadClass = b.cls;
    p.kind = b.kind;
    p.form = b.form;
    p.oneWay = b.oneWay;
    p.name = b.name;
    return p;
}

class ClassifyTest : public GuideFixture {};

// Writes a branch table with one record for (a -> b).
void WriteBranch(const std::string& path, size_t recordSize, int cell, int la, int lb, const char* text, int code) {
    std::vector<uint8_t> d(CBranchTable::kHeaderSize + recordSize, 0);
    // The counts add up over the areas: an entry is the number of records up to and including its
    // area. With 1 from cell on, area cell owns record 0 (1 - 0) and each later area owns none (1
    // - 1).
    for (int a = cell; a < CBranchTable::kAreas; ++a) navmap::WrU32(d.data() + size_t(a) * 4, 1);
    uint8_t* r = d.data() + CBranchTable::kHeaderSize;
    navmap::WrU32(r, uint32_t(cell));
    navmap::WrU32(r + 4, uint32_t(la));
    // The second link gets the cell of the first, so this helper fits only pairs whose two links
    // share a cell.
    navmap::WrU32(r + 8, uint32_t(cell));
    navmap::WrU32(r + 12, uint32_t(lb));
    // The text starts at byte 16. A 36-byte record leaves it 20 bytes, so at most 19 are copied
    // and the zero-filled buffer supplies the end.
    std::strncpy(reinterpret_cast<char*>(r + 16), text, recordSize == 36 ? 19 : 99);
    if (recordSize == 128) navmap::WrU32(r + 124, uint32_t(code));
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // Load reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

}  // namespace

// Each row gets a fresh network around one node, and ClassifyManoeuvre is called directly on the
// pair of links; only rows with a branch code plan a route first.
TEST_F(ClassifyTest, EveryRuleOnItsJunction) {
    const Branch plain{0};
    const std::vector<Branch> cross = {Branch{90}, Branch{270}};
    // The car arrives heading north and bearings run clockwise from north, so a bearing is also
    // the turn: 90 is right, 270 left. Some rows pin a limit between them: a route branch at 15 is
    // a keep right (4) beside a branch at 0, which is straighter, but straight on (5) beside one
    // at 330, which is 30 off.
    const Case cases[] = {
        {"right", plain, Branch{90}, {Branch{0}, Branch{270}}, 3, 3},
        {"left", plain, Branch{270}, {Branch{0}, Branch{90}}, 7, 7},
        {"sharp right", plain, Branch{135}, {Branch{0}}, 2, 2},
        {"sharp left", plain, Branch{225}, {Branch{0}}, 8, 8},
        {"keep right", plain, Branch{45}, {Branch{300}}, 4, 4},
        {"keep left", plain, Branch{315}, {Branch{60}}, 6, 6},
        {"turn back", plain, Branch{176}, {Branch{0}}, 1, 1},
        {"straight at a cross", plain, Branch{0}, cross, 5, 5},
        {"no junction: a bend is straight on", plain, Branch{90}, {}, 5, 5},
        {"same kind 0 road", Branch{0, 4, 0}, Branch{90, 4, 0}, cross, 5, 5},
        {"freeway through road", Branch{0, 1, 2}, Branch{90, 1, 2}, {Branch{270, 1, 2}}, 5, 5},
        {"onto the freeway", plain, Branch{45, 1, 2}, {Branch{300}}, 12, 4},
        {"freeway onto an interchange road", Branch{0, 1, 2}, Branch{90, 3, 5}, {Branch{0, 1, 2}}, 11, 3},
        {"freeway onto the named elevated road", Branch{0, 1, 2}, Branch{90, 3, 5, 0, kBothWays, u"汐五高架"},
         {Branch{0, 1, 2}}, 20, 3},
        {"freeway onto a connector", Branch{0, 1, 2}, Branch{90, 3, 3}, {Branch{0, 1, 2}}, 17, 3},
        {"onto a ramp", plain, Branch{90, 4, 2, 2}, {Branch{0}}, 15, 3},
        {"off a ramp", Branch{0, 4, 1, 2}, Branch{90, 4, 2}, {Branch{0}}, 16, 3},
        {"form 1 onto form 3", Branch{0, 4, 1, 1}, Branch{90, 4, 2, 3}, {Branch{0}}, 18, 3},
        {"Y-fork, the other branch straighter", plain, Branch{15}, {Branch{0}}, 4, 4},
        {"Y-fork, the other branch less straight", plain, Branch{15}, {Branch{330}}, 5, 5},
        {"Y-fork to the left, the other branch straighter", plain, Branch{345}, {Branch{0}}, 6, 6},
        {"three-way exit with a closed branch", Branch{0, 3, 5}, Branch{40, 3, 3}, {Branch{320, 3, 2, 0, kOneWayBackward}}, 5, 5},
        {"three-way exit, every branch open", Branch{0, 3, 5}, Branch{40, 3, 3}, {Branch{320, 3, 2}}, 4, 4},
        {"keep right where only class-8 lanes branch off", plain, Branch{45}, {Branch{300, 8, 2}}, 5, 5},
        {"keep right past a ramp that joins", plain, Branch{45, 4, 2}, {Branch{300, 4, 1, 2}}, 19, 4},
        {"kind 8 onto 0", Branch{0, 4, 8}, Branch{90, 4, 0}, {Branch{0}}, 21, 3},
        {"kind 8 onto 9", Branch{0, 4, 8}, Branch{90, 4, 9}, {Branch{0}}, 22, 3},
        {"kind 9 onto 0", Branch{0, 4, 9}, Branch{90, 4, 0}, {Branch{0}}, 23, 3},
        {"kind 0 onto 9", Branch{0, 4, 0}, Branch{90, 4, 9}, {Branch{0}}, 24, 3},
        {"freeway branch code 0", Branch{0, 3, 1}, Branch{90, 3, 2}, {Branch{0}}, 25, 25, 0},
        {"freeway branch code 2", Branch{0, 3, 1}, Branch{90, 3, 2}, {Branch{0}}, 26, 26, 2},
        {"freeway branch code 1 is straight on", Branch{0, 3, 1}, Branch{90, 3, 2}, {Branch{0}}, 5, 5, 1},
    };
    // The process id keeps test processes that run at the same time out of each other's tables.
    auto dir = std::filesystem::temp_directory_path() / ("classify-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Network and facilities belong to the fixture and outlive a row. Without this reset the
        // links of earlier rows would stay in the network and the facility count below would add
        // up.
        net = CMemoryNetwork();
        data.facilities.clear();
        POINT N{kX0, kY0}, S{kX0, kY0 - 500};
        int n = net.AddNode(N.x, N.y), s = net.AddNode(S.x, S.y);
        // Stored from S to N, so Item(a, 0) drives it into the junction; b is stored from N, so
        // Item(b, 0) drives it out.
        int a = net.AddLink(s, n, Props(c.from));
        int b = net.AddLink(n, net.AddNode(Toward(N, c.to.bearing, 500).x, Toward(N, c.to.bearing, 500).y), Props(c.to));
        for (const Branch& o : c.others) {
            POINT e = Toward(N, o.bearing, 500);
            // Stored from N outwards as well, which is why kOneWayBackward closes a branch to a
            // car at N: it may be driven only towards the node.
            net.AddLink(n, net.AddNode(e.x, e.y), Props(o));
        }
        // Tables of the previous row must go, since a row without a code expects none. Removing a
        // file that does not exist only returns false, so the first row gets through too.
        std::filesystem::remove(dir / "FreeWayBranch.dat");
        std::filesystem::remove(dir / "RoadBranch.dat");
        // All links are in by now; the addresses asked for next become the key of the pair in the
        // branch records.
        net.Finish();
        folder = CString(dir.u16string().c_str());
        auto [cell, la] = net.Address(a);
        auto [cellb, lb] = net.Address(b);
        if (c.branchCode >= 0) {
            // Only the 128-byte record carries the code; the 0 passed for the 36-byte one is not
            // written.
            WriteBranch((dir / "FreeWayBranch.dat").string(), 128, cell, la, lb, "North", c.branchCode);
            WriteBranch((dir / "RoadBranch.dat").string(), 36, cell, la, lb, "J1", 0);
        }
        MakeGuide();
        // Tables are read with the guide records; read them here as a plan would.
        RouteItem from = Item(a, 0), to = Item(b, 0);
        guide->SetDataFolder(folder);
        CBranchTable t;
        Manoeuvre m;
        if (c.branchCode >= 0) {
            // The tables are loaded by a plan: plan the two links.
            guide->GetRoutePoints()->SetPoint(0, Place(POINT{S.x, S.y + 100}));
            // The start lies 100 along a and the end 400 along b, both inside links 500 long, so
            // the route between them crosses N.
            POINT end = Toward(N, c.to.bearing, 400);
            guide->GetRoutePoints()->SetPoint(3, Place(end));
            int methods[3] = {0, 0, 0};
            ASSERT_TRUE(guide->PlanRoute(methods, false));
        }
        m = guide->ClassifyManoeuvre(from, to);
        EXPECT_EQ(m.turn, c.turn);
        EXPECT_EQ(m.display, c.display);
        if (c.branchCode >= 0) {
            // Both texts are expected with every code, even with code 1, where the turn itself
            // stays 5.
            EXPECT_STREQ(m.freewayBranch, "North");
            EXPECT_STREQ(m.roadBranch, "J1");
        }
        // Turns 11 and 17 must leave exactly one facility entry; the other turns, 20 among them,
        // are not checked for it.
        if (c.turn == 11 || c.turn == 17) {
            EXPECT_EQ(data.facilities.size(), 1u);
        }
        (void)cellb;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ClassifyTest, TurnAngleAndBearingConventions) {
    // The target comes first and the origin second; y grows to the north.
    EXPECT_EQ(CNaviGuide::Bearing(0, 100, 0, 0), 0);
    EXPECT_EQ(CNaviGuide::Bearing(100, 0, 0, 0), 90);
    // The angle is truncated after its conversion: due south reads 179, so an
    // axis-aligned right turn is 111 and a left turn 293.
    EXPECT_EQ(CNaviGuide::Bearing(0, -100, 0, 0), 179);
    EXPECT_EQ(CNaviGuide::Bearing(-100, 0, 0, 0), 270);
    POINT N{kX0, kY0};
    int n = net.AddNode(N.x, N.y), s = net.AddNode(N.x, N.y - 500);
    // Item(a, 0) drives north into n, Item(a, 1) drives the same link south out of it.
    int a = net.AddLink(s, n);
    int r = net.AddLink(net.AddNode(N.x + 500, N.y), n);  // stored from its far end: driven last to first
    MakeGuide();
    EXPECT_EQ(guide->TurnAngle(Item(a, 0), Item(r, 1)), 111);
    // The same link driven the other way comes into the node from the east.
    EXPECT_EQ(guide->TurnAngle(Item(r, 0), Item(a, 1)), 293);  // west, then south: a left turn
}

TEST_F(ClassifyTest, BranchTablesDamagedOrShortGiveNoText) {
    auto dir = std::filesystem::temp_directory_path() / ("branch-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string p = (dir / "RoadBranch.dat").string();
    char out[50];
    // A pair listed twice: the later record wins.
    {
        std::vector<uint8_t> d(CBranchTable::kHeaderSize + 72, 0);
        // Area 5 goes from 0 to 2 and so owns records 0 and 1; the areas after it own 2 - 2 = 0.
        for (int a = 5; a < CBranchTable::kAreas; ++a) navmap::WrU32(d.data() + size_t(a) * 4, 2);
        for (int k = 0; k < 2; ++k) {
            uint8_t* r = d.data() + CBranchTable::kHeaderSize + 36 * k;
            navmap::WrU32(r, 5);
            navmap::WrU32(r + 4, 1);
            navmap::WrU32(r + 8, 5);
            navmap::WrU32(r + 12, 2);
            // Both words have five letters, so 6 bytes take the terminating zero along.
            std::memcpy(r + 16, k ? "later" : "first", 6);
        }
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
        CBranchTable t;
        ASSERT_TRUE(t.Load(CString(dir.u16string().c_str()) + u"\\RoadBranch.dat", 36));
        ASSERT_TRUE(t.Find(5, 1, 5, 2, out, sizeof out, nullptr));
        EXPECT_STREQ(out, "later");
        // The pair has a direction: 1 to 2 is recorded, 2 to 1 is not.
        EXPECT_FALSE(t.Find(5, 2, 5, 1, out, sizeof out, nullptr));
        EXPECT_FALSE(t.Find(-1, 1, 5, 2, out, sizeof out, nullptr));
        EXPECT_FALSE(t.Find(1064, 1, 5, 2, out, sizeof out, nullptr));
    }
    // A text without its end within its field is left out; counts past the
    // records, counts that fall, and a file shorter than its header give nothing.
    {
        std::vector<uint8_t> d(CBranchTable::kHeaderSize + 36, 0);
        // Area 0 has no count before it and starts at record 0, so a 1 gives it the single record,
        // whose four key numbers are all 0.
        for (int a = 0; a < CBranchTable::kAreas; ++a) navmap::WrU32(d.data() + size_t(a) * 4, 1);
        std::memset(d.data() + CBranchTable::kHeaderSize + 16, 'x', 20);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
        CBranchTable t;
        ASSERT_TRUE(t.Load(CString(dir.u16string().c_str()) + u"\\RoadBranch.dat", 36));
        // Filled beforehand so that the check below proves that Find empties the buffer itself.
        std::strcpy(out, "old");
        t.Find(0, 0, 0, 0, out, sizeof out, nullptr);
        EXPECT_STREQ(out, "");
        d[CBranchTable::kHeaderSize + 16 + 19] = 0;  // 19 bytes and its end
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
        ASSERT_TRUE(t.Load(CString(dir.u16string().c_str()) + u"\\RoadBranch.dat", 36));
        ASSERT_TRUE(t.Find(0, 0, 0, 0, out, sizeof out, nullptr));
        EXPECT_EQ(std::strlen(out), 19u);
        // Area 6 ends at 1, so a 9 gives area 7 the records 1 to 8, while the file holds only
        // record 0.
        navmap::WrU32(d.data() + 4 * 7, 9);  // area 7 claims 8 records the file does not hold
        navmap::WrU32(d.data() + 4 * 9, 0);  // area 9's count falls below area 8's
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
        // Bad counts do not make Load fail; they show only when Find asks for the areas concerned.
        ASSERT_TRUE(t.Load(CString(dir.u16string().c_str()) + u"\\RoadBranch.dat", 36));
        EXPECT_FALSE(t.Find(7, 0, 0, 0, out, sizeof out, nullptr));
        EXPECT_FALSE(t.Find(9, 0, 0, 0, out, sizeof out, nullptr));
        // Opening the stream truncates the file, so afterwards it is 100 bytes long.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), 100);
        EXPECT_FALSE(t.Load(CString(dir.u16string().c_str()) + u"\\RoadBranch.dat", 36));
        // This same pair was found after an earlier Load, so the answer shows that a failed Load
        // does not leave the old table in use.
        EXPECT_FALSE(t.Find(0, 0, 0, 0, out, sizeof out, nullptr));
    }
    std::filesystem::remove_all(dir);
}

TEST(JunctionPictureName, OnlyPlainNamesWithinTheirField) {
    CString path;
    EXPECT_TRUE(JunctionPicturePath(CString(u"\\SDMMC\\tarvik"), "J0012", 50, path));
    EXPECT_EQ(path, CString(u"\\SDMMC\\tarvik\\BunkiData\\J0012.mpq"));
    // Big5 trail bytes may be a backslash: "許" is B3 5C.
    EXPECT_TRUE(IsPlainPictureName("\xb3\x5c", 50));
    // Covers the empty name, both path separators, a drive colon, two dots even inside a name, and
    // a control character.
    const char* refused[] = {"", "..\\x", "a/b", "a\\b", "C:x", "\\root", "..", "a..b", "tab\tname"};
    for (const char* r : refused) EXPECT_FALSE(JunctionPicturePath(CString(u"\\F"), r, 50, path)) << r;
    char full[20];
    std::memset(full, 'a', sizeof full);  // no terminator within its 20 bytes
    EXPECT_FALSE(IsPlainPictureName(full, sizeof full));
    // Nineteen letters and the zero fill the field exactly: the longest name that passes.
    full[19] = 0;
    EXPECT_TRUE(IsPlainPictureName(full, sizeof full));
}
