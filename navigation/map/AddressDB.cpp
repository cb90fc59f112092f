/*
 * Finds a house by its number in a county's index and address files. FindAddress turns the county
 * into a file code, looks the road up in the index, loads that road's block of records and runs
 * Pass over them up to three times with coarser questions. Pass leaves its answer as positions in
 * m_records, and FormatAddress builds its text from those and the names kept from the call. A new
 * search replaces this state, so the text has to be asked for before the next FindAddress.
 */
#include "AddressDB.h"

#include <cstdlib>

#include "base/ce_text.h"

using navmap::RdI32;
using navmap::RdU32;

namespace {
struct CountyEntry {
    const char16_t* name;
    const char* code;
    // Decides how the index is searched: for a city the road name alone has to match, otherwise
    // the district has to match as well.
    bool city;
};
const CountyEntry kCounties[22] = {
    {u"基隆市", "klu", true},   {u"台北市", "tpec", true},  {u"台北縣", "tpeh", false}, {u"桃園縣", "tyu", false},
    {u"新竹市", "hchc", true},  {u"新竹縣", "hchh", false}, {u"苗栗縣", "mli", false},  {u"台中市", "tchc", true},
    {u"台中縣", "tchh", false}, {u"彰化縣", "cgh", false},  {u"南投縣", "nto", false},  {u"雲林縣", "yli", false},
    {u"嘉義市", "ciac", true},  {u"嘉義縣", "ciah", false}, {u"台南市", "tnac", true},  {u"台南縣", "tnah", false},
    {u"高雄市", "khsc", true},  {u"高雄縣", "khsh", false}, {u"屏東縣", "ptn", false},  {u"台東縣", "ttn", false},
    {u"花蓮縣", "hln", false},  {u"宜蘭縣", "iln", false}};

// Big5 field compare of at most n bytes (a full field has no terminator).
bool FieldEquals(const uint8_t* field, size_t n, const std::string& text) {
    // The lengths have to agree before the bytes are compared, so a road whose name merely begins
    // with the text is no match.
    size_t len = strnlen(reinterpret_cast<const char*>(field), n);
    return len == text.size() && std::memcmp(field, text.data(), len) == 0;
}
}  // namespace

// The name has to equal a table entry exactly. A null or unknown name gives an empty string rather
// than null, so a caller can test the first character, and isCity is then false.
const char* CAddressDB::CountyCode(const WCHAR* county, bool* isCity) {
    if (isCity) *isCity = false;
    if (!county) return "";
    for (const CountyEntry& e : kCounties)
        if (std::u16string_view(county) == e.name) {
            if (isCity) *isCity = e.city;
            return e.code;
        }
    return "";
}

// The key depends on the record's own lane, alley and number, and which * 2 + half gives each of
// the four words its own variant: 0 for x, 1 for y, 2 for kerbX, 3 for kerbY. The unsigned
// products may wrap, which is well defined and has to stay so.
uint32_t CAddressDB::RestoreCoord(uint32_t v, int lane, int alley, int number, int which, int half) {
    uint32_t k = 0x5A17C3E9u ^ (uint32_t(number) * 2654435761u) ^ (uint32_t(lane) * 40503u) ^
                 (uint32_t(alley) * 9973u) ^ (uint32_t(which * 2 + half) * 0x9E3779B9u);
    return v ^ k;
}

int CAddressDB::FindAddress(const WCHAR* county, const WCHAR* district, const WCHAR* road, int lane, int alley,
                            int number, uint8_t result[16]) {
    navmap::ShowPopup(CString(u"資料載入中，請稍候"));
    m_county = county ? county : u"";
    m_district = district ? district : u"";
    m_road = road ? road : u"";
    m_lane = lane;
    m_alley = alley;
    m_number = number;
    // Reset before anything can fail, so that FormatAddress after a failed search does not show
    // the house of the previous one.
    m_found = m_beside = -1;
    m_records.clear();
    const char* code = CountyCode(county, &m_city);
    if (!*code) return 99;
    CString folder = GetAppFolder() + u"\\Address DB";
    CString codeText(ce::FromUtf8(code));
    if (!navmap::ReadWholeFile(folder + u"\\Index_" + codeText + u".dat", m_index)) {
        navmap::ShowMessage(CString(u"Index.dat can't open!"));
        return 99;
    }
    const std::string districtB5 = ce::ToBig5(m_district.str()), roadB5 = ce::ToBig5(m_road.str());
    bool found = false;
    if (m_index.size() >= 4) {
        uint64_t n = RdU32(m_index.data());
        // The row count comes from the file, so the size is tested too. With 100 bytes exactly two
        // rows fit (4 + 2 * 48), whatever count is stored.
        for (uint64_t i = 0; i < n && 4 + (i + 1) * 48 <= m_index.size(); ++i) {
            const uint8_t* r = &m_index[4 + i * 48];
            if (!m_city && !FieldEquals(r, 8, districtB5)) continue;
            if (!FieldEquals(r + 8, 28, roadB5)) continue;
            m_roadCount = RdI32(r + 36);
            m_roadFirst = RdI32(r + 40);
            m_roadThird = RdI32(r + 44);
            found = true;
            break;
        }
    }
    if (!found) return 99;
    navmap::ShowPopup(CString(u"資料載入完成，請稍候"));
    navmap::CMapFile f;
    if (!f.Open(folder + u"\\Address_" + codeText + u".dat")) {
        navmap::ShowMessage(CString(u"Address.dat can't open!"));
        return 99;
    }
    // The road's count and first record come from the index: they must name
    // records the address file really holds before anything is sized from
    // them, or a damaged index asks for gigabytes.
    const uint64_t held = f.Size() >= 4 ? (f.Size() - 4) / 56 : 0;
    // The first record is checked against held before the subtraction, which therefore cannot
    // wrap. With held 10 and first 8, a count of 3 is refused because 2 records remain.
    if (m_roadCount <= 0 || m_roadFirst < 0 || uint64_t(m_roadFirst) > held ||
        uint64_t(m_roadCount) > held - uint64_t(m_roadFirst))
        return 99;
    std::vector<uint8_t> raw(size_t(m_roadCount) * 56);
    if (!f.ReadAt(4 + uint64_t(m_roadFirst) * 56, raw.data(), raw.size())) return 99;
    m_records.resize(size_t(m_roadCount));
    for (int i = 0; i < m_roadCount; ++i) {
        const uint8_t* p = &raw[size_t(i) * 56];
        Record& r = m_records[size_t(i)];
        // Lane, alley and number have to be read first, as they form the key that restores the
        // four position words below.
        r.lane = RdI32(p + 28);
        r.alley = RdI32(p + 32);
        r.number = RdI32(p + 36);
        r.x = int32_t(RestoreCoord(RdU32(p + 40), r.lane, r.alley, r.number, 0, 0));
        r.y = int32_t(RestoreCoord(RdU32(p + 44), r.lane, r.alley, r.number, 0, 1));
        r.kerbX = int32_t(RestoreCoord(RdU32(p + 48), r.lane, r.alley, r.number, 1, 0));
        r.kerbY = int32_t(RestoreCoord(RdU32(p + 52), r.lane, r.alley, r.number, 1, 1));
    }
    int code2 = 99;
    // Each retry drops the finest part and takes the next one as the house number. Lane 12, alley
    // 3, number 5 is tried as (12, 3, 5), then (12, 0, 3), then (0, 0, 12). Code 0 also covers a
    // nearest house in the first try.
    if (Pass(lane, alley, number))
        code2 = 0;
    else if (Pass(lane, 0, alley))
        code2 = 1;
    else if (Pass(0, 0, lane))
        code2 = 2;
    // The result bytes are written on success only, and a null result is allowed. A stored x of
    // 12155000 becomes 121.55 degrees.
    if (code2 != 99 && result) {
        const Record& r = m_records[size_t(m_found)];
        double lon = r.x / 100000.0, lat = r.y / 100000.0;
        std::memcpy(result, &lon, 8);
        std::memcpy(result + 8, &lat, 8);
    }
    return code2;
}

// One scan over the loaded records. An equal number ends it at once, otherwise the closest number
// below and above is kept for each parity. False means that the number was 0 or no record has this
// lane and alley.
bool CAddressDB::Pass(int lane, int alley, int number) {
    if (number == 0) return false;
    int smaller[2] = {-1, -1}, larger[2] = {-1, -1};  // [same parity, other parity]
    bool any = false;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const Record& r = m_records[i];
        if (r.lane != lane || r.alley != alley) continue;
        any = true;
        if (r.number == number) {
            m_found = int(i);
            m_beside = -1;
            return true;
        }
        // Parity from the low bits: the numbers come from the file and their
        // difference can overflow.
        int side = ((r.number ^ number) & 1) ? 1 : 0;
        if (r.number < number && (smaller[side] < 0 || r.number > m_records[size_t(smaller[side])].number))
            smaller[side] = int(i);
        if (r.number > number && (larger[side] < 0 || r.number < m_records[size_t(larger[side])].number))
            larger[side] = int(i);
    }
    if (!any) return false;
    // The wanted parity wins even if the other side has a closer house: for 6 among 2 and 7 the
    // answer is 2.
    int side = (smaller[0] >= 0 || larger[0] >= 0) ? 0 : 1;
    // The lower neighbour is preferred whatever the distance. For 8 among 2 and 10, m_found is the
    // record of 2 and m_beside that of 10.
    if (smaller[side] >= 0) {
        m_found = smaller[side];
        m_beside = larger[side];
    } else {
        m_found = larger[side];
        m_beside = -1;
    }
    return m_found >= 0;
}

// The format does not depend on the kind of search that found it.
CString CAddressDB::FormatAddress(int result, int /*type*/) const {
    if (result == 99 || m_found < 0 || size_t(m_found) >= m_records.size())
        return CString(u"Address can't be found from Database!");
    // Lane, alley and number are those of the house found, which can differ from the ones asked
    // for. A lane or alley of 0 is left out.
    const Record& r = m_records[size_t(m_found)];
    CString s;
    if (r.lane && r.alley)
        s.Format(u"%s%s%s%d巷%d弄", m_county.GetString(), m_district.GetString(), m_road.GetString(), r.lane, r.alley);
    else if (r.lane)
        s.Format(u"%s%s%s%d巷", m_county.GetString(), m_district.GetString(), m_road.GetString(), r.lane);
    else if (r.alley)
        s.Format(u"%s%s%s%d弄", m_county.GetString(), m_district.GetString(), m_road.GetString(), r.alley);
    else
        s.Format(u"%s%s%s", m_county.GetString(), m_district.GetString(), m_road.GetString());
    CString n;
    n.Format(u"%d號", r.number);
    return s + n;
}
