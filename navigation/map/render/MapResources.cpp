/*
 * Loads the map's colours, line widths and bitmaps from the ini files and answers lookups by road
 * class, zoom, day or night, and icon. Load fills the tables once through the reader and then
 * empties it, so later lookups use only the stored tables and the bitmap set. Missing keys fall
 * back to defaults, and out-of-range road classes and zooms to a fixed entry. Shields and point
 * icons are found by first computing an index, with -1 for no picture.
 */
#include "MapResources.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "MapLayout.h"
#include "MapBitmapSet.h"

namespace {

// The position is the style index: road classes 1 to 8 use entries 0 to 7, and the width lists in
// the ini file follow the same order. Reordering this would give roads each other's colours and
// widths.
const char* const kStyleNames[] = {"FreeWay", "SpeedRoad", "ProvRoad", "HsienRoad", "ImportantRoad", "CountryRoad",
                                   "NormalRoad", "Alley", "Town", "Country", "Railroad"};
// Indexed by zoom index, from the widest view to the closest; index 7, the fallback of
// GetRoadWidth, is ZOOM_100M.
const char* const kZoomKeys[] = {"ZOOM_20KM", "ZOOM_10KM", "ZOOM_5KM", "ZOOM_1KM", "ZOOM_400M",
                                 "ZOOM_200M", "ZOOM_150M", "ZOOM_100M", "ZOOM_50M", "ZOOM_25M"};
// The position is the index into m_Background, so an entry can't be moved without changing its
// readers.
const char* const kBackgroundKeys[] = {"BkColorDayStart", "BkColorDayEnd", "BkColorNightStart", "BkColorNightEnd",
                                       "ColorTransUpDay", "ColorTransDownDay", "ColorTransUpNight",
                                       "ColorTransDownNight", "ColorSkyStartDay", "ColorSkyEndDay",
                                       "ColorSkyStartNight", "ColorSkyEndNight"};
const char* const kDayNight[] = {"Day", "Night"};

// The shield table: prefix, then each number with the suffixes it also has.
// "a-b" is a run of bare numbers.
const char* const kShieldSpec[] = {
    "FREEWAY", "1;2;3(1);4;5;8;10",
    "COUNTRY",
    "1(1,2,3,4,5);2(1,2,4,5,6,7);3(1,2);4;5(1,2);6;7(1,2,3);8(1);9(1,2,3);10(2);11(1,2);12;13(1);"
    "14(1,2,3,4);15;16(1);17(1);18;19(1);20(1,2);21(1);22;23;24;25;26;27;61;63;64;66;68;72;74;76;82;84;86;88",
    "TOWN",
    "101(1);102(1);103(1);104;105;106(1);107(1);108;109;110(1);111;112;113(1,2);114-129;130(1);131;132(1);"
    "133;134(1);135(1);136;137;138(1);139(1,2);141;142;143(1);144;145(1);146;147;148;149(1,2);150;151(1);"
    "152;153;154(1);155;156;157;158(1,2);159(1);160;161;162(1);163-171;172(1);173-178;180;181;182;"
    "183(1,2);184(1,2);185;186(1);187(1,2);189;191;192;193;195(1);196;197;198;199(1);200(1)",
};

// Expands the table into names: "3(1)" under FREEWAY gives FREEWAY3 and FREEWAY3_1, and "114-129"
// under TOWN gives sixteen names. The order of the result matters, since a name's position serves
// as the shield's index.
std::vector<std::string> BuildShieldNames() {
    std::vector<std::string> out;
    for (int g = 0; g < 3; ++g) {
        std::string prefix = kShieldSpec[g * 2], list = kShieldSpec[g * 2 + 1];
        size_t pos = 0;
        while (pos < list.size()) {
            size_t end = list.find(';', pos);
            if (end == std::string::npos) end = list.size();
            std::string item = list.substr(pos, end - pos);
            pos = end + 1;
            size_t dash = item.find('-'), paren = item.find('(');
            if (dash != std::string::npos) {
                int a = std::stoi(item.substr(0, dash)), b = std::stoi(item.substr(dash + 1));
                for (int n = a; n <= b; ++n) out.push_back(prefix + std::to_string(n));
                continue;
            }
            std::string num = item.substr(0, paren);
            out.push_back(prefix + num);
            if (paren != std::string::npos) {
                // The length leaves out both parentheses: in "3(1,2)" the bracket is at 1 and the
                // size is 6, so three characters, "1,2", remain.
                std::string sfx = item.substr(paren + 1, item.size() - paren - 2);
                size_t p = 0;
                while (p < sfx.size()) {
                    size_t c = sfx.find(',', p);
                    if (c == std::string::npos) c = sfx.size();
                    out.push_back(prefix + num + "_" + sfx.substr(p, c - p));
                    p = c + 1;
                }
            }
        }
    }
    return out;
}

}  // namespace

// Built on the first call and not changed afterwards, so the indices hold for the whole run.
const std::vector<std::string>& CMapResources::ShieldNames() {
    static const std::vector<std::string> names = BuildShieldNames();
    return names;
}

// Gives the tables usable values before Load, which also remain when Resource.ini can't be opened.
// The backgrounds set here double as Load's fallbacks.
CMapResources::CMapResources() : m_Bitmaps(std::make_unique<CMapBitmapSet>()) {
    for (auto& s : m_Text) s[0] = s[1] = 0;
    for (auto& b : m_Background) b = RGB(238, 234, 222);
    for (auto& a : m_Area) a[0] = a[1] = RGB(170, 200, 230);
    for (auto& z : m_ZoomWidth)
        for (int& w : z) w = 1;
}

CMapResources::~CMapResources() = default;

// Splits the colour into brightness and two colour differences, scales the brightness alone by f
// and converts back, so the hue is kept. White at 0.95 has zero differences and becomes 242 in
// each channel.
COLORREF CMapResources::DarkenColour(COLORREF c, float f) {
    float r = static_cast<float>(GetRValue(c)), g = static_cast<float>(GetGValue(c)), b = static_cast<float>(GetBValue(c));
    float y = 0.299f * r + 0.587f * g + 0.114f * b;
    float u = 0.437f * b - (0.148f * r + 0.289f * g);
    float v = 0.615f * r - 0.515f * g - 0.100f * b;
    y *= f;
    // With the brightness lowered and the differences kept, a channel can leave 0 .. 255;
    // unclipped it would spill into its neighbour when the three are packed.
    auto clip = [](float x) { return static_cast<int>(std::min(255.0f, std::max(0.0f, x))); };
    int R = clip(y + 1.14f * v), G = clip(y - 0.395f * u - 0.581f * v), B = clip(y + 2.032f * u);
    return static_cast<COLORREF>(R + G * 256 + B * 65536);
}

// Expects red, green, blue; further numbers are ignored and fewer than three give the fallback.
// Each is clamped, so 300 counts as 255.
COLORREF CMapResources::ReadColour(const char* key, COLORREF fallback) const {
    std::vector<int> v;
    if (!m_Reader.GetIntList(key, v) || v.size() < 3) return fallback;
    auto ch = [](int x) { return static_cast<COLORREF>(std::min(255, std::max(0, x))); };
    return ch(v[0]) + ch(v[1]) * 256 + ch(v[2]) * 65536;
}

COLORREF CMapResources::GetRoadColour(int roadClass, bool fill) const {
    // An unknown class is drawn as class 8, the Alley style, which keeps the index inside the
    // table.
    if (roadClass < 1 || roadClass > 8) roadClass = 8;
    const Style& s = m_Style[roadClass - 1][N()];
    return fill ? s.colour : s.border;
}

int CMapResources::GetRoadWidth(int roadClass) const {
    if (roadClass < 1 || roadClass > 8) roadClass = 8;
    // Without a layout, or with an index outside 0 .. 9, the width for zoom index 7 is used.
    int z = m_Layout ? m_Layout->GetZoomIndex() : 7;
    if (z < 0 || z > 9) z = 7;
    return m_ZoomWidth[roadClass - 1][z];
}

bool CMapResources::Load(CMapLayout* layout) {
    m_Layout = layout;
    CIniReader sys;
    sys.Load(u"SysSetting.ini");
    m_Night = sys.GetInt("DayNightMode");
    m_Reader.Load(u"Resource.ini");
    // By now the layout pointer and the night flag are already set; the colours and widths keep
    // their earlier values.
    if (!m_Reader.IsOpened()) return false;
    m_Path = ReadColour("ColorPath", m_Path);
    m_Dragging = 0;
    m_AntiAlias = 0;
    m_Bitmaps->LoadLandmarks();
    m_Bitmaps->LoadCars();
    const char* areas[] = {"Park", "School", "Water"};
    const COLORREF areaDefaults[] = {RGB(170, 220, 160), RGB(240, 210, 200), RGB(150, 190, 240)};
    for (int a = 0; a < 3; ++a)
        for (int n = 0; n < 2; ++n)
            m_Area[a][n] = ReadColour((std::string("Color") + areas[a] + kDayNight[n]).c_str(), areaDefaults[a]);
    for (int n = 0; n < 2; ++n) {
        std::vector<int> widths;
        m_Reader.GetIntList((std::string("LineWidth") + kDayNight[n]).c_str(), widths);
        for (int s = 0; s < kStyles; ++s) {
            Style& st = m_Style[s][n];
            st.colour = ReadColour((std::string("Color") + kStyleNames[s] + kDayNight[n]).c_str(), RGB(255, 255, 255));
            // The border is derived from the fill at 95 percent brightness and has no key of its
            // own.
            st.border = DarkenColour(st.colour, 0.95f);
            st.width = s < static_cast<int>(widths.size()) ? widths[static_cast<size_t>(s)] : 1;
        }
    }
    for (int z = 0; z < 10; ++z) {
        std::vector<int> w;
        m_Reader.GetIntList(kZoomKeys[z], w);
        // A short list is allowed: with eight widths, the styles Town, Country and Railroad get 1.
        for (int s = 0; s < kStyles; ++s) m_ZoomWidth[s][z] = s < static_cast<int>(w.size()) ? w[static_cast<size_t>(s)] : 1;
    }
    m_Bitmaps->LoadIcons();
    // The bitmaps are loaded from the same list that FindShieldIndex searches, which is what makes
    // its index fit the set.
    m_Bitmaps->LoadShields(ShieldNames());
    const char* texts[] = {"Road", "Place", "SelfPt"};
    for (int t = 0; t < 3; ++t)
        for (int n = 0; n < 2; ++n)
            m_Text[t][n] = ReadColour((std::string("TextColor") + texts[t] + kDayNight[n]).c_str(), n ? RGB(230, 230, 230) : RGB(30, 30, 30));
    for (int b = 0; b < 12; ++b) m_Background[b] = ReadColour(kBackgroundKeys[b], m_Background[b]);
    // ReadColour depends on this reader, so new keys must be read above this line.
    m_Reader.Clear();
    return true;
}

// Each group owns a block of kIconSlots indices, so group 2, slot 0 is index kIconSlots. In group
// 7, slots 3 to 50 share six icons in turn and later ones move down by 42: slot 10 becomes 4 and
// slot 51 becomes 9.
int CMapResources::PoiIconIndex(int group, int slot) {
    // Only groups 1 .. 9 have an icon block; anything else has no icon.
    if (group < 1 || group > 9 || slot < 0) return -1;
    if (group == 7) {
        if (slot >= 3 && slot <= 50) slot = 3 + (slot - 3) % 6;
        else if (slot > 50) slot -= 42;
    }
    // Tested after the folding, because a group 7 slot may be too large before it and fit
    // afterwards.
    if (slot >= kIconSlots) return -1;
    return (group - 1) * kIconSlots + slot;
}

// The number holds the road number times ten plus a suffix digit: class 1 with 31 looks for
// FREEWAY3_1, and 30 for FREEWAY3. Classes other than 1, 3 and 4 have no shields, and a name not
// in the list also gives -1.
int CMapResources::FindShieldIndex(int roadClass, int number) {
    const char* prefix = roadClass == 1 ? "FREEWAY" : roadClass == 3 ? "COUNTRY" : roadClass == 4 ? "TOWN" : nullptr;
    if (!prefix) return -1;
    char name[48];
    if (number % 10 != 0)
        std::snprintf(name, sizeof name, "%s%d_%d", prefix, number / 10, number % 10);
    else
        std::snprintf(name, sizeof name, "%s%d", prefix, number / 10);
    const auto& names = ShieldNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

// The index passed on is -1 when the group or slot has no icon, so the bitmap set has to accept
// that value; the shield lookup below relies on the same.
CReBitmap* CMapResources::GetPoiIcon(int group, int slot) const { return m_Bitmaps->Icon(PoiIconIndex(group, slot)); }
CReBitmap* CMapResources::FindShield(int roadClass, int number) const {
    return m_Bitmaps->Shield(FindShieldIndex(roadClass, number));
}
CReBitmap* CMapResources::GetCarIcon(int type, bool bird) const { return m_Bitmaps->Car(type, bird); }
CReBitmap* CMapResources::GetDestIcon() const { return m_Bitmaps->Dest(); }
CReBitmap* CMapResources::GetLandmark(int landmark, int size) const { return m_Bitmaps->Landmark(landmark, size); }
