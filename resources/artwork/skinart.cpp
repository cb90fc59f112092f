// skinart: draws every bitmap of Skinpack.dll from manifest.txt and writes
//   - one blob of device-independent bitmaps and a C++ index of it (name,
//     offset, size) that the library embeds and registers at load;
//   - the pictures of the device tree: "Loading.bmp" and the junction
//     pictures "BunkiData/<name>.mpq";
//   - with --dump DIR, every bitmap as a .bmp file, for looking at them;
//   - with --icon FILE, the navigation program's icon (32 x 32 and 16 x 16)
//     as an icon file, which the program embeds as its icon resource.
//
// The manifest is checked against the fixed set before anything is drawn:
// 706 names (451 of 4 bits, 241 of 8, 14 of 24), 82 pressed twins, each twin
// beside its base at the same size. A mismatch stops the build.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../navigation/dialogs/search/keyboard_layout.h"
#include "JunctionPictures.h"
#include "dib.h"
#include "draw.h"

namespace fs = std::filesystem;
using namespace skinart;

namespace {

struct Entry {
    std::string name, family, caption;
    int w = 0, h = 0, bpp = 0;
    std::string role;  // "-", "T", "D", "XT", "XD", "X"
    bool pressed() const { return role == "D" || role == "XD"; }
    bool extra() const { return !role.empty() && role[0] == 'X'; }
    std::string base() const { return pressed() ? name.substr(0, name.size() - 2) : name; }
};

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

std::vector<Entry> ReadManifest(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::vector<Entry> out;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        Entry e;
        if (!(ss >> e.name >> e.family >> e.w >> e.h >> e.bpp >> e.role))
            Fail(path + ":" + std::to_string(lineNo) + ": expected name family width height bits role");
        std::getline(ss >> std::ws, e.caption);
        out.push_back(e);
    }
    return out;
}

void CheckManifest(const std::vector<Entry>& all) {
    size_t core = 0, twins = 0, extraCount = 0, by4 = 0, by8 = 0, by24 = 0;
    std::map<std::string, const Entry*> byName;
    for (const Entry& e : all) {
        std::string upper = e.name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper != e.name) Fail("name not in upper case: " + e.name);
        if (!byName.emplace(e.name, &e).second) Fail("name listed twice: " + e.name);
        if (e.w <= 0 || e.h <= 0 || e.w > 480 || e.h > 234) Fail("bad size: " + e.name);
        static const std::set<std::string> roles{"-", "T", "D", "XT", "XD", "X"};
        if (!roles.count(e.role)) Fail("bad role: " + e.name);
        if (e.extra()) {
            ++extraCount;
            if (e.bpp != 8) Fail("extra name not of 8 bits: " + e.name);
            continue;
        }
        ++core;
        if (e.bpp == 4) ++by4;
        else if (e.bpp == 8) ++by8;
        else if (e.bpp == 24) ++by24;
        else Fail("bad depth: " + e.name);
        if (e.role == "D") ++twins;
    }
    for (const Entry& e : all) {
        if (e.pressed()) {
            auto it = byName.find(e.base());
            if (e.name.size() < 3 || e.name.compare(e.name.size() - 2, 2, "_D") != 0 || it == byName.end())
                Fail("pressed twin without its base: " + e.name);
            const Entry& b = *it->second;
            if (b.role != (e.role == "D" ? "T" : "XT") || b.w != e.w || b.h != e.h || b.bpp != e.bpp)
                Fail("twin differs from its base: " + e.name);
        } else if (e.role == "T" || e.role == "XT") {
            if (!byName.count(e.name + "_D")) Fail("missing pressed twin of " + e.name);
        }
    }
    auto expect = [](const char* what, size_t got, size_t want) {
        if (got != want)
            Fail(std::string("manifest: ") + what + " " + std::to_string(got) + ", expected " + std::to_string(want));
    };
    expect("names", core, 706);
    expect("4-bit names", by4, 451);
    expect("8-bit names", by8, 241);
    expect("24-bit names", by24, 14);
    expect("pressed twins", twins, 82);
    expect("extra names", extraCount, 10);
}

// ---- road shields ------------------------------------------------------

// "TOWN101_1" -> number "101", variant 1 (the 甲 road of 101).
void SplitShield(const std::string& name, const std::string& prefix, std::string& number, int& variant) {
    std::string rest = name.substr(prefix.size());
    auto us = rest.find('_');
    number = rest.substr(0, us);
    variant = us == std::string::npos ? 0 : std::stoi(rest.substr(us + 1));
}

const char* const kVariantSigns[] = {"", "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬"};

void ShieldNumber(cairo_t* cr, const std::string& number, int variant, double cx, double cy, double maxW,
                  uint32_t colour) {
    if (variant == 0) {
        double size = number.size() >= 3 ? 10.5 : number.size() == 2 ? 12.5 : 14;
        Text(cr, number, cx, cy + 0.5, size, colour, true, maxW);
    } else {
        Text(cr, number, cx, cy - 4, number.size() >= 3 ? 9.5 : 11, colour, true, maxW);
        Text(cr, kVariantSigns[variant], cx, cy + 6, 8.5, colour, true);
    }
}

void DrawFreewayShield(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    std::string number;
    int variant;
    SplitShield(e.name, "FREEWAY", number, variant);
    // A green badge with a white rim and a blossom crown, as the national
    // freeway signs show.
    auto badge = [&](double inset) {
        cairo_new_path(cr);
        cairo_move_to(cr, 12, 23.3 - inset);
        cairo_curve_to(cr, 5, 20, 1.2 + inset, 15, 1.2 + inset, 8);
        cairo_line_to(cr, 1.2 + inset, 4 + inset);
        cairo_curve_to(cr, 5, 4 + inset, 8, 2.5 + inset, 12, 0.8 + inset);
        cairo_curve_to(cr, 16, 2.5 + inset, 19, 4 + inset, 22.8 - inset, 4 + inset);
        cairo_line_to(cr, 22.8 - inset, 8);
        cairo_curve_to(cr, 22.8 - inset, 15, 19, 20, 12, 23.3 - inset);
        cairo_close_path(cr);
    };
    badge(0);
    SetColour(cr, 0xFFFFFF);
    cairo_fill(cr);
    badge(1.6);
    SetColour(cr, 0x007A3D);
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i) {
        double a = -M_PI / 2 + i * 2 * M_PI / 5;
        cairo_arc(cr, 12 + 1.7 * std::cos(a), 5.2 + 1.7 * std::sin(a), 1.1, 0, 2 * M_PI);
        SetColour(cr, 0xFFFFFF);
        cairo_fill(cr);
    }
    ShieldNumber(cr, number, variant, 12, 14.5, 18, 0xFFFFFF);
}

void DrawProvincialShield(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    std::string number;
    int variant;
    SplitShield(e.name, "COUNTRY", number, variant);
    // The provincial road sign: a white plum blossom of five petals, blue rim,
    // blue number.
    auto blossom = [&](double r, double petal) {
        cairo_new_path(cr);
        for (int i = 0; i < 5; ++i) {
            double a = -M_PI / 2 + i * 2 * M_PI / 5;
            cairo_new_sub_path(cr);
            cairo_arc(cr, 12 + r * std::cos(a), 12.5 + r * std::sin(a), petal, 0, 2 * M_PI);
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, 12, 12.5, r + 0.5, 0, 2 * M_PI);
    };
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    blossom(6.2, 5.6);
    SetColour(cr, 0x0B3D91);
    cairo_fill(cr);
    blossom(6.0, 4.4);
    SetColour(cr, 0xFFFFFF);
    cairo_fill(cr);
    ShieldNumber(cr, number, variant, 12, 12.5, 17, 0x0B3D91);
}

void DrawCountyShield(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    std::string number;
    int variant;
    SplitShield(e.name, "TOWN", number, variant);
    // The county road sign: a white plate with a black rim and black number.
    RoundRect(cr, 0.5, 2.5, 23, 19, 4);
    SetColour(cr, 0x202020);
    cairo_fill(cr);
    RoundRect(cr, 2, 4, 20, 16, 2.5);
    SetColour(cr, 0xFFFFFF);
    cairo_fill(cr);
    ShieldNumber(cr, number, variant, 12, 12, 19, 0x101010);
}

// ---- point-of-interest icons -------------------------------------------

struct PoiGroup {
    char letter;
    uint32_t colour;
    int shape;  // 0 circle, 1 rounded square, 2 diamond, 3 shield
    const char* signs;  // one sign per code, in code order
};

// The group letters follow the point groups of the map data: government,
// aid, bank, school, entertainment, restaurant, traffic, place name, other.
const PoiGroup kPoiGroups[] = {
    {'G', 0x1F5FBF, 1, "府市鄉區警消郵稅戶法監館會局處署所隊"},
    {'M', 0xD02020, 0, "醫院診藥牙眼婦兒中骨護救血檢療健衛復產耳皮精心腸胃肝腎肺康養安援急疫殯葬獸寵托老殘福針"},
    {'B', 0xC08A00, 1, "銀郵農信"},
    {'E', 0x2E8B3A, 3, "大專高國小幼補"},
    {'R', 0x8A3FB8, 0, "影歌球泳館園遊樂劇廟寺教泉山海湖景塔城街市夜舞網棋釣營馬露博美書藝動花溫"},
    {'F', 0xE06A00, 0, "餐麵飯茶啡酒燒鍋素粥包餃甜冰排壽披漢炸烤滷湯鴨雞魚蝦蟹牛羊豬速便早點飲果糕粉食餅"},
    {'T', 0x23408F, 2, "站車機港停油收休交道橋隧捷鐵巴計租修洗監測渡纜碼航客貨轉匝服路口險"},
    {'P', 0x7A5230, 1, "村里山河湖島溪嶺坑埔寮厝社莊崙潭港灣岬嶼"},
    {'O', 0x606870, 1, "其他"},
};

std::vector<std::string> SplitUtf8(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = (s[i] & 0x80) == 0 ? 1 : (s[i] & 0xE0) == 0xC0 ? 2 : (s[i] & 0xF0) == 0xE0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

void DrawPoi(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    const PoiGroup* g = nullptr;
    for (const PoiGroup& pg : kPoiGroups)
        if (pg.letter == e.name[0]) g = &pg;
    if (!g) Fail("unknown point group: " + e.name);
    int code = std::stoi(e.name.substr(1));
    std::vector<std::string> signs = SplitUtf8(g->signs);
    if (code >= int(signs.size())) Fail("no sign for point icon " + e.name);
    double w = c.w(), h = c.h(), s = std::min(w, h), cx = w / 2, cy = h / 2;
    switch (g->shape) {
    case 0:
        cairo_arc(cr, cx, cy, s / 2 - 0.3, 0, 2 * M_PI);
        break;
    case 1:
        RoundRect(cr, (w - s) / 2 + 0.3, (h - s) / 2 + 0.3, s - 0.6, s - 0.6, 3);
        break;
    case 2:
        cairo_move_to(cr, cx, cy - s / 2);
        cairo_line_to(cr, cx + s / 2, cy);
        cairo_line_to(cr, cx, cy + s / 2);
        cairo_line_to(cr, cx - s / 2, cy);
        cairo_close_path(cr);
        break;
    default:
        cairo_move_to(cr, cx - s / 2 + 0.3, cy - s / 2 + 0.3);
        cairo_line_to(cr, cx + s / 2 - 0.3, cy - s / 2 + 0.3);
        cairo_line_to(cr, cx + s / 2 - 0.3, cy + 1);
        cairo_curve_to(cr, cx + s / 2 - 1, cy + 5, cx + 2, cy + s / 2, cx, cy + s / 2);
        cairo_curve_to(cr, cx - 2, cy + s / 2, cx - s / 2 + 1, cy + 5, cx - s / 2 + 0.3, cy + 1);
        cairo_close_path(cr);
    }
    SetColour(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke_preserve(cr);
    SetColour(cr, g->colour);
    cairo_fill(cr);
    Text(cr, signs[size_t(code)], cx, cy, g->shape == 2 ? 9 : 11, 0xFFFFFF, true, s - 3);
    // Tall variants (R12, R14) carry a pin foot below the icon.
    if (h > w) {
        cairo_move_to(cr, cx - 3, cy + s / 2 - 1);
        cairo_line_to(cr, cx + 3, cy + s / 2 - 1);
        cairo_line_to(cr, cx, h);
        cairo_close_path(cr);
        SetColour(cr, g->colour);
        cairo_fill(cr);
    }
}

void DrawSelfGroup(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    int n = std::stoi(e.name.substr(9));
    static const uint32_t colours[10] = {0xE53935, 0xF57C00, 0xC9A800, 0x43A047, 0x00B8D4,
                                         0x1E88E5, 0x5E35B1, 0xD81B60, 0x6D4C41, 0x546E7A};
    // A heart-shaped badge of the group's colour with the group number.
    cairo_move_to(cr, 8, 15.5);
    cairo_curve_to(cr, 2, 11, 0.3, 8, 0.3, 5);
    cairo_arc(cr, 4.3, 4.6, 4, M_PI, 1.85 * M_PI);
    cairo_curve_to(cr, 6.8, 1.2, 7.6, 2, 8, 3);
    cairo_curve_to(cr, 8.4, 2, 9.2, 1.2, 11.7, 1.3);
    cairo_arc(cr, 11.7, 4.6, 4, 1.15 * M_PI, 2 * M_PI);
    cairo_curve_to(cr, 15.7, 8, 14, 11, 8, 15.5);
    cairo_close_path(cr);
    SetColour(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 1);
    cairo_stroke_preserve(cr);
    SetColour(cr, colours[n - 1]);
    cairo_fill(cr);
    Text(cr, std::to_string(n), 8, 7.5, n == 10 ? 7.5 : 9.5, 0xFFFFFF, true);
}

// ---- cars, arrows, signs ----------------------------------------------

const uint32_t kCarColours[5] = {0xF4F4F4, 0xFFC81E, 0xE02A2A, 0x2A6BE0, 0x2FA84F};

void DrawCar2D(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    uint32_t body = kCarColours[e.name.back() - '0'];
    // A car seen from above, nose up, with a dark rim so it stands out on any map.
    RoundRect(cr, 3, 2, 23, 36, 8);
    SetColour(cr, 0x101010);
    cairo_fill(cr);
    RoundRect(cr, 4.5, 3.5, 20, 33, 7);
    VerticalGradient(cr, 3, 37, Mix(body, 0xFFFFFF, 0.3), Mix(body, 0x000000, 0.25));
    cairo_fill(cr);
    SetColour(cr, 0x1C2A3A);
    cairo_move_to(cr, 7, 14);
    cairo_curve_to(cr, 10, 11, 19, 11, 22, 14);
    cairo_line_to(cr, 21, 19);
    cairo_line_to(cr, 8, 19);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, 8.5, 29, 12, 4);
    cairo_fill(cr);
    SetColour(cr, 0xFFF6B0);
    cairo_arc(cr, 8.5, 5.5, 1.6, 0, 2 * M_PI);
    cairo_arc(cr, 20.5, 5.5, 1.6, 0, 2 * M_PI);
    cairo_fill(cr);
}

void DrawCar3D(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    uint32_t body = kCarColours[e.name.back() - '0'];
    // The car from behind and above, as the bird view shows it.
    cairo_move_to(cr, 9, 4);
    cairo_line_to(cr, 26, 4);
    cairo_line_to(cr, 32, 20);
    cairo_line_to(cr, 33, 33);
    cairo_line_to(cr, 2, 33);
    cairo_line_to(cr, 3, 20);
    cairo_close_path(cr);
    SetColour(cr, 0x101010);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, 4, 33, Mix(body, 0xFFFFFF, 0.3), Mix(body, 0x000000, 0.3));
    cairo_fill(cr);
    SetColour(cr, 0x1C2A3A);
    cairo_move_to(cr, 10.5, 7);
    cairo_line_to(cr, 24.5, 7);
    cairo_line_to(cr, 28, 17);
    cairo_line_to(cr, 7, 17);
    cairo_close_path(cr);
    cairo_fill(cr);
    SetColour(cr, 0xE01010);
    cairo_rectangle(cr, 4, 22, 6, 4);
    cairo_rectangle(cr, 25, 22, 6, 4);
    cairo_fill(cr);
    SetColour(cr, 0x101010);
    cairo_rectangle(cr, 4, 33, 7, 4);
    cairo_rectangle(cr, 24, 33, 7, 4);
    cairo_fill(cr);
}

void TurnArrow(cairo_t* cr, double cx, double cy, double scale, double angle, uint32_t fill, uint32_t rim) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, -14);
    cairo_line_to(cr, 11, -2);
    cairo_line_to(cr, 4.5, -2);
    cairo_line_to(cr, 4.5, 14);
    cairo_line_to(cr, -4.5, 14);
    cairo_line_to(cr, -4.5, -2);
    cairo_line_to(cr, -11, -2);
    cairo_close_path(cr);
    cairo_restore(cr);
    SetColour(cr, rim);
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    SetColour(cr, fill);
    cairo_fill(cr);
}

void DrawArrow(Canvas& c, const Entry& e) {
    static const std::map<std::string, double> angle{
        {"IDB_UP", 0},           {"IDB_UPRIGHT", 45},   {"IDB_RIGHT", 90},  {"IDB_DOWNRIGHT", 135},
        {"IDB_DOWN", 180},       {"IDB_DOWNLEFT", 225}, {"IDB_LEFT", 270},  {"IDB_UPLEFT", 315}};
    TurnArrow(c.cr(), 16, 16, 1.0, angle.at(e.name) * M_PI / 180, 0xFFFFFF, 0x0A3A7A);
}

void SpeedSign(cairo_t* cr, double cx, double cy, double r, const std::string& number) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    SetColour(cr, 0xD81E1E);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r * 0.74, 0, 2 * M_PI);
    SetColour(cr, 0xFFFFFF);
    cairo_fill(cr);
    double size = number.size() >= 3 ? r * 0.78 : r * 0.95;
    Text(cr, number, cx, cy, size, 0x101010, true, r * 1.35);
}

void DrawRoadSpeed(Canvas& c, const Entry& e) {
    std::string n = e.name.substr(e.name.rfind('_') + 1);
    SpeedSign(c.cr(), 17, 17.5, 16.5, n);
}

void DrawSpeedSign(Canvas& c, const Entry& e) { SpeedSign(c.cr(), 20, 20, 19.5, e.name.substr(6)); }

void DrawSpeedMark(Canvas& c, const Entry&) {
    cairo_t* cr = c.cr();
    cairo_arc(cr, 16, 16, 15.5, 0, 2 * M_PI);
    SetColour(cr, 0xD81E1E);
    cairo_fill(cr);
    cairo_arc(cr, 16, 16, 11.5, 0, 2 * M_PI);
    SetColour(cr, 0xFFFFFF);
    cairo_fill(cr);
    Text(cr, "限速", 16, 16, 9.5, 0x101010, true);
}

void DrawCenter(Canvas& c, const Entry&) {
    cairo_t* cr = c.cr();
    for (int pass = 0; pass < 2; ++pass) {
        SetColour(cr, pass ? 0xE02020 : 0xFFFFFF);
        cairo_set_line_width(cr, pass ? 1.6 : 3.6);
        cairo_arc(cr, 12, 12, 7, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 12, 1);
        cairo_line_to(cr, 12, 8);
        cairo_move_to(cr, 12, 16);
        cairo_line_to(cr, 12, 23);
        cairo_move_to(cr, 1, 12);
        cairo_line_to(cr, 8, 12);
        cairo_move_to(cr, 16, 12);
        cairo_line_to(cr, 23, 12);
        cairo_stroke(cr);
    }
}

void DrawDest(Canvas& c, const Entry&) {
    cairo_t* cr = c.cr();
    // A chequered flag on a pole, its foot at the bottom left where the place is.
    SetColour(cr, 0x202020);
    cairo_rectangle(cr, 4, 2, 3, 29);
    cairo_fill(cr);
    cairo_rectangle(cr, 6.5, 2.5, 22, 15);
    SetColour(cr, 0x202020);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke_preserve(cr);
    SetColour(cr, 0xFFFFFF);
    cairo_fill(cr);
    SetColour(cr, 0xD01818);
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 4; ++q)
            if ((r + q) % 2 == 0) cairo_rectangle(cr, 7 + q * 5.4, 3 + r * 4.8, 5.4, 4.8);
    cairo_fill(cr);
    cairo_arc(cr, 5.5, 30, 2.5, 0, 2 * M_PI);
    SetColour(cr, 0xD01818);
    cairo_fill(cr);
}

void DrawMapIcon(Canvas& c, const Entry& e) {
    if (e.name == "MAP_ELAPSEDDEST") Pictogram(c.cr(), "flag", 8, 8, 16, 0xFFD040);
    else Pictogram(c.cr(), "clock", 8, 8, 16, 0xFFFFFF);
}

// ---- landmarks -----------------------------------------------------------

// Silhouettes of the twelve famous places, drawn on a 0..1 square and stretched
// to each size step.
void DrawLandmark(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    int kind = std::stoi(e.name.substr(2, e.name.find('_') - 2));
    double W = c.w(), H = c.h();
    auto X = [&](double u) { return u * W; };
    auto Y = [&](double v) { return v * H; };
    uint32_t wall = 0xE8E2D0, roof = 0x2F5FA8, dark = 0x303030, glass = 0x6FA7C8;
    cairo_set_line_width(cr, std::max(1.0, W / 40));
    auto poly = [&](std::initializer_list<std::pair<double, double>> pts, uint32_t fill) {
        bool first = true;
        for (auto [u, v] : pts) {
            if (first) cairo_move_to(cr, X(u), Y(v));
            else cairo_line_to(cr, X(u), Y(v));
            first = false;
        }
        cairo_close_path(cr);
        SetColour(cr, fill);
        cairo_fill_preserve(cr);
        SetColour(cr, dark);
        cairo_stroke(cr);
    };
    switch (kind) {
    case 0:  // the stacked tower of eight sections
        for (int i = 0; i < 8; ++i) {
            double v0 = 0.12 + i * 0.095;
            poly({{0.2, v0 + 0.095}, {0.8, v0 + 0.095}, {0.95, v0}, {0.05, v0}}, glass);
        }
        poly({{0.15, 1.0}, {0.85, 1.0}, {0.8, 0.88}, {0.2, 0.88}}, glass);
        poly({{0.45, 0.12}, {0.55, 0.12}, {0.5, 0.0}}, dark);
        break;
    case 1:  // memorial hall: a wide hall with an upswept roof
    case 5:  // presidential office: wide front with a central tower
    case 7:  // mall with a sphere
        if (kind == 5) {
            poly({{0.0, 1.0}, {1.0, 1.0}, {1.0, 0.5}, {0.0, 0.5}}, 0xB5533A);
            poly({{0.4, 0.5}, {0.6, 0.5}, {0.6, 0.1}, {0.5, 0.0}, {0.4, 0.1}}, 0xB5533A);
        } else if (kind == 7) {
            poly({{0.0, 1.0}, {1.0, 1.0}, {1.0, 0.45}, {0.0, 0.45}}, 0xC8C8D0);
            cairo_arc(cr, X(0.5), Y(0.45), std::min(W, H) * 0.35, 0, 2 * M_PI);
            SetColour(cr, glass);
            cairo_fill_preserve(cr);
            SetColour(cr, dark);
            cairo_stroke(cr);
        } else {
            poly({{0.1, 1.0}, {0.9, 1.0}, {0.9, 0.45}, {0.1, 0.45}}, wall);
            poly({{0.0, 0.5}, {1.0, 0.5}, {0.85, 0.3}, {0.5, 0.05}, {0.15, 0.3}}, 0xD6A020);
        }
        break;
    case 2:  // memorial hall: white hall under a blue pyramid roof
        poly({{0.0, 1.0}, {1.0, 1.0}, {0.9, 0.85}, {0.1, 0.85}}, wall);
        poly({{0.15, 0.85}, {0.85, 0.85}, {0.85, 0.45}, {0.15, 0.45}}, wall);
        poly({{0.05, 0.48}, {0.95, 0.48}, {0.5, 0.0}}, roof);
        break;
    case 3:  // grand hotel: red columns under a double golden roof
        poly({{0.1, 1.0}, {0.9, 1.0}, {0.9, 0.5}, {0.1, 0.5}}, 0xC0302A);
        poly({{0.0, 0.52}, {1.0, 0.52}, {0.85, 0.35}, {0.15, 0.35}}, 0xD6A020);
        poly({{0.2, 0.35}, {0.8, 0.35}, {0.65, 0.1}, {0.35, 0.1}}, 0xD6A020);
        break;
    case 4:  // palace museum: long hall with a green-tiled roof
        poly({{0.05, 1.0}, {0.95, 1.0}, {0.95, 0.5}, {0.05, 0.5}}, wall);
        poly({{0.0, 0.52}, {1.0, 0.52}, {0.85, 0.2}, {0.15, 0.2}}, 0x2E8B57);
        break;
    case 6:  // station-front tower
    case 10:  // the tall harbour tower
        poly({{0.1, 1.0}, {0.9, 1.0}, {0.9, 0.1}, {0.1, 0.1}}, glass);
        poly({{0.3, 0.1}, {0.7, 0.1}, {0.5, 0.0}}, dark);
        for (double v = 0.2; v < 0.95; v += 0.12) {
            cairo_move_to(cr, X(0.15), Y(v));
            cairo_line_to(cr, X(0.85), Y(v));
        }
        SetColour(cr, 0xFFFFFF, 0.7);
        cairo_stroke(cr);
        break;
    case 8: {  // the mall with the big wheel
        double r = std::min(W, H) * 0.42;
        cairo_arc(cr, W / 2, H * 0.45, r, 0, 2 * M_PI);
        SetColour(cr, 0xE02A2A);
        cairo_set_line_width(cr, std::max(1.5, W / 20));
        cairo_stroke(cr);
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            cairo_move_to(cr, W / 2, H * 0.45);
            cairo_line_to(cr, W / 2 + r * std::cos(a), H * 0.45 + r * std::sin(a));
        }
        cairo_set_line_width(cr, std::max(1.0, W / 60));
        cairo_stroke(cr);
        poly({{0.3, 1.0}, {0.7, 1.0}, {0.5, 0.45}}, 0x808080);
        break;
    }
    case 9:  // park monument: a slim obelisk on a plinth
        poly({{0.0, 1.0}, {1.0, 1.0}, {1.0, 0.9}, {0.0, 0.9}}, 0x8A8A8A);
        poly({{0.3, 0.9}, {0.7, 0.9}, {0.6, 0.1}, {0.5, 0.0}, {0.4, 0.1}}, wall);
        break;
    default:
        Fail("unknown landmark " + e.name);
    }
}

// ---- panels, bars, skies, screens ------------------------------------

void Panel(cairo_t* cr, double w, double h, uint32_t top, uint32_t bottom, double radius) {
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    VerticalGradient(cr, 0, h, top, bottom);
    cairo_fill_preserve(cr);
    SetColour(cr, 0x9FB8D8);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void DrawBar(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    double w = c.w(), h = c.h();
    if (e.name == "MAP_RIGHT") {
        Panel(cr, w, h, 0x24406E, 0x0E1C36, 0);
        for (int i = 1; i < 4; ++i) {
            SetColour(cr, 0x6F8FBF, 0.7);
            cairo_rectangle(cr, 6, i * 50 - 1, w - 12, 1);
            cairo_fill(cr);
        }
        return;
    }
    cairo_rectangle(cr, 0, 0, w, h);
    bool top = e.name == "MAP_BAR_TOP";
    VerticalGradient(cr, 0, h, top ? 0x2A4C80 : 0x10203C, top ? 0x0E1C36 : 0x2A4C80);
    cairo_fill(cr);
    SetColour(cr, 0x9FB8D8);
    cairo_rectangle(cr, 0, top ? h - 1 : 0, w, 1);
    cairo_fill(cr);
}

void DrawBlock(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    Panel(cr, c.w(), c.h(), e.name == "MAP_GPS_BLOCK" ? 0x1E5A46 : 0x24406E, 0x0E1C36, 6);
}

void DrawMapButton(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    double w = c.w(), h = c.h();
    ButtonFace(cr, 0, 0, w, h, std::min(w, h) / 2 - 2, false, 0x2A5C9A);
    double s = std::min(w, h);
    if (e.name == "MAP_ZOOMIN" || e.name == "MAP_ZOOMOUT") {
        SetColour(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 5);
        cairo_move_to(cr, w / 2 - s * 0.25, h / 2);
        cairo_line_to(cr, w / 2 + s * 0.25, h / 2);
        if (e.name == "MAP_ZOOMIN") {
            cairo_move_to(cr, w / 2, h / 2 - s * 0.25);
            cairo_line_to(cr, w / 2, h / 2 + s * 0.25);
        }
        cairo_stroke(cr);
    } else if (e.name == "IDB_CAR_LOCATE") {
        Pictogram(cr, "touch", w / 2, h / 2, s * 0.75, 0xFFFFFF);
    } else {
        // Show the panel: the arrow points into the screen; hide: out of it.
        bool show = e.name == "MAP_SHOW_RBAR";
        Pictogram(cr, show ? "left" : "right", w / 2 - 4, h / 2, s * 0.45, 0xFFFFFF);
        Pictogram(cr, show ? "left" : "right", w / 2 + 5, h / 2, s * 0.45, 0xFFFFFF);
    }
}

void DrawFreewayPanel(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    bool down = e.name == "FREEWAY_DOWN";
    RoundRect(cr, 0.5, 0.5, c.w() - 1, c.h() - 1, 5);
    SetColour(cr, down ? 0x0E6B3A : 0x0A7A40);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    if (down) {
        SetColour(cr, 0xFFFFFF, 0.6);
        cairo_rectangle(cr, 6, 2, c.w() - 12, 1);
        cairo_fill(cr);
    }
}

void DrawFreewayDir(Canvas& c, const Entry&) {
    cairo_t* cr = c.cr();
    RoundRect(cr, 0.5, 0.5, 49, 19, 4);
    SetColour(cr, 0x0A7A40);
    cairo_fill(cr);
    Text(cr, "往", 13, 10, 13, 0xFFFFFF);
    Pictogram(cr, "down", 35, 10, 16, 0xFFFFFF);
}

void DrawSky(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    double w = c.w(), h = c.h();
    bool night = e.name.find("NIGHT") != std::string::npos;
    bool block = e.name.find("BLOCK") != std::string::npos;
    cairo_rectangle(cr, 0, 0, w, h);
    VerticalGradient(cr, 0, h, night ? 0x07102A : 0x3C8FE0, night ? 0x26386A : 0xCFE8FA);
    cairo_fill(cr);
    unsigned seed = e.name.size() * 7919u;
    auto rnd = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    if (night) {
        for (int i = 0; i < int(w / 12); ++i) {
            SetColour(cr, 0xFFFFFF, 0.55 + (rnd() % 40) / 100.0);
            cairo_arc(cr, rnd() % int(w), rnd() % int(h * 0.7), 0.6 + (rnd() % 6) / 10.0, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    } else {
        for (int i = 0; i < int(w / 80); ++i) {
            double x = rnd() % int(w), y = 5 + rnd() % int(h * 0.4);
            SetColour(cr, 0xFFFFFF, 0.8);
            for (int k = 0; k < 3; ++k) {
                cairo_arc(cr, x + k * 9, y + (k == 1 ? -3 : 0), 6 + (k == 1 ? 2 : 0), 0, 2 * M_PI);
                cairo_fill(cr);
            }
        }
    }
    if (block) {
        // Far hills along the horizon, where the bird view's ground begins.
        cairo_move_to(cr, 0, h);
        for (double x = 0; x <= w; x += 8) cairo_line_to(cr, x, h - 8 - 6 * std::sin(x / 37.0) - 4 * std::sin(x / 13.0 + 1));
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        SetColour(cr, night ? 0x141E38 : 0x5E8F6A);
        cairo_fill(cr);
    }
}

void Background(cairo_t* cr, double w, double h, uint32_t top, uint32_t bottom) {
    cairo_rectangle(cr, 0, 0, w, h);
    VerticalGradient(cr, 0, h, top, bottom);
    cairo_fill(cr);
    SetColour(cr, 0xFFFFFF, 0.04);
    cairo_set_line_width(cr, 1);
    for (double x = -h; x < w; x += 16) {
        cairo_move_to(cr, x, h);
        cairo_line_to(cr, x + h, 0);
    }
    cairo_stroke(cr);
}

void DrawScreen(Canvas& c, const Entry& e) {
    if (e.name == "IDB_BACKGROUND") Background(c.cr(), c.w(), c.h(), 0x1B3A66, 0x08142A);
    else Background(c.cr(), c.w(), c.h(), 0x16485A, 0x061A24);
}

void SoftKey(cairo_t* cr, const softkbd::KeyRect& r, uint32_t top, uint32_t bottom, uint32_t rim) {
    RoundRect(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1, 4);
    VerticalGradient(cr, r.top, r.bottom, top, bottom);
    cairo_fill_preserve(cr);
    SetColour(cr, rim);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Box(cairo_t* cr, const softkbd::KeyRect& r) {
    RoundRect(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1, 3);
    SetColour(cr, 0xFAFAF2);
    cairo_fill_preserve(cr);
    SetColour(cr, 0x5A7090);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void DrawKeyboard(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    Background(cr, c.w(), c.h(), 0x1B3A66, 0x08142A);
    // The screen writes the label, the composition and the candidates in
    // black, so their places are light; the edit box sits right of the label.
    Box(cr, softkbd::kLabelRect);
    Box(cr, softkbd::KeyRect{125, 6, 467, 36});
    const uint32_t keyTop = 0xFFFFFF, keyBottom = 0xC9D3E0, keyRim = 0x2A3A55;
    const uint32_t fnTop = 0x5C8FD0, fnBottom = 0x23508F;
    if (e.name == "IDB_PHONETIC") {
        const auto& keys = softkbd::kZhuyinKeys;
        Box(cr, softkbd::kCompositionRect);
        for (int k = 0; k < 41; ++k) {
            // Initials, medials, finals and tones in slightly different tints,
            // so the four groups can be told apart at a glance.
            uint32_t bottom = k < 21 ? keyBottom : k < 24 ? 0xC8E0C8 : k < 37 ? 0xE6D8BC : 0xE8C8C8;
            SoftKey(cr, keys[size_t(k)], keyTop, bottom, keyRim);
            const auto& r = keys[size_t(k)];
            char16_t s[2] = {softkbd::kZhuyinSigns[k], 0};
            Text(cr, Utf8(s), (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, k >= 37 ? 24 : 19, 0x101828, true);
        }
        for (int k = 0; k < 6; ++k) {
            const auto& r = keys[size_t(41 + k)];
            SoftKey(cr, r, fnTop, fnBottom, 0xBFD4F0);
            Text(cr, Utf8(softkbd::kZhuyinFunctionFaces[k]), (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 15,
                 0xFFFFFF, true, r.right - r.left - 8);
        }
        for (int k = 47; k <= 48; ++k) {
            const auto& r = keys[size_t(k)];
            SoftKey(cr, r, fnTop, fnBottom, 0xBFD4F0);
            Pictogram(cr, k == 47 ? "left" : "right", (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 16, 0xFFFFFF);
        }
        for (int k = 49; k < 55; ++k) Box(cr, keys[size_t(k)]);
    } else {
        const auto& keys = softkbd::kEnglishKeys;
        for (int k = 0; k < 43; ++k) {
            SoftKey(cr, keys[size_t(k)], keyTop, k < 10 ? 0xC8E0C8 : keyBottom, keyRim);
            const auto& r = keys[size_t(k)];
            char16_t s[2] = {softkbd::kEnglishChars[k], 0};
            Text(cr, Utf8(s), (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 18, 0x101828, true);
        }
        for (int k = 0; k < 6; ++k) {
            const auto& r = keys[size_t(43 + k)];
            SoftKey(cr, r, fnTop, fnBottom, 0xBFD4F0);
            Text(cr, Utf8(softkbd::kEnglishFunctionFaces[k]), (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, 15,
                 0xFFFFFF, true, r.right - r.left - 8);
        }
    }
}

void DrawBox(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    double w = c.w(), h = c.h();
    if (e.name == "IDB_VOLUMN_SINGLE") {
        // One step of the volume scale.
        RoundRect(cr, 4, 4, w - 8, h - 8, 4);
        VerticalGradient(cr, 4, h - 4, 0x8FE07A, 0x2E9E2A);
        cairo_fill_preserve(cr);
        SetColour(cr, 0x0F4A10);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        return;
    }
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 10);
    VerticalGradient(cr, 0, h, 0x2F5A94, 0x0F2446);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xC8D8F0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    RoundRect(cr, 5, 5, w - 10, h - 10, 7);
    SetColour(cr, 0xFFFFFF, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (e.name == "IDB_VOLUMN_BACKGROUND") {
        Pictogram(cr, "speaker", 36, 36, 36, 0xFFFFFF);
        Text(cr, "音量", 100, 36, 22, 0xFFFFFF);
    }
}

// ---- buttons -------------------------------------------------------------

std::string PictogramOf(const std::string& base) {
    static const std::map<std::string, std::string> table{
        {"IDB_MENU_DEST", "flag"},          {"IDB_MENU_HOME", "house"},         {"IDB_MENU_PATHCONFIG", "route"},
        {"IDB_MENU_PATHSIMULATE", "play"},  {"IDB_MENU_SETTING", "gear"},       {"IDB_MENU_STATELLITE", "satellite"},
        {"IDI_MENU_APPEXIT", "exit"},       {"IDI_MENU_BACKTOMAP", "map"},      {"IDI_MENU_VERSIONINFO", "info"},
        {"IDB_NAVI_ADDRESS", "house"},      {"IDB_NAVI_COOR", "grid"},          {"IDB_NAVI_CROSSROAD", "cross"},
        {"IDB_NAVI_HISTORYPOI", "clock"},   {"IDB_NAVI_KEYWORD", "keyboard"},   {"IDB_NAVI_NEARPLACE", "pin"},
        {"IDB_NAVI_PHONE", "phone"},        {"IDB_NAVI_ROADPLACE", "search"},   {"IDB_NAVI_SELFPOINT", "star"},
        {"IDB_NAVI_EBOOK", "book"},         {"IDB_PATH_CANCLE", "x"},           {"IDB_PATH_CHANGE", "route"},
        {"IDB_PATH_MIDWAYPOI", "pin"},      {"IDB_PATH_VIEW", "map"},           {"IDB_DAYNIGHT_AUTO", "sunmoon"},
        {"IDB_DAYNIGHT_DAY", "sun"},        {"IDB_DAYNIGHT_NIGHT", "moon"},     {"IDB_SET_CARCOLOR", "car"},
        {"IDB_SET_DAYNIGHT", "sunmoon"},    {"IDB_SET_SYSTEM", "gear"},         {"IDB_SET_VOLUMN", "speaker"},
        {"IDB_SET_ADJMONITOR", "screen"},   {"IDB_SET_ADJTOUCH", "touch"},      {"IDB_SET_BIRDVIEW", "view3d"},
        {"IDB_SET_VERSIONINFO", "info"},    {"IDB_BIRDVIEW_2D", "view2d"},      {"IDB_BIRDVIEW_3D", "view3d"},
        {"IDB_CLASS_ALLPLACE", "search"},   {"IDB_CLASS_STREET", "cross"},      {"IDB_CLASS_TOPONYM", "pin"},
        {"IDB_METHOD_SHORTDIST", "star"},   {"IDB_METHOD_HIGHWAY", "route"},    {"IDB_METHOD_SHORTTIME", "cross"},
        {"IDB_METHOD_NOHIGHWAY", "x"},      {"IDB_METHOD_HIGHBUILT", "view3d"}, {"POP_CLOSE", "x"},
        {"POP_NAVI", "flag"},               {"POP_SETHOME", "house"},           {"POP_ADDFAVORITE", "star"},
        {"POP_EDITFAVORITE", "star"},       {"POP_NEARPLACE", "pin"},           {"POP_STARTPOINT", "play"},
        {"IDB_BTN_PAGE_2_BACK", "back"},    {"IDB_BTN_PAGE_4_BACK", "back"},    {"IDB_BTN_PAGE_2_MAP", "map"},
        {"IDB_BTN_PAGE_4_MAP", "map"},      {"IDB_BTN_PAGE_4_UP", "up"},        {"IDB_BTN_PAGE_4_DOWN", "down"},
    };
    auto it = table.find(base);
    return it == table.end() ? std::string() : it->second;
}

// A button with its caption in the picture; the icon (if any) on the left.
void CaptionButton(Canvas& c, const Entry& e, double radius, double captionSize, double iconSize) {
    cairo_t* cr = c.cr();
    const bool pressed = e.pressed();
    const double w = c.w(), h = c.h(), shift = pressed ? 1 : 0;
    std::string base = e.base();
    uint32_t tint = 0x1E4F8F;
    uint32_t swatch = 0;
    bool hasSwatch = false;
    // Car colour and map colour scheme choices show the colour itself.
    static const std::map<std::string, uint32_t> swatches{
        {"IDB_CAR_DEFAULT", kCarColours[0]}, {"IDB_CAR_YELLOW", kCarColours[1]}, {"IDB_CAR_RED", kCarColours[2]},
        {"IDB_CAR_BLUE", kCarColours[3]},    {"IDB_CAR_GREEN", kCarColours[4]},  {"IDB_STYLELAYER_YELLOW", 0xF5E6A0},
        {"IDB_STYLELAYER_BLUE", 0x96C8FA},   {"IDB_STYLELAYER_GREEN", 0xC8FF96}, {"IDB_STYLELAYER_PURPLE", 0xD7AAF0}};
    if (auto it = swatches.find(base); it != swatches.end()) swatch = it->second, hasSwatch = true;
    if (base.rfind("IDB_MENU_", 0) == 0 || base.rfind("IDI_MENU_", 0) == 0) tint = 0x245A9E;
    if (base == "IDI_MENU_APPEXIT" || base == "IDB_BTN_CANCEL" || base == "IDB_PATH_CANCLE") tint = 0x8A2A2A;
    if (base == "IDB_BTN_CONFIRM" || base == "POP_NAVI") tint = 0x1F7A3A;
    ButtonFace(cr, 0, 0, w, h, radius, pressed, tint);
    const uint32_t ink = CaptionColour(pressed);
    std::string icon = PictogramOf(base);
    double textLeft = 6, textRight = w - 6;
    if (hasSwatch) {
        double s = std::min(iconSize, h - 14);
        double x = 10 + shift, y = (h - s) / 2 + shift;
        if (base.rfind("IDB_CAR_", 0) == 0) {
            cairo_save(cr);
            cairo_translate(cr, x + s / 2 - 14.5 * s / 40, y);
            cairo_scale(cr, s / 40, s / 40);
            Canvas car(29, 40);
            Entry ce;
            ce.name = "IDB_CAR_2D_" + std::to_string(std::distance(
                          std::begin(kCarColours), std::find(std::begin(kCarColours), std::end(kCarColours), swatch)));
            DrawCar2D(car, ce);
            cairo_surface_t* s2 = cairo_get_target(car.cr());
            cairo_surface_flush(s2);
            cairo_set_source_surface(cr, s2, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            RoundRect(cr, x, y, s, s, 4);
            SetColour(cr, swatch);
            cairo_fill_preserve(cr);
            SetColour(cr, 0x202020);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
        textLeft = x + s + 4;
    } else if (!icon.empty() && iconSize > 0) {
        double s = std::min(iconSize, h - 12);
        Pictogram(cr, icon, 8 + s / 2 + shift, h / 2 + shift, s, ink);
        textLeft = 8 + s + 4;
    }
    if (e.caption == "◀" || e.caption == "▶") {
        Pictogram(cr, e.caption == "◀" ? "left" : "right", w / 2 + shift, h / 2 + shift, h * 0.6, ink);
        return;
    }
    Text(cr, e.caption, (textLeft + textRight) / 2 + shift, h / 2 + shift, captionSize, ink, true, textRight - textLeft);
}

void DrawMenu(Canvas& c, const Entry& e) { CaptionButton(c, e, 10, 22, 40); }
void DrawChoice(Canvas& c, const Entry& e) { CaptionButton(c, e, 8, 19, 30); }
void DrawDialogButton(Canvas& c, const Entry& e) { CaptionButton(c, e, 8, 20, 0); }
void DrawPageButton(Canvas& c, const Entry& e) { CaptionButton(c, e, 8, 21, 30); }
void DrawPopButton(Canvas& c, const Entry& e) { CaptionButton(c, e, 6, 14, 0); }

void DrawBlank(Canvas& c, const Entry& e) { ButtonFace(c.cr(), 0, 0, c.w(), c.h(), 7, e.pressed()); }

void DrawListBar(Canvas& c, const Entry& e) {
    cairo_t* cr = c.cr();
    double w = c.w(), h = c.h();
    // List rows carry white text normally and black text when selected.
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 6);
    if (e.pressed()) VerticalGradient(cr, 0, h, 0xFFE9A0, 0xF7C048);
    else VerticalGradient(cr, 0, h, 0x2C5690, 0x142C52);
    cairo_fill_preserve(cr);
    SetColour(cr, e.pressed() ? 0x8A5A00 : 0x8FAAD0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

using Drawer = std::function<void(Canvas&, const Entry&)>;

const std::map<std::string, Drawer>& Drawers() {
    static const std::map<std::string, Drawer> table{
        {"town", DrawCountyShield},     {"country", DrawProvincialShield}, {"freeway", DrawFreewayShield},
        {"fwpanel", DrawFreewayPanel},  {"fwdir", DrawFreewayDir},         {"poi", DrawPoi},
        {"self", DrawSelfGroup},        {"landmark", DrawLandmark},        {"car2d", DrawCar2D},
        {"car3d", DrawCar3D},           {"center", DrawCenter},            {"dest", DrawDest},
        {"arrow", DrawArrow},           {"roadspeed", DrawRoadSpeed},      {"speedsign", DrawSpeedSign},
        {"speedmark", DrawSpeedMark},   {"bar", DrawBar},                  {"block", DrawBlock},
        {"mapicon", DrawMapIcon},       {"mapbutton", DrawMapButton},      {"sky", DrawSky},
        {"screen", DrawScreen},         {"keyboard", DrawKeyboard},        {"box", DrawBox},
        {"menu", DrawMenu},             {"choice", DrawChoice},            {"dlgbutton", DrawDialogButton},
        {"pagebutton", DrawPageButton}, {"blank", DrawBlank},              {"listbar", DrawListBar},
        {"popbutton", DrawPopButton},
    };
    return table;
}

// ---- device tree pictures -----------------------------------------------

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) Fail("cannot write " + path.string());
}

// A road seen from the driver's seat: from its wide near edge at nearY,
// centred on cx, to its narrow far edge at farY.
void DistantRoad(cairo_t* cr, double cx, double nearY, double nearHalf, double farY, double farHalf, uint32_t rgb) {
    cairo_move_to(cr, cx - nearHalf, nearY);
    cairo_line_to(cr, cx - farHalf, farY);
    cairo_line_to(cr, cx + farHalf, farY);
    cairo_line_to(cr, cx + nearHalf, nearY);
    cairo_close_path(cr);
    SetColour(cr, rgb);
    cairo_fill(cr);
}

std::vector<uint8_t> DrawSplash() {
    Canvas c(480, 234);
    cairo_t* cr = c.cr();
    Background(cr, 480, 234, 0x1B4A86, 0x061630);
    // A road running into the distance under the product's name.
    DistantRoad(cr, 240, 234, 40, 120, 5, 0x3A3F48);
    SetColour(cr, 0xFFD040);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 5; ++i) {
        double y0 = 125 + i * 22, y1 = y0 + 10 + i * 2;
        cairo_move_to(cr, 240, y0);
        cairo_line_to(cr, 240, y1);
    }
    cairo_stroke(cr);
    Pictogram(cr, "pin", 240, 75, 56, 0xE53935);
    Text(cr, "衛星導航", 240, 25, 26, 0xFFFFFF);
    Text(cr, "系統載入中，請稍候…", 240, 215, 16, 0xDCE8F8, false);
    return EncodeBmpFile(c.picture(), 24);
}

// The program's icon at one size: the splash picture's road under a
// location pin, on a rounded tile of its night blue. The small one leaves out
// the lane marks, which would only blur at that size.
void DrawProgramIcon(Canvas& c) {
    cairo_t* cr = c.cr();
    const int side = c.w();
    const double k = side / 32.0;
    cairo_scale(cr, k, k);  // drawn on a 32 x 32 grid
    RoundRect(cr, 0.5, 0.5, 31, 31, 6);
    VerticalGradient(cr, 0, 32, 0x2A64B0, 0x061630);
    cairo_fill_preserve(cr);
    SetColour(cr, 0x8FB4E8);
    cairo_set_line_width(cr, side < 32 ? 1.6 : 1);
    cairo_stroke(cr);
    DistantRoad(cr, 16, 31.5, 9, 15, 1.5, 0xC8CED8);
    if (side >= 32) {
        SetColour(cr, 0xFFD040);
        cairo_set_line_width(cr, 1.4);
        for (double y : {18.0, 23.0, 28.5}) {
            cairo_move_to(cr, 16, y);
            cairo_line_to(cr, 16, y + 2.5);
        }
        cairo_stroke(cr);
    }
    Pictogram(cr, "pin", 16, 11, side < 32 ? 22 : 20, 0xE53935);
}

std::vector<uint8_t> DrawProgramIcons() {
    Canvas big(32, 32), small(16, 16);
    DrawProgramIcon(big);
    DrawProgramIcon(small);
    return EncodeIcon({big.picture(), small.picture()});
}

using Junction = mapmaker::JunctionPicture;

std::vector<uint8_t> DrawJunction(const Junction& j) {
    const int w = 288, h = 165;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // Sky and ground fill the picture; the overlay keys out teal, which the
    // picture does not use except at its rounded corners.
    RoundRect(cr, 0, 0, w, h, 8);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, w, 60);
    VerticalGradient(cr, 0, 60, 0x4A9AE8, 0xCFE8FA);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 60, w, h - 60);
    SetColour(cr, 0x6E9E5A);
    cairo_fill(cr);
    auto road = [&](double bx0, double bx1, double tx0, double tx1) {
        cairo_move_to(cr, bx0, h);
        cairo_line_to(cr, tx0, 60);
        cairo_line_to(cr, tx1, 60);
        cairo_line_to(cr, bx1, h);
        cairo_close_path(cr);
        SetColour(cr, 0x4A4F58);
        cairo_fill(cr);
    };
    if (j.exits == 2) {
        road(30, 150, 70, 110);
        road(140, 260, 180, 220);
    } else {
        road(20, 200, 100, 150);
        road(170, 270, 200, 225);
    }
    // The lane to take carries the arrow.
    double ax = j.exits == 2 ? 200 : 222;
    TurnArrow(cr, ax, 125, 1.2, j.exits == 2 ? 0.35 : 0.45, 0xFFFFFF, 0x0A3A7A);
    // Green overhead signs, as on the freeway.
    auto sign = [&](double x, const char* text) {
        RoundRect(cr, x, 8, 120, 34, 4);
        SetColour(cr, 0x0A7A40);
        cairo_fill_preserve(cr);
        SetColour(cr, 0xFFFFFF);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        Text(cr, text, x + 60, 25, 17, 0xFFFFFF, true, 110);
    };
    sign(14, j.left);
    sign(154, j.right);
    std::vector<uint8_t> bmp = EncodeBmpFile(c.picture(), 8);
    // The file starts with a fixed text of 31 bytes that the reader skips.
    std::string header = "TARVIK JUNCTION PICTURE V1.0   ";
    header.resize(31, ' ');
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), bmp.begin(), bmp.end());
    return out;
}

struct Options {
    std::string manifest, blob, index, device, dump, icon;
};

// The captions need a font with traditional Chinese; without it cairo would
// quietly draw empty boxes.
void CheckFont() {
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK TC:bold"));
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    bool ok = false;
    if (got) {
        FcCharSet* cs = nullptr;
        ok = FcPatternGetCharSet(got, FC_CHARSET, 0, &cs) == FcResultMatch && cs && FcCharSetHasChar(cs, 0x8DEF) &&
             FcCharSetHasChar(cs, 0x3105);  // 路 and the first Zhuyin sign
        FcPatternDestroy(got);
    }
    FcPatternDestroy(want);
    if (!ok) Fail("no font with traditional Chinese and Zhuyin (install fonts-noto-cjk)");
}

int Run(const Options& o) {
    if (!o.icon.empty()) WriteFile(o.icon, DrawProgramIcons());
    if (o.manifest.empty()) return 0;
    std::vector<Entry> all = ReadManifest(o.manifest);
    CheckManifest(all);
    CheckFont();

    std::vector<uint8_t> blob;
    std::ostringstream index;
    index << "// Generated by skinart from manifest.txt; do not edit.\n"
             "#include \"skin_index.h\"\n\n"
             "namespace skinpack {\n\nconst SkinEntry kSkinEntries[] = {\n";
    for (const Entry& e : all) {
        auto it = Drawers().find(e.family);
        if (it == Drawers().end()) Fail("no drawer for family " + e.family + " (" + e.name + ")");
        Canvas c(e.w, e.h);
        it->second(c, e);
        std::vector<uint8_t> dib = EncodeDib(c.picture(), e.bpp);
        while (blob.size() % 4) blob.push_back(0);
        index << "    {u\"" << e.name << "\", " << blob.size() << "u, " << dib.size() << "u},\n";
        blob.insert(blob.end(), dib.begin(), dib.end());
        if (!o.dump.empty()) {
            std::vector<uint8_t> file = EncodeBmpFile(c.picture(), e.bpp);
            WriteFile(fs::path(o.dump) / (e.name + ".bmp"), file);
        }
    }
    index << "};\n\nconst size_t kSkinEntryCount = " << all.size() << ";\n\n}  // namespace skinpack\n";
    WriteFile(o.blob, blob);
    std::string text = index.str();
    WriteFile(o.index, std::vector<uint8_t>(text.begin(), text.end()));

    if (!o.device.empty()) {
        WriteFile(fs::path(o.device) / "Loading.bmp", DrawSplash());
        for (const Junction& j : mapmaker::kJunctionPictures)
            WriteFile(fs::path(o.device) / "BunkiData" / (std::string(j.name) + ".mpq"), DrawJunction(j));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--manifest") o.manifest = argv[i + 1];
        else if (k == "--blob") o.blob = argv[i + 1];
        else if (k == "--index") o.index = argv[i + 1];
        else if (k == "--device") o.device = argv[i + 1];
        else if (k == "--dump") o.dump = argv[i + 1];
        else if (k == "--icon") o.icon = argv[i + 1];
        else {
            std::fprintf(stderr, "skinart: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    bool skin = !o.manifest.empty() || !o.blob.empty() || !o.index.empty();
    if (skin ? o.manifest.empty() || o.blob.empty() || o.index.empty() : o.icon.empty()) {
        std::fprintf(stderr,
                     "usage: skinart --manifest FILE --blob OUT --index OUT.cpp [--device DIR] [--dump DIR]\n"
                     "       skinart --icon OUT.ico   (the program's icon)\n");
        return 2;
    }
    try {
        int rc = Run(o);
        // Hand back the font caches, so that leak checkers see a clean exit.
        cairo_debug_reset_static_data();
        FcFini();
        return rc;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "skinart: %s\n", ex.what());
        return 1;
    }
}
