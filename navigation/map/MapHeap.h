// The map's private heap: a byte budget shared by every map block, road block
// and freeway index block, so the map never takes more than its share of
// memory. The budget is counted exactly (sizes rounded to 8 bytes), so
// eviction is the same on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class CMapHeap {
public:
    explicit CMapHeap(size_t budget = 0x500000) : m_budget(budget) {}
    void* Alloc(size_t size) {
        size_t need = Rounded(size);
        if (need > m_budget - m_used) return nullptr;
        void* p = std::malloc(need ? need : 8);
        if (!p) return nullptr;
        m_used += need;
        if (m_used > m_peak) m_peak = m_used;
        return p;
    }
    void Free(void* p, size_t size) {
        if (!p) return;
        std::free(p);
        m_used -= Rounded(size);
    }
    size_t Used() const { return m_used; }
    size_t Peak() const { return m_peak; }
    size_t Budget() const { return m_budget; }
    void SetBudget(size_t b) { m_budget = b < m_used ? m_used : b; }

private:
    static size_t Rounded(size_t s) { return (s + 7) & ~size_t(7); }
    size_t m_budget;
    size_t m_used = 0;
    size_t m_peak = 0;
};
