// Private heaps with a byte budget. The map store relies on a heap that
// refuses allocations beyond its maximum, so that it evicts old blocks
// instead of growing; the budget counts the bytes asked for, each rounded up
// to 8, so the same requests fail at the same point on every machine.
#include <sys/sysinfo.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "base/ce_debug.h"
#include "ce_handle.h"
#include "ce_system.h"

namespace {

class Heap : public ce::kernel::Object {
public:
    explicit Heap(size_t max) : max_(max) {}
    ~Heap() override {
        for (auto& [p, n] : blocks_) free(p);
    }
    static size_t Cost(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

    void* Alloc(size_t n, bool zero) {
        std::lock_guard<std::mutex> l(m_);
        if (max_ && (Cost(n) > max_ || used_ > max_ - Cost(n))) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        void* p = zero ? calloc(1, n ? n : 1) : malloc(n ? n : 1);
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        blocks_[p] = n;
        used_ += Cost(n);
        return p;
    }
    bool Free(void* p) {
        std::lock_guard<std::mutex> l(m_);
        auto it = blocks_.find(p);
        if (it == blocks_.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        used_ -= Cost(it->second);
        free(p);
        blocks_.erase(it);
        return true;
    }
    void* ReAlloc(void* p, size_t n, bool zero, bool inPlace) {
        std::lock_guard<std::mutex> l(m_);
        auto it = blocks_.find(p);
        if (it == blocks_.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        size_t old = it->second;
        size_t rest = used_ - Cost(old);
        if (max_ && (Cost(n) > max_ || rest > max_ - Cost(n))) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (inPlace && n > old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        void* q = inPlace ? p : realloc(p, n ? n : 1);
        if (!q) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        blocks_.erase(it);
        if (zero && n > old) memset(static_cast<char*>(q) + old, 0, n - old);
        blocks_[q] = n;
        used_ = rest + Cost(n);
        return q;
    }
    bool Size(const void* p, size_t& n) {
        std::lock_guard<std::mutex> l(m_);
        auto it = blocks_.find(const_cast<void*>(p));
        if (it == blocks_.end()) return false;
        n = it->second;
        return true;
    }

private:
    std::mutex m_;
    size_t max_;
    size_t used_ = 0;
    std::unordered_map<void*, size_t> blocks_;
};

std::shared_ptr<Heap> H(HANDLE h) {
    auto p = ce::kernel::LookupAs<Heap>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

HANDLE ProcessHeap() {
    static HANDLE h = ce::kernel::NewHandle(std::make_shared<Heap>(0));
    return h;
}

}  // namespace

extern "C" HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximum) {
    return ce::kernel::NewHandle(std::make_shared<Heap>(maximum));
}

extern "C" BOOL HeapDestroy(HANDLE heap) {
    if (heap == ProcessHeap() || !H(heap)) return FALSE;
    return CloseHandle(heap);
}

extern "C" LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    auto h = H(heap);
    return h ? h->Alloc(bytes, (flags & HEAP_ZERO_MEMORY) != 0) : nullptr;
}

extern "C" LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    auto h = H(heap);
    return h ? h->ReAlloc(mem, bytes, (flags & HEAP_ZERO_MEMORY) != 0, (flags & HEAP_REALLOC_IN_PLACE_ONLY) != 0)
             : nullptr;
}

extern "C" BOOL HeapFree(HANDLE heap, DWORD, LPVOID mem) {
    if (!mem) return TRUE;
    auto h = H(heap);
    return h && h->Free(mem) ? TRUE : FALSE;
}

extern "C" SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID mem) {
    auto h = H(heap);
    size_t n = 0;
    if (!h || !h->Size(mem, n)) return static_cast<SIZE_T>(-1);
    return n;
}

extern "C" HANDLE GetProcessHeap() { return ProcessHeap(); }

extern "C" HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return HeapAlloc(ProcessHeap(), (flags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, bytes);
}

extern "C" HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
    // A fixed block moves only when the caller allows it.
    DWORD f = (flags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0;
    if (!(flags & LMEM_MOVEABLE)) f |= HEAP_REALLOC_IN_PLACE_ONLY;
    return HeapReAlloc(ProcessHeap(), f, mem, bytes);
}

extern "C" HLOCAL LocalFree(HLOCAL mem) {
    if (!mem) return nullptr;
    return HeapFree(ProcessHeap(), 0, mem) ? nullptr : mem;
}

extern "C" SIZE_T LocalSize(HLOCAL mem) {
    SIZE_T n = HeapSize(ProcessHeap(), 0, mem);
    return n == static_cast<SIZE_T>(-1) ? 0 : n;
}

extern "C" void GlobalMemoryStatus(LPMEMORYSTATUS s) {
    if (!s) return;
    struct sysinfo si {};
    sysinfo(&si);
    auto clamp = [](unsigned long long v) -> DWORD { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); };
    unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
    unsigned long long total = si.totalram * unit, avail = (si.freeram + si.bufferram) * unit;
    s->dwLength = sizeof *s;
    s->dwMemoryLoad = total ? static_cast<DWORD>(100 - avail * 100 / total) : 0;
    s->dwTotalPhys = clamp(total);
    s->dwAvailPhys = clamp(avail);
    s->dwTotalPageFile = clamp(si.totalswap * unit);
    s->dwAvailPageFile = clamp(si.freeswap * unit);
    // The device gives each process a 32 MB slot.
    s->dwTotalVirtual = 32u << 20;
    s->dwAvailVirtual = 32u << 20;
}
