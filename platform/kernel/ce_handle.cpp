#include "ce_handle.h"

#include <mutex>
#include <unordered_map>

#include "base/ce_clock.h"

namespace ce::kernel {
namespace {

struct Table {
    std::mutex m;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objs;
    uintptr_t next = 0x1000;
};

Table& T() {
    static Table* t = new Table;  // handles may be closed from static destructors
    return *t;
}

}  // namespace

HANDLE NewHandle(std::shared_ptr<Object> obj) {
    Table& t = T();
    std::lock_guard<std::mutex> l(t.m);
    uintptr_t id = t.next;
    t.next += 4;
    t.objs.emplace(id, std::move(obj));
    return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<Object> Lookup(HANDLE h) {
    Table& t = T();
    std::lock_guard<std::mutex> l(t.m);
    auto it = t.objs.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objs.end()) return nullptr;
    return it->second;
}

}  // namespace ce::kernel

using namespace ce::kernel;

extern "C" BOOL CloseHandle(HANDLE h) {
    std::shared_ptr<Object> obj;
    {
        Table& t = T();
        std::lock_guard<std::mutex> l(t.m);
        auto it = t.objs.find(reinterpret_cast<uintptr_t>(h));
        if (it == t.objs.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        obj = std::move(it->second);
        t.objs.erase(it);
        // Another handle to the same object keeps it open.
        for (auto& [k, v] : t.objs)
            if (v == obj) return TRUE;
    }
    obj->Closed();
    return TRUE;
}

extern "C" BOOL DuplicateHandle(HANDLE, HANDLE src, HANDLE, LPHANDLE dst, DWORD, BOOL, DWORD) {
    auto obj = Lookup(src);
    if (!obj || !dst) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *dst = NewHandle(obj);
    return TRUE;
}
