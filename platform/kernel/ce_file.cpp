/*
 * Carries out the Win32 file, directory search and module path calls with POSIX ones. Names from
 * the caller are mapped to host paths before a system call sees them, and GetModuleFileNameW maps
 * back the other way. CreateFileW wraps a descriptor in a File and FindFirstFileW wraps a finished
 * listing in a Finder; both are stored behind a handle, and later calls look the object up again
 * by handle and type. Results go out in the return value and the last error together, with most
 * errno values translated by ErrorFromErrno.
 */
#include "ce_file.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/ce_debug.h"
#include "base/ce_module.h"
#include "base/ce_text.h"
#include "ce_read.h"

namespace ce::kernel {

// Defined in ce_serial.cpp: "COMn:" names.
HANDLE OpenSerialPort(std::u16string_view name, DWORD access);
bool IsSerialName(std::u16string_view name);

// Several errno values share one Win32 code, so the result can't be turned back into an errno.
// Anything not listed, EIO among them, becomes ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int e) {
    switch (e) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST:
        case ENOTEMPTY: return ERROR_ALREADY_EXISTS;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC: return 112;  // ERROR_DISK_FULL
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        case EBADF: return ERROR_INVALID_HANDLE;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY: return ERROR_SHARING_VIOLATION;
        default: return ERROR_GEN_FAILURE;
    }
}

namespace {

// Owns its descriptor from construction and closes it in the destructor, so code that borrows fd()
// must not close it. Read and Write loop over short transfers and report how many bytes really
// moved, also when they fail.
class File : public Stream {
public:
    // failReads: the test hook of a failing card (ce_read.h).
    File(int fd, bool failReads) : fd_(fd), failReads_(failReads) {}
    ~File() override {
        if (fd_ >= 0) close(fd_);
    }
    bool Read(void* buf, DWORD n, DWORD* got) override {
        // A request for zero bytes passes even with the hook on, since it never touches the card.
        if (failReads_ && n > 0) {
            SetLastError(ErrorFromErrno(EIO));
            if (got) *got = 0;
            return false;
        }
        size_t total = 0;
        char* p = static_cast<char*>(buf);
        while (total < n) {
            ssize_t r = read(fd_, p + total, n - total);
            // A signal that interrupts the call before any byte moved is no error; the same
            // request is made again.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                SetLastError(ErrorFromErrno(errno));
                // Bytes read before the failure are already in buf, so their count is reported
                // along with the error.
                if (got) *got = static_cast<DWORD>(total);
                return false;
            }
            // End of file is a success with a smaller count. With 40 bytes left, a request for 100
            // gives 40 and true, and the next one gives 0 and true.
            if (r == 0) break;
            total += static_cast<size_t>(r);
        }
        if (got) *got = static_cast<DWORD>(total);
        return true;
    }
    bool Write(const void* buf, DWORD n, DWORD* put) override {
        size_t total = 0;
        const char* p = static_cast<const char*>(buf);
        while (total < n) {
            ssize_t r = write(fd_, p + total, n - total);
            if (r < 0 && errno == EINTR) continue;
            // Zero counts as a failure too, because the loop would otherwise spin without
            // progress. Such a result sets no errno, hence the fixed ERROR_WRITE_FAULT.
            if (r <= 0) {
                SetLastError(r < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
                if (put) *put = static_cast<DWORD>(total);
                return false;
            }
            total += static_cast<size_t>(r);
        }
        if (put) *put = static_cast<DWORD>(total);
        return true;
    }
    bool Flush() override {
        // fsync answers EINVAL for descriptors that can't be synchronised, such as some special
        // files. There is nothing to flush there, so that counts as success.
        if (fsync(fd_) != 0 && errno != EINVAL) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        return true;
    }
    int fd() const { return fd_; }

private:
    int fd_;
    bool failReads_;
};

// A listing taken once by FindFirstFileW and then handed out entry by entry. next is the index of
// the entry to return next; when it equals found.size() the search is at its end.
class Finder : public Object {
public:
    std::vector<WIN32_FIND_DATAW> found;
    size_t next = 0;
};

// The Unix epoch itself, 0 s and 0 ns, gives 116444736000000000, split into high 0x019DB1DE and
// low 0xD53E8000. Nanoseconds below a full unit are dropped: 250 ns adds 2. A time before 1970
// works as well, because the unsigned sum wraps back into range.
void ToFileTime(const struct timespec& ts, FILETIME* ft) {
    // 100 ns units since 1601-01-01.
    uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                 static_cast<uint64_t>(ts.tv_nsec) / 100;
    ft->dwLowDateTime = static_cast<DWORD>(v);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

// name is the last path component alone, since the hidden flag comes from its leading dot. A
// writable directory ".x" gives DIRECTORY and HIDDEN.
DWORD AttributesOf(const struct stat& st, const std::string& name) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
    // ARCHIVE or NORMAL appears only when no other flag is set, so a file with mode 0444 reports
    // READONLY alone.
    if (a == 0) a = S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL;
    return a;
}

void FillFind(const struct stat& st, const std::string& name, WIN32_FIND_DATAW* d) {
    // Clears the fields that are not filled below, so no stack contents reach the caller through
    // the copied struct.
    memset(d, 0, sizeof *d);
    d->dwFileAttributes = AttributesOf(st, name);
    ToFileTime(st.st_ctim, &d->ftCreationTime);
    ToFileTime(st.st_atim, &d->ftLastAccessTime);
    ToFileTime(st.st_mtim, &d->ftLastWriteTime);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    // A size of 5 GiB, 0x140000000, is stored as high 1 and low 0x40000000.
    d->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d->nFileSizeLow = static_cast<DWORD>(size);
    std::u16string w = FromUtf8(name);
    // Keeps one element free for the terminator; a longer name is cut, not refused.
    size_t n = std::min(w.size(), static_cast<size_t>(MAX_PATH - 1));
    memcpy(d->cFileName, w.data(), n * sizeof(WCHAR));
    d->cFileName[n] = 0;
}

// Wildcards of the device: '*' any run, '?' one character, without case;
// "*.*" also matches names without a dot.
bool Match(const char16_t* p, const char16_t* s) {
    if (*p == 0) return *s == 0;
    if (*p == u'*') {
        while (*p == u'*') ++p;
        if (*p == 0) return true;
        // Runs after the stars are skipped, so a prefix may come first: "a*.*" matches "abc" too.
        // It needs ".*" to be the very end of the pattern.
        if (p[0] == u'.' && p[1] == u'*' && p[2] == 0) return true;
        for (const char16_t* t = s;; ++t) {
            if (Match(p, t)) return true;
            if (*t == 0) return false;
        }
    }
    // Has to come before the comparison: '?' needs a real character, and stepping on from here
    // would run past the terminator of s.
    if (*s == 0) return false;
    if (*p != u'?' && towlower(*p) != towlower(*s)) return false;
    return Match(p + 1, s + 1);
}

// The null test comes first because building a string_view from a null pointer would read through
// it. When HostPath refuses the name, the last error stays as that call left it.
bool MapOrFail(LPCWSTR name, std::string& host) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return ce::HostPath(std::u16string_view(name), host);
}

}  // namespace
}  // namespace ce::kernel

using namespace ce::kernel;

extern "C" HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                              DWORD flags, HANDLE) {
    // Device names are picked out before path mapping, so they never reach the file system.
    if (name && IsSerialName(name)) return OpenSerialPort(name, access);
    std::string host;
    if (!MapOrFail(name, host)) return INVALID_HANDLE_VALUE;
    int oflags = O_CLOEXEC;
    // GENERIC_ALL satisfies both halves and gives O_RDWR. Access 0 ends up as O_RDONLY, which
    // still gives a handle usable for size and time queries.
    if ((access & (GENERIC_READ | GENERIC_ALL)) && (access & (GENERIC_WRITE | GENERIC_ALL)))
        oflags |= O_RDWR;
    else if (access & (GENERIC_WRITE | GENERIC_ALL))
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    struct stat st;
    bool existed = stat(host.c_str(), &st) == 0;
    // Checked by hand because open would accept a directory for reading only and hand out a File
    // that can't be read.
    if (existed && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    switch (disposition) {
        case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: oflags |= O_CREAT; break;
        case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // POSIX leaves O_TRUNC with O_RDONLY undefined, so a truncating open always gets write access
    // on the host. It also keeps such an open away from OpenMemoryFile below, which is tried for
    // O_RDONLY only.
    if ((oflags & O_TRUNC) && (oflags & O_ACCMODE) == O_RDONLY) {
        oflags = (oflags & ~O_ACCMODE) | O_RDWR;
    }
    // A negative result is no error here; the ordinary open below then takes over.
    int fd = (oflags & O_ACCMODE) == O_RDONLY && existed ? ce::OpenMemoryFile(host) : -1;
    if (fd < 0) fd = open(host.c_str(), oflags, 0644);
    if (fd < 0) {
        int e = errno;
        // When the disposition may create the file, ENOENT means that a directory on the way is
        // missing, so the path is blamed. For OPEN_EXISTING and TRUNCATE_EXISTING it means the
        // file itself.
        SetLastError(e == EEXIST ? ERROR_FILE_EXISTS
                     : e == ENOENT && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING
                         ? ERROR_PATH_NOT_FOUND
                         : ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    (void)share;
    (void)flags;
    // The File owns fd from here on. The failing card hook is asked once, at open, and stays fixed
    // for the life of the handle.
    HANDLE h = NewHandle(std::make_shared<File>(fd, ce::ReadsFail(host)));
    // As on the device: opening an existing file with OPEN_ALWAYS or
    // CREATE_ALWAYS says so.
    SetLastError((existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return h;
}

// Accepts any Stream, while the seek, size and time calls need a File for its descriptor. The
// count is cleared first, so a bad handle or buffer reports 0 bytes. A null buffer is allowed when
// toRead is 0.
extern "C" BOOL ReadFile(HANDLE h, LPVOID buf, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
    if (read) *read = 0;
    auto s = LookupAs<Stream>(h);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buf && toRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return s->Read(buf, toRead, read) ? TRUE : FALSE;
}

extern "C" BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    if (written) *written = 0;
    auto s = LookupAs<Stream>(h);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!buf && toWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return s->Write(buf, toWrite, written) ? TRUE : FALSE;
}

// Returns the low half of the new position and writes the high half back only on success.
extern "C" DWORD SetFilePointer(HANDLE h, LONG distance, LPLONG distanceHigh, DWORD method) {
    auto f = LookupAs<File>(h);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With distanceHigh the two halves form one signed 64-bit offset; the uint32_t cast stops a
    // low half with its top bit set from filling the high half with ones. High 0 and low
    // 0x80000000 mean +2147483648, high -1 and low -10 mean -10. Without distanceHigh, distance is
    // itself signed.
    int64_t off = distanceHigh ? (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance)
                               : static_cast<int64_t>(distance);
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t r = lseek(f->fd(), off, whence);
    if (r < 0) {
        SetLastError(131);  // ERROR_NEGATIVE_SEEK
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(r) >> 32);
    // Position 0xFFFFFFFF has the same low half as INVALID_SET_FILE_POINTER, so a caller can tell
    // success from failure only by the last error. GetFileSize clears it for the same reason.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(r);
}

extern "C" DWORD GetFileSize(HANDLE h, LPDWORD high) {
    auto f = LookupAs<File>(h);
    struct stat st;
    // The order matters: fstat may only run once the lookup has given a File.
    if (!f || fstat(f->fd(), &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

extern "C" BOOL SetEndOfFile(HANDLE h) {
    auto f = LookupAs<File>(h);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Moving by 0 from the current position just reads it. The file is then cut or extended to
    // that point: at position 100, a file of 40 bytes grows to 100, with zeros in the gap.
    off_t pos = lseek(f->fd(), 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd(), pos) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL FlushFileBuffers(HANDLE h) {
    auto s = LookupAs<Stream>(h);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return s->Flush() ? TRUE : FALSE;
}

// Uses the same stat fields as FillFind, so keep the two in step. Each of the three outputs may be
// null.
extern "C" BOOL GetFileTime(HANDLE h, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) {
    auto f = LookupAs<File>(h);
    struct stat st;
    if (!f || fstat(f->fd(), &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (created) ToFileTime(st.st_ctim, created);
    if (accessed) ToFileTime(st.st_atim, accessed);
    if (written) ToFileTime(st.st_mtim, written);
    return TRUE;
}

// Reads the whole directory up front, so files added or removed later don't change a running
// search. Entries keep the order of readdir, which is not sorted.
extern "C" HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string pat(pattern);
    size_t cut = pat.find_last_of(u"\\/");
    // "\\Windows\\*.exe" splits into folder "\\Windows\\" and mask "*.exe". A pattern without a
    // separator searches the root, and one that ends in a separator lists everything in the
    // folder.
    std::u16string folder = cut == std::u16string::npos ? u"\\" : pat.substr(0, cut + 1);
    std::u16string mask = cut == std::u16string::npos ? pat : pat.substr(cut + 1);
    if (mask.empty()) mask.push_back(u'*');
    std::string dir;
    if (!ce::HostPath(folder, dir)) return INVALID_HANDLE_VALUE;
    auto finder = std::make_shared<Finder>();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::u16string w = ce::FromUtf8(n);
            if (!Match(mask.c_str(), w.c_str())) continue;
            struct stat st;
            // stat follows links, so a link shows the size and type of its target, and a link
            // whose target is gone is left out.
            if (stat((dir + "/" + n).c_str(), &st) != 0) continue;
            WIN32_FIND_DATAW fd;
            FillFind(st, n, &fd);
            struct stat lst;
            // Some file systems don't fill in d_type, and only then is the extra lstat needed. The
            // flag is added to those of the target.
            if (e->d_type == DT_LNK ||
                (e->d_type == DT_UNKNOWN && lstat((dir + "/" + n).c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)))
                fd.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            finder->found.push_back(fd);
        }
        closedir(d);
    } else {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // No handle is made for an empty result, so a Finder behind a handle has at least one entry.
    if (finder->found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = finder->found[0];
    // Entry 0 has just gone to the caller, so FindNextFileW goes on with entry 1.
    finder->next = 1;
    return NewHandle(finder);
}

extern "C" BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
    auto f = LookupAs<Finder>(h);
    if (!f || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // next stays put at the end, so further calls keep giving ERROR_NO_MORE_FILES and leave data
    // untouched.
    if (f->next >= f->found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = f->found[f->next++];
    return TRUE;
}

extern "C" BOOL FindClose(HANDLE h) {
    // The type check keeps a file handle passed here by mistake from being closed.
    if (!LookupAs<Finder>(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(h);
}

extern "C" DWORD GetFileAttributesW(LPCWSTR name) {
    std::string host;
    if (!MapOrFail(name, host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
    // name.
    return AttributesOf(st, host.substr(host.find_last_of('/') + 1));
}

extern "C" BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes) {
    std::string host;
    if (!MapOrFail(name, host)) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    mode_t m = st.st_mode & 07777;
    // READONLY removes write permission for everyone, but clearing it gives it back to the owner
    // alone: 0664 becomes 0444 and then 0644. The owner bit is the one AttributesOf reads. Other
    // attributes are ignored.
    m = (attributes & FILE_ATTRIBUTE_READONLY) ? (m & ~0222) : (m | S_IWUSR);
    if (chmod(host.c_str(), m) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL DeleteFileW(LPCWSTR name) {
    std::string host;
    if (!MapOrFail(name, host)) return FALSE;
    // A File still open on this name keeps its data until its handle closes, since unlink removes
    // only the name. A directory is refused with EISDIR on Linux, which becomes
    // ERROR_ACCESS_DENIED.
    if (unlink(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    std::string src, dst;
    if (!MapOrFail(from, src) || !MapOrFail(to, dst)) return FALSE;
    // The hook sets errno itself, so a simulated failure takes the same path as a real failed
    // open.
    int in = ce::ReadsFail(src) ? (errno = EIO, -1) : open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    struct stat st;
    fstat(in, &st);
    // O_EXCL makes the existence test and the creation one step. The permissions of the source
    // apply to a newly created target, less the umask.
    int out = open(dst.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                   st.st_mode & 0777);
    if (out < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
        close(in);
        return FALSE;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        ssize_t off = 0;
        // write may take only part of the block, so the rest is offered again from off.
        while (off < n) {
            ssize_t w = write(out, buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
    }
    // Saved now because the closes below may overwrite the errno of a failed read or write.
    int e = errno;
    close(in);
    // Some file systems report a delayed write error only at close, so its result counts towards
    // success.
    if (close(out) != 0) ok = false;
    if (!ok) {
        SetLastError(ErrorFromErrno(e));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    std::string src, dst;
    if (!MapOrFail(from, src) || !MapOrFail(to, dst)) return FALSE;
    struct stat st;
    // The source is tested first, so a missing source is reported even when the target exists too.
    if (stat(src.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // The device's move never replaces an existing file.
    if (stat(dst.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Works for files and directories, but only within one file system; across two, EXDEV comes
    // out as ERROR_GEN_FAILURE.
    if (rename(src.c_str(), dst.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
    std::string host;
    if (!MapOrFail(name, host)) return FALSE;
    // Creates the last component only; the parent must exist already.
    if (mkdir(host.c_str(), 0755) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL RemoveDirectoryW(LPCWSTR name) {
    std::string host;
    if (!MapOrFail(name, host)) return FALSE;
    // rmdir removes only an empty directory.
    if (rmdir(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {
// Returns an empty string when no path is found. The main program is handled apart because the
// loader lists it with an empty name, which the search below skips.
std::string HostPathOfModule(HMODULE module) {
    std::string path;
    if (!module || module == GetModuleHandleW(nullptr)) {
        char buf[4096];
        // readlink adds no terminator, so the length has to come from n.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) path.assign(buf, static_cast<size_t>(n));
        return path;
    }
    struct Ctx {
        void* want;
        std::string path;
    } ctx{module, {}};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* p) -> int {
            auto* c = static_cast<Ctx*>(p);
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    // Gives the address where offset 0 of the file is mapped, which is what the
                    // handle is compared with. With load address 0, p_vaddr 0x401000 and p_offset
                    // 0x1000 it is 0x400000. Only the first PT_LOAD of each object is looked at.
                    void* base = reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr -
                                                         info->dlpi_phdr[i].p_offset);
                    if (base == c->want && info->dlpi_name && *info->dlpi_name) {
                        c->path = info->dlpi_name;
                        // A nonzero return ends the walk over the loaded objects.
                        return 1;
                    }
                    break;
                }
            return 0;
        },
        &ctx);
    if (!ctx.path.empty()) {
        char real[4096];
        // If realpath fails, the name given by the loader is kept.
        if (realpath(ctx.path.c_str(), real)) ctx.path = real;
    }
    return ctx.path;
}
}  // namespace

extern "C" DWORD GetModuleFileNameW(HMODULE module, LPWSTR buf, DWORD size) {
    std::string host = HostPathOfModule(module);
    if (host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::u16string dev = ce::DevicePath(host);
    if (!buf || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // size counts characters and includes the terminator. A path of 10 characters with size 8
    // stores 7 and a zero and returns 8; with size 11 it fits and returns 10. A result equal to
    // size therefore means the path was cut.
    size_t n = std::min(dev.size(), static_cast<size_t>(size - 1));
    memcpy(buf, dev.data(), n * sizeof(WCHAR));
    buf[n] = 0;
    if (n < dev.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(n);
}
