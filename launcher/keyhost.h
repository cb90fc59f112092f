// The start-up launcher: starts the navigation program from the card, reboots
// the device when that program file is gone, and turns the bytes of the
// infrared remote (COM3) and of the touch and volume controller (COM8) into
// key and pointer input.
#pragma once

#include <cstdint>

#include "windows.h"

namespace keyhost {

// Where injected input goes. The program uses the system's (keybd_event,
// mouse_event, SetCursorPos); tests put their own in its place.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void KeyEvent(BYTE vk, DWORD flags) = 0;  // KEYEVENTF_*
    virtual void MouseEvent(DWORD flags) = 0;         // MOUSEEVENTF_*, no offsets
    virtual void CursorTo(int x, int y) = 0;          // screen pixels
};
InputSink& SystemInput();

// The program: makes the hidden window (start-up runs inside its creation)
// and runs the message loop until WM_QUIT. 16 when the window cannot be made.
int Run(HINSTANCE instance, InputSink& input);

// The device's program path that is started and watched.
extern const WCHAR kNavigationProgram[];

// For tests: the bytes a reader has taken and fully acted on (port 3 or 8),
// and an end to the reader and mouse-button threads (the ports are closed).
uint64_t BytesHandled(int port);
void StopWorkers();

}  // namespace keyhost
