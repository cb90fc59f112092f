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
};

// The estimate every search uses: the larger axis distance plus half the smaller.
inline int DistanceEstimate(int dx, int dy) {
    int64_t ax = dx < 0 ? -int64_t(dx) : dx, ay = dy < 0 ? -int64_t(dy) : dy;
    int64_t d = ax > ay ? ax + ay / 2 : ay + ax / 2;
    return d > 0x7fffffff ? 0x7fffffff : int(d);
}
inline int DistanceEstimate(POINT a, POINT b) { return DistanceEstimate(b.x - a.x, b.y - a.y); }
