/*
 * Compares, measures, copies and edits zero-terminated byte and UTF-16 strings, and asks the host
 * for a file's size. The compares stop at the end of their first argument, so the order of the
 * arguments matters. The functions keep no state between calls.
 */
#include "StrUtil.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "FileIO.h"

namespace talk {

// Equal means that a, cut to n, is a prefix of b: "AB" against "ABC" gives 0, the reverse gives 1.
int StrNCompare(const char* a, const char* b, size_t n) {
    size_t len = std::strlen(a);
    for (size_t i = 0; i < n && i < len; ++i) {
        // Bytes compare as signed, so Big5 lead bytes sort below ASCII.
        signed char x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int StrPrefixCompare(const char* a, const char* b) { return StrNCompare(a, b, std::strlen(a)); }

size_t WStrLen(const WCHAR* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

int WStrNCompare(const WCHAR* a, const WCHAR* b, size_t n) {
    size_t len = WStrLen(a);
    for (size_t i = 0; i < n && i < len; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

size_t WStrByteLen(const WCHAR* s) {
    size_t n = 0;
    // Units above 255 count as two bytes, the rest as one.
    for (; *s; ++s) n += *s > 255 ? 2 : 1;
    return n;
}

// dst needs WStrLen(src) + 1 units; nothing is checked.
void WStrCopy(WCHAR* dst, const WCHAR* src) {
    while ((*dst++ = *src++)) {
    }
}

void WStrChopNewline(WCHAR* s) {
    size_t n = WStrLen(s);
    if (n > 0 && s[n - 1] == u'\n') s[n - 1] = 0;
}

bool WStrReplaceExtension(WCHAR* dst, size_t dstSize, const WCHAR* path, const WCHAR* ext) {
    // Only a dot of the file name counts: one in a folder name is no extension,
    // and a name without a dot keeps its path and gets the extension.
    std::u16string p(path), e(ext);
    size_t slash = p.find_last_of(u"\\/");
    size_t dot = p.rfind(u'.');
    // ext comes without its dot: "a.txt" with "dat" gives "a.dat".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) p += u'.';
    else p.resize(dot + 1);
    p += e;
    if (p.size() + 1 > dstSize) {
        if (dstSize) dst[0] = 0;
        return false;
    }
    std::memcpy(dst, p.c_str(), (p.size() + 1) * sizeof(WCHAR));
    return true;
}

const WCHAR* WStrSkipBlanks(const WCHAR* s) {
    while (*s == u' ') ++s;
    return s;
}

void ZeroBytes(void* p, size_t n) { std::memset(p, 0, n); }

// 0 stands for a missing file as well as for an empty one.
unsigned long GetFileSizeByName(const WCHAR* path) {
    std::string host = HostPathOf(path);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<unsigned long>(st.st_size);
}

}  // namespace talk
