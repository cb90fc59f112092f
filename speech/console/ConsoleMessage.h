// The console's one message buffer and the system's error texts, shared by
// the console and the framework's dialogs.
#pragma once

#include "base/ce_types.h"

namespace talk {

inline constexpr int kMessageChars = 400;  // the buffer holds 399 characters and the terminator

// The global message buffer of the formatted console messages.
WCHAR* ConsoleMessage();
// Formats into the message buffer (cut to what it holds); returns it.
WCHAR* FormatConsoleMessage(const WCHAR* fmt, ...);
// The system text of the thread's last error into the message buffer: as
// "\n<text>" when that fits, else the text's first 198 characters alone.
WCHAR* FormatLastError();

}  // namespace talk
