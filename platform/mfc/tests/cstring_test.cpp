/*
 * Checks the string class from outside: searching, cutting, formatting, raw buffers, narrow text,
 * tokens and the sharing of a static text. Several objects go through a chain of edits, so an
 * expected value can depend on the calls above it.
 */
#include <gtest/gtest.h>

#include "mfc/afxstr.h"

TEST(CString, EditsAndSearches) {
    CString s(u"請往中山路方向");
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_EQ(s.Find(u"中山"), 2);
    EXPECT_EQ(s.Mid(2, 3), CString(u"中山路"));
    EXPECT_EQ(s.Left(2), CString(u"請往"));
    EXPECT_EQ(s.Right(2), CString(u"方向"));
    EXPECT_EQ(s.Mid(10), CString());
    EXPECT_EQ(s.Mid(-3, 100), s);
    CString r = u"a-b-c";
    EXPECT_EQ(r.Replace(u"-", u"--"), 2);
    EXPECT_EQ(r, CString(u"a--b--c"));
    // Counts characters, not runs: four hyphens go, leaving "abc" with c at 2.
    EXPECT_EQ(r.Remove(u'-'), 4);
    EXPECT_EQ(r.ReverseFind(u'c'), 2);
    CString t(u"  x y \r\n");
    EXPECT_EQ(t.Trim(), CString(u"x y"));
}

TEST(CString, FormatBuffersAndNarrowText) {
    CString f;
    f.Format(u"%s\\Level%d.wav", u"Sound", 2);
    EXPECT_EQ(f, CString(u"Sound\\Level2.wav"));
    f.AppendFormat(u"|%3.1f", 1.05);
    EXPECT_EQ(f, CString(u"Sound\\Level2.wav|1.1"));  // rounding as printf does
    CString b;
    WCHAR* p = b.GetBuffer(8);
    wcscpy(p, u"abc");
    b.ReleaseBuffer();
    EXPECT_EQ(b.GetLength(), 3);
    CString big5("\xbd\xd0\xa9\xb9");  // code page 950
    EXPECT_EQ(big5, CString(u"請往"));
    int pos = 0;
    CString line(u"Key = Value");
    // pos carries the progress: 5 after "Key ", then 11, the length, after " Value". Only the
    // third call, which finds nothing, sets -1.
    EXPECT_EQ(line.Tokenize(u"=", pos).Trim(), CString(u"Key"));
    EXPECT_EQ(line.Tokenize(u"=", pos).Trim(), CString(u"Value"));
    EXPECT_TRUE(line.Tokenize(u"=", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
}

// A string over a static text shares it until it is changed; a change makes
// a copy of its own and leaves the text and the other copies alone.
TEST(CString, BorrowedTextIsSharedUntilChanged) {
    static const std::u16string text(u"中山路一段");
    CString a = CString::FromStatic(text);
    CString b = a;
    CString c;
    c = b;
    // Equal addresses prove sharing; comparing the text would also pass for copies.
    EXPECT_EQ(a.GetString(), text.c_str());
    EXPECT_EQ(c.GetString(), text.c_str());
    EXPECT_EQ(c.GetLength(), 5);
    EXPECT_EQ(c, CString(u"中山路一段"));
    b += u"東";
    c.SetAt(0, u'忠');
    a.MakeReverse();
    EXPECT_EQ(b, CString(u"中山路一段東"));
    EXPECT_EQ(c, CString(u"忠山路一段"));
    EXPECT_EQ(a, CString(u"段一路山中"));
    EXPECT_EQ(text, u"中山路一段");
    CString d = CString::FromStatic(text);
    d = u"別";
    EXPECT_EQ(d, CString(u"別"));
    CString e = CString::FromStatic(text);
    e.Empty();
    EXPECT_TRUE(e.IsEmpty());
    CString f = CString::FromStatic(text);
    WCHAR* buf = f.GetBuffer(8);
    // GetBuffer has already made a private copy, padded from 5 to 8 characters, so this write
    // misses the static text. ReleaseBuffer then drops the three zeros.
    buf[0] = u'X';
    f.ReleaseBuffer();
    EXPECT_EQ(f, CString(u"X山路一段"));
    EXPECT_EQ(text, u"中山路一段");
}
