/*
 * Plans a route and keeps it in the forms that guidance, the map and the simulation read.
 * PlanRoute snaps each leg's ends to roads, has the path finder search it, joins the legs into one
 * item list with running lengths, and hands that to BuildGuideRecords for guide records and shape
 * points. A re-plan searches only the leg being driven and reuses the saved legs behind it.
 * NextWalkPoint then steps along the shape points, with a position that ResetWalk must set back
 * for each new plan. The rest builds the road list and checks junction picture names.
 */
#include "NaviGuide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MapData.h"
#include "NaviApp.h"
#include "NaviState.h"

CarRoadPosition g_CarRoadPosition;
// Points at the path finder of the most recently built engine, which owns it.
CPathFinder* g_pPathFinder = nullptr;

namespace {

// The default stands both when there is no configuration object and when the key cannot be read.
int ConfigInt(const char* key, int def) {
    int32_t v = 0;
    return g_pConfig && g_pConfig->GetInt(key, v) ? v : def;
}

bool ConfigSwitch(const char* key, bool def) {
    bool v = def;
    return g_pConfig && g_pConfig->GetBool(key, v) ? v : def;
}

// Both numbers are always passed; a format that uses fewer simply ignores the rest. Text beyond
// the 200-byte buffer is cut off.
void Debug(const char* fmt, int a = 0, int b = 0) {
    char line[200];
    std::snprintf(line, sizeof line, fmt, a, b);
    OutputDebugStringA(line);
}

}  // namespace

// ---------------------------------------------------------------------------
int CMapGuideData::GetCameraCount(int cell) { return m_data ? m_data->GetCameraCount(cell) : 0; }
POINT CMapGuideData::GetCamera(int cell, int k) {
    if (!m_data) return POINT{0, 0};
    SpeedCamera c = m_data->GetCamera(cell, k);
    return POINT{c.x, c.y};
}
void CMapGuideData::AddFacilityPoint(int cell, int link) {
    if (m_data) m_data->AddFacilityPoint(cell, link);
}

// ---------------------------------------------------------------------------
CNaviGuide::CNaviGuide(INaviNetwork* net, CRoadSnapper* snapper, IGuideData* data)
    : m_Net(net), m_Snapper(snapper), m_Data(data), m_PathFinder(std::make_unique<CPathFinder>(net)),
      m_RoutePoints(std::make_unique<CRoutePoints>()) {
    g_pPathFinder = m_PathFinder.get();
    m_VoiceRange = ConfigInt("VoiceRange", 200);
    m_OutWayRange = ConfigInt("OutWayRange", 100);
    // Capped at 500 whatever the settings say.
    m_NextVoiceMaxDis = std::min(ConfigInt("NextVoiceMaxDis", 200), 500);
    m_NextVoiceOmitDis = ConfigInt("NextVoiceOmitDis", 50);
    m_NoReturnSwitch = ConfigSwitch("NoReturnSwitch", false);
    m_CheckDestDis = ConfigInt("CheckDestDis", 300);
    m_DestVoiceDis = ConfigInt("DestVoiceDis", 200);
    m_PathFinder->SetNoReturnSwitch(m_NoReturnSwitch);
    // The path finder calls through to m_Progress at the time of the report, so a sink set after
    // construction is still used.
    m_PathFinder->SetProgressSink([this](int p, const char* t) {
        if (m_Progress) m_Progress(p, t);
    });
    // A cell of -1 marks a leg end that has no road yet.
    for (auto& e : m_LegEnd) e = RoadSnapResult{-1, 0, 0, 0, 0, 0};
    m_CarIndex = m_NextIndex = m_FollowingIndex = -1;
    ResetPrompts();
}

CNaviGuide::~CNaviGuide() {
    // Cleared only if it is still this engine's own, so destroying an older engine does not cut
    // off a newer one.
    if (g_pPathFinder == m_PathFinder.get()) g_pPathFinder = nullptr;
}

// Without a source, the negative cell and direction keep PlanRoute from starting by the matched
// car position.
CarPositionRecord CNaviGuide::CarRecord() const {
    if (m_CarSource) return m_CarSource();
    CarPositionRecord r{};
    r.cell = -1;
    r.direction = -1;
    return r;
}

int CNaviGuide::Distance(int x1, int y1, int x2, int y2) {
    // The subtraction is done in 64 bits so that far-apart coordinates cannot overflow. The result
    // is cut to a whole number: a step of (1, 1) gives 1.
    float dx = float(int64_t(x2) - x1), dy = float(int64_t(y2) - y1);
    return int(std::sqrt(dx * dx + dy * dy));
}

// The list points into the engine's own storage and holds only until the next plan rebuilds it.
void CNaviGuide::GetRouteLine(const RouteLinePoint*& list, int& count) const {
    list = m_Line.empty() ? nullptr : m_Line.data();
    count = int(m_Line.size());
}

// Gives the points in driving order: as stored for direction 0, reversed otherwise. A link without
// points leaves the list empty.
void CNaviGuide::LinkShape(int cell, int link, int direction, std::vector<POINT>& out) {
    out.clear();
    int n = m_Net->GetLinkPointCount(cell, link);
    for (int k = 0; k < n; ++k) out.push_back(m_Net->GetLinkPoint(cell, link, direction == 0 ? k : n - 1 - k));
}

// Tries the perpendicular foot on each segment and keeps the nearest, the earlier one on a tie.
// The segment number counts in driving order, as BuildGuideRecords needs for cutting the shape.
POINT CNaviGuide::ProjectOntoLink(POINT p, int cell, int link, int direction, int* segment) {
    std::vector<POINT> pts;
    LinkShape(cell, link, direction, pts);
    int best = 99999999, bestSeg = -1;
    POINT bestFoot{0, 0};
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        POINT f;
        if (!PerpendicularFoot(p, pts[k], pts[k + 1], f)) continue;
        int d = Distance(p.x, p.y, f.x, f.y);
        if (d < best) {
            best = d;
            bestSeg = int(k);
            bestFoot = f;
        }
    }
    // No segment has a foot, so the middle shape point is taken, with the segment that ends there:
    // five points give point 2 and segment 1. A link without points gives back p itself.
    if (bestSeg < 0) {
        int mid = int(pts.size()) / 2;
        if (segment) *segment = mid > 0 ? mid - 1 : 0;
        return pts.empty() ? p : pts[size_t(mid)];
    }
    if (segment) *segment = bestSeg;
    return bestFoot;
}

RoadSnapResult CNaviGuide::SnapLegEnd(int slot, const PlaceRecord& place) {
    int kind = place.kind;
    if (kind == -1 && m_Net->GetRoadClass(place.cell, place.item) == 1 && place.cell >= 0 &&
        place.item < m_Net->GetLinkCount(place.cell))
        kind = -2;
    // PlanRoute reads this flag again as the search's goalFreeway, so the end must be snapped
    // before FindPath runs.
    m_RoutePoints->SetPointKindFlag(slot, kind);
    int d = 0;
    return m_Snapper->SnapPlace(place, m_RoutePoints->GetPointKindFlag(slot) != 0, d);
}

// Moves a waypoint onto the link where the found leg really ends. The slot itself is changed, so
// the next leg, which snaps from the same slot, starts there. PlanRoute leaves slot 3 alone, so
// the destination keeps its place.
void CNaviGuide::ProjectWaypoint(int leg, int slot, const RouteItem& last) {
    PlaceRecord& wp = m_RoutePoints->GetPoint(slot);
    POINT foot = ProjectOntoLink(POINT{wp.x, wp.y}, last.cell, last.link, last.end, nullptr);
    wp.cell = last.cell;
    wp.item = last.link;
    wp.x = foot.x;
    wp.y = foot.y;
    m_RoutePoints->SetPoint(slot, wp);
    m_LegEnd[leg].cell = last.cell;
    m_LegEnd[leg].link = last.link;
    m_LegEnd[leg].x = foot.x;
    m_LegEnd[leg].y = foot.y;
    m_LegEndPt[leg] = foot;
}

void CNaviGuide::KeepLegEnds(int leg, const RoadSnapResult& s, const RoadSnapResult& e, int firstItem) {
    m_LegEnd[leg] = e;
    // Overwritten by each leg in turn, so after planning it holds the end of the last leg.
    m_DestSnap = e;
    m_LegStartPt[leg] = POINT{s.x, s.y};
    m_LegEndPt[leg] = POINT{e.x, e.y};
    m_LegStartItem[leg] = firstItem;
}

// Returns true only when at least one item was planned. The old route is dropped before any check,
// so a false return leaves no route. methods needs an entry for each leg that is searched.
bool CNaviGuide::PlanRoute(const int methods[3], bool replan) {
    // 1.
    m_Guide.clear();
    m_Walk.clear();
    m_Line.clear();
    // The request counts for one plan: it turns a re-plan into a full one and is used up.
    if (m_ForceFullPlan) {
        m_ForceFullPlan = 0;
        replan = false;
    }
    m_Planned = 0;
    m_LastAnnounced = -1;
    m_LastLeg = 0;
    ResetPrompts();
    ClearCameraState();
    // 2.
    CRoutePoints& rp = *m_RoutePoints;
    if (!rp.HasTarget()) return false;
    if (!CRoutePoints::IsSet(rp.GetPoint(0))) {
        OutputDebugStringA("Route plan: no start point; nothing planned\r\n");
        return false;
    }
    // 3.
    rp.ClearLegData();
    std::memset(m_WaypointReached, 0, sizeof m_WaypointReached);
    if (m_Progress) m_Progress(-1, "");
    if (CNaviState* s = GetNaviState()) s->m_LegCounter = 0;
    // 4.
    int targets = rp.CountTargets();
    if (replan) {
        // Waypoints passed since the last plan shift the saved legs forward. Planned with 3
        // targets and now 2, k is 1: leg 1 becomes leg 0, leg 2 becomes leg 1 and the last slot is
        // emptied. Leg 0 is then the one being driven.
        int k = m_WaypointsAtPlan - targets;
        if (k > 0) {
            for (int i = 0; i < kLegs; ++i) m_SavedLegs[i].items = i + k < kLegs ? m_SavedLegs[i + k].items : std::vector<RouteItem>{};
            m_SavedLegCount = std::max(0, m_SavedLegCount - k);
        }
    }
    m_WaypointsAtPlan = targets;
    // 5.
    CarPositionRecord car = CarRecord();
    std::vector<RouteItem> legs[kLegs];
    int legCount = 0, total = 0;
    bool sameLink = false;
    PlaceRecord* from = nullptr;
    PlaceRecord* to = nullptr;
    while (legCount < kLegs && rp.NextLeg(from, to)) {
        int leg = legCount++;
        // The slot number comes from pointer distance, which relies on the route points lying in
        // one array.
        int slotFrom = int(from - &rp.GetPoint(0)), slotTo = int(to - &rp.GetPoint(0));
        int code = methods[leg];
        if (code < 0 || code > 4) {
            Debug("Route plan: unknown method code %d; planned by code 1\r\n", code);
            code = 1;
        }
        // Code 0 searches by distance, the others by time.
        m_PathFinder->SetMetric(code == 0 ? CPathFinder::kMetricDistance : CPathFinder::kMetricTime);
        m_PathFinder->SetMethod(code <= 1 ? -1 : code == 2 ? 2 : code == 3 ? 0 : 1);
        int startDist = 99999999;
        RoadSnapResult s;
        if (leg == 0) {
            s = m_Snapper->FindNearestRoad(POINT{from->x, from->y}, startDist);
        } else {
            rp.SetPointKindFlag(slotFrom, from->kind);
            s = m_Snapper->SnapPlace(*from, rp.GetPointKindFlag(slotFrom) != 0, startDist);
        }
        RoadSnapResult e = SnapLegEnd(slotTo, *to);
        // Kept before the search and before total grows, since total is this leg's first item and
        // ProjectWaypoint may replace the end afterwards.
        KeepLegEnds(leg, s, e, total);
        if (s.cell < 0 || e.cell < 0) {
            Debug("Route plan: leg %d has no road near one of its ends; it adds nothing\r\n", leg);
            // A leg that adds nothing still gets its end, equal to the one before, so the item
            // ranges of later legs stay right.
            rp.SetLegEnd(leg, total);
        } else if (s.cell == e.cell && s.link == e.link) {
            // Both ends on one link: the leg has nothing to drive; the plan
            // goes on with the legs after it.
            sameLink = true;
            rp.SetLegEnd(leg, total);
        } else {
            // The matched direction is used only when the snap is closer than 10 units and lands
            // on the matched link; otherwise the side of the road decides the starting end.
            bool useMatcher = leg == 0 && startDist < 10 && car.direction >= 0 && car.cell == s.cell && car.link == s.link;
            int startEnd = useMatcher ? car.direction : (s.side == 0 ? 1 : 0);
            m_JoinLeg = m_JoinItem = -1;
            bool goalFreeway = rp.GetPointKindFlag(slotTo) != 0;
            // Only a re-plan from the matched position offers the old leg to the path finder for
            // joining.
            bool join = replan && useMatcher && m_SavedLegCount > 0 && !m_SavedLegs[0].items.empty();
            int n = m_PathFinder->FindPath(goalFreeway, s.cell, s.link, e.cell, e.link, startEnd, join,
                                           join ? &m_SavedLegs[0].items : nullptr);
            if (n > 0) {
                const auto& got = m_PathFinder->GetRouteItems();
                legs[leg].assign(got.begin(), got.begin() + std::min<size_t>(size_t(n), got.size()));
                n = int(legs[leg].size());
                total += n;
                rp.SetLegEnd(leg, total);
                if (slotTo != 3) ProjectWaypoint(leg, slotTo, legs[leg].back());
            } else {
                rp.SetLegEnd(leg, total);
            }
        }
        // The legs after the first are not searched again but taken over in step 6.
        if (replan) {
            m_JoinLeg = 0;
            break;
        }
    }
    // 6. The kept legs of a re-plan follow the new first leg as they were.
    if (replan) {
        // Saved leg 0 was just replaced by the new search, so the copies begin at 1.
        int saved = 1;
        while (legCount < kLegs && rp.NextLeg(from, to)) {
            int leg = legCount++;
            int slotTo = int(to - &rp.GetPoint(0));
            int d = 0;
            RoadSnapResult s = m_Snapper->SnapPlace(*from, false, d);
            RoadSnapResult e = SnapLegEnd(slotTo, *to);
            KeepLegEnds(leg, s, e, total);
            if (saved < m_SavedLegCount) legs[leg] = m_SavedLegs[saved].items;
            ++saved;
            total += int(legs[leg].size());
            rp.SetLegEnd(leg, total);
            if (!legs[leg].empty() && slotTo != 3) ProjectWaypoint(leg, slotTo, legs[leg].back());
        }
    }
    rp.LegsDone();
    // 7.
    for (int i = 0; i < kLegs; ++i) m_SavedLegs[i].items = i < legCount ? legs[i] : std::vector<RouteItem>{};
    m_SavedLegCount = legCount;
    // 8.
    if (total == 0) {
        if (sameLink && m_Message) m_Message(CString(u"已到達目的地附近"), CString(u"請依地圖前往"));
        m_Planned = 0;
        return false;
    }
    // 9. The legs joined; lengths run on from leg to leg so that every
    // difference of two items is a driving distance.
    m_LastLeg = legCount - 1;
    m_Method = methods[0];
    m_Items.clear();
    int32_t base = 0, baseTime = 0;
    for (int i = 0; i < legCount; ++i) {
        // Copied by value, so the offsets do not reach the leg lists. If leg one ends at 1200, an
        // item at 300 in leg two becomes 1500.
        for (RouteItem it : legs[i]) {
            it.distance += base;
            it.time += baseTime;
            m_Items.push_back(it);
        }
        // An empty leg keeps the offset of the legs before it.
        if (!legs[i].empty()) {
            base = m_Items.back().distance;
            baseTime = m_Items.back().time;
        }
    }
    // Needs m_LastLeg, the leg ends and the leg end points, all set by now.
    BuildGuideRecords(m_Items.data(), total);
    m_ItemCount = total;
    m_Planned = 1;
    ResetWalk();
    CarLinkPosition first;
    // The position is thrown away; the call takes the route's first point, so the simulation's
    // next call moves on from it.
    NextWalkPoint(first);
    // 10.
    ComputePlanDistances();
    return true;
}

int CNaviGuide::LegFirstItem(int leg) const { return leg <= 0 ? 0 : m_RoutePoints->GetLegEnd(leg - 1); }
// Despite the name, this is one past the leg's last item; callers subtract 1 or compare with >=.
int CNaviGuide::LegLastItem(int leg) const { return m_RoutePoints->GetLegEnd(std::clamp(leg, 0, kLegs - 1)); }

// Sets the distances to the first guide point and to the end of the current leg, before the car
// has moved.
void CNaviGuide::ComputePlanDistances() {
    CNaviState* state = GetNaviState();
    if (!state || m_Guide.empty() || m_Walk.empty()) return;
    const ShapePoint& w = m_Walk.front();
    int first = Distance(m_Guide[0].x, m_Guide[0].y, w.x, w.y);
    state->m_ManoeuvreDistance = first;
    int leg = std::clamp(state->m_LegCounter, 0, m_LastLeg);
    int count = m_ItemCount;
    // Short routes add up straight lines between guide points, with the last stretch going to the
    // leg's end point. Three items give start to guide 0, guide 0 to guide 1, guide 1 to the end.
    if (count < 5) {
        int d = first;
        for (int i = 0; i + 1 <= count - 2; ++i) d += Distance(m_Guide[size_t(i)].x, m_Guide[size_t(i)].y, m_Guide[size_t(i + 1)].x, m_Guide[size_t(i + 1)].y);
        if (count >= 2) d += Distance(m_Guide[size_t(count - 2)].x, m_Guide[size_t(count - 2)].y, m_LegEndPt[leg].x, m_LegEndPt[leg].y);
        state->m_LegRemaining = d;
    } else {
        int last = std::clamp(LegLastItem(leg) - 1, 0, count - 1);
        // The first link is driven only in part, so its full length is replaced by the distance
        // really left on it: 5000 - 300 + 120 = 4820.
        state->m_LegRemaining = m_Items[size_t(last)].distance - m_Items[0].distance + first;
    }
}

// ---------------------------------------------------------------------------
PlaceRecord* CNaviGuide::BuildRouteRoadList(int& count) {
    count = 0;
    m_RoadList.clear();
    if (!m_Planned) return nullptr;
    std::u16string lastName;
    for (int i = 0; i < m_ItemCount; ++i) {
        const RouteItem& it = m_Items[size_t(i)];
        std::u16string name = m_Net->GetRoadName(it.cell, it.link);
        if (name.empty() || (!m_RoadList.empty() && name == lastName)) {
            // kind holds the route length at the end of the road, so an unnamed or equally named
            // link just extends the last entry. Unnamed links before the first entry are dropped.
            if (!m_RoadList.empty()) m_RoadList.back().kind = it.distance;
            continue;
        }
        // A lane or an alley: its first 巷 or 弄 is its last character.
        size_t lane = name.find(u'巷'), alley = name.find(u'弄');
        if ((lane != std::u16string::npos && lane == name.size() - 1) ||
            (alley != std::u16string::npos && alley == name.size() - 1))
            continue;
        PlaceRecord r{};
        navmap::CopyBig5(r.name, sizeof r.name, StringToBig5(name.c_str()), 255);
        r.town = int16_t(m_Net->GetLinkZipCode(it.cell, it.link));
        r.kind = it.distance;
        POINT p = m_Net->GetLinkPoint(it.cell, it.link, 0);
        r.x = p.x;
        r.y = p.y;
        r.cell = it.cell;
        r.item = it.link;
        m_RoadList.push_back(r);
        lastName = name;
    }
    count = int(m_RoadList.size());
    // The result points into m_RoadList and holds until the next call.
    return m_RoadList.empty() ? nullptr : m_RoadList.data();
}

// ---------------------------------------------------------------------------
void CNaviGuide::ResetWalk() {
    m_WalkIndex = m_WalkStep = 0;
    m_CarIndex = m_NextIndex = m_FollowingIndex = 0;
    // The pair -1, -1 means that no point has been given out yet, so the next call returns the
    // start whatever the step.
    m_WalkLastX = m_WalkLastY = -1;
}

// Each pair of shape points is divided into 50 parts, and the first position at least one step
// away from the last one given is returned. Steps are 10 units when the manoeuvre is nearer than
// 150, otherwise 35.
void CNaviGuide::NextWalkPoint(CarLinkPosition& out) {
    CNaviState* state = GetNaviState();
    int step = state && state->m_ManoeuvreDistance < 150 ? 10 : 35;
    int n = int(m_Walk.size());
    for (int i = std::max(0, m_WalkIndex); i + 1 < n; ++i) {
        int k0 = i == m_WalkIndex ? m_WalkStep : 0;
        const ShapePoint& a = m_Walk[size_t(i)];
        const ShapePoint& b = m_Walk[size_t(i + 1)];
        for (int k = k0; k <= 50; ++k) {
            // Halfway between 1000 and 1100, k is 25 and the sum is 500 + 550 = 1050. The products
            // are made in 64 bits so that large coordinates cannot overflow.
            int cx = int(int64_t(a.x) * (50 - k) / 50 + int64_t(b.x) * k / 50);
            int cy = int(int64_t(a.y) * (50 - k) / 50 + int64_t(b.y) * k / 50);
            bool first = m_WalkLastX == -1 && m_WalkLastY == -1;
            if (!first && Distance(cx, cy, m_WalkLastX, m_WalkLastY) < step) continue;
            out = CarLinkPosition{a.area, a.link, a.direction, cx, cy};
            // After a jump of more than 10000 in x, the old position is given once more, while the
            // walk itself continues from the new one.
            if (!first && std::abs(int64_t(cx) - m_WalkLastX) > 10000 && i > 0) {
                out.x = m_WalkLastX;
                out.y = m_WalkLastY;
            }
            // May become 51, in which case the next call finds nothing left in this pair and goes
            // on to the following one.
            m_WalkStep = k + 1;
            m_WalkIndex = i;
            m_WalkLastX = cx;
            m_WalkLastY = cy;
            return;
        }
    }
    // Coordinates of -1 tell the caller that the walk has ended.
    out = CarLinkPosition{0, 0, 0, -1, -1};
}

// ---------------------------------------------------------------------------
bool IsPlainPictureName(const char* name, size_t fieldSize) {
    if (!name || fieldSize == 0) return false;
    size_t n = 0;
    while (n < fieldSize && name[n]) ++n;
    if (n == 0 || n >= fieldSize) return false;  // empty, or runs past its field
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Skipping the trail byte keeps a character whose second byte equals a backslash from
        // being refused.
        if (c >= 0x81 && c <= 0xFE && i + 1 < n) {  // a double-byte character: its trail byte may be '\\'
            ++i;
            continue;
        }
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == 0x7F) return false;
    }
    // strstr may run here because the terminating zero was found within the field above.
    if (std::strstr(name, "..")) return false;
    return true;
}

// The name is checked before it becomes part of a path, and path is written only after it has
// passed.
bool JunctionPicturePath(const CString& folder, const char* name, size_t fieldSize, CString& path) {
    if (!IsPlainPictureName(name, fieldSize)) return false;
    path = folder + u"\\BunkiData\\" + Big5ToString(name, fieldSize) + u".mpq";
    return true;
}
