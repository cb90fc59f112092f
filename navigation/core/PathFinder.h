// Route search over link ends: best-first with a fixed binary-heap open
// list, a goal estimate, per-node best costs in per-cell tables, cost rules
// per route method, pruning of minor roads far from both ends, and the best
// partial route when the goal cannot be reached.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RoadNetwork.h"

struct RouteItem {
    int16_t cell;
    int16_t link;
    int16_t end;       // 0: driven from its first shape point to its last; 1: the other way
    int16_t node;      // node number of the end where the link is left
    int32_t distance;  // accumulated length up to and including this link
    int32_t time;      // accumulated time cost
};
static_assert(sizeof(RouteItem) == 16);

// Settings read for every search.
struct PathSettings {
    int findPathCount = 999999999;
    bool messageBox = false;
    int traceBackStep = 0;
    bool findNodePath = false;
};

class CConfigFile;
// FindPathCount, MessageBox, TraceBackStep and FindNodePath (set when the
// key is there at all) from a settings store; the defaults without one.
PathSettings PathSettingsFromConfig(const CConfigFile* config);

// The route method button index 0-4 as the path search code 0-4.
int RouteMethodCode(int buttonIndex);
// Metric and cost rule of a path search code.
void RouteMethodRules(int code, int& metric, int& method);

// The program-wide U-turn (re-plan) flag, set by the main window before each plan.
void SetPathUTurnFlag(bool on);
bool GetPathUTurnFlag();

class CPathFinder {
public:
    static constexpr int kHeapSize = 9999;
    enum { kMetricDistance = 0, kMetricTime = 1 };

    explicit CPathFinder(INaviNetwork* net);
    ~CPathFinder();

    int FindPath(bool goalOnFreeway, int startCell, int startLink, int endCell, int endLink, int startEnd,
                 bool replan = false, const std::vector<RouteItem>* previous = nullptr);
    const std::vector<RouteItem>& GetRouteItems() const { return m_items; }
    int GetRouteDistance() const { return m_totals[0]; }
    int GetRouteTime() const { return m_totals[1]; }
    int GetProgress() const { return m_progress; }
    int GetStatus() const { return m_status; }
    int GetTakenCount() const { return m_taken; }
    // Entries the full open list refused in the last search. The status
    // shows only those of a search that still reached the goal.
    int GetDroppedCount() const { return m_dropped; }
    // What the last search kept of the links it read (each is read once a
    // search, in one call): the most bytes held at once, and how many cells
    // the budget let go (their links are read again when needed).
    size_t GetCachePeakBytes() const { return m_cachePeak; }
    int GetCacheDropCount() const { return m_cacheDrops; }
    // Over a long trip the copy holds about 10 MB; the budget leaves room for
    // the longest searches, which would read cells again and again under a
    // much smaller one.
    static constexpr size_t kCacheBudget = size_t(24) << 20;
    void SetCacheBudget(size_t bytes) { m_cacheBudget = bytes; }
    void SetMetric(int metric) { m_metric = metric; }
    void SetMethod(int method) { m_method = method; }
    void SetRouteMethod(int code) { RouteMethodRules(code, m_metric, m_method); }
    void SetNoReturnSwitch(bool on) { m_noReturn = on; }
    void SetPlaceText(const char* big5);
    const char* GetPlaceText() const { return m_placeText; }

    // Wiring: the settings, the progress display and a millisecond clock.
    // Each search asks for its settings anew; unless told otherwise they come
    // from the program's settings store (g_pConfig) as it is at that search.
    // No source at all: the defaults.
    void SetSettingsSource(std::function<PathSettings()> fn) { m_settingsFn = std::move(fn); }
    void SetProgressSink(std::function<void(int, const char*)> fn) { m_progressFn = std::move(fn); }
    void SetClock(std::function<uint64_t()> fn) { m_clock = std::move(fn); }

    // The cost of entering a link under the current method (also used by the
    // benchmark's reference search so that both weigh roads alike).
    void LinkCosts(int cell, int link, int& length, int& weight);

private:
    // 16 bytes: one for every node of the map, held for the program's life.
    struct Label {
        int32_t dist, time;
        int32_t pred;     // label index of the node we came from; -1 at the start
        int16_t viaCell;  // -1: not reached in this search
        uint16_t viaLinkLeave;  // link number << 1 | the end where it is left
        int viaLink() const { return viaLinkLeave >> 1; }
        int viaLeave() const { return viaLinkLeave & 1; }
        bool Reached() const { return viaCell >= 0; }
        bool Via(int cell, int link, int leave) const {
            return viaCell == cell && viaLinkLeave == uint16_t(link << 1 | leave);
        }
    };
    static Label MakeLabel(int32_t dist, int32_t time, int32_t pred, int cell, int link, int leave) {
        return {dist, time, pred, int16_t(cell), uint16_t(link << 1 | leave)};
    }
    static constexpr Label kUnreachedLabel = {99999999, 99999999, -1, -1, 0};
    struct HeapEntry {
        int16_t cell, link;
        int8_t leave;
        int16_t node;
        int32_t cost;
    };
    // A link as one search sees it, costs under its method included. A
    // touched cell holds one for each of its links, so it is kept small.
    struct CachedLink {
        POINT pos[2];
        int32_t length, weight;
        uint16_t node[2];
        uint32_t connFirst;  // its connections in the cell's list: end 0's, then end 1's
        uint8_t connCounts;  // end 0's in the low nibble, end 1's in the high one
        int8_t roadClass;
        uint8_t flags;       // kOneWayMask, kBorder0 << end, kOtherCounty, kFreewayEnd
        int connCount(int end) const { return (connCounts >> (4 * end)) & 15; }
        int oneWay() const { return flags & kOneWayMask; }
        bool border(int end) const { return flags & (kBorder0 << end); }
    };
    static constexpr uint8_t kOneWayMask = 3, kBorder0 = 4, kOtherCounty = 16, kFreewayEnd = 32;
    // A connection in 4 bytes: the cell and the link number with the turn
    // flag and the entered end in their top bits (both fit in 15 bits, as
    // every route item holds them in 16).
    struct CachedConn {
        uint16_t cellAllowed, linkEnd;
        int cell() const { return cellAllowed & 0x7FFF; }
        bool allowed() const { return cellAllowed >> 15; }
        int link() const { return linkEnd & 0x7FFF; }
        int enterEnd() const { return linkEnd >> 15; }
    };
    // A cell's connections in blocks that never move, so that a cell's list
    // grows without copies and without a doubled capacity.
    static constexpr int kConnBlockShift = 10, kConnBlock = 1 << kConnBlockShift;
    struct CachedCell {
        std::vector<CachedLink> links;
        std::vector<std::unique_ptr<CachedConn[]>> connBlocks;
        uint32_t connCount = 0;  // the next free place (block << shift | offset)
        bool read = false;
        int linkReads = 0;
    };
    const CachedLink& LinkOf(int cell, int link);
    // A link's connections at both ends lie in one block.
    const CachedConn* ConnsOf(int cell, const CachedLink& l, int end) const {
        const uint32_t at = l.connFirst + (end ? uint32_t(l.connCount(0)) : 0);
        return m_cache[size_t(cell)].connBlocks[at >> kConnBlockShift].get() + (at & (kConnBlock - 1));
    }
    static constexpr uint8_t kUnread = 0xFF;  // in connCounts: not read yet
    void ReadCell(int cell);
    void ReadLink(int cell, int link, CachedLink& out);
    void Keep(int cell, const NetLinkInfo& in, CachedLink& out);
    static constexpr int kWholeCellAfter = 64;
    void TrimCache();
    void DropCell(CachedCell& cc);
    void ClearCache();
    static void CostsOf(int method, int length, int travelCost, int roadClass, int roadKind, int& L, int& W);

    int LabelIndex(int cell, int node) const;
    int TwinIndex(int cell, int link, int end);
    int CachedTwinIndex(int cell, const CachedLink& l, int end);
    Label& Touch(int idx) {
        Label& l = m_labels[size_t(idx)];
        if (!l.Reached()) m_touched.push_back(idx);
        return l;
    }
    bool Push(const HeapEntry& e);
    HeapEntry Pop();
    int AxisEstimate(POINT n) const;
    int Search(bool goalOnFreeway, bool replan, const std::vector<RouteItem>* previous);
    int TraceBack(int endLabel, bool replanJoin, const std::vector<RouteItem>* previous, int joinItem);

    INaviNetwork* m_net;
    std::vector<int32_t> m_cellBase;
    std::vector<Label> m_labels;
    std::vector<int32_t> m_touched;  // labels written since the last reset
    std::vector<CachedCell> m_cache;  // by cell, for one search
    std::vector<int> m_cacheOrder;    // cells read, oldest first
    size_t m_cacheOldest = 0;
    size_t m_cacheBytes = 0, m_cachePeak = 0;
    size_t m_cacheBudget = kCacheBudget;
    int m_cacheDrops = 0;
    CachedLink m_noLink{};
    static constexpr int kReadChunk = 32;  // links a whole-cell read asks for at once
    std::vector<HeapEntry> m_heap;  // 1-based
    int m_heapCount = 0;
    std::vector<RouteItem> m_items;
    int m_status = 0;
    int m_metric = kMetricDistance;
    int m_method = -1;
    int m_totals[2] = {0, 0};
    int m_progress = 0;
    int m_taken = 0;
    int m_dropped = 0;
    char m_placeText[100] = {};
    bool m_noReturn = false;
    PathSettings m_settings;
    std::function<PathSettings()> m_settingsFn;
    std::function<void(int, const char*)> m_progressFn;
    std::function<uint64_t()> m_clock;

    // One search's ends.
    int m_startCell = 0, m_startLink = 0, m_startLeave = 0;
    int m_endCell = 0, m_endLink = 0, m_goalEnd = 1;
    int m_goalIdx = -1, m_goalTwin = -1;
    POINT m_startPt{}, m_goalPt{};
    int m_T = 0;
    int m_startCounty = 0, m_goalCounty = 0, m_goalZip = 0;
};
