// The x11 display backend (chosen when DISPLAY is set, or CE_DISPLAY=x11).
#pragma once

#include "../../base/ce_types.h"

namespace ce::x11 {

// A window of another program on the display: bit 63 of its handle is set
// (a handle of this process never has it).
inline bool IsForeign(HWND h) { return (reinterpret_cast<uintptr_t>(h) >> 63) != 0; }

// Waits until the backend has shown every change made so far (windows,
// titles, pixels) on the X server; false after ms without that, or when
// the x11 backend is not the one in use.
CE_API bool Flush(unsigned ms = 3000);

}  // namespace ce::x11
