// mapmaker: writes the map data sets of the navigation program.
//   mapmaker tiny|fuzz|demo|large OUTPUT_FOLDER [ANSWERS_FILE]
//   mapmaker --check FOLDER [MIN_SHARE]
//   mapmaker --name-chars FOLDER OUT_FILE
// tiny: a few cells with the cases the readers must handle (and the answers
// the tests expect); demo: the whole island at town density; large: the
// demo set with dense street grids everywhere towns are, for benchmarks;
// fuzz: the tiny set in the smallest grid that holds it, for the fuzzers.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MapData.h"
#include "JunctionPictures.h"
#include "MapWriter.h"
#include "NameChars.h"
#include "NetCheck.h"
#include "base/ce_text.h"

using namespace mapmaker;

namespace {

struct ZipRow {
    int zip;
    const char* county;
    const char* town;
};
const ZipRow kZip[] = {
#include "twzipcode_table.inc"
};

// County order of the map data (1-22); the code is the address file name part.
struct County {
    const char* name;
    const char* code;
    double lon, lat;  // county seat
    double spread;    // degrees around it where its townships lie
};
const County kCounties[] = {
    {"", "", 0, 0, 0},
    {"基隆市", "klu", 121.741, 25.128, 0.05},  {"台北市", "tpec", 121.540, 25.050, 0.06},
    {"台北縣", "tpeh", 121.460, 25.010, 0.22}, {"桃園縣", "tyu", 121.300, 24.990, 0.16},
    {"新竹市", "hchc", 120.968, 24.804, 0.04}, {"新竹縣", "hchh", 121.050, 24.760, 0.18},
    {"苗栗縣", "mli", 120.820, 24.560, 0.22},  {"台中市", "tchc", 120.670, 24.150, 0.05},
    {"台中縣", "tchh", 120.720, 24.250, 0.22}, {"彰化縣", "cgh", 120.480, 23.990, 0.16},
    {"南投縣", "nto", 120.800, 23.850, 0.30},  {"雲林縣", "yli", 120.400, 23.700, 0.18},
    {"嘉義市", "ciac", 120.449, 23.480, 0.03}, {"嘉義縣", "ciah", 120.400, 23.430, 0.25},
    {"台南市", "tnac", 120.200, 22.990, 0.04}, {"台南縣", "tnah", 120.300, 23.200, 0.20},
    {"高雄市", "khsc", 120.300, 22.630, 0.06}, {"高雄縣", "khsh", 120.500, 22.850, 0.28},
    {"屏東縣", "ptn", 120.600, 22.500, 0.30},  {"台東縣", "ttn", 121.100, 22.900, 0.45},
    {"花蓮縣", "hln", 121.450, 23.700, 0.45},  {"宜蘭縣", "iln", 121.700, 24.650, 0.18},
};
constexpr int kCountyCount = 22;

int CountyNumber(const std::string& name) {
    for (int i = 1; i <= kCountyCount; ++i)
        if (name == kCounties[i].name) return i;
    return 0;
}

#include "island_outline.inc"

bool OnIsland(double lon, double lat) {
    const int n = int(sizeof kIsland / sizeof kIsland[0]);
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        double xi = kIsland[i][0], yi = kIsland[i][1], xj = kIsland[j][0], yj = kIsland[j][1];
        if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

Pt P(double lon, double lat) { return Pt{int(std::lround(lon * 100000)), int(std::lround(lat * 100000))}; }

// The lakes of the island, drawn as rings of 12 points 0.8 as tall as wide.
struct Lake {
    double lon, lat, r;
    const char* name;
};
const Lake kLakes[] = {{120.915, 23.865, 0.012, "日月潭"}, {120.385, 22.655, 0.006, "澄清湖"},
                       {121.235, 24.815, 0.008, "石門水庫"}};

std::vector<Pt> LakeRing(const Lake& l) {
    std::vector<Pt> ring;
    for (int i = 0; i < 12; ++i)
        ring.push_back(P(l.lon + l.r * std::cos(i * M_PI / 6), l.lat + l.r * 0.8 * std::sin(i * M_PI / 6)));
    return ring;
}

bool InRing(const std::vector<Pt>& ring, Pt p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Pt a = ring[i], b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < double(b.x - a.x) * double(p.y - a.y) / double(b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// On land and in no lake.
bool Dry(Pt p) {
    if (!OnIsland(p.x / 100000.0, p.y / 100000.0)) return false;
    static const std::vector<std::vector<Pt>> rings = [] {
        std::vector<std::vector<Pt>> r;
        for (const Lake& l : kLakes) r.push_back(LakeRing(l));
        return r;
    }();
    for (const auto& ring : rings)
        if (InRing(ring, p)) return false;
    return true;
}

// The whole straight stretch from a to b is dry, looked at every 10 map units.
bool DryLine(Pt a, Pt b) {
    const int steps = std::max(1, int(std::hypot(double(b.x - a.x), double(b.y - a.y)) / 10));
    for (int s = 0; s <= steps; ++s)
        if (!Dry(Pt{a.x + int(std::lround(double(b.x - a.x) * s / steps)),
                    a.y + int(std::lround(double(b.y - a.y) * s / steps))}))
            return false;
    return true;
}

// Node positions stay off the cell borders (only cut points lie on them).
constexpr int kStreetKind = 6;

Pt OffBorder(Pt p) {
    auto fix = [](int v) {
        int r = ((v % 10000) + 10000) % 10000;
        if (r < 5) return v + 5;
        if (r > 9995) return v - 5;
        return v;
    };
    return Pt{fix(p.x), fix(p.y)};
}

// The bend of a road between two towns, from a through mid to c: mid when
// both stretches are dry, else the point nearest to it, sideways from the
// line a-c, from which both are (the road goes round a bay or a lake);
// false when there is none within 30 km.
bool DryBend(Pt a, Pt c, Pt& mid) {
    auto dry = [&](Pt m) { return DryLine(a, m) && DryLine(m, c); };
    mid = OffBorder(mid);
    if (dry(mid)) return true;
    const double dx = c.x - a.x, dy = c.y - a.y, len = std::hypot(dx, dy);
    if (len == 0) return false;
    for (int d = 500; d <= 30000; d += 500)
        for (int side : {1, -1}) {
            const Pt m = OffBorder(Pt{mid.x - int(dy / len * d * side), mid.y + int(dx / len * d * side)});
            if (dry(m)) {
                mid = m;
                return true;
            }
        }
    return false;
}

struct Rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(s >> 33);
    }
    int range(int n) { return int(next() % uint32_t(n)); }
};

const char* kStreetNS[] = {"中山路", "中正路", "民生路", "民權路", "民族路", "自由路", "復興路", "和平路",
                           "信義路", "仁愛路", "忠孝路", "光復路", "建國路", "成功路", "中華路", "文化路",
                           "博愛路", "公園路", "新生路", "大同路", "林森路", "勝利路", "三民路", "五福路",
                           "青年路", "長春路", "重慶路", "南京路", "延平路", "環河路", "府前路"};
const char* kStreetEW[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// A link end lists at most 8 entries (itself and 7 others): no more than 8
// links may meet at one node.
constexpr int kMaxLinksAtNode = 8;

struct Builder {
    Model m;
    Rng rng{12345};
    std::map<Pt, int> nodeDegree;          // link ends at each node so far
    std::vector<std::vector<Pt>> townNodes;  // street grid junctions of each town
    // The towns' class 5 streets, stretch by stretch, filed under each square
    // of 1000 map units that they come within kNearMain of.
    static constexpr int kNearMain = 60;
    std::vector<std::pair<Pt, Pt>> mainStreets;
    std::map<std::pair<int, int>, std::vector<size_t>> mainStreetsBySquare;

    static std::pair<int, int> SquareOf(int x, int y) {
        auto sq = [](int v) { return v >= 0 ? v / 1000 : (v - 999) / 1000; };
        return {sq(x), sq(y)};
    }
    void AddMainStreet(Pt a, Pt c) {
        const auto lo = SquareOf(std::min(a.x, c.x) - kNearMain, std::min(a.y, c.y) - kNearMain);
        const auto hi = SquareOf(std::max(a.x, c.x) + kNearMain, std::max(a.y, c.y) + kNearMain);
        for (int x = lo.first; x <= hi.first; ++x)
            for (int y = lo.second; y <= hi.second; ++y) mainStreetsBySquare[{x, y}].push_back(mainStreets.size());
        mainStreets.push_back({a, c});
    }
    // Whether p lies on (or within kNearMain map units of) a town's main
    // street, its own town's or a neighbour's whose grid overlaps it.
    bool OnMainStreet(Pt p) const {
        auto it = mainStreetsBySquare.find(SquareOf(p.x, p.y));
        if (it == mainStreetsBySquare.end()) return false;
        for (size_t k : it->second) {
            const auto& [a, c] = mainStreets[k];
            const double dx = c.x - a.x, dy = c.y - a.y, len2 = dx * dx + dy * dy;
            const double t = len2 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= kNearMain) return true;
        }
        return false;
    }

    // The junction of town t where a road towards target leaves the town:
    // the one nearest to target that still has room for another link. A
    // county road (class 4) keeps off the towns' main streets (class 5): the
    // road drawer lays class 5 over class 4, so at such a junction the town
    // street would cover the county road.
    Pt Gate(size_t t, Pt target, bool offMainStreets = false) const {
        Pt best = townNodes[t].front();
        double bd = 1e30;
        for (const Pt& p : townNodes[t]) {
            if (offMainStreets && OnMainStreet(p)) continue;
            auto it = nodeDegree.find(p);
            if (it != nodeDegree.end() && it->second >= kMaxLinksAtNode) continue;
            double dx = double(p.x - target.x), dy = double(p.y - target.y), d = dx * dx + dy * dy;
            if (d < bd) {
                bd = d;
                best = p;
            }
        }
        return best;
    }

    int AddRoad(std::vector<Pt> pts, int cls, const std::string& name, int width, int limit, int kind = 0,
                int num = 0, int dir = 0, int form = 0) {
        Road r;
        for (Pt& p : pts) p = OffBorder(p);
        if (cls == 5)
            for (size_t k = 0; k + 1 < pts.size(); ++k) AddMainStreet(pts[k], pts[k + 1]);
        ++nodeDegree[pts.front()];
        ++nodeDegree[pts.back()];
        r.pts = pts;
        r.cls = cls;
        r.name = name;
        r.width = width;
        r.limit = limit;
        r.kind = kind;
        r.roadNum = num;
        r.dir = dir;
        r.form = form;
        m.roads.push_back(r);
        return int(m.roads.size()) - 1;
    }
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// ---- settings files ------------------------------------------------------
void WriteSettings(const std::string& d) {
    std::string cfg =
        "*Config.ini of the navigation program\r\n"
        "[Display]\r\nAutoDayNight=2\r\nCarType=0\r\nMapColorType=0\r\nOpenAntiAlias=1\r\nSwitchTo3DView=0\r\n"
        "ZoomScale=6\r\n"
        "[Guidance]\r\nOptPathMatchLevel=1\r\nSoundVolume=5\r\nOpenFreeWayPoi=1\r\nOpenServiceVoice=1\r\n"
        "OpenSpeedPhotoVoice=1\r\nOpenTollVoice=1\r\nOpenInterSection=1\r\nSpeedLimitType=0\r\n"
        "PreMoveSwitch=1\r\nMatchAngle=45\r\nMaxIntersectionDis=300\r\nMinIntersectionDis=30\r\n"
        "SimulateOut=0\r\nSimulateRoute=0\r\nTouchIntervalTime=150\r\n"
        "CheckDestDis=50\r\nDestVoiceDis=100\r\nNextVoiceMaxDis=1000\r\nNextVoiceOmitDis=50\r\nNoReturnSwitch=0\r\n"
        "OutWayRange=60\r\nVoiceRange=300\r\n"
        "[Path]\r\nFindPathCount=999999999\r\nMessageBox=0\r\nTraceBackStep=3\r\n"
        "FreeWayLimit=100\r\nFastWayLimit=80\r\nMainWayLimit=60\r\nNormalWayLimit=40\r\n"
        "[GPS]\r\nBaudRate=4800\r\nComPort=1\r\nSTNMEA=0\r\n";
    WriteText(d + "/Config.ini", cfg);
    // MapLayout.ini: the scale of each zoom index (0 widest, 9 closest; the
    // view shows 3 x the scale from its centre to its top) and the flags
    auto flags = [](int from, int to = 9) {
        std::string v;
        for (int z = 0; z < 10; ++z) v += std::string(z ? "," : "") + (z >= from && z <= to ? "1" : "0");
        return v;
    };
    std::string lay = "; map layout: zoom scales and what each zoom index shows\r\n"
                      "ZoomScale = 20000, 10000, 5000, 1000, 400, 200, 150, 100, 50, 25\r\n";
    struct Flag {
        const char* name;
        int layerFrom, layerTo, textFrom;
    };
    // Town and county names are named areas of no size ("Shape"), written at
    // every zoom from the widest a user can reach (1 km; zooming out stops
    // there) in; the text flags of "County" and "Town" say the same, though
    // no drawer reads them.
    const Flag kFlags[] = {
        {"Water", 0, 9, 10},       {"Road", 0, 9, 3},          {"County", 0, 6, 3},      {"Town", 3, 9, 3},
        {"RailRoad", 10, 9, 10},   {"Place", 4, 9, 7},         {"Shape", 4, 9, 3},       {"Self", 0, 9, 4},
        {"RoadIcon", 0, 9, 10},    {"FreeWay", 0, 9, 2},       {"FastWay", 0, 9, 3},     {"ProvWay", 0, 9, 3},
        {"HsienWay", 1, 9, 4},     {"ImportantWay", 3, 9, 4},  {"CountryWay", 3, 9, 5},  {"NormalWay", 4, 9, 5},
        {"AlleyWay", 6, 9, 7},     {"NoClass", 7, 9, 9},       {"Goverment", 5, 9, 8},   {"Aid", 5, 9, 8},
        {"Bank", 6, 9, 8},         {"School", 5, 9, 8},        {"Entertain", 6, 9, 8},   {"Restarant", 6, 9, 8},
        {"Traffic", 5, 9, 7},      {"PlaceName", 5, 9, 6},     {"OtherPlace", 5, 9, 8}};
    for (const Flag& f : kFlags) {
        lay += std::string("Layer") + f.name + " = " + flags(f.layerFrom, f.layerTo) + "\r\n";
        lay += std::string("Text") + f.name + " = " + flags(f.textFrom) + "\r\n";
    }
    lay += "POI_NotShowName = 8001, 8101\r\nPOI_RATIO200M_TYPE = 1, 2, 3, 4, 5, 6, 7, 8, 9\r\n"
           "POI_RATIO2KM_TYPE = 3, 7, 8\r\nPOI_RATIO10KM_TYPE = 7\r\n";
    WriteText(d + "/MapLayout.ini", lay);
    // Resource.ini: colours (R, G, B) and widths of the map
    std::string res = "; map colours and line widths\r\n";
    const char* styles[] = {"FreeWay", "SpeedRoad", "ProvRoad", "HsienRoad", "ImportantRoad", "CountryRoad",
                            "NormalRoad", "Alley", "Town", "Country", "Railroad"};
    // The fill carries a road's contrast against the ground (its border is
    // only 5 % darker): at least 2:1 by day and 3:1 by night. Main roads are
    // warm colours, streets and alleys neutral greys, so that the one stands
    // out from the other at a glance.
    const char* dayColour[] = {"214,84,20", "222,110,28", "204,130,18", "190,140,30", "176,140,60",
                               "132,132,140", "140,140,146", "148,148,152", "170,120,170", "150,90,150", "100,100,100"};
    const char* nightColour[] = {"240,130,50", "240,160,60", "225,180,70", "210,185,90", "195,180,120",
                                 "150,150,158", "140,140,148", "130,130,138", "120,80,120", "110,70,110", "80,80,80"};
    for (int i = 0; i < 11; ++i) {
        res += std::string("Color") + styles[i] + "Day = " + dayColour[i] + "\r\n";
        res += std::string("Color") + styles[i] + "Night = " + nightColour[i] + "\r\n";
    }
    res += "LineWidthDay = 3, 3, 2, 2, 2, 1, 1, 1, 1, 2, 1\r\nLineWidthNight = 3, 3, 2, 2, 2, 1, 1, 1, 1, 2, 1\r\n";
    const char* zooms[] = {"ZOOM_20KM", "ZOOM_10KM", "ZOOM_5KM", "ZOOM_1KM", "ZOOM_400M",
                           "ZOOM_200M", "ZOOM_150M", "ZOOM_100M", "ZOOM_50M", "ZOOM_25M"};
    // half widths in pixels of the 11 styles at each zoom index
    const int base[11] = {4, 4, 3, 3, 3, 2, 2, 1, 1, 1, 1};
    for (int z = 0; z < 10; ++z) {
        std::string v;
        for (int c = 0; c < 11; ++c) {
            int w = c >= 8 ? 1 : std::min(14, std::max(1, base[c] * (z + 3) / 5));
            v += (c ? ", " : "") + std::to_string(w);
        }
        res += std::string(zooms[z]) + " = " + v + "\r\n";
    }
    res += "BkColorDayStart = 238, 234, 222\r\nBkColorDayEnd = 228, 224, 212\r\n"
           "BkColorNightStart = 30, 34, 48\r\nBkColorNightEnd = 20, 24, 36\r\n"
           "ColorTransUpDay = 200, 215, 235\r\nColorTransDownDay = 238, 234, 222\r\n"
           "ColorTransUpNight = 20, 30, 60\r\nColorTransDownNight = 30, 34, 48\r\n"
           "ColorSkyStartDay = 120, 170, 240\r\nColorSkyEndDay = 200, 225, 255\r\n"
           "ColorSkyStartNight = 5, 10, 40\r\nColorSkyEndNight = 30, 40, 80\r\n"
           "ColorParkDay = 170, 220, 160\r\nColorParkNight = 50, 90, 50\r\n"
           "ColorSchoolDay = 240, 210, 200\r\nColorSchoolNight = 100, 80, 70\r\n"
           "ColorWaterDay = 150, 190, 240\r\nColorWaterNight = 30, 50, 100\r\n"
           "ColorPath = 40, 90, 255\r\n"
           "TextColorRoadDay = 40, 40, 40\r\nTextColorRoadNight = 230, 230, 230\r\n"
           "TextColorPlaceDay = 20, 20, 120\r\nTextColorPlaceNight = 220, 220, 255\r\n"
           "TextColorSelfPtDay = 200, 0, 0\r\nTextColorSelfPtNight = 255, 120, 120\r\n";
    WriteText(d + "/Resource.ini", res);
    WriteText(d + "/SysSetting.ini", "; system settings\r\nDayNightMode = 0\r\n");
}

// ---- POIs --------------------------------------------------------------------
// How many of a kind a town has: `town` for a rural township (鄉, 鎮), `urban`
// for a district or city (區, 市); 0 where it has none.
struct PoiKind {
    int code;
    const char* suffix;
    int town, urban;
};
const PoiKind kPoiKinds[] = {
    {1001, "區公所", 1, 1},   {1101, "地方法院", 0, 1}, {1201, "稅捐處", 0, 1},   {2101, "汽車修理廠", 1, 1},
    {2301, "消防隊", 1, 1},   {2401, "醫院", 1, 1},     {2238, "衛生所", 1, 1},   {3001, "銀行", 1, 3},
    {3101, "郵局", 1, 1},     {3201, "農會", 1, 0},     {4101, "國小", 2, 3},     {4201, "國中", 1, 1},
    {4301, "高中", 0, 1},     {4401, "大學", 0, 1},     {5001, "游泳池", 0, 1},   {5201, "體育場", 0, 1},
    {5801, "電影院", 0, 1},   {5901, "書局", 1, 1},     {6001, "餐廳", 2, 3},     {6201, "便利商店", 2, 4},
    {6301, "速食店", 0, 2},   {7001, "加油站", 1, 1},   {7101, "火車站", 0, 1},   {7201, "停車場", 1, 2},
    {7301, "客運站", 1, 1},   {8001, "里", 2, 3},       {8101, "社區", 1, 1},     {8501, "廟", 2, 1},
    {9001, "地標", 0, 1},     {9101, "公園", 1, 1}};

// The places sit inside the blocks of the town's street grid, a quarter of
// the spacing off its streets in both directions, so that no icon covers a
// street or its name; consecutive places go to blocks far apart, so that
// they spread over the whole town.
void AddTownPois(Builder& b, const Town& t, int density, const std::vector<std::string>& streets, int lines,
                 double spacing) {
    const bool urban = t.name.find("區") != std::string::npos || t.name.rfind("市") == t.name.size() - 3;
    const int blocks = lines - 1, half = lines / 2, slots = 4 * blocks * blocks;
    int n = 0;
    for (const PoiKind& k : kPoiKinds)
        for (int rep = 0; rep < density * (urban ? k.urban : k.town) && n < slots; ++rep) {
            const int slot = int((long(n) * 37 + 11) % slots);  // 37 is prime to every slot count
            const int block = slot / 4, corner = slot % 4;
            const double bx = block % blocks - half + 0.5 + (corner & 1 ? 0.25 : -0.25);
            const double by = block / blocks - half + 0.5 + (corner & 2 ? 0.25 : -0.25);
            Point p;
            p.p = OffBorder(Pt{t.centre.x + int(std::lround(bx * spacing * 100000)),
                               t.centre.y + int(std::lround(by * spacing * 100000))});
            p.code = k.code;
            std::string base = t.name.substr(0, t.name.size() - 3);  // without 區/鄉/鎮/市
            p.name = base + (rep ? streets[size_t(rep) % streets.size()].substr(0, 6) : "") + k.suffix;
            p.road = streets[size_t(n) % streets.size()];
            p.addrWord = n % 8;
            p.town = t.code;
            p.areaCode = (t.code / 1000) % 4;
            p.phone = 2000000 + (t.code % 1000) * 1000 + n;
            b.m.points.push_back(p);
            ++n;
        }
}

// A town street grid centred on the town; returns the centre node.
Pt AddStreetGrid(Builder& b, const Town& t, int lines, double spacing, std::vector<std::string>& names,
                 int townIndex) {
    const double lon = t.centre.x / 100000.0, lat = t.centre.y / 100000.0;
    const int half = lines / 2;
    names.clear();
    b.townNodes.emplace_back();
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < lines; ++j)
            b.townNodes.back().push_back(OffBorder(P(lon + (i - half) * spacing, lat + (j - half) * spacing)));
    for (int i = 0; i < lines; ++i) {
        // north-south streets take the road names, east-west ones are numbered
        bool mainRoad = i == half;
        // every town has its 中山路 and 中正路 in the middle, the rest vary
        const size_t kinds = sizeof kStreetNS / sizeof *kStreetNS;
        std::string ns = i == half ? kStreetNS[0] : i == half + 1 ? kStreetNS[1]
                                                  : kStreetNS[2 + size_t(townIndex + i) % (kinds - 2)];
        if (i >= int(sizeof kStreetNS / sizeof *kStreetNS)) ns = ns.substr(0, ns.size() - 3) + kStreetEW[size_t(i) % 10] + "街";
        std::string ew = i < 10 ? std::string(kStreetEW[i]) + "街" : std::string("第") + kStreetEW[size_t(i) % 10] + kStreetEW[size_t(i / 10) % 10] + "街";
        names.push_back(ns);
        for (int j = 0; j + 1 < lines; ++j) {
            Pt a = P(lon + (i - half) * spacing, lat + (j - half) * spacing);
            Pt c = P(lon + (i - half) * spacing, lat + (j + 1 - half) * spacing);
            // Kind 6, an ordinary street: kinds 0, 8 and 9 are the surface
            // and elevated carriageways guidance tells apart.
            b.AddRoad({a, c}, mainRoad ? 5 : (i % 4 == 0 ? 6 : 7), ns, mainRoad ? 3 : 2, mainRoad ? 10 : 8, kStreetKind);
            Pt e = P(lon + (j - half) * spacing, lat + (i - half) * spacing);
            Pt f = P(lon + (j + 1 - half) * spacing, lat + (i - half) * spacing);
            b.AddRoad({e, f}, i == half ? 5 : (lines > 12 && i % 2 ? 8 : 7), ew, 2, 8, kStreetKind);
        }
    }
    return OffBorder(P(lon, lat));
}

// Freeway interchanges (approximate), north to south.
struct Ic {
    const char* name;
    double lon, lat;
};
const Ic kFreeway1[] = {
    {"基隆端", 121.735, 25.125}, {"八堵", 121.715, 25.105}, {"汐止", 121.655, 25.068}, {"內湖", 121.597, 25.066},
    {"圓山", 121.524, 25.073},   {"台北", 121.505, 25.062}, {"三重", 121.486, 25.058}, {"五股", 121.445, 25.075},
    {"林口", 121.376, 25.066},   {"桃園", 121.300, 25.010}, {"中壢", 121.230, 24.965}, {"楊梅", 121.140, 24.915},
    {"湖口", 121.050, 24.880},   {"竹北", 121.010, 24.832}, {"新竹", 120.990, 24.795}, {"頭份", 120.905, 24.690},
    {"苗栗", 120.820, 24.570},   {"三義", 120.770, 24.420}, {"后里", 120.730, 24.310}, {"台中", 120.650, 24.180},
    {"南屯", 120.610, 24.130},   {"王田", 120.580, 24.080}, {"彰化", 120.560, 24.060}, {"北斗", 120.520, 23.880},
    {"西螺", 120.465, 23.790},   {"斗南", 120.480, 23.680}, {"大林", 120.470, 23.600}, {"嘉義", 120.420, 23.470},
    {"水上", 120.400, 23.420},   {"新營", 120.320, 23.300}, {"麻豆", 120.270, 23.180}, {"永康", 120.250, 23.030},
    {"台南", 120.240, 22.980},   {"仁德", 120.250, 22.940}, {"路竹", 120.270, 22.850}, {"岡山", 120.300, 22.780},
    {"楠梓", 120.320, 22.720},   {"鼎金", 120.320, 22.670}, {"高雄", 120.340, 22.610}};
const Ic kFreeway3[] = {
    {"基金", 121.770, 25.120}, {"汐止系統", 121.640, 25.060}, {"木柵", 121.570, 24.995}, {"新店", 121.530, 24.965},
    {"土城", 121.450, 24.975}, {"三鶯", 121.380, 24.940},     {"大溪", 121.290, 24.880}, {"龍潭", 121.220, 24.850},
    {"關西", 121.160, 24.790}, {"竹林", 121.070, 24.760},     {"香山", 120.920, 24.760}, {"竹南", 120.880, 24.690},
    {"苑裡", 120.670, 24.420}, {"大甲", 120.640, 24.350},     {"沙鹿", 120.580, 24.230}, {"龍井", 120.550, 24.190},
    {"快官", 120.590, 24.090}, {"霧峰", 120.700, 24.050},     {"草屯", 120.690, 23.980}, {"南投", 120.680, 23.900},
    {"名間", 120.680, 23.840}, {"竹山", 120.650, 23.760},     {"斗六", 120.580, 23.700}, {"古坑", 120.570, 23.640},
    {"梅山", 120.540, 23.580}, {"竹崎", 120.520, 23.520},     {"中埔", 120.510, 23.430}, {"白河", 120.450, 23.350},
    {"烏山頭", 120.400, 23.220}, {"善化", 120.330, 23.130},   {"新化", 120.330, 23.030}, {"關廟", 120.340, 22.960},
    {"田寮", 120.380, 22.860}, {"燕巢", 120.390, 22.790},     {"九如", 120.500, 22.730}, {"長治", 120.530, 22.690},
    {"麟洛", 120.530, 22.650}, {"竹田", 120.530, 22.590},     {"南州", 120.520, 22.500}, {"林邊", 120.520, 22.440}};

void AddFreeway(Builder& b, const Ic* ics, int n, int number, int group, const char* roadName,
                const std::vector<Pt>& townCentres) {
    // facility list: interchanges, with toll stations and rest areas between
    std::vector<Facility>& fac = b.m.freewayGroups[size_t(group)];
    std::vector<std::pair<Pt, int>> stops;  // freeway point, facility index
    const double off = 0.0003;              // carriageways apart
    std::vector<Pt> line;
    for (int i = 0; i < n; ++i) line.push_back(P(ics[i].lon, ics[i].lat));
    for (int i = 0; i < n; ++i) {
        fac.push_back(Facility{std::string(ics[i].name) + (i == 0 ? "" : "交流道"), OffBorder(line[size_t(i)])});
        if (i + 1 < n && i % 6 == 3) {
            Pt mid{(line[size_t(i)].x + line[size_t(i + 1)].x) / 2, (line[size_t(i)].y + line[size_t(i + 1)].y) / 2};
            fac.push_back(Facility{std::string(ics[i].name) + "收費站", OffBorder(mid)});
        }
        if (i + 1 < n && i % 8 == 5) {
            Pt q{(line[size_t(i)].x * 2 + line[size_t(i + 1)].x) / 3, (line[size_t(i)].y * 2 + line[size_t(i + 1)].y) / 3};
            fac.push_back(Facility{std::string(ics[i].name) + "服務區(南下)", OffBorder(q)});
            Pt q2{(line[size_t(i)].x + line[size_t(i + 1)].x * 2) / 3, (line[size_t(i)].y + line[size_t(i + 1)].y * 2) / 3};
            fac.push_back(Facility{std::string(ics[i + 1].name) + "服務區(北上)", OffBorder(q2)});
        }
    }
    // carriageways beside the centre line; each facility point gets one
    // offset (from the direction through it) so consecutive links share nodes
    std::vector<Pt> shift(fac.size());
    for (size_t k = 0; k < fac.size(); ++k) {
        Pt p0 = fac[k == 0 ? 0 : k - 1].p, p1 = fac[k + 1 < fac.size() ? k + 1 : k].p;
        double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::sqrt(dx * dx + dy * dy);
        if (len == 0) len = 1;
        shift[k] = Pt{int(-dy / len * off * 100000), int(dx / len * off * 100000)};
    }
    int prevSouth = -1;
    for (size_t k = 0; k + 1 < fac.size(); ++k) {
        Pt a = fac[k].p, c = fac[k + 1].p;
        Pt a1{a.x + shift[k].x, a.y + shift[k].y}, c1{c.x + shift[k + 1].x, c.y + shift[k + 1].y};
        Pt a2{a.x - shift[k].x, a.y - shift[k].y}, c2{c.x - shift[k + 1].x, c.y - shift[k + 1].y};
        // southbound (ascending list order): facility k+1 is the next ahead
        int s = b.AddRoad({a1, c1}, 1, roadName, 4, 20, 2, number, 1);
        b.m.roads[size_t(s)].fwIndex = int(k + 1);
        b.m.roads[size_t(s)].fwDir = 1;
        int nb = b.AddRoad({c2, a2}, 1, roadName, 4, 20, 2, number, 1);
        b.m.roads[size_t(nb)].fwIndex = int(k);
        b.m.roads[size_t(nb)].fwDir = 0;
        // ramps at interchanges to the nearest town centre
        if (fac[k].name.find("交流道") != std::string::npos) {
            size_t town = 0;
            double bd = 1e18;
            for (size_t t = 0; t < townCentres.size(); ++t) {
                const Pt& c = townCentres[t];
                double d = double(c.x - a.x) * (c.x - a.x) + double(c.y - a.y) * (c.y - a.y);
                if (d < bd) { bd = d; town = t; }
            }
            int exit;
            if (bd < 8000.0 * 8000.0) {
                std::string ramp = fac[k].name;
                Pt gate = b.Gate(town, a);
                exit = b.AddRoad({a1, gate}, 2, ramp, 2, 12, 1, 0, 0, 2);
                b.AddRoad({gate, a2}, 2, ramp, 2, 12, 1, 0, 0, 2);
            } else {
                exit = b.AddRoad({a1, a2}, 2, fac[k].name, 2, 12, 1, 0, 0, 2);
            }
            // The exit from the southbound carriageway: signed towards the
            // interchange's town (a branch to the right), with the close-up
            // picture where the artwork has one.
            if (prevSouth >= 0) {
                BranchEntry e;
                e.fromRoad = prevSouth;
                e.toRoad = exit;
                e.at = b.m.roads[size_t(exit)].pts.front();
                std::string town = fac[k].name.substr(0, fac[k].name.find("交流道"));
                e.freewayText = town;
                e.code = 2;
                for (const JunctionPicture& j : kJunctionPictures)
                    if (fac[k].name == j.name) {
                        e.roadText = j.name;
                        e.freewayText = j.right;
                    }
                b.m.branches.push_back(e);
            }
        }
        prevSouth = s;
    }
    // Cameras on the southbound carriageway, where a southbound drive meets them.
    for (size_t k = 0; k < fac.size(); ++k)
        if (k % 5 == 2)
            b.m.cameras.push_back(Camera{std::string(roadName) + "測速照相 限速100",
                                         OffBorder(Pt{fac[k].p.x + shift[k].x, fac[k].p.y + shift[k].y}), 100});
}

void BuildTownRaster(Model& m) {
    m.townRaster.assign(size_t(m.cols * 10) * size_t(m.rows * 10), 0);
    for (int sy = 0; sy < m.rows * 10; ++sy)
        for (int sx = 0; sx < m.cols * 10; ++sx) {
            double lon = m.minX / 10.0 + (sx + 0.5) / 100.0, lat = m.minY / 10.0 + (sy + 0.5) / 100.0;
            if (!OnIsland(lon, lat)) continue;
            double best = 1e18;
            int code = 0;
            for (const Town& t : m.towns) {
                double dx = t.centre.x / 100000.0 - lon, dy = t.centre.y / 100000.0 - lat;
                double d = dx * dx + dy * dy;
                if (d < best) { best = d; code = t.code; }
            }
            m.townRaster[size_t(sy) * size_t(m.cols * 10) + size_t(sx)] = code;
        }
}

void AddBoundaries(Model& m) {
    // county (layer 2) and town (layer 3) borders along the town raster
    const int W = m.cols * 10, H = m.rows * 10;
    auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= W || y >= H) ? 0 : m.townRaster[size_t(y) * size_t(W) + size_t(x)]; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int a = at(x, y);
            if (!a) continue;
            int nbs[2] = {at(x + 1, y), at(x, y + 1)};
            for (int k = 0; k < 2; ++k) {
                int b = nbs[k];
                if (!b || b == a) continue;
                int layer = (a / 1000 != b / 1000) ? 2 : 3;
                int x0 = m.minX * 10000 + (x + 1) * 1000, y0 = m.minY * 10000 + y * 1000;
                Pt p1 = k == 0 ? Pt{x0 - 5, y0 + 20} : Pt{x0 - 1000 + 20, y0 + 995};
                Pt p2 = k == 0 ? Pt{x0 - 5, y0 + 980} : Pt{x0 - 20, y0 + 995};
                m.areas.push_back(Area{layer, {p1, p2}, "", 0});
            }
        }
}

// The sea round the island, as water areas of each cell: a cell the coast
// does not cross is all sea or all land; one it crosses is cut into bands
// that no corner of the coast lies inside, and each band's stretches off the
// island become polygons clipped to the cell (so every area stays in the
// cell that holds it).
void AddSea(Model& m) {
    const int n = int(sizeof kIsland / sizeof kIsland[0]);
    auto clip = [](std::vector<std::pair<double, double>> poly, double x, bool keepAbove) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            bool ina = keepAbove ? a.first >= x : a.first <= x, inb = keepAbove ? b.first >= x : b.first <= x;
            if (ina) out.push_back(a);
            if (ina != inb) {
                double t = (x - a.first) / (b.first - a.first);
                out.push_back({x, a.second + t * (b.second - a.second)});
            }
        }
        return out;
    };
    for (int cy = 0; cy < m.rows; ++cy)
        for (int cx = 0; cx < m.cols; ++cx) {
            const double x0 = (m.minX + cx) / 10.0, x1 = x0 + 0.1, y0 = (m.minY + cy) / 10.0, y1 = y0 + 0.1;
            std::vector<double> ys{y0, y1};
            bool crossed = false;
            for (int i = 0; i < n; ++i) {
                const double* a = kIsland[i];
                const double* b = kIsland[(i + 1) % n];
                if (std::max(a[0], b[0]) < x0 || std::min(a[0], b[0]) > x1 || std::max(a[1], b[1]) < y0 ||
                    std::min(a[1], b[1]) > y1)
                    continue;
                crossed = true;
                if (a[1] > y0 && a[1] < y1) ys.push_back(a[1]);
            }
            auto add = [&](const std::vector<std::pair<double, double>>& poly) {
                if (poly.size() < 3) return;
                Area area{0, {}, "", 0};
                for (auto [x, y] : poly) area.pts.push_back(P(x, y));
                // The first point names the cell: one inside its half-open square.
                const Pt lo = P(x0, y0), hi = P(x1, y1);
                for (size_t k = 0; k < area.pts.size(); ++k)
                    if (area.pts[k].x < hi.x && area.pts[k].y < hi.y && area.pts[k].x >= lo.x && area.pts[k].y >= lo.y) {
                        std::rotate(area.pts.begin(), area.pts.begin() + long(k), area.pts.end());
                        m.areas.push_back(area);
                        return;
                    }
            };
            if (!crossed) {
                if (!OnIsland(x0 + 0.05, y0 + 0.05)) add({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
                continue;
            }
            std::sort(ys.begin(), ys.end());
            ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
            for (size_t k = 0; k + 1 < ys.size(); ++k) {
                const double ya = ys[k], yb = ys[k + 1], mid = (ya + yb) / 2;
                // The coast's edges across the band, left to right: x at ya and yb.
                std::vector<std::array<double, 3>> cuts;  // x at mid, at ya, at yb
                for (int i = 0; i < n; ++i) {
                    const double* a = kIsland[i];
                    const double* b = kIsland[(i + 1) % n];
                    if ((a[1] > mid) == (b[1] > mid)) continue;
                    auto at = [&](double y) { return a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]); };
                    cuts.push_back({at(mid), at(ya), at(yb)});
                }
                std::sort(cuts.begin(), cuts.end());
                // Sea from the far west to the first cut, between pairs, and
                // from the last cut on.
                const double far0 = x0 - 1, far1 = x1 + 1;
                for (size_t j = 0; j <= cuts.size(); j += 2) {
                    double la = j == 0 ? far0 : cuts[j - 1][1], lb = j == 0 ? far0 : cuts[j - 1][2];
                    double ra = j == cuts.size() ? far1 : cuts[j][1], rb = j == cuts.size() ? far1 : cuts[j][2];
                    if (std::max(ra, rb) < x0 || std::min(la, lb) > x1) continue;
                    add(clip(clip({{la, ya}, {ra, ya}, {rb, yb}, {lb, yb}}, x0, true), x1, false));
                }
            }
        }
}

// County names, as named areas of no size like the towns' names. The
// widest view a user can reach (zoom index 3, about 12 x 6 km) never holds a
// whole county, so a county is named once in every block of 0.08 x 0.05
// degrees where it holds a fair share of the land: a view at that zoom then
// mostly holds a name of each county it shows, also beside a county border.
// In a block the name goes to a square of 0.01 degrees clear of the roads
// and the towns' names, so that it covers neither and turns up seldom in the
// close views that follow the car along a road (the layout has one
// text flag per zoom for all named areas, so county names show wherever town
// names do).
void AddCountyNames(Model& m) {
    const int W = m.cols * 10, H = m.rows * 10;
    const Pt origin{m.minX * 10000, m.minY * 10000};
    auto square = [&](Pt p) {
        const int sx = (p.x - origin.x) / 1000, sy = (p.y - origin.y) / 1000;
        return sx < 0 || sy < 0 || sx >= W || sy >= H ? -1 : sy * W + sx;
    };
    // Squares from the nearest road, and from the nearest name, in steps (8 neighbours).
    auto stepsFrom = [&](const std::vector<Pt>& seeds) {
        std::vector<int> dist(size_t(W) * size_t(H), -1), queue;
        for (Pt p : seeds) {
            const int q = square(p);
            if (q >= 0 && dist[size_t(q)] < 0) dist[size_t(q)] = 0, queue.push_back(q);
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int q = queue[head], x = q % W, y = q / W;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx < 0 || y + dy < 0 || x + dx >= W || y + dy >= H) continue;
                    const int n = (y + dy) * W + x + dx;
                    if (dist[size_t(n)] < 0) dist[size_t(n)] = dist[size_t(q)] + 1, queue.push_back(n);
                }
        }
        return dist;
    };
    std::vector<Pt> roadPoints, namePoints;
    for (const Road& r : m.roads)
        for (size_t k = 0; k + 1 < r.pts.size(); ++k) {
            const Pt a = r.pts[k], c = r.pts[k + 1];
            const int steps = std::max(1, int(std::hypot(double(c.x - a.x), double(c.y - a.y)) / 250));
            for (int s = 0; s <= steps; ++s)
                roadPoints.push_back(Pt{a.x + (c.x - a.x) * s / steps, a.y + (c.y - a.y) * s / steps});
        }
    for (const Area& a : m.areas)
        if (a.layer == 6 && !a.pts.empty()) namePoints.push_back(a.pts.front());
    const std::vector<int> fromRoad = stepsFrom(roadPoints), fromName = stepsFrom(namePoints);
    // Per county: its label squares, and the block where it holds the most land.
    const int kBlockW = 8, kBlockH = 5, kFairShare = 8;  // squares of the block's 40
    // A square beside no other name and two steps from the roads is clear
    // enough (in a city, where streets are everywhere, beside no other name
    // has to do); among the clearest, the one nearest the block's middle
    // keeps the names evenly spread.
    auto score = [&](int q, int bx, int by) {
        const double dx = q % W - (bx + kBlockW / 2.0 - 0.5), dy = q / W - (by + kBlockH / 2.0 - 0.5);
        return std::min(fromName[size_t(q)], 2) * 3000.0 + std::min(fromRoad[size_t(q)], 2) * 1000.0 - std::hypot(dx, dy);
    };
    std::map<int, std::vector<int>> labels;
    std::map<int, std::pair<int, int>> bestBlock;  // county: land squares, label square
    for (int by = 0; by < H; by += kBlockH)
        for (int bx = 0; bx < W; bx += kBlockW) {
            std::map<int, std::pair<int, int>> inBlock;  // county: land squares, label square
            for (int y = by; y < by + kBlockH && y < H; ++y)
                for (int x = bx; x < bx + kBlockW && x < W; ++x) {
                    const int q = y * W + x, county = m.townRaster[size_t(q)] / 1000;
                    if (!county) continue;
                    auto& [land, best] = inBlock.try_emplace(county, 0, q).first->second;
                    ++land;
                    if (score(q, bx, by) > score(best, bx, by)) best = q;
                }
            for (const auto& [county, found] : inBlock) {
                if (found.first >= kFairShare) labels[county].push_back(found.second);
                auto& top = bestBlock.try_emplace(county, found).first->second;
                if (found.first > top.first) top = found;
            }
        }
    for (const auto& [county, top] : bestBlock) {
        std::vector<int>& squares = labels[county];
        if (squares.empty()) squares.push_back(top.second);
        for (int q : squares) {
            const Pt p = OffBorder(Pt{origin.x + (q % W) * 1000 + 500, origin.y + (q / W) * 1000 + 500});
            m.areas.push_back(Area{6, {p, p, p}, kCounties[county].name, 0});
        }
    }
}

void BuildIsland(Builder& b, bool large) {
    Model& m = b.m;
    m.addrWords = {"1號", "2號", "10號", "15號", "21號", "33號", "50號", "88號"};
    m.areaCodes = {"02", "03", "04", "07", "049"};
    // towns: the county seat first, the rest around it on the island
    std::map<int, std::vector<const ZipRow*>> rows;
    for (const ZipRow& z : kZip) rows[CountyNumber(z.county)].push_back(&z);
    for (auto& [county, list] : rows) {
        if (county == 0) continue;
        const County& C = kCounties[county];
        std::vector<Pt> placed;
        int k = 0;
        for (const ZipRow* z : list) {
            Pt pos{};
            for (int tries = 0; tries < 400; ++tries, ++k) {
                double r = k == 0 ? 0 : C.spread * std::sqrt(k / double(list.size() * 3));
                double a = k * 2.399963;
                double lon = C.lon + r * std::cos(a), lat = C.lat + r * std::sin(a);
                // The town's streets and places stay on land.
                const double e = 0.012;
                if (!OnIsland(lon, lat) || !OnIsland(lon - e, lat - e) || !OnIsland(lon + e, lat - e) ||
                    !OnIsland(lon - e, lat + e) || !OnIsland(lon + e, lat + e))
                    continue;
                Pt p = OffBorder(P(lon, lat));
                bool clash = false;
                for (const Town& t : m.towns)
                    clash = clash || std::abs(t.centre.x - p.x) + std::abs(t.centre.y - p.y) < 1800;
                if (clash) continue;
                pos = p;
                break;
            }
            if (pos.x == 0) continue;
            placed.push_back(pos);
            m.towns.push_back(Town{county * 1000 + z->zip, z->county, z->town, pos});
            ++k;
        }
    }
    BuildTownRaster(m);
    AddBoundaries(m);
    // streets, points and addresses of every town
    std::vector<Pt> centres;
    for (size_t i = 0; i < m.towns.size(); ++i) {
        const Town& t = m.towns[i];
        std::vector<std::string> streets;
        bool city = t.name.find("區") != std::string::npos;
        int lines = large ? (city ? 31 : 29) : (city ? 7 : 5);
        double spacing = large ? 0.0012 : 0.003;
        centres.push_back(AddStreetGrid(b, t, lines, spacing, streets, int(i)));
        AddTownPois(b, t, large ? 2 : 1, streets, lines, spacing);
        // house numbers along each north-south street
        int county = t.code / 1000;
        auto& roads = m.addresses[kCounties[county].code];
        const int half = lines / 2;
        for (int s = std::max(0, half - 4); s < lines && s < half + 4; ++s) {
            AddressRoad r;
            r.district = t.name;
            r.road = streets[size_t(s)];
            double x = t.centre.x + (s - half) * spacing * 100000;
            double y0 = t.centre.y - half * spacing * 100000, y1 = t.centre.y + half * spacing * 100000;
            for (int lane : {0, 5, 12})
                for (int alley : {0, 3}) {
                    if (lane == 0 && alley) continue;
                    int count = lane ? 12 : 80;
                    for (int num = 1; num <= count; ++num) {
                        double f = (num - 1) / double(count);
                        int side = (num % 2) ? 15 : -15;
                        Pt kerb{int(x), int(y0 + f * (y1 - y0))};
                        if (lane) kerb = Pt{int(x + lane * 8 + alley * 5 + f * 300), int(y0 + (lane / 20.0) * (y1 - y0))};
                        r.houses.push_back({lane, alley, num, Pt{kerb.x + side, kerb.y}, kerb});
                    }
                }
            roads.push_back(r);
        }
        Pt c = t.centre;
        // The town's name, as the name of a named area too small to be seen,
        // in the block north-east of the town's middle (off its main roads);
        // first, so that it wins its place over the park's and the school's.
        const Pt label{c.x + int(spacing * 50000), c.y + int(spacing * 50000)};
        m.areas.push_back(Area{6, {label, label, label}, t.name, 0});
        // a park and a school per town
        m.areas.push_back(Area{6, {Pt{c.x + 200, c.y + 200}, Pt{c.x + 500, c.y + 200}, Pt{c.x + 500, c.y + 450}, Pt{c.x + 200, c.y + 450}},
                               t.name.substr(0, t.name.size() - 3) + "公園", 0});
        m.areas.push_back(Area{6, {Pt{c.x - 500, c.y - 450}, Pt{c.x - 250, c.y - 450}, Pt{c.x - 250, c.y - 200}, Pt{c.x - 500, c.y - 200}},
                               t.name.substr(0, t.name.size() - 3) + "國小", 1});
    }
    // roads between towns: each town to its two nearest neighbours
    std::set<std::pair<int, int>> done;
    int countyRoad = 101;
    const int provNums[] = {1, 3, 9, 17, 19, 61, 2, 4, 5, 14, 20, 21, 26, 27};
    for (size_t i = 0; i < m.towns.size(); ++i) {
        std::vector<std::pair<double, size_t>> d;
        for (size_t j = 0; j < m.towns.size(); ++j)
            if (j != i) {
                double dx = m.towns[j].centre.x - m.towns[i].centre.x, dy = m.towns[j].centre.y - m.towns[i].centre.y;
                d.push_back({dx * dx + dy * dy, j});
            }
        std::partial_sort(d.begin(), d.begin() + std::min<size_t>(3, d.size()), d.end());
        for (size_t k = 0; k < 3 && k < d.size(); ++k) {
            size_t j = d[k].second;
            if ((k > 0 && d[k].first > 30000.0 * 30000.0) || done.count({std::min(i, j), std::max(i, j)})) continue;
            done.insert({std::min(i, j), std::max(i, j)});
            const int cls = k == 0 && m.towns[i].code / 1000 != m.towns[j].code / 1000 ? 3 : k == 1 ? 4 : 6;
            Pt a = b.Gate(i, centres[j], cls == 4), c = b.Gate(j, a, cls == 4);
            if (a == c) continue;  // the two street grids already share this junction
            Pt mid{(a.x + c.x) / 2 + b.rng.range(600) - 300, (a.y + c.y) / 2 + b.rng.range(600) - 300};
            if (!DryBend(a, c, mid)) continue;
            if (cls == 3) {
                int num = provNums[(a.y / 20000) % 14];
                b.AddRoad({a, mid, c}, 3, "台" + std::to_string(num) + "線", 3, 14, 1, num * 10);
                if (i % 4 == 0) m.cameras.push_back(Camera{"台" + std::to_string(num) + "線測速照相 限速70", mid, 70});
            } else if (cls == 4) {
                int num = countyRoad++;
                if (countyRoad > 200) countyRoad = 101;
                b.AddRoad({a, mid, c}, 4, "縣道" + std::to_string(num), 3, 12, 1, num * 10);
            } else {
                b.AddRoad({a, mid, c}, 6, "鄉道", 2, 10, kStreetKind);
            }
        }
    }
    // join the remaining groups of towns (Kruskal over all pairs), so every
    // town can be reached from every other
    {
        std::vector<size_t> parent(m.towns.size());
        for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
        std::function<size_t(size_t)> root = [&](size_t x) { return parent[x] == x ? x : parent[x] = root(parent[x]); };
        for (auto [i, j] : done) parent[root(i)] = root(j);
        std::vector<std::tuple<double, size_t, size_t>> pairs;
        for (size_t i = 0; i < m.towns.size(); ++i)
            for (size_t j = i + 1; j < m.towns.size(); ++j) {
                double dx = m.towns[j].centre.x - m.towns[i].centre.x, dy = m.towns[j].centre.y - m.towns[i].centre.y;
                pairs.push_back({dx * dx + dy * dy, i, j});
            }
        std::sort(pairs.begin(), pairs.end());
        for (auto [dd, i, j] : pairs) {
            if (root(i) == root(j)) continue;
            Pt a = b.Gate(i, centres[j]), c = b.Gate(j, a);
            if (a == c) {
                parent[root(i)] = root(j);
                continue;
            }
            Pt mid{(a.x + c.x) / 2 + b.rng.range(600) - 300, (a.y + c.y) / 2 + b.rng.range(600) - 300};
            if (!DryBend(a, c, mid)) continue;
            parent[root(i)] = root(j);
            int num = provNums[(a.y / 20000) % 14];
            b.AddRoad({a, mid, c}, 3, "台" + std::to_string(num) + "線", 3, 14, 1, num * 10);
        }
    }
    AddFreeway(b, kFreeway1, int(sizeof kFreeway1 / sizeof *kFreeway1), 10, 0, "國道一號", centres);
    AddFreeway(b, kFreeway3, int(sizeof kFreeway3 / sizeof *kFreeway3), 30, 2, "國道三號", centres);
    // water
    for (const Lake& l : kLakes) m.areas.push_back(Area{0, LakeRing(l), l.name, 0});
    AddCountyNames(m);
    AddSea(m);
    // landmarks the renderer draws as pictures
    const std::pair<const char*, Pt> marks[] = {
        {"台北101購物中心", P(121.5645, 25.0340)}, {"國父紀念館", P(121.5600, 25.0400)},
        {"中正紀念堂", P(121.5217, 25.0355)},      {"圓山大飯店", P(121.5262, 25.0788)},
        {"國立故宮博物院", P(121.5485, 25.1024)},  {"總統府", P(121.5119, 25.0400)},
        {"新光三越站前店", P(121.5150, 25.0460)},  {"京華城", P(121.5610, 25.0480)},
        {"美麗華購物中心", P(121.5575, 25.0833)},  {"中正公園", P(121.7480, 25.1290)},
        {"高雄85大樓", P(120.3000, 22.6115)},      {"夢時代購物中心", P(120.3070, 22.5950)}};
    for (const auto& [name, p] : marks) {
        Point q;
        q.p = OffBorder(p);
        q.code = 9001;
        q.name = name;
        q.town = m.TownAt(q.p);
        q.road = "中山路";
        m.points.push_back(q);
    }
}

// ---- the tiny set --------------------------------------------------------------
void BuildTiny(Builder& b, std::string& answers) {
    Model& m = b.m;
    m.roadRecordSizeByte = 16;  // the reader must still use 12
    m.forbidOneTurn = true;
    m.padToBit7Names = {"星形路"};
    m.addrWords = {"1號", "2號"};
    m.areaCodes = {"02", "04", "049"};
    // cells (col 20..21, row 30..31) around 121.55,25.05 and an isolated one
    const int c0x = (m.minX + 20) * 10000, c0y = (m.minY + 30) * 10000;  // 121.5, 24.7
    auto at = [&](int dx, int dy) { return Pt{c0x + dx, c0y + dy}; };
    m.towns = {Town{2100, "台北市", "中正區", at(5000, 5000)}, Town{2106, "台北市", "大安區", at(15000, 5000)},
               Town{2110, "台北市", "信義區", at(5000, 15000)}, Town{3220, "台北縣", "板橋區", at(15000, 15000)},
               Town{3231, "台北縣", "新店區", at(-40000, -50000)},
               // listed in Territory.bin, but with neither links nor points
               // it gets no zone record
               Town{3234, "台北縣", "永和區", at(-100000, -100000)}};
    // A west-east main road crossing the border of cells 0|1 and a
    // south-north one crossing rows 0|1.
    int r;
    r = b.AddRoad({at(3000, 5000), at(7000, 5000)}, 5, "中山路", 3, 12);
    m.roads[size_t(r)].town = 2100;
    r = b.AddRoad({at(7000, 5000), at(13000, 5200)}, 5, "中山路", 3, 12);  // crosses x border
    m.roads[size_t(r)].town = -1;
    r = b.AddRoad({at(7000, 2000), at(7000, 5000)}, 0, "仁愛路", 2, 0);  // class 0 -> 8
    m.roads[size_t(r)].town = 2100;
    r = b.AddRoad({at(7000, 5000), at(7000, 8000), at(7100, 9000), at(7000, 12000)}, 4, "縣道106", 3, 12, 1, 1061);
    r = b.AddRoad({at(7000, 5000), at(6000, 6000)}, 7, "中正路", 2, 8, 0, 0, 1);  // one way
    r = b.AddRoad({at(6000, 6000), at(5000, 6500)}, 7, "1號道路", 2, 8);        // digit first
    r = b.AddRoad({at(6000, 6000), at(6500, 7000)}, 7, "一般道路", 2, 8, 0, 0, 0, 2);  // form 2
    r = b.AddRoad({at(5000, 6500), at(4500, 7500)}, 7, "banana路", 2, 8);
    r = b.AddRoad({at(4500, 7500), at(4000, 8500)}, 2, "快速道路", 4, 16, 0, 0, 2);  // class 2, one way end->start
    // the star: a link whose both ends have 8 connections, string at bit 7
    Pt h1 = at(3000, 3000), h2 = at(4000, 3000);
    b.AddRoad({h1, h2}, 6, "星形路", 2, 8);
    for (int i = 0; i < 7; ++i) {
        double a = M_PI / 2 + i * M_PI / 7;
        b.AddRoad({h1, Pt{h1.x + int(700 * std::cos(a)), h1.y + int(700 * std::sin(a))}}, 7, "民生路", 2, 8);
        b.AddRoad({h2, Pt{h2.x - int(700 * std::cos(a)), h2.y - int(700 * std::sin(a))}}, 7, "民權路", 2, 8);
    }
    // freeway through cells 2|3 (north row), both carriageways, and the facility list
    m.freewayGroups[0] = {Facility{"起點", at(2000, 14000)},        Facility{"甲交流道", at(6000, 14000)},
                          Facility{"乙服務區(北上)", at(9000, 14000)}, Facility{"丙服務區(南下)", at(11000, 14000)},
                          Facility{"丁收費站", at(14000, 14000)},   Facility{"戊交流道", at(18000, 14000)}};
    for (int k = 0; k + 1 < 6; ++k) {
        Pt a = m.freewayGroups[0][size_t(k)].p, c = m.freewayGroups[0][size_t(k + 1)].p;
        int s = b.AddRoad({Pt{a.x, a.y + 30}, Pt{c.x, c.y + 30}}, 1, "國道一號", 4, 20, 2, 10, 1);
        m.roads[size_t(s)].fwIndex = k + 1;
        m.roads[size_t(s)].fwDir = 1;
        int n = b.AddRoad({Pt{c.x, c.y - 30}, Pt{a.x, a.y - 30}}, 1, "國道一號", 4, 20, 2, 10, 1);
        m.roads[size_t(n)].fwIndex = k;
        m.roads[size_t(n)].fwDir = 0;
    }
    // a freeway link whose index lies past its group
    r = b.AddRoad({at(2000, 16000), at(3000, 16000)}, 1, "國道三號", 4, 20, 2, 30, 1);
    m.roads[size_t(r)].fwIndex = 9;
    m.roads[size_t(r)].fwDir = 1;
    m.freewayGroups[2] = {Facility{"三號起點", at(1000, 16000)}};
    // isolated cell
    b.AddRoad({at(-40000, -50000), at(-38000, -50000)}, 3, "台9線", 3, 14, 1, 90);
    // Beside it a row of links with the road numbers whose shields and
    // freeway groups differ, the road kinds on each shield class, and index
    // entries on links that are not the freeway main line (class 1, kind 2),
    // which must have no facilities however their index reads. Facilities:
    // the group, the walk's direction and the records expected, "-" for none.
    struct NumberCase {
        const char* name;
        int num, cls, kind, fwIndex, fwDir;
        const char* shield;
        const char* facilities;
    };
    const NumberCase numberCases[] = {
        {"汐五高架", 11, 1, 2, 1, 0, "-", "8 0 汐止端 五股端"},
        {"國道二號", 20, 1, 2, 1, 1, "FREEWAY2", "1 1 大園交流道 南桃園交流道"},
        {"國道三甲", 31, 1, 2, 2, 0, "FREEWAY3_1", "3 0 萬芳交流道 台北聯絡道起點"},
        {"國道二號", 20, 1, 1, 1, 1, "FREEWAY2", "-"},
        {"國道四號", 40, 1, 1, 0, 0, "FREEWAY4", "-"},
        {"國道五號", 50, 1, 1, 0, 0, "FREEWAY5", "-"},
        {"國道八號", 80, 1, 1, 0, 0, "FREEWAY8", "-"},
        {"國道十號", 100, 1, 1, 0, 0, "FREEWAY10", "-"},
        {"台4線", 40, 3, 1, 0, 0, "COUNTRY4", "-"},
        {"台4線支線", 45, 3, 2, 1, 1, "-", "-"},
        {"縣道101甲", 1011, 4, 2, 1, 1, "TOWN101_1", "-"},  // its index would walk group 0
    };
    m.freewayGroups[8] = {Facility{"五股端", at(-39500, -46000)}, Facility{"汐止端", at(-38700, -46000)}};
    m.freewayGroups[1] = {Facility{"機場端", at(-37900, -46000)}, Facility{"大園交流道", at(-37100, -46000)},
                          Facility{"大竹交流道(北上)", at(-36300, -46000)}, Facility{"南桃園交流道", at(-35500, -46000)}};
    m.freewayGroups[3] = {Facility{"台北聯絡道起點", at(-34700, -46000)}, Facility{"深坑端(南下)", at(-33900, -46000)},
                          Facility{"萬芳交流道", at(-33100, -46000)}};
    auto rowNode = [&](int i) { return at(-40000 + 500 + 800 * i, -50000 + 3000); };
    // joined to the provincial road, whose number its shield point shares
    b.AddRoad({rowNode(2), at(-38000, -50000)}, 3, "台9線", 3, 14, 1, 90);
    for (size_t i = 0; i < std::size(numberCases); ++i) {
        const NumberCase& n = numberCases[i];
        int k = b.AddRoad({rowNode(int(i)), rowNode(int(i) + 1)}, n.cls, n.name, 3, 16, n.kind, n.num);
        m.roads[size_t(k)].fwIndex = n.fwIndex;
        m.roads[size_t(k)].fwDir = n.fwDir;
        answers += "shield " + std::to_string(n.num) + " " + std::to_string(n.cls) + " " + std::to_string(n.kind) +
                   " " + n.shield + "\n";
        answers += "facilities " + std::to_string(n.num) + " " + std::to_string(n.cls) + " " +
                   std::to_string(n.kind) + " " + n.facilities + "\n";
    }
    // the shields of the other numbered roads of the set
    answers += "shield 10 1 2 FREEWAY1\nshield 30 1 2 FREEWAY3\nshield 90 3 1 COUNTRY9\nshield 1061 4 1 TOWN106_1\n";
    // no points in that cell: its point block has an offset and a count of 0
    m.offsetEmptyBlocks.push_back({at(-39000, -49000), 0, 5});
    // points
    auto point = [&](Pt p, int code, const char* name, int town, int addrWord, const char* road) {
        Point q;
        q.p = p;
        q.code = code;
        q.name = name;
        q.town = town;
        q.addrWord = addrWord;
        q.road = road;
        q.areaCode = 0;
        q.phone = 23456789;
        m.points.push_back(q);
    };
    point(at(5200, 5100), 6001, "中正餐廳", 2100, 0, "中山路");
    point(at(5400, 5100), 6001, "阿美小吃", 2100, 1, "中山路");
    point(at(5000, 5300), 7674, "不列出", 2100, 0, "中山路");
    point(at(5100, 5300), 7001, "中正加油站", 2100, 0, "中山路");
    point(at(5600, 5300), 7101, "台北高鐵站", 2100, 0, "中山路");
    point(at(5700, 5300), 7101, "台北車站", 2100, 0, "中山路");
    point(at(5900, 5300), 2238, "中正衛生所", 2100, 0, "中山路");
    point(at(6100, 5300), 2238, "城中衛生所", 2100, 0, "中山路");
    point(at(6300, 5300), 4101, "中正國小", 2100, 5, "中山路");  // address word out of range
    point(at(15200, 5100), 6001, "大安餐廳", 2106, 0, "中山路");
    point(at(15300, 5200), 9001, "台北101購物中心", 2106, 0, "中山路");
    point(at(15400, 5200), 7201, "大安停車場", 2106, 0, "中山路");
    point(at(5000, 15100), 1001, "信義區公所", 2110, 0, "縣道106");
    // nearest: equal distances in the order found
    point(at(8000, 8000), 5001, "甲泳池", 2100, 0, "中山路");
    point(at(8000, 8200), 5001, "乙泳池", 2100, 0, "中山路");
    point(at(8200, 8000), 5001, "丙泳池", 2100, 0, "中山路");
    // the landmarks whose pictures replace the point icon, in their order
    // (台北101購物中心 is above)
    const char* landmarks[12] = {"台北101購物中心", "國父紀念館",   "中正紀念堂",     "圓山大飯店",
                                 "國立故宮博物院",  "總統府",       "新光三越站前店", "京華城",
                                 "美麗華購物中心",  "中正公園",     "高雄85大樓",     "夢時代購物中心"};
    for (int i = 0; i < 12; ++i) {
        if (i > 0) point(at(11000 + 700 * i, 8000), 9001, landmarks[i], 2106, 0, "中山路");
        answers += "landmark " + std::to_string(i) + " " + landmarks[i] + "\n";
    }
    // areas
    m.areas.push_back(Area{0, {at(1000, 1000), at(2000, 1000), at(2000, 2000), at(1000, 2000)}, "", 0});
    m.areas.push_back(Area{2, {at(100, 9900), at(9900, 9900)}, "", 0});
    m.areas.push_back(Area{3, {at(100, 8000), at(5000, 8000), at(9000, 8100)}, "", 0});
    m.areas.push_back(Area{4, {at(100, 100), at(9900, 100), at(9900, 9900), at(100, 9900)}, "", 0});
    m.areas.push_back(Area{6, {at(2000, 7000), at(2500, 7000), at(2500, 7500)}, "大安森林公園", 0});
    m.areas.push_back(Area{6, {at(3000, 7000), at(3500, 7000), at(3500, 7500)}, "中正國小", 1});
    m.areas.push_back(Area{6, {at(4000, 7000), at(4500, 7000), at(4500, 7500)}, "里民活動中心", 0});
    m.areas.push_back(Area{6, {at(4600, 7000), at(4800, 7000), at(4800, 7200)}, "", 0});
    // cameras
    m.cameras = {Camera{"測速照相一", at(5500, 5000), 60}, Camera{"測速照相二", at(6500, 5000), 60},
                 Camera{"測速照相三", at(15000, 5100), 50}};
    // addresses
    AddressRoad road;
    road.district = "中正區";
    road.road = "中山路";
    for (int n : {1, 3, 5, 10, 14, 20})
        road.houses.push_back({0, 0, n, at(5000 + n * 10, 5010), at(5000 + n * 10, 5000)});
    for (int n : {2, 4, 7})
        road.houses.push_back({5, 0, n, at(6000 + n * 10, 5110), at(6000 + n * 10, 5100)});
    for (int n : {1, 3})
        road.houses.push_back({5, 2, n, at(6200 + n * 10, 5210), at(6200 + n * 10, 5200)});
    m.addresses["tpec"].push_back(road);
    AddressRoad r2 = road;
    r2.district = "板橋區";
    m.addresses["tpeh"].push_back(r2);
    AddressRoad r3 = road;
    r3.district = "新店區";
    r3.road = "中正路";
    m.addresses["tpeh"].push_back(r3);
    AddressRoad r4 = road;
    r4.district = "中和新區";  // fills all 8 bytes of the field
    m.addresses["tpeh"].push_back(r4);
    BuildTownRaster(m);
    answers = "# expected answers of the tiny set\n" + answers;
}

// The smallest grid that holds every position of the model. Opening a set
// walks its whole grid (per-cell tables, offsets, headers), so a fuzzer that
// opens the tiny set once per input spends most of it on the island's empty
// cells; in the fitted grid the same content opens several times faster.
void FitGrid(Model& m) {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    auto add = [&](Pt p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    for (const Road& r : m.roads)
        for (Pt p : r.pts) add(p);
    for (const Point& p : m.points) add(p.p);
    for (const Area& a : m.areas)
        for (Pt p : a.pts) add(p);
    for (const Town& t : m.towns) add(t.centre);
    for (const auto& g : m.freewayGroups)
        for (const Facility& f : g) add(f.p);
    for (const Camera& c : m.cameras) add(c.p);
    for (const BranchEntry& b : m.branches) add(b.at);
    for (const auto& county : m.addresses)
        for (const AddressRoad& r : county.second)
            for (const AddressRoad::House& h : r.houses) add(h.house), add(h.kerb);
    for (const Model::EmptyBlock& e : m.offsetEmptyBlocks) add(e.at);
    if (x0 > x1) return;
    auto cell = [](int v) { return v >= 0 ? v / 10000 : -((-v + 9999) / 10000); };
    m.minX = cell(x0), m.minY = cell(y0);
    m.cols = cell(x1) - m.minX + 1, m.rows = cell(y1) - m.minY + 1;
    BuildTownRaster(m);
}

}  // namespace

namespace {

// Reads a written set back through the map database and checks its road
// network; fails on any fault or when less than minShare of the travel
// states form one strongly connected whole (turn flags ignored).
int Check(const std::string& dir, double minShare) {
    std::string dev = std::filesystem::absolute(dir).lexically_normal().string();
    for (char& c : dev)
        if (c == '/') c = '\\';
    navmap::SetAppFolder(CString(ce::FromUtf8(dev)));
    CMapData map;
    if (!map.Open()) {
        std::fprintf(stderr, "mapmaker: cannot open the map data in %s\n", dir.c_str());
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    mapcheck::NetCheckReport r;
    mapcheck::CheckNetwork(map, r);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s", mapcheck::FormatReport(r).c_str());
    bool ok = r.Faults() == 0 && r.ShareFree() >= minShare;
    std::printf("network check of %s: %s (%.2f s)\n", dir.c_str(), ok ? "sound" : "FAULTY", s);
    return ok ? 0 : 1;
}

// Lists the CJK characters of a written set's names, in code order, as UTF-8
// (the recognition image maker's character list).
int NameCharList(const std::string& dir, const std::string& outPath) {
    mapcheck::NameChars chars;
    std::string error;
    if (!mapcheck::CollectNameChars(dir, chars, &error)) {
        std::fprintf(stderr, "mapmaker: %s\n", error.c_str());
        return 1;
    }
    std::string text = "# CJK characters of the names in the map data set " + dir + "\n";
    std::u16string line;
    for (const auto& [c, name] : chars.firstName) {
        line += c;
        if (line.size() == 64) text += ce::ToUtf8(line) + "\n", line.clear();
    }
    if (!line.empty()) text += ce::ToUtf8(line) + "\n";
    std::ofstream out(outPath, std::ios::binary);
    if (!(out << text) || !out.flush()) {
        std::fprintf(stderr, "mapmaker: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("mapmaker: %zu characters in %ld names of %s\n", chars.firstName.size(), chars.names, dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mapmaker tiny|fuzz|demo|large FOLDER [ANSWERS]\n"
                             "       mapmaker --check FOLDER [MIN_SHARE]\n"
                             "       mapmaker --name-chars FOLDER OUT_FILE\n");
        return 2;
    }
    if (std::string(argv[1]) == "--check") return Check(argv[2], argc > 3 ? std::atof(argv[3]) : 0.95);
    if (std::string(argv[1]) == "--name-chars") {
        if (argc < 4) {
            std::fprintf(stderr, "usage: mapmaker --name-chars FOLDER OUT_FILE\n");
            return 2;
        }
        return NameCharList(argv[2], argv[3]);
    }
    auto t0 = std::chrono::steady_clock::now();
    std::string mode = argv[1], dir = argv[2];
    ::mkdir(dir.c_str(), 0755);
    Builder b;
    std::string answers;
    if (mode == "tiny" || mode == "fuzz") {
        BuildTiny(b, answers);
        if (mode == "fuzz") FitGrid(b.m);
    } else if (mode == "demo" || mode == "large") {
        BuildIsland(b, mode == "large");
    } else {
        std::fprintf(stderr, "mapmaker: unknown set %s\n", mode.c_str());
        return 2;
    }
    WriteStats st;
    if (!WriteAll(b.m, dir, st, argc > 3 ? &answers : nullptr)) {
        std::fprintf(stderr, "mapmaker: cannot write into %s\n", dir.c_str());
        return 1;
    }
    WriteSettings(dir);
    if (argc > 3) WriteText(argv[3], answers);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("mapmaker %s: %zu links, %zu nodes, %zu points, %zu road names, %zu place names, %.2f s\n",
                mode.c_str(), st.links, st.nodes, st.points, st.roadNames, st.placeNames, s);
    return 0;
}
