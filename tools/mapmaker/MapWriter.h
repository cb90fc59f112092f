// Writes one consistent map data set from a model of roads, points and areas
// given in map position units (1/100,000 degree).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapmaker {

struct Pt {
    int x, y;
    bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
    bool operator<(const Pt& o) const { return x != o.x ? x < o.x : y < o.y; }
};

struct Road {
    std::vector<Pt> pts;  // end nodes included
    int cls = 7;          // 1-8; 0 is written as 0 (read as 8)
    int dir = 0;          // 0 both, 1 start->end only, 2 end->start only
    int form = 0;
    int kind = 0;
    int width = 2;
    int limit = 10;       // x5 km/h
    std::string name;     // UTF-8; empty: no name
    int roadNum = 0;      // number x 10 + suffix
    int fwIndex = 0, fwDir = 0;  // freeway index entry
    int town = -1;        // town code; -1: from the town raster
};

struct Point {
    Pt p;
    int code;
    std::string name;
    std::string road;     // road name of the address
    int addrWord = 0;     // index into AddrName.dat (may be out of range on purpose)
    int town = 0;
    int areaCode = 0;
    int phone = 0;
};

struct Area {  // layers 0, 2, 3, 4, 6
    int layer;
    std::vector<Pt> pts;
    std::string name;     // layer 6
    int attr = 0;         // layer 6 kind byte
};

struct Town {
    int code;             // county x 1000 + postal code
    std::string county, name;
    Pt centre;
};

struct Facility {
    std::string name;
    Pt p;
};

struct Camera {
    std::string text;
    Pt p;
    int extra = 0;
};

// A record of the branch tables: the manoeuvre from one road onto another
// where they meet at a point; the road-branch text names a junction
// picture, the freeway-branch text the direction signed.
struct BranchEntry {
    int fromRoad, toRoad;
    Pt at;
    std::string roadText, freewayText;  // UTF-8; empty: no record of that table
    int code = 1;                       // freeway branch code 0, 1 or 2
};

struct AddressRoad {
    std::string district, road;
    struct House {
        int lane, alley, number;
        Pt house, kerb;
    };
    std::vector<House> houses;
};

struct Model {
    int minX = 1195, minY = 217, cols = 28, rows = 38;
    int year = 2007, month = 3, day = 5;
    int roadRecordSizeByte = 12;  // the byte the header holds for the road layer
    std::vector<Road> roads;
    std::vector<Point> points;
    std::vector<Area> areas;
    std::vector<Town> towns;
    std::vector<std::string> addrWords, areaCodes;
    std::vector<std::vector<Facility>> freewayGroups = std::vector<std::vector<Facility>>(25);
    std::vector<Camera> cameras;
    std::vector<BranchEntry> branches;
    std::map<std::string, std::vector<AddressRoad>> addresses;  // county code -> roads
    // Town code of a position (for links without one); 0 when unknown.
    std::vector<int> townRaster;  // cols*10 x rows*10 sub-cells
    int TownAt(Pt p) const;
    // Links whose flag string starts at bit 7 of a byte (tiny set).
    std::vector<std::string> padToBit7Names;
    bool forbidOneTurn = false;
    // Blocks written with an offset but a count of 0 (tiny set): the block
    // (level, layer) of the cell holding the position. Other empty blocks
    // get no offset (-1).
    struct EmptyBlock {
        Pt at;
        int level, layer;
    };
    std::vector<EmptyBlock> offsetEmptyBlocks;
};

struct WriteStats {
    size_t links = 0, nodes = 0, points = 0, placeNames = 0, roadNames = 0;
};

// Writes every data file into folder; answers (optional) receives
// "key value" lines that tests check the readers against.
bool WriteAll(const Model& m, const std::string& folder, WriteStats& stats, std::string* answers);

std::string Big5(const std::string& utf8);

// Stored form of a house position and its inverse (the address reader uses
// the same routine to restore it).
uint32_t ScrambleCoord(uint32_t v, int lane, int alley, int number, int which, int half);

}  // namespace mapmaker
