// The per-tick check of the car against the planned route: where on the
// route it is, how far the next manoeuvre lies, which prompt is due, and
// whether it reached a waypoint or the destination, drives the wrong way or
// left the route. Also the speed-camera test.
#include <algorithm>
#include <cstring>

#include "NaviApp.h"
#include "NaviGuide.h"
#include "NaviState.h"

namespace {

// Only the value 1 counts as on: a stored 2 reads as off. Without a config object the answer rests
// on def alone.
bool SwitchSetting(const char* key, int def) {
    int32_t v = def;
    if (g_pConfig) g_pConfig->GetInt(key, v);
    return v == 1;
}

void CopyText(char* dst, size_t cap, const char* src, size_t srcMax) { navmap::CopyBig5(dst, cap, src, srcMax); }

}  // namespace

void CNaviGuide::EmptyJunctionTexts() {
    // The same two texts are held twice, as strings in the app values and as char arrays in the
    // state. Either object may be absent, so each is checked by itself, and both copies must be
    // emptied together.
    if (NaviAppValues* app = GetNaviAppValues()) {
        app->m_JunctionPicture.Empty();
        app->m_JunctionText.Empty();
    }
    if (CNaviState* s = GetNaviState()) {
        s->m_JunctionPicture[0] = 0;
        s->m_JunctionText[0] = 0;
    }
}

// Writes picture name and text to both holders that EmptyJunctionTexts clears. A refused or empty
// picture name empties the picture field rather than leaving the previous junction's, while the
// text is still set.
void CNaviGuide::SetJunctionTexts(const char* road, const char* freeway) {
    NaviAppValues* app = GetNaviAppValues();
    CNaviState* s = GetNaviState();
    // The picture name becomes a file name under "BunkiData": only a plain
    // name within its field is taken.
    bool plain = road[0] && IsPlainPictureName(road, 50);
    if (road[0] && !plain) OutputDebugStringA("Guidance: junction picture name refused (not a plain name)\r\n");
    if (app) {
        app->m_JunctionPicture = plain ? Big5ToString(road, 50) : CString();
        app->m_JunctionText = Big5ToString(freeway, 100);
    }
    if (s) {
        if (plain) CopyText(s->m_JunctionPicture, sizeof s->m_JunctionPicture, road, 50);
        else s->m_JunctionPicture[0] = 0;
        CopyText(s->m_JunctionText, sizeof s->m_JunctionText, freeway, 100);
    }
}

// Readies the prompt state for a new manoeuvre. UpdateGuidance calls this in the middle of a tick
// and goes on to read m_Prompt, m_LastGap and m_LastAnnounced, so those three are deliberately
// outside this reset. Clearing m_RouteEnd lets CheckRouteEnd report once more.
void CNaviGuide::ResetPrompts() {
    std::memset(m_LevelFlags, 0, sizeof m_LevelFlags);
    m_RouteEnd = 0;
    m_WrongWayAnnounced = 0;
    m_WrongWayCount = 0;
    m_OffRouteCount = 0;
    m_LastOnRoute = CarLinkPosition{};
    EmptyJunctionTexts();
    if (CNaviState* s = GetNaviState()) s->m_Spoken = 0;
    if (NaviAppValues* app = GetNaviAppValues()) app->m_InterSectionZoom = SwitchSetting("OpenInterSection", 1) ? 1 : 0;
}

// Emptying m_CameraLastDist is what makes CheckSpeedCamera size and fill both camera lists again,
// because its length then differs from the camera count.
void CNaviGuide::ClearCameraState() {
    m_CameraAnnounced.clear();
    m_CameraLastDist.clear();
    m_CameraCell = -1;
}

// Returns the index k of the segment between points k and k + 1 whose perpendicular foot lies
// closest to the car. On a tie the lower index stays. If no segment yields a foot the result is 0,
// so callers can't tell that case from a real match on the first segment.
int CNaviGuide::NearestSegment(const CarLinkPosition& car) {
    int n = m_Net->GetLinkPointCount(car.area, car.link);
    int best = 99999999, seg = 0;
    for (int k = 0; k + 1 < n; ++k) {
        POINT a = m_Net->GetLinkPoint(car.area, car.link, k), b = m_Net->GetLinkPoint(car.area, car.link, k + 1), f;
        if (!PerpendicularFoot(POINT{car.x, car.y}, a, b, f)) continue;
        int d = Distance(car.x, car.y, f.x, f.y);
        if (d < best) {
            best = d;
            seg = k;
        }
    }
    return seg;
}

// Direction 1 runs towards higher point numbers, any other value towards point 0. On a link with
// points 0 to 3 and the car in segment 1, direction 1 adds car to point 2 and point 2 to 3; the
// other way adds car to point 1 and point 1 to 0. A link with fewer than two points gives 0.
int CNaviGuide::DistanceToLinkEnd(const CarLinkPosition& car) {
    int n = m_Net->GetLinkPointCount(car.area, car.link);
    if (n < 2) return 0;
    int s = NearestSegment(car);
    auto pt = [&](int k) { return m_Net->GetLinkPoint(car.area, car.link, k); };
    int d = 0;
    if (car.direction == 1) {
        POINT q = pt(s + 1);
        d = Distance(car.x, car.y, q.x, q.y);
        for (int k = s + 1; k + 1 < n; ++k) d += Distance(pt(k).x, pt(k).y, pt(k + 1).x, pt(k + 1).y);
    } else {
        POINT q = pt(s);
        d = Distance(car.x, car.y, q.x, q.y);
        for (int k = 0; k < s; ++k) d += Distance(pt(k).x, pt(k).y, pt(k + 1).x, pt(k + 1).y);
    }
    return d;
}

// Searches only the current leg when the route has waypoints, so a link that is driven in two legs
// resolves to the leg under way. The range is half open, from first up to but not including end,
// and the first match wins. The result is -1 when the car's link is not in that range.
int CNaviGuide::FindRouteIndex(const CarLinkPosition& car) {
    int first = 0, end = m_ItemCount;
    if (m_LastLeg > 0) {
        CNaviState* s = GetNaviState();
        int leg = std::clamp(s ? s->m_LegCounter : 0, 0, m_LastLeg);
        first = LegFirstItem(leg);
        end = std::min(LegLastItem(leg), m_ItemCount);
        if (end <= first) {
            // A leg with nothing to drive: both its ends lie on the link
            // the leg before it ends on; the car is looked up there.
            first = std::max(0, first - 1);
            // With first and end both 7, item 6 alone is searched; at the start of the route it
            // stays with item 0.
            end = std::min(first + 1, m_ItemCount);
        }
    }
    for (int i = first; i < end; ++i)
        if (m_Guide[size_t(i)].area == car.area && m_Guide[size_t(i)].link == car.link) return i;
    return -1;
}

// The record at from itself may be the answer, so a caller that wants the one after a manoeuvre
// passes its index plus 1.
int CNaviGuide::FindNextManoeuvre(int from) const {
    for (int j = std::max(0, from); j < int(m_Guide.size()); ++j) {
        const GuideRecord& g = m_Guide[size_t(j)];
        if (g.turn <= 0) continue;
        // Turn 5 counts as a manoeuvre only if the record carries a branch text to show.
        if (g.turn == 5 && !g.roadBranch[0] && !g.freewayBranch[0]) continue;
        return j;
    }
    return -1;
}

// Measures the car against the links of the same leg range that FindRouteIndex searches, and
// reports true only after repeated misses.
bool CNaviGuide::CheckOffRoute(const CarLinkPosition& car) {
    int cell = m_Net->CellOfPoint(POINT{car.x, car.y});
    CNaviState* s = GetNaviState();
    int leg = std::clamp(s ? s->m_LegCounter : 0, 0, m_LastLeg);
    int first = m_LastLeg > 0 ? LegFirstItem(leg) : 0, end = m_LastLeg > 0 ? std::min(LegLastItem(leg), m_ItemCount) : m_ItemCount;
    if (end <= first) {
        first = std::max(0, first - 1);
        end = std::min(first + 1, m_ItemCount);
    }
    int m = 99999999;
    for (int i = first; i < end; ++i) {
        const RouteItem& it = m_Items[size_t(i)];
        // Only route links in the car's own cell are measured. If there are none, m keeps its huge
        // start value and the tick counts as a miss.
        if (it.cell != cell) continue;
        int n = m_Net->GetLinkPointCount(it.cell, it.link);
        for (int k = 0; k + 1 < n; ++k) {
            POINT f;
            if (!PerpendicularFoot(POINT{car.x, car.y}, m_Net->GetLinkPoint(it.cell, it.link, k),
                                   m_Net->GetLinkPoint(it.cell, it.link, k + 1), f))
                continue;
            m = std::min(m, Distance(car.x, car.y, f.x, f.y));
        }
    }
    if (m <= m_OutWayRange) {
        m_OffRouteCount = 0;
        return false;
    }
    // The third miss in a row reports; a single tick within m_OutWayRange starts the count again.
    // It is also zeroed on reporting, so a car that stays away is reported again after three more
    // misses.
    if (++m_OffRouteCount >= 3) {
        m_OffRouteCount = 0;
        return true;
    }
    return false;
}

// Depth-first walk over the links joined to the given end. sofar carries the distance already used
// up. The depth starts at 0 and recursion stops at 3, so the target link is found at most four
// links beyond the car's own.
bool CNaviGuide::IsReachableWithin(int cell, int link, int leaveEnd, const RoadSnapResult& target, int sofar, int depth) {
    NetConnection conns[kMaxConnections];
    int step = 0;
    int n = ConnectionsAt(cell, link, leaveEnd, conns, step);
    for (int i = 0; i < n; ++i) {
        const NetConnection& c = conns[i];
        int far = c.enterEnd == 0 ? 1 : 0;
        if (c.cell == target.cell && c.link == target.link) {
            POINT p = m_Net->GetNodePosition(c.cell, c.link, far);
            return Distance(p.x, p.y, target.x, target.y) + sofar < m_DestVoiceDis;
        }
        POINT a = m_Net->GetNodePosition(c.cell, c.link, c.enterEnd), b = m_Net->GetNodePosition(c.cell, c.link, far);
        int len = Distance(a.x, a.y, b.x, b.y);
        // A link that would take the sum beyond m_DestVoiceDis is not followed, which bounds the
        // walk together with the depth limit.
        if (sofar + len <= m_DestVoiceDis && depth < 3 && IsReachableWithin(c.cell, c.link, far, target, sofar + len, depth + 1))
            return true;
    }
    return false;
}

// Arrival is either being close enough on the target's own link or having it within reach through
// the network ahead. A negative cell on either side means there is no position to compare.
bool CNaviGuide::CheckArrival(const RoadSnapResult& target, const CarPositionRecord& rec) {
    if (target.cell < 0 || rec.cell < 0) return false;
    if (rec.cell == target.cell && rec.link == target.link &&
        Distance(rec.matchedX, rec.matchedY, target.x, target.y) < m_DestVoiceDis)
        return true;
    // The car leaves by end 1 when it drives in direction 1, otherwise by end 0. The search goes
    // on from that end only, so links behind the car don't count.
    int leave = rec.direction == 1 ? 1 : 0;
    POINT node = m_Net->GetNodePosition(rec.cell, rec.link, leave);
    int d = Distance(rec.matchedX, rec.matchedY, node.x, node.y);
    return IsReachableWithin(rec.cell, rec.link, leave, target, d, 0);
}

bool CNaviGuide::CheckWaypoint(int leg, bool simulation) {
    CarPositionRecord rec = CarRecord();
    // In a simulation the car record is overridden with m_Car, so UpdateGuidance has to store the
    // new position there before it calls this.
    if (simulation) {
        rec.cell = m_Car.area;
        rec.link = m_Car.link;
        rec.direction = m_Car.direction;
        rec.matchedX = m_Car.x;
        rec.matchedY = m_Car.y;
    }
    return CheckArrival(m_LegEnd[std::clamp(leg, 0, kLegs - 1)], rec);
}

bool CNaviGuide::CheckRouteEnd(int x, int y, bool simulation) {
    int range = simulation ? 100 : m_DestVoiceDis;
    for (int i = 1; i <= 3; ++i) {
        const PlaceRecord& p = m_RoutePoints->GetPoint(i);
        if (p.x <= 0) continue;
        // m_RouteEnd works as a latch: the end is reported once, then not again until ResetPrompts
        // clears it.
        if (Distance(x, y, p.x, p.y) < range && !m_RouteEnd) {
            m_RouteEnd = 1;
            return true;
        }
    }
    return false;
}

int CNaviGuide::ChoosePromptLevel(int dist, int speed) const {
    // The faster the car, the earlier the prompt: each full 20 of speed takes a fifth of
    // m_VoiceRange off the distance, up to five fifths. With a range of 250 and speed 65, k is 3
    // and a is dist - 150, so a distance of 700 is judged as 550 and gives level 3 off the
    // freeway.
    int k = std::clamp(speed / 20, 0, 5);
    int a = dist - (m_VoiceRange / 5) * k;
    int kind = m_Net->GetRoadKind(m_Car.area, m_Car.link);
    bool freeway = m_CarRoadClass == 1 && kind != 3 && kind != 5;
    // The bands have gaps between them and their limits are exclusive: off the freeway, 400 or
    // exactly 300 gives -1, meaning no prompt is due. The nearest band has no lower limit, so it
    // also takes negative values.
    if (a > 5000) return 6;
    if (freeway) {
        if (a > 1900 && a < 2000) return 0;
        if (a > 900 && a < 1000) return 1;
        if (a < 500) return 2;
    } else {
        if (a > 500 && a < 600) return 3;
        if (a > 200 && a < 300) return 4;
        if (a < 100) return 5;
    }
    return -1;
}

// The match is on exact coordinates, so the guide records and m_LegEndPt must hold identical
// values for a waypoint.
int CNaviGuide::LegOfEndPoint(int x, int y) const {
    for (int k = 0; k < m_LastLeg; ++k)  // the last leg ends at the destination, never at a waypoint
        if (m_LegEndPt[k].x == x && m_LegEndPt[k].y == y) return k;
    return -1;
}

// Every accepted call moves the leg counter on by one and, outside a simulation, removes a
// waypoint from the route points. Callers therefore test m_WaypointReached first. A leg of -1, as
// LegOfEndPoint returns for no match, is ignored.
void CNaviGuide::MarkWaypointReached(int leg, bool emptyTexts, bool simulation) {
    CNaviState* s = GetNaviState();
    if (leg < 0 || leg >= m_LastLeg) return;
    m_WaypointReached[leg] = 1;
    if (s) s->m_LegCounter = std::min(s->m_LegCounter + 1, m_LastLeg);
    if (!simulation) m_RoutePoints->RemoveReachedWaypoint();
    if (emptyTexts) EmptyJunctionTexts();
}

// Returns 1 when a prompt is due, 2 on arrival, -99 when the car has left the route and -1
// otherwise. The prompt handed out points at m_Prompt, which later calls overwrite. The info
// argument is written only once a tick gets as far as step 12 or 14.
int CNaviGuide::UpdateGuidance(const RoadSnapResult& pos, PromptRecord** prompt, GuidanceInfo& info, bool simulation) {
    CNaviState* state = GetNaviState();
    if (prompt) *prompt = nullptr;
    // 1.
    if (state) state->m_FreewayManoeuvre = 0;
    if (!m_Planned || m_Guide.empty()) return -1;
    // 2.
    m_PrevCar = m_Car;
    m_Car = CarLinkPosition{pos.cell, pos.link, pos.side, pos.x, pos.y};
    if (m_Car.area <= 0) return -1;
    CarPositionRecord rec = CarRecord();
    int legCounter = state ? std::clamp(state->m_LegCounter, 0, m_LastLeg) : 0;
    auto waypointPrompt = [&]() {
        m_Prompt = PromptRecord{5, 35, 0, 0, 0};
        if (prompt) *prompt = &m_Prompt;
        return 1;
    };
    // 3.
    if (!simulation && Distance(m_Car.x, m_Car.y, m_DestSnap.x, m_DestSnap.y) < m_CheckDestDis &&
        CheckArrival(m_DestSnap, rec))
        return 2;
    // 4.
    int index = FindRouteIndex(m_Car);
    // 5.
    if (m_LastLeg > 0 && index < 0 && !simulation && legCounter < m_LastLeg) {
        // The car may reach a waypoint on a link that isn't part of the leg. This has to be tested
        // before the off-route branch below, which returns in every case.
        const RoadSnapResult& e = m_LegEnd[legCounter];
        if (Distance(m_Car.x, m_Car.y, e.x, e.y) < m_CheckDestDis && CheckWaypoint(legCounter, simulation) &&
            !m_WaypointReached[legCounter]) {
            MarkWaypointReached(legCounter, true, simulation);
            return waypointPrompt();
        }
    }
    // 6. - 7.
    m_CarIndex = index;
    if (index < 0) {
        if (simulation) return -1;
        EmptyJunctionTexts();
        return CheckOffRoute(m_Car) ? -99 : -1;
    }
    // 8.
    m_OffRouteCount = 0;
    m_LastOnRoute = m_Car;
    m_CarRoadClass = m_Net->GetRoadClass(m_Car.area, m_Car.link);
    // 9.
    if (m_Car.direction != m_Guide[size_t(index)].direction) {
        m_WrongWayAnnounced = 0;
        m_WrongWayCount = 0;
    } else {
        // Equal directions in the car and the guide record are the wrong-way case here. The
        // announcement comes on the 16th such tick in a row, and not again until a tick with
        // differing directions clears the flag.
        if (++m_WrongWayCount > 15 && !m_WrongWayAnnounced) {
            m_WrongWayCount = 0;
            m_WrongWayAnnounced = 1;
            m_Prompt = PromptRecord{5, 1, 0, 0, 0};
            if (prompt) *prompt = &m_Prompt;
            return 1;
        }
        // While the directions are equal, no manoeuvre is looked up and the guidance info stays as
        // it was.
        return -1;
    }
    // 10.
    int count = m_ItemCount;
    int next = FindNextManoeuvre(index);
    m_NextIndex = next;
    // Set only if both the car's present item and the next manoeuvre lie on road kind 5. The flag
    // is cleared at the top of every call, so an early return can't leave an old one standing.
    if (next >= 0 && state && m_Net->GetRoadKind(m_Guide[size_t(index)].area, m_Guide[size_t(index)].link) == 5 &&
        m_Net->GetRoadKind(m_Guide[size_t(next)].area, m_Guide[size_t(next)].link) == 5)
        state->m_FreewayManoeuvre = 1;
    // 11.
    GuidanceInfo d{};
    d.routeIndex = index;
    CopyText(d.roadName, sizeof d.roadName, StringToBig5(m_Net->GetRoadName(m_Car.area, m_Car.link).c_str()), 255);
    // 12. The destination comes next.
    if (next < 0 || next == count - 1) {
        const RoadSnapResult& e = m_LegEnd[legCounter];
        int dd = Distance(m_Car.x, m_Car.y, e.x, e.y);
        if (state) {
            // The straight distance to the leg's end may only lower the remaining distance here,
            // never raise it.
            state->m_LegRemaining = std::min(state->m_LegRemaining, dd);
            state->m_ManoeuvreDistance = dd;
            state->m_RoadKind = -1;
        }
        d.displayCode = 10;
        d.distance = dd;
        EmptyJunctionTexts();
        CopyText(d.nextRoadName, sizeof d.nextRoadName, StringToBig5(dd < 150 ? u"已到達目的地附近!" : u"即將到達目的地!"), 255);
        if (state) state->m_GuideInfo = d;
        info = d;
        // Only the last three items qualify: with 10 items, index 7, 8 or 9.
        if (index > count - 4 && dd < 200 && CheckRouteEnd(m_Car.x, m_Car.y, simulation)) return 2;
        return -1;
    }
    // 13.
    int dl = DistanceToLinkEnd(m_Car);
    // Item distances run cumulatively along the route. With 120 left on this link, 300 at the
    // car's item and 800 at the manoeuvre, the result is 120 - 300 + 800 = 620. If the manoeuvre
    // is on the car's own item, just the 120 remains.
    int dist = dl - m_Items[size_t(index)].distance + m_Items[size_t(next)].distance;
    if (state) {
        state->m_ManoeuvreDistance = dist;
        // A route of up to four items is summed as straight lines between the guide points and on
        // to the leg's end; longer ones use the cumulative item distances.
        if (count <= 4) {
            int r = dist;
            for (int i = next; i + 1 <= count - 2; ++i)
                r += Distance(m_Guide[size_t(i)].x, m_Guide[size_t(i)].y, m_Guide[size_t(i + 1)].x, m_Guide[size_t(i + 1)].y);
            int from = std::max(next, count - 2);
            r += Distance(m_Guide[size_t(from)].x, m_Guide[size_t(from)].y, m_LegEndPt[legCounter].x, m_LegEndPt[legCounter].y);
            state->m_LegRemaining = r;
        } else {
            int last = std::clamp(LegLastItem(legCounter) - 1, 0, count - 1);
            // With 2500 at the leg's last item, 800 at the manoeuvre and dist 620, the remaining
            // distance is 2320.
            state->m_LegRemaining = m_Items[size_t(last)].distance - m_Items[size_t(next)].distance + dist;
        }
    }
    // 14.
    const GuideRecord& g = m_Guide[size_t(next)];
    d.distance = dist;
    d.displayCode = g.display;
    if (next + 1 < count) {
        const GuideRecord& after = m_Guide[size_t(next + 1)];
        CopyText(d.nextRoadName, sizeof d.nextRoadName, StringToBig5(m_Net->GetRoadName(after.area, after.link).c_str()), 255);
    }
    CopyText(d.roadBranch, sizeof d.roadBranch, g.roadBranch, sizeof g.roadBranch);
    CopyText(d.freewayBranch, sizeof d.freewayBranch, g.freewayBranch, sizeof g.freewayBranch);
    if (state) {
        state->m_GuideInfo = d;
        state->m_RoadKind = g.display;
        CopyText(state->m_NextRoadName, sizeof state->m_NextRoadName, d.nextRoadName, sizeof d.nextRoadName);
    }
    info = d;
    // 15. The waypoint of a combined prompt.
    if (m_Prompt.next >= 30 && m_Prompt.gap == 0 && dist <= 50 && m_Prompt.then == 1 && next + 1 < count) {
        // The last prompt already named this waypoint as following directly on the manoeuvre,
        // since a gap below 100 is stored as 0. It is taken as reached within 50 of the manoeuvre,
        // and the junction texts stay because the manoeuvre is still ahead.
        const GuideRecord& w = m_Guide[size_t(next + 1)];
        int leg = LegOfEndPoint(w.x, w.y);
        if (leg >= 0 && !m_WaypointReached[leg]) {
            MarkWaypointReached(leg, false, simulation);
            return waypointPrompt();
        }
    }
    // 16.
    if (next > m_LastAnnounced) ResetPrompts();
    // 17.
    if (g.turn == -1) return -1;
    // 18.
    int speed = rec.speed;
    int level = ChoosePromptLevel(dist, speed);
    // Uses the same speed allowance as ChoosePromptLevel, so the junction texts appear earlier at
    // higher speed too. They are set again on each tick inside the range, whether or not a prompt
    // is due.
    if (dist - (m_VoiceRange / 5) * std::clamp(speed / 20, 0, 5) < 500) SetJunctionTexts(d.roadBranch, d.freewayBranch);
    // Each level is used once per manoeuvre. The flag is set before the checks below, so a prompt
    // they suppress is not tried again on the next tick.
    if (level >= 0 && !m_LevelFlags[level]) {
        m_LevelFlags[level] = 1;
        m_LastAnnounced = next;
        // The previous prompt already announced this manoeuvre as its follow-up, and the two lie
        // close together, so repeating it is left out. Clearing then and raising m_LastGap limits
        // this to one prompt; the later levels speak again.
        if (m_Prompt.then == 1 && m_LastGap < m_NextVoiceOmitDis) {
            m_Prompt.then = 0;
            m_LastGap = 999999;
            return -1;
        }
        // A turn of 30 or more is matched against the waypoints. One that was already marked, for
        // instance by step 15, must not be announced or counted twice.
        if (level == 5 && g.turn >= 30) {
            int leg = LegOfEndPoint(g.x, g.y);
            if (leg >= 0 && m_WaypointReached[leg]) return -1;
        }
        m_Prompt.then = 0;
        int following = FindNextManoeuvre(next + 1);
        m_FollowingIndex = following;
        if (level == 6) {
            m_Prompt = PromptRecord{6, 14, 0, 0, 0};
            if (prompt) *prompt = &m_Prompt;
            return 1;
        }
        m_Prompt.gap = 0;
        m_Prompt.next = 0;
        // Only the nearest level of each road type may carry a follow-up, and the route's last
        // item is never used as one.
        if ((level == 2 || level == 5) && following > 0 && following != count - 1) {
            const GuideRecord& f = m_Guide[size_t(following)];
            int gap = Distance(g.x, g.y, f.x, f.y);
            m_LastGap = gap;
            if (gap > 0 && gap < m_NextVoiceMaxDis) {
                m_FollowingIndex = following + 1;
                // The gap is kept in whole hundreds: 250 becomes 2 and 80 becomes 0, the value
                // step 15 looks for.
                m_Prompt.gap = gap / 100;
                m_Prompt.next = f.turn;
                // A waypoint two hundred or more beyond the manoeuvre is not joined to it, so it
                // gets its own prompts later. Any other follow-up within m_NextVoiceMaxDis is
                // joined.
                m_Prompt.then = (f.turn >= 30 && m_Prompt.gap >= 2) ? 0 : 1;
            }
        }
        m_Prompt.level = level;
        m_Prompt.direction = g.turn;
        if (g.turn >= 30 && level == 5) MarkWaypointReached(LegOfEndPoint(g.x, g.y), false, simulation);
        if (prompt) *prompt = &m_Prompt;
        return 1;
    }
    // 19.
    if (index > count - 4 && dist - m_Items[size_t(next)].distance + m_Items[size_t(count - 1)].distance < 200 &&
        CheckRouteEnd(m_Car.x, m_Car.y, simulation))
        return 2;
    // Covers a waypoint that is reached while still on the route without a prompt having marked
    // it. Only the leg's last items qualify: with a LegLastItem of 20, index 16 to 19. It stands
    // at the end, so a manoeuvre prompt due on the same tick goes first.
    if (m_LastLeg > 0 && legCounter < m_LastLeg && index > LegLastItem(legCounter) - 1 - 4 &&
        state && state->m_LegRemaining < m_CheckDestDis && CheckWaypoint(legCounter, simulation) &&
        !m_WaypointReached[legCounter]) {
        MarkWaypointReached(legCounter, true, simulation);
        return waypointPrompt();
    }
    return -1;
}

// Announces a camera once when the car gets closer to it and it lies in the direction of travel.
// The link and direction come from g_CarRoadPosition, while the distances use the x and y passed
// in.
bool CNaviGuide::CheckSpeedCamera(int x, int y) {
    const CarRoadPosition& car = g_CarRoadPosition;
    if (!m_Data || car.area < 0) return false;
    int n = m_Data->GetCameraCount(car.area);
    if (n <= 0) return false;
    // The lists are indexed by camera number within one cell, so entries from another cell would
    // be applied to the wrong cameras.
    if (car.area != m_CameraCell) ClearCameraState();
    // The start value of 9999 lets a camera within 400 pass the getting-closer test on the first
    // tick, before any earlier distance is known.
    if (m_CameraLastDist.size() != size_t(n)) {
        m_CameraLastDist.assign(size_t(n), 9999);
        m_CameraAnnounced.assign(size_t(n), 0);
    }
    m_CameraCell = car.area;
    CarLinkPosition c{car.area, car.link, car.direction, x, y};
    int pc = m_Net->GetLinkPointCount(car.area, car.link);
    if (pc < 2) return false;
    int s = NearestSegment(c);
    // P is the end of the car's segment that it is heading for, and so gives the direction of
    // travel.
    POINT P = m_Net->GetLinkPoint(car.area, car.link, car.direction == 1 ? s + 1 : s);
    for (int i = 0; i < n; ++i) {
        POINT cam = m_Data->GetCamera(car.area, i);
        int d = Distance(x, y, cam.x, cam.y);
        // An equal distance passes as well, so a car standing still can trigger the announcement;
        // one moving away can't.
        if (d <= m_CameraLastDist[size_t(i)] && d < 400 && !m_CameraAnnounced[size_t(i)]) {
            int b1 = Bearing(P.x, P.y, x, y), b2 = Bearing(cam.x, cam.y, x, y);
            // Bearings wrap at north: 2 and 355 lie 7 degrees apart.
            if (AngleDiff(b1, b2) <= 11) {
                m_CameraAnnounced[size_t(i)] = 1;
                m_CameraLastDist[size_t(i)] = d;
                // Returning here leaves the remaining cameras for the next call, with their last
                // distances unchanged.
                return true;
            }
        }
        // Stored even when nothing was announced, since the next call compares with it to tell
        // approaching from leaving.
        m_CameraLastDist[size_t(i)] = d;
    }
    return false;
}
