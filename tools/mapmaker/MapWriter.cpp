/*
 * Turns a road model into the set of binary files of a map folder. Roads are cut at the borders of
 * a grid of cells, and the pieces in a cell are sorted; a piece's place in that order is its link
 * number, which the road blocks, turn flags, speed limits, map drawing and branch records share.
 * Nothing may reorder the pieces after that. WriteAll fills byte buffers cell by cell and saves
 * them once all cells are done, since names and side tables collect entries on the way. The name
 * tables join texts to records by id, and an optional answers text lists the values written.
 */
#include "MapWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "base/ce_text.h"

namespace mapmaker {

// Fixed-width text fields count Big5 bytes, so names are converted before they are cut or padded.
std::string Big5(const std::string& utf8) { return ce::ToBig5(ce::FromUtf8(utf8)); }

// Mixes a coordinate with a key made from the record's own lane, alley and number. XOR undoes
// itself, so a second call with the same arguments gives the coordinate back. which and half
// together number the four words of a house record from 0 to 3, so equal values in one record look
// different.
uint32_t ScrambleCoord(uint32_t v, int lane, int alley, int number, int which, int half) {
    uint32_t k = 0x5A17C3E9u ^ (uint32_t(number) * 2654435761u) ^ (uint32_t(lane) * 40503u) ^
                 (uint32_t(alley) * 9973u) ^ (uint32_t(which * 2 + half) * 0x9E3779B9u);
    return v ^ k;
}

// Looks up a raster with ten by ten squares per cell. With minX 1200, x = 12034567 lies 34567 past
// the edge and falls in column 34. Returns 0, meaning no town, outside the grid or without a
// raster.
int Model::TownAt(Pt p) const {
    if (townRaster.empty()) return 0;
    int sx = (p.x - minX * 10000) / 1000, sy = (p.y - minY * 10000) / 1000;
    // The lower bounds are tested on the point itself: integer division rounds towards zero, so a
    // point 500 units left of the grid would otherwise land in column 0.
    if (p.x < minX * 10000 || p.y < minY * 10000 || sx >= cols * 10 || sy >= rows * 10) return 0;
    return townRaster[size_t(sy) * size_t(cols * 10) + size_t(sx)];
}

namespace {

// Collects a file in memory, low byte first whatever the machine's own byte order.
struct Buf {
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    // Keeps the low 16 bits and drops the rest without notice; limits have to be checked by the
    // caller.
    void u16(uint32_t v) { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
    void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void i16(int v) { u16(uint32_t(uint16_t(int16_t(v)))); }
    // Writes exactly n bytes, cutting a longer string and filling a shorter one with zeros. A
    // string of n bytes or more therefore has no closing zero.
    void bytes(const std::string& s, size_t n) {
        for (size_t i = 0; i < n; ++i) u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    // Overwrites four bytes that must already exist. It fills in offset tables reserved at the
    // front of a file before their values were known.
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    size_t size() const { return b.size(); }
    void append(const Buf& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
};

// fclose stands first in the final test so that the file is closed after a short write too. An
// empty buffer still creates an empty file.
bool Save(const std::string& path, const Buf& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = b.b.empty() || std::fwrite(b.b.data(), 1, b.b.size(), f) == b.b.size();
    return std::fclose(f) == 0 && ok;
}

// Front-coded name table: groups of four, endings shared.
struct NameTableWriter {
    std::vector<std::string> endings;  // Big5
    std::vector<std::string> names;    // Big5
    std::map<std::string, int> ids;
    // Returns the id of a known name or gives it the next one. Ids follow first use without gaps
    // and fix the name's place in the file, so Write must come after the last Add.
    int Add(const std::string& big5) {
        auto it = ids.find(big5);
        if (it != ids.end()) return it->second;
        int id = int(names.size());
        names.push_back(big5);
        ids[big5] = id;
        return id;
    }
    // An entry is a 16-bit head and the new bytes: five bits for the length shared with the
    // previous name, five for the new bytes, six for the ending. "AB1" followed by "AB2" shares 2
    // and adds 1, so the head of the second is 0x107F when no ending fits.
    void Write(const std::string& blobPath, const std::string& endPath, const std::string& offPath) const {
        Buf blob, ends, offs;
        for (const auto& e : endings) {
            ends.bytes(e, e.size());
            ends.u8(0);
        }
        std::string prev;
        for (size_t i = 0; i < names.size(); ++i) {
            // The first name of a group shares nothing, so a reader can start there: name 6 is
            // found from offset 1 by decoding three entries.
            if (i % 4 == 0) {
                offs.u32(uint32_t(blob.size()));
                prev.clear();
            }
            std::string base = names[i];
            // 63 stands for no ending, so at most 63 endings can be used.
            int ending = 63;
            for (size_t e = 0; e < endings.size() && e < 63; ++e) {
                const std::string& en = endings[e];
                // The name must be longer than the ending, so a name that is itself an ending
                // stays whole. The first match in list order wins.
                if (base.size() > en.size() && base.compare(base.size() - en.size(), en.size(), en) == 0 &&
                    IsBoundary(base, base.size() - en.size())) {
                    ending = int(e);
                    base = base.substr(0, base.size() - en.size());
                    break;
                }
            }
            size_t keep = 0;
            while (keep < 31 && keep < prev.size() && keep < base.size() && prev[keep] == base[keep]) ++keep;
            std::string piece = base.substr(keep);
            // The length field has five bits, so no more than 31 new bytes are kept.
            if (piece.size() > 31) piece.resize(31);
            blob.u16(uint32_t((keep << 11) | (piece.size() << 6) | unsigned(ending)));
            blob.bytes(piece, piece.size());
            // Must be what a reader has rebuilt at this point, without the ending and after the
            // cut. Comparing with the full name would count bytes the reader does not have.
            prev = base.substr(0, keep) + piece;
        }
        Save(blobPath, blob);
        Save(endPath, ends);
        Save(offPath, offs);
    }
    // The second byte of a Big5 character can look like a character of its own, so a boundary can
    // only be found by walking from the start of the string.
    static bool IsBoundary(const std::string& s, size_t at) {
        size_t i = 0;
        while (i < at) i += (uint8_t(s[i]) >= 0x81) ? 2 : 1;
        return i == at;
    }
};

// The part of one road inside one cell. Its first and last points become nodes; its place in the
// cell's list becomes the link number.
struct Piece {
    int road;
    std::vector<Pt> pts;
    int cell;
    int town;
};

// Contents of one cell. Nodes are numbered in the order the sorted links first use them, and areas
// are kept per drawing layer.
struct CellData {
    std::vector<int> pieces;  // indexes into the piece list, in link order
    std::vector<Pt> nodes;
    std::map<Pt, int> nodeIndex;
    std::vector<int> points;
    std::vector<int> areas[7];
};

// Compares exact coordinates: two roads meet only where their end points are identical.
int NodeOf(CellData& c, Pt p) {
    auto it = c.nodeIndex.find(p);
    if (it != c.nodeIndex.end()) return it->second;
    int n = int(c.nodes.size());
    c.nodes.push_back(p);
    c.nodeIndex[p] = n;
    return n;
}

// Coordinates are in 1/100000 degree, and one unit of latitude is 1.1132 m, so 1000 units north
// make 1113.2 m. East-west distances shrink with the cosine of the mean latitude, which is
// accurate enough for short segments.
double Metres(Pt a, Pt b) {
    double lat = (a.y + b.y) / 2.0 / 100000.0 * M_PI / 180.0;
    double dx = (b.x - a.x) * 1.1132 * std::cos(lat), dy = (b.y - a.y) * 1.1132;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// A cell that breaks a format limit returns false before any file is written. Later failures of a
// direct Save also give false but may leave some files behind. st is added to, so its counts
// should start at zero, and answers may be null.
bool WriteAll(const Model& m, const std::string& dir, WriteStats& st, std::string* answers) {
    const int cols = m.cols, rows = m.rows, cells = cols * rows;
    const int ox = m.minX * 10000, oy = m.minY * 10000;
    auto cellOf = [&](double x, double y) {
        // floor instead of a plain division: a point just outside the lower edge must give -1 and
        // be refused, not round into cell 0.
        int c = int(std::floor((x - ox) / 10000.0)), r = int(std::floor((y - oy) / 10000.0));
        if (c < 0 || r < 0 || c >= cols || r >= rows) return -1;
        return c + r * cols;
    };
    auto origin = [&](int cell) { return Pt{(cell % cols) * 10000 + ox, (cell / cols) * 10000 + oy}; };
    std::ostringstream ans;

    // ---- split roads at cell borders --------------------------------------
    std::vector<Piece> pieces;
    // Covers all roads, so that no two of them share a cut point.
    std::set<Pt> usedCuts;
    for (size_t ri = 0; ri < m.roads.size(); ++ri) {
        const Road& r = m.roads[ri];
        // A road needs at least one point; one with a single point produces no piece.
        std::vector<Pt> cur{r.pts[0]};
        auto flush = [&](const std::vector<Pt>& pts) {
            if (pts.size() < 2) return;
            // The ends of a piece lie on borders, where the cell is ambiguous. The middle of the
            // first segment lies inside, so it decides the cell, and also the town if the road
            // names none. Pieces outside the grid are dropped.
            double mx = (pts[0].x + pts[1].x) / 2.0, my = (pts[0].y + pts[1].y) / 2.0;
            int cell = cellOf(mx, my);
            if (cell < 0) return;
            int town = r.town >= 0 ? r.town : m.TownAt(Pt{int(mx), int(my)});
            pieces.push_back(Piece{int(ri), pts, cell, town});
        };
        for (size_t k = 1; k < r.pts.size(); ++k) {
            Pt a = r.pts[k - 1], b = r.pts[k];
            std::vector<std::pair<double, Pt>> cuts;
            // Finds the grid lines strictly between the two ends on one axis. From 9000 to 21000
            // with base 0 these are 10000 and 20000, at t = 0.083 and 0.917. Equal ends give no
            // line, so the division by their difference is not reached.
            auto addCuts = [&](int a0, int b0, bool isX) {
                int lo = std::min(a0, b0), hi = std::max(a0, b0);
                int base = isX ? ox : oy;
                for (int g = int(std::floor((lo - base) / 10000.0)) + 1; base + g * 10000 < hi; ++g) {
                    int line = base + g * 10000;
                    if (line <= lo) continue;
                    double t = double(line - a0) / double(b0 - a0);
                    Pt p = isX ? Pt{line, int(std::lround(a.y + t * (b.y - a.y)))}
                               : Pt{int(std::lround(a.x + t * (b.x - a.x))), line};
                    // keep cut points off the cell corners, and apart: two
                    // roads crossing a border at one point could not both be
                    // joined to their continuation across it
                    if (isX && (p.y - oy) % 10000 == 0) p.y += 1;
                    if (!isX && (p.x - ox) % 10000 == 0) p.x += 1;
                    while (usedCuts.count(p)) (isX ? p.y : p.x) += 3;
                    // Recorded after the shifts, so later roads see the point really used. A
                    // second road crossing a vertical border at y = 5000 gets 5003.
                    usedCuts.insert(p);
                    cuts.push_back({t, p});
                }
            };
            addCuts(a.x, b.x, true);
            addCuts(a.y, b.y, false);
            // Crossings of both axes are merged in travel order. Otherwise a slanted segment would
            // be cut back and forth and its pieces assigned to wrong cells.
            std::sort(cuts.begin(), cuts.end(), [](auto& l, auto& rr) { return l.first < rr.first; });
            for (auto& c : cuts) {
                if (c.second == cur.back()) continue;
                cur.push_back(c.second);
                flush(cur);
                // The next piece starts at the very point where this one ended; linkAcross finds
                // the continuation by that equality.
                cur = {c.second};
            }
            if (!(b == cur.back())) cur.push_back(b);
            // a link holds at most 4095 points
            if (cur.size() >= 4000) {
                // The last point is repeated at the start of the next piece, so both share a node
                // and stay connected.
                flush(cur);
                cur = {cur.back()};
            }
        }
        flush(cur);
    }

    std::vector<CellData> cd(static_cast<size_t>(cells));
    for (size_t i = 0; i < pieces.size(); ++i) cd[size_t(pieces[i].cell)].pieces.push_back(int(i));
    NameTableWriter roadNames, placeNames;
    roadNames.endings = {Big5("路"), Big5("街"), Big5("大道"), Big5("線"), Big5("段")};
    placeNames.endings = {Big5("國小"), Big5("公園"), Big5("醫院"), Big5("車站"), Big5("銀行"),
                          Big5("公所"), Big5("國中"), Big5("服務區")};
    // Road names in order of first use after the links are ordered.
    for (int c = 0; c < cells; ++c) {
        // This order defines the link numbers. All cells must be sorted before the main loop,
        // because a link at a border stores the number of its continuation in the neighbour cell.
        // Equal keys keep road order.
        auto& v = cd[size_t(c)].pieces;
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) {
            if (pieces[size_t(a)].town != pieces[size_t(b)].town) return pieces[size_t(a)].town < pieces[size_t(b)].town;
            return m.roads[size_t(pieces[size_t(a)].road)].name < m.roads[size_t(pieces[size_t(b)].road)].name;
        });
    }
    // 0xFFFF marks a road without a name. A road cut into several pieces gets its id at the first
    // one.
    std::vector<int> roadNameId(m.roads.size(), 0xFFFF);
    for (int c = 0; c < cells; ++c)
        for (int pi : cd[size_t(c)].pieces) {
            const Road& r = m.roads[size_t(pieces[size_t(pi)].road)];
            if (!r.name.empty() && roadNameId[size_t(pieces[size_t(pi)].road)] == 0xFFFF)
                roadNameId[size_t(pieces[size_t(pi)].road)] = roadNames.Add(Big5(r.name));
        }
    for (const Point& p : m.points)
        if (!p.road.empty()) roadNames.Add(Big5(p.road));

    // ---- side tables by value ---------------------------------------------
    std::vector<int> roadNums{0};
    std::map<int, int> roadNumIndex{{0, 0}};
    // Returns the place of a road number in a table without repeats; 0 is always at place 0. The
    // main loop still adds entries, so the table is saved after it.
    auto numIndex = [&](int v) {
        auto it = roadNumIndex.find(v);
        if (it != roadNumIndex.end()) return it->second;
        int i = int(roadNums.size());
        roadNums.push_back(v);
        roadNumIndex[v] = i;
        return i;
    };
    std::vector<const Town*> zipTowns;
    std::map<int, int> zipIndex;
    zipIndex[0] = 0;
    // Place 0 stands for no town. It is written as code 0 with an empty name and used for towns
    // the model does not list.
    zipTowns.push_back(nullptr);
    for (const Town& t : m.towns) {
        zipIndex[t.code] = int(zipTowns.size());
        zipTowns.push_back(&t);
    }

    // ---- points and areas into cells --------------------------------------
    for (size_t i = 0; i < m.points.size(); ++i) {
        int c = cellOf(m.points[i].p.x, m.points[i].p.y);
        if (c >= 0) cd[size_t(c)].points.push_back(int(i));
    }
    for (size_t i = 0; i < m.areas.size(); ++i) {
        const Area& a = m.areas[i];
        if (a.pts.empty()) continue;
        // An area belongs to the cell of its first point even if its outline reaches into others.
        int c = cellOf(a.pts[0].x, a.pts[0].y);
        if (c >= 0) cd[size_t(c)].areas[a.layer].push_back(int(i));
    }
    std::vector<int> placeNameOfPoint(m.points.size(), 0xFFFF), placeNameOfArea(m.areas.size(), 0xFFFF);
    for (int c = 0; c < cells; ++c) {
        for (int pi : cd[size_t(c)].points)
            if (!m.points[size_t(pi)].name.empty()) placeNameOfPoint[size_t(pi)] = placeNames.Add(Big5(m.points[size_t(pi)].name));
        for (int ai : cd[size_t(c)].areas[6])
            if (!m.areas[size_t(ai)].name.empty()) placeNameOfArea[size_t(ai)] = placeNames.Add(Big5(m.areas[size_t(ai)].name));
    }

    // ---- road blocks, flags and MapData ------------------------------------
    Buf navi, mapd, sdst, sdstGrid, nodeFile, nodeEntries, limits, limitEntries, fwIndex, fwBlocks;
    // A head of 56 bytes, then two tables with one word per cell: the offset of its road block, 0
    // when it has no links, and its node count.
    navi.b.resize(56 + size_t(cells) * 8, 0);
    navi.put32(0, uint32_t(m.minX + cols - 1));
    navi.put32(4, uint32_t(m.minY + rows - 1));
    navi.put32(8, uint32_t(m.minX));
    navi.put32(12, uint32_t(m.minY));
    navi.put32(24, uint32_t(m.year));
    navi.put32(28, uint32_t(m.month));
    navi.put32(32, uint32_t(m.day));
    const uint8_t recSize[16] = {8, 4, uint8_t(m.roadRecordSizeByte), 4, 12, 4, 12, 4, 12, 4, 24, 4, 16, 4, 0, 0};
    for (int i = 0; i < 16; ++i) navi.b[size_t(40 + i)] = recSize[i];
    // All bits set marks an empty cell; cells with content get their offset later.
    mapd.b.resize(size_t(cells) * 4, 0xFF);
    std::vector<uint32_t> fwOffsets(static_cast<size_t>(cells), 0);
    std::vector<uint32_t> nodeFirst(static_cast<size_t>(cells), 0), limitFirst(static_cast<size_t>(cells), 0), sdstArea(static_cast<size_t>(cells), 0);
    uint32_t nodeCount = 0, limitCount = 0;
    // Offsets in the freeway file count from its start, so they include the table of one word per
    // cell in front.
    const size_t fwBase = size_t(cells) * 4;

    for (int c = 0; c < cells; ++c) {
        CellData& C = cd[size_t(c)];
        const Pt o = origin(c);
        const int n = int(C.pieces.size());
        // nodes
        std::vector<int> sn(static_cast<size_t>(n)), en(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const Piece& p = pieces[size_t(C.pieces[size_t(k)])];
            sn[size_t(k)] = NodeOf(C, p.pts.front());
            en[size_t(k)] = NodeOf(C, p.pts.back());
        }
        // Lists the link ends that meet at each node. A link that returns to its own start appears
        // twice, once per side.
        std::vector<std::vector<std::pair<int, int>>> at(C.nodes.size());  // (link, side)
        for (int k = 0; k < n; ++k) {
            at[size_t(sn[size_t(k)])].push_back({k, 0});
            at[size_t(en[size_t(k)])].push_back({k, 1});
        }
        // A side lists at most 8 entries (3 bits of count): a node where more
        // links meet cannot be written without dropping connections on one
        // side only, which would leave the network one-sided.
        for (size_t v = 0; v < at.size(); ++v)
            if (at[v].size() > 8) {
                std::fprintf(stderr, "mapmaker: %zu links meet at (%d, %d) in cell %d, the format holds 8\n",
                             at[v].size(), C.nodes[v].x, C.nodes[v].y, c);
                return false;
            }
        // The connections at one end of a link, stored at k * 2 + s with s = 0 for the start and 1
        // for the end. The three lists run in parallel: the link reached, the side at which it is
        // touched, and whether it may be entered there.
        struct Side {
            std::vector<int> links;      // connection entries
            std::vector<int> flagA, flagB;
            // 0 inside the cell, otherwise the code of the border that the connection crosses.
            int step = 0;
        };
        std::vector<Side> sides(size_t(n) * 2);
        // Tells which border a point lies on. The codes must agree with neighbour: 1 and 4 are the
        // rows below and above in number, 2 and 3 the columns.
        auto stepOf = [&](Pt p) -> int {
            if (p.x == o.x) return 2;
            if (p.x == o.x + 10000) return 3;
            if (p.y == o.y) return 1;
            if (p.y == o.y + 10000) return 4;
            return 0;
        };
        auto neighbour = [&](int code) {
            int col = c % cols, row = c / cols;
            if (code == 1) --row;
            if (code == 2) --col;
            if (code == 3) ++col;
            if (code == 4) ++row;
            if (col < 0 || row < 0 || col >= cols || row >= rows) return -1;
            return col + row * cols;
        };
        // link of a neighbour cell that touches p (its index after ordering)
        auto linkAcross = [&](int cell2, Pt p, int& side2) -> int {
            const CellData& D = cd[size_t(cell2)];
            // A continuation counts only when exactly one link end touches the point. With several
            // there is no telling which is meant, and the side stays unconnected.
            int found = -1, hits = 0;
            for (size_t k = 0; k < D.pieces.size(); ++k) {
                const Piece& q = pieces[size_t(D.pieces[k])];
                if (q.pts.front() == p) { found = int(k); side2 = 0; ++hits; }
                if (q.pts.back() == p) { found = int(k); side2 = 1; ++hits; }
            }
            return hits == 1 ? found : -1;
        };
        auto allowed = [&](int roadIdx, int sideAtNode) {
            // dir 0 is open both ways, 1 only from start to end, 2 only from end to start. A
            // one-way link can thus be entered only at the side where its traffic begins.
            int d = m.roads[size_t(roadIdx)].dir;
            // entering at its start runs start->end
            return d == 0 || (d == 1 && sideAtNode == 0) || (d == 2 && sideAtNode == 1);
        };
        // Reset for every cell, so forbidOneTurn closes at most one turn per cell.
        bool forbidden = false;
        for (int k = 0; k < n; ++k)
            for (int s = 0; s < 2; ++s) {
                Side& S = sides[size_t(k * 2 + s)];
                int node = s == 0 ? sn[size_t(k)] : en[size_t(k)];
                Pt p = C.nodes[size_t(node)];
                // Each side lists its own link first. The list is therefore never empty, and the
                // record can store the count minus one.
                S.links.push_back(k);
                S.flagA.push_back(s);
                S.flagB.push_back(0);  // no U-turn onto the same link
                int code = stepOf(p);
                // A link that is alone at a border point continues in the neighbour cell. If other
                // links of this cell meet there too, they are connected inside the cell instead.
                if (code != 0 && at[size_t(node)].size() == 1) {
                    int nb = neighbour(code), side2 = 0;
                    int l2 = nb >= 0 ? linkAcross(nb, p, side2) : -1;
                    if (l2 >= 0) {
                        S.step = code;
                        S.links.push_back(l2);
                        S.flagA.push_back(side2);
                        const Piece& q = pieces[size_t(cd[size_t(nb)].pieces[size_t(l2)])];
                        // Tested on the neighbour link at the side where it is entered, so a
                        // one-way road is not joined against its direction.
                        S.flagB.push_back(allowed(q.road, side2) ? 1 : 0);
                    }
                    continue;
                }
                for (auto& [k2, s2] : at[size_t(node)]) {
                    // Skips only the same end. The other end of a loop at this node is a real
                    // connection and stays.
                    if (k2 == k && s2 == s) continue;
                    S.links.push_back(k2);
                    S.flagA.push_back(s2);
                    int b = allowed(pieces[size_t(C.pieces[size_t(k2)])].road, s2) ? 1 : 0;
                    // Needs three or more ends, so that another way remains in the list when one
                    // turn is closed.
                    if (m.forbidOneTurn && !forbidden && b && at[size_t(node)].size() >= 3) {
                        b = 0;
                        forbidden = true;
                        if (answers)
                            ans << "forbidden " << c << " " << k << " " << s << " " << (S.links.size() - 1) << "\n";
                    }
                    S.flagB.push_back(b);
                }
            }
        // SDST: strings packed per group of 8 links, end side first
        std::vector<uint8_t> bits;  // one entry per bit
        std::vector<uint32_t> groupOff;
        // Start of each link's flags in bits from its group's first byte. Without padding the last
        // of eight links starts at 7 * 32 = 224 at most, which fits the eight bits of the link
        // record.
        std::vector<int> bitPos(static_cast<size_t>(n));
        size_t groupStartBit = 0;
        for (int k = 0; k < n; ++k) {
            if (k % 8 == 0) {
                while (bits.size() % 8) bits.push_back(0);
                groupStartBit = bits.size();
                // The first group starts at 0 and has no entry.
                if (k > 0) groupOff.push_back(uint32_t(groupStartBit / 8));
            }
            const Road& r = m.roads[size_t(pieces[size_t(C.pieces[size_t(k)])].road)];
            if (std::find(m.padToBit7Names.begin(), m.padToBit7Names.end(), r.name) != m.padToBit7Names.end())
                while ((bits.size() - groupStartBit) % 8 != 7) bits.push_back(0);
            // Taken after any padding, as the position a reader has to start from.
            bitPos[size_t(k)] = int(bits.size() - groupStartBit);
            // The end side goes first here, while the connection list in the road block has the
            // start side first. A change to either order must keep the reader's pairing of flags
            // and links.
            for (int s : {1, 0}) {
                const Side& S = sides[size_t(k * 2 + s)];
                for (size_t i = 0; i < S.links.size(); ++i) {
                    bits.push_back(uint8_t(S.flagA[i]));
                    bits.push_back(uint8_t(S.flagB[i]));
                }
            }
        }
        while (bits.size() % 8) bits.push_back(0);
        // the reader expects n / 8 group offsets (one unused when n % 8 == 0)
        while (groupOff.size() < size_t(n / 8)) groupOff.push_back(uint32_t(bits.size() / 8));
        // group offsets are 16 bits of bytes from the start of the flag data
        if (!groupOff.empty() && groupOff.back() > 0xFFFF) {
            std::fprintf(stderr, "mapmaker: cell %d has too many connection flags for the format\n", c);
            return false;
        }
        sdstArea[size_t(c)] = uint32_t(sdst.size());
        if (n > 0) {
            // 20 links need offsets for their second and third group. 16 links need one, and the
            // filler brings it to the 16 / 8 = 2 a reader skips.
            for (uint32_t g : groupOff) sdst.u16(g);
            for (size_t i = 0; i < bits.size(); i += 8) {
                uint8_t v = 0;
                // The first bit goes to the top of the byte: 1, 0, 1, 1 and four zeros give 0xB0.
                for (int j = 0; j < 8; ++j) v = uint8_t(v | (bits[i + size_t(j)] << (7 - j)));
                sdst.u8(v);
            }
        }
        // road block
        if (n > 0) {
            navi.put32(56 + size_t(c) * 4, uint32_t(navi.size()));
            std::vector<uint16_t> conns;
            Buf links;
            for (int k = 0; k < n; ++k) {
                const Piece& p = pieces[size_t(C.pieces[size_t(k)])];
                const Road& r = m.roads[size_t(p.road)];
                double len = 0;
                for (size_t i = 1; i < p.pts.size(); ++i) len += Metres(p.pts[i - 1], p.pts[i]);
                // The length field has 14 bits; longer links are recorded as 16383 m.
                uint32_t L = uint32_t(std::min(16383.0, std::round(len)));
                uint32_t w1 = uint32_t(bitPos[size_t(k)]) | (L << 8) | (uint32_t(r.cls & 7) << 22) |
                              (uint32_t(r.dir & 3) << 25) | (uint32_t(r.form & 3) << 27);
                const Side& S0 = sides[size_t(k * 2)];
                const Side& S1 = sides[size_t(k * 2 + 1)];
                // The size of conns before this link's entries are added is where its connections
                // start, counted within the cell.
                uint32_t w2 = uint32_t(conns.size()) | (uint32_t(S0.step) << 21) | (uint32_t(S1.step) << 24) |
                              (uint32_t(r.kind & 31) << 27);
                // A count of 1 to 8 is stored as 0 to 7 in three bits per side.
                uint32_t w3 = uint32_t(S0.links.size() - 1) | (uint32_t(S1.links.size() - 1) << 3);
                for (int l : S0.links) conns.push_back(uint16_t(l));
                for (int l : S1.links) conns.push_back(uint16_t(l));
                links.u16(uint32_t(sn[size_t(k)]));
                links.u16(uint32_t(en[size_t(k)]));
                links.u32(w1);
                links.u32(w2);
                links.u32(w3);
            }
            // the link record holds 18 bits of connection index and 16 of node
            if (conns.size() > 0x3FFFF || n > 0xFFFF || C.nodes.size() > 0xFFFF) {
                std::fprintf(stderr, "mapmaker: cell %d has too many links (%d) for the format\n", c, n);
                return false;
            }
            // The block is the link count, the connection count, 16 bytes per link and then the
            // connection list.
            navi.u32(uint32_t(n));
            navi.u32(uint32_t(conns.size()));
            navi.append(links);
            for (uint16_t v : conns) navi.u16(v);
            // st.links grows at the end of a cell, so a cell that begins below 400 is listed
            // completely.
            if (answers && st.links < 400)
                for (int k = 0; k < n; ++k) {
                    const Piece& p = pieces[size_t(C.pieces[size_t(k)])];
                    const Road& r = m.roads[size_t(p.road)];
                    ans << "link " << c << " " << k << " " << (r.cls == 0 ? 8 : r.cls) << " " << r.dir << " "
                        << r.form << " " << r.kind << " " << r.roadNum << " " << p.town << " " << r.limit * 5 << " "
                        << p.pts.size() << " " << bitPos[size_t(k)];
                    for (int s = 0; s < 2; ++s) {
                        const Side& S = sides[size_t(k * 2 + s)];
                        ans << " |" << S.step;
                        for (size_t i = 0; i < S.links.size(); ++i)
                            ans << " " << S.links[i] << ":" << S.flagA[i] << ":" << S.flagB[i];
                    }
                    ans << " | " << r.name << "\n";
                }
        }
        navi.put32(56 + size_t(cells + c) * 4, uint32_t(C.nodes.size()));
        nodeFirst[size_t(c)] = nodeCount;
        for (const Pt& p : C.nodes) {
            // Positions are relative to the cell's corner, which keeps them within 16 bits.
            nodeEntries.i16(p.x - o.x);
            nodeEntries.i16(p.y - o.y);
        }
        nodeCount += uint32_t(C.nodes.size());
        limitFirst[size_t(c)] = limitCount;
        // One byte per link in link order, so a link's limit is at limitFirst of the cell plus the
        // link number.
        for (int k = 0; k < n; ++k) limitEntries.u8(uint8_t(m.roads[size_t(pieces[size_t(C.pieces[size_t(k)])].road)].limit));
        limitCount += uint32_t(n);
        if (n > 0) {
            fwOffsets[size_t(c)] = uint32_t(fwBase + fwBlocks.size());
            for (int k = 0; k < n; ++k) {
                const Road& r = m.roads[size_t(pieces[size_t(C.pieces[size_t(k)])].road)];
                fwBlocks.i16(r.fwIndex);
                fwBlocks.u8(uint8_t(r.fwDir));
                fwBlocks.u8(0);
            }
        }

        // ---- MapData cell --------------------------------------------------
        Buf level0[7], level1[7];
        int count0[7] = {}, count1[7] = {};
        for (int k = 0; k < n; ++k) {
            const Piece& p = pieces[size_t(C.pieces[size_t(k)])];
            const Road& r = m.roads[size_t(p.road)];
            uint32_t first = uint32_t(count1[1]);
            // End points are left out because the nodes already hold them. A piece of 5 points
            // stores 3 here, while its record still says 5.
            for (size_t i = 1; i + 1 < p.pts.size(); ++i) {
                level1[1].i16(p.pts[i].x - o.x);
                level1[1].i16(p.pts[i].y - o.y);
                ++count1[1];
            }
            level0[1].u32(uint32_t(r.width & 15) | (first << 4));
            level0[1].u16(uint32_t(roadNameId[size_t(p.road)]));
            level0[1].u16(uint32_t(p.pts.size()) & 0xFFF);
            // find-like test first, so that an unlisted town gives 0 without adding an entry to
            // the map.
            int zi = zipIndex.count(p.town) ? zipIndex[p.town] : 0;
            level0[1].u32(uint32_t(numIndex(r.roadNum) & 0x1FF) | (uint32_t(zi & 0x1FF) << 9));
            ++count0[1];
        }
        // The box is stored in units of 40, which brings a cell's width of 10000 to 250 and into a
        // byte. Upper edges are rounded up so that the box still covers the shape: x from 100 to
        // 410 becomes 2 to 11. Parts outside the cell are clamped.
        auto bbox = [&](Buf& b, const std::vector<Pt>& pts) {
            int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
            for (const Pt& p : pts) {
                x0 = std::min(x0, p.x - o.x); y0 = std::min(y0, p.y - o.y);
                x1 = std::max(x1, p.x - o.x); y1 = std::max(y1, p.y - o.y);
            }
            auto clamp = [](int v) { return uint8_t(std::max(0, std::min(255, v))); };
            b.u8(clamp(x0 / 40)); b.u8(clamp(y0 / 40)); b.u8(clamp((x1 + 39) / 40)); b.u8(clamp((y1 + 39) / 40));
        };
        // Layers 1 and 5, the links and the points, are built separately from the areas.
        for (int layer : {0, 2, 3, 4, 6})
            for (int ai : C.areas[layer]) {
                const Area& a = m.areas[size_t(ai)];
                int first = count1[layer];
                for (const Pt& p : a.pts) {
                    level1[layer].i16(p.x - o.x);
                    level1[layer].i16(p.y - o.y);
                    ++count1[layer];
                }
                // The record layout differs per layer, so the field widths and their order below
                // must stay as they are. first is the index of the area's first point in the same
                // layer of level1.
                Buf& b = level0[layer];
                bbox(b, a.pts);
                int cnt = int(a.pts.size());
                if (layer == 0) { b.i16(cnt); b.i16(first); }
                else if (layer == 2 || layer == 3) { b.u16(0); b.i16(cnt); b.i16(first); b.u16(0); }
                else if (layer == 4) { b.u32(uint32_t(cnt)); b.u32(uint32_t(first)); }
                else {
                    b.i16(cnt); b.i16(first); b.u16(uint32_t(placeNameOfArea[size_t(ai)]));
                    b.u16(0); b.u8(uint8_t(a.attr)); b.u8(0); b.u16(0);
                }
                ++count0[layer];
            }
        for (int pi : C.points) {
            const Point& p = m.points[size_t(pi)];
            Buf& b = level0[5];
            b.i16(p.p.x - o.x);
            b.i16(p.p.y - o.y);
            b.u32(uint32_t(p.code));
            b.u16(uint32_t(placeNameOfPoint[size_t(pi)]));
            b.u16(0);
            uint32_t rid = p.road.empty() ? 0 : uint32_t(roadNames.ids.at(Big5(p.road)));
            // The road name id takes the low 18 bits and the address word the bits above.
            b.u32((rid & 0x3FFFF) | (uint32_t(p.addrWord) << 18));
            b.u32(uint32_t(p.town));
            b.u32(uint32_t(p.areaCode & 31) | (uint32_t(p.phone) << 5));
            ++count0[5];
        }
        bool empty = n == 0 && C.points.empty();
        for (int l = 0; l < 7; ++l) empty = empty && count0[l] == 0;
        if (empty) continue;
        size_t cellOff = mapd.size();
        mapd.put32(size_t(c) * 4, uint32_t(cellOff));
        Buf head, body;
        // The cell starts with 14 pairs of offset and count, seven layers on two levels, which
        // make 112 bytes. Block offsets count from the start of the cell.
        size_t off = 112;
        auto offsetWhenEmpty = [&](int level, int layer) {
            for (const Model::EmptyBlock& e : m.offsetEmptyBlocks)
                if (cellOf(e.at.x, e.at.y) == c && e.level == level && e.layer == layer) return true;
            return false;
        };
        // Pairs are found by position, so this must run for layers 0 to 6 of level 0 and then of
        // level 1. An empty block normally has an offset with all bits set; those named in
        // offsetEmptyBlocks get a real offset with a count of 0.
        auto block = [&](Buf& b, int count, int level, int layer) {
            if (count == 0) {
                const bool withOffset = offsetWhenEmpty(level, layer);
                head.u32(withOffset ? uint32_t(off) : 0xFFFFFFFFu);
                head.u32(0);
                if (withOffset && answers) ans << "emptyblock " << c << " " << level << " " << layer << "\n";
                return;
            }
            head.u32(uint32_t(off));
            head.u32(uint32_t(count));
            body.append(b);
            off += b.size();
        };
        for (int l = 0; l < 7; ++l) block(level0[l], count0[l], 0, l);
        for (int l = 0; l < 7; ++l) block(level1[l], count1[l], 1, l);
        mapd.append(head);
        mapd.append(body);
        st.links += size_t(n);
        st.points += C.points.size();
    }
    st.nodes = nodeCount;

    // Index of each cell's first node, then the nodes of all cells. How many belong to a cell is
    // stored in the second table of NaviData.dat.
    for (int c = 0; c < cells; ++c) nodeFile.u32(nodeFirst[size_t(c)]);
    nodeFile.append(nodeEntries);
    for (int c = 0; c < cells; ++c) limits.u32(limitFirst[size_t(c)]);
    limits.append(limitEntries);
    for (int c = 0; c < cells; ++c) sdstGrid.u32(sdstArea[size_t(c)]);
    for (int c = 0; c < cells; ++c) fwIndex.u32(fwOffsets[size_t(c)]);
    fwIndex.append(fwBlocks);

    const std::string d = dir + "/";
    // The chain stops at the first file that cannot be written.
    bool ok = Save(d + "NaviData.dat", navi) && Save(d + "MapData.dat", mapd) && Save(d + "SDST.dat", sdst) &&
              Save(d + "SDSTGrid.tab", sdstGrid) && Save(d + "RoadNode.dat", nodeFile) &&
              Save(d + "SpeedLimit.dat", limits) && Save(d + "FreeWayIndex.dat", fwIndex);
    roadNames.Write(d + "RoadName.dat", d + "RoadIndex.tab", d + "RoadOffset.idx");
    placeNames.Write(d + "PlaceName.dat", d + "PlaceIndex.tab", d + "PlaceOffset.idx");
    st.roadNames = roadNames.names.size();
    st.placeNames = placeNames.names.size();
    {
        Buf b;
        for (int v : roadNums) b.u16(uint32_t(v));
        ok = ok && Save(d + "RoadNum.tab", b);
    }
    {
        Buf b;
        for (const Town* t : zipTowns) {
            b.u16(t ? uint32_t(t->code) : 0);
            b.bytes(t ? Big5(t->name) : std::string(), 16);
        }
        ok = ok && Save(d + "ZipCode.tab", b);
    }
    {
        Buf b;
        for (const auto& w : m.addrWords) b.bytes(Big5(w), 30);
        ok = ok && Save(d + "AddrName.dat", b);
        Buf a;
        for (const auto& w : m.areaCodes) a.bytes(w, 5);
        ok = ok && Save(d + "AreaCode.tab", a);
    }
    {
        Buf b;
        // 25 counts of two bytes, filled up with zeros to a head of 100 bytes. freewayGroups must
        // hold at least 25 groups.
        for (int g = 0; g < 25; ++g) b.u16(uint32_t(m.freewayGroups[size_t(g)].size()));
        while (b.size() < 100) b.u8(0);
        for (const auto& grp : m.freewayGroups)
            for (const Facility& f : grp) {
                b.bytes(Big5(f.name), 36);
                b.u32(uint32_t(f.p.x));
                b.u32(uint32_t(f.p.y));
            }
        ok = ok && Save(d + "FreeWayPoi.dat", b);
    }
    {
        // Cameras are sorted by cell, because the file has one count per cell, the total, and then
        // the records in cell order. Cameras outside the grid are left out.
        std::vector<std::vector<const Camera*>> per(static_cast<size_t>(cells));
        for (const Camera& c : m.cameras) {
            int cell = cellOf(c.p.x, c.p.y);
            if (cell >= 0) per[size_t(cell)].push_back(&c);
        }
        Buf b;
        uint32_t total = 0;
        for (auto& v : per) { b.u32(uint32_t(v.size())); total += uint32_t(v.size()); }
        b.u32(total);
        for (auto& v : per)
            for (const Camera* c : v) {
                b.bytes(Big5(c->text), 50);
                b.u16(0);
                b.u32(uint32_t(c->p.x));
                b.u32(uint32_t(c->p.y));
                b.u32(uint32_t(c->extra));
            }
        ok = ok && Save(d + "SpeedPhoto.dat", b);
    }
    {
        // RoadBranch.dat (36-byte records) and FreeWayBranch.dat (128): the
        // cumulative record count of each area, then the records of each
        // area by the cell of their first link.
        std::map<std::pair<int, size_t>, std::pair<int, int>> linkOf;  // (road, piece) -> (cell, link)
        std::vector<std::vector<size_t>> piecesOfRoad(m.roads.size());
        for (int c = 0; c < cells; ++c)
            for (size_t k = 0; k < cd[size_t(c)].pieces.size(); ++k) {
                size_t pi = size_t(cd[size_t(c)].pieces[k]);
                linkOf[{pieces[pi].road, pi}] = {c, int(k)};
                piecesOfRoad[size_t(pieces[pi].road)].push_back(pi);
            }
        // Finds the piece of a road that ends or starts exactly at a point and returns its cell
        // and link number. After cutting, a road has many pieces, and only the one at the junction
        // is wanted. Gives -1, -1 for an unknown road or when none fits.
        auto find = [&](int road, Pt at, bool ending) -> std::pair<int, int> {
            if (road < 0 || size_t(road) >= m.roads.size()) return {-1, -1};
            for (size_t pi : piecesOfRoad[size_t(road)]) {
                const Piece& p = pieces[pi];
                if ((ending ? p.pts.back() : p.pts.front()) == at) return linkOf[{road, pi}];
            }
            return {-1, -1};
        };
        struct Rec {
            int a, la, b, lb;
            std::string text;
            int code;
        };
        std::vector<std::vector<Rec>> road(static_cast<size_t>(cells)), freeway(static_cast<size_t>(cells));
        for (const BranchEntry& e : m.branches) {
            auto [a, la] = find(e.fromRoad, e.at, true);
            auto [bc, lb] = find(e.toRoad, e.at, false);
            if (a < 0 || bc < 0) {
                std::fprintf(stderr, "mapmaker: a branch entry names roads that do not meet; left out\n");
                continue;
            }
            // An entry may go into either table or both, depending on which texts it has. It is
            // filed under the cell of the incoming link.
            if (!e.roadText.empty()) road[size_t(a)].push_back({a, la, bc, lb, Big5(e.roadText), 0});
            if (!e.freewayText.empty()) freeway[size_t(a)].push_back({a, la, bc, lb, Big5(e.freewayText), e.code});
        }
        auto table = [&](const std::vector<std::vector<Rec>>& per, size_t textSize, bool withCode) {
            Buf b;
            uint32_t sum = 0;
            // The table has a fixed 1064 areas. Counts of 2, 0, 1 give 2, 2, 3, and areas beyond
            // the grid repeat the last sum, so the records of area c lie between sums c - 1 and c.
            for (int c = 0; c < 1064; ++c) {
                if (c < cells) sum += uint32_t(per[size_t(c)].size());
                b.u32(sum);
            }
            for (const auto& v : per)
                for (const Rec& r : v) {
                    b.u32(uint32_t(r.a));
                    b.u32(uint32_t(r.la));
                    b.u32(uint32_t(r.b));
                    b.u32(uint32_t(r.lb));
                    // Cut one byte short, so the field keeps a closing zero.
                    b.bytes(r.text.substr(0, textSize - 1), textSize);
                    if (withCode) b.u32(uint32_t(r.code));
                }
            return b;
        };
        ok = ok && Save(d + "RoadBranch.dat", table(road, 20, false));
        ok = ok && Save(d + "FreeWayBranch.dat", table(freeway, 108, true));
        if (answers) {
            size_t nr = 0, nf = 0;
            for (auto& v : road) nr += v.size();
            for (auto& v : freeway) nf += v.size();
            ans << "branches " << nr << " " << nf << "\n";
        }
    }
    {
        // ZoneGridNum.tab: cells of each town, sorted by town code.
        std::map<int, std::vector<int>> cellsOfTown;
        for (int c = 0; c < cells; ++c) {
            std::set<int> seen;
            for (int pi : cd[size_t(c)].pieces) seen.insert(pieces[size_t(pi)].town);
            for (int pi : cd[size_t(c)].points) seen.insert(m.points[size_t(pi)].town);
            // Town 0 means none, and cell 0 is left out because 0 fills the unused places of a
            // zone record.
            for (int t : seen)
                if (t > 0 && c != 0) cellsOfTown[t].push_back(c);
        }
        Buf b;
        for (const Town& t : m.towns) {
            if (!cellsOfTown.count(t.code)) continue;
            (void)t;
        }
        std::map<int, int> zoneCells;  // town -> cells its zone record lists
        for (auto& [code, v] : cellsOfTown) {
            // Codes that are multiples of 1000 and codes beyond 16 bits get no record. The map
            // hands out codes in rising order, which sorts the file.
            if (code % 1000 == 0 || code > 0xFFFF) continue;
            bool known = false;
            for (const Town& t : m.towns) known = known || t.code == code;
            if (!known) continue;
            b.u16(uint32_t(code));
            // A record has 21 cell places, 44 bytes with the code; further cells of a large town
            // are not listed.
            for (int i = 0; i < 21; ++i) b.u16(i < int(v.size()) ? uint32_t(v[size_t(i)]) : 0);
            zoneCells[code] = std::min(21, int(v.size()));
        }
        // a town with neither links nor points has no zone record (0 cells)
        if (answers)
            for (const Town& t : m.towns)
                ans << "town " << t.code << " " << zoneCells[t.code] << " " << t.name << "\n";
        ok = ok && Save(d + "ZoneGridNum.tab", b);
        // Territory.bin: 25 counties; 5 and 13 hold no towns.
        Buf t;
        std::vector<std::vector<const Town*>> byCounty(25);
        for (const Town& tw : m.towns) {
            // The thousands of a town code are its county. All 25 counts are written first, then
            // the towns county by county.
            int county = tw.code / 1000;
            if (county > 0 && county < 25 && county != 5 && county != 13) byCounty[size_t(county)].push_back(&tw);
        }
        for (auto& v : byCounty) t.u32(uint32_t(v.size()));
        for (auto& v : byCounty)
            for (const Town* tw : v) {
                t.u32(uint32_t(tw->code));
                t.bytes(Big5(tw->name), 20);
            }
        ok = ok && Save(d + "Territory.bin", t);
    }
    {
        // Address DB: per county an index of roads and their house records.
        std::string ad = d + "Address DB";
        std::string cmd = ad;
        ::mkdir(cmd.c_str(), 0755);
        // The folder may exist already: the result of mkdir is not looked at, and a folder that
        // cannot be made shows up as a failed Save.
        for (const auto& [code, roads] : m.addresses) {
            Buf idx, adr;
            idx.u32(uint32_t(roads.size()));
            adr.u32(0x41445231u);  // "1RDA": format mark
            // Counts the houses of the roads before this one. A house record has 56 bytes and
            // follows a 4-byte mark, so house i is at 4 + 56 * i.
            uint32_t first = 0;
            for (const AddressRoad& r : roads) {
                idx.bytes(Big5(r.district), 8);
                idx.bytes(Big5(r.road), 28);
                idx.u32(uint32_t(r.houses.size()));
                idx.u32(first);
                idx.u32(0);
                for (const auto& h : r.houses) {
                    adr.bytes(std::string(), 28);
                    adr.u32(uint32_t(h.lane));
                    adr.u32(uint32_t(h.alley));
                    adr.u32(uint32_t(h.number));
                    const Pt ps[2] = {h.house, h.kerb};
                    for (int w = 0; w < 2; ++w) {
                        // Lane, alley and number stand unmixed in the same record, so a reader has
                        // what it needs to undo this.
                        adr.u32(ScrambleCoord(uint32_t(ps[w].x), h.lane, h.alley, h.number, w, 0));
                        adr.u32(ScrambleCoord(uint32_t(ps[w].y), h.lane, h.alley, h.number, w, 1));
                    }
                }
                first += uint32_t(r.houses.size());
            }
            ok = ok && Save(ad + "/Index_" + code + ".dat", idx) && Save(ad + "/Address_" + code + ".dat", adr);
        }
    }
    if (answers) {
        // Only the first 64 names of each table are listed. The text is appended to answers at the
        // very end, so a run stopped by a format limit leaves it unchanged.
        ans << "links " << st.links << "\nnodes " << st.nodes << "\n";
        for (size_t i = 0; i < roadNames.names.size() && i < 64; ++i)
            ans << "roadname " << i << " " << ce::ToUtf8(ce::FromBig5(roadNames.names[i])) << "\n";
        for (size_t i = 0; i < placeNames.names.size() && i < 64; ++i)
            ans << "placename " << i << " " << ce::ToUtf8(ce::FromBig5(placeNames.names[i])) << "\n";
        *answers += ans.str();
    }
    return ok;
}

}  // namespace mapmaker
