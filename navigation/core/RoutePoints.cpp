/*
 * Holds the four slots of a trip and a second set that SaveCurrent overwrites with them. NextLeg
 * steps a cursor through the set slots and LegsDone rewinds it; they share that cursor, so two
 * planning runs cannot be interleaved. Leg ends and distances live apart from the points: Clear
 * leaves them alone, and ClearLegData resets them.
 */
#include "RoutePoints.h"

#include <cstring>
#include <utility>

// Every byte 0, name and reserved bytes included.
static void Zero(PlaceRecord* r, int n) { std::memset(static_cast<void*>(r), 0, sizeof(PlaceRecord) * size_t(n)); }

CRoutePoints::CRoutePoints() : m_points(new PlaceRecord[kSlots]), m_saved(new PlaceRecord[kSlots]) {
    for (int i = 0; i < kSlots; ++i) {
        m_points[i].x = m_points[i].y = 0;
        m_saved[i].x = m_saved[i].y = 0;
    }
    ClearLegData();
    Clear();
}

CRoutePoints::~CRoutePoints() {
    delete[] m_points;
    delete[] m_saved;
}

void CRoutePoints::Clear() {
    m_cursor = 0;
    Zero(m_points, kSlots);
    Zero(m_saved, kSlots);
    std::memset(m_kindFlags, 0, sizeof m_kindFlags);
}

// Out-of-range slots are clamped: a caller's bad index must not reach past
// the four records.
PlaceRecord& CRoutePoints::GetPoint(int slot) { return m_points[Clamp(slot)]; }
PlaceRecord& CRoutePoints::GetSavedPoint(int slot) { return m_saved[Clamp(slot)]; }

void CRoutePoints::SetPoint(int slot, const PlaceRecord& r) {
    if (slot < 0 || slot >= kSlots) return;
    m_points[slot] = r;
}

void CRoutePoints::ClearPoint(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    Zero(&m_points[slot], 1);
    // Clear leaves x at 0 and this leaves -1; IsSet treats both as empty.
    m_points[slot].x = -1;
}

void CRoutePoints::SaveCurrent() {
    for (int i = 0; i < kSlots; ++i) m_saved[i] = m_points[i];
}

int CRoutePoints::CountTargets() const {
    int n = 0;
    for (int i = 1; i < kSlots; ++i) n += IsSet(m_points[i]);
    return n;
}

void CRoutePoints::RemoveReachedWaypoint() {
    // The first set slot after the start is taken as the reached one, which is the destination
    // once no waypoint is left. Saving afterwards keeps the reached point from coming back with
    // the saved copy.
    for (int i = 1; i < kSlots; ++i) {
        if (IsSet(m_points[i])) {
            ClearPoint(i);
            break;
        }
    }
    SaveCurrent();
}

// The points as they are now, edits included, turned round; the saved copy
// stays as it was so that cancelling still puts the trip back.
void CRoutePoints::ReverseForReturn() {
    std::swap(m_points[0], m_points[3]);
    auto set = [](const PlaceRecord& r) { return r.x > 0 && r.y > 0; };
    // A single waypoint may stay in its slot, because NextLeg skips empty slots and the order
    // comes out the same.
    if (set(m_points[1]) && set(m_points[2])) std::swap(m_points[1], m_points[2]);
}

// The end of one leg is the start of the next. With slots 0, 2 and 3 set, the calls give 0 to 2,
// then 2 to 3, then false with the cursor at 4; from and to are left untouched on false.
bool CRoutePoints::NextLeg(PlaceRecord*& from, PlaceRecord*& to) {
    int start = -1;
    for (int i = m_cursor; i < kSlots; ++i) {
        if (!IsSet(m_points[i])) continue;
        if (start < 0) {
            start = i;
            continue;
        }
        from = &m_points[start];
        to = &m_points[i];
        m_cursor = i;
        return true;
    }
    m_cursor = kSlots;
    return false;
}

bool CRoutePoints::LegsDone() {
    // The cursor is 3 after a leg into the destination and 4 after a failed NextLeg. Answering
    // true rewinds it, so a second call in a row answers false.
    if (m_cursor >= 3) {
        m_cursor = 0;
        return true;
    }
    return false;
}

void CRoutePoints::SetLegEnd(int leg, int items) {
    if (leg >= 0 && leg < kLegs) m_legEnd[leg] = items;
}
int CRoutePoints::GetLegEnd(int leg) const { return leg >= 0 && leg < kLegs ? m_legEnd[leg] : 0; }
bool CRoutePoints::IsLegEnd(int item) const {
    // A leg end is stored as an item count, so a leg of 5 items ends at item 4. An unused leg
    // holds 0 and matches no item from 0 up.
    for (int v : m_legEnd)
        if (v == item + 1) return true;
    return false;
}
void CRoutePoints::SetLegDistance(int leg, int d) {
    if (leg >= 0 && leg < kLegs) m_legDistance[leg] = d;
}
int CRoutePoints::GetLegDistance(int leg) const { return leg >= 0 && leg < kLegs ? m_legDistance[leg] : 0; }
void CRoutePoints::ClearLegData() {
    for (int i = 0; i < kLegs; ++i) m_legEnd[i] = m_legDistance[i] = 0;
}

// Flags 71xx codes whose last two digits leave 3 or 4 when divided by 6: 7103 and 7110 give 1,
// 7105 gives 0.
uint8_t CRoutePoints::KindFlagOf(int k) {
    if (k / 1000 != 7 || (k / 100) % 10 != 1) return 0;
    int r = k % 100;
    int8_t a = int8_t(r - 3), b = int8_t(r - 4);
    return (a % 6 == 0 || b % 6 == 0) ? 1 : 0;
}

void CRoutePoints::SetPointKindFlag(int slot, int kind) {
    if (slot >= 0 && slot < kSlots) m_kindFlags[slot] = KindFlagOf(kind);
}
uint8_t CRoutePoints::GetPointKindFlag(int slot) const {
    return slot >= 0 && slot < kSlots ? m_kindFlags[slot] : 0;
}
