// Route search over link ends: best-first with a fixed binary-heap open
// list, a goal estimate, per-node best costs in per-cell tables, cost rules
// per route method, pruning of minor roads far from both ends, and the best
// partial route when the goal cannot be reached.
#pragma once

#include <cstdint>
#include <functional>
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
    struct Label {
        int32_t dist, time;
        int32_t pred;          // label index of the node we came from; -1 at the start
        int16_t viaCell, viaLink;
        int8_t viaLeave;
    };
    struct HeapEntry {
        int16_t cell, link;
        int8_t leave;
        int16_t node;
        int32_t cost;
    };
    int LabelIndex(int cell, int node) const;
    int TwinIndex(int cell, int link, int end);
    bool Push(const HeapEntry& e);
    HeapEntry Pop();
    int AxisEstimate(POINT n) const;
    int Search(bool goalOnFreeway, bool replan, const std::vector<RouteItem>* previous);
    int TraceBack(int endLabel, bool replanJoin, const std::vector<RouteItem>* previous, int joinItem);

    INaviNetwork* m_net;
    std::vector<int32_t> m_cellBase;
    std::vector<Label> m_labels;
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
