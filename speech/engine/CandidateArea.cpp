/*
 * Shares one region between candidate slots, counted up from its start, and reading units, handed
 * out from its end downwards. It does the bookkeeping only: positions are numbers, and FreeBytes
 * is the gap between both sides. A candidate is allocated first and marked afterwards; until
 * MarkInUse its slot counts as free and the next AllocCandidate may return it again.
 */
#include "CandidateArea.h"

namespace talk {

void CCandidateArea::Init(int regionBytes) {
    m_capacity = regionBytes / kUnitBytes;
    // Free runs that touch are merged, so at most every second unit starts one: 7 units give at
    // most 4 runs.
    m_free.reserve(size_t(m_capacity / 2 + 1));
    m_slots.reserve(size_t(regionBytes / kSlotBytes + 1));
    Reset();
}

void CCandidateArea::Reset() {
    m_top = m_capacity;
    m_free.clear();
    m_slots.clear();
}

int CCandidateArea::AllocReadingUnits(int n) {
    if (n <= 0) return -1;
    for (size_t i = 0; i < m_free.size(); ++i) {
        Block& b = m_free[i];
        if (b.size < n) continue;
        if (b.size == n) {
            int start = b.start;
            m_free.erase(m_free.begin() + long(i));
            return start;
        }
        // Taking 2 units from a block at 40 of size 5 leaves 40 to 42 and returns 43; the start
        // stays, so the list keeps its order.
        b.size -= n;
        return b.start + b.size;  // the block gives up its last units
    }
    // An exact fit is refused too: with 21 bytes left, two units are given but not three.
    if (FreeBytes() <= kUnitBytes * n) return -1;
    m_top -= n;
    return m_top;
}

void CCandidateArea::FreeReadingUnits(int u, int n) {
    if (n <= 0) return;
    if (u == m_top) {
        m_top += n;
        // The run joins the untouched middle, and so does a free block directly above it. One is
        // enough, as free blocks never touch.
        for (size_t i = 0; i < m_free.size(); ++i)
            if (m_free[i].start == m_top) {
                m_top += m_free[i].size;
                m_free.erase(m_free.begin() + long(i));
                break;
            }
        return;
    }
    // The list runs from the highest start down.
    for (size_t i = 0; i < m_free.size(); ++i) {
        Block& b = m_free[i];
        if (b.start + b.size == u) {  // the run follows this block
            b.size += n;
            if (i > 0 && m_free[i - 1].start == b.start + b.size) {
                b.size += m_free[i - 1].size;
                m_free.erase(m_free.begin() + long(i - 1));
            }
            return;
        }
        if (b.start == u + n) {  // the run precedes this block
            b.start = u;
            b.size += n;
            if (i + 1 < m_free.size() && m_free[i + 1].start + m_free[i + 1].size == u) {
                m_free[i + 1].size += b.size;
                m_free.erase(m_free.begin() + long(i));
            }
            return;
        }
    }
    size_t i = 0;
    while (i < m_free.size() && m_free[i].start > u) ++i;
    m_free.insert(m_free.begin() + long(i), Block{u, n});
}

int CCandidateArea::AllocCandidate(int nReadings) {
    int slot = -1;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i].inUse) {
            slot = int(i);
            break;
        }
    if (slot < 0) {
        if (FreeBytes() < kSlotBytes) return -1;
        m_slots.emplace_back();
        slot = int(m_slots.size()) - 1;
    }
    m_slots[size_t(slot)].unit = -1;
    m_slots[size_t(slot)].units = 0;
    if (nReadings > 0) {
        int u = AllocReadingUnits(nReadings);
        // The slot stays unmarked, so it is found again by the next call.
        if (u < 0) return -1;
        m_slots[size_t(slot)].unit = u;
        m_slots[size_t(slot)].units = nReadings;
    }
    return slot;
}

void CCandidateArea::MarkInUse(int slot) {
    if (slot >= 0 && slot < int(m_slots.size())) m_slots[size_t(slot)].inUse = true;
}

void CCandidateArea::FreeCandidate(int slot) {
    if (slot < 0 || slot >= int(m_slots.size())) return;
    Slot& s = m_slots[size_t(slot)];
    FreeReadingUnits(s.unit, s.units);
    s.unit = -1;
    s.units = 0;
    s.inUse = false;
    // Only free slots at the end can go, since the others are known by their index.
    if (slot == int(m_slots.size()) - 1)
        while (!m_slots.empty() && !m_slots.back().inUse) m_slots.pop_back();
}

}  // namespace talk
