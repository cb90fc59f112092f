/*
 * Converts text between UTF-16, UTF-8 and Big5, and supplies the C string and printf functions for
 * 16-bit wide strings. The decode and encode helpers append to a growing string and report whether
 * the input was valid; the two code-page calls turn that report into an error code or flag and
 * copy the text into the caller's buffer, while the ce conversions return the string and drop the
 * report. VFormat builds the whole text first, using FromBig5 for narrow strings, and the swprintf
 * family differs only in how it copies that text out. What outlives a call, the last error and the
 * iconv descriptors, is kept per thread.
 */
#include "ce_text.h"

#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Per thread, so a failure in one thread can't overwrite the code another is about to read. The
// successful paths here don't reset it, so it means something only after a call has reported
// failure.
thread_local DWORD t_lastError = 0;

// One converter per direction and thread: iconv descriptors are not
// thread-safe and opening them is slow.
struct Converter {
    // iconv_open reports failure with the value -1, not null, so the destructor must test for -1
    // before it closes the descriptor.
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    Converter(const char* to, const char* from) { cd = iconv_open(to, from); }
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

iconv_t Big5ToUtf16() {
    // Built on the first call in each thread and closed when that thread ends. The LE in the name
    // fixes the byte order and keeps iconv from writing a byte order mark; DecodeBig5 puts the
    // units together in that same order.
    thread_local Converter c("UTF-16LE", "CP950");
    return c.cd;
}
iconv_t Utf16ToBig5() {
    thread_local Converter c("CP950", "UTF-16LE");
    return c.cd;
}

// Decodes Big5 bytes; each byte sequence that is not valid becomes '?'.
// Returns false when an invalid sequence was met.
bool DecodeBig5(const char* src, size_t n, std::u16string& out) {
    bool clean = true;
    iconv_t cd = Big5ToUtf16();
    // The descriptor is reused between calls, so this puts it back in its initial state; otherwise
    // a shift state left by an earlier string could affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for one two-byte unit per input byte plus a little spare. The size isn't critical, as a
    // full buffer only means another turn of the loop.
    std::vector<char> buf(n * 2 + 8);
    char* in = const_cast<char*>(src);
    size_t inLeft = n;
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        size_t produced = buf.size() - oLeft;
        // iconv may stop early and still have written good output, so what it produced is
        // collected before the result is looked at. That keeps the '?' in its right place after
        // the valid text.
        for (size_t i = 0; i + 1 < produced; i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[i]) |
                                                (static_cast<unsigned char>(buf[i + 1]) << 8)));
        if (r == static_cast<size_t>(-1)) {
            // Only the output buffer was full. It has been emptied above and iconv has moved in
            // and inLeft forward, so the loop simply resumes.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated lead byte): replace one byte.
            clean = false;
            out.push_back(u'?');
            // Stepping over one byte gives the next byte a chance to start a character of its own.
            // An 'A' followed by a lone lead byte at the end of the input gives "A?", and the loop
            // ends with inLeft at 0.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return clean;
}

// The reverse of DecodeBig5, with the same drain, retry and replace loop. A character that Big5
// lacks becomes '?' and makes the result false, but conversion goes on to the end of the input.
bool EncodeBig5(const char16_t* src, size_t n, std::string& out) {
    bool clean = true;
    iconv_t cd = Utf16ToBig5();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> bytes(n * 2);
    // Units are split into bytes by hand, low byte first, to match the UTF-16LE converter whatever
    // the host's byte order.
    for (size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<char>(src[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(src[i] >> 8);
    }
    std::vector<char> buf(n * 4 + 8);
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), buf.size() - oLeft);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            clean = false;
            out.push_back('?');
            // The input is counted in bytes here, so one UTF-16 unit is two. Skipping a single
            // byte would put every later unit out of step.
            size_t skip = inLeft >= 2 ? 2 : inLeft;
            // A surrogate pair stands for one character.
            if (inLeft >= 4) {
                // The unit is put together again from its bytes. U+1F600 is stored as 3D D8 00 DE,
                // which reads as D83D, so four bytes are skipped and one '?' is written instead of
                // two.
                char16_t u = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                                   (static_cast<unsigned char>(in[1]) << 8));
                if (u >= 0xD800 && u < 0xDC00) skip = 4;
            }
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return clean;
}

// Picks the length from the size of the code point, then writes six bits per continuation byte,
// highest first. U+4E2D takes the three-byte branch and gives E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Unlike DecodeBig5, marks malformed input with U+FFFD, not '?'. The lead byte decides the length
// and supplies the top bits; each continuation byte then adds six more.
bool DecodeUtf8(const char* s, size_t n, std::u16string& out) {
    bool clean = true;
    size_t i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            out.push_back(0xFFFD);
            clean = false;
            ++i;
            continue;
        }
        // The sequence would run past the end of the input. One U+FFFD stands for all that is
        // left, and the loop stops before any byte beyond n is read.
        if (i + len > n) {
            out.push_back(0xFFFD);
            clean = false;
            break;
        }
        bool bad = false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) bad = true;
            c = (c << 6) | (cb & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            clean = false;
            // Only the lead byte is dropped, so an ordinary character behind it survives: C3 41
            // gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Beyond 16 bits a character needs a surrogate pair. For U+1F600 the remainder is
            // F600; its top ten bits, 3D, give D83D and its low ten bits, 200, give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return clean;
}

std::string EncodeUtf8(const char16_t* s, size_t n) {
    std::string out;
    // Three bytes per unit is the upper limit: a single unit needs at most three, and a surrogate
    // pair needs four for two units.
    out.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        // The i + 1 < n test comes before the reads of s[i + 1], as the input is a counted range
        // and needn't end in a zero.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// The device's ANSI and OEM pages both mean Big5 here. The two conversion calls below reject a
// page that is neither one of these nor CP_UTF8.
bool IsBig5Page(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_BIG5; }

}  // namespace

extern "C" DWORD GetLastError() { return t_lastError; }
extern "C" void SetLastError(DWORD code) { t_lastError = code; }

// Converts everything into a temporary string, then copies it. An empty input with cbSrc 0 also
// returns 0, but leaves the last error alone, so 0 by itself doesn't prove a failure.
extern "C" int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst,
                                   int cchDst) {
    if (!src || cchDst < 0 || (cchDst > 0 && !dst) || (!IsBig5Page(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count takes in the terminator, so it is converted and counted too: "AB" with -1
    // returns 3. With an explicit count, no zero is added to the output.
    size_t n = cbSrc < 0 ? std::strlen(src) + 1 : static_cast<size_t>(cbSrc);
    std::u16string out;
    bool clean = codePage == CP_UTF8 ? DecodeUtf8(src, n, out) : DecodeBig5(src, n, out);
    if (!clean && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(1113);  // ERROR_NO_UNICODE_TRANSLATION
        return 0;
    }
    // The size query comes after the full conversion and the validity check, so with
    // MB_ERR_INVALID_CHARS bad input fails here as well.
    if (cchDst == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchDst)) {
        // The caller gets as much as fits, without a terminator, though the return value is 0.
        std::memcpy(dst, out.data(), static_cast<size_t>(cchDst) * sizeof(WCHAR));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

// The flags and the default character are unnamed and have no effect; the replacement is the '?'
// that EncodeBig5 writes.
extern "C" int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                                   LPCSTR, LPBOOL usedDefault) {
    if (!src || cbDst < 0 || (cbDst > 0 && !dst) || (!IsBig5Page(codePage) && codePage != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = cchSrc < 0 ? wcslen(src) + 1 : static_cast<size_t>(cchSrc);
    std::string out;
    bool clean = true;
    if (codePage == CP_UTF8)
        out = EncodeUtf8(src, n);
    else
        clean = EncodeBig5(src, n, out);
    // Set before the size checks, so a size query or a too small buffer reports it as well. For
    // UTF-8 it is FALSE, since clean keeps its starting value.
    if (usedDefault) *usedDefault = clean ? FALSE : TRUE;
    if (cbDst == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbDst)) {
        std::memcpy(dst, out.data(), static_cast<size_t>(cbDst));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

size_t wcslen(const WCHAR* s) {
    const WCHAR* p = s;
    while (*p) ++p;
    return static_cast<size_t>(p - s);
}
// The limit is tested before the read, so s[max] is never touched and the text needn't be
// terminated. VFormat relies on this for %.*s.
size_t wcsnlen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
    WCHAR* d = dst;
    // The assignment's own value ends the loop, so the terminator is copied before it stops. dst
    // needs room for wcslen(src) + 1 units.
    while ((*d++ = *src++)) {
    }
    return dst;
}
// Fills exactly n units. "AB" with n 4 gives A, B, 0, 0, but "ABC" with n 3 leaves no terminator,
// and the caller must add one.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}
WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
    wcscpy(dst + wcslen(dst), src);
    return dst;
}
// Unlike wcsncpy, this terminates in every case, so behind the existing text dst needs room for up
// to n + 1 units.
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n) {
    WCHAR* d = dst + wcslen(dst);
    size_t i = 0;
    for (; i < n && src[i]; ++i) d[i] = src[i];
    d[i] = 0;
    return dst;
}
int wcscmp(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) ++a, ++b;
    // The two comparisons give -1, 0 or 1 without subtracting the units. A shorter string sorts
    // before a longer one that starts with it, as its terminator is the smaller unit.
    return (*a > *b) - (*a < *b);
}
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return (a[i] > b[i]) - (a[i] < b[i]);
        // Both strings ended together, so stop; what lies behind the terminators must not be
        // compared.
        if (!a[i]) return 0;
    }
    return 0;
}
// Changes only ASCII and full-width Latin letters, whose cases both lie 32 apart; U+FF41 becomes
// U+FF21. Accented letters come back unchanged, as no locale is used.
WCHAR towupper(WCHAR c) {
    if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 32);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 32);  // full-width letters
    return c;
}
WCHAR towlower(WCHAR c) {
    if (c >= u'A' && c <= u'Z') return static_cast<WCHAR>(c + 32);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 32);
    return c;
}
// Folding to lower case also decides the order of the signs between 'Z' and 'a': '_' (5F) sorts
// before "A", which is compared as 61.
int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        WCHAR x = towlower(*a), y = towlower(*b);
        // When the units are equal, x is zero only at the end of both strings, and the expression
        // then gives 0.
        if (x != y || !x) return (x > y) - (x < y);
    }
}
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR x = towlower(a[i]), y = towlower(b[i]);
        if (x != y || !x) return (x > y) - (x < y);
    }
    return 0;
}
const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // The match is tested before the end, so searching for 0 returns the terminator and not
        // null. wcsrchr keeps the same order.
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}
// The cast to const picks the other overload; without it this function would call itself for ever.
// Removing const again is fine because the caller passed a writable string.
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* last = nullptr;
    for (;; ++s) {
        if (*s == c) last = s;
        if (!*s) return last;
    }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* sub) {
    size_t n = wcslen(sub);
    if (!n) return s;
    // wcsncmp stops at the first difference, and the terminator of s counts as one, so a long sub
    // near the end doesn't read beyond s.
    for (; *s; ++s)
        if (wcsncmp(s, sub, n) == 0) return s;
    return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* sub) {
    return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), sub));
}

namespace {
// Numbers are parsed over the ASCII subset; anything else ends the number.
std::string AsciiPrefix(const WCHAR* s, size_t* consumedOut) {
    // One byte is stored per UTF-16 unit, so an offset in this copy is the same offset in s. The
    // wcsto functions need that to set their end pointer.
    std::string a;
    size_t i = 0;
    while (s[i] && s[i] < 0x80) a.push_back(static_cast<char>(s[i++]));
    if (consumedOut) *consumedOut = i;
    return a;
}
}  // namespace

long wcstol(const WCHAR* s, WCHAR** end, int base) {
    std::string a = AsciiPrefix(s, nullptr);
    char* e = nullptr;
    long v = std::strtol(a.c_str(), &e, base);
    // Carries strtol's stopping point over to the wide text. For "12px" in base 10, e is 2 bytes
    // into the copy, so end becomes s + 2; with no number at all, end is s.
    if (end) *end = const_cast<WCHAR*>(s + (e - a.c_str()));
    return v;
}
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
    std::string a = AsciiPrefix(s, nullptr);
    char* e = nullptr;
    unsigned long v = std::strtoul(a.c_str(), &e, base);
    if (end) *end = const_cast<WCHAR*>(s + (e - a.c_str()));
    return v;
}
double wcstod(const WCHAR* s, WCHAR** end) {
    std::string a = AsciiPrefix(s, nullptr);
    char* e = nullptr;
    double v = std::strtod(a.c_str(), &e);
    if (end) *end = const_cast<WCHAR*>(s + (e - a.c_str()));
    return v;
}
int _wtoi(const WCHAR* s) { return static_cast<int>(wcstol(s, nullptr, 10)); }
long _wtol(const WCHAR* s) { return wcstol(s, nullptr, 10); }
double _wtof(const WCHAR* s) { return wcstod(s, nullptr); }
// Changes the text in place, so s must be writable; a string literal won't do.
WCHAR* _wcsupr(WCHAR* s) {
    for (WCHAR* p = s; *p; ++p) *p = towupper(*p);
    return s;
}
WCHAR* _wcslwr(WCHAR* s) {
    for (WCHAR* p = s; *p; ++p) *p = towlower(*p);
    return s;
}

namespace ce {

// Copies plain text, and for each % parses flags, width, precision and size in that order. Numbers
// go to snprintf through a rebuilt narrow format; characters and strings are handled here, because
// their width rules and 16-bit text differ from the host's.
std::u16string VFormat(const WCHAR* fmt, va_list apIn) {
    std::u16string out;
    va_list ap;
    // Works on a copy, so reading arguments here doesn't move the caller's list. The va_end at the
    // bottom belongs to this copy.
    va_copy(ap, apIn);
    char spec[64];
    char num[512];
    for (const WCHAR* p = fmt; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        // Remembers the '%' so that an unfinished or unknown specification can be copied to the
        // output as it was written.
        const WCHAR* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            continue;
        }
        // flags, width, precision
        std::string flags;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') flags.push_back(static_cast<char>(*p++));
        // -1 means not given. Zero can't serve for that, because "%.0f" and "%.0s" ask for a
        // precision of 0.
        int width = -1, prec = -1;
        if (*p == u'*') {
            width = va_arg(ap, int);
            // A negative width argument means left alignment: -5 for "%*d" is treated like "%-5d".
            if (width < 0) {
                flags.push_back('-');
                width = -width;
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            width = 0;
            while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A point without digits counts as precision 0.
            prec = 0;
            if (*p == u'*') {
                prec = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') prec = prec * 10 + (*p++ - u'0');
            }
        }
        int size = 0;  // 0 int, 1 short, 2 long (32-bit on the device), 3 64-bit
        bool narrowFlag = false, wideFlag = false;
        for (;;) {
            if (*p == u'h') {
                // h and l each record two things, because their meaning depends on the conversion
                // that follows: a size for integers, narrow or wide for text.
                size = 1;
                narrowFlag = true;
                ++p;
            } else if (*p == u'l') {
                if (p[1] == u'l') {
                    size = 3;
                    p += 2;
                } else {
                    size = 2;
                    wideFlag = true;
                    ++p;
                }
            } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
                size = 3;
                p += 3;
            } else if (*p == u'z' || *p == u't' || *p == u'j') {
                size = 3;
                ++p;
            } else {
                break;
            }
        }
        WCHAR conv = *p;
        // The format ended inside a specification. Breaking out here matters, as the loop's ++p
        // would otherwise step over the terminator.
        if (!conv) {
            out.append(start, p);
            break;
        }
        std::string w = width >= 0 ? std::to_string(width) : "";
        std::string pr = prec >= 0 ? "." + std::to_string(prec) : "";
        // Used for characters and strings only; snprintf pads the numbers. Width counts UTF-16
        // units: "ab" in width 5 gets three spaces in front, or behind with '-'. Longer text is
        // never cut.
        auto pad = [&](std::u16string body) {
            if (width > 0 && body.size() < static_cast<size_t>(width)) {
                std::u16string fill(static_cast<size_t>(width) - body.size(), u' ');
                if (flags.find('-') != std::string::npos)
                    body += fill;
                else
                    body = fill + body;
            }
            out += body;
        };
        switch (conv) {
            case u'd':
            case u'i': {
                // Sizes 0 and 2 both read an int, because the device's long has 32 bits. Reading
                // the host's long could take the wrong amount from the argument list.
                long long v = size == 3 ? va_arg(ap, long long) : static_cast<long long>(va_arg(ap, int));
                // Short arguments arrive promoted to int, so %hd narrows them again: 70000 prints
                // as 4464.
                if (size == 1) v = static_cast<short>(v);
                // Values were widened to long long, so a single ll fits every size: "%-6.3d"
                // becomes "%-6.3lld".
                std::snprintf(spec, sizeof spec, "%%%s%s%slld", flags.c_str(), w.c_str(), pr.c_str());
                std::snprintf(num, sizeof num, spec, v);
                for (char* c = num; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
                break;
            }
            case u'u':
            case u'x':
            case u'X':
            case u'o': {
                unsigned long long v = size == 3 ? va_arg(ap, unsigned long long)
                                                 : static_cast<unsigned long long>(va_arg(ap, unsigned int));
                // Drops the sign bits that promotion added: a short of -1 prints as ffff with %hx.
                if (size == 1) v = static_cast<unsigned short>(v);
                std::snprintf(spec, sizeof spec, "%%%s%s%sll%c", flags.c_str(), w.c_str(), pr.c_str(),
                              static_cast<char>(conv));
                std::snprintf(num, sizeof num, spec, v);
                for (char* c = num; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
                break;
            }
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G': {
                double v = va_arg(ap, double);
                std::snprintf(spec, sizeof spec, "%%%s%s%s%c", flags.c_str(), w.c_str(), pr.c_str(),
                              static_cast<char>(conv));
                std::snprintf(num, sizeof num, spec, v);
                for (char* c = num; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
                break;
            }
            case u'p': {
                void* v = va_arg(ap, void*);
                std::snprintf(num, sizeof num, "%p", v);
                for (char* c = num; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
                break;
            }
            case u'c':
            case u'C': {
                int v = va_arg(ap, int);
                // Capital C is narrow unless l precedes it, small c is wide unless h does. %s and
                // %S below follow the same rule.
                bool narrow = (conv == u'C' && !wideFlag) || (conv == u'c' && narrowFlag);
                std::u16string body;
                if (narrow)
                    body.push_back(static_cast<unsigned char>(v));
                else
                    body.push_back(static_cast<WCHAR>(v));
                pad(body);
                break;
            }
            case u's':
            case u'S': {
                bool narrow = (conv == u'S' && !wideFlag) || (conv == u's' && narrowFlag);
                std::u16string body;
                if (narrow) {
                    const char* s = va_arg(ap, const char*);
                    if (!s) s = "(null)";
                    size_t n = std::strlen(s);
                    // For narrow text the precision counts Big5 bytes, before decoding; in the
                    // wide branch it counts UTF-16 units. Either way it also shortens the "(null)"
                    // text.
                    if (prec >= 0 && static_cast<size_t>(prec) < n) n = static_cast<size_t>(prec);
                    body = FromBig5(std::string_view(s, n));
                } else {
                    const WCHAR* s = va_arg(ap, const WCHAR*);
                    if (!s) s = u"(null)";
                    size_t n = prec >= 0 ? wcsnlen(s, static_cast<size_t>(prec)) : wcslen(s);
                    body.assign(s, n);
                }
                pad(body);
                break;
            }
            default:
                // An unknown conversion is printed as written and takes no value argument, though
                // a '*' before it has already taken its own.
                out.append(start, p + 1);
                break;
        }
    }
    va_end(ap);
    return out;
}

std::u16string Format(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = VFormat(fmt, ap);
    va_end(ap);
    return s;
}

std::string ToUtf8(std::u16string_view s) { return EncodeUtf8(s.data(), s.size()); }
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    DecodeUtf8(s.data(), s.size(), out);
    return out;
}
std::u16string FromBig5(std::string_view s) {
    std::u16string out;
    DecodeBig5(s.data(), s.size(), out);
    return out;
}
std::string ToBig5(std::u16string_view s) {
    std::string out;
    EncodeBig5(s.data(), s.size(), out);
    return out;
}

}  // namespace ce

// Terminates whenever count isn't zero. With count 4, "ABC" returns 3, while "ABCD" stores "ABC"
// and returns -1.
int vswprintf(WCHAR* dst, size_t count, const WCHAR* fmt, va_list ap) {
    std::u16string s = ce::VFormat(fmt, ap);
    // Must come before the next line, where count - 1 would wrap round to a huge size.
    if (count == 0) return -1;
    size_t n = s.size() < count ? s.size() : count - 1;
    std::memcpy(dst, s.data(), n * sizeof(WCHAR));
    dst[n] = 0;
    return s.size() < count ? static_cast<int>(n) : -1;
}

// Unbounded, as on the device: the caller owns the buffer size.
int swprintf(WCHAR* dst, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = ce::VFormat(fmt, ap);
    va_end(ap);
    // The text is complete before dst is written, so dst may also be one of the arguments, as in
    // appending to itself with "%s".
    std::memcpy(dst, s.data(), s.size() * sizeof(WCHAR));
    dst[s.size()] = 0;
    return static_cast<int>(s.size());
}
int wsprintf(WCHAR* dst, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = ce::VFormat(fmt, ap);
    va_end(ap);
    std::memcpy(dst, s.data(), s.size() * sizeof(WCHAR));
    dst[s.size()] = 0;
    return static_cast<int>(s.size());
}
// With count 4, "ABC" is terminated and returns 3, "ABCD" fills the buffer without a terminator
// and returns 4, and "ABCDE" stores four units and returns -1.
int _snwprintf(WCHAR* dst, size_t count, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = ce::VFormat(fmt, ap);
    va_end(ap);
    // Like the device: no terminator when the text fills the buffer, -1 when cut.
    size_t n = s.size() < count ? s.size() : count;
    std::memcpy(dst, s.data(), n * sizeof(WCHAR));
    if (n < count) dst[n] = 0;
    return s.size() <= count ? static_cast<int>(s.size()) : -1;
}
