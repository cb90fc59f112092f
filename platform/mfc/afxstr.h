// CString: the class library's UTF-16 string, with value semantics.
#pragma once

#include <cstdarg>
#include <string>

#include "../base/ce_text.h"

class CE_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const WCHAR* s) : m_s(s ? s : u"") {}
    CString(const WCHAR* s, int n) : m_s(s ? std::u16string(s, n > 0 ? static_cast<size_t>(n) : 0) : u"") {}
    // Narrow text is taken as code page 950, as the device's ANSI page.
    CString(const char* s);
    CString(WCHAR ch, int repeat = 1) : m_s(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
    CString(const std::u16string& s) : m_s(s) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const WCHAR* s) {
        m_s = s ? s : u"";
        return *this;
    }
    CString& operator=(WCHAR ch) {
        m_s.assign(1, ch);
        return *this;
    }
    CString& operator=(const char* s) { return *this = CString(s); }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    WCHAR GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[static_cast<size_t>(i)] : 0; }
    void SetAt(int i, WCHAR c) {
        if (i >= 0 && i < GetLength()) m_s[static_cast<size_t>(i)] = c;
    }
    WCHAR operator[](int i) const { return GetAt(i); }
    operator const WCHAR*() const { return m_s.c_str(); }
    const WCHAR* GetString() const { return m_s.c_str(); }
    const std::u16string& str() const { return m_s; }

    CString& operator+=(const CString& s) {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(const WCHAR* s) {
        if (s) m_s += s;
        return *this;
    }
    CString& operator+=(WCHAR c) {
        m_s.push_back(c);
        return *this;
    }
    void Append(const WCHAR* s) { *this += s; }
    void AppendChar(WCHAR c) { m_s.push_back(c); }

    int Compare(const WCHAR* s) const { return wcscmp(m_s.c_str(), s ? s : u""); }
    int CompareNoCase(const WCHAR* s) const { return _wcsicmp(m_s.c_str(), s ? s : u""); }
    int Collate(const WCHAR* s) const { return Compare(s); }

    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const;
    CString Left(int count) const { return Mid(0, count); }
    CString Right(int count) const;
    CString SpanIncluding(const WCHAR* set) const;
    CString SpanExcluding(const WCHAR* set) const;

    int Find(WCHAR c, int start = 0) const;
    int Find(const WCHAR* sub, int start = 0) const;
    int ReverseFind(WCHAR c) const;
    int FindOneOf(const WCHAR* set) const;

    int Replace(WCHAR from, WCHAR to);
    int Replace(const WCHAR* from, const WCHAR* to);
    int Remove(WCHAR c);
    int Insert(int index, WCHAR c);
    int Insert(int index, const WCHAR* s);
    int Delete(int index, int count = 1);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& TrimLeft();
    CString& TrimLeft(WCHAR c);
    CString& TrimLeft(const WCHAR* set);
    CString& TrimRight();
    CString& TrimRight(WCHAR c);
    CString& TrimRight(const WCHAR* set);
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString Tokenize(const WCHAR* delims, int& start) const;

    void Format(const WCHAR* fmt, ...);
    void FormatV(const WCHAR* fmt, va_list ap);
    void AppendFormat(const WCHAR* fmt, ...);

    // The caller may write up to minLength characters (plus a terminator)
    // and then must call ReleaseBuffer.
    WCHAR* GetBuffer(int minLength = 0);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    WCHAR* LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    void FreeExtra() { m_s.shrink_to_fit(); }
    void Preallocate(int n) {
        if (n > 0) m_s.reserve(static_cast<size_t>(n));
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const WCHAR* b) { return CString(a.m_s + (b ? b : u"")); }
    friend CString operator+(const WCHAR* a, const CString& b) {
        return CString(std::u16string(a ? a : u"") + b.m_s);
    }
    friend CString operator+(const CString& a, WCHAR b) { return CString(a.m_s + b); }
    friend CString operator+(WCHAR a, const CString& b) { return CString(std::u16string(1, a) + b.m_s); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
    friend bool operator==(const WCHAR* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, const WCHAR* b) { return a.Compare(b) != 0; }
    friend bool operator!=(const WCHAR* a, const CString& b) { return b.Compare(a) != 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_s <= b.m_s; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_s >= b.m_s; }

private:
    std::u16string m_s;
};

typedef const CString& LPCSTRING_REF;
