// The embedded bitmaps: every name of the fixed set is registered under the
// library's instance handle at its size and depth, see-through parts are teal,
// and the maker refuses a manifest that does not match the fixed counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "skinpack.h"

namespace {

// The fixed name list, kept here apart from the manifest so that the two
// check each other.
const char* const kFixedNames =
    "TOWN101 TOWN101_1 TOWN102 TOWN102_1 TOWN103 TOWN103_1 TOWN104 TOWN105 TOWN106 TOWN106_1 TOWN107 "
    "TOWN107_1 TOWN108 TOWN109 TOWN110 TOWN110_1 TOWN111 TOWN112 TOWN113 TOWN113_1 TOWN113_2 TOWN114 "
    "TOWN115 TOWN116 TOWN117 TOWN118 TOWN119 TOWN120 TOWN121 TOWN122 TOWN123 TOWN124 TOWN125 TOWN126 "
    "TOWN127 TOWN128 TOWN129 TOWN130 TOWN130_1 TOWN131 TOWN132 TOWN132_1 TOWN133 TOWN134 TOWN134_1 "
    "TOWN135 TOWN135_1 TOWN136 TOWN137 TOWN138 TOWN138_1 TOWN139 TOWN139_1 TOWN139_2 TOWN141 TOWN142 "
    "TOWN143 TOWN143_1 TOWN144 TOWN145 TOWN145_1 TOWN146 TOWN147 TOWN148 TOWN149 TOWN149_1 TOWN149_2 "
    "TOWN150 TOWN151 TOWN151_1 TOWN152 TOWN153 TOWN154 TOWN154_1 TOWN155 TOWN156 TOWN157 TOWN158 "
    "TOWN158_1 TOWN158_2 TOWN159 TOWN159_1 TOWN160 TOWN161 TOWN162 TOWN162_1 TOWN163 TOWN164 TOWN165 "
    "TOWN166 TOWN167 TOWN168 TOWN169 TOWN170 TOWN171 TOWN172 TOWN172_1 TOWN173 TOWN174 TOWN175 TOWN176 "
    "TOWN177 TOWN178 TOWN180 TOWN181 TOWN182 TOWN183 TOWN183_1 TOWN183_2 TOWN184 TOWN184_1 TOWN184_2 "
    "TOWN185 TOWN186 TOWN186_1 TOWN187 TOWN187_1 TOWN187_2 TOWN189 TOWN191 TOWN192 TOWN193 TOWN195 "
    "TOWN195_1 TOWN196 TOWN197 TOWN198 TOWN199 TOWN199_1 TOWN200 TOWN200_1 COUNTRY1 COUNTRY1_1 "
    "COUNTRY1_2 COUNTRY1_3 COUNTRY1_4 COUNTRY1_5 COUNTRY2 COUNTRY2_1 COUNTRY2_2 COUNTRY2_4 COUNTRY2_5 "
    "COUNTRY2_6 COUNTRY2_7 COUNTRY3 COUNTRY3_1 COUNTRY3_2 COUNTRY4 COUNTRY5 COUNTRY5_1 COUNTRY5_2 "
    "COUNTRY6 COUNTRY7 COUNTRY7_1 COUNTRY7_2 COUNTRY7_3 COUNTRY8 COUNTRY8_1 COUNTRY9 COUNTRY9_1 "
    "COUNTRY9_2 COUNTRY9_3 COUNTRY10 COUNTRY10_2 COUNTRY11 COUNTRY11_1 COUNTRY11_2 COUNTRY12 COUNTRY13 "
    "COUNTRY13_1 COUNTRY14 COUNTRY14_1 COUNTRY14_2 COUNTRY14_3 COUNTRY14_4 COUNTRY15 COUNTRY16 "
    "COUNTRY16_1 COUNTRY17 COUNTRY17_1 COUNTRY18 COUNTRY19 COUNTRY19_1 COUNTRY20 COUNTRY20_1 COUNTRY20_2 "
    "COUNTRY21 COUNTRY21_1 COUNTRY22 COUNTRY23 COUNTRY24 COUNTRY25 COUNTRY26 COUNTRY27 COUNTRY61 "
    "COUNTRY63 COUNTRY64 COUNTRY66 COUNTRY68 COUNTRY72 COUNTRY74 COUNTRY76 COUNTRY82 COUNTRY84 COUNTRY86 "
    "COUNTRY88 FREEWAY1 FREEWAY2 FREEWAY3 FREEWAY3_1 FREEWAY4 FREEWAY5 FREEWAY8 FREEWAY10 M00 M01 M02 "
    "M03 M04 M05 M06 M07 M08 M09 M10 M11 M12 M13 M14 M15 M16 M17 M18 M19 M20 M21 M22 M23 M24 M25 M26 M27 "
    "M28 M29 M30 M31 M32 M33 M34 M35 M36 M37 M38 M39 M40 M41 M42 F00 F01 F02 F03 F04 F05 F06 F07 F08 F09 "
    "F10 F11 F12 F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24 F25 F26 F27 F28 F29 F30 F31 F32 F33 F34 "
    "F35 F36 F37 F38 F39 R00 R01 R02 R03 R04 R05 R06 R07 R08 R09 R10 R11 R12 R13 R14 R15 R16 R17 R18 R19 "
    "R20 R21 R22 R23 R24 R25 R26 R27 R28 R29 R30 R31 R32 R33 R34 R35 T00 T01 T02 T03 T04 T05 T06 T07 T08 "
    "T09 T10 T11 T12 T13 T14 T15 T16 T17 T18 T19 T20 T21 T22 T23 T24 T25 T26 T27 T28 T29 T30 T31 T32 P00 "
    "P01 P02 P03 P04 P05 P06 P07 P08 P09 P10 P11 P12 P13 P14 P15 P16 P17 P18 P19 G00 G01 G02 G03 G04 G05 "
    "G06 G07 G08 G09 G10 G11 G12 G13 G14 G15 G16 G17 E00 E01 E02 E03 E04 E05 E06 B00 B01 B02 B03 O00 O01 "
    "LM0_1 LM0_2 LM0_3 LM0_4 LM1_1 LM1_2 LM1_3 LM1_4 LM2_1 LM2_2 LM2_3 LM2_4 LM3_1 LM3_2 LM3_3 LM3_4 "
    "LM4_1 LM4_2 LM4_3 LM4_4 LM5_1 LM5_2 LM5_3 LM5_4 LM6_1 LM6_2 LM6_3 LM6_4 LM7_1 LM7_2 LM7_3 LM7_4 "
    "LM8_1 LM8_2 LM8_3 LM8_4 LM9_1 LM9_2 LM9_3 LM9_4 LM10_1 LM10_2 LM10_3 LM10_4 CENTER DEST FREEWAY_BK "
    "FREEWAY_DIR FREEWAY_DOWN IDB_BACKGROUND IDB_BACKGROUND1 IDB_BIRDVIEW_2D IDB_BIRDVIEW_2D_D "
    "IDB_BIRDVIEW_3D IDB_BIRDVIEW_3D_D IDB_BTN_CANCEL IDB_BTN_CANCEL_D IDB_BTN_CONFIRM IDB_BTN_CONFIRM_D "
    "IDB_BTN_DEFAULT IDB_BTN_DEFAULT_D IDB_BTN_LEFT IDB_BTN_LEFT_D IDB_BTN_PAGE_2_BACK "
    "IDB_BTN_PAGE_2_BACK_D IDB_BTN_PAGE_2_MAP IDB_BTN_PAGE_2_MAP_D IDB_BTN_PAGE_4_BACK "
    "IDB_BTN_PAGE_4_BACK_D IDB_BTN_PAGE_4_DOWN IDB_BTN_PAGE_4_DOWN_D IDB_BTN_PAGE_4_MAP "
    "IDB_BTN_PAGE_4_MAP_D IDB_BTN_PAGE_4_UP IDB_BTN_PAGE_4_UP_D IDB_BTN_RECOVER IDB_BTN_RECOVER_D "
    "IDB_BTN_RIGHT IDB_BTN_RIGHT_D IDB_CAR_2D_0 IDB_CAR_2D_1 IDB_CAR_2D_2 IDB_CAR_2D_3 IDB_CAR_2D_4 "
    "IDB_CAR_3D_0 IDB_CAR_3D_1 IDB_CAR_3D_2 IDB_CAR_3D_3 IDB_CAR_3D_4 IDB_CAR_BLUE IDB_CAR_BLUE_D "
    "IDB_CAR_DEFAULT IDB_CAR_DEFAULT_D IDB_CAR_GREEN IDB_CAR_GREEN_D IDB_CAR_LOCATE IDB_CAR_RED "
    "IDB_CAR_RED_D IDB_CAR_YELLOW IDB_CAR_YELLOW_D IDB_CLASS_ALLPLACE IDB_CLASS_ALLPLACE_D "
    "IDB_CLASS_AMUSEMENT IDB_CLASS_AMUSEMENT_D IDB_CLASS_BANK IDB_CLASS_BANK_D IDB_CLASS_GOVER "
    "IDB_CLASS_GOVER_D IDB_CLASS_HELP IDB_CLASS_HELP_D IDB_CLASS_OTHER IDB_CLASS_OTHER_D IDB_CLASS_PARK "
    "IDB_CLASS_PARK_D IDB_CLASS_PETROL IDB_CLASS_PETROL_D IDB_CLASS_RESTAURANT IDB_CLASS_RESTAURANT_D "
    "IDB_CLASS_SCHOOL IDB_CLASS_SCHOOL_D IDB_CLASS_STREET IDB_CLASS_STREET_D IDB_CLASS_TOPONYM "
    "IDB_CLASS_TOPONYM_D IDB_CLASS_TRAFFIC IDB_CLASS_TRAFFIC_D IDB_DATALISTBAR IDB_DATALISTBAR_440 "
    "IDB_DATALISTBAR_440_D IDB_DATALISTBAR_D IDB_DAYNIGHT_AUTO IDB_DAYNIGHT_AUTO_D IDB_DAYNIGHT_DAY "
    "IDB_DAYNIGHT_DAY_D IDB_DAYNIGHT_NIGHT IDB_DAYNIGHT_NIGHT_D IDB_DOWN IDB_DOWNLEFT IDB_DOWNRIGHT "
    "IDB_ENGLISH IDB_LEFT IDB_MENU_DEST IDB_MENU_DEST_D IDB_MENU_HOME IDB_MENU_HOME_D "
    "IDB_MENU_PATHCONFIG IDB_MENU_PATHCONFIG_D IDB_MENU_PATHSIMULATE IDB_MENU_PATHSIMULATE_D "
    "IDB_MENU_SETTING IDB_MENU_SETTING_D IDB_MENU_STATELLITE IDB_MENU_STATELLITE_D IDB_METHOD_HIGHBUILT "
    "IDB_METHOD_HIGHBUILT_D IDB_METHOD_HIGHWAY IDB_METHOD_HIGHWAY_D IDB_METHOD_NOHIGHWAY "
    "IDB_METHOD_NOHIGHWAY_D IDB_METHOD_SHORTDIST IDB_METHOD_SHORTDIST_D IDB_METHOD_SHORTTIME "
    "IDB_METHOD_SHORTTIME_D IDB_NAVI_ADDRESS IDB_NAVI_ADDRESS_D IDB_NAVI_COOR IDB_NAVI_COOR_D "
    "IDB_NAVI_CROSSROAD IDB_NAVI_CROSSROAD_D IDB_NAVI_HISTORYPOI IDB_NAVI_HISTORYPOI_D IDB_NAVI_KEYWORD "
    "IDB_NAVI_KEYWORD_D IDB_NAVI_NEARPLACE IDB_NAVI_NEARPLACE_D IDB_NAVI_PHONE IDB_NAVI_PHONE_D "
    "IDB_NAVI_ROADPLACE IDB_NAVI_ROADPLACE_D IDB_NAVI_SELFPOINT IDB_NAVI_SELFPOINT_D IDB_PATH_CANCLE "
    "IDB_PATH_CANCLE_D IDB_PATH_CHANGE IDB_PATH_CHANGE_D IDB_PATH_MIDWAYPOI IDB_PATH_MIDWAYPOI_D "
    "IDB_PATH_VIEW IDB_PATH_VIEW_D IDB_PHONETIC IDB_POPMSG_BK IDB_RIGHT IDB_SELF_1 IDB_SELF_2 IDB_SELF_3 "
    "IDB_SELF_4 IDB_SELF_5 IDB_SELF_6 IDB_SELF_7 IDB_SELF_8 IDB_SELF_9 IDB_SELF_10 IDB_SET_ADJMONITOR "
    "IDB_SET_ADJMONITOR_D IDB_SET_ADJTOUCH IDB_SET_ADJTOUCH_D IDB_SET_BIRDVIEW IDB_SET_BIRDVIEW_D "
    "IDB_SET_CARCOLOR IDB_SET_CARCOLOR_D IDB_SET_DAYNIGHT IDB_SET_DAYNIGHT_D IDB_SET_SYSTEM "
    "IDB_SET_SYSTEM_D IDB_SET_VERSIONINFO IDB_SET_VERSIONINFO_D IDB_SET_VOLUMN IDB_SET_VOLUMN_D IDB_SL30 "
    "IDB_SL40 IDB_SL50 IDB_SL60 IDB_SL70 IDB_SL80 IDB_SL90 IDB_SL100 IDB_SL110 IDB_UP IDB_UPLEFT "
    "IDB_UPRIGHT IDB_VOLUMN_BACKGROUND IDB_VOLUMN_SINGLE IDI_BTN_SMALL IDI_BTN_SMALL80 IDI_BTN_SMALL80_D "
    "IDI_BTN_SMALL96 IDI_BTN_SMALL96_D IDI_BTN_SMALL_D IDI_MENU_APPEXIT IDI_MENU_APPEXIT_D "
    "IDI_MENU_BACKTOMAP IDI_MENU_BACKTOMAP_D IDI_MENU_VERSIONINFO IDI_MENU_VERSIONINFO_D MAP_BAR_BOTTOM "
    "MAP_BAR_TOP MAP_BLOCK MAP_ELAPSEDDEST MAP_ELAPSEDINFORMATION MAP_ELAPSEDTIME MAP_FREEWAY_SPEED "
    "MAP_GPS_BLOCK MAP_HIDE_RBAR MAP_RIGHT MAP_SHOW_RBAR MAP_ZOOMIN MAP_ZOOMOUT POP_ADDFAVORITE "
    "POP_ADDFAVORITE_D POP_CLOSE POP_CLOSE_D POP_EDITFAVORITE POP_EDITFAVORITE_D POP_NAVI POP_NAVI_D "
    "POP_NEARPLACE POP_NEARPLACE_D POP_SETHOME POP_SETHOME_D POP_STARTPOINT POP_STARTPOINT_D "
    "ROADSPEED_10 ROADSPEED_20 ROADSPEED_30 ROADSPEED_40 ROADSPEED_50 ROADSPEED_60 ROADSPEED_70 "
    "ROADSPEED_80 ROADSPEED_90 ROADSPEED_100 ROADSPEED_110 ROAD_SPEED_LIMIT SKY_BLOCK_DAY "
    "SKY_BLOCK_DAY_LEFT SKY_BLOCK_NIGHT SKY_BLOCK_NIGHT_LEFT SKY_DAY SKY_NIGHT "    ;

// One manifest line, its fields in file order. The tests read the role this way: a leading X marks
// a picture outside the fixed set, T or XT a base picture whose pressed twin has the same name
// plus _D, and D such a twin within the fixed set.
struct Row {
    std::string name, family;
    int w, h, bpp;
    std::string role;
};

std::string ManifestPath() { return SKIN_MANIFEST_PATH; }

// A manifest that cannot be opened gives no rows rather than an error, because the first getline
// fails. Tests that only loop over the rows would then pass without checking anything.
std::vector<Row> Manifest() {
    std::ifstream in(ManifestPath());
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        Row r;
        // Fields are split on white space, so neither a name nor a family may contain a blank.
        ss >> r.name >> r.family >> r.w >> r.h >> r.bpp >> r.role;
        rows.push_back(r);
    }
    return rows;
}

// Widens byte by byte, which is right only for ASCII names.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Builds the value from single bytes, low byte first, so the data needs no alignment: 28 00 00 00
// gives 40. The casts come before the shifts because a byte promoted to int could overflow when
// shifted by 24.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A view into the library's own data, which it does not own or free. Null data means the name was
// not found.
struct Dib {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Goes through the same resource calls a program would use, so it tests the registration as well
// as the bytes.
Dib Find(const std::string& name) {
    HINSTANCE inst = GetInstanceRes();
    std::u16string w = Wide(name);
    HRSRC res = FindResourceW(inst, reinterpret_cast<LPCWSTR>(w.c_str()), RT_BITMAP);
    if (!res) return {};
    HGLOBAL g = LoadResource(inst, res);
    return Dib{static_cast<const uint8_t*>(LockResource(g)), SizeofResource(inst, res)};
}

// Palette index of pixel (x, y) counted from the top, for 4 and 8 bits.
int IndexAt(const Dib& d, int x, int y) {
    // Offsets into the 40-byte BITMAPINFOHEADER: width at 4, height at 8, bits per pixel at 14.
    int w = int(U32(d.data + 4)), h = int(U32(d.data + 8)), bpp = U16(d.data + 14);
    // Rows are padded to whole 32-bit words. For example, 34 pixels at 4 bits are 136 bits, which
    // round up to 5 words or 20 bytes.
    uint32_t row = ((uint32_t(w) * uint32_t(bpp) + 31) / 32) * 4;
    // Pixels follow the header and a palette of 4 bytes per colour, so they start at byte 104 for
    // 4 bits and 1064 for 8. The rows are stored bottom first, so y = 0 is the last one, h - 1
    // rows in.
    const uint8_t* bits = d.data + 40 + 4 * (1u << bpp) + row * uint32_t(h - 1 - y);
    // At 4 bits a byte holds two pixels with the left one in the high half: x = 4 is the high half
    // of byte 2, x = 5 the low half.
    return bpp == 8 ? bits[x] : (x % 2 ? bits[x / 2] & 15 : bits[x / 2] >> 4);
}

TEST(Manifest, MatchesTheFixedNamesCountsAndTwins) {
    std::vector<Row> rows = Manifest();
    std::set<std::string> fixed;
    std::istringstream ss(kFixedNames);
    // The set swallows repeats, so the count below also shows that the list holds 706 different
    // names.
    for (std::string n; ss >> n;) fixed.insert(n);
    ASSERT_EQ(fixed.size(), 706u);

    std::set<std::string> core;
    std::map<int, int> byDepth;
    int twins = 0;
    for (const Row& r : rows) {
        // Extra pictures are left out of the fixed names and the depth counts, but still count in
        // the total number of rows at the end.
        if (r.role[0] == 'X') continue;
        core.insert(r.name);
        ++byDepth[r.bpp];
        if (r.role == "D") ++twins;
    }
    EXPECT_EQ(core, fixed);
    // The three depths add up to 706 (451 + 241 + 14). A name listed twice would vanish in the set
    // of names but push one of these counts up.
    EXPECT_EQ(byDepth[4], 451);
    EXPECT_EQ(byDepth[8], 241);
    EXPECT_EQ(byDepth[24], 14);
    EXPECT_EQ(twins, 82);
    // 706 fixed names plus 10 rows whose role starts with X.
    EXPECT_EQ(rows.size(), 716u);  // with the colour schemes and the e-book button
}

TEST(Manifest, EveryNameIsEmbeddedAtItsSizeAndDepth) {
    std::vector<Row> rows = Manifest();
    // Without this an empty manifest would skip the loop and leave its checks undone.
    ASSERT_FALSE(rows.empty());
    // Catches registered bitmaps that the manifest does not list, which a search by manifest name
    // would never notice.
    EXPECT_EQ(ce::ResourceCount(GetInstanceRes(), RT_BITMAP), rows.size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Dib d = Find(r.name);
        ASSERT_NE(d.data, nullptr);
        // Must stop the test here, since the checks below read header fields as far as byte 35.
        ASSERT_GE(d.size, 40u);
        // The data begins directly with the 40-byte info header; a bitmap resource carries no file
        // header in front of it.
        EXPECT_EQ(U32(d.data), 40u);
        EXPECT_EQ(int(U32(d.data + 4)), r.w);
        // The height is stored as a positive number, which means rows run bottom first. IndexAt
        // relies on that.
        EXPECT_EQ(int(U32(d.data + 8)), r.h);
        EXPECT_EQ(U16(d.data + 12), 1);
        EXPECT_EQ(U16(d.data + 14), r.bpp);
        // Compression 0 is plain uncompressed pixels, so the total size can be worked out from the
        // dimensions below.
        EXPECT_EQ(U32(d.data + 16), 0u);
        // 16 entries at 4 bits, 256 at 8, and none at 24, where pixels hold their colour directly.
        // The header must state this count outright; a 0 in a paletted picture, though the format
        // allows it, fails here.
        uint32_t palette = r.bpp == 24 ? 0 : (1u << r.bpp);
        EXPECT_EQ(U32(d.data + 32), palette);
        uint32_t row = ((uint32_t(r.w) * uint32_t(r.bpp) + 31) / 32) * 4;
        // The size must be exact, with no trailing bytes. A 34 by 35 picture at 8 bits takes 40 +
        // 1024 + 36 * 35 = 2324 bytes.
        EXPECT_EQ(d.size, 40 + 4 * palette + row * uint32_t(r.h));
        if (palette) {
            // Teal is the first palette entry (blue, green, red, 0).
            EXPECT_EQ(U32(d.data + 40), 0x00008080u);
            // Teal may not appear a second time, so in a paletted picture index 0 and teal mean
            // the same thing. The artwork tests depend on this when they compare indices instead
            // of colours.
            for (uint32_t i = 1; i < palette; ++i) EXPECT_NE(U32(d.data + 40 + 4 * i), 0x00008080u) << i;
        }
    }
}

TEST(Manifest, NamesAreFoundWithoutRegardToCase) {
    for (const char* n : {"IDB_BackGround", "MAP_ElapsedDest", "MAP_ElapsedTime", "MAP_ElapsedInformation", "RoadSpeed_60",
                          "idb_car_3d_4"})
        EXPECT_NE(Find(n).data, nullptr) << n;
    // Shows that a failed lookup really gives null, so the checks above mean something.
    EXPECT_EQ(Find("IDB_NO_SUCH_PICTURE").data, nullptr);
}

TEST(Artwork, ShapedPicturesAreTealAroundAndScreensAreNot) {
    // Corners of shields, icons and cars are see-through; their middles are not.
    for (const char* n : {"TOWN101", "COUNTRY1_1", "FREEWAY3", "M00", "IDB_CAR_2D_2", "IDB_CAR_3D_0", "DEST",
                          "ROADSPEED_60", "IDB_UP", "CENTER", "POP_NAVI", "IDB_NAVI_ADDRESS_D"}) {
        SCOPED_TRACE(n);
        Dib d = Find(n);
        ASSERT_NE(d.data, nullptr);
        int w = int(U32(d.data + 4)), h = int(U32(d.data + 8));
        // Index 0 is the teal entry, so the first and last pixels must both be see-through.
        EXPECT_EQ(IndexAt(d, 0, 0), 0);
        EXPECT_EQ(IndexAt(d, w - 1, h - 1), 0);
        // CENTER is held only to see-through corners; its middle pixel is not checked.
        if (std::string(n) != "CENTER") {
            EXPECT_NE(IndexAt(d, w / 2, h / 2), 0);
        }
    }
    for (const char* n : {"IDB_BACKGROUND", "IDB_PHONETIC", "SKY_DAY"}) {
        Dib d = Find(n);
        int w = int(U32(d.data + 4)), h = int(U32(d.data + 8));
        // Samples every seventh row and every fifth column rather than each pixel; a single teal
        // sample fails the picture.
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x < w; x += 5) ASSERT_NE(IndexAt(d, x, y), 0) << n << " " << x << "," << y;
    }
}

TEST(Artwork, PressedTwinsDifferFromTheirBase) {
    for (const Row& r : Manifest()) {
        // Starts from the base pictures only, the extra ones included, and reaches each twin
        // through its name. Rows for the twins themselves are passed over, as they have no further
        // _D partner.
        if (r.role != "T" && r.role != "XT") continue;
        Dib a = Find(r.name), b = Find(r.name + "_D");
        // Both checks have to stop the test: the comparison below reads a.size bytes from each
        // picture, so neither may be missing or shorter.
        ASSERT_TRUE(a.data && b.data) << r.name;
        ASSERT_EQ(a.size, b.size);
        EXPECT_NE(std::memcmp(a.data, b.data, a.size), 0) << r.name;
    }
}

TEST(Library, IconsAreNeverHeld) {
    // The first two names exist as bitmaps, so a null answer also shows that an icon request does
    // not fall back to the bitmap of the same name.
    for (const char* n : {"CENTER", "IDB_BACKGROUND", "X"}) {
        CString name(Wide(n).c_str());
        EXPECT_EQ(GetIcon(name), nullptr);
    }
}

TEST(Maker, RefusesAManifestThatDoesNotMatch) {
    // Drop one name: the maker must stop with a message and write nothing.
    std::ifstream in(ManifestPath());
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string cut = all;
    // The newline before and the blank after tie the match to a complete name at the start of a
    // line.
    auto at = cut.find("\nROADSPEED_60 ");
    ASSERT_NE(at, std::string::npos);
    // Removes the newline in front of the row but keeps the one behind it, so the rows on either
    // side stay on separate lines.
    cut.erase(at, cut.find('\n', at + 1) - at);
    std::string dir = ::testing::TempDir();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the maker reads it.
    std::ofstream(dir + "/short.txt") << cut;
    std::string cmd = std::string(SKINART_PATH) + " --manifest " + dir + "/short.txt --blob " + dir +
                      "/short.bin --index " + dir + "/short.cpp 2>" + dir + "/short.err";
    // A blob left by an earlier run would make the last check fail even if the maker wrote nothing
    // this time.
    std::remove((dir + "/short.bin").c_str());
    EXPECT_NE(std::system(cmd.c_str()), 0);
    std::ifstream err(dir + "/short.err");
    std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // One row was cut, so the maker must count 705 names against the fixed 706. The wording is
    // part of the check, and changing the maker's message means changing it here too.
    EXPECT_NE(message.find("names 705, expected 706"), std::string::npos) << message;
    // A refusal must come before any output: the blob file must not exist afterwards, not even
    // empty.
    EXPECT_FALSE(std::ifstream(dir + "/short.bin").good());
}

}  // namespace
