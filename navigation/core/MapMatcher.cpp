/*
 * Turns GPS fixes into a position on a road link. A fix enters through MatchGpsFix; without a
 * usable lock, Match collects nearby links, picks the nearest one that fits the heading and loads
 * its shape with LockOnto, and then Track moves the match along that shape and on to connected
 * links. The lock is split between the caller's record and the matcher's members, so one record
 * must stay with one matcher and LockOnto must have run before Track can succeed. The last part
 * loads and saves the car position in a small binary file.
 */
#include "MapMatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/ce_debug.h"
#include "kernel/ce_path.h"
#include "kernel/ce_read.h"

// Compass bearing in whole degrees, 0 along +y and growing clockwise. From (0,0) to (100,0) atan2
// gives 0, and 450 % 360 is 90. Two equal points also give 90, so a caller cannot tell them from a
// segment along +x.
int SegmentBearing(POINT from, POINT to) {
    double a = 450.0 - std::atan2(double(to.y - from.y), double(to.x - from.x)) * 57.29577951;
    int r = int(a) % 360;
    return r < 0 ? r + 360 : r;
}

// Smallest angle between two bearings, 0 to 180, in either order: 350 and 10 differ by 340, which
// folds to 20.
int AngleDiff(int a, int b) {
    int d = a > b ? a - b : b - a;
    d %= 360;
    return d > 180 ? 360 - d : d;
}

bool PerpendicularFoot(POINT p, POINT a, POINT b, POINT& foot) {
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) {  // a zero-length segment is a single point
        foot = a;
        return true;
    }
    // t is the foot's place along the segment, 0 at a and 1 at b. For a (0,0), b (100,0) and p
    // (30,40) it is 3000 / 10000 = 0.3, so the foot is (30,0).
    double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2;
    foot.x = LONG(a.x + t * dx);
    foot.y = LONG(a.y + t * dy);
    if (t >= 0.0 && t <= 1.0) return true;
    // A foot just past an end still counts if it is within 2 units of that end on both axes. With
    // the same segment, p (101,5) passes and p (110,5) does not. foot is filled in either way.
    auto near = [&](POINT e) { return std::abs(foot.x - e.x) <= 2 && std::abs(foot.y - e.y) <= 2; };
    return near(a) || near(b);
}

// The network is borrowed and never deleted here. The reserve only saves early reallocations; the
// real cap is FIND_MATCH_DATA_SUM.
CMapMatcher::CMapMatcher(INaviNetwork* net, std::string carInfoPath)
    : m_net(net), m_carInfoPath(std::move(carInfoPath)) {
    m_candidates.reserve(64);
}

CMapMatcher::~CMapMatcher() = default;

// Keeps the nearest vertex and the nearest perpendicular foot apart and returns the closer, the
// foot on a tie. Vertices are needed because at an outward bend no foot may fall on either
// segment. The segment is in stored point order, whatever the travel direction. A link without
// points comes back with distance 99999999.
LinkHit CMapMatcher::LinkDistance(POINT p, int cell, int link) {
    LinkHit vert, seg;
    int n = m_net->GetLinkPointCount(cell, link);
    POINT prev{};
    for (int k = 0; k < n; ++k) {
        POINT q = m_net->GetLinkPoint(cell, link, k);
        int d = DistanceEstimate(p, q);
        if (d < vert.distance) {
            vert.distance = d;
            vert.point = q;
            // A vertex names the segment that starts at it; the last vertex has none, so it names
            // the one before.
            vert.segment = k < n - 1 ? k : n - 2;
        }
        if (k > 0) {
            POINT f;
            if (PerpendicularFoot(p, prev, q, f)) {
                int df = DistanceEstimate(p, f);
                if (df < seg.distance) {
                    seg.distance = df;
                    seg.point = f;
                    seg.segment = k - 1;
                }
            }
        }
        prev = q;
    }
    LinkHit best = vert.distance < seg.distance ? vert : seg;
    if (best.segment < 0) best.segment = 0;
    best.cell = cell;
    best.link = link;
    return best;
}

// Returns true when rec holds a new position to show, matched or raw, and false when the old one
// should stand.
bool CMapMatcher::MatchGpsFix(GpsFixRecord fix, CarPositionRecord& rec) {
    bool good = fix.rmcSeen && fix.ggaSeen && fix.valid && fix.satsUsed >= 3;
    // The first good fix is taken as it is, without a road search, even if LoadCarInfo has already
    // supplied a previous position.
    if (m_rawFirstFix && good) {
        rec.matchedX = rec.gpsX = fix.x;
        rec.matchedY = rec.gpsY = fix.y;
        rec.heading = fix.course;
        m_prev = {fix.x, fix.y};
        m_prevHeading = int(fix.course);
        m_havePrev = true;
        m_rawFirstFix = false;
        return true;
    }
    rec.speed = GpsSpeedKmh(fix);
    // A poor fix updates the speed only; position, heading and lock stay as the last good fix left
    // them.
    if (!good) return false;
    rec.gpsX = fix.x;
    rec.gpsY = fix.y;
    rec.heading = fix.course;
    if (m_havePrev) {
        // A turn of more than 40 degrees or a move of more than 60 since the last accepted
        // position forces a new road search, even while locked.
        if (AngleDiff(m_prevHeading, int(rec.heading)) > 40) {
            ++m_turnCount;
            rec.needsSearch = 1;
        } else if (DistanceEstimate(m_prev, POINT{rec.gpsX, rec.gpsY}) > 60) {
            ++m_moveCount;
            rec.needsSearch = 1;
        }
    }
    if (Match(fix, rec)) {
        m_prev = {rec.matchedX, rec.matchedY};
        m_prevHeading = int(rec.heading);
        m_havePrev = true;
        return true;
    }
    // Still locked here means Track gave up without dropping the lock: the shown position holds
    // for this fix and needsSearch makes the next one search. Without a lock the raw GPS position
    // is shown.
    if (rec.locked) return false;
    rec.matchedX = rec.gpsX;
    rec.matchedY = rec.gpsY;
    m_prev = {rec.gpsX, rec.gpsY};
    m_prevHeading = int(rec.heading);
    m_havePrev = true;
    return true;
}

// Searches only when there is no lock or a new search was asked for, then tracks in either case.
// needsSearch is cleared only after Track succeeds, so a failed fix leads to another search.
bool CMapMatcher::Match(const GpsFixRecord& fix, CarPositionRecord& rec) {
    if (!rec.locked || rec.needsSearch) {
        // A car that has lost its road and finds none near it shows its own
        // position instead of freezing at the last matched point.
        if (!CollectCandidates({rec.gpsX, rec.gpsY}, rec) || !ChooseLockOn(fix, rec)) {
            rec.locked = 0;
            return false;
        }
        if (!LockOnto(rec, m_lockCell, m_lockLink, m_lockDirCode == 1 ? 1 : 0, m_lockFoot, m_lockSegment)) {
            rec.locked = 0;
            return false;
        }
        if (!Confirm(rec)) {
            rec.locked = 0;
            return false;
        }
    }
    if (!Track(rec)) {
        rec.needsSearch = 1;
        return false;
    }
    m_havePrev = true;
    rec.needsSearch = 0;
    rec.locked = 1;
    return true;
}

// Fills m_candidates with the links less than 500 away, nearest first. On success rec is left
// alone; LockOnto sets the cell later.
bool CMapMatcher::CollectCandidates(POINT p, CarPositionRecord& rec) {
    m_candidates.clear();
    if (!(p.x > 12000000 && p.x < 12300000 && p.y > 2100000 && p.y < 2600000)) {
        rec.cell = -1;
        return false;
    }
    int cell = m_net->CellOfPoint(p);
    if (cell < 0) {
        rec.cell = -1;
        return false;
    }
    int cols = m_net->GetColumnCount(), rows = m_net->GetRowCount();
    int col = cell % cols, row = cell / cols;
    POINT o = m_net->GetCellOrigin(cell);
    // The neighbour across an edge is searched only when the point is near that edge. Offsets
    // (500, 9500) set left and top, which adds the left, upper and upper left cells. Left excludes
    // right and bottom excludes top, so at most four cells are listed.
    bool left = p.x - o.x <= 1000, right = p.x - o.x >= 9000;
    bool bottom = p.y - o.y <= 1000, top = p.y - o.y >= 9000;
    // Neighbours by column and row of this grid, so that a cell at the edge
    // never wraps into the next row or leaves the grid.
    int cells[9], nc = 0;
    cells[nc++] = cell;
    auto add = [&](bool cond, int dc, int dr) {
        int c = col + dc, r = row + dr;
        if (cond && c >= 0 && c < cols && r >= 0 && r < rows) cells[nc++] = c + r * cols;
    };
    add(left, -1, 0);
    add(right, 1, 0);
    add(bottom, 0, -1);
    add(top, 0, 1);
    add(left && top, -1, 1);
    add(right && top, 1, 1);
    add(left && bottom, -1, -1);
    add(right && bottom, 1, -1);
    bool full = false;
    for (int i = 0; i < nc && !full; ++i) {
        int c = cells[i];
        int links = m_net->GetLinkCount(c);
        for (int l = 0; l < links; ++l) {
            RECT b = m_net->GetLinkBounds(c, l);
            // Gap to the link's box on each axis, 0 when the point is within its span. The link
            // lies inside its box, so a gap of 500 rules it out before its shape is walked.
            int gx = std::max<int>({b.left - p.x, p.x - b.right, 0});
            int gy = std::max<int>({b.bottom - p.y, p.y - b.top, 0});
            if (std::max(gx, gy) >= 500) continue;
            LinkHit h = LinkDistance(p, c, l);
            if (h.distance >= 500) continue;
            // A full list ends the search over all cells, but what was collected is still sorted
            // and used. The car's own cell comes first, so neighbours are the first to be cut.
            if (int(m_candidates.size()) >= FIND_MATCH_DATA_SUM) {
                ce::DebugLog("find m_FindMatchDataSum>=FIND_MATCH_DATA_SUM\n");
                full = true;
                break;
            }
            m_candidates.push_back({c, l, h.distance, m_net->GetRoadClass(c, l)});
        }
    }
    // ChooseLockOn takes the first candidate that fits, so this order makes it the nearest. Equal
    // distances keep the order of collection.
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    return !m_candidates.empty();
}

// Returns 0 when the link cannot be driven at this heading, 1 along its point order and 2 against
// it. The link needs a point at segment + 1.
int CMapMatcher::DirectionTest(int cell, int link, int segment, int heading) {
    int ow = m_net->GetOneWay(cell, link);
    if (ow == kClosed) return 0;
    POINT a = m_net->GetLinkPoint(cell, link, segment), b = m_net->GetLinkPoint(cell, link, segment + 1);
    int fwd = SegmentBearing(a, b);
    int bwd = fwd + 180 >= 360 ? fwd - 180 : fwd + 180;
    if (ow == kOneWayForward) return AngleDiff(fwd, heading) > 50 ? 0 : 1;
    if (ow == kOneWayBackward) return AngleDiff(bwd, heading) > 50 ? 0 : 2;
    // The two differences add up to 180, so at most one is below 50. With a forward bearing of 90,
    // heading 120 gives 30 and 150, code 1; heading 250 gives 160 and 20, code 2; heading 180
    // gives 90 twice, code 0.
    int df = AngleDiff(fwd, heading), db = AngleDiff(bwd, heading);
    if (df >= 50 && db >= 50) return 0;
    if (df < 50) return 1;
    if (db < 50) return 2;
    return 0;
}

// Candidates may lie up to 500 away, but a lock needs 45 or less and a fitting direction. The
// result goes into the m_lock members, which Match reads only after true.
bool CMapMatcher::ChooseLockOn(const GpsFixRecord& fix, CarPositionRecord& rec) {
    POINT p{rec.gpsX, rec.gpsY};
    bool good = fix.rmcSeen && fix.valid && fix.ggaSeen && fix.satsUsed > 2;
    int heading = good ? int(fix.course) : int(rec.heading);
    for (const Candidate& c : m_candidates) {
        // Measured again because a candidate keeps neither its foot nor its segment.
        LinkHit h = LinkDistance(p, c.cell, c.link);
        if (h.distance > 45) continue;
        // Must come before DirectionTest, which reads two points of the link.
        if (m_net->GetLinkPointCount(c.cell, c.link) < 2) continue;
        int code = DirectionTest(c.cell, c.link, h.segment, heading);
        if (code == 0) continue;
        m_lockCell = c.cell;
        m_lockLink = c.link;
        m_lockSegment = h.segment;
        m_lockFoot = h.point;
        m_lockDirCode = code;
        return true;
    }
    return false;
}

// Makes a link the current one and resets all tracking state for it. The segment comes in stored
// point order. With fewer than two points it returns false before changing anything.
bool CMapMatcher::LockOnto(CarPositionRecord& rec, int cell, int link, int direction, POINT matched,
                           int segment) {
    int n = m_net->GetLinkPointCount(cell, link);
    if (n < 2) return false;
    rec.cell = cell;
    rec.link = link;
    rec.matchedX = matched.x;
    rec.matchedY = matched.y;
    // The index belongs to the old link's connection list, which FillConnections replaces below.
    rec.connectionTaken = -1;
    m_shape.resize(size_t(n));
    for (int k = 0; k < n; ++k) m_shape[size_t(k)] = m_net->GetLinkPoint(cell, link, k);
    if (direction == 0) {
        // From here on m_shape, m_segBearing and m_resumeSegment run in the direction of travel,
        // whatever the stored order. With 5 points, stored segment 1 becomes (5 - 2) - 1 = 2.
        std::reverse(m_shape.begin(), m_shape.end());
        segment = (n - 2) - segment;
    }
    m_segBearing.resize(size_t(n - 1));
    for (int s = 0; s + 1 < n; ++s) m_segBearing[size_t(s)] = SegmentBearing(m_shape[size_t(s)], m_shape[size_t(s) + 1]);
    m_direction = direction;
    // Index of the next vertex ahead, so the segment being driven is m_resumeSegment - 1.
    m_resumeSegment = std::clamp(segment + 1, 1, n - 1);
    m_farEnd = m_shape.back();
    rec.direction = direction;
    m_atFarEnd = false;
    m_distMismatch = m_headMismatch = 0;
    // Needs the cell, link and m_direction set above, since it lists the connections at the end
    // the car is heading for.
    FillConnections(rec);
    return true;
}

// Lists the links that meet the far end, with the bearing each has when leaving the junction. A
// link that cannot be entered stays listed with bearing -1.
void CMapMatcher::FillConnections(CarPositionRecord& rec) {
    NetConnection conns[kMaxConnections];
    int end = m_direction == 1 ? 1 : 0;
    int n = m_net->GetConnections(rec.cell, rec.link, end, conns);
    n = std::clamp(n, 0, kMaxConnections);
    rec.connCount = 0;
    for (int i = 0; i < n; ++i) {
        const NetConnection& c = conns[i];
        int pc = m_net->GetLinkPointCount(c.cell, c.link);
        int bearing = -1;
        int ow = m_net->GetOneWay(c.cell, c.link);
        // A one-way link whose traffic runs into the junction cannot be entered from it.
        bool towardJunction = (ow == kOneWayForward && c.enterEnd == 1) || (ow == kOneWayBackward && c.enterEnd == 0);
        if (pc >= 2 && ow != kClosed && !towardJunction) {
            // Counts points from the junction outward: with 4 points and enterEnd 1, pt(0) is
            // point 3 and pt(1) is point 2.
            auto pt = [&](int k) { return m_net->GetLinkPoint(c.cell, c.link, c.enterEnd == 0 ? k : pc - 1 - k); };
            POINT j = pt(0), a = pt(1);
            // A first step of 10 or less says little about where the road leads, so the next point
            // is used if there is one.
            if (DistanceEstimate(j, a) <= 10 && pc > 2) a = pt(2);
            bearing = SegmentBearing(j, a);
        }
        rec.connCell[rec.connCount] = c.cell;
        rec.connLink[rec.connCount] = c.link;
        rec.connBearing[rec.connCount] = bearing;
        ++rec.connCount;
    }
}

// Checks that the car is still close to its road. Once Track has chosen a connection, the distance
// is taken to that connection, while the limit still follows the current link's class.
bool CMapMatcher::Confirm(CarPositionRecord& rec) {
    int cell = rec.cell, link = rec.link;
    if (rec.connectionTaken >= 0 && rec.connectionTaken < rec.connCount) {
        cell = rec.connCell[rec.connectionTaken];
        link = rec.connLink[rec.connectionTaken];
    }
    int limit = m_net->GetRoadClass(rec.cell, rec.link) == 1 ? 100 : 50;
    return LinkDistance({rec.gpsX, rec.gpsY}, cell, link).distance <= limit;
}

// Length left to the far end, from p to the end of its segment and then over the later ones:
// estimates of 70 and 100 give 170. The segment is in travel order.
int CMapMatcher::LengthAhead(POINT p, int segment) {
    int n = int(m_shape.size());
    if (segment < 0) segment = 0;
    if (segment > n - 2) segment = n - 2;
    int len = DistanceEstimate(p, m_shape[size_t(segment) + 1]);
    for (int s = segment + 1; s + 1 < n; ++s) len += DistanceEstimate(m_shape[size_t(s)], m_shape[size_t(s) + 1]);
    return len;
}

// The same measure for a link that is not locked, so the segment is in stored order here. With 5
// points and direction 0, segment 0 becomes 3, the last one driven.
int CMapMatcher::LengthAheadOn(int cell, int link, int direction, POINT p, int segment) {
    int n = m_net->GetLinkPointCount(cell, link);
    if (n < 2) return 0;
    auto pt = [&](int k) { return m_net->GetLinkPoint(cell, link, direction == 1 ? k : n - 1 - k); };
    int s = direction == 1 ? segment : (n - 2) - segment;
    s = std::clamp(s, 0, n - 2);
    int len = DistanceEstimate(p, pt(s + 1));
    for (int k = s + 1; k + 1 < n; ++k) len += DistanceEstimate(pt(k), pt(k + 1));
    return len;
}

// Advances the match by one fix. False makes Match ask for a new search; the lock itself is
// dropped only when the distance check at the end fails.
bool CMapMatcher::Track(CarPositionRecord& rec) {
    POINT gps{rec.gpsX, rec.gpsY};
    int nseg = int(m_shape.size()) - 1;
    if (nseg < 1) return false;
    // Many short segments, at least 30 averaging 30 or less, get the wider distance and heading
    // limits below. A length of 900 over 30 segments just qualifies.
    m_longDense = nseg >= 30 && m_net->GetLinkLength(rec.cell, rec.link) / nseg <= 30;
    m_switchPending = false;

    // 2. The connection taken at the last fix.
    if (rec.connectionTaken >= 0 && rec.connectionTaken < rec.connCount) {
        int cc = rec.connCell[rec.connectionTaken], cl = rec.connLink[rec.connectionTaken];
        int pc = m_net->GetLinkPointCount(cc, cl);
        if (pc < 2) return false;
        POINT first = m_net->GetLinkPoint(cc, cl, 0), last = m_net->GetLinkPoint(cc, cl, pc - 1);
        // The travel direction follows from which end of the connection has exactly the
        // coordinates of the old far end.
        int dir = (first.x == m_farEnd.x && first.y == m_farEnd.y) ? 1
                  : (last.x == m_farEnd.x && last.y == m_farEnd.y) ? 0 : -1;
        LinkHit h = LinkDistance(gps, cc, cl);
        int cls = m_net->GetRoadClass(cc, cl);
        // A link of 20 or less is taken at once. A longer one must still have more than 20 ahead,
        // or 40 for classes 1 and 2; otherwise the old link stays current for this fix.
        bool accept = m_net->GetLinkLength(cc, cl) <= 20;
        if (!accept && dir >= 0) {
            int ahead = LengthAheadOn(cc, cl, dir, {rec.matchedX, rec.matchedY}, h.segment);
            accept = ahead > ((cls == 1 || cls == 2) ? 40 : 20);
        }
        if (accept) {
            if (dir < 0) {
                ce::DebugLog("Find Error:cant get MoveDir_1\n");
                return false;
            }
            if (!LockOnto(rec, cc, cl, dir, h.point, h.segment)) return false;
            // LockOnto has replaced the shape, so the segment count and the dense flag are worked
            // out again.
            nseg = int(m_shape.size()) - 1;
            m_longDense = nseg >= 30 && m_net->GetLinkLength(rec.cell, rec.link) / nseg <= 30;
        }
    }

    // 3. Far end.
    POINT matched{rec.matchedX, rec.matchedY};
    // Once set, the flag stays until the next LockOnto, even if the match stops moving.
    if (LengthAhead(matched, m_resumeSegment - 1) < 20) m_atFarEnd = true;

    // 4. The connection that fits the heading best.
    int chosen = -1;
    int heading = int(rec.heading);
    if (m_atFarEnd) {
        int best = 1 << 30;
        for (int i = 0; i < rec.connCount; ++i) {
            int b = rec.connBearing[i] < 0 ? 360 : rec.connBearing[i];
            int d = AngleDiff(b, heading);
            if (d <= best) {
                best = d;
                chosen = i;
            }
        }
    }

    // 5. Place the match.
    if (chosen >= 0) {
        LinkHit cur = LinkDistance(gps, rec.cell, rec.link);
        LinkHit con = LinkDistance(gps, rec.connCell[chosen], rec.connLink[chosen]);
        // The connection may be up to 5 farther than the current link: 12 against 8 switches, 14
        // against 8 does not. rec.cell and rec.link keep the old link until a later fix accepts
        // the connection.
        if (!(con.distance - cur.distance > 5)) {
            m_switchPending = true;
            rec.matchedX = con.point.x;
            rec.matchedY = con.point.y;
        }
    }
    if (!m_switchPending) {
        LinkHit h = LinkDistance(gps, rec.cell, rec.link);
        // LinkDistance counts in stored order, LengthAhead in travel order: with 4 segments driven
        // backwards, hit 0 becomes 3.
        int seg = m_direction == 1 ? h.segment : (nseg - 1) - h.segment;
        seg = std::clamp(seg, 0, nseg - 1);
        // The match only moves forward. With 120 left, a foot with 110 left is taken and one with
        // 130 is ignored, so GPS jitter does not pull the car back.
        if (LengthAhead(h.point, seg) < LengthAhead(matched, m_resumeSegment - 1)) {
            rec.matchedX = h.point.x;
            rec.matchedY = h.point.y;
            m_resumeSegment = seg + 1;
        }
        // The counter rises only on a fix beyond the limit and is reset only by LockOnto. Two such
        // fixes are tolerated per lock, in a row or not; the third fails.
        if (h.distance > (m_longDense ? 75 : 25) && ++m_distMismatch > 2) return false;
        // 6. Heading.
        int segBearing = m_segBearing[size_t(std::clamp(m_resumeSegment - 1, 0, nseg - 1))];
        // Counted the same way, but the last segment never fails on heading, as the car may
        // already be turning at the junction.
        if (AngleDiff(heading, segBearing) > (m_longDense ? 60 : 20) && ++m_headMismatch > 2 &&
            !(m_resumeSegment == 0 || m_resumeSegment == nseg))
            return false;
    } else {
        // 7. Commit the switch: the next fix takes the connection.
        rec.connectionTaken = chosen;
        m_havePrev = true;
    }
    // 8. Still near the road?
    if (!Confirm(rec)) {
        rec.locked = 0;
        return false;
    }
    return true;
}

// ---- "CarInfo.dat" --------------------------------------------------------

namespace {
// Two 4-byte coordinates at 0 and 4, then two 8-byte doubles at 8 and 16, in the machine's own
// byte order.
constexpr size_t kCarInfoSize = 24;

void CreateEmpty(const std::string& path) {
    // Append mode creates a missing file but leaves the contents of an existing one alone.
    if (FILE* f = std::fopen(path.c_str(), "ab")) std::fclose(f);
}
// The file's bytes; false when it is missing (created empty then, as the
// device opens it) or cannot be read (a failing card, a folder in its place):
// then it is neither read nor written.
bool ReadCarInfo(const std::string& path, std::string& out) {
    ce::ReadResult r = ce::ReadHostFile(path, out, size_t(1) << 20);
    if (r == ce::ReadResult::kMissing) CreateEmpty(path);
    if (r == ce::ReadResult::kFailed) ce::DebugLog("CarInfo: %s cannot be read; the car position is not kept", path.c_str());
    return r == ce::ReadResult::kRead;
}
}  // namespace

// Restores the saved point as the GPS position, not the matched one. rec is written only after
// every check has passed.
bool CMapMatcher::LoadCarInfo(CarPositionRecord& rec) {
    if (m_carInfoPath.empty()) return false;
    std::string data;
    if (!ReadCarInfo(m_carInfoPath, data)) return false;
    // An empty file means "do not keep the position"; a short or damaged one
    // is ignored rather than read half.
    if (data.size() < kCarInfoSize) return false;
    int32_t x, y;
    double heading, reserved;
    std::memcpy(&x, data.data() + 0, 4);
    std::memcpy(&y, data.data() + 4, 4);
    std::memcpy(&heading, data.data() + 8, 8);
    std::memcpy(&reserved, data.data() + 16, 8);
    // The bounds also keep the cast to int below well defined; a NaN or huge double would not
    // convert.
    if (!std::isfinite(heading) || heading < -360.0 || heading > 720.0 || !std::isfinite(reserved)) return false;
    rec.gpsX = x;
    rec.gpsY = y;
    rec.heading = heading;
    m_reserved = reserved;
    m_prev = {x, y};
    m_prevHeading = int(heading);
    m_havePrev = true;
    return true;
}

bool CMapMatcher::SaveCarInfo(const CarPositionRecord& rec) {
    if (m_carInfoPath.empty()) return false;
    // A point never matched (0, 0) would put the next start in the sea.
    if (rec.matchedX == 0 || rec.matchedY == 0) return false;
    std::string data;
    // Reads the old file first: an empty one turns saving off, and bytes past the first 24 are
    // carried over.
    if (!ReadCarInfo(m_carInfoPath, data) || data.empty()) return false;
    // Any non-empty file turns saving on, even one too short for LoadCarInfo; it grows to full
    // size here.
    if (data.size() < kCarInfoSize) data.resize(kCarInfoSize, '\0');
    int32_t x = rec.matchedX, y = rec.matchedY;
    double heading = rec.heading;
    std::memcpy(&data[0], &x, 4);
    std::memcpy(&data[4], &y, 4);
    std::memcpy(&data[8], &heading, 8);
    std::memcpy(&data[16], &m_reserved, 8);
    // Written beside and renamed over, so a power loss leaves one whole file.
    return ce::ReplaceHostFileContents(m_carInfoPath, data.data(), data.size());
}
