#include "PtrArray.h"

#include "kernel/ce_kernel.h"
#include "window/ce_window.h"

namespace talk {

void ArrayOutOfMemory() {
    MessageBox(nullptr, u" Out Of Memory ", u"Meory Error !!!", MB_OK);
    PostQuitMessage(0);
}

void* HeapAllocZero(size_t bytes) { return LocalAlloc(LPTR, bytes ? bytes : 1); }

void* HeapResize(void* block, size_t bytes) {
    return LocalReAlloc(static_cast<HLOCAL>(block), bytes ? bytes : 1, LMEM_MOVEABLE | LMEM_ZEROINIT);
}

void HeapFree(void* block) { LocalFree(static_cast<HLOCAL>(block)); }

}  // namespace talk
