// The routable road network: the grid of "NaviData.dat", the road block of
// each cell (links and connection lists, loaded with the road layer of the
// map database into its heap) and the side tables of every link.
#pragma once

#include <cstdint>
#include <vector>

#include "MapCommon.h"
#include "MapHeap.h"
#include "NameTable.h"

class CMapData;

// One connection of a link end, as the path finder and matcher use it.
struct NaviConnection {
    int cell;       // cell of the connected link
    int link;       // its index in that cell
    int direction;  // travel direction on it: 0 from its start, 1 from its end (1 - flag A)
    int farNode;    // its node away from the shared one
};

class CNaviData {
public:
    static constexpr size_t kHeaderSize = 56;
    static constexpr size_t kLinkSize = 16;

    // The road data of one cell, read in place by a walk over all its links
    // without a lock and a pin per field. Valid only while the caller holds
    // the map lock it was taken under (the lock pins what it loaded); the
    // point pool is loaded when a link first needs it.
    struct CellRoads {
        int cell = -1;
        const uint8_t* links = nullptr;    // road block: 16 bytes per link
        int linkCount = 0;
        const uint8_t* records = nullptr;  // map layer 1: 12 bytes per link
        int recordCount = 0;
        const uint8_t* pool = nullptr;     // shape points of layer 1
        int poolCount = 0;
        bool poolTried = false;
    };

    explicit CNaviData(CMapData* owner);
    ~CNaviData();
    CNaviData(const CNaviData&) = delete;
    CNaviData& operator=(const CNaviData&) = delete;

    void SetHeap(CMapHeap* heap) { m_heap = heap; }
    bool Open();
    bool IsOpen() const { return m_open; }

    // Called by the map database under its lock. A load reserves the heap
    // room of the cell's road block (-2 when it does not fit; 0 also when it
    // is loaded already or the cell has none) and reads the block in only
    // once every other part of the load has found room too, so a full heap
    // costs a try and an eviction, not a read; dropping gives the room back.
    int ReserveRoadBlock(int cell);
    void FillRoadBlock();
    void DropRoadBlock();
    void FreeRoadBlock(int cell);
    bool IsRoadBlockLoaded(int cell) const;

    // Loads the cell's road data (caller holds the map lock); false when the
    // cell has no links. The readers below answer as the accessors of the
    // same names do for a link of that cell.
    bool GetCellRoads(int cell, CellRoads& out);
    // Class of a link from the class bits of its record (a walk over every
    // link of a cell asks for little else).
    static int RoadClassOf(const CellRoads& c, int link) {
        if (!c.links || link < 0 || link >= c.linkCount) return 0;
        return ClassOfWord(navmap::RdU32(c.links + size_t(link) * kLinkSize + 4));
    }
    // The road classes of a cell's links, bit c for class c, learnt when its
    // road block is read: 0 while it never was, kClassesKnown alone for a
    // block without links. Kept apart from the blocks (one word a cell), so a
    // walk can pass over a cell none of whose classes it draws without
    // loading the cell again after the cache let it go.
    static constexpr uint16_t kClassesKnown = 1;
    uint16_t GetKnownRoadClasses(int cell) const {
        return IsValidCell(cell) && size_t(cell) < m_classes.size() ? m_classes[size_t(cell)] : 0;
    }
    static int LinkFormOf(const CellRoads& c, int link);
    static int RoadKindOf(const CellRoads& c, int link);
    static uint16_t RoadNameIdOf(const CellRoads& c, int link);
    int RoadNumberOf(const CellRoads& c, int link) const;
    CString DistrictNameOf(const CellRoads& c, int link) const;
    void LinkPointsOf(CellRoads& c, int link, std::vector<POINT>& points);

    // All a route search needs of links [first, first + count) of a cell,
    // read under one lock and one load of the cell: each entry holds what the
    // accessors of the same names answer for that link. Answers how many
    // entries were filled (0 for a cell without links or a range past them).
    struct LinkInfo {
        uint16_t node[2];
        POINT pos[2];
        int length, roadClass, oneWay, roadKind, travelCost, zip;
        int step[2];       // GetEndCellDelta
        int connCount[2];  // GetConnections at each end
        struct Conn {
            int cell, link, direction;
            bool flagB;  // TestConnectionFlagB of that entry
        } conns[2][8];
    };
    int ReadLinkInfos(int cell, int first, int count, LinkInfo* out);

    // The road name id and postal code of every link of a cell (what
    // GetRoadNameId and GetLinkZipCode answer), in one locked pass: a name
    // search over the island asks this of every cell.
    struct LinkName {
        uint16_t nameId;
        int zip;
    };
    int ReadLinkNames(int cell, std::vector<LinkName>& out);

    // Every accessor below loads what it needs and answers 0 (or an empty
    // result) for a cell, link or node that does not exist.
    int GetLinkCount(int cell);
    int GetLinkNode(int cell, int link, int end);
    int GetLinkLength(int cell, int link);
    int GetRoadClass(int cell, int link);
    int GetOneWay(int cell, int link);
    int GetLinkForm(int cell, int link);
    int GetRoadKind(int cell, int link);
    int GetConnectionCount(int cell, int link, int end);
    int GetConnectedLink(int cell, int link, int side, int k);
    int GetConnections(int cell, int link, int end, NaviConnection out[8]);
    uint32_t GetConnectionFlags(int cell, int link, int end);
    int TestConnectionFlagA(int cell, int link, int end, int i);
    int TestConnectionFlagB(int cell, int link, int end, int i);
    int GetEndCellDelta(int cell, int link, int end);
    int GetEndCell(int cell, int link, int end);
    POINT GetNodePosition(int cell, int link, int end);
    POINT GetNodePositionByIndex(int cell, int node);
    int GetLinkPointCount(int cell, int link);
    POINT GetLinkPoint(int cell, int link, int k);
    void GetLinkPoints(int cell, int link, std::vector<POINT>& points);
    RECT GetLinkBounds(int cell, int link);
    int GetRoadNumber(int cell, int link);
    int GetLinkZipCode(int cell, int link);
    CString GetDistrictName(int cell, int link);
    int GetLinkSpeedLimit(int cell, int link);
    int GetLinkTravelCost(int cell, int link);
    int GetLinkWidth(int cell, int link);
    uint16_t GetRoadNameId(int cell, int link);
    CString GetRoadName(int cell, int link);
    CString GetRoadNameById(uint32_t id);
    // Big5 form of a road name (at most cap - 1 bytes).
    size_t GetRoadNameBig5(uint32_t id, char* buf, size_t cap) const;

    void GetBounds(int& minCellX, int& minCellY) const {
        minCellX = m_minX;
        minCellY = m_minY;
    }
    int GetColumnCount() const { return m_cols; }
    int GetRowCount() const { return m_rows; }
    int GetCellCount() const { return m_cols * m_rows; }
    int GetNodeCount(int cell) const;
    // Map date as yyyymmdd (the "map version" the navigation state shows).
    int GetMapDate() const { return m_mapDate; }
    // Record size of (level, layer) of "MapData.dat"; the road layer is 12.
    int GetRecordSize(int level, int layer) const;
    POINT GetCellOrigin(int cell) const;
    bool IsValidCell(int cell) const { return cell >= 0 && cell < m_cols * m_rows; }
    int GetZipCodeCount() const { return int(m_zip.size() / 18); }
    int GetZipCodeEntry(int index, char district[17]) const;
    const CNameTable& GetRoadNameTable() const { return m_roadNames; }

private:
    friend class CMapData;
    struct RoadBlock {
        uint32_t n = 0, m = 0;
        uint8_t* links = nullptr;
        uint8_t* conns = nullptr;
    };
    struct Link {
        uint16_t startNode, endNode;
        uint32_t w1, w2, w3;
    };
    // Caller holds the map lock; loads and pins the cell's road data.
    RoadBlock* Road(int cell);
    bool ReadLink(int cell, int link, Link& out);
    static int ClassOfWord(uint32_t w1) { return ((w1 >> 22) & 7) == 0 ? 8 : int((w1 >> 22) & 7); }
    static bool ReadLinkOf(const CellRoads& c, int link, Link& out);
    static const uint8_t* RecordOf(const CellRoads& c, int link) {
        return c.records && link >= 0 && link < c.recordCount ? c.records + size_t(link) * 12 : nullptr;
    }
    POINT NodePositionOf(const CellRoads& c, int link, int end);
    const uint8_t* RoadRecord(int cell, int link);
    int StepOf(const Link& l, int end) const;
    // The connection flag word of a link end (caller holds the lock).
    uint32_t FlagsOf(int cell, int link, const Link& l, int end) const;
    // The connections of a link end, as GetConnections lists them.
    int ConnectionsOf(int cell, int link, const Link& l, int end, NaviConnection out[8], uint32_t& flags);
    int TravelCostOf(int cell, int link, const Link& l, const uint8_t* record) const;
    int CellAfterStep(int cell, int step) const;

    CMapData* m_owner;
    CMapHeap* m_heap = nullptr;
    bool m_open = false;
    navmap::CMapFile m_file;
    uint8_t m_header[kHeaderSize] = {};
    int m_minX = 0, m_minY = 0, m_cols = 0, m_rows = 0;
    int m_mapDate = 0;
    std::vector<uint32_t> m_blockOffsets;
    std::vector<uint32_t> m_nodeCounts;
    std::vector<RoadBlock*> m_blocks;
    std::vector<uint16_t> m_classes;
    RoadBlock* m_reserved = nullptr;  // room taken, not read yet
    int m_reservedCell = -1;
    CNameTable m_roadNames;
    std::vector<uint8_t> m_roadNum;
    std::vector<uint8_t> m_zip;
    std::vector<uint32_t> m_nodeFirst;
    std::vector<uint8_t> m_nodes;
    std::vector<uint8_t> m_sdst;
    std::vector<uint32_t> m_sdstGrid;
    std::vector<uint32_t> m_limitFirst;
    std::vector<uint8_t> m_limits;
};
