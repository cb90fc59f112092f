// What a display backend may know of the window layer's windows, beyond the
// screen's pixels (ce::window::Screen) and the input it feeds
// (ce::window::InjectPointer, InjectKey). A backend never reaches into the
// layer's own state or lock: it reads a copy of a window's shown state and
// asks the layer to run code on a window's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "ce_window.h"

namespace ce::window {

// A top-level window as a backend shows it.
struct WindowView {
    RECT rc{};              // on the screen
    std::u16string title;
    std::u16string cls;     // the class name, lower case
    bool topmost = false;
    HICON icons[2] = {nullptr, nullptr};  // [ICON_SMALL], [ICON_BIG]
    // Counts WM_SETICON for the whole process: a change the backend has
    // not seen yet.
    uint64_t iconChange = 0;
};

// A copy of what window h shows; false when h is not a window of this
// process or is being destroyed.
CE_API bool ViewWindow(HWND h, WindowView* out);
// The top-level window that holds h (h itself for a top-level window);
// null when h is not a window of this process.
CE_API HWND TopLevelWindowOf(HWND h);
// Whether h is an edit box that takes text from outside (not a password box).
CE_API bool IsTextBox(HWND h);
// Runs fn on the thread that owns h, as a message sent to h runs (the
// caller waits, still handling what is sent to its own thread); false when
// h is gone or its thread has ended.
CE_API bool RunOnWindowThread(HWND h, const std::function<void()>& fn);

// Held while the screen's pixels are written (GDI drawing, a surface's
// Flip); a thread that reads them while a UI thread may draw copies them
// under it.
CE_API std::mutex& ScreenMutex();
// A copy of the whole screen (kScreenWidth x kScreenHeight pixels) as it
// stands between two drawing calls.
CE_API void CopyScreen(uint32_t* out);

}  // namespace ce::window
