// Finds the road segment nearest to a point or a place, ring by ring of map
// cells around it, so that route points become start and end links.
#pragma once

#include <cstdint>

#include "PlaceRecord.h"
#include "RoadNetwork.h"

struct RoadSnapResult {
    int16_t cell;     // -1 when no road was found
    int16_t link;
    int16_t segment;
    int16_t side;     // 0 right of the segment's direction, 1 otherwise
    int32_t x, y;
};
static_assert(sizeof(RoadSnapResult) == 16);

class CRoadSnapper {
public:
    explicit CRoadSnapper(INaviNetwork* net) : m_net(net) {}
    RoadSnapResult FindNearestRoad(POINT p, int& distance);
    RoadSnapResult SnapPlace(const PlaceRecord& place, bool facilityOnly, int& distance);
    int LinkDistance(POINT p, int cell, int link, RoadSnapResult& out);
    static int Bearing(POINT from, POINT to);

private:
    RoadSnapResult Search(POINT p, const PlaceRecord* place, bool facilityOnly, int& distance);
    INaviNetwork* m_net;
};
