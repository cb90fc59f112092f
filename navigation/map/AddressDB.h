// House-number addresses of the per-county files of "Address DB".
#pragma once

#include <cstdint>
#include <vector>

#include "MapCommon.h"

class CAddressDB {
public:
    struct Record {
        int32_t lane, alley, number;
        int32_t x, y;          // house position, 1/100,000 degree
        int32_t kerbX, kerbY;  // the road-side point
    };

    CAddressDB() = default;
    ~CAddressDB() = default;

    // 0 exact, 1 nearest house of the lane at the alley's number, 2 nearest
    // house of the road at the lane's number, 99 not found. The 16-byte
    // result holds the longitude and latitude (double, degrees) found.
    int FindAddress(const WCHAR* county, const WCHAR* district, const WCHAR* road, int lane, int alley, int number,
                    uint8_t result[16]);
    CString FormatAddress(int result, int type) const;

    int GetFoundIndex() const { return m_found; }
    int GetBesideIndex() const { return m_beside; }
    const std::vector<Record>& GetRecords() const { return m_records; }

    // The county's file code ("tpec", ...) and whether it is a city; empty
    // for a name outside the table.
    static const char* CountyCode(const WCHAR* county, bool* isCity);
    // Stored position word -> value (the stored form is its own inverse).
    static uint32_t RestoreCoord(uint32_t stored, int lane, int alley, int number, int which, int half);

private:
    bool Pass(int lane, int alley, int number);

    CString m_county, m_district, m_road;
    int m_lane = 0, m_alley = 0, m_number = 0;
    bool m_city = false;
    int m_roadCount = 0, m_roadFirst = 0, m_roadThird = 0;
    std::vector<uint8_t> m_index;
    std::vector<Record> m_records;
    int m_found = -1, m_beside = -1;
};
