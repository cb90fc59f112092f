// The trip record of the resume offer: a whole record, a short one and
// damaged ones give only the entries that pass the checks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "MapCommon.h"
#include "NaviMainDlg.h"

namespace {

std::vector<uint8_t> Trip(int method, int n, std::vector<std::array<int, 3>> entries) {
    std::vector<uint8_t> d(CNaviMainDlg::kTripSize, 0);
    navmap::WrU32(d.data(), uint32_t(method));
    navmap::WrU32(d.data() + 8, uint32_t(n));
    for (size_t k = 0; k < entries.size(); ++k) {
        uint8_t* e = d.data() + 12 + 112 * k;
        navmap::WrU16(e, u'家');
        navmap::WrU32(e + 100, uint32_t(entries[k][0]));
        navmap::WrU32(e + 104, uint32_t(entries[k][1]));
        navmap::WrU32(e + 108, uint32_t(entries[k][2]));
    }
    return d;
}

}  // namespace

TEST(TripRecord, WholeShortAndDamagedRecords) {
    TripEntry e[4];
    int method = -1;
    auto whole = Trip(3, 2, {{12150000, 2500000, 0}, {12160000, 2510000, 3}});
    ASSERT_EQ(CNaviMainDlg::ReadTripRecord(whole.data(), whole.size(), e, method), 2);
    EXPECT_EQ(method, 3);
    EXPECT_EQ(e[1].index, 3);
    EXPECT_EQ(e[1].x, 12160000);
    EXPECT_EQ(e[0].name, CString(u"家"));
    // Shorter than its head: nothing; the count past what the file holds:
    // the entries that are there.
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(whole.data(), 11, e, method), -1);
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(whole.data(), 12 + 112, e, method), 1);
    auto many = Trip(0, 1000000, {{12150000, 2500000, 0}, {12160000, 2510000, 3}});
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(many.data(), many.size(), e, method), 2);
    auto negative = Trip(0, -5, {{12150000, 2500000, 0}});
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(negative.data(), negative.size(), e, method), 0);
    // Bad indexes and positions are skipped; an unknown method is the first.
    auto bad = Trip(9, 3, {{12150000, 2500000, 7}, {-3, 2500000, 1}, {12160000, 2510000, 3}});
    ASSERT_EQ(CNaviMainDlg::ReadTripRecord(bad.data(), bad.size(), e, method), 1);
    EXPECT_EQ(e[0].index, 3);
    EXPECT_EQ(method, 0);
    // A name without its end is cut at 49 characters.
    auto longName = Trip(0, 1, {{12150000, 2500000, 3}});
    for (int k = 0; k < 50; ++k) navmap::WrU16(longName.data() + 12 + 2 * k, u'路');
    ASSERT_EQ(CNaviMainDlg::ReadTripRecord(longName.data(), longName.size(), e, method), 1);
    EXPECT_EQ(e[0].name.GetLength(), 49);
}
