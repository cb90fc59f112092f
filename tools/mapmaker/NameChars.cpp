/*
 * Gathers the CJK characters of a map folder's names by running its texts, source after source,
 * through one Collector. The map database is opened first, because the name tables and the zone
 * search work from it; the freeway facilities and the address index come from their own files. A
 * character keeps the first name it turns up in, so the order of the sources decides which one
 * that is.
 */
#include "NameChars.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "MapData.h"
#include "ZoneSearch.h"
#include "base/ce_text.h"

namespace mapcheck {

bool IsCjk(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

namespace {

struct Collector {
    NameChars& out;
    // A Big5 text of at most n bytes, cut at its terminator.
    void Add(const char* big5, size_t n) {
        // A full field has no terminator: 中和新區 takes all 8 bytes of a district field, so n has to
        // end the scan there.
        size_t len = 0;
        while (len < n && big5[len]) ++len;
        if (len == 0) return;
        std::u16string text = ce::FromBig5(std::string_view(big5, len));
        ++out.names;
        for (char16_t c : text)
            if (IsCjk(c) && !out.firstName.count(c)) out.firstName[c] = ce::ToUtf8(text);
    }
    void AddTable(const CNameTable& t) {
        char buf[256];
        // Both arguments are evaluated before Add starts, so buf already holds the name when Add
        // reads it.
        for (uint32_t i = 0; i < t.GetNameCount(); ++i) Add(buf, t.BuildName(i, buf, sizeof buf));
    }
};

}  // namespace

bool CollectNameChars(const std::string& folder, NameChars& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string dev = std::filesystem::absolute(folder).lexically_normal().string();
    for (char& c : dev)
        if (c == '/') c = '\\';
    const CString f(ce::FromUtf8(dev));
    // Open takes no path, so the folder has to be set before it.
    navmap::SetAppFolder(f);
    CMapData map;
    if (!map.Open()) return fail("cannot open the map data in " + folder);
    Collector c{out};

    c.AddTable(map.GetNaviData().GetRoadNameTable());
    c.AddTable(map.GetPlaceNameTable());
    const CFixedTextList& words = map.GetAddrWords();
    for (size_t i = 0; i < words.GetCount(); ++i) {
        std::string w = words.GetEntry(i);
        c.Add(w.data(), w.size());
    }
    char district[17];
    for (int i = 0; i < map.GetNaviData().GetZipCodeCount(); ++i) {
        map.GetNaviData().GetZipCodeEntry(i, district);
        c.Add(district, sizeof district);
    }

    CFreewayPoi poi;
    if (!poi.Load(f + u"\\FreeWayPoi.dat")) return fail("cannot read FreeWayPoi.dat in " + folder);
    for (int g = 0; g < CFreewayPoi::kGroups; ++g)
        for (int k = 0; k < poi.GetGroupSize(g); ++k) {
            FacilityRecord r;
            if (poi.GetRecord(g, k, r)) c.Add(r.name, sizeof r.name);
        }

    CZoneSearch zones(f.GetString(), &map);
    for (int county = 0; county < CZoneSearch::kCounties; ++county) {
        int n = 0;
        const TerritoryTown* towns = zones.GetCountyTowns(county, n);
        for (int k = 0; towns && k < n; ++k) c.Add(towns[k].name, sizeof towns[k].name);
    }

    // The address index of every county: 48-byte records of a district (8
    // bytes) and a road (28 bytes) after a uint32 count. No reader of the
    // program lists them; the address search reads one county at a time.
    std::error_code ec;
    // With ec given, a missing folder yields an end iterator: the loop is skipped and the set can
    // still succeed.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder) / "Address DB", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("Index_", 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
        if (b.size() < 4) continue;
        uint32_t n = navmap::RdU32(reinterpret_cast<const uint8_t*>(b.data()));
        // A count larger than the file holds stops at the last whole record: 100 bytes give two,
        // as 4 + 2 * 48 = 100. The 64-bit i keeps the product from wrapping.
        for (uint64_t i = 0; i < n && 4 + (i + 1) * 48 <= b.size(); ++i) {
            const char* r = &b[4 + i * 48];
            c.Add(r, 8);
            c.Add(r + 8, 28);
        }
    }
    if (out.firstName.empty()) return fail("no names in " + folder);
    return true;
}

}  // namespace mapcheck
