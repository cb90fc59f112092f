// The candidate area of the analysis: 21-byte word-candidate slots grow from
// its start, runs of 7-byte reading units are handed out from its end, with a
// free list of units ordered from the highest unit down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talk {

class CCandidateArea {
public:
    static constexpr int kSlotBytes = 21;
    static constexpr int kUnitBytes = 7;

    void Init(int regionBytes);
    void Reset();
    int AllocReadingUnits(int n);  // first unit, or -1
    void FreeReadingUnits(int unit, int n);
    int AllocCandidate(int nReadings);  // slot, or -1; the caller marks it in use
    void MarkInUse(int slot);
    void FreeCandidate(int slot);

    int Capacity() const { return m_capacity; }
    int Top() const { return m_top; }
    int SlotCount() const { return int(m_slots.size()); }
    int FreeBytes() const { return m_top * kUnitBytes - SlotCount() * kSlotBytes; }
    int FreeBlockCount() const { return int(m_free.size()); }
    int FirstUnitOf(int slot) const { return m_slots[size_t(slot)].unit; }

private:
    struct Block {
        int start, size;
    };
    struct Slot {
        bool inUse = false;
        int unit = -1, units = 0;
    };
    int m_capacity = 0;
    int m_top = 0;
    std::vector<Block> m_free;  // highest start first
    std::vector<Slot> m_slots;
};

}  // namespace talk
