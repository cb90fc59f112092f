// Debug output, the device's system debug channel. Goes to the file named by
// CE_DEBUGLOG (appended), else to standard error when CE_DEBUG is set, else
// nowhere. Tests may install a sink to read what was said.
#pragma once

#include <string>

#include "ce_types.h"

extern "C" {
CE_API void OutputDebugStringW(LPCWSTR text);
CE_API void OutputDebugStringA(LPCSTR text);
}
#define OutputDebugString OutputDebugStringW

namespace ce {
// The sink receives each message as UTF-8. Pass nullptr to remove it.
CE_API void SetDebugSink(void (*sink)(const std::string& utf8));
// Printf-style convenience for platform code (narrow, UTF-8).
CE_API void DebugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
}  // namespace ce

#define RETAILMSG(cond, printf_exp) ((void)0)
#define DEBUGMSG(cond, printf_exp) ((void)0)
