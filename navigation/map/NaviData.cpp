/*
 * Serves the road network cell by cell. Open keeps the grid, the per-cell arrays and the side
 * tables in memory; the links of a cell come on demand through the owning CMapData, in two steps:
 * ReserveRoadBlock takes heap room, then FillRoadBlock reads the file and publishes the block.
 * Accessors hold the owner's lock, reach the block through Road and unpack bit fields from it.
 * Those that work on a CellRoads or an already decoded link do no locking of their own, so their
 * pointers hold only while the caller keeps the lock.
 */
#include "NaviData.h"

#include <cstdio>

#include "MapData.h"

using navmap::RdBE32;
using navmap::RdI16;
using navmap::RdU16;
using navmap::RdU32;

namespace {
// Holds the owner's lock for one scope. The lock is recursive, so an accessor may call another
// that takes it again, as GetLinkPoint does with GetNodePosition.
struct Guard {
    explicit Guard(CMapData* d) : m(d) { m->Lock(); }
    ~Guard() { m->Unlock(); }
    CMapData* m;
};
CString Folder() { return GetAppFolder() + u"\\"; }
}  // namespace

CNaviData::CNaviData(CMapData* owner) : m_owner(owner) {}

CNaviData::~CNaviData() {
    // A reserved block is not in m_blocks yet, so the loop below would miss it.
    DropRoadBlock();
    for (size_t c = 0; c < m_blocks.size(); ++c) FreeRoadBlock(int(c));
}

// Reads the header, the per-cell arrays and then the side tables. The first file that fails ends
// it with false, and m_open is set only once everything has been read.
bool CNaviData::Open() {
    m_open = false;
    if (!m_file.Open(Folder() + u"NaviData.dat") || !m_file.ReadAt(0, m_header, kHeaderSize)) return false;
    // Byte 40 + level + layer * 2 holds a record size, so this is level 0, layer 1: road records
    // count as 12 bytes whatever the file says, in line with GetRecordSize.
    m_header[40 + 2] = 12;
    int maxX = navmap::RdI32(m_header + 0), maxY = navmap::RdI32(m_header + 4);
    m_minX = navmap::RdI32(m_header + 8);
    m_minY = navmap::RdI32(m_header + 12);
    // The corners are inclusive: 10 to 19 makes 10 columns. The sum is done in 64 bits because
    // corners read from a damaged file could overflow an int.
    int64_t cols = int64_t(maxX) - m_minX + 1, rows = int64_t(maxY) - m_minY + 1;
    // A grid the file cannot hold the per-cell arrays of is damaged, and so
    // is one whose corners (cell numbers times 10000), or a point at a cell's
    // int16 offset from its origin, no map coordinate holds.
    auto fits = [](int64_t cellNumber) { return cellNumber >= -214744 && cellNumber < 214745; };
    // The far edge (max + 1) is tested as well as the near one. Cell number 214744 gives
    // 2147440000, and with the largest offset of 32767 it is still below the int32 limit.
    if (!fits(m_minX) || !fits(m_minY) || !fits(int64_t(maxX) + 1) || !fits(int64_t(maxY) + 1) ||
        cols < 1 || rows < 1 || cols * rows > 1000000 ||
        uint64_t(kHeaderSize) + uint64_t(cols * rows) * 8 > m_file.Size()) {
        m_cols = m_rows = 0;
        return false;
    }
    m_cols = int(cols);
    m_rows = int(rows);
    char date[40];
    std::snprintf(date, sizeof date, "%04u%02u%02u", RdU32(m_header + 24), RdU32(m_header + 28),
                  RdU32(m_header + 32));
    m_mapDate = navmap::ParseDecimal(date);  // held to int32: the fields come from the file
    const int cells = GetCellCount();
    std::vector<uint8_t> arrays(size_t(cells) * 8);
    if (!m_file.ReadAt(kHeaderSize, arrays.data(), arrays.size())) return false;
    m_blockOffsets.resize(size_t(cells));
    m_nodeCounts.resize(size_t(cells));
    for (int c = 0; c < cells; ++c) {
        m_blockOffsets[size_t(c)] = RdU32(&arrays[size_t(c) * 4]);
        // The second array starts where the first one ends: with 100 cells, cell 3 has its offset
        // at byte 12 and its count at byte 412.
        m_nodeCounts[size_t(c)] = RdU32(&arrays[size_t(cells + c) * 4]);
    }
    m_blocks.assign(size_t(cells), nullptr);
    m_classes.assign(size_t(cells), 0);
    // per-cell side arrays exist (empty) even when a side table is missing
    m_nodeFirst.assign(size_t(cells), 0);
    m_sdstGrid.assign(size_t(cells), 0xFFFFFFFFu);
    m_limitFirst.assign(size_t(cells), 0);

    CString f = Folder();
    if (!m_roadNames.Load(f + u"RoadName.dat", f + u"RoadIndex.tab", f + u"RoadOffset.idx")) return false;
    if (!navmap::ReadWholeFile(f + u"RoadNum.tab", m_roadNum)) return false;
    std::vector<uint8_t> raw;
    if (!navmap::ReadWholeFile(f + u"RoadNode.dat", raw) || raw.size() < size_t(cells) * 4) return false;
    for (int c = 0; c < cells; ++c) m_nodeFirst[size_t(c)] = RdU32(&raw[size_t(c) * 4]);
    // Behind the table of first entries lie the node positions, 4 bytes each. m_nodeFirst counts
    // in entries from here, not in bytes.
    m_nodes.assign(raw.begin() + long(cells) * 4, raw.end());
    if (!navmap::ReadWholeFile(f + u"SDST.dat", m_sdst)) return false;
    // The flag reader takes a second word after the first: zero padding keeps
    // it inside the buffer for strings at the very end of the file.
    m_sdst.resize(m_sdst.size() + 8, 0);
    if (!navmap::ReadWholeFile(f + u"SDSTGrid.tab", raw)) return false;
    // A cell beyond a short table keeps 0xFFFFFFFF, a start that FlagsOf finds to be past the end
    // of m_sdst, so its flags read as 0.
    m_sdstGrid.assign(size_t(cells), 0xFFFFFFFFu);
    for (size_t c = 0; c < size_t(cells) && c * 4 + 4 <= raw.size(); ++c) m_sdstGrid[c] = RdU32(&raw[c * 4]);
    if (!navmap::ReadWholeFile(f + u"ZipCode.tab", m_zip)) return false;
    if (!navmap::ReadWholeFile(f + u"SpeedLimit.dat", raw) || raw.size() < size_t(cells) * 4) return false;
    for (int c = 0; c < cells; ++c) m_limitFirst[size_t(c)] = RdU32(&raw[size_t(c) * 4]);
    // The limits follow their first-entry table in the same way, with one entry per link instead
    // of one per node.
    m_limits.assign(raw.begin() + long(cells) * 4, raw.end());
    m_open = true;
    return true;
}

int CNaviData::GetRecordSize(int level, int layer) const {
    if (level < 0 || level > 1 || layer < 0 || layer > 6) return 0;
    if (level == 0 && layer == 1) return 12;
    return int(int8_t(m_header[40 + level + layer * 2]));
}

POINT CNaviData::GetCellOrigin(int cell) const {
    POINT p{0, 0};
    if (!IsValidCell(cell)) return p;
    // Cells are numbered row by row. With 5 columns and a first corner of (17, 240), cell 12 is
    // column 2 of row 2 and starts at (190000, 2420000).
    p.x = LONG((cell % m_cols + m_minX) * 10000);
    p.y = LONG((cell / m_cols + m_minY) * 10000);
    return p;
}

int CNaviData::GetNodeCount(int cell) const {
    return IsValidCell(cell) && size_t(cell) < m_nodeCounts.size() ? int(m_nodeCounts[size_t(cell)]) : 0;
}

bool CNaviData::IsRoadBlockLoaded(int cell) const {
    return IsValidCell(cell) && size_t(cell) < m_blocks.size() && m_blocks[size_t(cell)];
}

// Takes the room for a cell's links and connections but does not publish the block. 0 also covers
// a cell with nothing to load: invalid, without an offset, already loaded or with counts the file
// cannot hold. It therefore does not promise a reservation. -2 means the heap is full, and then
// nothing stays allocated.
int CNaviData::ReserveRoadBlock(int cell) {
    // There is one reservation slot; a block still waiting in it would be lost when the slot is
    // set again.
    DropRoadBlock();
    if (!IsValidCell(cell) || size_t(cell) >= m_blocks.size()) return 0;
    uint32_t off = m_blockOffsets[size_t(cell)];
    if (off < 1 || m_blocks[size_t(cell)]) return 0;
    uint8_t nm[8];
    if (!m_file.ReadAt(off, nm, 8)) return 0;  // a block past the end: no links
    uint64_t n = RdU32(nm), m = RdU32(nm + 4);
    // The counts are checked before they size an allocation. The connection limit is the largest
    // value of the 18-bit first index that a link carries.
    if (n > 0xFFFF || m > 0x3FFFF || off + 8 + n * kLinkSize + m * 2 > m_file.Size()) return 0;
    auto* head = static_cast<RoadBlock*>(m_heap->Alloc(sizeof(RoadBlock)));
    if (!head) return -2;
    new (head) RoadBlock();
    head->n = uint32_t(n);
    head->m = uint32_t(m);
    head->links = static_cast<uint8_t*>(m_heap->Alloc(n * kLinkSize));
    // The heap gives a real pointer even for a size of 0, so a block without connections is not
    // taken for a full heap.
    head->conns = head->links ? static_cast<uint8_t*>(m_heap->Alloc(m * 2)) : nullptr;
    if (!head->links || !head->conns) {
        m_heap->Free(head->links, n * kLinkSize);
        m_heap->Free(head, sizeof(RoadBlock));
        return -2;
    }
    m_reserved = head;
    m_reservedCell = cell;
    return 0;
}

// Reads the data of the reserved block and hands the block over to m_blocks, which owns it from
// then on. Without a reservation it does nothing, so it may follow a ReserveRoadBlock that
// returned 0 for any reason.
void CNaviData::FillRoadBlock() {
    RoadBlock* head = m_reserved;
    if (!head) return;
    m_reserved = nullptr;
    const uint64_t off = m_blockOffsets[size_t(m_reservedCell)];
    m_file.ReadAt(off + 8, head->links, size_t(head->n) * kLinkSize);
    m_file.ReadAt(off + 8 + uint64_t(head->n) * kLinkSize, head->conns, size_t(head->m) * 2);
    m_blocks[size_t(m_reservedCell)] = head;
    // One bit for each road class found, so a class 3 link sets 1 << 3. FreeRoadBlock leaves the
    // mask alone, so it outlives the block.
    uint16_t classes = kClassesKnown;
    for (uint32_t i = 0; i < head->n; ++i)
        classes |= uint16_t(1u << ClassOfWord(RdU32(head->links + size_t(i) * kLinkSize + 4)));
    m_classes[size_t(m_reservedCell)] = classes;
}

void CNaviData::DropRoadBlock() {
    RoadBlock* b = m_reserved;
    if (!b) return;
    m_reserved = nullptr;
    // The heap keeps its own count of bytes in use, so the sizes given back must equal those asked
    // for in ReserveRoadBlock.
    m_heap->Free(b->conns, size_t(b->m) * 2);
    m_heap->Free(b->links, size_t(b->n) * kLinkSize);
    m_heap->Free(b, sizeof(RoadBlock));
}

void CNaviData::FreeRoadBlock(int cell) {
    if (!IsValidCell(cell) || size_t(cell) >= m_blocks.size() || !m_blocks[size_t(cell)]) return;
    RoadBlock* b = m_blocks[size_t(cell)];
    m_heap->Free(b->conns, size_t(b->m) * 2);
    m_heap->Free(b->links, size_t(b->n) * kLinkSize);
    m_heap->Free(b, sizeof(RoadBlock));
    // The empty slot lets ReserveRoadBlock load the cell again; a slot still set would make it
    // return at once.
    m_blocks[size_t(cell)] = nullptr;
}

// Has the owner load and pin the cell, then returns its link block. The caller holds the lock.
// Road records and links are separate data, so links are still returned when the records are
// absent, and the result is null when there are no links.
CNaviData::RoadBlock* CNaviData::Road(int cell) {
    if (!IsValidCell(cell) || size_t(cell) >= m_blocks.size()) return nullptr;
    if (m_owner->Ensure(cell, 0, 1, nullptr) == nullptr && !m_blocks[size_t(cell)]) return nullptr;
    return m_blocks[size_t(cell)];
}

namespace {
// The words are packed as follows. w1: bits 0-7 flag bit position, 8-21 length, 25-26 one-way,
// 27-28 form. w2: bits 0-17 first connection, 21-23 and 24-26 the cell steps of the start and the
// end, 27-31 kind. w3: bits 0-2 and 3-5 the connection counts of the start and the end, each less
// one.
void DecodeLink(const uint8_t* p, uint16_t& startNode, uint16_t& endNode, uint32_t& w1, uint32_t& w2, uint32_t& w3) {
    startNode = RdU16(p);
    endNode = RdU16(p + 2);
    w1 = RdU32(p + 4);
    w2 = RdU32(p + 8);
    w3 = RdU32(p + 12);
}
int FormOfWord(uint32_t w1) { return int((w1 >> 27) & 3); }
int KindOfWord(uint32_t w2) { return int((w2 >> 27) & 31); }
}  // namespace

bool CNaviData::ReadLink(int cell, int link, Link& out) {
    RoadBlock* b = Road(cell);
    if (!b || link < 0 || uint32_t(link) >= b->n) return false;
    DecodeLink(b->links + size_t(link) * kLinkSize, out.startNode, out.endNode, out.w1, out.w2, out.w3);
    return true;
}

// Does the work of ReadLink on roads already fetched. It loads nothing, so the lock under which c
// was filled must still be held.
bool CNaviData::ReadLinkOf(const CellRoads& c, int link, Link& out) {
    if (!c.links || link < 0 || link >= c.linkCount) return false;
    DecodeLink(c.links + size_t(link) * kLinkSize, out.startNode, out.endNode, out.w1, out.w2, out.w3);
    return true;
}

// Fetches the records and links of a cell once for many lookups. The result tells only whether
// there are links; records can be null beside them, and the readers check each pointer for
// themselves.
bool CNaviData::GetCellRoads(int cell, CellRoads& out) {
    out = CellRoads{};
    // Set ahead of the checks, because NodePositionOf falls back to the origin of this cell.
    out.cell = cell;
    if (!IsValidCell(cell) || size_t(cell) >= m_blocks.size()) return false;
    out.records = m_owner->Ensure(cell, 0, 1, &out.recordCount);
    if (!out.records) out.recordCount = 0;
    if (RoadBlock* b = m_blocks[size_t(cell)]) {
        out.links = b->links;
        out.linkCount = int(b->n);
    }
    return out.linkCount > 0;
}

int CNaviData::LinkFormOf(const CellRoads& c, int link) {
    Link l;
    return ReadLinkOf(c, link, l) ? FormOfWord(l.w1) : 0;
}

int CNaviData::RoadKindOf(const CellRoads& c, int link) {
    Link l;
    return ReadLinkOf(c, link, l) ? KindOfWord(l.w2) : 0;
}

uint16_t CNaviData::RoadNameIdOf(const CellRoads& c, int link) {
    const uint8_t* r = RecordOf(c, link);
    // 0xFFFF stands for no name; GetRoadName turns it into an empty string.
    return r ? RdU16(r + 4) : 0xFFFF;
}

int CNaviData::RoadNumberOf(const CellRoads& c, int link) const {
    const uint8_t* r = RecordOf(c, link);
    if (!r) return 0;
    // The word at byte 8 packs two 9-bit indexes: 0x605 gives road number entry 5 and zip code
    // entry 3.
    size_t idx = RdU32(r + 8) & 0x1FF;
    return idx * 2 + 2 <= m_roadNum.size() ? RdU16(&m_roadNum[idx * 2]) : 0;
}

CString CNaviData::DistrictNameOf(const CellRoads& c, int link) const {
    const uint8_t* r = RecordOf(c, link);
    if (!r) return CString();
    char d[17];
    GetZipCodeEntry(int((RdU32(r + 8) >> 9) & 0x1FF), d);
    return Big5ToString(d, 16);
}

POINT CNaviData::NodePositionOf(const CellRoads& c, int link, int end) {
    Link l;
    if (!ReadLinkOf(c, link, l)) return GetCellOrigin(c.cell);
    return GetNodePositionByIndex(c.cell, end == 0 ? l.startNode : l.endNode);
}

// The end points are the link's nodes; the ones between come from the pool.
// A link without a point count has its start node twice, and a pool entry
// that is missing gives the start node too.
void CNaviData::LinkPointsOf(CellRoads& c, int link, std::vector<POINT>& points) {
    points.clear();
    const uint8_t* r = RecordOf(c, link);
    const int count = r ? (RdU16(r + 6) & 0xFFF) : 0;
    if (count == 0) {
        Link l;
        // With no record but a valid link the list has two equal points; for a link that does not
        // exist it stays empty.
        if (ReadLinkOf(c, link, l)) points.assign(2, NodePositionOf(c, link, 0));
        return;
    }
    points.reserve(size_t(count));
    const POINT start = NodePositionOf(c, link, 0);
    points.push_back(start);
    if (count < 2) return;
    // A two-point link needs nothing from the pool. poolTried also remembers a failed attempt, so
    // a cell without a pool is not asked for again at every link.
    if (count > 2 && !c.poolTried) {
        c.poolTried = true;
        c.pool = m_owner->Ensure(c.cell, 1, 1, &c.poolCount);
        if (!c.pool) c.poolCount = 0;
    }
    const uint32_t first = (RdU32(r) >> 4) & 0x3FFFFF;
    const POINT o = GetCellOrigin(c.cell);
    // With 5 points and first = 100, the inner points 1 to 3 take pool entries 100 to 102, while
    // points 0 and 4 are the nodes.
    for (int k = 1; k < count - 1; ++k) {
        uint64_t idx = uint64_t(first) + uint64_t(k) - 1;
        if (!c.pool || idx >= uint64_t(c.poolCount)) {
            points.push_back(start);
            continue;
        }
        points.push_back(POINT{o.x + RdI16(c.pool + idx * 4), o.y + RdI16(c.pool + idx * 4 + 2)});
    }
    points.push_back(NodePositionOf(c, link, 1));
}

// Points into the owner's block, so the caller holds the lock for as long as it reads the record.
const uint8_t* CNaviData::RoadRecord(int cell, int link) {
    int count = 0;
    const uint8_t* rec = m_owner->Ensure(cell, 0, 1, &count);
    if (!rec || link < 0 || link >= count) return nullptr;
    return rec + size_t(link) * 12;
}

int CNaviData::GetLinkCount(int cell) {
    Guard g(m_owner);
    RoadBlock* b = Road(cell);
    return b ? int(b->n) : 0;
}

int CNaviData::GetLinkNode(int cell, int link, int end) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return 0;
    return end == 0 ? l.startNode : l.endNode;
}

// Makes a locked getter for one packed field; a link that does not exist gives 0.
#define LINK_FIELD(name, expr)            \
    int CNaviData::name(int cell, int link) { \
        Guard g(m_owner);                 \
        Link l;                           \
        if (!ReadLink(cell, link, l)) return 0; \
        return int(expr);                 \
    }
LINK_FIELD(GetLinkLength, (l.w1 >> 8) & 0x3FFF)
LINK_FIELD(GetRoadClass, ClassOfWord(l.w1))
LINK_FIELD(GetOneWay, (l.w1 >> 25) & 3)
LINK_FIELD(GetLinkForm, FormOfWord(l.w1))
LINK_FIELD(GetRoadKind, KindOfWord(l.w2))
#undef LINK_FIELD

int CNaviData::GetConnectionCount(int cell, int link, int end) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return 0;
    // The field holds the count less one, so an existing link has 1 to 8 connections at each end,
    // which is why callers pass arrays of 8.
    return int(end == 0 ? (l.w3 & 7) : ((l.w3 >> 3) & 7)) + 1;
}

// The connections of the start node are stored first and those of the end node right behind. With
// first = 40 and 3 at the start, side 1 and k = 1 read entry 44. A side other than 0 or 1 runs
// through both lists. A k out of range gives 0, which is also a link number, so stay below
// GetConnectionCount.
int CNaviData::GetConnectedLink(int cell, int link, int side, int k) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return 0;
    RoadBlock* b = m_blocks[size_t(cell)];
    uint32_t first = l.w2 & 0x3FFFF;
    uint32_t s = (l.w3 & 7) + 1, e = ((l.w3 >> 3) & 7) + 1;
    uint32_t idx;
    if (side == 0) {
        if (k < 0 || uint32_t(k) >= s) return 0;
        idx = first + uint32_t(k);
    } else if (side == 1) {
        if (k < 0 || uint32_t(k) >= e) return 0;
        idx = first + s + uint32_t(k);
    } else {
        if (k < 0 || uint32_t(k) >= s + e) return 0;
        idx = first + uint32_t(k);
    }
    if (idx >= b->m) return 0;
    return RdU16(b->conns + size_t(idx) * 2);
}

// Turns the 3-bit code into a change of cell number: a row back, a column back, a column on or a
// row on. Other codes mean the link end stays in its own cell.
int CNaviData::StepOf(const Link& l, int end) const {
    int code = int(end == 0 ? (l.w2 >> 21) & 7 : (l.w2 >> 24) & 7);
    switch (code) {
        case 1: return -m_cols;
        case 2: return -1;
        case 3: return 1;
        case 4: return m_cols;
        default: return 0;
    }
}

// Cell reached by a step, or -1 when the step leaves the grid (also across
// the east and west edges, which index arithmetic alone would wrap).
int CNaviData::CellAfterStep(int cell, int step) const {
    if (!IsValidCell(cell)) return -1;
    // With 20 columns, cell 39 is column 19, so a step of 1 reaches column 20 and gives -1 where
    // plain addition would give cell 40 in the next row.
    int col = cell % m_cols, row = cell / m_cols;
    if (step == 1) ++col;
    else if (step == -1) --col;
    else if (step == m_cols) ++row;
    else if (step == -m_cols) --row;
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows) return -1;
    return col + row * m_cols;
}

int CNaviData::GetEndCellDelta(int cell, int link, int end) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return 0;
    // This is the raw step, not tested against the grid edge; GetEndCell does that test.
    return StepOf(l, end);
}

int CNaviData::GetEndCell(int cell, int link, int end) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return cell;
    int step = StepOf(l, end);
    if (step == 0) return cell;
    int next = CellAfterStep(cell, step);
    // A step off the grid falls back to the link's own cell, as no step does.
    if (next < 0) return cell;
    // Loads the neighbour ahead of use. The result is ignored because the cell number holds even
    // if that cell has no links.
    Road(next);
    return next;
}

uint32_t CNaviData::GetConnectionFlags(int cell, int link, int end) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return 0;
    return FlagsOf(cell, link, l, end);
}

// Gives the flag pairs of one link end, left-aligned: connection k has flag A at bit 31 - 2k and
// flag B at bit 30 - 2k. The caller must have the cell's block loaded, since it is read here
// without a check. A position outside the data gives 0.
uint32_t CNaviData::FlagsOf(int cell, int link, const Link& l, int end) const {
    const uint32_t n = m_blocks[size_t(cell)]->n;
    uint64_t area = m_sdstGrid[size_t(cell)];
    const uint64_t size = m_sdst.size();  // includes the 8 bytes of padding
    uint32_t group = uint32_t(link) / 8;
    uint64_t groupOff = 0;
    // Every eight links share a 16-bit string offset, and the first group has none because it
    // starts at 0. Link 20 is in group 2 and reads the entry at area + 2.
    if (group >= 1) {
        uint64_t at = area + uint64_t(group - 1) * 2;
        if (at + 2 > size) return 0;
        groupOff = RdU16(&m_sdst[at]);
    }
    uint32_t bitpos = l.w1 & 0xFF;
    // The strings begin behind the n / 8 offsets: with 30 links that is 6 bytes in. A bit position
    // of 19 then means byte 2, bit 3 from the top.
    uint64_t p = area + uint64_t(n / 8) * 2 + groupOff + (bitpos >> 3);
    uint32_t bit = bitpos & 7;
    if (p + 8 > size) return 0;
    uint32_t s = (l.w3 & 7) + 1, e = ((l.w3 >> 3) & 7) + 1;
    uint32_t word = RdBE32(&m_sdst[p]) << bit;
    // Up to 32 flag bits after a shift of up to 7 can run into the next word: bit 5 with 14
    // connections ends at 33, so the second word is shifted right by 27. With bit 0 the sum never
    // passes 32, which keeps the shift below 32.
    if (bit + 2 * (s + e) > 32) word |= RdBE32(&m_sdst[p + 4]) >> (32 - bit);
    // The pairs of the end node come first in the string, so those of the start node are reached
    // by moving past 2 * e bits.
    if (end == 0) word <<= 2 * e;
    return word;
}

int CNaviData::TestConnectionFlagA(int cell, int link, int end, int i) {
    if (i < 0 || i > 7) return 0;
    return (GetConnectionFlags(cell, link, end) & (0x80000000u >> (2 * i))) ? 1 : 0;
}

int CNaviData::TestConnectionFlagB(int cell, int link, int end, int i) {
    if (i < 0 || i > 7) return 0;
    return (GetConnectionFlags(cell, link, end) & (0x40000000u >> (2 * i))) ? 1 : 0;
}

int CNaviData::GetConnections(int cell, int link, int end, NaviConnection out[8]) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return 0;
    uint32_t flags;
    int n = ConnectionsOf(cell, link, l, end, out, flags);
    // The direction doubles as an end number: 0 takes the start node of the other link, 1 its end
    // node.
    for (int i = 0; i < n; ++i) out[i].farNode = GetLinkNode(out[i].cell, out[i].link, out[i].direction);
    return n;
}

// farNode is left to the caller: it loads the neighbouring cell.
int CNaviData::ConnectionsOf(int cell, int link, const Link& l, int end, NaviConnection out[8], uint32_t& flags) {
    const int count = int(end == 0 ? (l.w3 & 7) : ((l.w3 >> 3) & 7)) + 1;
    flags = FlagsOf(cell, link, l, end);
    const RoadBlock* b = m_blocks[size_t(cell)];
    const uint32_t first = (l.w2 & 0x3FFFF) + (end == 0 ? 0 : (l.w3 & 7) + 1);
    int step = StepOf(l, end);
    int n = 0;
    for (int k = 0; k < count; ++k) {
        int c = cell;
        // Only the second entry can lie in the neighbouring cell. If that cell is off the grid the
        // entry is left out, and the result is one shorter than the stored count.
        if (k == 1 && step != 0) {
            c = CellAfterStep(cell, step);
            if (c < 0) continue;
        }
        const uint32_t idx = first + uint32_t(k);
        int other = idx < b->m ? RdU16(b->conns + size_t(idx) * 2) : 0;
        // The flag is picked by the stored position k, not by the output position n, because the
        // flag string also counts an entry that was left out.
        int a = (flags & (0x80000000u >> (2 * k))) ? 1 : 0;
        NaviConnection& o = out[n++];
        o.cell = c;
        o.link = other;
        o.direction = 1 - a;
        o.farNode = 0;
    }
    return n;
}

int CNaviData::ReadLinkNames(int cell, std::vector<LinkName>& out) {
    out.clear();
    Guard g(m_owner);
    CellRoads c;
    if (!GetCellRoads(cell, c)) return 0;
    out.resize(size_t(c.linkCount));
    for (int k = 0; k < c.linkCount; ++k) {
        const uint8_t* r = RecordOf(c, k);
        // Links beyond the last road record get name id 0xFFFF and zip code 0, so the list still
        // lines up with the link numbers.
        out[size_t(k)] = {RoadNameIdOf(c, k), r ? GetZipCodeEntry(int((RdU32(r + 8) >> 9) & 0x1FF), nullptr) : 0};
    }
    return c.linkCount;
}

// Fills out for a run of links under one lock and returns how many were written; out needs room
// for count entries. The run is cut at the last link: from 90, asking for 20 of 100 links gives
// 10.
int CNaviData::ReadLinkInfos(int cell, int first, int count, LinkInfo* out) {
    Guard g(m_owner);
    RoadBlock* b = Road(cell);
    if (!b || first < 0 || count <= 0 || uint32_t(first) >= b->n) return 0;
    if (int64_t(first) + count > int64_t(b->n)) count = int(b->n) - first;
    int recordCount = 0;
    const uint8_t* records = m_owner->Ensure(cell, 0, 1, &recordCount);
    for (int i = 0; i < count; ++i) {
        const int link = first + i;
        Link l;
        DecodeLink(b->links + size_t(link) * kLinkSize, l.startNode, l.endNode, l.w1, l.w2, l.w3);
        // A cell may have fewer records than links. A null record then gives zip code 0 and a
        // width of 0 in the travel cost.
        const uint8_t* r = records && link < recordCount ? records + size_t(link) * 12 : nullptr;
        LinkInfo& o = out[i];
        o.node[0] = l.startNode;
        o.node[1] = l.endNode;
        o.pos[0] = GetNodePositionByIndex(cell, l.startNode);
        o.pos[1] = GetNodePositionByIndex(cell, l.endNode);
        o.length = int((l.w1 >> 8) & 0x3FFF);
        o.roadClass = ClassOfWord(l.w1);
        o.oneWay = int((l.w1 >> 25) & 3);
        o.roadKind = KindOfWord(l.w2);
        o.travelCost = TravelCostOf(cell, link, l, r);
        o.zip = r ? GetZipCodeEntry(int((RdU32(r + 8) >> 9) & 0x1FF), nullptr) : 0;
        for (int end = 0; end < 2; ++end) {
            o.step[end] = StepOf(l, end);
            NaviConnection conns[8];
            uint32_t flags;
            // The flag strings count a neighbour entry left out (outside the
            // grid), so the indexes past it move by one.
            const int listed = int(end == 0 ? (l.w3 & 7) : ((l.w3 >> 3) & 7)) + 1;
            const int n = ConnectionsOf(cell, link, l, end, conns, flags);
            const bool skipped = listed != n;
            o.connCount[end] = n;
            for (int k = 0; k < n; ++k) {
                // Only entry 1 can be missing, so one step is enough: with 3 listed and 2
                // returned, the second result is stored entry 2 and its flag B is 0x40000000 >> 4.
                const int bit = (skipped && k >= 1) ? k + 1 : k;
                o.conns[end][k] = {conns[k].cell, conns[k].link, conns[k].direction,
                                   (flags & (0x40000000u >> (2 * bit))) != 0};
            }
        }
    }
    return count;
}

// Nodes are signed 16-bit offsets from the cell's origin, and a node without an entry gives the
// origin itself. Only tables filled by Open are used, so no block has to be loaded.
POINT CNaviData::GetNodePositionByIndex(int cell, int node) {
    POINT p = GetCellOrigin(cell);
    if (!IsValidCell(cell) || node < 0) return p;
    uint64_t entry = uint64_t(m_nodeFirst[size_t(cell)]) + uint64_t(node);
    if ((entry + 1) * 4 > m_nodes.size()) return p;
    p.x += RdI16(&m_nodes[entry * 4]);
    p.y += RdI16(&m_nodes[entry * 4 + 2]);
    return p;
}

POINT CNaviData::GetNodePosition(int cell, int link, int end) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return GetCellOrigin(cell);
    return GetNodePositionByIndex(cell, end == 0 ? l.startNode : l.endNode);
}

int CNaviData::GetLinkPointCount(int cell, int link) {
    Guard g(m_owner);
    const uint8_t* r = RoadRecord(cell, link);
    return r ? (RdU16(r + 6) & 0xFFF) : 0;
}

// Gives one point as LinkPointsOf would place it. A k below the range gives the start node and one
// above it the end node; a link with fewer than two points gives the start node for any k.
POINT CNaviData::GetLinkPoint(int cell, int link, int k) {
    Guard g(m_owner);
    const uint8_t* r = RoadRecord(cell, link);
    int count = r ? (RdU16(r + 6) & 0xFFF) : 0;
    if (k <= 0 || count < 2) return GetNodePosition(cell, link, 0);
    if (k >= count - 1) return GetNodePosition(cell, link, 1);
    uint32_t first = (RdU32(r) >> 4) & 0x3FFFFF;
    int poolCount = 0;
    const uint8_t* pool = m_owner->Ensure(cell, 1, 1, &poolCount);
    POINT p = GetCellOrigin(cell);
    uint64_t idx = uint64_t(first) + uint64_t(k) - 1;
    if (!pool || idx >= uint64_t(poolCount)) return GetNodePosition(cell, link, 0);
    p.x += RdI16(pool + idx * 4);
    p.y += RdI16(pool + idx * 4 + 2);
    return p;
}

void CNaviData::GetLinkPoints(int cell, int link, std::vector<POINT>& points) {
    Guard g(m_owner);
    CellRoads c;
    GetCellRoads(cell, c);
    LinkPointsOf(c, link, points);
}

RECT CNaviData::GetLinkBounds(int cell, int link) {
    std::vector<POINT> pts;
    GetLinkPoints(cell, link, pts);
    RECT r{0, 0, 0, 0};
    // A link without points gives an all-zero rectangle. Otherwise the edges are the outermost
    // points themselves, so a straight horizontal link has equal top and bottom.
    if (pts.empty()) return r;
    r = RECT{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        if (p.x < r.left) r.left = p.x;
        if (p.x > r.right) r.right = p.x;
        if (p.y < r.top) r.top = p.y;
        if (p.y > r.bottom) r.bottom = p.y;
    }
    return r;
}

int CNaviData::GetRoadNumber(int cell, int link) {
    Guard g(m_owner);
    CellRoads c;
    GetCellRoads(cell, c);
    return RoadNumberOf(c, link);
}

// Entries are 18 bytes, a 16-bit code and then 16 bytes of district text, so entry 3 starts at
// byte 54. The text may fill all 16 bytes, hence the 17th for the terminator. district may be null
// when only the code is wanted.
int CNaviData::GetZipCodeEntry(int index, char district[17]) const {
    if (district) district[0] = 0;
    if (index < 0 || size_t(index + 1) * 18 > m_zip.size()) return 0;
    if (district) {
        std::memcpy(district, &m_zip[size_t(index) * 18 + 2], 16);
        district[16] = 0;
    }
    return RdU16(&m_zip[size_t(index) * 18]);
}

int CNaviData::GetLinkZipCode(int cell, int link) {
    Guard g(m_owner);
    const uint8_t* r = RoadRecord(cell, link);
    return r ? GetZipCodeEntry(int((RdU32(r + 8) >> 9) & 0x1FF), nullptr) : 0;
}

CString CNaviData::GetDistrictName(int cell, int link) {
    Guard g(m_owner);
    CellRoads c;
    GetCellRoads(cell, c);
    return DistrictNameOf(c, link);
}

int CNaviData::GetLinkSpeedLimit(int cell, int link) {
    Guard g(m_owner);
    RoadBlock* b = Road(cell);
    if (!b || link < 0 || uint32_t(link) >= b->n) return 0;
    uint64_t idx = uint64_t(m_limitFirst[size_t(cell)]) + uint64_t(link);
    // Limits are stored in steps of 5, so 12 means 60. 0 is returned when there is no entry.
    return idx < m_limits.size() ? m_limits[idx] * 5 : 0;
}

int CNaviData::GetLinkWidth(int cell, int link) {
    Guard g(m_owner);
    const uint8_t* r = RoadRecord(cell, link);
    return r ? int(RdU32(r) & 15) : 0;
}

int CNaviData::GetLinkTravelCost(int cell, int link) {
    Guard g(m_owner);
    Link l;
    if (!ReadLink(cell, link, l)) return TravelCostOf(cell, -1, Link{}, nullptr);
    return TravelCostOf(cell, link, l, RoadRecord(cell, link));
}

// A link that does not exist weighs as a class 8 road of no width.
int CNaviData::TravelCostOf(int cell, int link, const Link& l, const uint8_t* record) const {
    // Both tables are indexed by class less one: S is the base speed, N the width at which that
    // speed applies unchanged.
    static const int S[8] = {110, 90, 60, 50, 50, 30, 25, 15};
    static const int N[8] = {4, 4, 4, 3, 3, 2, 1, 1};
    int c = link >= 0 ? ClassOfWord(l.w1) : 8;
    int w = record ? int(RdU32(record) & 15) : 0;
    int s = S[c - 1], n = N[c - 1];
    // Each unit of width above or below n changes the speed by a third of s / n. Class 3 with
    // width 6 gives 60 + (2 * 60 / 4) / 3 = 70. The divisions truncate, so reordering them changes
    // results.
    int speed = s + ((w - n) * s / n) / 3;
    int limit = 0;
    if (link >= 0) {
        uint64_t idx = uint64_t(m_limitFirst[size_t(cell)]) + uint64_t(link);
        limit = idx < m_limits.size() ? m_limits[idx] * 5 : 0;
    }
    // The speed weighs 60 parts and the limit 40, so a faster road gives a larger value: 70 with a
    // limit of 50 gives 6200 / 360 = 17. A missing link gives 600 / 360 = 1.
    return (speed * 60 + limit * 40) / 360;
}

uint16_t CNaviData::GetRoadNameId(int cell, int link) {
    Guard g(m_owner);
    CellRoads c;
    GetCellRoads(cell, c);
    return RoadNameIdOf(c, link);
}

size_t CNaviData::GetRoadNameBig5(uint32_t id, char* buf, size_t cap) const {
    return m_roadNames.BuildName(id, buf, cap);
}

CString CNaviData::GetRoadNameById(uint32_t id) {
    char buf[64];
    m_roadNames.BuildName(id, buf, sizeof buf);
    return Big5ToString(buf, sizeof buf);
}

CString CNaviData::GetRoadName(int cell, int link) {
    uint16_t id = GetRoadNameId(cell, link);
    // The marker must not reach the name table, where 65535 would be looked up as the last name of
    // group 16383. The lock is free again by now, but names come from tables filled by Open and do
    // not depend on loaded blocks.
    if (id == 0xFFFF) return CString();
    return GetRoadNameById(id);
}
