// Snaps each published GPS fix to a road link and keeps the car position
// record up to date; runs on the GPS reader thread under the position lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GpsFixRecord.h"
#include "RoadNetwork.h"
#include "base/ce_types.h"

struct CarPositionRecord {
    uint8_t locked;
    uint8_t needsSearch;
    int32_t connectionTaken;   // -1 while on the current link
    int32_t gpsX, gpsY;
    int32_t speed;             // km/h
    int32_t matchedX, matchedY;
    int32_t cell;              // -1 outside the matching window
    int32_t link;
    double heading;
    int32_t direction;         // 1 in shape point order, 0 against it, -1 undecided
    int32_t connCount;
    int32_t connCell[kMaxConnections];
    int32_t connLink[kMaxConnections];
    int32_t connBearing[kMaxConnections];  // -1 when it cannot be entered from here
};

int SegmentBearing(POINT from, POINT to);
int AngleDiff(int a, int b);
// Foot of the perpendicular from p on the line a-b; true when it counts as on the segment.
bool PerpendicularFoot(POINT p, POINT a, POINT b, POINT& foot);

struct LinkHit {
    int cell = -1, link = -1, segment = -1;
    int distance = 99999999;
    POINT point{0, 0};
};

constexpr int FIND_MATCH_DATA_SUM = 1000;

class CMapMatcher {
public:
    // carInfoPath: host path of "CarInfo.dat"; empty: no saved position.
    CMapMatcher(INaviNetwork* net, std::string carInfoPath = {});
    virtual ~CMapMatcher();

    bool MatchGpsFix(GpsFixRecord fix, CarPositionRecord& rec);
    bool LoadCarInfo(CarPositionRecord& rec);
    bool SaveCarInfo(const CarPositionRecord& rec);

    // Distance of a point to a link (vertices and perpendicular feet).
    LinkHit LinkDistance(POINT p, int cell, int link);

private:
    struct Candidate { int cell, link, distance, roadClass; };
    bool Match(const GpsFixRecord& fix, CarPositionRecord& rec);
    bool CollectCandidates(POINT p, CarPositionRecord& rec);
    bool ChooseLockOn(const GpsFixRecord& fix, CarPositionRecord& rec);
    int DirectionTest(int cell, int link, int segment, int heading);
    bool LockOnto(CarPositionRecord& rec, int cell, int link, int direction, POINT matched, int segment);
    bool Confirm(CarPositionRecord& rec);
    bool Track(CarPositionRecord& rec);
    int LengthAhead(POINT p, int segment);
    int LengthAheadOn(int cell, int link, int direction, POINT p, int segment);
    void FillConnections(CarPositionRecord& rec);

    INaviNetwork* m_net;
    std::string m_carInfoPath;
    std::vector<Candidate> m_candidates;
    bool m_havePrev = false;
    POINT m_prev{0, 0};
    int m_prevHeading = 0;
    int m_lockCell = -1, m_lockLink = -1, m_lockSegment = -1;
    POINT m_lockFoot{0, 0};
    int m_lockDirCode = 0;  // 1 forward, 2 backward from the direction test
    // Shape of the locked link, in shape point order.
    std::vector<POINT> m_shape;
    std::vector<int> m_segBearing;  // per segment, in the direction of travel
    int m_direction = -1;
    int m_resumeSegment = 0;         // in shape point order
    POINT m_farEnd{0, 0};
    int m_turnCount = 0, m_moveCount = 0;
    bool m_longDense = false;
    bool m_atFarEnd = false;
    int m_distMismatch = 0, m_headMismatch = 0;
    bool m_switchPending = false;
    double m_reserved = 0.392896432;
    bool m_rawFirstFix = true;
};
