// The road network as the matcher, the snapper and the path finder read it:
// links addressed by (cell, link), their shape, class, one-way code, lengths
// and weights, and the connections at each link end with the turn flags.
// CMapDataNetwork answers it from the map database; tests answer it from
// small hand-made networks.
#pragma once

#include <cstdint>
#include <string>

#include "base/ce_types.h"

struct NetConnection {
    int cell;
    int link;
    int enterEnd;   // the end of the connected link that lies at the shared node (flag A)
    bool allowed;   // the turn may be taken (flag B)
};

constexpr int kMaxConnections = 8;

// All a route search needs of one link, in one answer: what the accessors of
// INaviNetwork answer for it, its connections at both ends included.
struct NetLinkInfo {
    int node[2];
    POINT pos[2];
    int length, travelCost, roadClass, oneWay, roadKind, zip;
    int endCellDelta[2];
    int connCount[2];
    NetConnection conns[2][kMaxConnections];
};

// One-way codes of a link.
enum : int { kBothWays = 0, kOneWayForward = 1, kOneWayBackward = 2, kClosed = 3 };

class INaviNetwork {
public:
    virtual ~INaviNetwork() = default;
    virtual int GetColumnCount() = 0;
    virtual int GetRowCount() = 0;
    int GetCellCount() { return GetColumnCount() * GetRowCount(); }
    bool IsValidCell(int cell) { return cell >= 0 && cell < GetCellCount(); }
    // -1 outside the grid.
    virtual int CellOfPoint(POINT p) = 0;
    virtual POINT GetCellOrigin(int cell) = 0;
    virtual int GetLinkCount(int cell) = 0;  // 0 for a cell without roads
    virtual int GetNodeCount(int cell) = 0;
    virtual int GetLinkPointCount(int cell, int link) = 0;
    virtual POINT GetLinkPoint(int cell, int link, int k) = 0;
    virtual RECT GetLinkBounds(int cell, int link) = 0;  // left=min x, bottom=min y, right=max x, top=max y
    virtual int GetLinkLength(int cell, int link) = 0;
    virtual int GetRoadClass(int cell, int link) = 0;   // 1 freeway .. 8
    virtual int GetOneWay(int cell, int link) = 0;      // kBothWays .. kClosed
    virtual int GetRoadKind(int cell, int link) = 0;    // 3 and 5 mark freeway main roads and facilities
    // Form code 0-3 (2: a ramp); guidance compares it, the searches do not.
    virtual int GetLinkForm(int, int) { return 0; }
    virtual int GetLinkTravelCost(int cell, int link) = 0;
    virtual int GetLinkZipCode(int cell, int link) = 0;
    virtual int GetLinkNode(int cell, int link, int end) = 0;
    virtual POINT GetNodePosition(int cell, int link, int end) = 0;
    virtual int GetEndCellDelta(int cell, int link, int end) = 0;
    // Fills at most kMaxConnections entries; returns their number.
    virtual int GetConnections(int cell, int link, int end, NetConnection* out) = 0;
    virtual std::u16string GetDistrictName(int cell, int link) = 0;
    virtual std::u16string GetRoadName(int cell, int link) = 0;

    // Links [first, first + count) of a cell, clipped to its links; answers
    // how many were filled. A network over the map database answers it in
    // one locked read; this one asks link by link.
    virtual int GetLinkInfos(int cell, int first, int count, NetLinkInfo* out) {
        const int links = GetLinkCount(cell);
        if (first < 0 || count <= 0 || first >= links) return 0;
        if (count > links - first) count = links - first;
        for (int i = 0; i < count; ++i) {
            const int link = first + i;
            NetLinkInfo& o = out[i];
            for (int end = 0; end < 2; ++end) {
                o.node[end] = GetLinkNode(cell, link, end);
                o.pos[end] = GetNodePosition(cell, link, end);
                o.endCellDelta[end] = GetEndCellDelta(cell, link, end);
                int n = GetConnections(cell, link, end, o.conns[end]);
                o.connCount[end] = n < 0 ? 0 : n > kMaxConnections ? kMaxConnections : n;
            }
            o.length = GetLinkLength(cell, link);
            o.travelCost = GetLinkTravelCost(cell, link);
            o.roadClass = GetRoadClass(cell, link);
            o.oneWay = GetOneWay(cell, link);
            o.roadKind = GetRoadKind(cell, link);
            o.zip = GetLinkZipCode(cell, link);
        }
        return count;
    }
};

// The estimate every search uses: the larger axis distance plus half the smaller.
inline int DistanceEstimate(int dx, int dy) {
    int64_t ax = dx < 0 ? -int64_t(dx) : dx, ay = dy < 0 ? -int64_t(dy) : dy;
    int64_t d = ax > ay ? ax + ay / 2 : ay + ax / 2;
    return d > 0x7fffffff ? 0x7fffffff : int(d);
}
inline int DistanceEstimate(POINT a, POINT b) { return DistanceEstimate(b.x - a.x, b.y - a.y); }
