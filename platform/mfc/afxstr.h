// CString: the class library's UTF-16 string, with value semantics.
//
// A string may also borrow an immortal buffer (FromStatic): copies of it
// share that buffer and cost no allocation, and the first change makes the
// string its own copy. Built-in tables that hand out many copies of the
// same texts (the Zhuyin candidates) use it.
#pragma once

#include <cstdarg>
#include <string>

#include "../base/ce_text.h"

class CE_API CString {
public:
    CString() = default;
    // A borrowed text is shared, not copied.
    CString(const CString& o) : m_own(o.m_ref ? std::u16string() : o.m_own), m_ref(o.m_ref) {}
    CString(CString&&) noexcept = default;
    CString(const WCHAR* s) : m_own(s ? s : u"") {}
    CString(const WCHAR* s, int n) : m_own(s ? std::u16string(s, n > 0 ? static_cast<size_t>(n) : 0) : u"") {}
    // Narrow text is taken as code page 950, as the device's ANSI page.
    CString(const char* s);
    CString(WCHAR ch, int repeat = 1) : m_own(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
    CString(const std::u16string& s) : m_own(s) {}
    // A string over `text`, which must outlive every copy made of it (a
    // static table of the module that stays loaded while its strings live).
    static CString FromStatic(const std::u16string& text) {
        CString s;
        s.m_ref = &text;
        return s;
    }

    CString& operator=(const CString& o) {
        if (o.m_ref) {
            m_own.clear();
            m_ref = o.m_ref;
        } else if (this != &o) {
            m_own = o.m_own;
            m_ref = nullptr;
        }
        return *this;
    }
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const WCHAR* s);
    CString& operator=(WCHAR ch) {
        m_ref = nullptr;
        m_own.assign(1, ch);
        return *this;
    }
    CString& operator=(const char* s) { return *this = CString(s); }

    int GetLength() const { return static_cast<int>(S().size()); }
    bool IsEmpty() const { return S().empty(); }
    void Empty() {
        m_ref = nullptr;
        m_own.clear();
    }
    WCHAR GetAt(int i) const { return (i >= 0 && i < GetLength()) ? S()[static_cast<size_t>(i)] : 0; }
    void SetAt(int i, WCHAR c) {
        if (i >= 0 && i < GetLength()) W()[static_cast<size_t>(i)] = c;
    }
    WCHAR operator[](int i) const { return GetAt(i); }
    operator const WCHAR*() const { return S().c_str(); }
    const WCHAR* GetString() const { return S().c_str(); }
    const std::u16string& str() const { return S(); }

    CString& operator+=(const CString& s) {
        std::u16string& own = W();
        own += s.S();
        return *this;
    }
    CString& operator+=(const WCHAR* s) {
        if (s) W() += s;
        return *this;
    }
    CString& operator+=(WCHAR c) {
        W().push_back(c);
        return *this;
    }
    void Append(const WCHAR* s) { *this += s; }
    void AppendChar(WCHAR c) { W().push_back(c); }

    int Compare(const WCHAR* s) const { return wcscmp(S().c_str(), s ? s : u""); }
    int CompareNoCase(const WCHAR* s) const { return _wcsicmp(S().c_str(), s ? s : u""); }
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
    void FreeExtra() { W().shrink_to_fit(); }
    void Preallocate(int n) {
        if (n > 0) W().reserve(static_cast<size_t>(n));
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.S() + b.S()); }
    friend CString operator+(const CString& a, const WCHAR* b) { return CString(a.S() + (b ? b : u"")); }
    friend CString operator+(const WCHAR* a, const CString& b) {
        return CString(std::u16string(a ? a : u"") + b.S());
    }
    friend CString operator+(const CString& a, WCHAR b) { return CString(a.S() + b); }
    friend CString operator+(WCHAR a, const CString& b) { return CString(std::u16string(1, a) + b.S()); }

    friend bool operator==(const CString& a, const CString& b) { return a.S() == b.S(); }
    friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
    friend bool operator==(const WCHAR* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.S() != b.S(); }
    friend bool operator!=(const CString& a, const WCHAR* b) { return a.Compare(b) != 0; }
    friend bool operator!=(const WCHAR* a, const CString& b) { return b.Compare(a) != 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.S() < b.S(); }
    friend bool operator>(const CString& a, const CString& b) { return a.S() > b.S(); }
    friend bool operator<=(const CString& a, const CString& b) { return a.S() <= b.S(); }
    friend bool operator>=(const CString& a, const CString& b) { return a.S() >= b.S(); }

private:
    const std::u16string& S() const { return m_ref ? *m_ref : m_own; }
    std::u16string& W() {
        if (m_ref) {
            m_own = *m_ref;
            m_ref = nullptr;
        }
        return m_own;
    }

    std::u16string m_own;
    const std::u16string* m_ref = nullptr;  // borrowed text, see FromStatic
};

typedef const CString& LPCSTRING_REF;
