/*
 * Checks how CGpsReceiver turns NMEA text into its fix record. The parser cases call one parser at
 * a time on a framed sentence and look at the working fix, while the line cutter and log cases
 * push single bytes through FeedByte and read the outcome with GetFix or GetLastSentence. A
 * receiver carries state from one sentence to the next, such as the remembered course and the
 * stale flag of the satellite tables. The order of sentences inside a case therefore matters, and
 * table rows that must not influence each other get a new receiver each.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GpsReceiver.h"
#include "base/ce_debug.h"
#include "test_util.h"

namespace {

// Takes a sentence body without frame: Nmea adds the leading $ and the checksum, Wide makes the
// 16-bit text the parsers read. The line cutter is bypassed, so a false result comes from the
// parser itself. fix() is a reference into the receiver, so it shows the effect of later calls
// too.
struct Parsed {
    CGpsReceiver rx{nullptr, GpsSettings{}};
    bool Rmc(const std::string& b) { return rx.ParseRMC(Wide(Nmea(b)).c_str()); }
    bool Gga(const std::string& b) { return rx.ParseGGA(Wide(Nmea(b)).c_str()); }
    bool Gsv(const std::string& b) { return rx.ParseGSV(Wide(Nmea(b)).c_str()); }
    GpsFixRecord& fix() { return rx.WorkingFix(); }
};

// Global because the debug sink is a plain function with nowhere else to keep its texts; a case
// has to clear it before it starts collecting.
std::vector<std::string> g_debug;
void Sink(const std::string& s) { g_debug.push_back(s); }

}  // namespace

TEST(Nmea, ChecksumUpperAndLowerCaseAndDamage) {
    std::string s = Nmea("GPRMC,123519,A,2502.000,N,12133.000,E,022.4,084.4,230394,003.1,W");
    EXPECT_TRUE(CGpsReceiver::VerifyChecksum(Wide(s).c_str()));
    std::string lower = s;
    // Only the two checksum digits at the end are lowered. This body sums to 6F, so the text
    // really changes, to 6f.
    for (size_t i = lower.size() - 2; i < lower.size(); ++i) lower[i] = char(std::tolower(lower[i]));
    EXPECT_TRUE(CGpsReceiver::VerifyChecksum(Wide(lower).c_str()));
    std::string bad = s;
    // Index 10 is the 5 in 123519. The sentence stays well formed with the time 123919, so nothing
    // but the checksum can give the damage away.
    bad[10] = '9';
    EXPECT_FALSE(CGpsReceiver::VerifyChecksum(Wide(bad).c_str()));
    // Too short to hold a checksum at all; the next one has the star but no hex digits after it.
    EXPECT_FALSE(CGpsReceiver::VerifyChecksum(u"$GP"));
    EXPECT_FALSE(CGpsReceiver::VerifyChecksum(u"$GPGGA,1*ZZ"));
}

TEST(Nmea, RmcFieldsPositionAndWindow) {
    Parsed p;
    ASSERT_TRUE(p.Rmc("GPRMC,123519.87,A,2502.000,N,12133.000,E,022.4,084.4,230394,003.1,W"));
    // Positions are degrees times 100000, made from degrees and minutes: 12133.000 is 121 + 33/60
    // = 121.55, so 12155000, and 2502.000 is 25 + 2/60 = 25.03333, so 2503333.
    EXPECT_EQ(p.fix().x, 12155000);
    EXPECT_EQ(p.fix().y, 2503333);
    // The fraction .87 is cut off, not rounded up to 123520.
    EXPECT_EQ(p.fix().time, 123519);
    EXPECT_EQ(p.fix().date, 230394);
    EXPECT_EQ(p.fix().valid, 1);
    EXPECT_EQ(p.fix().rmcSeen, 1);
    EXPECT_FLOAT_EQ(p.fix().speed, 22.4f);
    EXPECT_FLOAT_EQ(p.fix().course, 84.4f);

    struct Case { const char* lat; const char* ns; const char* lon; const char* ew; bool ok; };
    // The upper edges are exclusive: latitude 2659.999 passes and 2700.000 does not, longitude
    // 12259.999 passes and 12300.000 does not. The hemisphere must be N and E, and an empty one is
    // not taken as N.
    const Case cases[] = {
        {"2059.999", "N", "12133.000", "E", false}, {"2700.000", "N", "12133.000", "E", false},
        {"2659.999", "N", "12133.000", "E", true},  {"2502.000", "N", "11859.999", "E", false},
        {"2502.000", "N", "12300.000", "E", false}, {"2502.000", "N", "12259.999", "E", true},
        {"2502.000", "S", "12133.000", "E", false}, {"2502.000", "N", "12133.000", "W", false},
        {"2502.000", "", "12133.000", "E", false},
    };
    for (const Case& c : cases) {
        Parsed q;
        // The whole record is compared afterwards, so a parser that stored the time or date before
        // it had checked the position would fail here.
        GpsFixRecord before = q.fix();
        std::string body = std::string("GPRMC,010203,A,") + c.lat + "," + c.ns + "," + c.lon + "," + c.ew +
                           ",0.0,0.0,010120,,";
        EXPECT_EQ(q.Rmc(body), c.ok) << body;
        if (!c.ok) {
            EXPECT_EQ(std::memcmp(&before, &q.fix(), sizeof before), 0) << "refused sentence changed the fix";
        }
    }
    // A void fix is parsed but not valid; the time keeps its second.
    Parsed v;
    // Rounding this time would give second 60. Speed and course are empty, which does not make the
    // sentence fail.
    ASSERT_TRUE(v.Rmc("GPRMC,235959.999,V,2502.000,N,12133.000,E,,,311299,,"));
    EXPECT_EQ(v.fix().valid, 0);
    EXPECT_EQ(v.fix().time, 235959);
}

TEST(Nmea, CourseHeldBelowFifteenKmh) {
    Parsed p;
    // The speed is in knots and is compared as whole km/h: 8.0 * 1.852 = 14.8 counts as 14, 8.2 *
    // 1.852 = 15.2 as 15. This first sentence is already below the limit, yet its course is taken
    // because there is none to hold.
    ASSERT_TRUE(p.Rmc("GPRMC,1,A,2502.000,N,12133.000,E,8.0,10.0,010120,,"));
    EXPECT_FLOAT_EQ(p.fix().course, 10.0f);  // the first RMC sets the remembered course
    ASSERT_TRUE(p.Rmc("GPRMC,2,A,2502.000,N,12133.000,E,8.0,200.0,010120,,"));
    EXPECT_FLOAT_EQ(p.fix().course, 10.0f);  // 14 km/h
    ASSERT_TRUE(p.Rmc("GPRMC,3,A,2502.000,N,12133.000,E,8.2,200.0,010120,,"));
    EXPECT_FLOAT_EQ(p.fix().course, 200.0f);  // 15 km/h
    // What is held is the last course accepted, 200, not the first one.
    ASSERT_TRUE(p.Rmc("GPRMC,4,A,2502.000,N,12133.000,E,0.0,300.0,010120,,"));
    EXPECT_FLOAT_EQ(p.fix().course, 200.0f);
}

TEST(Nmea, GgaGsaAndNoRangeTest) {
    Parsed p;
    // Latitude 20 lies south of the window that makes ParseRMC refuse a sentence; ParseGGA takes
    // it and still insists on N and E.
    ASSERT_TRUE(p.Gga("GPGGA,123519,2000.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(p.fix().ggaSeen, 1);
    EXPECT_EQ(p.fix().satsUsed, 8);
    EXPECT_EQ(p.fix().quality, 1);
    EXPECT_EQ(p.fix().ggaY, 2000000);
    EXPECT_FLOAT_EQ(p.fix().altitude, 545.4f);
    EXPECT_EQ(p.fix().ggaTime, 123519);
    EXPECT_FALSE(p.Gga("GPGGA,123519,2000.000,S,12133.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_FALSE(p.Gga("GPGGA,123519,2000.000,N,12133.000,W,1,08,0.9,545.4,M,46.9,M,,"));
    ASSERT_TRUE(p.rx.ParseGSA(Wide(Nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")).c_str()));
    EXPECT_EQ(p.fix().gsaSeen, 1);
    // Empty fields keep their place as 0, so satellite 24 stays at index 7 and does not move up.
    const int16_t want[12] = {4, 5, 0, 9, 12, 0, 0, 24, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p.fix().prnUsed[i], want[i]);
}

TEST(Nmea, GsvSlotsCompletionAndBadMessageNumbers) {
    Parsed p;
    ASSERT_TRUE(p.Gsv("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"));
    EXPECT_EQ(p.fix().gsvComplete, 0);
    ASSERT_TRUE(p.Gsv("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00"));
    // Each message fills four slots from (number - 1) * 4 on: message 2 starts at slot 4 with
    // satellite 14, and its fourth satellite, 19, has its azimuth in slot 7.
    EXPECT_EQ(p.fix().satPrn[4], 14);
    EXPECT_EQ(p.fix().satSnr[5], 39);
    EXPECT_EQ(p.fix().satAzimuth[7], 246);
    EXPECT_EQ(p.fix().gsvComplete, 0);
    ASSERT_TRUE(p.Gsv("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00"));
    // The set is complete once the message number reaches the announced total, here 3 of 3.
    EXPECT_EQ(p.fix().gsvComplete, 1);
    EXPECT_EQ(p.fix().satsInView, 11);
    EXPECT_EQ(p.fix().satPrn[11], 0);  // missing fourth satellite reads as 0
    EXPECT_TRUE(p.rx.SatTablesStale());
    // Message numbers that would land outside the 36 slots.
    for (const char* b : {"GPGSV,2,,08,01,40,083,46", "GPGSV,10,10,40,01,40,083,46", "GPGSV,2,-1,08,01,40,083,46",
                          "GPGSV,2,0,08,01,40,083,46"})
        EXPECT_FALSE(p.Gsv(b)) << b;
}

TEST(Nmea, ResetOnlyTouchesFirstTwelveSlotsWhenStale) {
    Parsed p;
    GpsFixRecord& f = p.fix();
    p.rx.ResetFix(f);  // stale since construction: clears the flag
    for (int i = 0; i < GPS_SAT_SLOTS; ++i) f.satPrn[i] = 7;
    p.rx.ResetFix(f);  // not stale: tables untouched
    EXPECT_EQ(f.satPrn[0], 7);
    // A set of one message is complete at once and makes the tables stale again, so the next reset
    // does clear them.
    ASSERT_TRUE(p.Gsv("GPGSV,1,1,01,03,03,111,00"));
    p.rx.ResetFix(f);
    EXPECT_EQ(f.satPrn[0], -1);
    EXPECT_EQ(f.satPrn[11], -1);
    // Slot 12 still holds the 7 written by the loop above. After a reset, slots from 12 on may
    // carry satellites of an earlier set, so -1 cannot be expected there.
    EXPECT_EQ(f.satPrn[12], 7);
    EXPECT_EQ(f.x, -1);
    EXPECT_FLOAT_EQ(f.course, -1.0f);
    EXPECT_FALSE(p.rx.SatTablesStale());
}

TEST(Nmea, ProprietaryAndDebugTexts) {
    Parsed p;
    ASSERT_TRUE(p.rx.ParseProprietary(Wide(Nmea("PKODG,14,1,0,9,10,20,30,40,50,0")).c_str()));
    EXPECT_EQ(p.fix().propSeen, 1);
    EXPECT_EQ(p.fix().propFlagA, 1);
    EXPECT_EQ(p.fix().propFlagB, 0);
    // The values start after the 9 that follows the two flags: index 0 is 10, index 4 is 50.
    EXPECT_EQ(p.fix().propValues[4], 50);
    g_debug.clear();
    ce::SetDebugSink(&Sink);
    EXPECT_FALSE(p.rx.ParseRMC(u"$GPRMC,1,A,2502.000,N,12133.000,E,0,0,010120,,*00"));
    EXPECT_FALSE(p.rx.ParseGGA(u"$GPGGA,1*00"));
    EXPECT_FALSE(p.rx.ParseProprietary(u"$PKODG,14*00"));
    // Detached before the assertions, because a failing ASSERT_EQ leaves the test at once and the
    // sink is global.
    ce::SetDebugSink(nullptr);
    // Three sentences are refused but only two texts appear: ParseGGA reports nothing. The count
    // must hold before the entries are indexed.
    ASSERT_EQ(g_debug.size(), 2u);
    EXPECT_EQ(g_debug[0], "---GPRMC Error in CheckSum\r\n");
    EXPECT_EQ(g_debug[1], "---PKODG,14 Error in CheckSum\r\n");
}

// Numbers no receiver sends, which no integer made from them would hold: the
// sentence is refused and the fix keeps what it had.
TEST(Nmea, NumbersBeyondAnyCoordinateAreRefused) {
    // The checksums are right, so the refusal comes from the number alone. Converting a
    // floating-point value that does not fit an int is undefined in C++, so the range has to be
    // tested before the conversion.
    const char* rmc[] = {
        "GPRMC,123519,A,99999999999999.0,N,12133.000,E,022.4,084.4,230394,003.1,W",
        "GPRMC,123519,A,-99999999999999.0,N,12133.000,E,022.4,084.4,230394,003.1,W",
        "GPRMC,123519,A,2502.000,N,1e30,E,022.4,084.4,230394,003.1,W",
        "GPRMC,123519,A,2502.000,N,12133.000,E,1e30,084.4,230394,003.1,W",
        "GPRMC,123519,A,2502.000,N,12133.000,E,022.4,-3e38,230394,003.1,W",
        "GPRMC,123519,A,2502.000,N,12133.000,E,022.4,1000000,230394,003.1,W",
    };
    for (const char* s : rmc) {
        Parsed p;
        EXPECT_FALSE(p.Rmc(s)) << s;
        EXPECT_EQ(p.fix().rmcSeen, 0) << s;
    }
    const char* gga[] = {
        "GPGGA,123519,99999999999999.0,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,",
        "GPGGA,123519,2502.000,N,-1e20,E,1,08,0.9,545.4,M,46.9,M,,",
    };
    for (const char* s : gga) {
        Parsed p;
        EXPECT_FALSE(p.Gga(s)) << s;
        EXPECT_EQ(p.fix().ggaSeen, 0) << s;
    }
    Parsed p;
    // Large but still accepted: 999999 knots gives 1851998 km/h, which fits an int.
    EXPECT_TRUE(p.Rmc("GPRMC,123519,A,2502.000,N,12133.000,E,999999,359.9,230394,003.1,W"));
    EXPECT_EQ(GpsSpeedKmh(p.fix()), int(999999.0 * 1.852));
}

TEST(Nmea, OverlongAndTruncatedFields) {
    Parsed p;
    std::string longField(400, '9');
    EXPECT_FALSE(p.Gga("GPGGA,123519," + longField + ",N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(p.fix().ggaSeen, 0);
    // A sentence that ends early leaves the remaining fields empty.
    ASSERT_TRUE(p.Gga("GPGGA,123519,2502.000,N,12133.000,E"));
    EXPECT_EQ(p.fix().satsUsed, 0);
    WCHAR out[4];
    bool over;
    // A buffer of 4 holds three characters and the terminator, so abcdef is cut to abc. The
    // returned pointer still skips the rest of the field and its comma, which keeps the following
    // fields in step.
    const WCHAR* next = CGpsReceiver::NextField(u"abcdef,x", out, 4, &over);
    EXPECT_TRUE(over);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(std::u16string(next), u"x");
    // Null means that no field is left. The empty field below also yields empty text but returns a
    // pointer, and that is how the two are told apart.
    EXPECT_EQ(CGpsReceiver::NextField(u"", out, 4), nullptr);
    next = CGpsReceiver::NextField(u",y", out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(std::u16string(next), u"y");
}

TEST(Nmea, LineCutterDropsOverlongLinesAndBareLineFeeds) {
    CGpsReceiver rx(nullptr, GpsSettings{});
    auto feed = [&](const std::string& s) { for (char c : s) rx.FeedByte(uint8_t(c)); };
    feed("\n\n\r\n");
    feed(std::string(600, 'A'));
    feed(Nmea("GPGGA,123519,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n");
    // The overlong line swallowed the sentence appended to it; the next one parses.
    EXPECT_EQ(rx.GetFix().ggaSeen, 0);
    feed(Nmea("GPGGA,123520,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n");
    EXPECT_EQ(rx.GetFix().ggaSeen, 1);
    EXPECT_EQ(rx.GetFix().ggaTime, 123520);
    // LF-only line ends keep their last checksum digit.
    feed(Nmea("GPGGA,123521,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\n");
    EXPECT_EQ(rx.GetFix().ggaTime, 123521);
}

// Lines around the 512-byte buffer, with both line ends: everything the
// buffer held is a sentence (its checksum and parser see all of it, never a
// byte past it), one byte more drops the line, and the cutter goes on with
// the next one.
TEST(Nmea, LineCutterAtTheBufferLimit) {
    // collected counts the bytes before the line feed. At 512 a CRLF row has a sentence of 511
    // bytes plus the CR, an LF row a sentence of 512.
    struct Row { size_t collected; const char* end; bool kept; };
    const Row rows[] = {
        {510, "\r\n", true}, {511, "\r\n", true}, {512, "\r\n", true}, {513, "\r\n", false}, {600, "\r\n", false},
        {510, "\n", true},   {511, "\n", true},   {512, "\n", true},   {513, "\n", false},   {600, "\n", false},
    };
    const std::string gga = Nmea("GPGGA,123519,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,");
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.collected << (r.end[0] == '\r' ? " CRLF" : " LF"));
        CGpsReceiver rx(nullptr, GpsSettings{});
        // Collected: the sentence, and the CR of a CRLF end.
        const size_t sentenceLen = r.collected - (r.end[0] == '\r' ? 1 : 0);
        const std::string head = "GPTXT,01,01,02,";
        // The 4 stands for the $, the star and two checksum digits. For 512 bytes with LF: 15 of
        // head + 493 letters + 4 = 512.
        std::string sentence = Nmea(head + std::string(sentenceLen - head.size() - 4, 'A'));
        ASSERT_EQ(sentence.size(), sentenceLen);
        ASSERT_TRUE(CGpsReceiver::VerifyChecksum(Wide(sentence).c_str()));  // so the port write-back looks at it
        for (char c : sentence + r.end) rx.FeedByte(uint8_t(c));
        // The receiver is new for each row, so after a dropped line the last sentence is still
        // empty.
        EXPECT_EQ(rx.GetLastSentence(), r.kept ? sentence : std::string());
        // Goes to the same receiver, so bytes left over from a dropped line would show up in front
        // of this sentence.
        for (char c : gga + r.end) rx.FeedByte(uint8_t(c));
        EXPECT_EQ(rx.GetLastSentence(), gga);
        EXPECT_EQ(rx.GetFix().ggaTime, 123519);
    }
}

// Every real capture of the peers goes through the line cutter and the
// parsers: no crash, no read past a buffer; their positions lie outside
// Taiwan, so no RMC is accepted.
TEST(Nmea, PeerLogsThroughTheParser) {
    const char* shared = std::getenv("CE_SHARED_DIR");
#ifdef NAVCORE_SHARED_DIR
    // The environment variable goes first; the path set at build time serves when it is missing or
    // empty.
    if (!shared || !*shared) shared = NAVCORE_SHARED_DIR;
#endif
    std::filesystem::path dir = shared ? std::filesystem::path(shared) / "peers" / "nmea-logs" : "";
    if (!shared || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "peer NMEA logs not present at " << dir;
    int files = 0;
    long lines = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == "COPYING") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        CGpsReceiver rx(nullptr, GpsSettings{});
        for (char c : data) {
            rx.FeedByte(uint8_t(c));
            lines += c == '\n';
        }
        // Ends a last line that has no line end of its own; after a finished line it adds no
        // sentence.
        rx.FeedByte('\n');
        GpsFixRecord f = rx.GetFix();
        if (f.rmcSeen) {
            // Whole degrees: the largest longitude accepted, just under 123, still divides to 122.
            EXPECT_GE(f.x / 100000, 119) << e.path();
            EXPECT_LE(f.x / 100000, 122) << e.path();
        }
        ++files;
    }
    // Keeps the test from passing on a directory that is nearly empty or holds files with hardly
    // any lines.
    EXPECT_GE(files, 50);
    EXPECT_GT(lines, 1000);
}
