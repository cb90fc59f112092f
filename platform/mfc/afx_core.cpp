/*
 * Implements file access over the Win32 file calls, a buffered archive on top of it, and a
 * per-thread store of freed list blocks. CArchive moves bytes through one buffer, and m_pos and
 * m_len track how far it is used: storing fills it until FlushOut hands it to CFile::Write,
 * loading refills it from CFile::Read. Archive failures gather in m_bad instead of being thrown
 * here, so a caller has to look at the archive's state afterwards. The list blocks are separate
 * from the files: TakeListBlock and GiveListBlock recycle memory by exact size and fall back to
 * the heap.
 */
#include "afx_core.h"

#include "../base/ce_debug.h"

CObject::~CObject() = default;
void CObject::Serialize(CArchive&) {}

// Several system codes share one cause, and unlisted ones become genericException; Open therefore
// stores the original code beside the cause.
int CFileException::OsErrorToException(LONG osError) {
    switch (osError) {
        case ERROR_SUCCESS: return none;
        case ERROR_FILE_NOT_FOUND: return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_NAME: return badPath;
        case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED: return accessDenied;
        case ERROR_INVALID_HANDLE: return invalidFile;
        case ERROR_SHARING_VIOLATION: return sharingViolation;
        case 112: return diskFull;
        case ERROR_HANDLE_EOF: return endOfFile;
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT: return hardIO;
        default: return genericException;
    }
}

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE) {}
// The object takes over the handle: the destructor closes it, so the caller must not.
CFile::CFile(HANDLE h) : m_hFile(h) {}
CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
}

// A file already open is closed first, so after a failed Open the object holds no file at all. The
// error argument may be null.
BOOL CFile::Open(LPCTSTR fileName, UINT flags, CFileException* error) {
    if (m_hFile != INVALID_HANDLE_VALUE) Close();
    DWORD access = 0;
    // The low two bits select the access; a pattern that matches none of the three modes is
    // refused before the file system is touched.
    switch (flags & 3) {
        case modeRead: access = GENERIC_READ; break;
        case modeWrite: access = GENERIC_WRITE; break;
        case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        default:
            if (error) *error = CFileException(CFileException::genericException, ERROR_INVALID_PARAMETER, fileName);
            return FALSE;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone empties an existing file, and modeNoTruncate keeps its contents. Without
    // modeCreate the file must exist, and modeNoTruncate has no effect.
    if (flags & modeCreate) disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = CreateFileW(fileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The code is taken at once, before another call can replace it.
        LONG e = static_cast<LONG>(GetLastError());
        if (error) *error = CFileException(CFileException::OsErrorToException(e), e, fileName);
        return FALSE;
    }
    m_hFile = h;
    m_strFileName = fileName;
    return TRUE;
}

void CFile::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
}

void CFile::Abort() { Close(); }

// Returns 0 for a failed read as well as at the end of the file, so callers cannot tell the two
// apart by the result.
UINT CFile::Read(void* buf, UINT count) {
    DWORD got = 0;
    if (count == 0) return 0;
    if (!ReadFile(m_hFile, buf, count, &got, nullptr)) return 0;
    return got;
}

BOOL CFile::Write(const void* buf, UINT count) {
    DWORD put = 0;
    if (count == 0) return TRUE;
    // A short write counts as a failure even when the system call reports success.
    if (!WriteFile(m_hFile, buf, count, &put, nullptr) || put != count) {
        ce::DebugLog("CFile: write of %u bytes to %s failed (error %u)", count,
                     ce::ToUtf8(m_strFileName.str()).c_str(), GetLastError());
        return FALSE;
    }
    return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    // The offset travels as two 32-bit halves, and high brings back the upper half of the new
    // position. For example 0x100000010 is sent as high 1 and low 0x10.
    LONG high = static_cast<LONG>(offset >> 32);
    DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, from);
    // INVALID_SET_FILE_POINTER is also a legal low half, for instance at position 0xFFFFFFFF, so
    // the last error has to decide. GetLength and GetPosition make the same check but return 0 on
    // failure.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return static_cast<ULONGLONG>(-1);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const {
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return 0;
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

ULONGLONG CFile::GetPosition() const {
    LONG high = 0;
    DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return 0;
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

// SetEndOfFile cuts or extends at the current position, so the position is moved there and then
// restored. If it lay beyond the new end it stops at the end: position 100 with length 40 becomes
// 40.
BOOL CFile::SetLength(ULONGLONG length) {
    ULONGLONG pos = GetPosition();
    if (Seek(static_cast<LONGLONG>(length), begin) != length) return FALSE;
    BOOL ok = SetEndOfFile(m_hFile);
    Seek(static_cast<LONGLONG>(pos < length ? pos : length), begin);
    return ok;
}

void CFile::Flush() {
    if (m_hFile != INVALID_HANDLE_VALUE) FlushFileBuffers(m_hFile);
}

// Gives the part after the last separator of either kind. "\SDMMC\a.txt" has its last one at index
// 6, so Mid(7) yields "a.txt"; with none, cut stays -1 and Mid(0) is the whole name.
CString CFile::GetFileName() const {
    int cut = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i)
        if (m_strFileName[i] == u'\\' || m_strFileName[i] == u'/') cut = i;
    return m_strFileName.Mid(cut + 1);
}

BOOL CFile::Remove(LPCTSTR fileName) { return DeleteFileW(fileName); }
BOOL CFile::Rename(LPCTSTR oldName, LPCTSTR newName) { return MoveFileW(oldName, newName); }

// ---- CArchive --------------------------------------------------------------

CArchive::CArchive(CFile* file, UINT mode, int bufSize, void*)
    : m_pFile(file), m_nMode(mode), m_buf(static_cast<size_t>(bufSize > 16 ? bufSize : 4096)) {}

// After Close or Abort m_pFile is null and nothing is written. Otherwise the CFile must still be
// alive here, because the buffered bytes go out now.
CArchive::~CArchive() {
    if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) FlushOut();
}

void CArchive::FlushOut() {
    if (IsStoring() && m_pFile && m_pos) {
        if (!m_pFile->Write(m_buf.data(), static_cast<UINT>(m_pos))) m_bad = true;
        // The buffer is emptied even when the write failed, with m_bad keeping the failure.
        // Otherwise the loop in Write would find no room and never end.
        m_pos = 0;
    }
}

void CArchive::Flush() {
    FlushOut();
    if (IsStoring() && m_pFile) m_pFile->Flush();
}

// Detaches from the file without closing it; the CFile stays with the caller.
void CArchive::Close() {
    FlushOut();
    m_pFile = nullptr;
}

// Drops what is still buffered, since without a file neither FlushOut nor the destructor writes
// it.
void CArchive::Abort() { m_pFile = nullptr; }

UINT CArchive::Read(void* out, UINT count) {
    if (!m_pFile || !IsLoading()) return 0;
    BYTE* dst = static_cast<BYTE*>(out);
    UINT done = 0;
    while (done < count) {
        // The buffer is used up, so it is refilled. No bytes from the file, whether at its end or
        // on an error, sets m_bad, and the caller receives the shorter count.
        if (m_pos == m_len) {
            m_pos = 0;
            m_len = m_pFile->Read(m_buf.data(), static_cast<UINT>(m_buf.size()));
            if (m_len == 0) {
                m_bad = true;
                break;
            }
        }
        size_t n = std::min(static_cast<size_t>(count - done), m_len - m_pos);
        memcpy(dst + done, m_buf.data() + m_pos, n);
        m_pos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::Write(const void* in, UINT count) {
    if (!m_pFile || !IsStoring()) return;
    const BYTE* src = static_cast<const BYTE*>(in);
    while (count > 0) {
        // A full buffer is flushed when the next byte arrives, not when it fills up, so data can
        // stay here until Flush, Close or the destructor.
        if (m_pos == m_buf.size()) FlushOut();
        size_t n = std::min(static_cast<size_t>(count), m_buf.size() - m_pos);
        memcpy(m_buf.data() + m_pos, src, n);
        m_pos += n;
        src += n;
        count -= static_cast<UINT>(n);
    }
}

// Strings: a UTF-16 string is marked by FF FE FF; then the length in
// characters as one byte, or FF + a 16-bit length, or FF FF FF + a 32-bit
// length; then the characters. A string without the mark is narrow text
// (code page 950) with the same length prefix.
CArchive& CArchive::operator<<(const CString& s) {
    const std::u16string& w = s.str();
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    size_t n = w.size();
    // Lengths up to 254 take one byte, since FF announces a longer form; 300 becomes FF and the
    // WORD 0x012C. The 16-bit form stops at 0xFFFD because 0xFFFE is the value of the wide mark.
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(n);
    }
    for (char16_t c : w) *this << static_cast<WORD>(c);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    // Emptied first, so that a failed load leaves an empty string and not the old one.
    s.Empty();
    bool wide = false;
    DWORD n = 0;
    BYTE b = 0;
    *this >> b;
    if (b < 0xFF) {
        n = b;
    } else {
        WORD w = 0;
        *this >> w;
        // This value is the wide mark and not a length, so the length prefix starts over after it.
        // For narrow text the WORD just read is already the length.
        if (w == 0xFFFE) {
            wide = true;
            *this >> b;
            if (b < 0xFF) {
                n = b;
            } else {
                *this >> w;
                if (w < 0xFFFF) {
                    n = w;
                } else {
                    *this >> n;
                }
            }
        } else if (w < 0xFFFF) {
            n = w;
        } else {
            *this >> n;
        }
    }
    // A failed read of the prefix leaves n meaningless, so stop before using it.
    if (m_bad) return *this;
    // Never trust a length beyond what the file still holds.
    ULONGLONG left = m_pFile ? m_pFile->GetLength() - m_pFile->GetPosition() + (m_len - m_pos) : 0;
    // The file position is already past the buffered bytes, which is why m_len - m_pos is added to
    // what is left. With 5000 bytes, a 4096-byte buffer and 10 bytes consumed, that is 904 + 4086
    // = 4990. The product is widened to 64 bits first, as a large n times 2 would wrap in 32 and
    // pass the check.
    ULONGLONG need = static_cast<ULONGLONG>(n) * (wide ? 2 : 1);
    if (need > left) {
        m_bad = true;
        return *this;
    }
    if (wide) {
        std::u16string w(n, u'\0');
        for (DWORD i = 0; i < n; ++i) {
            WORD c = 0;
            *this >> c;
            w[i] = static_cast<char16_t>(c);
        }
        s = CString(w);
    } else {
        // For narrow text n counts bytes, not characters; a Big5 character may take two of them.
        std::string a(n, '\0');
        if (n) Read(a.data(), n);
        s = CString(ce::FromBig5(a));
    }
    return *this;
}

namespace ce::detail {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kKeepBlocks = false;  // let the sanitizers see every node's life
#else
constexpr bool kKeepBlocks = true;
#endif
// The limit applies per thread and to the sum over every block size.
constexpr size_t kKeptBytesMax = 256 * 1024;

// Set when this thread's keeper is gone: lists destroyed after it (statics
// at exit) go straight to the heap.
__attribute__((tls_model("initial-exec"))) thread_local bool t_keeperGone = false;

// One thread's freed blocks, sorted into a bin per exact size. kept is the byte total of the
// blocks in the bins and has to change with each push or pop.
struct KeptBlocks {
    struct Bin {
        size_t bytes;
        std::vector<void*> blocks;
    };
    std::vector<Bin> bins;
    size_t kept = 0;
    ~KeptBlocks() {
        // The flag is a plain bool without a destructor, so it can still be read after this object
        // is gone.
        t_keeperGone = true;
        for (auto& b : bins)
            for (void* p : b.blocks) ::operator delete(p);
    }
    Bin* Find(size_t bytes) {
        // Requests of the same size tend to follow each other, so the last bin found is tried
        // before the search.
        if (last && last->bytes == bytes) return last;
        for (auto& b : bins)
            if (b.bytes == bytes) return last = &b;
        return nullptr;
    }
    Bin* last = nullptr;
};

// The store is created on a thread's first use. Callers test t_keeperGone beforehand, because
// after its destruction this would return a dead object.
KeptBlocks& Kept() {
    __attribute__((tls_model("initial-exec"))) thread_local KeptBlocks k;
    return k;
}

}  // namespace

// Returns uninitialized memory, with a reused block still holding old bytes, or null when the heap
// is exhausted.
void* TakeListBlock(size_t bytes) {
    if (kKeepBlocks && !t_keeperGone) {
        KeptBlocks& k = Kept();
        if (KeptBlocks::Bin* bin = k.Find(bytes); bin && !bin->blocks.empty()) {
            void* p = bin->blocks.back();
            bin->blocks.pop_back();
            k.kept -= bytes;
            return p;
        }
    }
    return ::operator new(bytes, std::nothrow);
}

// bytes must be the size the block was taken with, as it picks the bin and a later taker relies on
// it. The block may come from another thread, since it is ordinary heap memory.
void GiveListBlock(void* block, size_t bytes) {
    if (kKeepBlocks && !t_keeperGone) {
        KeptBlocks& k = Kept();
        // Beyond the limit the block goes to the heap: with 262,100 bytes kept, one of 48 would
        // make 262,148, over 262,144.
        if (k.kept + bytes <= kKeptBytesMax) {
            try {
                KeptBlocks::Bin* bin = k.Find(bytes);
                if (!bin) {
                    k.bins.push_back({bytes, {}});
                    // Adding a bin can move the others in memory, so last must be pointed at the
                    // new one and not left at an old address.
                    bin = k.last = &k.bins.back();
                }
                bin->blocks.push_back(block);
                // Counted after the push, so if that throws, the total is still right and the
                // block is freed below.
                k.kept += bytes;
                return;
            } catch (const std::bad_alloc&) {
                // no room to keep it: back to the heap
            }
        }
    }
    ::operator delete(block);
}

}  // namespace ce::detail
