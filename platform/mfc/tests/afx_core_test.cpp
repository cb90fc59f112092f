/*
 * Pins down the file, archive, list, array and geometry classes through their public calls. The
 * file and archive cases run on a fixture whose Put and Get handle raw file contents, so stored
 * bytes are checked independently of the classes under test. The collection and geometry cases
 * need no fixture and work in memory. Steps within a case build on each other, so moving one
 * changes the values expected later.
 */
#include <gtest/gtest.h>

#include "afx.h"
#include "device_root.h"

namespace {

using CoreFileTest = ce::testing::DeviceRoot;

TEST_F(CoreFileTest, OpenFailsWithFalseAndACause) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(u"\\Config.ini", CFile::modeRead | CFile::typeBinary, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    // Climbing above the root is reported as badPath, not as a missing file. e is reused, so this
    // call must overwrite the earlier cause.
    EXPECT_FALSE(f.Open(u"\\..\\Config.ini", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    // Without an exception object, the return value and the null handle are the only signs of
    // failure.
    EXPECT_FALSE(f.Open(u"\\NoFolder\\x.dat", CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
}

TEST_F(CoreFileTest, CreateNoTruncateKeepsTheBytesAndSetLengthCuts) {
    {
        // The block ends this CFile before the same file is opened again.
        CFile f;
        ASSERT_TRUE(f.Open(u"\\Home.dat", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        EXPECT_TRUE(f.Write("abcdef", 6));
    }
    CFile f;
    // The spelling differs from the one used at creation, yet must reach the same file.
    // modeNoTruncate keeps the six bytes although modeCreate is given.
    ASSERT_TRUE(f.Open(u"\\home.DAT", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                                          CFile::shareDenyNone));
    EXPECT_EQ(f.GetLength(), 6u);
    // The name comes back as passed to this Open, not as first created.
    EXPECT_EQ(f.GetFileName(), CString(u"home.DAT"));
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(f.GetPosition(), 2u);
    // One back from the end of six bytes is position 5. Writing two bytes there replaces the f and
    // adds one, giving "abcdeXY" and an end at 7.
    EXPECT_EQ(f.Seek(-1, CFile::end), 5u);
    EXPECT_TRUE(f.Write("XY", 2));
    f.SeekToBegin();
    EXPECT_EQ(f.GetPosition(), 0u);
    EXPECT_EQ(f.SeekToEnd(), 7u);
    EXPECT_TRUE(f.SetLength(3));
    EXPECT_EQ(f.GetLength(), 3u);
    f.Flush();
    // Closing comes before the bytes are read back and the file is renamed, and lets f be opened
    // again below.
    f.Close();
    EXPECT_EQ(Get("Home.dat"), "abc");
    EXPECT_TRUE(CFile::Rename(u"\\HOME.dat", u"\\Home2.dat"));
    EXPECT_TRUE(CFile::Remove(u"\\home2.dat"));
    EXPECT_FALSE(CFile::Remove(u"\\home2.dat"));
    // modeCreate alone truncates.
    ASSERT_TRUE(f.Open(u"\\Home.dat", CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(f.Write("z", 1));
    f.Close();
    // Opening and closing without a write is enough to drop the z.
    ASSERT_TRUE(f.Open(u"\\Home.dat", CFile::modeCreate | CFile::modeWrite));
    f.Close();
    EXPECT_EQ(Get("Home.dat"), "");
}

TEST_F(CoreFileTest, ArchiveRoundTripAndExactStringBytes) {
    CString longText;
    // 300 characters do not fit the single length byte that serves "ab", so this text exercises a
    // longer length form and refills the 16-byte buffer many times.
    for (int i = 0; i < 300; ++i) longText += static_cast<WCHAR>(u'a' + i % 26);
    {
        CFile f;
        ASSERT_TRUE(f.Open(u"\\a.bin", CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&f, CArchive::store, 16);  // a small buffer crosses its edge often
        ar << static_cast<BYTE>(7) << static_cast<WORD>(0x1234) << static_cast<LONG>(-5)
           << static_cast<DWORD>(0xDEADBEEF) << 2.5 << CString(u"ab") << CString(u"台北") << longText
           << CString();
        // Writes out what the archive still buffers while f is open.
        ar.Close();
    }
    std::string bytes = Get("a.bin");
    ASSERT_GE(bytes.size(), 26u);
    // BYTE 7, then WORD 0x1234 with its low byte first, then LONG -5 as FB FF FF FF. The first
    // string starts at 1 + 2 + 4 + 4 + 8 = 19.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x07\x34\x12\xFB\xFF\xFF\xFF", 7));
    // "ab": the UTF-16 mark, one length byte, the characters.
    EXPECT_EQ(bytes.substr(19, 8), std::string("\xFF\xFE\xFF\x02" "a\0b\0", 8));
    CFile f;
    ASSERT_TRUE(f.Open(u"\\a.bin", CFile::modeRead));
    CArchive ar(&f, CArchive::load, 16);
    BYTE b;
    WORD w;
    LONG l;
    DWORD d;
    double x;
    // s4 starts non-empty so that loading the stored empty string has to clear it.
    CString s1, s2, s3, s4(u"x");
    // The numbers are stored without type marks, so the types and their order must match the
    // writing side exactly.
    ar >> b >> w >> l >> d >> x >> s1 >> s2 >> s3 >> s4;
    EXPECT_FALSE(ar.IsBad());
    EXPECT_EQ(b, 7);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(s1, CString(u"ab"));
    EXPECT_EQ(s2, CString(u"台北"));
    EXPECT_EQ(s3, longText);
    EXPECT_TRUE(s4.IsEmpty());
    // d still holds 0xDEADBEEF, so the failed read must set it to 0 as well as mark the archive
    // bad.
    ar >> d;  // past the end
    EXPECT_TRUE(ar.IsBad());
    EXPECT_EQ(d, 0u);
}

TEST_F(CoreFileTest, ArchiveRefusesLengthsBeyondTheFile) {
    // A 32-bit length of four billion characters followed by two bytes.
    Put("bad.bin", std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFFxy", 12));
    CFile f;
    ASSERT_TRUE(f.Open(u"\\bad.bin", CFile::modeRead));
    CArchive ar(&f, CArchive::load);
    CString s;
    // The mark and length forms take 3 + 1 + 2 + 4 = 10 of the 12 bytes, leaving far less than the
    // claimed text. The load must fail and leave no partial string.
    ar >> s;
    EXPECT_TRUE(ar.IsBad());
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CoreCollections, ListPositionsSurviveInsertAndRemove) {
    CList<int, int> list(10);
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(2);
    list.AddTail(3);
    list.AddHead(1);
    // A POSITION names a node, not an index, so it must stay usable while neighbours are inserted
    // on both sides.
    POSITION three = list.Find(3);
    ASSERT_NE(three, nullptr);
    list.InsertBefore(three, 25);
    list.InsertAfter(three, 4);
    auto items = [&] {
        std::vector<int> v;
        // GetNext returns the current element and moves p on; p becomes null after the tail.
        for (POSITION p = list.GetHeadPosition(); p;) v.push_back(list.GetNext(p));
        return v;
    };
    EXPECT_EQ(items(), (std::vector<int>{1, 2, 25, 3, 4}));
    // Removing while walking: take the position before moving on.
    for (POSITION p = list.GetHeadPosition(); p;) {
        POSITION cur = p;
        // p has already moved on when the node is removed. 1, 25 and 3 go; 2 and 4 stay.
        if (list.GetNext(p) % 2 == 1) list.RemoveAt(cur);
    }
    EXPECT_EQ(items(), (std::vector<int>{2, 4}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), 4);
    EXPECT_EQ(list.FindIndex(2), nullptr);
    EXPECT_EQ(list.RemoveTail(), 4);
    EXPECT_EQ(list.RemoveHead(), 2);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    // A back stack as the dialogs keep them.
    for (int i = 0; i < 5; ++i) list.AddHead(i);
    // Each AddHead goes in front, so the list reads 4, 3, 2, 1, 0 and the walk back from the tail
    // meets 0, then 1.
    EXPECT_EQ(list.GetHead(), 4);
    POSITION p = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(p), 0);
    EXPECT_EQ(list.GetPrev(p), 1);

    CStringList words(10);
    words.AddTail(u"甲");
    words.AddTail(CString(u"乙"));
    words.AddHead(u"丙");
    EXPECT_EQ(words.GetCount(), 3);
    EXPECT_EQ(words.GetAt(words.FindIndex(2)), CString(u"乙"));
    EXPECT_NE(words.Find(u"甲"), nullptr);
    EXPECT_EQ(words.Find(u"丁"), nullptr);
}

// Nodes live in blocks: slots freed in the middle are reused, a list that is
// emptied and filled again starts clean, and elements with their own heap
// memory are destroyed whichever way the list goes (the sanitizer build
// sees any node left behind or destroyed twice).
TEST(CoreCollections, ListBlocksReuseSlotsAndDestroyEveryElement) {
    auto texts = [](const CStringList& l) {
        std::vector<std::u16string> v;
        for (POSITION p = l.GetHeadPosition(); p;) v.push_back(l.GetNext(p).str());
        return v;
    };
    const std::u16string longText(40, u'長');  // beyond any small-string buffer
    // The rounds differ in what precedes the refill: round 0 keeps its seven elements, round 1
    // uses RemoveAll, round 2 removes them one by one.
    for (int round = 0; round < 3; ++round) {
        CStringList l(3);
        for (int i = 0; i < 7; ++i) l.AddTail(CString(longText + char16_t(u'0' + i)));
        // Free two slots inside the first block, then fill them again.
        l.RemoveAt(l.FindIndex(1));
        // The same index again: the former element 2 has moved up to 1, so 0, 3, 4, 5 and 6
        // remain.
        l.RemoveAt(l.FindIndex(1));
        l.InsertAfter(l.GetHeadPosition(), CString(u"b"));
        l.AddHead(CString(u"a"));
        // The order is now a, 0, b, 3, 4, 5, 6.
        ASSERT_EQ(l.GetCount(), 7);
        EXPECT_EQ(texts(l)[0], u"a");
        EXPECT_EQ(texts(l)[2], u"b");
        EXPECT_EQ(texts(l)[6], longText + u'6');
        if (round == 1) l.RemoveAll();  // then refilled below
        if (round == 2) {
            while (!l.IsEmpty()) l.RemoveHead();
        }
        for (int i = 0; i < 4; ++i) l.AddTail(CString(longText));
        EXPECT_EQ(texts(l).back(), longText);
    }
}

TEST(CoreCollections, ArrayGrowsInsertsAndRemoves) {
    CArray<int, int> a;
    a.Add(1);
    a.Add(3);
    a.InsertAt(1, 2);
    // Index 5 is beyond the three elements, so the array grows to six and the gap at 3 and 4 reads
    // as zero.
    a.SetAtGrow(5, 6);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[4], 0);
    // Takes out just the gap, which moves the 6 down to index 3.
    a.RemoveAt(3, 2);
    EXPECT_EQ(a.GetSize(), 4);
    std::vector<int> v(a.GetData(), a.GetData() + a.GetSize());
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 6}));
    a.RemoveAt(10);  // out of range: nothing happens
    EXPECT_EQ(a.GetUpperBound(), 3);
    CArray<CString, const CString&> s;
    s.Add(CString(u"x"));
    EXPECT_EQ(s[0], CString(u"x"));
}

TEST(CoreGeometry, RectsPointsAndSizes) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right edge is outside
    EXPECT_FALSE(r.PtInRect(CPoint(10, 70)));
    CRect s = r;
    s.OffsetRect(50, 25);
    // s is (60, 45, 160, 95). The intersection takes the inner edges, the union the outer ones.
    EXPECT_EQ(r & s, CRect(60, 45, 110, 70));
    EXPECT_EQ(r | s, CRect(10, 20, 160, 95));
    EXPECT_TRUE((r & CRect(200, 200, 300, 300)).IsRectEmpty());
    // Rectangles that do not meet give all zeros, not merely an empty area.
    EXPECT_TRUE((r & CRect(200, 200, 300, 300)).IsRectNull());
    s.InflateRect(5, 5);
    EXPECT_EQ(s, CRect(55, 40, 165, 100));
    s.DeflateRect(5, 5);
    EXPECT_EQ(s.TopLeft(), CPoint(60, 45));
    // BottomRight refers into s, so this assignment moves its right and bottom edges.
    s.BottomRight() = CPoint(70, 50);
    EXPECT_EQ(s.Size(), CSize(10, 5));
    CRect n(5, 5, 1, 1);
    // Right lies left of left, which counts as empty until NormalizeRect swaps the edges.
    EXPECT_TRUE(n.IsRectEmpty());
    n.NormalizeRect();
    EXPECT_EQ(n, CRect(1, 1, 5, 5));
    EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
    // x is packed in the low word and y in the high one; without sign extension -3 would come back
    // as 65533.
    EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELONG(-3, 7))), CPoint(-3, 7));
    LPCRECT raw = r;
    EXPECT_EQ(raw->right, 110);
}

}  // namespace
