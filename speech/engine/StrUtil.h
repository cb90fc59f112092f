// Small helpers over Big5 byte strings and UTF-16 strings.
#pragma once

#include <cstddef>

#include "base/ce_types.h"

namespace talk {

int StrNCompare(const char* a, const char* b, size_t n);
int StrPrefixCompare(const char* a, const char* b);
int WStrNCompare(const WCHAR* a, const WCHAR* b, size_t n);
size_t WStrLen(const WCHAR* s);
size_t WStrByteLen(const WCHAR* s);
void WStrCopy(WCHAR* dst, const WCHAR* src);
void WStrChopNewline(WCHAR* s);
// dst holds dstSize units; false (dst empty) when the result does not fit.
bool WStrReplaceExtension(WCHAR* dst, size_t dstSize, const WCHAR* path, const WCHAR* ext);
const WCHAR* WStrSkipBlanks(const WCHAR* s);
void ZeroBytes(void* p, size_t n);
unsigned long GetFileSizeByName(const WCHAR* path);

}  // namespace talk
