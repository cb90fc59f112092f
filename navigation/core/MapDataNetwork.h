// The road network interface answered from the map database ("NaviData.dat"
// and its side tables through CMapData / CNaviData).
#pragma once

#include "MapData.h"
#include "NaviData.h"
#include "RoadNetwork.h"

// Most calls go straight to the CNaviData inside the map. The methods defined out of line adapt
// its answers: a negative link count becomes 0, box edges trade places and a connection's
// direction becomes the end it is entered at. Two borrowed pointers are its whole state.
class CMapDataNetwork : public INaviNetwork {
public:
    // The map is dereferenced here, so it must not be null. Neither pointer is deleted by this
    // class, so the map has to outlive it.
    explicit CMapDataNetwork(CMapData* map) : m_map(map), m_navi(&map->GetNaviData()) {}

    int GetColumnCount() override { return m_navi->GetColumnCount(); }
    int GetRowCount() override { return m_navi->GetRowCount(); }
    int CellOfPoint(POINT p) override { return m_map->CellOfPointChecked(p); }
    POINT GetCellOrigin(int cell) override { return m_navi->GetCellOrigin(cell); }
    int GetLinkCount(int cell) override;
    int GetNodeCount(int cell) override { return m_navi->GetNodeCount(cell); }
    int GetLinkPointCount(int c, int l) override { return m_navi->GetLinkPointCount(c, l); }
    POINT GetLinkPoint(int c, int l, int k) override { return m_navi->GetLinkPoint(c, l, k); }
    // Swaps top and bottom, so bottom is the smaller y; CMapMatcher::CollectCandidates measures
    // its gaps on that basis.
    RECT GetLinkBounds(int c, int l) override;
    int GetLinkLength(int c, int l) override { return m_navi->GetLinkLength(c, l); }
    int GetRoadClass(int c, int l) override { return m_navi->GetRoadClass(c, l); }
    int GetOneWay(int c, int l) override { return m_navi->GetOneWay(c, l); }
    int GetRoadKind(int c, int l) override { return m_navi->GetRoadKind(c, l); }
    int GetLinkForm(int c, int l) override { return m_navi->GetLinkForm(c, l); }
    int GetLinkTravelCost(int c, int l) override { return m_navi->GetLinkTravelCost(c, l); }
    int GetLinkZipCode(int c, int l) override { return m_navi->GetLinkZipCode(c, l); }
    int GetLinkNode(int c, int l, int e) override { return m_navi->GetLinkNode(c, l, e); }
    POINT GetNodePosition(int c, int l, int e) override { return m_navi->GetNodePosition(c, l, e); }
    int GetEndCellDelta(int c, int l, int e) override { return m_navi->GetEndCellDelta(c, l, e); }
    // out needs room for kMaxConnections entries; the result never exceeds that.
    int GetConnections(int cell, int link, int end, NetConnection* out) override;
    std::u16string GetDistrictName(int c, int l) override { return m_navi->GetDistrictName(c, l).GetString(); }
    std::u16string GetRoadName(int c, int l) override { return m_navi->GetRoadName(c, l).GetString(); }
    // Returns how many entries were filled, fewer than count when a read comes up short.
    int GetLinkInfos(int cell, int first, int count, NetLinkInfo* out) override;

private:
    static void Convert(const CNaviData::LinkInfo& in, NetLinkInfo& out);
    CMapData* m_map;
    CNaviData* m_navi;
};
