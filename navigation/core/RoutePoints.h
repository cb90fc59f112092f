// The points of a trip: start, two waypoints and destination, with a saved
// copy, the leg cursor of a planning run and the per-leg results.
#pragma once

#include <cstdint>

#include "PlaceRecord.h"

// Pass it by reference: both record arrays are owned through raw pointers and freed by the
// destructor.
class CRoutePoints {
public:
    static constexpr int kSlots = 4;
    static constexpr int kLegs = 3;

    CRoutePoints();
    virtual ~CRoutePoints();

    void Clear();
    int GetCapacity() const { return kSlots; }
    // A slot out of range is clamped, so -1 reaches the start and 9 the destination, whereas
    // SetPoint and ClearPoint ignore such a slot. Writing through the reference does not touch the
    // saved copy.
    PlaceRecord& GetPoint(int slot);
    PlaceRecord& GetSavedPoint(int slot);
    void SetStart(const PlaceRecord& r) { SetPoint(0, r); }
    void SetDestination(const PlaceRecord& r) { SetPoint(3, r); }
    void SetPoint(int slot, const PlaceRecord& r);
    void PutPoint(int slot, const PlaceRecord& r) { SetPoint(slot, r); }
    void ClearPoint(int slot);
    void SaveCurrent();
    int CountTargets() const;
    bool HasTarget() const { return CountTargets() > 0; }
    void RemoveReachedWaypoint();
    void ReverseForReturn();
    // The pointers lead into the working slots, not to copies, so later edits of those slots show
    // through them.
    bool NextLeg(PlaceRecord*& from, PlaceRecord*& to);
    bool LegsDone();
    void SetLegEnd(int leg, int items);
    int GetLegEnd(int leg) const;
    bool IsLegEnd(int item) const;
    void SetLegDistance(int leg, int distance);
    int GetLegDistance(int leg) const;
    void ClearLegData();
    void SetPointKindFlag(int slot, int kind);
    uint8_t GetPointKindFlag(int slot) const;
    int GetLegCursor() const { return m_cursor; }

    static bool IsSet(const PlaceRecord& r) { return r.x > 0; }
    static uint8_t KindFlagOf(int kind);

private:
    static int Clamp(int slot) { return slot < 0 ? 0 : slot >= kSlots ? kSlots - 1 : slot; }
    uint8_t m_kindFlags[kSlots];
    // The slot where the next leg's search begins; kSlots when no leg was left.
    int m_cursor = 0;
    PlaceRecord* m_points;
    PlaceRecord* m_saved;
    int m_legEnd[kLegs];
    int m_legDistance[kLegs];
};
