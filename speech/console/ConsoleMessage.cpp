/*
 * Builds message texts in one static buffer: both formatters overwrite it and return its address,
 * so a caller uses or copies the text before the next call.
 */
#include "ConsoleMessage.h"

#include <algorithm>
#include <cstdarg>

#include "base/ce_text.h"
#include "kernel/ce_system.h"

namespace talk {

WCHAR* ConsoleMessage() {
    static WCHAR buffer[kMessageChars];
    return buffer;
}

WCHAR* FormatConsoleMessage(const WCHAR* fmt, ...) {
    WCHAR* buf = ConsoleMessage();
    va_list ap;
    va_start(ap, fmt);
    // The text is built apart from the buffer first, so an argument may itself point into the
    // buffer.
    std::u16string s = ce::VFormat(fmt, ap);
    va_end(ap);
    size_t n = std::min<size_t>(s.size(), kMessageChars - 1);
    std::copy_n(s.data(), n, buf);
    buf[n] = 0;
    return buf;
}

WCHAR* FormatLastError() {
    WCHAR* buf = ConsoleMessage();
    buf[0] = 0;
    LPWSTR text = nullptr;
    DWORD n = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                            nullptr, GetLastError(), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (!n || !text) return buf;
    // The console breaks lines at LF; the table's CR LF ending shows nothing.
    while (n > 0 && (text[n - 1] == u'\n' || text[n - 1] == u'\r')) text[--n] = 0;
    // The line feed and the terminator need two places more: 398 characters just fit, 399 take the
    // cut below.
    if (n + 1 < kMessageChars) {
        buf[0] = u'\n';
        std::copy_n(text, n + 1, buf + 1);
    } else {
        std::copy_n(text, 198, buf);
        buf[198] = 0;
    }
    LocalFree(text);
    return buf;
}

}  // namespace talk
