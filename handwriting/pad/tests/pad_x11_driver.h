// Driving the pad program on the tests' X server as a user does: waiting
// until it is up in front, tapping and keying through X.
#pragma once

#include <functional>

#include "wait_for.h"
#include "windows.h"
#include "x_screen.h"

namespace padx11 {

// Starting the pad takes longer than the X requests the other helpers wait for.
constexpr int kPatience = 8000;

inline bool WaitFor(const std::function<bool()>& cond) { return ce::testing::WaitFor(cond, kPatience); }

// The window is the foreground program's active window, with a focus.
inline bool ActiveIs(HWND h) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    return GetForegroundInfo(&gi) && gi.hwndActive == h && gi.hwndFocus;
}

// The pad as a user meets it: in front, and up on the X screen. The pad is
// in front from the moment its frame shows, which is at no size at all; it
// goes full screen a moment later, and until then a tap lands on whatever
// is below.
inline HWND WaitForPad() {
    HWND pad = nullptr;
    auto up = [&] {
        return (pad = FindWindow(nullptr, u"Scrivel")) != nullptr && ActiveIs(pad) &&
               ce::testing::FindXTopLevel("Scrivel").ShownAt(0, 0, 480, 234);
    };
    return WaitFor(up) ? pad : nullptr;
}

inline DWORD Absolute(int v, int size) { return static_cast<DWORD>((v * 65536 + size - 1) / size); }

inline void TapAt(int x, int y) {
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Absolute(x, 480), Absolute(y, 234), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

inline void Key(BYTE vk) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

// The pad's "-" key.
inline void TapDash() { TapAt(245 + 2 * 42 + 21, 138 + 21); }

}  // namespace padx11
