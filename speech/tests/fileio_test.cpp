// The engine's file layer over the device tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/FileIO.h"
#include "testing/device_root.h"

using namespace talk;

namespace {

class FileLayer : public ce::testing::DeviceRoot {
protected:
    // Reads what is left of the file, up to 64 bytes.
    static std::string Rest(FileBox* f) {
        char buf[64];
        long n = FileRead(buf, 1, sizeof buf, f);
        return std::string(buf, size_t(n > 0 ? n : 0));
    }
};

TEST_F(FileLayer, ModesDecideAccessAndDisposition) {
    // On a file holding "hello": what a read of five bytes gets, whether one
    // byte can be written there, what the file holds after a seek to the
    // start, and the bytes on disk when it is closed.
    struct Case {
        const char* mode;
        bool createsMissing;
        const char* firstRead;
        long written;
        const char* afterSeek;
        const char* onDisk;
    };
    const Case cases[] = {
        {"r", false, "hello", -1, "hello", "hello"},
        {"rb", false, "hello", -1, "hello", "hello"},   // b is ignored
        {"r+", false, "hello", 1, "helloJ", "helloJ"},
        {"w", true, "", 1, "", "J"},                    // truncated, write only
        {"wb", true, "", 1, "", "J"},
        {"w+", true, "", 1, "J", "J"},                  // truncated, read and write
        {"a", true, "", 1, "", "Jello"},                // no truncation, starts at 0
        {"a+", true, "", 1, "J", "J"},                  // created always
        {"q", true, "hello", 1, "helloJ", "helloJ"},    // anything else: read and write, open always
        {"", true, "hello", 1, "helloJ", "helloJ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode \"") + c.mode + "\"");
        Put("f/exists.txt", "hello");
        FileBox* f = FileOpenA("\\f\\exists.txt", c.mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Rest(f), c.firstRead);
        EXPECT_EQ(FileWrite("J", 1, 1, f), c.written);
        EXPECT_EQ(FileSeek(f, 0, 0), 0);
        EXPECT_EQ(Rest(f), c.afterSeek);
        EXPECT_EQ(FileClose(f), 0);
        EXPECT_EQ(Get("f/exists.txt"), c.onDisk);

        FileBox* m = FileOpenA("\\f\\missing.txt", c.mode);
        EXPECT_EQ(m != nullptr, c.createsMissing);
        EXPECT_EQ(Exists("f/missing.txt"), c.createsMissing);
        if (m) {
            EXPECT_EQ(FileClose(m), 0);
        }
        std::filesystem::remove(Host("f/missing.txt"));
    }
    // The wide open is the same call.
    Put("f/exists.txt", "hello");
    FileBox* w = FileOpen(u"\\f\\exists.txt", u"r");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rest(w), "hello");
    FileClose(w);
}

TEST_F(FileLayer, OpensOnlyFilesInsideTheTree) {
    Put("Data/SPKTAB/OKMAIN.NDX", "index");
    struct Case { const char* path; bool opens; };
    const Case cases[] = {
        {"\\Data\\SPKTAB\\OKMAIN.NDX", true},
        {"\\data\\spktab\\okmain.ndx", true},  // the device ignores case
        {"/Data/SPKTAB/OKMAIN.NDX", true},
        {"\\Data\\.\\SPKTAB\\OKMAIN.NDX", true},
        {"\\Data\\SPKTAB\\..\\SPKTAB\\OKMAIN.NDX", false},  // never climbs
        {"\\Data\\SPKTAB", false},                          // a folder is no file
        {"\\Nowhere\\OKMAIN.NDX", false},
        {"C:\\Data\\SPKTAB\\OKMAIN.NDX", false},
        {"", false},
    };
    for (const auto& c : cases) {
        FileBox* f = FileOpenA(c.path, "rb");
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        if (f) FileClose(f);
    }
    // A file cannot be made in a folder that is not there, nor above the tree.
    EXPECT_EQ(FileOpenA("\\Nowhere\\new.wav", "wb"), nullptr);
    EXPECT_EQ(FileOpenA("\\..\\new.wav", "wb"), nullptr);
    EXPECT_EQ(FileOpen(nullptr, u"r"), nullptr);
    EXPECT_EQ(FileOpenA("\\Data\\SPKTAB\\OKMAIN.NDX", nullptr), nullptr);
    EXPECT_EQ(FileClose(nullptr), -1);
}

TEST_F(FileLayer, BlocksSeeksAndEnds) {
    Put("b.bin", "0123456789");
    FileBox* f = FileOpenA("\\b.bin", "r+");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    EXPECT_EQ(FileRead(buf, 2, 3, f), 6);  // size x count bytes
    EXPECT_EQ(std::string(buf, 6), "012345");
    EXPECT_EQ(FileRead(buf, 4, 4, f), 4);  // what is left
    EXPECT_EQ(FileRead(buf, 1, 4, f), 0);  // end of file
    EXPECT_EQ(FileRead(buf, 0, 4, f), 0);
    struct Seek { long offset; int origin; int result; const char* rest; };
    const Seek seeks[] = {
        {2, 0, 0, "23456789"},
        {-3, 2, 0, "789"},
        {-4, 2, 0, "6789"},
        {-6, 1, 0, "456789"},  // from where the read before ended
        {-2, 7, 0, "89"},      // any other origin counts from the current position
        {-1, 0, 1, ""},        // before the start: refused, the position stays at the end
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(FileSeek(f, s.offset, s.origin), s.result) << s.offset << "/" << s.origin;
        EXPECT_EQ(Rest(f), s.rest) << s.offset << "/" << s.origin;
    }
    EXPECT_EQ(FileWrite(buf, 0, 5, f), 0);  // size 0 writes nothing
    EXPECT_EQ(FileWrite("ab", 1, 0, f), 0);
    EXPECT_EQ(FileWrite("ab", 2, 1, f), 2);
    EXPECT_EQ(FileSize(f), 12);
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(Get("b.bin"), "0123456789ab");
    EXPECT_EQ(FileRead(buf, 1, 1, nullptr), 0);
    EXPECT_EQ(FileWrite(buf, 1, 1, nullptr), -1);
    EXPECT_EQ(FileSeek(nullptr, 0, 0), 1);
}

TEST_F(FileLayer, WideCharacters) {
    FileBox* f = FileOpenA("\\w.bin", "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FilePutWChar(u'\u4E2D', f), 0x4E2D);
    EXPECT_EQ(FilePutWChar(u'a', f), 'a');
    EXPECT_EQ(FileWrite("z", 1, 1, f), 1);  // half a character at the end
    EXPECT_EQ(FileSeek(f, 0, 0), 0);
    EXPECT_EQ(FileGetWChar(f), 0x4E2D);  // little-endian
    EXPECT_EQ(FileGetWChar(f), 'a');
    EXPECT_EQ(FileGetWChar(f), -1);  // a short read fails
    EXPECT_EQ(FileGetWChar(f), 0);   // end of file
    FileClose(f);
    EXPECT_EQ(Get("w.bin"), std::string("\x2D\x4E" "a\0z", 5));
    FileBox* r = FileOpenA("\\w.bin", "r");
    EXPECT_EQ(FilePutWChar(u'x', r), -1);  // not open for writing
    FileClose(r);
}

TEST_F(FileLayer, LinesInPiecesOfTheLimit) {
    // Bytes: CR and NUL dropped, LF kept and ending the line.
    Put("lines.txt", std::string("ab\r\ncdefghij\n\0x\r\n", 17) + "last");
    FileBox* f = FileOpenA("\\lines.txt", "r");
    ASSERT_NE(f, nullptr);
    const char* want[] = {"ab\n", "cdef", "ghij", "\n", "x\n", "last"};
    for (const char* w : want) {
        char buf[6];
        std::memset(buf, '#', sizeof buf);
        int n = FileReadLine(buf, 4, f);
        EXPECT_EQ(n, int(std::strlen(w))) << w;
        EXPECT_STREQ(buf, w);
        EXPECT_EQ(buf[5], '#');  // limit + 1 bytes at most
    }
    char buf[8];
    EXPECT_EQ(FileReadLine(buf, 4, f), -1);  // nothing left
    EXPECT_EQ(buf[0], 0);
    FileClose(f);

    // The same bytes widened.
    f = FileOpenA("\\lines.txt", "r");
    const WCHAR* wantW[] = {u"ab\n", u"cdef", u"ghij", u"\n", u"x\n", u"last"};
    for (const WCHAR* w : wantW) {
        WCHAR wb[6];
        std::fill(std::begin(wb), std::end(wb), u'#');
        EXPECT_EQ(FileReadLineBytesW(wb, 4, f), int(std::u16string(w).size()));
        EXPECT_EQ(std::u16string(wb), w);
        EXPECT_EQ(wb[5], u'#');
    }
    WCHAR wb[8];
    EXPECT_EQ(FileReadLineBytesW(wb, 4, f), -1);
    FileClose(f);
    // A Big5 byte is widened, not sign-extended.
    Put("big5.txt", "\xA4\xA4\n");
    f = FileOpenA("\\big5.txt", "r");
    EXPECT_EQ(FileReadLineBytesW(wb, 7, f), 3);
    EXPECT_EQ(std::u16string(wb), u"\u00A4\u00A4\n");
    FileClose(f);

    // 16-bit characters: only NUL dropped, CR kept.
    std::u16string text(u"ab\r\n\0cdefg\n", 11);
    Put("wide.txt", std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    f = FileOpenA("\\wide.txt", "r");
    const WCHAR* wantL[] = {u"ab\r\n", u"cdef", u"g\n"};
    for (const WCHAR* w : wantL) {
        WCHAR lb[6];
        std::fill(std::begin(lb), std::end(lb), u'#');
        EXPECT_EQ(FileReadLineW(lb, 4, f), int(std::u16string(w).size()));
        EXPECT_EQ(std::u16string(lb), w);
        EXPECT_EQ(lb[5], u'#');
    }
    EXPECT_EQ(FileReadLineW(wb, 4, f), -1);
    FileClose(f);
}

TEST_F(FileLayer, EmptyFiles) {
    Put("empty.txt", "");
    FileBox* f = FileOpenA("\\empty.txt", "r");
    ASSERT_NE(f, nullptr);
    char buf[8];
    WCHAR wbuf[8];
    EXPECT_EQ(FileRead(buf, 1, 8, f), 0);
    EXPECT_EQ(FileReadLine(buf, 7, f), -1);
    EXPECT_EQ(FileReadLineBytesW(wbuf, 7, f), -1);
    EXPECT_EQ(FileReadLineW(wbuf, 7, f), -1);
    EXPECT_EQ(FileGetWChar(f), 0);
    EXPECT_EQ(FileSize(f), 0);
    FileClose(f);
    EXPECT_EQ(FileReadLine(buf, 7, nullptr), -1);
}

TEST_F(FileLayer, StringsAndFormattedText) {
    FileBox* f = FileOpenA("\\out.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileWriteString("ab\xA4\xA4", f), 4);  // bytes, not characters
    EXPECT_EQ(FileWriteString("", f), 0);
    EXPECT_EQ(FileWriteString(nullptr, f), -1);
    EXPECT_EQ(FilePrintf(f, "[%d:%s]", 42, "x"), 6);
    // The formatted text is cut to its 1024-character buffer.
    std::string big(3000, 'z');
    EXPECT_EQ(FilePrintf(f, "%s", big.c_str()), 1023);
    FileClose(f);
    EXPECT_EQ(Get("out.txt"), "ab\xA4\xA4[42:x]" + std::string(1023, 'z'));
    FileBox* r = FileOpenA("\\out.txt", "r");
    EXPECT_EQ(FileWriteString("x", r), -1);  // a failed write
    FileClose(r);
}

}  // namespace
