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

    explicit CNaviData(CMapData* owner);
    ~CNaviData();
    CNaviData(const CNaviData&) = delete;
    CNaviData& operator=(const CNaviData&) = delete;

    void SetHeap(CMapHeap* heap) { m_heap = heap; }
    bool Open();
    bool IsOpen() const { return m_open; }

    // Called by the map database under its lock.
    int LoadRoadBlock(int cell);
    void FreeRoadBlock(int cell);
    bool IsRoadBlockLoaded(int cell) const;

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
    const uint8_t* RoadRecord(int cell, int link);
    int StepOf(const Link& l, int end) const;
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
