// Kernel objects behind HANDLE values. A handle is a number in a table, not
// a pointer: a closed or forged handle is refused instead of followed, and an
// object lives as long as any handle or running code still holds it.
#pragma once

#include <memory>

#include "base/ce_types.h"

namespace ce::kernel {

class Object {
public:
    virtual ~Object() = default;
    // Waitable objects answer under ce::clock::WaitMutex().
    virtual bool Waitable() const { return false; }
    virtual bool Signalled() const { return false; }
    // Called under WaitMutex when a wait is satisfied by this object
    // (an auto-reset event resets, a mutex becomes owned).
    virtual void Acquire() {}
    // Called when the last handle goes.
    virtual void Closed() {}
};

CE_API HANDLE NewHandle(std::shared_ptr<Object> obj);
CE_API std::shared_ptr<Object> Lookup(HANDLE h);
template <class T>
std::shared_ptr<T> LookupAs(HANDLE h) {
    return std::dynamic_pointer_cast<T>(Lookup(h));
}

}  // namespace ce::kernel

extern "C" {
CE_API BOOL CloseHandle(HANDLE h);
CE_API BOOL DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, LPHANDLE dst, DWORD access,
                            BOOL inherit, DWORD options);
}
