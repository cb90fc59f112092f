/*
 * Searches the map cells in square rings around a point and measures their links by shape points
 * and by perpendicular feet on the segments. Points and places share one search; a place can add a
 * filter on road kind and a rule for roads that run through it. The first ring that yields a road
 * is the last one searched.
 */
#include "RoadSnapper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MapMatcher.h"

int CRoadSnapper::Bearing(POINT from, POINT to) {
    // Turns the counter-clockwise angle from the x axis into a clockwise one from the y axis:
    // along +x 450 - 0 = 450 becomes 90, along +y 450 - 90 = 360 becomes 0.
    int a = int(450.0 - std::atan2(double(to.y - from.y), double(to.x - from.x)) * 57.29577951);
    a %= 360;
    return a < 0 ? a + 360 : a;
}

int CRoadSnapper::LinkDistance(POINT p, int cell, int link, RoadSnapResult& out) {
    int n = m_net->GetLinkPointCount(cell, link);
    int bestV = 99999999, bestS = 99999999;
    RoadSnapResult v{}, s{};
    POINT prev{};
    for (int k = 0; k < n; ++k) {
        POINT q = m_net->GetLinkPoint(cell, link, k);
        // The last shape point is no candidate here, so the stored k names a segment that starts
        // at q.
        if (k < n - 1) {
            int d = DistanceEstimate(p, q);
            if (d < bestV) {
                bestV = d;
                v = {int16_t(cell), int16_t(link), int16_t(k), 1, q.x, q.y};
            }
        }
        if (k > 0) {
            POINT f;
            if (PerpendicularFoot(p, prev, q, f)) {
                int d = DistanceEstimate(p, f);
                if (d < bestS) {
                    bestS = d;
                    // For a segment along +y (bearing 0), a point on its +x side gives 90 and side
                    // 0, one on the other side 270 and side 1. The 6 degrees allow for
                    // whole-number coordinates and bearings.
                    int diff = (Bearing(f, p) - Bearing(prev, q) + 360) % 360;
                    int16_t side = std::abs(diff - 90) <= 6 ? 0 : 1;
                    s = {int16_t(cell), int16_t(link), int16_t(k - 1), side, f.x, f.y};
                }
            }
        }
        prev = q;
    }
    if (bestV < bestS) {
        out = v;
        return bestV;
    }
    out = s;
    return bestS;
}

RoadSnapResult CRoadSnapper::FindNearestRoad(POINT p, int& distance) { return Search(p, nullptr, false, distance); }

RoadSnapResult CRoadSnapper::SnapPlace(const PlaceRecord& place, bool facilityOnly, int& distance) {
    return Search({place.x, place.y}, &place, facilityOnly, distance);
}

RoadSnapResult CRoadSnapper::Search(POINT p, const PlaceRecord* place, bool facilityOnly, int& distance) {
    RoadSnapResult best{-1, 0, 0, 0, 0, 0};
    int bestD = 99999999;
    int cols = m_net->GetColumnCount(), rows = m_net->GetRowCount();
    int start = m_net->CellOfPoint(p);
    int sc, sr;
    if (start >= 0) {
        sc = start % cols;
        sr = start / cols;
    } else {
        // A point beside the grid starts from the nearest cell of the grid.
        POINT o = m_net->GetCellOrigin(0);
        sc = std::clamp(int(std::floor((double(p.x) - o.x) / 10000.0)), 0, cols - 1);
        sr = std::clamp(int(std::floor((double(p.y) - o.y) / 10000.0)), 0, rows - 1);
    }
    int maxR = std::max({sc, cols - 1 - sc, sr, rows - 1 - sr});
    for (int r = 0; r <= maxR; ++r) {
        bool kept = false;
        for (int row = sr - r; row <= sr + r; ++row) {
            if (row < 0 || row >= rows) continue;
            for (int col = sc - r; col <= sc + r; ++col) {
                if (col < 0 || col >= cols) continue;
                // Smaller rings have done the inner cells, so only the border of this one is read.
                if (std::abs(row - sr) != r && std::abs(col - sc) != r) continue;
                int cell = col + row * cols;
                int links = m_net->GetLinkCount(cell);
                for (int l = 0; l < links; ++l) {
                    if (facilityOnly) {
                        int k = m_net->GetRoadKind(cell, l);
                        if (k != 3 && k != 5) continue;
                    }
                    RoadSnapResult res;
                    int d = LinkDistance(p, cell, l, res);
                    if (d >= bestD) continue;
                    // A place with a nonzero town takes a road at distance 0 only when cell and
                    // item name that very link; otherwise the next nearest wins.
                    if (place && d == 0 && place->town != 0 && !(place->cell == cell && place->item == l)) continue;
                    bestD = d;
                    best = res;
                    kept = true;
                }
            }
        }
        if (kept) break;
    }
    if (bestD > 99999998) best.cell = -1;
    distance = bestD;
    return best;
}
