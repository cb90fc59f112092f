/*
 * Unpacks the per-zoom display table into flat flag arrays and answers, for the current zoom
 * index, what is shown. Load fetches each comma list through the base class and stores it by
 * position; later queries read this class's own members, so they do not go back to the file.
 */
#include "MapLayout.h"

#include <string>

namespace {

// Position is the index here: the order has to match enum Layer, because Load stores flags by
// position in this table.
const char* const kLayerNames[] = {"Water", "Road", "County", "Town", "RailRoad", "Place", "Shape", "Self", "RoadIcon"};
const char* const kClassNames[] = {"FreeWay", "FastWay", "ProvWay", "HsienWay",
                                   "ImportantWay", "CountryWay", "NormalWay", "AlleyWay"};
const char* const kGroupNames[] = {"NoClass", "Goverment", "Aid", "Bank", "School",
                                   "Entertain", "Restarant", "Traffic", "PlaceName", "OtherPlace"};
const char* const kPoiListNames[] = {"POI_NotShowName", "POI_RATIO200M_TYPE", "POI_RATIO2KM_TYPE",
                                     "POI_RATIO10KM_TYPE"};
const WCHAR* const kLandmarkNames[] = {u"台北101購物中心", u"國父紀念館", u"中正紀念堂", u"圓山大飯店",
                                   u"國立故宮博物院", u"總統府", u"新光三越站前店", u"京華城",
                                   u"美麗華購物中心", u"中正公園", u"高雄85大樓", u"夢時代購物中心"};

}  // namespace

CMapLayout::CMapLayout()
    : m_ZoomIndex(7),
      m_LayerFlags(kZooms * kLayers * 2, 0),
      m_RoadFlags(kZooms * kClasses * 2, 0),
      m_PointFlags(kZooms * kGroups * 2, 0) {}

int CMapLayout::GetZoomScale() const {
    if (m_ZoomIndex < 0 || m_ZoomIndex >= static_cast<int>(m_ZoomScales.size())) return 0;
    return m_ZoomScales[static_cast<size_t>(m_ZoomIndex)];
}

bool CMapLayout::Load() {
    CIniReader::Load(u"MapLayout.ini");
    if (!IsOpened()) return false;
    bool ok = true;
    m_ZoomScales.clear();
    GetIntList("ZoomScale", m_ZoomScales);

    // A missing list or a negative entry stops the reading and makes Load return false, but flags
    // stored by then stay set.
    auto readGroup = [&](const char* const* names, int n, std::vector<unsigned char>& flags) {
        for (int i = 0; i < n && ok; ++i) {
            for (int kind = 0; kind < 2 && ok; ++kind) {
                std::string key = std::string(kind == 0 ? "Layer" : "Text") + names[i];
                std::vector<int> v;
                if (!GetIntList(key.c_str(), v)) {
                    ok = false;
                    break;
                }
                for (int x : v)
                    if (x < 0) ok = false;
                if (!ok) break;
                // Flags lie by zoom, then item, then kind, the layout Flag reads. Text for Road (i
                // = 1, n = 9) at zoom 2 is at (2 * 9 + 1) * 2 + 1 = 39. Entries past kZooms are
                // ignored, and a short list leaves the remaining zooms unchanged.
                for (size_t z = 0; z < v.size() && z < static_cast<size_t>(kZooms); ++z)
                    flags[(z * n + i) * 2 + kind] = v[z] != 0 ? 1 : 0;
            }
        }
    };
    readGroup(kLayerNames, kLayers, m_LayerFlags);
    readGroup(kClassNames, kClasses, m_RoadFlags);
    readGroup(kGroupNames, kGroups, m_PointFlags);
    for (int i = 0; i < 4 && ok; ++i)
        if (!GetIntList(kPoiListNames[i], m_PoiLists[i])) ok = false;
    Clear();
    return ok;
}

bool CMapLayout::IsShieldShown(int roadKind, int roadClass) const {
    if (roadKind != 1 && roadKind != 2) return false;
    switch (roadClass) {
        case 1: return true;
        case 3: return m_ZoomIndex != 1;
        case 4: return m_ZoomIndex != 1 && m_ZoomIndex != 2;
        default: return false;
    }
}

// The whole name has to match. The index fits GetLandmarkName, which turns -1 into an empty
// string.
int CMapLayout::FindLandmark(const CString& name) const {
    for (int i = 0; i < kLandmarks; ++i)
        if (name.Compare(kLandmarkNames[i]) == 0) return i;
    return -1;
}

const WCHAR* CMapLayout::GetLandmarkName(int i) {
    return i >= 0 && i < kLandmarks ? kLandmarkNames[i] : u"";
}
