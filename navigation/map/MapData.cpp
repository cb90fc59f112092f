/*
 * Reads the cell-based map files and keeps their record blocks in memory under one heap budget.
 * Opening loads the small tables whole but only the cell headers of the map file; a block is read
 * when a query first needs it. Queries enter a Scope, go through Ensure to load and pin a block,
 * check the item number and decode fields at fixed byte offsets. When the heap is full, the blocks
 * loaded longest ago and not pinned are freed, together with the road and freeway index blocks
 * that share the heap. Pins last until the outermost Scope ends, so a block pointer must not be
 * kept beyond it.
 */
#include "MapData.h"

#include <algorithm>
#include <cstdint>

#include "base/ce_text.h"

using navmap::RdI16;
using navmap::RdI32;
using navmap::RdU16;
using navmap::RdU32;

CMapData* g_pMapData = nullptr;

// ---------------------------------------------------------------------------
CFreewayIndex::~CFreewayIndex() {
    for (size_t c = 0; c < m_blocks.size(); ++c) FreeBlock(int(c));
}

// The file starts with one 32-bit offset per cell, so cellCount has to be the cell count of the
// open road network. Only this table is read here; the entries of a cell come later through
// ReserveBlock and FillBlock.
bool CFreewayIndex::Load(const CString& path, int cellCount) {
    if (!m_file.Open(path)) return false;
    std::vector<uint8_t> raw(size_t(cellCount) * 4);
    if (!m_file.ReadAt(0, raw.data(), raw.size())) return false;
    m_offsets.resize(size_t(cellCount));
    for (int c = 0; c < cellCount; ++c) m_offsets[size_t(c)] = RdU32(&raw[size_t(c) * 4]);
    m_blocks.assign(size_t(cellCount), Block{});
    return true;
}

// Takes the room for a cell's entries without reading them. Only -2 means the heap is full and the
// caller should evict and retry; 0 also covers a cell that has no entries or already holds its
// block, and m_reserved then stays -1 so that FillBlock does nothing.
int CFreewayIndex::ReserveBlock(int cell, int count) {
    m_reserved = -1;
    if (cell < 0 || size_t(cell) >= m_blocks.size() || count <= 0 || m_blocks[size_t(cell)].data) return 0;
    uint64_t off = m_offsets[size_t(cell)];
    // An offset the file cannot hold leaves the cell without index entries.
    if (off == 0 || off + uint64_t(count) * 4 > m_file.Size()) return 0;
    auto* p = static_cast<uint8_t*>(m_heap->Alloc(size_t(count) * 4));
    if (!p) return -2;
    m_blocks[size_t(cell)] = Block{p, count};
    m_reserved = cell;
    return 0;
}

void CFreewayIndex::FillBlock() {
    if (m_reserved < 0) return;
    const Block& b = m_blocks[size_t(m_reserved)];
    m_file.ReadAt(m_offsets[size_t(m_reserved)], b.data, size_t(b.count) * 4);
    m_reserved = -1;
}

// The heap wants the size back with the pointer, so it is worked out from the count kept in the
// block. A cell without a block is skipped, which lets callers free any cell, even twice.
void CFreewayIndex::FreeBlock(int cell) {
    if (cell < 0 || size_t(cell) >= m_blocks.size() || !m_blocks[size_t(cell)].data) return;
    m_heap->Free(m_blocks[size_t(cell)].data, size_t(m_blocks[size_t(cell)].count) * 4);
    m_blocks[size_t(cell)] = Block{};
}

// An entry has 4 bytes: a signed 16-bit index, then the direction byte. Entries are numbered like
// the links of the cell. On false, index and direction are left as they were.
bool CFreewayIndex::GetEntry(int cell, int link, int& index, int& direction) const {
    if (cell < 0 || size_t(cell) >= m_blocks.size()) return false;
    const Block& b = m_blocks[size_t(cell)];
    if (!b.data || link < 0 || link >= b.count) return false;
    index = RdI16(b.data + size_t(link) * 4);
    direction = b.data[size_t(link) * 4 + 2];
    return true;
}

// The 100-byte head starts with one 16-bit record count per group; the 44-byte records follow,
// group after group. Counts of 3 and 2 put group 0 at byte 100, group 1 at 232 and group 2 at 320.
bool CFreewayPoi::Load(const CString& path) {
    if (!navmap::ReadWholeFile(path, m_data) || m_data.size() < 100) return false;
    size_t at = 100;
    for (int g = 0; g < kGroups; ++g) {
        size_t size = RdU16(&m_data[size_t(g) * 2]);
        m_start[g] = at;
        // A group that runs past the file keeps only the records it holds.
        size_t room = at <= m_data.size() ? (m_data.size() - at) / 44 : 0;
        // In a file of 200 bytes a first count of 3 is cut to 2, as (200 - 100) / 44 is 2; the
        // next group then starts at 188 and gets no records.
        if (size > room) size = room;
        m_size[g] = int(size);
        at += size * 44;
    }
    return true;
}

bool CFreewayPoi::GetRecord(int g, int k, FacilityRecord& out) const {
    if (g < 0 || g >= kGroups || k < 0 || k >= m_size[g]) return false;
    const uint8_t* p = &m_data[m_start[g] + size_t(k) * 44];
    std::memcpy(out.name, p, 36);
    // The name may fill all 36 bytes of its field, so the terminator has to be added behind them.
    out.name[36] = 0;
    out.x = RdI32(p + 36);
    out.y = RdI32(p + 40);
    return true;
}

// Maps a freeway's road number to its group in the facility file. Numbers outside the listed
// ranges fall into group 0: 32 gives 0, while 31 gives 3.
int CFreewayPoi::GroupOfRoadNumber(int r) {
    if (r == 11) return 8;
    if (r >= 20 && r <= 29) return 1;
    if (r == 30) return 2;
    if (r == 31) return 3;
    if (r >= 40 && r <= 49) return 4;
    if (r >= 50 && r <= 59) return 5;
    if (r >= 80 && r <= 89) return 6;
    if (r >= 100 && r <= 109) return 7;
    return 0;
}

// The file holds one 32-bit count per cell, 4 more bytes, then 64-byte records in cell order. The
// start of each cell is the sum of the counts before it: counts 2, 0, 3 give first records 0, 2,
// 2.
bool CSpeedCameraTable::Load(const CString& path, int cellCount) {
    if (!navmap::ReadWholeFile(path, m_data)) return false;
    // The counts follow the grid of the map, not a fixed cell count.
    size_t head = size_t(cellCount) * 4 + 4;
    // Set to zero before the size check, so that a file too short for its head leaves cells that
    // report no cameras.
    m_counts.assign(size_t(cellCount), 0);
    m_first.assign(size_t(cellCount), 0);
    if (m_data.size() < head) return false;
    m_records = (m_data.size() - head) / 64;
    // The counts come unchecked from the file; a 64-bit sum cannot wrap on them, and GetCount
    // later holds it against the records really there.
    uint64_t sum = 0;
    for (int c = 0; c < cellCount; ++c) {
        m_first[size_t(c)] = sum;
        m_counts[size_t(c)] = RdU32(&m_data[size_t(c) * 4]);
        sum += m_counts[size_t(c)];
    }
    return true;
}

// Cuts the stored count to the records in the file: with 10 records, a cell that starts at 8 and
// claims 5 has 2. Get relies on this for its bounds.
int CSpeedCameraTable::GetCount(int cell) const {
    if (cell < 0 || size_t(cell) >= m_counts.size()) return 0;
    uint64_t first = m_first[size_t(cell)], n = m_counts[size_t(cell)];
    if (first >= m_records) return 0;
    return int(std::min<uint64_t>(n, m_records - first));
}

// Answers a record of zeros when k is outside the cell's count, so callers should take k from
// GetCount.
SpeedCamera CSpeedCameraTable::Get(int cell, int k) const {
    SpeedCamera s{};
    if (k < 0 || k >= GetCount(cell)) return s;
    const uint8_t* p = &m_data[size_t(m_counts.size()) * 4 + 4 + size_t(m_first[size_t(cell)] + uint64_t(k)) * 64];
    std::memcpy(s.text, p, 50);
    s.text[50] = 0;
    s.x = RdI32(p + 52);
    s.y = RdI32(p + 56);
    s.extra = RdI32(p + 60);
    return s;
}

// ---------------------------------------------------------------------------
CMapData::CMapData() : m_navi(this) {
    // The road network and the freeway index draw on the same heap as the map blocks, so evicting
    // a map block can make room for them.
    m_navi.SetHeap(&m_heap);
    m_freewayIndex.SetHeap(&m_heap);
}

CMapData::~CMapData() {
    m_lock.lock();
    FreeAllBlocks();
    m_lock.unlock();
}

// Must run while the headers are still those the blocks were loaded with, as they give the block
// sizes. The second loop takes what is held outside the load order.
void CMapData::FreeAllBlocks() {
    while (!m_keys.empty()) {
        FreeBlockOfKey(m_keys.front());
        m_keys.pop_front();
    }
    for (int c = 0; c < m_navi.GetCellCount(); ++c) {
        m_navi.FreeRoadBlock(c);
        m_freewayIndex.FreeBlock(c);
    }
}

// Scopes nest when one query calls another, so the pins go only with the outermost one. They are
// cleared before the lock is released because m_pins is shared under it.
void CMapData::Unlock() {
    if (--m_depth == 0) m_pins.clear();
    m_lock.unlock();
}

// After a failure m_failedFile names the file at fault. OpenFiles sets it for the files it loads
// itself; a failure without a name comes from the road network.
bool CMapData::Open() {
    Scope s(this);
    // Opening again starts from an empty heap: the blocks of the files as
    // they were belong to headers that are read anew.
    FreeAllBlocks();
    m_failedFile = nullptr;
    const bool ok = OpenFiles();
    if (!ok && !m_failedFile) m_failedFile = u"NaviData.dat";
    return ok;
}

bool CMapData::OpenFiles() {
    // Without the grid of the road network nothing of "MapData.dat" can be
    // indexed, so a network that does not open fails the whole opening.
    if (!m_navi.Open() && m_navi.GetCellCount() == 0) return false;
    // A network that gave its grid but is not fully open does not stop the loading; the other
    // files are still read and the result is reported as false at the end.
    const bool naviOk = m_navi.IsOpen();
    CString f = GetAppFolder() + u"\\";
    auto failed = [this](const char16_t* name) {
        m_failedFile = name;
        return false;
    };
    if (!m_file.Open(f + u"MapData.dat")) return failed(u"MapData.dat");
    const int cells = GetCellCount();
    std::vector<uint8_t> raw(size_t(cells) * 4);
    if (!m_file.ReadAt(0, raw.data(), raw.size())) return failed(u"MapData.dat");
    m_cellOffsets.resize(size_t(cells));
    m_headers.clear();
    m_headers.resize(size_t(cells));
    // The file begins with one 32-bit header offset per cell. A header is 112 bytes, 14 pairs of
    // block offset and record count: first the blocks of level 0, then those of level 1. Empty
    // cells keep a null header.
    for (int c = 0; c < cells; ++c) {
        uint32_t off = RdU32(&raw[size_t(c) * 4]);
        uint8_t h[112];
        // A header that does not fit in the file makes the cell empty.
        if (off == 0xFFFFFFFFu || !m_file.ReadAt(off, h, sizeof h)) {
            m_cellOffsets[size_t(c)] = 0xFFFFFFFFu;
            continue;
        }
        m_cellOffsets[size_t(c)] = off;
        auto hdr = std::make_unique<CellHeader>();
        for (int b = 0; b < kBlocks; ++b) {
            hdr->offset[b] = RdI32(h + b * 8);
            hdr->count[b] = RdI32(h + b * 8 + 4);
            hdr->block[b] = nullptr;
        }
        m_headers[size_t(c)] = std::move(hdr);
    }
    if (!m_placeNames.Load(f + u"PlaceName.dat", f + u"PlaceIndex.tab", f + u"PlaceOffset.idx"))
        return failed(u"PlaceName.dat");
    if (!m_freewayIndex.Load(f + u"FreeWayIndex.dat", cells)) return failed(u"FreeWayIndex.dat");
    if (!m_addrWords.Load(f + u"AddrName.dat")) return failed(u"AddrName.dat");
    if (!m_areaCodes.Load(f + u"AreaCode.tab")) return failed(u"AreaCode.tab");
    if (!m_freewayPoi.Load(f + u"FreeWayPoi.dat")) return failed(u"FreeWayPoi.dat");
    if (!m_cameras.Load(f + u"SpeedPhoto.dat", cells)) return failed(u"SpeedPhoto.dat");
    return naviOk;
}

// The smallest record that still holds the fields read from it, so the getters need not check the
// record size again. Layer 5 needs 24 because the phone field takes bytes 20 to 23, layer 6 needs
// 13 for the attribute at byte 12, and a level 1 record is one 4-byte point.
int CMapData::MinRecordSize(int level, int layer) const {
    if (level == 1) return 4;
    static const int kMin[7] = {8, 12, 10, 10, 12, 24, 13};
    return kMin[layer];
}

// Returns 0 when the block is in memory, -1 when it cannot be. The absent bit keeps a block once
// found missing from being examined again on every query. The block is not pinned here; Ensure
// does that.
int CMapData::LoadBlock(int cell, int level, int layer) {
    Scope s(this);
    if (!HasHeader(cell)) return -1;
    if (level < 0 || level > 1 || layer < 0 || layer >= kLayers) return -1;
    const int b = level * kLayers + layer;
    const CellHeader& h = *m_headers[size_t(cell)];
    // A block is in the load order exactly while it is loaded.
    if (h.block[b]) return 0;
    if (h.absent & (1u << b)) return -1;
    const int key = cell * kBlocks + b;
    // Each failed try for lack of room frees one block, so the loop ends: either the block fits or
    // nothing unpinned is left to evict.
    for (;;) {
        int r = ReadBlock(cell, level, layer);
        if (r == 0) break;
        if (r != -2) return -1;
        if (!EvictOldest()) return -1;
    }
    m_keys.push_back(key);
    return 0;
}

// All the room the load takes (the road block, the block, the freeway
// index block) is taken before anything is read: when the heap is full one
// of them fails, the caller evicts and tries again, and reading first would
// read the parts that did fit again on every try.
int CMapData::ReadBlock(int cell, int level, int layer) {
    CellHeader& h = *m_headers[size_t(cell)];
    const int b = level * kLayers + layer;
    // Returns 0 when loaded, -1 when the block cannot be had and -2 when the heap is full. From
    // here on failures leave through fail, so that a road block reserved for this try is dropped
    // again.
    if (layer == 1 && m_navi.ReserveRoadBlock(cell) == -2) return -2;
    auto fail = [&](int r) {
        m_navi.DropRoadBlock();
        return r;
    };
    const int size = GetRecordSize(level, layer);
    auto absent = [&] {
        h.absent = uint16_t(h.absent | (1u << b));
        return fail(-1);
    };
    if (h.offset[b] == -1 || h.count[b] < 1 || size < MinRecordSize(level, layer)) return absent();
    const uint64_t bytes = uint64_t(h.count[b]) * uint64_t(size);
    // Block offsets count from the cell's header, not from the start of the file. A negative
    // offset makes this sum meaningless, so its sign is tested before the sum is used.
    const uint64_t at = uint64_t(m_cellOffsets[size_t(cell)]) + uint64_t(int64_t(h.offset[b]));
    // A block the file can never hold is treated as absent; one larger than
    // the heap's budget too, until the budget grows.
    if (h.offset[b] < 0 || at + bytes > m_file.Size()) return absent();
    // Answering -2 here would make LoadBlock evict every unpinned block for one that can never
    // fit.
    if (bytes > m_heap.Budget()) return fail(-1);
    auto* p = static_cast<uint8_t*>(m_heap.Alloc(size_t(bytes)));
    if (!p) return fail(-2);
    // The index entries run parallel to the level 0 road records, hence the same count. When their
    // room is missing, the block just taken must go back first, or the next try would take it a
    // second time.
    if (level == 0 && layer == 1 && m_freewayIndex.ReserveBlock(cell, h.count[b]) == -2) {
        m_heap.Free(p, size_t(bytes));
        return fail(-2);
    }
    // All room is taken at this point; the fills only read into it.
    m_navi.FillRoadBlock();
    m_file.ReadAt(at, p, size_t(bytes));
    ++m_reads;
    h.block[b] = p;
    // Does nothing unless ReserveBlock took a block above.
    m_freewayIndex.FillBlock();
    return 0;
}

// m_keys is in order of loading, not of use, so a block that is queried often still goes when its
// turn comes. False means that nothing can be freed because every loaded block is pinned.
bool CMapData::EvictOldest() {
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (IsPinned(*it)) continue;
        FreeBlockOfKey(*it);
        m_keys.erase(it);
        return true;
    }
    return false;
}

// Undoes the key arithmetic of LoadBlock. With 14 blocks and 7 layers, key 51 is cell 3, level 1,
// layer 2: 51 / 14 = 3, 51 % 14 = 9, 9 / 7 = 1 and 51 % 7 = 2. The caller removes the key from
// m_keys. The size is worked out as in ReadBlock, so counts and record sizes must not change while
// a block is loaded.
void CMapData::FreeBlockOfKey(int key) {
    int cell = key / kBlocks, level = (key % kBlocks) / kLayers, layer = key % kLayers;
    if (HasHeader(cell)) {
        CellHeader& h = *m_headers[size_t(cell)];
        int b = level * kLayers + layer;
        if (h.block[b]) m_heap.Free(h.block[b], size_t(h.count[b]) * size_t(GetRecordSize(level, layer)));
        h.block[b] = nullptr;
    }
    if (level == 0 && layer == 1) {
        m_navi.FreeRoadBlock(cell);
        m_freewayIndex.FreeBlock(cell);
    }
}

void CMapData::Pin(int key) {
    if (!IsPinned(key)) m_pins.push_back(key);
}

bool CMapData::IsPinned(int key) const { return std::find(m_pins.begin(), m_pins.end(), key) != m_pins.end(); }

// The way queries get at records: loads the block if needed, pins it and gives its record count.
// The caller holds a Scope, without which the pin would not protect the pointer, and passes level
// and layer in range. On null the count is 0.
const uint8_t* CMapData::Ensure(int cell, int level, int layer, int* count) {
    if (count) *count = 0;
    if (!HasHeader(cell)) return nullptr;
    const int b = level * kLayers + layer;
    const int key = cell * kBlocks + b;
    // Pin first: loading this block must not evict blocks the caller holds.
    if (!m_headers[size_t(cell)]->block[b] && LoadBlock(cell, level, layer) != 0) return nullptr;
    Pin(key);
    if (count) *count = m_headers[size_t(cell)]->count[b];
    return m_headers[size_t(cell)]->block[b];
}

// Looks only at what is in memory: null also means not loaded yet. Nothing is loaded or pinned, so
// a later load may free the block unless it was pinned through Ensure.
const uint8_t* CMapData::GetBlock(int cell, int level, int layer) const {
    if (!HasHeader(cell) || level < 0 || level > 1 || layer < 0 || layer >= kLayers)
        return nullptr;
    return m_headers[size_t(cell)]->block[level * kLayers + layer];
}

// The count stands in the cell header and is known before the block is loaded. It is the value
// from the file, even for a block that ReadBlock treats as absent.
int CMapData::GetBlockCount(int cell, int level, int layer) const {
    if (!HasHeader(cell) || level < 0 || level > 1 || layer < 0 || layer >= kLayers)
        return 0;
    return m_headers[size_t(cell)]->count[level * kLayers + layer];
}

// Loads the block, unlike GetBlockCount, and answers -1 when that fails. IsValidLink builds on
// this: with -1 no link number passes.
int CMapData::GetRecordCount(int cell, int layer) {
    Scope s(this);
    int count = 0;
    if (layer < 0 || layer >= kLayers || !Ensure(cell, 0, layer, &count)) return -1;
    return count;
}

bool CMapData::IsValidLink(int cell, int link) {
    int n = GetRecordCount(cell, 1);
    return link >= 0 && link < n;
}

// Cells are squares of 10000 units, numbered along x first, and the grid's corner is given in
// whole cells: with minX 16, x = 175000 lies in column 1. The result is not held to the grid,
// since GetCellSpan also asks for corners outside it; use CellOfPointChecked where a real cell is
// needed.
int CMapData::CellOfPoint(POINT p) const {
    int minX, minY;
    m_navi.GetBounds(minX, minY);
    // In 64 bits: a point from outside may lie far from the grid.
    int64_t col = (int64_t(p.x) - int64_t(minX) * 10000) / 10000, row = (int64_t(p.y) - int64_t(minY) * 10000) / 10000;
    int64_t cell = col + row * GetColumnCount();
    return cell < INT32_MIN || cell > INT32_MAX ? -1 : int(cell);
}

int CMapData::CellOfPointChecked(POINT p) const {
    int minX, minY;
    m_navi.GetBounds(minX, minY);
    int64_t dx = int64_t(p.x) - int64_t(minX) * 10000, dy = int64_t(p.y) - int64_t(minY) * 10000;
    // Tested before dividing, because division rounds toward zero and -5000 / 10000 would pass as
    // column 0. The column needs its own upper test too: one past the last would otherwise name
    // the first cell of the next row.
    if (dx < 0 || dy < 0) return -1;
    int64_t col = dx / 10000, row = dy / 10000;
    if (col >= GetColumnCount() || row >= GetRowCount()) return -1;
    return int(col + row * GetColumnCount());
}

// Rows grow with y and top is the larger y, so the top row is the minuend. With 20 columns,
// corners in cells 65, 68 and 25 give 68 - 65 + 1 = 4 columns and 3 - 1 + 1 = 3 rows.
void CMapData::GetCellSpan(const RECT& r, int& columns, int& rows) const {
    const int cols = GetColumnCount();
    if (cols <= 0) {
        columns = rows = 0;
        return;
    }
    int leftTop = CellOfPoint(POINT{r.left, r.top});
    int rightTop = CellOfPoint(POINT{r.right, r.top});
    int leftBottom = CellOfPoint(POINT{r.left, r.bottom});
    columns = rightTop - leftTop + 1;
    rows = leftTop / cols - leftBottom / cols + 1;
}

// A record starts with signed 16-bit x and y offsets from the cell's origin. If the point cannot
// be read, the origin itself is returned, so the result alone does not show a failure.
POINT CMapData::GetPointPosition(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    POINT p = GetCellOrigin(cell);
    if (!b || item < 0 || item >= n) return p;
    const uint8_t* r = b + size_t(item) * size_t(GetRecordSize(0, 5));
    p.x += RdI16(r);
    p.y += RdI16(r + 2);
    return p;
}

// Returns -1 for a point that cannot be read; FindNearestPoints skips records whose stored code is
// -1 as well.
int CMapData::GetPointCode(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || item < 0 || item >= n) return -1;
    return RdI32(b + size_t(item) * size_t(GetRecordSize(0, 5)) + 4);
}

int CMapData::GetPointTown(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || item < 0 || item >= n) return 0;
    return RdI32(b + size_t(item) * size_t(GetRecordSize(0, 5)) + 16);
}

size_t CMapData::GetPointNameBig5(int cell, int item, char* buf, size_t cap) {
    Scope s(this);
    // Emptied before anything can fail, so callers such as GetPointName may use the buffer without
    // looking at the result.
    if (cap) buf[0] = 0;
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || item < 0 || item >= n) return 0;
    uint16_t id = RdU16(b + size_t(item) * size_t(GetRecordSize(0, 5)) + 8);
    // 0xFFFF marks a point without a name; GetPointNameId answers the same value for a point that
    // cannot be read.
    if (id == 0xFFFF) return 0;
    return m_placeNames.BuildName(id, buf, cap);
}

uint16_t CMapData::GetPointNameId(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || item < 0 || item >= n) return 0xFFFF;
    return RdU16(b + size_t(item) * size_t(GetRecordSize(0, 5)) + 8);
}

// Collects town and name id of all points of a cell under one lock. The position in out is the
// item number, so no record may be left out.
int CMapData::ReadPointNames(int cell, std::vector<PointName>& out) {
    out.clear();
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || n <= 0) return 0;
    const size_t size = size_t(GetRecordSize(0, 5));
    out.resize(size_t(n));
    for (int i = 0; i < n; ++i) out[size_t(i)] = {RdI32(b + size_t(i) * size + 16), RdU16(b + size_t(i) * size + 8)};
    return n;
}

CString CMapData::GetPointName(int cell, int item) {
    char buf[40];
    GetPointNameBig5(cell, item, buf, sizeof buf);
    return Big5ToString(buf, sizeof buf);
}

CString CMapData::GetPointAddress(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || item < 0 || item >= n) return CString();
    // The upper 14 bits pick the address word, the lower 18 the road name: 0x000C0005 is word 3
    // and road 5. The two texts are joined in Big5 and converted once.
    uint32_t w = RdU32(b + size_t(item) * size_t(GetRecordSize(0, 5)) + 12);
    size_t word = w >> 18;
    if (word >= m_addrWords.GetCount()) return CString();
    char road[64];
    m_navi.GetRoadNameBig5(w & 0x3FFFF, road, sizeof road);
    std::string text = std::string(road) + m_addrWords.GetEntry(word);
    return CString(ce::FromBig5(text));
}

CString CMapData::GetPointPhone(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 5, &n);
    if (!b || item < 0 || item >= n) return CString();
    // The lower 5 bits pick the area code, the upper 27 are the number, which therefore always
    // fits an int: number 1234567 with code 3 is stored as 1234567 * 32 + 3.
    uint32_t w = RdU32(b + size_t(item) * size_t(GetRecordSize(0, 5)) + 20);
    std::string code = m_areaCodes.GetEntry(w & 31);
    return CString(ce::Format(u"%s-%d", ce::FromBig5(code).c_str(), int(w >> 5)));
}

// Works like GetPointNameBig5 but on layer 6, which also has its name id at byte 8.
size_t CMapData::GetAreaNameBig5(int cell, int item, char* buf, size_t cap) {
    Scope s(this);
    if (cap) buf[0] = 0;
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 6, &n);
    if (!b || item < 0 || item >= n) return 0;
    uint16_t id = RdU16(b + size_t(item) * size_t(GetRecordSize(0, 6)) + 8);
    if (id == 0xFFFF) return 0;
    return m_placeNames.BuildName(id, buf, cap);
}

CString CMapData::GetAreaName(int cell, int item) {
    char buf[50];
    GetAreaNameBig5(cell, item, buf, sizeof buf);
    return Big5ToString(buf, sizeof buf);
}

int CMapData::GetAreaAttribute(int cell, int item) {
    Scope s(this);
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, 6, &n);
    if (!b || item < 0 || item >= n) return 0;
    return b[size_t(item) * size_t(GetRecordSize(0, 6)) + 12];
}

// Level 0 holds the shape records and level 1 of the same layer the points they share. A record
// names a run in that pool. Other layers, and records whose run is not wholly inside the pool,
// give an empty list.
void CMapData::GetShapePoints(int cell, int layer, int item, std::vector<POINT>& points) {
    Scope s(this);
    points.clear();
    if (layer != 0 && layer != 2 && layer != 3 && layer != 4 && layer != 6) return;
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, layer, &n);
    if (!b || item < 0 || item >= n) return;
    const uint8_t* r = b + size_t(item) * size_t(GetRecordSize(0, layer));
    int64_t count, first;
    // Where count and first stand depends on the layer: 16 bits from byte 4 in layers 0 and 6, 32
    // bits from byte 4 in layer 4, and 16 bits from byte 6 in layers 2 and 3.
    if (layer == 0 || layer == 6) {
        count = RdI16(r + 4);
        first = RdI16(r + 6);
    } else if (layer == 4) {
        count = RdI32(r + 4);
        first = RdI32(r + 8);
    } else {
        count = RdI16(r + 6);
        first = RdI16(r + 8);
    }
    int poolCount = 0;
    const uint8_t* pool = Ensure(cell, 1, layer, &poolCount);
    // A count of 3 from 10 on uses points 10 to 12 and needs a pool of at least 13. The sum is
    // done in 64 bits, so large values from the file cannot wrap past the test.
    if (!pool || count <= 0 || first < 0 || first + count > poolCount) return;
    POINT o = GetCellOrigin(cell);
    points.reserve(size_t(count));
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* q = pool + size_t(first + k) * 4;
        points.push_back(POINT{o.x + RdI16(q), o.y + RdI16(q + 2)});
    }
}

// Reads the box stored in the record without touching its points. On false both corners are the
// cell's origin.
bool CMapData::GetRecordBounds(int layer, int cell, int item, POINT& minCorner, POINT& maxCorner) {
    Scope s(this);
    minCorner = maxCorner = GetCellOrigin(cell);
    if (layer != 0 && layer != 2 && layer != 3 && layer != 4 && layer != 6) return false;
    int n = 0;
    const uint8_t* b = Ensure(cell, 0, layer, &n);
    if (!b || item < 0 || item >= n) return false;
    const uint8_t* r = b + size_t(item) * size_t(GetRecordSize(0, layer));
    // The four bytes count steps of 40 units, and 250 steps span a cell of 10000: bytes 25, 50,
    // 100, 250 give offsets 1000, 2000 and 4000, 10000.
    minCorner.x += r[0] * 40;
    minCorner.y += r[1] * 40;
    maxCorner.x += r[2] * 40;
    maxCorner.y += r[3] * 40;
    return true;
}

// Lists the facilities along a freeway from a link on, in its direction. The answer points into
// m_facilityResult and holds until the next call. A count of -1 means that the link leads to no
// facility records; 0 means that the names ruled all of them out. Group and direction are written
// only in the second case and on success.
const FacilityRecord* CMapData::FindFacility(int cell, int link, int& count, int& firstKnown, int& group,
                                             int& direction) {
    Scope s(this);
    m_facilityResult.clear();
    count = -1;
    firstKnown = -1;
    if (!IsValidLink(cell, link) || m_navi.GetRoadClass(cell, link) != 1 || m_navi.GetRoadKind(cell, link) != 2)
        return nullptr;
    int index = 0, d = 0;
    if (!m_freewayIndex.GetEntry(cell, link, index, d) || index <= 0) return nullptr;
    int g = CFreewayPoi::GroupOfRoadNumber(m_navi.GetRoadNumber(cell, link));
    // An index outside its group has no facilities (rather than reading the
    // records of other groups).
    if (index >= m_freewayPoi.GetGroupSize(g)) return nullptr;
    group = g;
    direction = d;
    // The words for northbound and southbound, converted once to Big5 because the names are
    // searched as Big5 bytes. A name with neither word serves both directions and is kept.
    static const std::string north = ce::ToBig5(u"北上"), south = ce::ToBig5(u"南下");
    auto take = [&](int k) {
        FacilityRecord r;
        if (!m_freewayPoi.GetRecord(g, k, r)) return;
        std::string name(r.name);
        if (d != 0 && name.find(north) != std::string::npos) return;
        if (d == 0 && name.find(south) != std::string::npos) return;
        m_facilityResult.push_back(r);
    };
    // Direction 1 walks up the group and any other value walks down, starting with the link's own
    // index. In a group of 8 records, index 5 gives 5, 6, 7 or 5, 4, 3, 2, 1, 0.
    if (d == 1)
        for (int k = index; k < m_freewayPoi.GetGroupSize(g); ++k) take(k);
    else
        for (int k = index; k >= 0; --k) take(k);
    count = int(m_facilityResult.size());
    // Finds the first listed facility that lies exactly on a point stored by AddFacilityPoint;
    // firstKnown stays -1 if there is none.
    for (size_t i = 0; i < m_facilityResult.size() && firstKnown < 0; ++i)
        for (const POINT& p : m_facilityPoints)
            if (p.x == m_facilityResult[i].x && p.y == m_facilityResult[i].y) {
                firstKnown = int(i);
                break;
            }
    return m_facilityResult.empty() ? nullptr : m_facilityResult.data();
}

// Remembers the position of the first facility of the link for the firstKnown search. At most five
// points are kept; further calls change nothing.
void CMapData::AddFacilityPoint(int cell, int link) {
    Scope s(this);
    if (m_facilityPoints.size() >= 5) return;
    LoadBlock(cell, 0, 1);
    int count, known, group, dir;
    const FacilityRecord* r = FindFacility(cell, link, count, known, group, dir);
    if (r && count > 0) m_facilityPoints.push_back(POINT{r[0].x, r[0].y});
}

// Gives up to maxCount points, nearest first. Only the cell of pos and its eight neighbours are
// searched, so a maxDistance above the cell side of 10000 reaches no further cells. A filter of -1
// takes every kind.
int CMapData::FindNearestPoints(POINT pos, int filter, int maxCount, int maxDistance, std::vector<NearPoint>& out) {
    Scope s(this);
    out.clear();
    if (maxCount <= 0) return 0;
    int center = CellOfPointChecked(pos);
    if (center < 0) return 0;
    const int cols = GetColumnCount(), rows = GetRowCount();
    const int col0 = center % cols, row0 = center / cols;
    // this cell, then east, north-east, north, north-west, west, south-west,
    // south, south-east; neighbours off the grid are skipped.
    static const int kSteps[9][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const auto& st : kSteps) {
        int c = col0 + st[0], r = row0 + st[1];
        if (c < 0 || c >= cols || r < 0 || r >= rows) continue;
        int cell = c + r * cols;
        int n = 0;
        const uint8_t* b = Ensure(cell, 0, 5, &n);
        // A neighbour without points, or one whose block finds no room beside those already pinned
        // by this search, is left out and the others still count.
        if (!b) continue;
        const size_t rs = size_t(GetRecordSize(0, 5));
        POINT o = GetCellOrigin(cell);
        for (int i = 0; i < n; ++i) {
            const uint8_t* rec = b + size_t(i) * rs;
            int code = RdI32(rec + 4);
            // The filter compares the code without its last two digits: filter 12 takes codes 1200
            // to 1299.
            if (code == -1 || (filter != -1 && code / 100 != filter)) continue;
            int64_t dx = std::abs(int64_t(o.x + RdI16(rec)) - pos.x), dy = std::abs(int64_t(o.y + RdI16(rec + 2)) - pos.y);
            // An estimate without a square root that is never below the true distance: 300 by 400
            // gives 400 + 150 = 550 instead of 500. maxDistance is compared with this value.
            int64_t dist = std::max(dx, dy) + std::min(dx, dy) / 2;
            if (dist > maxDistance) continue;
            // Searching behind equal distances keeps points found earlier in front, so the order
            // of the cells decides ties.
            auto at = std::upper_bound(out.begin(), out.end(), dist,
                                       [](int64_t d, const NearPoint& p) { return d < p.distance; });
            // A point that would land behind a full list is dropped at once; one further in pushes
            // out the last, so out never stays longer than maxCount.
            if (at - out.begin() >= maxCount) continue;
            out.insert(at, NearPoint{cell, i, int(dist)});
            if (int(out.size()) > maxCount) out.pop_back();
        }
    }
    return int(out.size());
}
