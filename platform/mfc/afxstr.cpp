/*
 * Implements searching, editing, trimming, formatting and raw-buffer access for a UTF-16 string
 * that either owns its text or borrows a static one. Const methods read through S(), which picks
 * the text in force, and hand back new strings. Editing methods go through W(), which first copies
 * a borrowed text into m_own, so the shared text is never written. Assignment and FormatV drop the
 * borrow without that copy, since they replace everything. After writing through GetBuffer, a
 * caller must call ReleaseBuffer to settle the length.
 */
#include "afxstr.h"

#include <algorithm>

CString::CString(const char* s) {
    if (s) m_own = ce::FromBig5(s);
}

CString& CString::operator=(const WCHAR* s) {
    // While m_ref is set, S() ignores m_own, so the borrow has to end or the new text would stay
    // hidden.
    m_ref = nullptr;
    m_own = s ? s : u"";
    return *this;
}

CString CString::Mid(int first, int count) const {
    const std::u16string& m_s = S();
    int len = GetLength();
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first >= len) return CString();
    // first is already below len here, so the subtraction is positive and cannot overflow as first
    // + count could. On 7 characters, Mid(-3, 100) becomes first 0 and count 7.
    if (count > len - first) count = len - first;
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
    const std::u16string& m_s = S();
    int len = GetLength();
    if (count <= 0) return CString();
    // Copying the whole object keeps a borrowed text shared; a substring would allocate.
    if (count >= len) return *this;
    return CString(m_s.substr(static_cast<size_t>(len - count)));
}

CString CString::SpanIncluding(const WCHAR* set) const {
    const std::u16string& m_s = S();
    // wcschr also matches the terminator of set, hence the extra test on m_s[n]: a zero character
    // ends the span. A null set matches nothing and gives an empty string.
    size_t n = 0;
    while (n < m_s.size() && set && wcschr(set, m_s[n]) && m_s[n]) ++n;
    return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const WCHAR* set) const {
    const std::u16string& m_s = S();
    // A null set excludes nothing, so the whole text comes back, and a zero character does not
    // stop the scan.
    size_t n = 0;
    while (n < m_s.size() && !(set && m_s[n] && wcschr(set, m_s[n]))) ++n;
    return CString(m_s.substr(0, n));
}

int CString::Find(WCHAR c, int start) const {
    const std::u16string& m_s = S();
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    size_t p = m_s.find(c, static_cast<size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const WCHAR* sub, int start) const {
    const std::u16string& m_s = S();
    if (!sub) return -1;
    if (start < 0) start = 0;
    // A start equal to the length is allowed, unlike in the overload above: an empty sub is found
    // there.
    if (start > GetLength()) return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(WCHAR c) const {
    const std::u16string& m_s = S();
    size_t p = m_s.rfind(c);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const WCHAR* set) const {
    const std::u16string& m_s = S();
    if (!set) return -1;
    size_t p = m_s.find_first_of(set);
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(WCHAR from, WCHAR to) {
    std::u16string& m_s = W();
    int n = 0;
    for (auto& c : m_s)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(const WCHAR* from, const WCHAR* to) {
    // This runs before the checks, so even a call that replaces nothing ends the borrowing.
    std::u16string& m_s = W();
    // An empty pattern would match at pos for ever without moving it.
    if (!from || !*from) return 0;
    std::u16string f(from), t(to ? to : u"");
    int n = 0;
    size_t pos = 0;
    std::u16string out;
    for (;;) {
        size_t p = m_s.find(f, pos);
        if (p == std::u16string::npos) break;
        out.append(m_s, pos, p - pos);
        out += t;
        // The search goes on behind the match in the old text, so inserted text is never searched:
        // "a-b-c" with "-" to "--" gives "a--b--c" and 2.
        pos = p + f.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::u16string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(WCHAR c) {
    std::u16string& m_s = W();
    size_t before = m_s.size();
    // std::remove moves the kept characters to the front; erase then cuts the leftover tail.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, WCHAR c) {
    std::u16string& m_s = W();
    if (index < 0) index = 0;
    // An index past the end appends.
    if (index > GetLength()) index = GetLength();
    m_s.insert(m_s.begin() + index, c);
    return GetLength();
}

int CString::Insert(int index, const WCHAR* s) {
    std::u16string& m_s = W();
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    if (s) m_s.insert(static_cast<size_t>(index), s);
    return GetLength();
}

int CString::Delete(int index, int count) {
    std::u16string& m_s = W();
    if (index < 0) index = 0;
    // erase throws for a position past the end, hence the index test; a count that is too large
    // just deletes the rest.
    if (count > 0 && index < GetLength()) m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::MakeUpper() {
    std::u16string& m_s = W();
    for (auto& c : m_s) c = towupper(c);
    return *this;
}
CString& CString::MakeLower() {
    std::u16string& m_s = W();
    for (auto& c : m_s) c = towlower(c);
    return *this;
}
CString& CString::MakeReverse() {
    std::u16string& m_s = W();
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

namespace {
bool IsSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
}  // namespace

CString& CString::TrimLeft() {
    std::u16string& m_s = W();
    size_t n = 0;
    while (n < m_s.size() && IsSpace(m_s[n])) ++n;
    m_s.erase(0, n);
    return *this;
}
CString& CString::TrimLeft(WCHAR c) {
    std::u16string& m_s = W();
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == c) ++n;
    m_s.erase(0, n);
    return *this;
}
CString& CString::TrimLeft(const WCHAR* set) {
    std::u16string& m_s = W();
    // As in SpanIncluding, a zero character stops the trim and a null set trims nothing.
    size_t n = 0;
    while (n < m_s.size() && set && m_s[n] && wcschr(set, m_s[n])) ++n;
    m_s.erase(0, n);
    return *this;
}
CString& CString::TrimRight() {
    std::u16string& m_s = W();
    while (!m_s.empty() && IsSpace(m_s.back())) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(WCHAR c) {
    std::u16string& m_s = W();
    while (!m_s.empty() && m_s.back() == c) m_s.pop_back();
    return *this;
}
CString& CString::TrimRight(const WCHAR* set) {
    std::u16string& m_s = W();
    while (!m_s.empty() && set && m_s.back() && wcschr(set, m_s.back())) m_s.pop_back();
    return *this;
}

// start is a cursor that the caller passes back unchanged. Runs of delimiters give no empty
// tokens: "a,,b" split at "," gives "a" with start 2, "b" with start 4, then an empty string with
// start -1.
CString CString::Tokenize(const WCHAR* delims, int& start) const {
    const std::u16string& m_s = S();
    if (start < 0 || start >= GetLength() || !delims) {
        start = -1;
        return CString();
    }
    size_t b = m_s.find_first_not_of(delims, static_cast<size_t>(start));
    if (b == std::u16string::npos) {
        start = -1;
        return CString();
    }
    size_t e = m_s.find_first_of(delims, b);
    if (e == std::u16string::npos) e = m_s.size();
    start = static_cast<int>(e < m_s.size() ? e + 1 : e);
    return CString(m_s.substr(b, e - b));
}

void CString::FormatV(const WCHAR* fmt, va_list ap) {
    m_ref = nullptr;
    // The new text is complete before m_own is replaced, so arguments may point into this string.
    m_own = fmt ? ce::VFormat(fmt, ap) : u"";
}

void CString::Format(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    FormatV(fmt, ap);
    va_end(ap);
}

void CString::AppendFormat(const WCHAR* fmt, ...) {
    std::u16string& m_s = W();
    va_list ap;
    va_start(ap, fmt);
    if (fmt) m_s += ce::VFormat(fmt, ap);
    va_end(ap);
}

WCHAR* CString::GetBuffer(int minLength) {
    std::u16string& m_s = W();
    size_t want = minLength > 0 ? static_cast<size_t>(minLength) : 0;
    // Only grows, and pads with zeros, which GetLength counts until ReleaseBuffer is called.
    if (m_s.size() < want) m_s.resize(want, 0);
    // One more zero so that a caller that fills minLength characters and a
    // terminator stays inside the buffer.
    m_s.reserve(m_s.size() + 1);
    return m_s.data();
}

WCHAR* CString::GetBufferSetLength(int length) {
    std::u16string& m_s = W();
    // Sets the exact size, so a longer text is cut.
    m_s.resize(length > 0 ? static_cast<size_t>(length) : 0, 0);
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    std::u16string& m_s = W();
    // Negative means measure to the first zero: after GetBuffer(8) and writing "abc", the size
    // drops from 8 to 3.
    if (newLength < 0) {
        size_t n = 0;
        while (n < m_s.size() && m_s[n]) ++n;
        m_s.resize(n);
    } else if (static_cast<size_t>(newLength) <= m_s.size()) {
        // A given length can only shorten; a larger one is ignored.
        m_s.resize(static_cast<size_t>(newLength));
    }
}
