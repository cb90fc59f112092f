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
