// The trip record of the resume offer: a whole record, a short one and
// damaged ones give only the entries that pass the checks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "MapCommon.h"
#include "NaviMainDlg.h"
#include "trip_fixture.h"


TEST(TripRecord, WholeShortAndDamagedRecords) {
    TripEntry e[4];
    int method = -1;
    auto whole = TripFile(3, 2, {{12150000, 2500000, 0}, {12160000, 2510000, 3}});
    ASSERT_EQ(CNaviMainDlg::ReadTripRecord(whole.data(), whole.size(), e, method), 2);
    EXPECT_EQ(method, 3);
    EXPECT_EQ(e[1].index, 3);
    EXPECT_EQ(e[1].x, 12160000);
    EXPECT_EQ(e[0].name, CString(u"點"));
    // Shorter than its head: nothing; the count past what the file holds:
    // the entries that are there.
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(whole.data(), 11, e, method), -1);
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(whole.data(), 12 + 112, e, method), 1);
    auto many = TripFile(0, 1000000, {{12150000, 2500000, 0}, {12160000, 2510000, 3}});
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(many.data(), many.size(), e, method), 2);
    auto negative = TripFile(0, -5, {{12150000, 2500000, 0}});
    EXPECT_EQ(CNaviMainDlg::ReadTripRecord(negative.data(), negative.size(), e, method), 0);
    // Bad indexes and positions are skipped; an unknown method is the first.
    auto bad = TripFile(9, 3, {{12150000, 2500000, 7}, {-3, 2500000, 1}, {12160000, 2510000, 3}});
    ASSERT_EQ(CNaviMainDlg::ReadTripRecord(bad.data(), bad.size(), e, method), 1);
    EXPECT_EQ(e[0].index, 3);
    EXPECT_EQ(method, 0);
    // A name without its end is cut at 49 characters.
    auto longName = TripFile(0, 1, {{12150000, 2500000, 3}});
    for (int k = 0; k < 50; ++k) navmap::WrU16(longName.data() + 12 + 2 * k, u'路');
    ASSERT_EQ(CNaviMainDlg::ReadTripRecord(longName.data(), longName.size(), e, method), 1);
    EXPECT_EQ(e[0].name.GetLength(), 49);
}
