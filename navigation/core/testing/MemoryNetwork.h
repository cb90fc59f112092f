// A road network held in memory, built link by link: the fixture of the
// matcher, snapper and path finder tests, the benchmark's synthetic island
// and the NMEA maker's roads when no map set is at hand.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RoadNetwork.h"

struct MemLinkProps {
    int roadClass = 4;
    int oneWay = kBothWays;
    int kind = 0;
    int form = 0;
    int weight = 0;        // travel cost; 0: from class, width and limit
    int width = -1;        // width category; -1: the class's nominal width
    int speedLimit = 50;
    int zip = 100;         // zip/town code; county = zip / 1000
    int length = 0;        // 0: measured from the shape
    std::u16string name;
    std::u16string district;
    std::vector<POINT> shape;  // points between the two end nodes
};

class CMemoryNetwork : public INaviNetwork {
public:
    // Grid of cols x rows cells of 0.1 degree from (minCellX, minCellY) in tenths of a degree.
    CMemoryNetwork(int minCellX = 1200, int minCellY = 215, int cols = 28, int rows = 38);

    int AddNode(int x, int y);
    // Returns the link's global id; its (cell, link) address follows from Finish().
    int AddLink(int fromNode, int toNode, const MemLinkProps& props = {});
    // Forbids turning from link a into link b at their shared node.
    void Forbid(int linkA, int linkB) { m_forbidden.insert({linkA, linkB}); }
    void Finish();
    std::pair<int, int> Address(int linkId) const { return {m_links[size_t(linkId)].cell, m_links[size_t(linkId)].index}; }
    int LinkId(int cell, int link) const;

    int GetColumnCount() override { return m_cols; }
    int GetRowCount() override { return m_rows; }
    int CellOfPoint(POINT p) override;
    POINT GetCellOrigin(int cell) override;
    int GetLinkCount(int cell) override;
    int GetNodeCount(int cell) override;
    int GetLinkPointCount(int cell, int link) override;
    POINT GetLinkPoint(int cell, int link, int k) override;
    RECT GetLinkBounds(int cell, int link) override;
    int GetLinkLength(int cell, int link) override;
    int GetRoadClass(int cell, int link) override;
    int GetOneWay(int cell, int link) override;
    int GetRoadKind(int cell, int link) override;
    int GetLinkForm(int cell, int link) override;
    int GetLinkTravelCost(int cell, int link) override;
    int GetLinkZipCode(int cell, int link) override;
    int GetLinkNode(int cell, int link, int end) override;
    POINT GetNodePosition(int cell, int link, int end) override;
    int GetEndCellDelta(int cell, int link, int end) override;
    int GetConnections(int cell, int link, int end, NetConnection* out) override;
    std::u16string GetDistrictName(int cell, int link) override;
    std::u16string GetRoadName(int cell, int link) override;

    static int TravelCost(int roadClass, int width, int limit);

private:
    struct Link {
        int a, b;
        MemLinkProps p;
        int cell = -1, index = -1;
        int nodeNum[2] = {-1, -1};
        std::vector<POINT> pts;
        RECT bounds{};
        std::vector<NetConnection> conns[2];
        int delta[2] = {0, 0};
    };
    const Link* Get(int cell, int link) const;
    int m_minX, m_minY, m_cols, m_rows;
    std::vector<POINT> m_nodes;
    std::vector<Link> m_links;
    std::vector<std::vector<int>> m_cellLinks;
    std::vector<int> m_cellNodes;
    std::set<std::pair<int, int>> m_forbidden;
};
