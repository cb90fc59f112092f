// The map's private heap: one platform heap of at most 5 MB shared by every
// map block, road block and freeway index block, so the map never takes more
// than its share of memory. The bytes in use are also counted here (sizes
// rounded to 8, as the heap counts them), so eviction repeats exactly and a
// test or benchmark can lower the budget and read the peak.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windows.h"

class CMapHeap {
public:
    explicit CMapHeap(size_t budget = 0x500000) : m_budget(budget) {
        m_heap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0x500000 > budget ? 0x500000 : budget);
    }
    ~CMapHeap() {
        if (m_heap) HeapDestroy(m_heap);
    }
    CMapHeap(const CMapHeap&) = delete;
    CMapHeap& operator=(const CMapHeap&) = delete;

    void* Alloc(size_t size) {
        size_t need = Rounded(size);
        if (!m_heap || need > m_budget - m_used) return nullptr;
        void* p = HeapAlloc(m_heap, 0, need ? need : 8);
        if (!p) return nullptr;
        m_used += need;
        if (m_used > m_peak) m_peak = m_used;
        return p;
    }
    void Free(void* p, size_t size) {
        if (!p) return;
        HeapFree(m_heap, 0, p);
        m_used -= Rounded(size);
    }
    size_t Used() const { return m_used; }
    size_t Peak() const { return m_peak; }
    size_t Budget() const { return m_budget; }
    // Lowers (or restores up to the heap's maximum) the budget.
    void SetBudget(size_t b) {
        if (b > 0x500000) b = 0x500000;
        m_budget = b < m_used ? m_used : b;
    }

private:
    static size_t Rounded(size_t s) { return (s + 7) & ~size_t(7); }
    HANDLE m_heap = nullptr;
    size_t m_budget;
    size_t m_used = 0;
    size_t m_peak = 0;
};
