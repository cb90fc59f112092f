#include <gtest/gtest.h>

#include "engine/PtrArray.h"

using namespace talk;

namespace {

struct Item {
    int v;
};
using ItemList = CPtrList<Item>;

TEST(PtrArray, AppendAndRemoveKeepNoSpareRoom) {
    Item a{1}, b{2}, c{3};
    ItemList l;
    EXPECT_GT(l.Append(&a), 0);
    EXPECT_GT(l.Append(&b), 0);
    EXPECT_GT(l.Append(&c), 0);
    EXPECT_EQ(l.GetCount(), 3);
    EXPECT_EQ(l.GetCapacity(), 3);
    EXPECT_EQ(l.RemoveAt(1), 2);
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetCapacity(), 2);
    EXPECT_EQ(l.GetAt(0), &a);
    EXPECT_EQ(l.GetAt(1), &c);
    EXPECT_EQ(l.GetAt(7), &a);  // outside the range: the first
    EXPECT_EQ(l.RemoveAt(5), 2);  // nothing changes
    l.Remove(&a);
    EXPECT_EQ(l.RemoveAt(0), 0);
    EXPECT_FALSE(l.HasBlock());
    EXPECT_EQ(l.GetAt(0), nullptr);
    EXPECT_EQ(l.Resize(0), 0);
    EXPECT_EQ(l.Resize(-3), 0);
}

int CompareInts(const void* a, const void* b) {
    int x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x - y;
}

TEST(PtrArray, RecordsAreReservedOnce) {
    CRecordList<4> r;
    r.Reserve(3, 0);
    for (int v : {30, 10, 20}) r.Push(&v);
    int extra = 99;
    r.Push(&extra);  // full: dropped
    EXPECT_EQ(r.GetCount(), 3);
    r.Sort(CompareInts);
    int out = 0;
    r.GetAt(0, &out);
    EXPECT_EQ(out, 10);
    int key = 20;
    EXPECT_EQ(r.BinarySearch(&key, CompareInts), 1);
    key = 25;
    EXPECT_EQ(r.BinarySearch(&key, CompareInts), -1);
    CRecordList<4> empty;
    EXPECT_EQ(empty.BinarySearch(&key, CompareInts), -1);
    empty.GetAt(0, &out);
    EXPECT_EQ(out, 0);  // no block: a zero record
    CRecordArray dirs(25);
    EXPECT_EQ(dirs.GetCapacity(), 25);
    EXPECT_TRUE(dirs.HasBlock());
}

}  // namespace

#include "engine/CandidateArea.h"

namespace {

TEST(CandidateArea, SlotsAndReadingUnits) {
    talk::CCandidateArea area;
    area.Init(8616);
    EXPECT_EQ(area.Capacity(), 1230);
    int a = area.AllocCandidate(2);
    area.MarkInUse(a);
    int b = area.AllocCandidate(0);
    area.MarkInUse(b);
    EXPECT_EQ(area.SlotCount(), 2);
    EXPECT_EQ(area.FirstUnitOf(a), 1228);
    // Freeing the last slot after the slot below it shrinks the count by two.
    area.FreeCandidate(a);
    EXPECT_EQ(area.SlotCount(), 2);
    area.FreeCandidate(b);
    EXPECT_EQ(area.SlotCount(), 0);
    EXPECT_EQ(area.Top(), 1230);  // the units went back to the top

    int u1 = area.AllocReadingUnits(3), u2 = area.AllocReadingUnits(2), u3 = area.AllocReadingUnits(4);
    EXPECT_EQ(u1, 1227);
    area.FreeReadingUnits(u2, 2);  // a hole between two runs
    EXPECT_EQ(area.FreeBlockCount(), 1);
    // An exact fit unlinks the block.
    EXPECT_EQ(area.AllocReadingUnits(2), u2);
    EXPECT_EQ(area.FreeBlockCount(), 0);
    // A larger block gives up its last units; neighbours merge.
    area.FreeReadingUnits(u2, 2);
    EXPECT_EQ(area.AllocReadingUnits(1), u2 + 1);
    area.FreeReadingUnits(u2 + 1, 1);
    EXPECT_EQ(area.FreeBlockCount(), 1);
    area.FreeReadingUnits(u1, 3);
    EXPECT_EQ(area.FreeBlockCount(), 1);
    area.FreeReadingUnits(u3, 4);  // the run at the top takes the free block with it
    EXPECT_EQ(area.Top(), 1230);
    EXPECT_EQ(area.FreeBlockCount(), 0);
    EXPECT_EQ(area.AllocReadingUnits(0), -1);
    EXPECT_EQ(area.AllocReadingUnits(2000), -1);
}

}  // namespace

#include "engine/UserDictionary.h"

namespace {

TEST(UserDictionary, AddFindRemoveAndSpace) {
    talk::CUserDictionary d(64);
    const uint16_t k1[] = {0xA4A4, 0xA4F5}, r1[] = {0x1E60, 0x0AE0}, r2[] = {0x1E61, 0x0AE0};
    const uint16_t k2[] = {0xA4A4}, k3[] = {0xA4A4, 0xA4F5, 0xB8F4}, r3[] = {0x1E60, 0x0AE0, 0x0080};
    EXPECT_EQ(d.Add(r1, k1, 2, 0), 0);
    EXPECT_EQ(d.Add(r1, k1, 2, 0), talk::kDicExists);
    EXPECT_EQ(d.Add(r1, k2, 1, 0), 0);
    EXPECT_EQ(d.Add(r3, k3, 3, 4), 0);
    EXPECT_EQ(d.Count(), 3);
    // Sorted by the common prefix, then the shorter key first.
    EXPECT_EQ(d.Find(k2, 1, 0), 0);
    EXPECT_EQ(d.Find(k1, 2, 0), 1);
    EXPECT_EQ(d.Find(k3, 3, 4), 2);
    EXPECT_EQ(d.Find(k3, 3, 0), -1);
    EXPECT_EQ(d.ReadingsDiffer(r2, k1, 2, 0), 1);
    EXPECT_EQ(d.ReadingsDiffer(r1, k1, 2, 0), 0);
    EXPECT_EQ(d.Remove(r2, k1, 2, 0), talk::kDicMissing);
    EXPECT_EQ(d.Remove(r1, k1, 2, 0), 0);
    EXPECT_EQ(d.Find(k1, 2, 0), -1);
    // The freed words serve the next entry of that size.
    int top = d.Top();
    EXPECT_EQ(d.Add(r2, k1, 2, 1), 0);
    EXPECT_EQ(d.Top(), top);
    uint16_t out[8];
    EXPECT_EQ(d.Readings(d.Find(k1, 2, 1), out), 2);
    EXPECT_EQ(out[0], 0x1E61);
    // Filling the area ends with 3874 and no half-made entry.
    int added = 0;
    for (uint16_t c = 1; c < 100; ++c) {
        const uint16_t k[] = {uint16_t(0xB000 + c), c};
        if (d.Add(r1, k, 2, 0) != 0) break;
        ++added;
    }
    EXPECT_GT(added, 0);
    int before = d.Count();
    const uint16_t k[] = {0xC000, 1};
    EXPECT_EQ(d.Add(r1, k, 2, 0), talk::kDicFull);
    EXPECT_EQ(d.Count(), before);
}

}  // namespace
