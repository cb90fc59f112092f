// The guidance engine: plans a route leg by leg from the start through up to
// two waypoints to the destination, keeps it as route items, guide records
// and shape-point lists, walks it for the simulation and checks the car
// against it on every tick (prompt levels, waypoints, arrival, wrong way,
// leaving the route, speed cameras).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "GuidanceInfo.h"
#include "MapCommon.h"
#include "MapMatcher.h"
#include "PathFinder.h"
#include "RoadNetwork.h"
#include "RoadSnapper.h"
#include "RoutePoints.h"

// One guide record per route item.
struct GuideRecord {
    int32_t area = 0, link = 0, direction = 0;  // direction: 0 first shape point to last
    int32_t x = 0, y = 0;                        // the guide point
    int32_t turn = -1;                           // manoeuvre onto the next link
    int32_t display = -1;
    char roadBranch[50] = {};
    char freewayBranch[100] = {};
};

// Walk-list entry (the route's shape in driving order).
struct ShapePoint {
    int32_t area, link, direction, x, y;
};
// Renderer-list entry: the same point as the map renderer reads it.
struct RouteLinePoint {
    int32_t x, y, area, link, carDirection;  // carDirection = 1 - direction
};
static_assert(sizeof(RouteLinePoint) == 20);

// The car on its link; direction 1 = driving from the first shape point to
// the last (the opposite sense of a route item's flag).
struct CarLinkPosition {
    int32_t area = 0, link = 0, direction = 0, x = 0, y = 0;
};

// The car's road position the main window publishes each tick.
struct CarRoadPosition {
    int32_t area = -1, link = 0, direction = 0, x = 0, y = 0;
};
extern CarRoadPosition g_CarRoadPosition;

// Result of the manoeuvre classification.
struct Manoeuvre {
    int32_t turn = -1, display = -1;
    char roadBranch[50] = {};
    char freewayBranch[100] = {};
};

// What guidance needs of the map database beyond the road network.
class IGuideData {
public:
    virtual ~IGuideData() = default;
    virtual int GetCameraCount(int cell) = 0;
    virtual POINT GetCamera(int cell, int k) = 0;
    virtual void AddFacilityPoint(int cell, int link) = 0;
};

class CMapData;
// The map database's answers.
class CMapGuideData : public IGuideData {
public:
    explicit CMapGuideData(CMapData* data) : m_data(data) {}
    int GetCameraCount(int cell) override;
    POINT GetCamera(int cell, int k) override;
    void AddFacilityPoint(int cell, int link) override;

private:
    CMapData* m_data;
};

// The branch tables: records of (first link, second link) with a text, and
// for the freeway table a branch code. Read whole once per plan.
class CBranchTable {
public:
    static constexpr int kAreas = 1064;
    static constexpr size_t kHeaderSize = kAreas * 4;
    // recordSize 36 ("RoadBranch.dat") or 128 ("FreeWayBranch.dat").
    bool Load(const CString& path, size_t recordSize);
    bool IsLoaded() const { return !m_data.empty(); }
    // The text of the last record of area a naming the pair (bounded copy
    // into out, cap bytes); code gets its branch code. False when none.
    bool Find(int areaA, int linkA, int areaB, int linkB, char* out, size_t cap, int* code) const;

private:
    std::vector<uint8_t> m_data;
    size_t m_record = 0;
    size_t m_records = 0;
};

class CNaviGuide {
public:
    static constexpr int kLegs = 3;

    CNaviGuide(INaviNetwork* net, CRoadSnapper* snapper, IGuideData* data);
    virtual ~CNaviGuide();
    CNaviGuide(const CNaviGuide&) = delete;
    CNaviGuide& operator=(const CNaviGuide&) = delete;

    // Planning.
    bool PlanRoute(const int methods[3], bool replan);
    bool HasRoute() const { return m_Planned != 0; }
    void ClearRoute() { m_Planned = 0; }
    CRoutePoints* GetRoutePoints() { return m_RoutePoints.get(); }
    CPathFinder* GetPathFinder() { return m_PathFinder.get(); }
    const RouteItem* GetRouteItems() const { return m_Items.empty() ? nullptr : m_Items.data(); }
    int GetRouteItemCount() const { return m_ItemCount; }
    void GetRouteLine(const RouteLinePoint*& list, int& count) const;
    const std::vector<GuideRecord>& GetGuideRecords() const { return m_Guide; }
    const std::vector<ShapePoint>& GetWalkList() const { return m_Walk; }
    int GetLegCount() const { return m_LastLeg + 1; }
    const RoadSnapResult& GetLegEnd(int leg) const { return m_LegEnd[leg < 0 ? 0 : leg >= kLegs ? kLegs - 1 : leg]; }
    int GetRouteMethod() const { return m_Method; }
    PlaceRecord* BuildRouteRoadList(int& count);
    void SetForceFullPlan() { m_ForceFullPlan = 1; }

    // The route walk of the simulation.
    void NextWalkPoint(CarLinkPosition& out);
    void ResetWalk();

    // The per-tick check.
    int UpdateGuidance(const RoadSnapResult& car, PromptRecord** prompt, GuidanceInfo& info, bool simulation);
    void ResetPrompts();
    bool CheckSpeedCamera(int x, int y);
    void ClearCameraState();
    const PromptRecord& GetPrompt() const { return m_Prompt; }
    int GetNextManoeuvre() const { return m_NextIndex; }
    int GetCarRouteIndex() const { return m_CarIndex; }

    // Classification (also for the tests).
    Manoeuvre ClassifyManoeuvre(const RouteItem& from, const RouteItem& to);
    int TurnAngle(const RouteItem& from, const RouteItem& to);
    int SpecialManoeuvre(const RouteItem& from, const RouteItem& to);
    static int Bearing(int x1, int y1, int x2, int y2);
    static int Distance(int x1, int y1, int x2, int y2);
    POINT ProjectOntoLink(POINT p, int cell, int link, int direction, int* segment);

    // Wiring. The matched car position (the receiver's record); without a
    // source the car is taken as unmatched and standing. The pop-up of the
    // planner (two lines, one button).
    void SetCarSource(std::function<CarPositionRecord()> fn) { m_CarSource = std::move(fn); }
    void SetMessageSink(std::function<void(const CString&, const CString&)> fn) { m_Message = std::move(fn); }
    void SetProgressSink(std::function<void(int, const char*)> fn) { m_Progress = std::move(fn); }
    // Where the branch tables are read from (the program folder unless set).
    void SetDataFolder(const CString& folder) {
        m_Folder = folder;
        m_TablesRead = false;
    }

    // The parameters read from the settings.
    int m_VoiceRange = 200, m_OutWayRange = 100, m_NextVoiceMaxDis = 200, m_NextVoiceOmitDis = 50;
    int m_CheckDestDis = 300, m_DestVoiceDis = 200;
    bool m_NoReturnSwitch = false;

private:
    struct SavedLeg {
        std::vector<RouteItem> items;
    };
    struct Cut {
        bool start = false, end = false;
        POINT startPoint{}, endPoint{};
    };

    void BuildGuideRecords(const RouteItem* items, int count);
    RoadSnapResult SnapLegEnd(int slot, const PlaceRecord& place);
    void ProjectWaypoint(int leg, int slot, const RouteItem& last);
    void KeepLegEnds(int leg, const RoadSnapResult& start, const RoadSnapResult& end, int firstItem);
    void ComputePlanDistances();
    void LinkShape(int cell, int link, int direction, std::vector<POINT>& out);
    int ConnectionsAt(int cell, int link, int end, NetConnection* out, int& step);
    int LegOfEndPoint(int x, int y) const;
    void MarkWaypointReached(int leg, bool emptyTexts, bool simulation);
    int FindRouteIndex(const CarLinkPosition& car);
    int FindNextManoeuvre(int from) const;
    int DistanceToLinkEnd(const CarLinkPosition& car);
    int NearestSegment(const CarLinkPosition& car);
    bool CheckOffRoute(const CarLinkPosition& car);
    bool CheckArrival(const RoadSnapResult& target, const CarPositionRecord& rec);
    bool CheckWaypoint(int leg, bool simulation);
    bool IsReachableWithin(int cell, int link, int leaveEnd, const RoadSnapResult& target, int sofar, int depth);
    bool CheckRouteEnd(int x, int y, bool simulation);
    int ChoosePromptLevel(int dist, int speed) const;
    void SetJunctionTexts(const char* road, const char* freeway);
    void EmptyJunctionTexts();
    int LegFirstItem(int leg) const;
    int LegLastItem(int leg) const;
    CarPositionRecord CarRecord() const;

    INaviNetwork* m_Net;
    CRoadSnapper* m_Snapper;
    IGuideData* m_Data;
    std::unique_ptr<CPathFinder> m_PathFinder;
    std::unique_ptr<CRoutePoints> m_RoutePoints;

    SavedLeg m_SavedLegs[kLegs];
    int m_SavedLegCount = 0;
    int m_JoinLeg = -1, m_JoinItem = -1;
    int m_WaypointsAtPlan = 0;
    uint8_t m_ForceFullPlan = 0;
    int m_WalkLastX = -1, m_WalkLastY = -1, m_WalkStep = 0, m_WalkIndex = 0;
    uint8_t m_Planned = 0;
    int m_CarIndex = 0, m_NextIndex = 0, m_FollowingIndex = 0;
    std::vector<GuideRecord> m_Guide;
    RoadSnapResult m_LegEnd[kLegs]{};
    int m_LastLeg = 0;
    int m_LastAnnounced = -1;
    int m_ItemCount = 0;
    std::vector<RouteItem> m_Items;
    std::vector<uint8_t> m_CameraAnnounced;
    std::vector<int> m_CameraLastDist;
    int m_CameraCell = -1;
    RoadSnapResult m_DestSnap{-1, 0, 0, 0, 0, 0};
    uint8_t m_WrongWayAnnounced = 0, m_RouteEnd = 0;
    uint8_t m_LevelFlags[7] = {};
    uint8_t m_WaypointReached[6] = {};
    PromptRecord m_Prompt{};
    CarLinkPosition m_LastOnRoute{};
    int m_OffRouteCount = 0;
    int m_Method = 1;
    int m_CarRoadClass = -1;
    std::vector<PlaceRecord> m_RoadList;
    CarLinkPosition m_PrevCar{}, m_Car{};
    std::vector<ShapePoint> m_Walk;
    std::vector<RouteLinePoint> m_Line;
    int m_WrongWayCount = 0;
    POINT m_LegStartPt[kLegs]{}, m_LegEndPt[kLegs]{};
    int m_LastGap = 999999;
    int m_LegStartItem[kLegs] = {};

    CBranchTable m_RoadBranch, m_FreewayBranch;
    bool m_TablesRead = false;
    CString m_Folder;
    std::function<CarPositionRecord()> m_CarSource;
    std::function<void(const CString&, const CString&)> m_Message;
    std::function<void(int, const char*)> m_Progress;
};

// The junction picture of a branch text: "<folder>\BunkiData\<name>.mpq",
// only for a plain name (no path separator, no "..", no drive or root part,
// no control byte) that ends within its field of fieldSize bytes. False,
// and nothing in path, for anything else.
bool JunctionPicturePath(const CString& folder, const char* name, size_t fieldSize, CString& path);
bool IsPlainPictureName(const char* name, size_t fieldSize);

// The global engine of the path finder's own use (the one the map screen made).
extern CPathFinder* g_pPathFinder;
