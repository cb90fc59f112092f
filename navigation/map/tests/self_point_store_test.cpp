// The user point store against its file: the exact bytes written, every
// change, the limits, and files that are not what a store writes (cut short,
// counts that lie, another program's file, one that cannot be read), plus a
// writer killed in the middle of its save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "MapCommon.h"
#include "SelfPointStore.h"
#include "device_root.h"

namespace {

const CString kFolder(u"\\SDMMC\\tarvik");
const std::string kFile = "SDMMC/tarvik/SelfPoint.dat";
const std::string kAside = "SDMMC/tarvik/SelfPoint.dat.bad";

SelfPointRecord Point(const char16_t* name, int group, int32_t x, int32_t y, const char16_t* phone = u"") {
    SelfPointRecord r;
    std::u16string n(name), p(phone);
    std::copy(n.begin(), n.end(), r.name);
    std::copy(p.begin(), p.end(), r.phone);
    r.group = group;
    r.x = x;
    r.y = y;
    return r;
}

std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A file as a store writes it, with the counts given (records follow as
// listed, whatever the counts say).
std::string File(const std::vector<int32_t>& counts, const std::vector<SelfPointRecord>& records,
                 uint16_t groups = 10, uint32_t recordSize = 212) {
    std::string b(68, '\0');
    const char16_t head[] = u"Velmora";
    for (size_t i = 0; head[i]; ++i) b[2 * i] = char(head[i]);
    b[20] = char(groups), b[21] = char(groups >> 8);
    b.replace(24, 4, U32(recordSize));
    for (size_t g = 0; g < counts.size() && g < 10; ++g) b.replace(28 + 4 * g, 4, U32(uint32_t(counts[g])));
    for (const SelfPointRecord& r : records) {
        uint8_t out[212];
        r.Store(out);
        b.append(reinterpret_cast<const char*>(out), 212);
    }
    return b;
}

class SelfPointStoreTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        std::filesystem::create_directories(Host("SDMMC/tarvik"));
        navmap::SetMessageSink([this](const CString& text) { messages.push_back(text); });
    }
    void TearDown() override {
        navmap::SetMessageSink(nullptr);
        DeviceRoot::TearDown();
    }
    // Names of the store, group by group, "|" between groups.
    static std::u16string Names(const CSelfPointStore& s) {
        std::u16string out;
        for (int g = 0; g < 10; ++g) {
            if (g) out += u"|";
            for (int i = 0; i < s.GetGroupCount(g); ++i) out += (i ? u"," : u"") + std::u16string(s.GetName(g, i).str());
        }
        return out;
    }
    std::vector<CString> messages;
};

TEST_F(SelfPointStoreTest, FirstStartWritesAnEmptyStoreAndChangesRoundTrip) {
    {
        CSelfPointStore s(kFolder);
        EXPECT_EQ(s.GetFileState(), CSelfPointStore::FileState::kNew);
        EXPECT_EQ(s.GetTotal(), 0);
        EXPECT_EQ(Get(kFile), File({}, {}));
        EXPECT_TRUE(messages.empty());

        // Groups 0-2 hold 2, 0 and 5 points: a point added to group 3 is
        // flat index 7 + what group 3 holds already.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(s.Add(Point(u"甲", 0, 100 + i, 200)));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(s.Add(Point(u"丙", 2, 300 + i, 200)));
        ASSERT_TRUE(s.Add(Point(u"丁一", 3, 400, 200, u"02-1234")));
        ASSERT_TRUE(s.Add(Point(u"丁二", 3, 401, 200)));
        EXPECT_EQ(s.FlatIndex(3, 0), 7);
        EXPECT_EQ(s.FlatIndex(3, 1), 8);
        int g = -1, i = -1;
        EXPECT_TRUE(s.SplitIndex(8, g, i));
        EXPECT_EQ(g, 3);
        EXPECT_EQ(i, 1);
        EXPECT_FALSE(s.SplitIndex(9, g, i));  // the total names no point
        EXPECT_FALSE(s.SplitIndex(-1, g, i));

        // A change of group moves the point to the end of its new group.
        ASSERT_TRUE(s.Update(Point(u"移", 0, 400, 200), 3, 0));
        EXPECT_EQ(Names(s), u"甲,甲,移||丙,丙,丙,丙,丙|丁二||||||");
        ASSERT_TRUE(s.Update(Point(u"改", 2, 301, 200), 2, 1));  // in place
        ASSERT_TRUE(s.Delete(2, 0));
        EXPECT_EQ(Names(s), u"甲,甲,移||改,丙,丙,丙|丁二||||||");
        EXPECT_EQ(s.GetTotal(), 8);
    }
    // The file holds exactly what memory held.
    CSelfPointStore again(kFolder);
    EXPECT_EQ(again.GetFileState(), CSelfPointStore::FileState::kLoaded);
    EXPECT_EQ(Names(again), u"甲,甲,移||改,丙,丙,丙|丁二||||||");
    int32_t x = 0, y = 0;
    EXPECT_TRUE(again.GetPosition(3, 0, x, y));
    EXPECT_EQ(x, 401);
    EXPECT_EQ(Get(kFile).size(), 68u + 8 * 212u);
    EXPECT_FALSE(Exists(kAside));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SelfPointStoreTest, FindByPositionTakesTheLowerGroupThenTheLowerIndex) {
    CSelfPointStore s(kFolder);
    ASSERT_TRUE(s.Add(Point(u"五甲", 5, 7, 8)));
    ASSERT_TRUE(s.Add(Point(u"二甲", 2, 9, 8)));
    ASSERT_TRUE(s.Add(Point(u"二乙", 2, 7, 8)));
    ASSERT_TRUE(s.Add(Point(u"二丙", 2, 7, 8)));
    int g = -1, i = -1;
    ASSERT_TRUE(s.FindByPosition(Point(u"", 0, 7, 8), g, i));
    EXPECT_EQ(g, 2);
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(s.FindByPosition(Point(u"", 0, 7, 9), g, i));
}

TEST_F(SelfPointStoreTest, RefusedChangesLeaveMemoryAndFileAsTheyWere) {
    CSelfPointStore s(kFolder);
    ASSERT_TRUE(s.Add(Point(u"甲", 1, 1, 1)));
    std::string before = Get(kFile);
    EXPECT_FALSE(s.Add(Point(u"壞", 10, 1, 1)));
    EXPECT_FALSE(s.Add(Point(u"壞", -1, 1, 1)));
    EXPECT_FALSE(s.Update(Point(u"壞", 10, 1, 1), 1, 0));
    EXPECT_FALSE(s.Update(Point(u"壞", 1, 1, 1), 1, 1));
    EXPECT_FALSE(s.Update(Point(u"壞", 1, 1, 1), 11, 0));
    EXPECT_FALSE(s.Delete(1, 1));
    EXPECT_FALSE(s.Delete(-1, 0));
    EXPECT_EQ(s.GetRecord(1, 1), nullptr);
    EXPECT_EQ(s.GetTotal(), 1);
    EXPECT_EQ(Get(kFile), before);

    // The 1001st point is refused.
    std::vector<SelfPointRecord> many;
    std::vector<int32_t> counts(10, 0);
    for (int n = 0; n < 999; ++n) many.push_back(Point(u"滿", n / 100, n, 1)), ++counts[size_t(n / 100)];
    Put(kFile, File(counts, many));
    ASSERT_TRUE(s.Load());
    EXPECT_FALSE(s.IsFull());
    ASSERT_TRUE(s.Add(Point(u"滿", 1, 1, 1)));
    EXPECT_TRUE(s.IsFull());
    before = Get(kFile);
    EXPECT_EQ(before.size(), 68u + 1000 * 212u);
    EXPECT_FALSE(s.Add(Point(u"多", 0, 1, 1)));
    EXPECT_EQ(s.GetTotal(), 1000);
    EXPECT_EQ(Get(kFile), before);
    // An update of a full store still saves.
    EXPECT_TRUE(s.Update(Point(u"改", 3, 5, 5), 1, 0));
    CSelfPointStore again(kFolder);
    EXPECT_EQ(again.GetTotal(), 1000);
    EXPECT_EQ(again.GetGroupCount(1), 100);
    EXPECT_EQ(again.GetGroupCount(3), 101);
    EXPECT_EQ(again.GetGroupCount(9), 99);
}

TEST_F(SelfPointStoreTest, AFailedSaveIsReportedAndTheChangeStaysInMemory) {
    CSelfPointStore s(kFolder);
    ASSERT_TRUE(s.Add(Point(u"甲", 0, 1, 1)));
    // Something that no file can be renamed over stands in the file's place.
    std::filesystem::remove(Host(kFile));
    Put(kFile + "/keep", "x");
    EXPECT_FALSE(s.Add(Point(u"乙", 4, 2, 2)));
    EXPECT_FALSE(s.Update(Point(u"甲", 6, 1, 1), 0, 0));  // a move across groups answers its one save
    EXPECT_EQ(s.GetTotal(), 2);
    EXPECT_EQ(Names(s), u"||||乙||甲|||");
    EXPECT_EQ(Get(kFile + "/keep"), "x");
}

struct DamageCase {
    const char* what;
    std::string bytes;
    const char16_t* names;  // what is loaded
};

TEST_F(SelfPointStoreTest, DamagedOrForeignFilesAreKeptAsideAndNeverWrittenOver) {
    const SelfPointRecord a = Point(u"甲", 0, 1, 1), b = Point(u"乙", 0, 2, 2), c = Point(u"丙", 3, 3, 3);
    std::string whole = File({2, 0, 0, 1}, {a, b, c});
    SelfPointRecord wrongGroup = c;
    wrongGroup.group = 77;
    SelfPointRecord unterminated = a;
    for (WCHAR& ch : unterminated.name) ch = u'長';
    const DamageCase cases[] = {
        {"cut inside the last record", whole.substr(0, whole.size() - 100), u"甲,乙|||||||||"},
        {"cut inside the header", whole.substr(0, 40), u"|||||||||"},
        {"a negative count", File({2, -1, 0, 1}, {a, b, c}), u"|||||||||"},
        {"a huge count", File({2, 0x7FFFFFFF, 0, 1}, {a, b, c}), u"|||||||||"},
        {"counts above the limit", File({600, 401}, {a, b, c}), u"|||||||||"},
        {"another record size", File({2, 0, 0, 1}, {a, b, c}, 10, 200), u"|||||||||"},
        {"another group count", File({2, 0, 0, 1}, {a, b, c}, 12), u"|||||||||"},
        {"a text file", std::string("<favourites>\n</favourites>\n"), u"|||||||||"},
    };
    for (const DamageCase& d : cases) {
        SCOPED_TRACE(d.what);
        messages.clear();
        std::filesystem::remove(Host(kAside));
        Put(kFile, d.bytes);
        {
            CSelfPointStore s(kFolder);
            EXPECT_EQ(s.GetFileState(), CSelfPointStore::FileState::kDamaged);
            EXPECT_EQ(Names(s), d.names);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].Find(u"SelfPoint.dat.bad"), -1);
            EXPECT_EQ(Get(kAside), d.bytes);
            EXPECT_EQ(Get(kFile), d.bytes);  // nothing written until the user changes something
            // The store goes on: a new point is saved, the damaged bytes stay aside.
            EXPECT_TRUE(s.Add(Point(u"新", 5, 9, 9)));
        }
        CSelfPointStore again(kFolder);
        EXPECT_EQ(again.GetFileState(), CSelfPointStore::FileState::kLoaded);
        EXPECT_EQ(again.GetTotal(), std::u16string(d.names) == u"甲,乙|||||||||" ? 3 : 1);
        EXPECT_EQ(Get(kAside), d.bytes);
    }

    // Fields that a store never writes are mended on the way in: a record
    // takes the group it is filed under, a text always ends.
    messages.clear();
    Put(kFile, File({0, 0, 0, 2}, {wrongGroup, unterminated}));
    CSelfPointStore s(kFolder);
    EXPECT_EQ(s.GetFileState(), CSelfPointStore::FileState::kLoaded);
    EXPECT_EQ(s.GetRecord(3, 0)->group, 3);
    EXPECT_EQ(s.GetName(3, 1).GetLength(), 19);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SelfPointStoreTest, AFileThatCannotBeReadIsNeitherReadNorWrittenOver) {
    Put(kFile + "/keep", "x");  // there, but not a file that reads
    CSelfPointStore s(kFolder);
    EXPECT_EQ(s.GetFileState(), CSelfPointStore::FileState::kUnreadable);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CString(u"無法開啟\\SDMMC\\tarvik\\SelfPoint.dat"));
    EXPECT_EQ(s.GetTotal(), 0);
    EXPECT_FALSE(s.Add(Point(u"乙", 0, 2, 2)));
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(Get(kFile + "/keep"), "x");
    EXPECT_FALSE(Exists(kAside));
}

// A writer killed at any moment of its save leaves the points before the
// save or after it, whole.
TEST_F(SelfPointStoreTest, AWriterKilledDuringASaveLeavesTheOldOrTheNewFile) {
    {
        CSelfPointStore s(kFolder);
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(s.Add(Point(u"舊", i % 10, i, 1)));
    }
    int oldSeen = 0, newSeen = 0;
    for (int round = 0; round < 8; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            CSelfPointStore s(kFolder);
            SelfPointRecord r = Point(u"新", 0, 0, 1);
            // Saves without end, flipping the name of the first point; the
            // parent hears of each save begun.
            for (int n = 0;; ++n) {
                r.name[0] = n % 2 ? u'舊' : u'新';
                if (write(ready[1], "s", 1) != 1) _exit(1);
                s.Update(r, 0, 0);
            }
        }
        close(ready[1]);
        char c;
        for (int n = 0; n < 2 + round * 3; ++n) ASSERT_EQ(read(ready[0], &c, 1), 1);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);

        CSelfPointStore s(kFolder);
        ASSERT_EQ(s.GetFileState(), CSelfPointStore::FileState::kLoaded) << "round " << round;
        ASSERT_EQ(s.GetTotal(), 300);
        ASSERT_EQ(Get(kFile).size(), 68u + 300 * 212u);
        char16_t first = s.GetRecord(0, 0)->name[0];
        ASSERT_TRUE(first == u'舊' || first == u'新');
        (first == u'新' ? newSeen : oldSeen)++;
    }
    EXPECT_FALSE(Exists(kAside));
    EXPECT_EQ(oldSeen + newSeen, 8);
}

}  // namespace
