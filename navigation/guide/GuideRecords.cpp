// Guide records of a planned route: the guide point, the manoeuvre onto the
// next link and the junction texts of the branch tables, and the route's
// shape-point lists.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "NaviGuide.h"

namespace {

// Only cell and link are compared, not the driving direction, so a link driven back the other way
// still counts as the same link.
bool SameLink(const RouteItem& a, const RouteItem& b) { return a.cell == b.cell && a.link == b.link; }

// The link end where a route item is left: end 1 when it is driven from
// its first shape point to its last.
int LeaveEnd(int direction) { return direction == 0 ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------------------
bool CBranchTable::Load(const CString& path, size_t recordSize) {
    // Cleared before the read, so a failed load leaves the table empty and Find answers false
    // instead of using an earlier file.
    m_data.clear();
    m_record = recordSize;
    m_records = 0;
    std::vector<uint8_t> d;
    if (!navmap::ReadWholeFile(path, d)) return false;
    if (d.size() < kHeaderSize) {
        OutputDebugStringA("Branch table: shorter than its header; no junction texts\r\n");
        return false;
    }
    // The division drops a partial record at the end: 100 bytes after the header hold two records
    // of 36, and the other 28 are ignored.
    m_records = (d.size() - kHeaderSize) / recordSize;
    m_data = std::move(d);
    return true;
}

// The header holds one running record count per area, so the records of area a go from the count
// of area a-1 up to, but not including, its own. With counts 3 and 5 for areas 0 and 1, area 1
// owns records 3 and 4. The scan is linear within that range.
bool CBranchTable::Find(int areaA, int linkA, int areaB, int linkB, char* out, size_t cap, int* code) const {
    if (m_data.empty() || areaA < 0 || areaA >= kAreas) return false;
    uint32_t end = navmap::RdU32(m_data.data() + size_t(areaA) * 4);
    uint32_t begin = areaA == 0 ? 0 : navmap::RdU32(m_data.data() + size_t(areaA - 1) * 4);
    if (begin > end || end > m_records) {
        // Counts that do not rise, or that run past the records the file
        // holds: the area's records cannot be told; none are used.
        OutputDebugStringA("Branch table: damaged counts; area skipped\r\n");
        return false;
    }
    // The loop does not stop at a match, so a later record for the same pair overwrites the text
    // and code of an earlier one.
    bool found = false;
    // The text fills the record after its four key numbers: 36 - 16 = 20 bytes, or 108 bytes in
    // the 128-byte record, which keeps its last 4 for the branch code.
    size_t textSize = m_record == 36 ? 20 : 108;
    for (uint32_t r = begin; r < end; ++r) {
        const uint8_t* p = m_data.data() + kHeaderSize + size_t(r) * m_record;
        if (navmap::RdI32(p) != areaA || navmap::RdI32(p + 4) != linkA || navmap::RdI32(p + 8) != areaB ||
            navmap::RdI32(p + 12) != linkB)
            continue;
        const char* text = reinterpret_cast<const char*>(p + 16);
        if (std::memchr(text, 0, textSize)) {
            navmap::CopyBig5(out, cap, text, textSize);
        } else {
            // A text that does not end within its field is not a name.
            OutputDebugStringA("Branch table: a text without its end; left out\r\n");
            out[0] = 0;
        }
        // The code is taken even when the text was left out. For the short records it stays
        // untouched, so the caller must set a default first.
        if (code && m_record >= 128) *code = navmap::RdI32(p + 124);
        found = true;
    }
    return found;
}

// ---------------------------------------------------------------------------
int CNaviGuide::Bearing(int x1, int y1, int x2, int y2) {
    // Compass bearing of point 1 as seen from point 2, with y growing northwards. atan2 counts
    // anticlockwise from east, and 450 minus that counts clockwise from north: a point due east
    // gives 450 - 0 = 450, hence 90.
    double v = 450.0 - std::atan2(double(y1) - y2, double(x1) - x2) * 57.29577951;
    int a = int(v) % 360;
    return a < 0 ? a + 360 : a;
}

// Fills out with the links meeting at this end, leaving out the link itself, and returns their
// number; out must have room for kMaxConnections. Callers compare the neighbours one by one only
// when step is 0.
int CNaviGuide::ConnectionsAt(int cell, int link, int end, NetConnection* out, int& step) {
    NetConnection all[kMaxConnections];
    int n = m_Net->GetConnections(cell, link, end, all);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (all[i].cell == cell && all[i].link == link) continue;  // the link itself
        out[k++] = all[i];
    }
    step = m_Net->GetEndCellDelta(cell, link, end);
    return k;
}

// Angle at the shared node between the last segment of a and the first of b, shifted by 22 so that
// the 45-degree sectors are centred on the main directions. Arriving from bearing 180 and leaving
// at bearing 0 gives 180 + 382 = 562, hence 202, which is straight on; turning back gives 22. A
// link without two points counts as straight.
int CNaviGuide::TurnAngle(const RouteItem& a, const RouteItem& b) {
    int na = m_Net->GetLinkPointCount(a.cell, a.link), nb = m_Net->GetLinkPointCount(b.cell, b.link);
    if (na < 2 || nb < 2) return 202;
    POINT N = m_Net->GetLinkPoint(a.cell, a.link, a.end == 0 ? na - 1 : 0);
    POINT P1 = m_Net->GetLinkPoint(a.cell, a.link, a.end == 0 ? na - 2 : 1);
    POINT P2 = m_Net->GetLinkPoint(b.cell, b.link, b.end == 0 ? 1 : nb - 2);
    return (Bearing(P1.x, P1.y, N.x, N.y) - Bearing(P2.x, P2.y, N.x, N.y) + 382) % 360;
}

// Manoeuvres decided by road class, kind and form alone; -1 leaves the decision to the junction
// angle. The order of the tests matters, as the first that fits wins. Codes 11 and 17 also add a
// facility point to the guide data, so a call is not free of side effects.
int CNaviGuide::SpecialManoeuvre(const RouteItem& a, const RouteItem& b) {
    int cA = m_Net->GetRoadClass(a.cell, a.link), cB = m_Net->GetRoadClass(b.cell, b.link);
    int kA = m_Net->GetRoadKind(a.cell, a.link), kB = m_Net->GetRoadKind(b.cell, b.link);
    if (cA == 1) {
        if (kA != 5 && kB == 5) {
            std::u16string nA = m_Net->GetRoadName(a.cell, a.link), nB = m_Net->GetRoadName(b.cell, b.link);
            if (nA != nB && (nB == u"汐止端交流道" || nB == u"汐五高架")) return 20;
            if (m_Data) m_Data->AddFacilityPoint(a.cell, a.link);
            return 11;
        }
        if (kA != 3 && kB == 3) {
            if (m_Data) m_Data->AddFacilityPoint(a.cell, a.link);
            return 17;
        }
        return -1;
    }
    if (cB == 1) return 12;
    int fA = m_Net->GetLinkForm(a.cell, a.link), fB = m_Net->GetLinkForm(b.cell, b.link);
    if (fB == 2 && fA != 2) return 15;
    // Past this line link a has form 2, so the remaining tests only decide whether the route
    // leaves that form or changes to kind 5.
    if (fA != 2) return fA == 1 && fB == 3 ? 18 : -1;
    if (kA != 5 && kB == 5) return 16;
    if (kA == 5 || fB == 2) return -1;
    return 16;
}

// Fills turn and display in steps, each later step mostly setting only what is still -1. Branch
// table and special manoeuvre come first, then the cases that need no junction geometry, then the
// angle at the node. Every return path leaves both fields set.
Manoeuvre CNaviGuide::ClassifyManoeuvre(const RouteItem& from, const RouteItem& to) {
    Manoeuvre m;
    // 1. - 2.
    int branch = -1;
    m_RoadBranch.Find(from.cell, from.link, to.cell, to.link, m.roadBranch, sizeof m.roadBranch, nullptr);
    // branch stays -1 when the table is empty or has no record for this pair, and the angle then
    // decides the display.
    m_FreewayBranch.Find(from.cell, from.link, to.cell, to.link, m.freewayBranch, sizeof m.freewayBranch, &branch);
    // 3.
    int s = SpecialManoeuvre(from, to);
    if (branch >= 0 && branch <= 2) {
        m.display = branch == 0 ? 25 : branch == 1 ? 5 : 26;
        m.turn = s != -1 ? s : m.display;
    } else {
        m.turn = s;
    }
    // 4.
    int cA = m_Net->GetRoadClass(from.cell, from.link), cB = m_Net->GetRoadClass(to.cell, to.link);
    int kA = m_Net->GetRoadKind(from.cell, from.link), kB = m_Net->GetRoadKind(to.cell, to.link);
    // Keeps a turn already found but replaces the display, even one that came from the branch
    // code.
    auto straight = [&]() {
        if (m.turn == -1) m.turn = 5;
        m.display = 5;
        return m;
    };
    // 5. - 6.
    if (cA == 1 && cB == 1 && kA != 3 && kA != 5 && kB != 3 && kB != 5 && kB != 7) return straight();
    if ((cA == 2 && cB == 2 && kA == kB) || (kA == kB && (kA == 0 || kA == 8 || kA == 9))) return straight();
    // 7. The links at the node where the route leaves A (A itself counted).
    int end = LeaveEnd(from.end);
    NetConnection conns[kMaxConnections];
    int step = 0;
    int others = ConnectionsAt(from.cell, from.link, end, conns, step);
    int n = others + 1;
    // With only the link driven and one other there is no choice to announce.
    if (n <= 2) return straight();
    // 8.
    int angle = TurnAngle(from, to);
    // Sectors of 45 degrees numbered from 1: 22 gives 1 (turning back), 202 gives 5 (straight on),
    // 292 gives 7.
    int code = angle / 45 + 1;
    if (code == 5 && step == 0) {
        // The route's link is in the straight sector, but another link may run at least as
        // straight. If so, the route needs a slight turn: with the route at 215 (13 off) and a
        // rival at 195 (7 off), the code becomes 6 instead of 5.
        int straightness = std::abs(angle - 202);
        for (int i = 0; i < others; ++i) {
            const NetConnection& c = conns[i];
            if (c.cell == to.cell && c.link == to.link) continue;
            // When the road class changes here, only links that carry on in the old class count as
            // rivals.
            if (cA != cB && m_Net->GetRoadClass(c.cell, c.link) != cA) continue;
            // Treats the neighbour as if the route left by it, driven away from the node, so
            // TurnAngle can measure it the same way.
            RouteItem L{int16_t(c.cell), int16_t(c.link), int16_t(c.enterEnd == 0 ? 0 : 1), 0, 0, 0};
            if (std::abs(TurnAngle(from, L) - 202) <= straightness) {
                code = angle > 201 ? 6 : 4;
                if (m.turn == -1) m.turn = code;
                if (m.display == -1) m.display = code;
                break;
            }
        }
    }
    // 9. Three-way exits.
    if ((cA == 1 && code == 5) || (kA == 5 && (kB == 3 || kB == 5 || kB == 2)) || (kA == 3 && kB == 3)) {
        // The three are the link driven, the route's next link and one other; if that other may
        // not be entered, the driver has no choice to make.
        if (n == 3 && step == 0) {
            for (int i = 0; i < others; ++i) {
                const NetConnection& c = conns[i];
                if (c.cell == to.cell && c.link == to.link) continue;
                if (!c.allowed) return straight();
            }
        }
    }
    // 10.
    if (m.turn == -1) m.turn = code;
    if (m.display == -1) m.display = code;
    if ((m.display == 4 || m.display == 6) && cA != 1 && cA != 2) {
        if (kB == 2 && step == 0) {
            int fA = m_Net->GetLinkForm(from.cell, from.link);
            for (int i = 0; i < others; ++i) {
                const NetConnection& c = conns[i];
                if (c.allowed && m_Net->GetLinkForm(c.cell, c.link) == 2 && m.turn != 15 && fA != 2) {
                    m.turn = 19;
                    break;
                }
            }
        }
        // If every other link here is of class 8 while the route itself stays off that class, a
        // slight bend needs no announcement. This also replaces a 19 set just above.
        if (cA != 8 && cB != 8 && step == 0) {
            bool allMinor = true, any = false;
            for (int i = 0; i < others; ++i) {
                const NetConnection& c = conns[i];
                if (c.cell == to.cell && c.link == to.link) continue;
                any = true;
                if (m_Net->GetRoadClass(c.cell, c.link) != 8) allMinor = false;
            }
            if (any && allMinor) m.turn = m.display = 5;
        }
    }
    // Changes between kinds 0, 8 and 9 override whatever turn was found before; the display keeps
    // its value.
    if (kA == 8 && kB == 0) m.turn = 21;
    else if (kA == 8 && kB == 9) m.turn = 22;
    else if (kA == 9 && kB == 0) m.turn = 23;
    else if (kA == 0 && kB == 9) m.turn = 24;
    return m;
}

// ---------------------------------------------------------------------------
void CNaviGuide::BuildGuideRecords(const RouteItem* items, int count) {
    // The tables do not change while the program runs: read once.
    if (!m_TablesRead) {
        // Set before the loads, so an absent table is not looked for again on every plan;
        // SetDataFolder clears it to force a new read.
        m_TablesRead = true;
        CString folder = m_Folder.IsEmpty() ? GetAppFolder() : m_Folder;
        if (!m_RoadBranch.Load(folder + u"\\RoadBranch.dat", 36)) OutputDebugStringA("Guidance: no road branch table\r\n");
        if (!m_FreewayBranch.Load(folder + u"\\FreeWayBranch.dat", 128))
            OutputDebugStringA("Guidance: no freeway branch table\r\n");
    }
    m_Guide.assign(size_t(std::max(0, count)), GuideRecord{});
    m_Walk.clear();
    m_Line.clear();
    CRoutePoints& rp = *m_RoutePoints;
    std::vector<POINT> pts;
    int leg = 0;
    for (int d = 0; d < count; ++d) {
        const RouteItem& it = items[d];
        GuideRecord& g = m_Guide[size_t(d)];
        g.area = it.cell;
        g.link = it.link;
        g.direction = it.end;
        LinkShape(it.cell, it.link, it.end, pts);
        while (leg < m_LastLeg && d >= LegLastItem(leg)) ++leg;
        // Leg ends are running item totals, one past the leg's last item: with ends 4 and 9, item
        // 4 already belongs to leg 1. The final item takes the end point of the last leg, even if
        // that leg added no items.
        bool legEnd = d == count - 1 || rp.IsLegEnd(d);
        int endLeg = leg;
        if (d == count - 1) endLeg = m_LastLeg;
        // 2. The cuts: the route's start (and each later leg's start at its
        // waypoint) inside a link, and every leg end inside a link.
        size_t first = 0, last = pts.empty() ? 0 : pts.size() - 1;
        POINT startFoot{}, endFoot{};
        bool cutStart = false, cutEnd = false;
        int startSeg = 0, endSeg = 0;
        bool legStart = d == 0 || (leg > 0 && d == LegFirstItem(leg));
        if (legStart && pts.size() >= 2) {
            // A later leg starts where the one before it ended, so both parts of the shape meet at
            // the same waypoint.
            POINT p = d == 0 ? m_LegStartPt[0] : m_LegEndPt[std::max(0, leg - 1)];
            startFoot = ProjectOntoLink(p, it.cell, it.link, it.end, &startSeg);
            cutStart = true;
        }
        if (legEnd && pts.size() >= 2) {
            endFoot = ProjectOntoLink(m_LegEndPt[endLeg], it.cell, it.link, it.end, &endSeg);
            cutEnd = true;
        }
        std::vector<POINT> part;
        if (cutStart && cutEnd && startSeg > endSeg) cutStart = false;  // the leg runs back over its own link
        if (cutStart) {
            part.push_back(startFoot);
            // The foot lies between points startSeg and startSeg + 1, so the copy resumes at the
            // latter. With the start in segment 1 and the end in segment 3, the list is foot,
            // point 2, point 3, foot. With both in one segment, it is just the two feet.
            first = size_t(startSeg) + 1;
        }
        size_t stop = cutEnd ? size_t(endSeg) : last;
        for (size_t k = first; k <= stop && k < pts.size(); ++k) part.push_back(pts[k]);
        if (cutEnd) part.push_back(endFoot);
        if (part.empty() && !pts.empty()) part.push_back(pts.back());
        for (POINT p : part) m_Walk.push_back(ShapePoint{it.cell, it.link, it.end, p.x, p.y});
        POINT gp = cutEnd ? endFoot : (pts.empty() ? POINT{0, 0} : pts.back());
        g.x = gp.x;
        g.y = gp.y;
        // 3.
        if (d < count - 1) {
            Manoeuvre m = ClassifyManoeuvre(it, items[d + 1]);
            g.turn = m.turn;
            g.display = m.display;
            // At a waypoint the code is raised by 30, so 3 becomes 33. A turn back stays 31 only
            // if the route then returns over the link it came by; otherwise it is given as 35,
            // like going straight on.
            if (rp.IsLegEnd(d)) {
                if (m.turn == 1) {
                    bool back = d >= 1 && d + 2 < count && SameLink(items[d + 2], items[d - 1]);
                    g.turn = back ? 31 : 35;
                } else {
                    g.turn = m.turn + 30;
                }
            }
            // 4.
            std::memcpy(g.roadBranch, m.roadBranch, sizeof g.roadBranch);
            std::memcpy(g.freewayBranch, m.freewayBranch, sizeof g.freewayBranch);
        } else {
            g.turn = g.display = -1;
        }
        // 5.
        if (legEnd) rp.SetLegDistance(endLeg, int(m_Walk.size()));
    }
    // 6.
    if (count >= 2) {
        GuideRecord& a = m_Guide[size_t(count - 2)];
        const GuideRecord& b = m_Guide[size_t(count - 1)];
        // When the last two guide points nearly coincide, the manoeuvre just before the
        // destination is reduced to straight on.
        if (Distance(a.x, a.y, b.x, b.y) <= 2) a.turn = a.display = 5;
    }
    // 7.
    for (const ShapePoint& s : m_Walk) m_Line.push_back(RouteLinePoint{s.x, s.y, s.area, s.link, 1 - s.direction});
}
