// The map database: "MapData.dat" cell by cell and layer by layer, loaded on
// demand into one private heap with first-in-first-out eviction, with the
// road network, names, freeway facilities and speed cameras beside it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "MapCommon.h"
#include "MapHeap.h"
#include "NameTable.h"
#include "NaviData.h"

// Per-cell freeway index blocks: one 4-byte entry per road link.
class CFreewayIndex {
public:
    ~CFreewayIndex();
    bool Load(const CString& path, int cellCount);
    void SetHeap(CMapHeap* heap) { m_heap = heap; }
    // Takes the room of a cell's block (0, or -2 when the heap is full);
    // FillBlock reads the block last reserved in.
    int ReserveBlock(int cell, int count);
    void FillBlock();
    void FreeBlock(int cell);
    // Entry of a link: facility index and direction; false when absent.
    bool GetEntry(int cell, int link, int& index, int& direction) const;

private:
    struct Block {
        uint8_t* data = nullptr;
        int count = 0;
    };
    CMapHeap* m_heap = nullptr;
    navmap::CMapFile m_file;
    std::vector<uint32_t> m_offsets;
    std::vector<Block> m_blocks;
    int m_reserved = -1;
};

struct FacilityRecord {
    char name[37];  // Big5, terminated
    int32_t x, y;
};

class CFreewayPoi {
public:
    static constexpr int kGroups = 25;
    bool Load(const CString& path);
    int GetGroupSize(int g) const { return g >= 0 && g < kGroups ? m_size[g] : 0; }
    // Record k of group g; false outside the group.
    bool GetRecord(int g, int k, FacilityRecord& out) const;
    static int GroupOfRoadNumber(int r);

private:
    std::vector<uint8_t> m_data;
    int m_size[kGroups] = {};
    size_t m_start[kGroups] = {};
};

struct SpeedCamera {
    char text[51];
    int32_t x, y;
    int32_t extra;
};

class CSpeedCameraTable {
public:
    bool Load(const CString& path, int cellCount);
    int GetCount(int cell) const;
    SpeedCamera Get(int cell, int k) const;  // all zero outside the cell's list

private:
    std::vector<uint8_t> m_data;
    std::vector<uint32_t> m_counts;
    std::vector<uint64_t> m_first;
    size_t m_records = 0;
};

// A point found by the nearest-place search.
struct NearPoint {
    int cell, item, distance;
};

class CMapData {
public:
    static constexpr int kLayers = 7;
    static constexpr int kBlocks = 14;
    static constexpr size_t kHeapBudget = 0x500000;

    CMapData();
    ~CMapData();
    CMapData(const CMapData&) = delete;
    CMapData& operator=(const CMapData&) = delete;

    bool Open();
    // The file the last Open stopped at ("NaviData.dat", "MapData.dat", ...),
    // or null when it opened.
    const char16_t* FailedFile() const { return m_failedFile; }
    // Budget of the heap, for tests and benchmarks (before Open).
    void SetHeapBudget(size_t bytes) { m_heap.SetBudget(bytes); }
    const CMapHeap& GetHeap() const { return m_heap; }

    // The lock that serialises loading. Holding it keeps every block that is
    // loaded in memory until it is released (nothing is evicted on the other
    // thread), so a caller that reads raw blocks (GetBlock) holds it.
    void Lock() {
        m_lock.lock();
        ++m_depth;
    }
    void Unlock();
    // Lock and Unlock for one scope.
    class LockScope {
    public:
        explicit LockScope(CMapData* d) : m_data(d) { m_data->Lock(); }
        ~LockScope() { m_data->Unlock(); }
        LockScope(const LockScope&) = delete;
        LockScope& operator=(const LockScope&) = delete;

    private:
        CMapData* m_data;
    };

    int LoadBlock(int cell, int level, int layer);
    const uint8_t* GetBlock(int cell, int level, int layer) const;
    int GetBlockCount(int cell, int level, int layer) const;
    // Whether the cell has a header in "MapData.dat" (without one every block
    // count is 0).
    bool HasCellHeader(int cell) const { return HasHeader(cell); }
    int GetRecordCount(int cell, int layer);
    int GetRecordSize(int level, int layer) const { return m_navi.GetRecordSize(level, layer); }
    int GetCellCount() const { return m_navi.GetCellCount(); }
    int GetColumnCount() const { return m_navi.GetColumnCount(); }
    int GetRowCount() const { return m_navi.GetRowCount(); }
    bool IsValidCell(int cell) const { return cell >= 0 && cell < GetCellCount(); }
    bool IsValidLink(int cell, int link);
    int CellOfPoint(POINT p) const;
    // Cell of a point, -1 off the grid (floor division by column and row).
    int CellOfPointChecked(POINT p) const;
    void GetCellSpan(const RECT& r, int& columns, int& rows) const;
    int GetCellSecondValue(int cell) const { return m_navi.GetNodeCount(cell); }
    CNaviData& GetNaviData() { return m_navi; }
    POINT GetCellOrigin(int cell) const { return m_navi.GetCellOrigin(cell); }
    size_t GetLoadedBlockCount() const { return m_keys.size(); }
    uint64_t GetBlockReads() const { return m_reads; }

    POINT GetPointPosition(int cell, int item);
    int GetPointCode(int cell, int item);
    int GetPointClass(int cell, int item) { return GetPointCode(cell, item) / 1000; }
    int GetPointDetail(int cell, int item) { return GetPointCode(cell, item) % 100; }
    int GetPointTown(int cell, int item);
    CString GetPointName(int cell, int item);
    size_t GetPointNameBig5(int cell, int item, char* buf, size_t cap);
    uint16_t GetPointNameId(int cell, int item);
    // The town code and name id of every point of a cell (what GetPointTown
    // and GetPointNameId answer), in one locked pass.
    struct PointName {
        int town;
        uint16_t nameId;
    };
    int ReadPointNames(int cell, std::vector<PointName>& out);
    CString GetPointAddress(int cell, int item);
    CString GetPointPhone(int cell, int item);
    CString GetAreaName(int cell, int item);
    size_t GetAreaNameBig5(int cell, int item, char* buf, size_t cap);
    int GetAreaAttribute(int cell, int item);

    void GetShapePoints(int cell, int layer, int item, std::vector<POINT>& points);
    bool GetRecordBounds(int layer, int cell, int item, POINT& minCorner, POINT& maxCorner);
    void GetLinkPoints(int cell, int link, std::vector<POINT>& points) { m_navi.GetLinkPoints(cell, link, points); }

    CString GetRoadName(int cell, int link) { return m_navi.GetRoadName(cell, link); }
    int GetEndCellDelta(int cell, int link, int end) { return m_navi.GetEndCellDelta(cell, link, end); }
    int GetEndCell(int cell, int link, int end) { return m_navi.GetEndCell(cell, link, end); }
    uint32_t GetConnectionFlags(int cell, int link, int end) { return m_navi.GetConnectionFlags(cell, link, end); }
    int TestConnectionFlagA(int cell, int link, int end, int i) {
        return i >= 0 && i < 8 && (GetConnectionFlags(cell, link, end) & (0x80000000u >> (2 * i))) ? 1 : 0;
    }
    int GetLinkZipCode(int cell, int link) { return m_navi.GetLinkZipCode(cell, link); }
    POINT GetNodePosition(int cell, int link, int end) { return m_navi.GetNodePosition(cell, link, end); }
    int GetLinkSpeedLimit(int cell, int link) { return m_navi.GetLinkSpeedLimit(cell, link); }

    void ClearFacilityPoints() { m_facilityPoints.clear(); }
    void AddFacilityPoint(int cell, int link);
    // Facilities ahead of a freeway main-line link, in driving order; null
    // (count -1) when the link has none.
    const FacilityRecord* FindFacility(int cell, int link, int& count, int& firstKnown, int& group,
                                       int& direction);
    size_t GetFacilityPointCount() const { return m_facilityPoints.size(); }

    int GetCameraCount(int cell) const { return m_cameras.GetCount(cell); }
    SpeedCamera GetCamera(int cell, int k) const { return m_cameras.Get(cell, k); }

    // Up to maxCount points nearest to pos in its cell and the eight around
    // it, nearest first (ties in the order found).
    int FindNearestPoints(POINT pos, int filter, int maxCount, int maxDistance, std::vector<NearPoint>& out);

    const CNameTable& GetPlaceNameTable() const { return m_placeNames; }
    const CFixedTextList& GetAddrWords() const { return m_addrWords; }
    const CFixedTextList& GetAreaCodes() const { return m_areaCodes; }

private:
    friend class CNaviData;
    struct CellHeader {
        int32_t offset[kBlocks];
        int32_t count[kBlocks];
        uint8_t* block[kBlocks];
        // Blocks whose header entry or place in the file rules out any load:
        // the file and the header stay as they were opened, so those loads
        // are not tried again on every access.
        uint16_t absent = 0;
    };
    struct Scope {
        explicit Scope(CMapData* d) : m(d) { m->Lock(); }
        ~Scope() { m->Unlock(); }
        CMapData* m;
    };
    int ReadBlock(int cell, int level, int layer);
    bool EvictOldest();
    void FreeAllBlocks();
    void FreeBlockOfKey(int key);
    // Loads and pins a level-0/1 block; null when absent. Caller holds the lock.
    const uint8_t* Ensure(int cell, int level, int layer, int* count);
    void Pin(int key);
    bool IsPinned(int key) const;
    int MinRecordSize(int level, int layer) const;
    bool HasHeader(int cell) const {
        return cell >= 0 && size_t(cell) < m_headers.size() && m_headers[size_t(cell)] != nullptr;
    }

    bool OpenFiles();

    navmap::CMapFile m_file;
    const char16_t* m_failedFile = nullptr;
    std::vector<uint32_t> m_cellOffsets;
    std::list<int> m_keys;
    CNaviData m_navi;
    CFreewayIndex m_freewayIndex;
    CNameTable m_placeNames;
    CFixedTextList m_addrWords{30};
    CFixedTextList m_areaCodes{5};
    CFreewayPoi m_freewayPoi;
    std::vector<FacilityRecord> m_facilityResult;
    std::vector<POINT> m_facilityPoints;
    CSpeedCameraTable m_cameras;
    std::vector<std::unique_ptr<CellHeader>> m_headers;
    // A recursive lock, as the device's critical section; taken by every
    // accessor, so it must stay cheap (no system call when uncontended).
    std::recursive_mutex m_lock;
    int m_depth = 0;
    std::vector<int> m_pins;
    CMapHeap m_heap{kHeapBudget};
    uint64_t m_reads = 0;
};

extern CMapData* g_pMapData;
