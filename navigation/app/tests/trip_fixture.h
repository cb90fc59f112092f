// A trip record ("PathDest.dat") of the tests: the method, the entries
// (x, y, route point index), each named "點", and the file's size.
#pragma once

#include <array>
#include <vector>

#include "MapCommon.h"
#include "NaviMainDlg.h"

inline std::vector<uint8_t> TripFile(int method, int count, const std::vector<std::array<int, 3>>& entries,
                                     size_t size = CNaviMainDlg::kTripSize) {
    std::vector<uint8_t> d(CNaviMainDlg::kTripSize, 0);
    navmap::WrU32(d.data(), uint32_t(method));
    navmap::WrU32(d.data() + 8, uint32_t(count));
    for (size_t k = 0; k < entries.size(); ++k) {
        uint8_t* e = d.data() + 12 + 112 * k;
        navmap::WrU16(e, u'點');
        navmap::WrU32(e + 100, uint32_t(entries[k][0]));
        navmap::WrU32(e + 104, uint32_t(entries[k][1]));
        navmap::WrU32(e + 108, uint32_t(entries[k][2]));
    }
    d.resize(size);
    return d;
}
inline std::vector<uint8_t> TripFile(int method, const std::vector<std::array<int, 3>>& entries,
                                     size_t size = CNaviMainDlg::kTripSize) {
    return TripFile(method, int(entries.size()), entries, size);
}
