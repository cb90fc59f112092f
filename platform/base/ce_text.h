// UTF-16 text helpers and code-page conversion.
//
// The device's C library works on 16-bit wide strings; here wchar_t is 32
// bits, so the wide string functions the programs call are given again as
// overloads on char16_t. They behave as the device's do (no locale).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "ce_types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define CP_BIG5 950
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

extern "C" {
// Code page 950 (Big5 with the usual extensions, as the device's table) and
// UTF-8. CP_ACP is 950, the device's ANSI code page. Semantics as on the
// device: cbMultiByte/cchWideChar -1 means "zero-terminated, count it";
// a zero output size returns the size needed; bytes that are not valid in the
// code page become U+003F (or fail with MB_ERR_INVALID_CHARS).
CE_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst,
                               int cchDst);
CE_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst,
                               int cbDst, LPCSTR defaultChar, LPBOOL usedDefault);
}

// Wide C string functions on char16_t.
CE_API size_t wcslen(const WCHAR* s);
CE_API size_t wcsnlen(const WCHAR* s, size_t max);
CE_API WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
CE_API WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);
CE_API WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
CE_API WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n);
CE_API int wcscmp(const WCHAR* a, const WCHAR* b);
CE_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
CE_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
CE_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
CE_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
CE_API WCHAR* wcschr(WCHAR* s, WCHAR c);
CE_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
CE_API WCHAR* wcsrchr(WCHAR* s, WCHAR c);
CE_API const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub);
CE_API WCHAR* wcsstr(WCHAR* s, const WCHAR* sub);
CE_API long wcstol(const WCHAR* s, WCHAR** end, int base);
CE_API unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
CE_API double wcstod(const WCHAR* s, WCHAR** end);
CE_API int _wtoi(const WCHAR* s);
CE_API long _wtol(const WCHAR* s);
CE_API double _wtof(const WCHAR* s);
CE_API WCHAR towupper(WCHAR c);
CE_API WCHAR towlower(WCHAR c);
CE_API WCHAR* _wcsupr(WCHAR* s);
CE_API WCHAR* _wcslwr(WCHAR* s);
// printf-style formatting into UTF-16, with the device's conventions: in a
// wide format %s and %c take wide arguments, %S and %C narrow ones (bytes
// taken as code page 950). Supports flags, width, precision, h/l/ll/I64
// sizes and d i u x X o c s S f F e E g G p %.
CE_API int swprintf(WCHAR* dst, const WCHAR* fmt, ...);
CE_API int _snwprintf(WCHAR* dst, size_t count, const WCHAR* fmt, ...);
CE_API int wsprintf(WCHAR* dst, const WCHAR* fmt, ...);
CE_API int vswprintf(WCHAR* dst, size_t count, const WCHAR* fmt, va_list ap);

#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _ttoi _wtoi
#define _ttol _wtol
#define _tcstol wcstol
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define lstrlen wcslen
#define lstrcpy wcscpy
#define lstrcmp wcscmp
#define lstrcmpi _wcsicmp

namespace ce {

// Formatting with the rules of swprintf, into a growing string.
CE_API std::u16string VFormat(const WCHAR* fmt, va_list ap);
CE_API std::u16string Format(const WCHAR* fmt, ...);

// Conversions that host-side code (paths, logs) needs.
CE_API std::string ToUtf8(std::u16string_view s);
CE_API std::u16string FromUtf8(std::string_view s);
// Big5 (code page 950) <-> UTF-16; invalid bytes become '?'.
CE_API std::u16string FromBig5(std::string_view s);
CE_API std::string ToBig5(std::u16string_view s);

}  // namespace ce
