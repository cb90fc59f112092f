/*
 * Searches the road network for a route between two links, working from cheap to dear with an
 * estimate of what is left. FindPath settles which end of the start link is left and which end of
 * the goal link is reached, Search spreads labels from node to node, and TraceBack follows the
 * labels back into m_items and m_totals. The labels lie in one flat array over all cells, beside a
 * binary heap of nodes still to be expanded. Search reads links through a per-cell copy filled on
 * demand, which depends on the method and the two counties and so is emptied at the start and end
 * of a search.
 */
#include "PathFinder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "MapCommon.h"
#include "base/ce_clock.h"
#include "base/ce_debug.h"
#include "base/ce_text.h"

namespace {
// One flag for the whole process, shared by all finders; atomic, so it may be switched on another
// thread while a search reads it. It has an effect just where m_noReturn is set as well.
std::atomic<bool> g_uTurnFlag{false};
// Also the ceiling for costs stored in a label: Search adds in 64 bits and clamps to this before
// narrowing.
constexpr int32_t kUnreached = 99999999;

void DebugBox(bool on, const char* text) {
    // Never a modal box in the middle of a search: the debug channel only.
    if (on) ce::DebugLog("%s\n", text);
}
}  // namespace

void SetPathUTurnFlag(bool on) { g_uTurnFlag.store(on); }
bool GetPathUTurnFlag() { return g_uTurnFlag.load(); }

int RouteMethodCode(int index) {
    // Index 1 gives code 4, which RouteMethodRules turns into the time metric with method 1. An
    // index outside 0..4 gives code 1, the default rule there.
    static const int map[5] = {1, 4, 0, 3, 2};
    return index >= 0 && index < 5 ? map[index] : 1;
}

// Method -1 matches no case in CostsOf, so the travel cost of the network is used unchanged. An
// unknown code is treated like code 1.
void RouteMethodRules(int code, int& metric, int& method) {
    switch (code) {
    case 0: metric = CPathFinder::kMetricDistance; method = -1; break;
    case 2: metric = CPathFinder::kMetricTime; method = 2; break;
    case 3: metric = CPathFinder::kMetricTime; method = 0; break;
    case 4: metric = CPathFinder::kMetricTime; method = 1; break;
    default: metric = CPathFinder::kMetricTime; method = -1; break;
    }
}

// A number or switch that the configuration does not yield keeps the default from PathSettings.
// For FindNodePath the text itself is ignored: being able to read the key is what turns the
// setting on.
PathSettings PathSettingsFromConfig(const CConfigFile* config) {
    PathSettings s;
    if (!config) return s;
    int32_t v;
    if (config->GetInt("FindPathCount", v)) s.findPathCount = v;
    bool b;
    if (config->GetBool("MessageBox", b)) s.messageBox = b;
    if (config->GetInt("TraceBackStep", v)) s.traceBackStep = v;
    char text[CConfigFile::kValueSize + 1];
    s.findNodePath = config->GetString("FindNodePath", text);
    return s;
}

CPathFinder::CPathFinder(INaviNetwork* net)
    : m_net(net), m_settingsFn([] { return PathSettingsFromConfig(g_pConfig); }) {
    int cells = net->GetCellCount();
    // Running sums of the node counts, with one entry more than there are cells so that the last
    // cell's count can be had by subtraction too. Cells of 3 and 5 nodes give 0, 3, 8.
    m_cellBase.resize(size_t(cells) + 1);
    int64_t total = 0;
    for (int c = 0; c < cells; ++c) {
        m_cellBase[size_t(c)] = int32_t(total);
        total += std::max(0, net->GetNodeCount(c));
    }
    m_cellBase[size_t(cells)] = int32_t(total);
    static_assert(sizeof(Label) == 16 && sizeof(CachedLink) == 36 && sizeof(CachedConn) == 4);
    m_labels.assign(size_t(total), kUnreachedLabel);
    m_cache.resize(size_t(std::max(0, cells)));
    // The heap counts from 1, so that the parent of i is i / 2; slot 0 stays unused.
    m_heap.resize(kHeapSize + 1);
    m_clock = [] { return ce::clock::NowMs(); };
}

CPathFinder::~CPathFinder() = default;

void CPathFinder::SetPlaceText(const char* big5) {
    // strncpy writes no terminator when the text fills the space, hence the explicit zero below.
    std::strncpy(m_placeText, big5 ? big5 : "", sizeof m_placeText - 1);
    m_placeText[sizeof m_placeText - 1] = 0;
}

// Turns a cell and its node number into a place in m_labels, or -1 when either is out of range.
// With bases 0, 3, 8, node 4 of cell 1 is label 7 and node 5 gives -1.
int CPathFinder::LabelIndex(int cell, int node) const {
    if (cell < 0 || size_t(cell) + 1 >= m_cellBase.size()) return -1;
    int base = m_cellBase[size_t(cell)], count = m_cellBase[size_t(cell) + 1] - base;
    return node >= 0 && node < count ? base + node : -1;
}

// The same junction as seen from the neighbouring cell, when a link end lies
// on the cell border: the connection there gives its node number.
int CPathFinder::TwinIndex(int cell, int link, int end) {
    // Returns -1 for an end inside the cell, and also when no connection there leads to another
    // cell.
    if (m_net->GetEndCellDelta(cell, link, end) == 0) return -1;
    NetConnection conns[kMaxConnections];
    int n = m_net->GetConnections(cell, link, end, conns);
    for (int i = 0; i < n; ++i)
        if (conns[i].cell != cell)
            return LabelIndex(conns[i].cell, m_net->GetLinkNode(conns[i].cell, conns[i].link, conns[i].enterEnd));
    return -1;
}

// Returns false when the heap is full, and the entry is then not stored; Search counts it and goes
// on.
bool CPathFinder::Push(const HeapEntry& e) {
    if (m_heapCount >= kHeapSize) return false;
    int i = ++m_heapCount;
    m_heap[size_t(i)] = e;
    // With >= a new entry also rises past a parent of equal cost, so among equals the later one
    // tends to be taken first.
    while (i > 1 && m_heap[size_t(i / 2)].cost >= m_heap[size_t(i)].cost) {
        std::swap(m_heap[size_t(i / 2)], m_heap[size_t(i)]);
        i /= 2;
    }
    return true;
}

// The heap must hold at least one entry. The last entry moves to the root and sinks below its
// cheaper child until the order holds again; with a single entry it is copied onto itself and the
// heap is empty.
CPathFinder::HeapEntry CPathFinder::Pop() {
    HeapEntry top = m_heap[1];
    m_heap[1] = m_heap[size_t(m_heapCount--)];
    int i = 1;
    for (;;) {
        int l = 2 * i, r = l + 1, c = i;
        if (l > m_heapCount) break;
        c = (r <= m_heapCount && m_heap[size_t(r)].cost < m_heap[size_t(l)].cost) ? r : l;
        if (m_heap[size_t(c)].cost < m_heap[size_t(i)].cost) {
            std::swap(m_heap[size_t(c)], m_heap[size_t(i)]);
            i = c;
        } else {
            break;
        }
    }
    return top;
}

// How far a node still is from the goal along each axis, in shares of the
// whole trip. An axis on which start and goal coincide has no share of its
// own; the other axis stands in for it.
int CPathFinder::AxisEstimate(POINT n) const {
    // At the start both shares are 1 and the result is m_T; halfway on both axes it is m_T / 2, at
    // the goal 0. A node beyond the goal counts as away from it again, through fabs.
    double gx = double(m_goalPt.x) - m_startPt.x, gy = double(m_goalPt.y) - m_startPt.y;
    double ax = gx != 0 ? std::fabs(1.0 - (double(n.x) - m_startPt.x) / gx) : -1;
    double ay = gy != 0 ? std::fabs(1.0 - (double(n.y) - m_startPt.y) / gy) : -1;
    if (ax < 0) ax = ay;
    if (ay < 0) ay = ax;
    if (ax < 0) return 0;
    double v = (ax + ay) * m_T * 0.5;
    // A node far off on an axis where start and goal nearly coincide gives a huge share; the cap
    // keeps the conversion to int within range.
    return v > 1e9 ? 1000000000 : int(v);
}

// Asks the network directly instead of the search's copy, because TraceBack calls it after that
// copy has been emptied. The road kind is fetched for class 1 alone, the one class for which
// CostsOf looks at it.
void CPathFinder::LinkCosts(int cell, int link, int& L, int& W) {
    const int cls = m_net->GetRoadClass(cell, link);
    CostsOf(m_method, m_net->GetLinkLength(cell, link), m_net->GetLinkTravelCost(cell, link), cls,
            cls == 1 ? m_net->GetRoadKind(cell, link) : 0, L, W);
}

// W is a divisor: a link's time is L / W, so a smaller W makes the link dearer. Length 1000 with W
// 50 costs 20; under method 0 a class 1 link has W 10 and costs 100. Integer division can bring W
// to 0, which the callers charge as 9999999.
void CPathFinder::CostsOf(int method, int length, int travelCost, int cls, int kind, int& L, int& W) {
    L = length;
    // At least 1, so that the distance grows with each link and a loop can never look free.
    if (L <= 0) L = 1;
    W = travelCost;
    switch (method) {
    case 0:
        if (cls == 1) W /= 5;
        break;
    case 1:
        if (cls == 1) W = kind == 5 ? W / 2 : W * 2;
        else if (cls == 2) W = int(W * 1.5);
        else W /= 2;
        break;
    case 2:
        if (cls == 1) W /= 5;
        else if (cls == 2) W *= 2;
        break;
    default: break;
    }
}

// ---- the search's copy of the cells it reads ----------------------------

namespace {
template <class T>
size_t HeldBytes(const std::vector<T>& v) {
    // Capacity rather than size, since that is the memory really occupied.
    return v.capacity() * sizeof(T);
}
}  // namespace

// A cell's table is made when the search first comes to the cell; each link
// is read when the search first touches it, in one call (one lock of the map
// database), and kept for the rest of the search.
void CPathFinder::ReadCell(int cell) {
    CachedCell& cc = m_cache[size_t(cell)];
    cc.read = true;
    CachedLink unread{};
    // Marks a link as not yet read; LinkOf tests for it and Keep overwrites it.
    unread.connCounts = kUnread;
    cc.links.assign(size_t(std::max(0, m_net->GetLinkCount(cell))), unread);
    // The order of reading is the order in which TrimCache drops cells; a cell read again after a
    // drop is entered again at the end.
    m_cacheOrder.push_back(cell);
    m_cacheBytes += HeldBytes(cc.links);
    m_cachePeak = std::max(m_cachePeak, m_cacheBytes);
}

void CPathFinder::ReadLink(int cell, int link, CachedLink& o) {
    CachedCell& cc = m_cache[size_t(cell)];
    // Equality, not >=, makes the bulk read happen once per stay of the cell in the copy; DropCell
    // sets the count back to 0.
    if (++cc.linkReads == kWholeCellAfter) {
        // A cell the search keeps coming back to: the rest of its links in
        // a few reads, before the map's block cache lets the cell go again.
        NetLinkInfo buf[kReadChunk];
        const int n = int(cc.links.size());
        int got = 0;
        while (got < n) {
            const int k = std::clamp(m_net->GetLinkInfos(cell, got, std::min(kReadChunk, n - got), buf), 0, kReadChunk);
            if (k == 0) break;
            // Links already kept are passed over: keeping them again would store their connections
            // a second time.
            for (int i = 0; i < k; ++i)
                if (CachedLink& l = cc.links[size_t(got + i)]; l.connCounts == kUnread) Keep(cell, buf[i], l);
            got += k;
        }
        // The bulk read has then filled o as well, since o is an element of this same table.
        if (link < got) return;
    }
    NetLinkInfo in;
    if (m_net->GetLinkInfos(cell, link, 1, &in) != 1) {
        o = m_noLink;
        return;
    }
    Keep(cell, in, o);
}

// Stores the link with its costs already weighted for m_method and its flags already set against
// the start and goal counties, so a kept link is good for one search.
void CPathFinder::Keep(int cell, const NetLinkInfo& in, CachedLink& o) {
    CachedCell& cc = m_cache[size_t(cell)];
    int L, W;
    CostsOf(m_method, in.length, in.travelCost, in.roadClass, in.roadKind, L, W);
    o.length = L;
    o.weight = W;
    o.roadClass = int8_t(in.roadClass);
    // The county is the zip code without its last three digits: 19943 gives 19.
    const int county = in.zip / 1000;
    o.flags = uint8_t((in.oneWay & kOneWayMask) |
                      (county != m_startCounty && county != m_goalCounty ? kOtherCounty : 0) |
                      (in.roadClass == 1 && (in.roadKind == 3 || in.roadKind == 5) ? kFreewayEnd : 0));
    int k[2];
    for (int end = 0; end < 2; ++end) k[end] = std::clamp(in.connCount[end], 0, kMaxConnections);
    // Both ends' connections in one block: a new block when they do not fit.
    uint32_t at = cc.connCount;
    // With blocks of 256, for example, a link with 10 connections arriving at 250 would end at
    // 260, so it starts the next block at 256. The second test covers the very first link and a
    // block filled to its end. The masks need kConnBlock to be a power of two.
    if ((at & (kConnBlock - 1)) + uint32_t(k[0] + k[1]) > uint32_t(kConnBlock) || (at >> kConnBlockShift) >= cc.connBlocks.size()) {
        if ((at >> kConnBlockShift) < cc.connBlocks.size()) at = ((at >> kConnBlockShift) + 1) << kConnBlockShift;
        cc.connBlocks.emplace_back(new CachedConn[kConnBlock]);
        m_cacheBytes += kConnBlock * sizeof(CachedConn) + sizeof(std::unique_ptr<CachedConn[]>);
        m_cachePeak = std::max(m_cachePeak, m_cacheBytes);
    }
    o.connFirst = at;
    // Four bits for each end, so kMaxConnections must not exceed 15.
    o.connCounts = uint8_t(k[0] | k[1] << 4);
    CachedConn* out = cc.connBlocks[at >> kConnBlockShift].get() + (at & (kConnBlock - 1));
    for (int end = 0; end < 2; ++end) {
        o.pos[end] = in.pos[end];
        o.node[end] = uint16_t(in.node[end]);
        if (in.endCellDelta[end] != 0) o.flags |= uint8_t(kBorder0 << end);
        for (int j = 0; j < k[end]; ++j) {
            // Cell and link take 15 bits each and the top bit carries the yes-or-no value: cell 5
            // with the turn allowed is stored as 0x8005.
            const NetConnection& c = in.conns[end][j];
            *out++ = {uint16_t((c.cell & 0x7FFF) | (c.allowed ? 0x8000 : 0)),
                      uint16_t((c.link & 0x7FFF) | (c.enterEnd ? 0x8000 : 0))};
        }
    }
    cc.connCount = at + uint32_t(k[0] + k[1]);
}

// Numbers out of range yield m_noLink, so the caller has no null to test for. The reference stays
// good while other links are read, because the table of links does not grow after ReadCell;
// dropping the cell ends its life.
const CPathFinder::CachedLink& CPathFinder::LinkOf(int cell, int link) {
    if (cell < 0 || size_t(cell) >= m_cache.size()) return m_noLink;
    CachedCell& cc = m_cache[size_t(cell)];
    if (!cc.read) ReadCell(cell);
    if (link < 0 || size_t(link) >= cc.links.size()) return m_noLink;
    CachedLink& l = cc.links[size_t(link)];
    if (l.connCounts == kUnread) ReadLink(cell, link, l);
    return l;
}

void CPathFinder::DropCell(CachedCell& cc) {
    m_cacheBytes -= HeldBytes(cc.links) + HeldBytes(cc.connBlocks) +
                    cc.connBlocks.size() * kConnBlock * sizeof(CachedConn);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<CachedLink>().swap(cc.links);
    std::vector<std::unique_ptr<CachedConn[]>>().swap(cc.connBlocks);
    cc.connCount = 0;
    cc.read = false;
    cc.linkReads = 0;
}

// Called between expansions only, when no reference into the copy is held.
void CPathFinder::TrimCache() {
    if (m_cacheBytes <= m_cacheBudget) return;
    // Goes down to three quarters of the budget, not just below it, so that the next expansion
    // does not have to trim again: a budget of 400 starts dropping above 400 and stops at 300.
    while (m_cacheBytes > m_cacheBudget / 4 * 3 && m_cacheOldest < m_cacheOrder.size()) {
        CachedCell& cc = m_cache[size_t(m_cacheOrder[m_cacheOldest++])];
        if (!cc.read) continue;
        DropCell(cc);
        ++m_cacheDrops;
    }
}

void CPathFinder::ClearCache() {
    for (int cell : m_cacheOrder)
        if (m_cache[size_t(cell)].read) DropCell(m_cache[size_t(cell)]);
    m_cacheOrder.clear();
    m_cacheOldest = 0;
    m_cacheBytes = 0;
}

// The counterpart of TwinIndex on the search's copy; it may read a link of the neighbouring cell
// on the way.
int CPathFinder::CachedTwinIndex(int cell, const CachedLink& l, int end) {
    if (!l.border(end)) return -1;
    for (int i = 0; i < l.connCount(end); ++i) {
        // A copy: reading the neighbour may add blocks to this cell's list.
        const CachedConn c = ConnsOf(cell, l, end)[i];
        if (c.cell() != cell) return LabelIndex(c.cell(), LinkOf(c.cell(), c.link()).node[c.enterEnd()]);
    }
    return -1;
}

// Returns the number of items in the route, 0 when the request is refused. The results of the
// previous search are cleared before the checks, so a refusal leaves no old route behind.
int CPathFinder::FindPath(bool goalOnFreeway, int startCell, int startLink, int endCell, int endLink,
                          int startEnd, bool replan, const std::vector<RouteItem>* previous) {
    m_placeText[0] = 0;
    m_progress = 0;
    m_items.clear();
    m_totals[0] = m_totals[1] = 0;
    m_taken = 0;
    m_dropped = 0;
    m_status = 0;
    if (!m_net->IsValidCell(startCell) || !m_net->IsValidCell(endCell)) return 0;
    if (startLink < 0 || startLink >= m_net->GetLinkCount(startCell)) return 0;
    if (endLink < 0 || endLink >= m_net->GetLinkCount(endCell)) return 0;
    m_startCell = startCell;
    m_startLink = startLink;
    m_endCell = endCell;
    m_endLink = endLink;

    // The end by which the start link is left: the caller's wish limited to 0 or 1, overruled by a
    // one-way direction, where forward leaves by end 1.
    int s = startEnd < 0 ? 0 : startEnd > 1 ? 1 : startEnd;
    int sow = m_net->GetOneWay(startCell, startLink);
    if (sow == kOneWayForward) s = 1;
    else if (sow == kOneWayBackward) s = 0;
    m_startLeave = s;

    // The end at which the goal link is entered, 0 for forward traffic and otherwise 1.
    int g = m_net->GetOneWay(endCell, endLink) == kOneWayForward ? 0 : 1;
    int startIdx = LabelIndex(startCell, m_net->GetLinkNode(startCell, startLink, s));
    auto goalIdxOf = [&](int end) { return LabelIndex(endCell, m_net->GetLinkNode(endCell, endLink, end)); };
    int startTwin = TwinIndex(startCell, startLink, s);
    auto sameNode = [&](int a, int b, int bTwin) { return a >= 0 && (a == b || a == bTwin); };
    // If the start is left through the very node that is the goal, the search would end on its
    // first entry; the other end of the goal link is taken instead. The twin covers a junction on
    // a cell border, which has a number in both cells.
    if ((startCell != endCell || startLink != endLink) &&
        (sameNode(goalIdxOf(g), startIdx, startTwin)))
        g = 1 - g;
    int behindIdx = LabelIndex(startCell, m_net->GetLinkNode(startCell, startLink, 1 - s));
    // The goal node lies at the back end of the start link; with turning back unwanted, the other
    // end of the goal link is aimed at.
    if (m_noReturn && g_uTurnFlag.load() && behindIdx >= 0 && behindIdx == goalIdxOf(g)) g = 1 - g;
    m_goalEnd = g;
    m_goalIdx = goalIdxOf(g);
    m_goalTwin = TwinIndex(endCell, endLink, g);
    m_goalPt = m_net->GetNodePosition(endCell, endLink, g);
    m_startPt = m_net->GetNodePosition(startCell, startLink, s);
    // Search uses these as array indexes without testing them again.
    if (startIdx < 0 || m_goalIdx < 0) return 0;
    return Search(goalOnFreeway, replan, previous);
}

int CPathFinder::Search(bool goalOnFreeway, bool replan, const std::vector<RouteItem>* previous) {
    m_T = DistanceEstimate(m_startPt, m_goalPt);
    // m_T is the divisor of the progress percentage, so it must be positive from here on.
    if (m_T <= 0 || (m_startCell == m_endCell && m_startLink == m_endLink)) return 0;

    m_status = 0;
    // Only the labels the last search wrote need their reset.
    for (int32_t i : m_touched) m_labels[size_t(i)] = kUnreachedLabel;
    m_touched.clear();
    ClearCache();
    m_cachePeak = 0;
    m_cacheDrops = 0;
    m_noLink = CachedLink{};
    CostsOf(m_method, 0, 1, 0, 0, m_noLink.length, m_noLink.weight);
    m_heapCount = 0;
    int startNode = m_net->GetLinkNode(m_startCell, m_startLink, m_startLeave);
    int startIdx = LabelIndex(m_startCell, startNode);
    Label& sl = Touch(startIdx);
    // Predecessor -1 marks the start, where TraceBack stops.
    sl = MakeLabel(0, 0, -1, m_startCell, m_startLink, m_startLeave);
    if (int tw = TwinIndex(m_startCell, m_startLink, m_startLeave); tw >= 0) Touch(tw) = sl;
    // The factor is 1/28, the time L / W at a weight of 28: a distance of 28000 becomes 1000.
    int startKey = m_metric == kMetricTime ? int(float(m_T) * 0.035714287f) : m_T;
    Push({int16_t(m_startCell), int16_t(m_startLink), int8_t(m_startLeave), int16_t(startNode), startKey});

    m_settings = m_settingsFn ? m_settingsFn() : PathSettings{};
    // The counties must be set before the first LinkOf, as Keep writes them into each link's
    // flags.
    m_startCounty = m_net->GetLinkZipCode(m_startCell, m_startLink) / 1000;
    m_goalZip = m_net->GetLinkZipCode(m_endCell, m_endLink);
    m_goalCounty = m_goalZip / 1000;

    int joinStart = 0;
    if (replan && previous) {
        int n = int(previous->size());
        // Only the rear part of the old route may be joined, a larger part the longer the trip: 20
        // items at an m_T of 250000 give 12, so items 12 to 19 qualify.
        joinStart = m_T <= 200000 ? n * 7 / 10 : m_T <= 300000 ? n * 6 / 10 : n * 5 / 10;
    }
    uint64_t t0 = m_clock ? m_clock() : 0;

    int bestE = 0x7fffffff, bestIdx = startIdx;
    int endIdx = -1, joinItem = -1;
    while (m_heapCount > 0) {
        // The entry is looked at but stays in the heap until the exits below have been passed.
        HeapEntry e = m_heap[1];
        int idx = LabelIndex(e.cell, e.node);
        Label& cur = m_labels[size_t(idx)];
        // An entry whose node has since been reached more cheaply by another
        // link: expanding it would join that arrival's costs to this link's
        // turns.
        bool stale = !cur.Via(e.cell, e.link, e.leave);
        if (stale) {
            Pop();
            continue;
        }
        ++m_taken;
        // Stale entries are not counted. With a limit of 5000 the 5001st fresh entry is not
        // expanded; the route is traced from its node.
        if (m_taken > m_settings.findPathCount) {
            DebugBox(m_settings.messageBox, "Count>FindPathCount!");
            endIdx = idx;
            break;
        }
        TrimCache();
        const CachedLink& el = LinkOf(e.cell, e.link);
        POINT np = el.pos[e.leave];
        int E = DistanceEstimate(np, m_goalPt);
        // For a goal on a freeway, coming within 500 of it on a link marked kFreewayEnd is enough.
        if (goalOnFreeway && E < 500 && (el.flags & kFreewayEnd)) {
            endIdx = idx;
            break;
        }
        if (E < bestE) {
            bestE = E;
            bestIdx = idx;
            // With an m_T of 10000 and 2500 to go this is 75. It does not fall during a search,
            // since E has to beat bestE first.
            m_progress = int(int64_t(m_T - E) * 100 / m_T);
            std::string text = ce::ToBig5(m_net->GetDistrictName(e.cell, e.link) + m_net->GetRoadName(e.cell, e.link));
            SetPlaceText(text.c_str());
            if (m_progressFn) m_progressFn(m_progress, m_placeText);
        }
        // Tested when the node leaves the heap, not when it is first reached, so that a cheaper
        // arrival can still replace the label meanwhile.
        if (idx == m_goalIdx || idx == m_goalTwin) {
            DebugBox(m_settings.messageBox, "Path found!");
            endIdx = idx;
            break;
        }
        // After three seconds a new search for a trip under way may end on any link of the old
        // route's rear part. Items store the end of entry, hence 1 - it.end against the end of
        // leaving.
        if (replan && previous && m_clock && m_clock() - t0 > 3000) {
            for (int i = joinStart; i < int(previous->size()); ++i) {
                const RouteItem& it = (*previous)[size_t(i)];
                if (it.cell == e.cell && it.link == e.link && 1 - it.end == e.leave) {
                    joinItem = i;
                    break;
                }
            }
            if (joinItem >= 0) {
                endIdx = idx;
                break;
            }
        }
        // Before the pushes below, since one of them could take the root and be removed in place
        // of this entry.
        Pop();

        // Copied: reading the links they lead to may grow the cell's list.
        CachedConn conns[kMaxConnections];
        const int nc = el.connCount(e.leave);
        if (nc > 0) std::copy_n(ConnsOf(e.cell, el, e.leave), nc, conns);
        for (int i = 0; i < nc; ++i) {
            const CachedConn& c = conns[i];
            if (!c.allowed()) continue;
            const int ccell = c.cell(), clink = c.link(), enter = c.enterEnd();
            const CachedLink& cl = LinkOf(ccell, clink);
            int ow = cl.oneWay();
            if (ow == kClosed || (ow == kOneWayForward && enter != 0) || (ow == kOneWayBackward && enter != 1))
                continue;
            int leave = 1 - enter;
            POINT q = cl.pos[leave];
            int Eq = DistanceEstimate(q, m_goalPt);
            int cls = cl.roadClass;
            // Roads of class 7 and up are left out in counties of neither start nor goal, unless
            // they lie within 5000 of one of the two.
            if (cls >= 7 && (cl.flags & kOtherCounty) && DistanceEstimate(m_startPt, q) > 5000 && Eq > 5000)
                continue;
            const int L = cl.length, W = cl.weight;
            int64_t dist = int64_t(cur.dist) + L;
            // Length 300 at weight 40 costs 7; a link never costs less than 1.
            int64_t time = int64_t(cur.time) + (W < 1 ? 9999999 : std::max(1, L / W));
            int node = cl.node[leave];
            int nidx = LabelIndex(ccell, node);
            if (nidx < 0) continue;
            Label& nl = m_labels[size_t(nidx)];
            int64_t metricCost = m_metric == kMetricTime ? time : dist;
            int64_t stored = m_metric == kMetricTime ? nl.time : nl.dist;
            // An equal cost changes nothing either, so a node is pushed again only when its cost
            // has really dropped, and the search comes to an end.
            if (metricCost >= stored) continue;
            Touch(nidx) = MakeLabel(int32_t(std::min<int64_t>(dist, kUnreached)),
                                    int32_t(std::min<int64_t>(time, kUnreached)), idx, ccell, clink, leave);
            // The label also goes to the junction's number in the neighbouring cell; nl already
            // shows the new values. The node being expanded is left out, because cur still refers
            // to its label.
            if (int tw = CachedTwinIndex(ccell, cl, leave); tw >= 0 && tw != idx) Touch(tw) = nl;
            // The node keeps its label but is not expanded; under the time metric this stops every
            // link with a weight below 1.
            if (metricCost >= 999999) continue;
            int64_t key;
            if (m_metric == kMetricDistance) {
                // The key decides the order of expansion and nothing else; the label holds the
                // plain cost without the estimate.
                key = metricCost + AxisEstimate(q);
            } else if (m_T - Eq < 10000 || Eq < 10000 || m_goalCounty == 11) {
                // Less than 10000 gained, less than 10000 to go, or a goal in county 11: the
                // estimate is the distance at weight 28.
                key = metricCost + int64_t(float(Eq) * 0.035714287f);
            } else if ((((m_startCounty >= 1 && m_startCounty <= 3) || m_startCounty == 22) &&
                        (m_goalCounty == 20 || m_goalCounty == 21 || (m_goalZip >= 19943 && m_goalZip <= 19947))) ||
                       (m_startCounty == 18 && m_goalCounty == 21)) {
                key = metricCost + int64_t(double(AxisEstimate(q)) * (1.0 / 28.0));
            } else {
                // Divided by the link's own weight, which draws the search along fast links: an
                // estimate of 56000 adds 700 at weight 80, but 2000 at weight 28.
                key = metricCost + AxisEstimate(q) / std::max(1, W);
            }
            if (m_noReturn && g_uTurnFlag.load() && ccell == m_startCell && clink == m_startLink &&
                leave == 1 - m_startLeave)
                key = 900000;
            key = std::min<int64_t>(key, 0x7fffffff);
            if (!Push({int16_t(ccell), int16_t(clink), int8_t(leave), int16_t(node), int32_t(key)})) {
                m_status = -1;
                ++m_dropped;
            }
        }
    }
    // The heap ran empty without reaching the goal: status 1, replacing a possible -1, and the
    // route leads to the node that came nearest.
    if (endIdx < 0) {
        DebugBox(m_settings.messageBox, "Path almost found!");
        m_status = 1;
        endIdx = bestIdx;
    }
    ClearCache();
    return TraceBack(endIdx, joinItem >= 0, previous, joinItem);
}

int CPathFinder::TraceBack(int endIdx, bool join, const std::vector<RouteItem>* previous, int joinItem) {
    std::vector<RouteItem> rev;
    int idx = endIdx;
    // No chain of predecessors is longer than the number of labels, so the count ends the walk
    // even if the chain should loop.
    size_t guard = m_labels.size() + 1;
    while (idx >= 0 && guard-- > 0) {
        const Label& l = m_labels[size_t(idx)];
        if (l.pred < 0) break;  // the start itself
        int node = m_net->GetLinkNode(l.viaCell, l.viaLink(), l.viaLeave());
        // The item holds the end of entry and the node at the other end; distance and time are
        // sums from the start.
        rev.push_back({l.viaCell, int16_t(l.viaLink()), int16_t(1 - l.viaLeave()), int16_t(node), l.dist, l.time});
        idx = l.pred;
    }
    std::vector<RouteItem> items(rev.rbegin(), rev.rend());
    const Label& endLabel = m_labels[size_t(endIdx)];
    // With findNodePath set, the items stay as traced, without the start and goal links being
    // added.
    if (!m_settings.findNodePath) {
        if (items.empty() || items.front().cell != m_startCell || items.front().link != m_startLink) {
            int node = m_net->GetLinkNode(m_startCell, m_startLink, m_startLeave);
            items.insert(items.begin(), {int16_t(m_startCell), int16_t(m_startLink), int16_t(1 - m_startLeave),
                                         int16_t(node), 0, 0});
        }
        if (!join) {
            size_t n = items.size();
            // The same link twice at the end means driving in and straight back; the second pass
            // is dropped.
            if (n >= 2 && items[n - 1].cell == items[n - 2].cell && items[n - 1].link == items[n - 2].link)
                items.pop_back();
            const RouteItem& last = items.back();
            // The search stops at the node where the goal link begins, so the link itself and its
            // cost are usually still to be added.
            if (last.cell != m_endCell || last.link != m_endLink) {
                int L, W;
                LinkCosts(m_endCell, m_endLink, L, W);
                int leave = 1 - m_goalEnd;
                int node = m_net->GetLinkNode(m_endCell, m_endLink, leave);
                items.push_back({int16_t(m_endCell), int16_t(m_endLink), int16_t(m_goalEnd), int16_t(node),
                                 last.distance + L, last.time + (W < 1 ? 9999999 : std::max(1, L / W))});
            }
        }
    }
    if (join && previous) {
        int32_t d = items.empty() ? 0 : items.back().distance, t = items.empty() ? 0 : items.back().time;
        const RouteItem& at = (*previous)[size_t(joinItem)];
        // The joined link is already the last new item, so copying starts after it, with the sums
        // shifted: 5000 here against 4000 in the old route turns an old 4600 into 5600.
        for (size_t i = size_t(joinItem) + 1; i < previous->size(); ++i) {
            RouteItem it = (*previous)[i];
            it.distance = d + (it.distance - at.distance);
            it.time = t + (it.time - at.time);
            items.push_back(it);
        }
    }
    // The totals are nine tenths of the end label's costs, 10000 becoming 9000, while the items
    // keep the full sums.
    m_totals[0] = int(int64_t(endLabel.dist) * 9 / 10);
    m_totals[1] = int(int64_t(endLabel.time) * 9 / 10);
    DebugBox(m_settings.messageBox, "TraceBackPath finished!");
    m_items = std::move(items);
    return int(m_items.size());
}
