#include "FileIO.h"

#include "kernel/ce_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ce_text.h"
#include "kernel/ce_path.h"
#include "kernel/ce_read.h"

namespace talk {

struct FileBox {
    int fd;
    bool failReads;  // the platform's failing-card test hook (kernel/ce_read.h)
    // Reads go through a block, so that line and character reads cost no
    // system call each; writes and seeks first give back what was not used.
    // The box stays one small request of the heap.
    uint16_t pos = 0, len = 0;
    uint8_t block[232];
};
static_assert(sizeof(FileBox) < 256, "a file box is a small request");

namespace {
// Every read of a file goes through here, so that a read error (a failing
// card, or the test hook) reads as -1 and never as a short file. Short only
// at the end of the file.
ssize_t ReadFd(FileBox* f, void* buf, size_t n) {
    if (f->failReads) {
        errno = EIO;
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buf);
    size_t got = 0;
    while (got < n) {
        if (f->pos < f->len) {
            size_t k = std::min(n - got, size_t(f->len - f->pos));
            std::memcpy(out + got, f->block + f->pos, k);
            f->pos = uint16_t(f->pos + k);
            got += k;
            continue;
        }
        ssize_t r;
        if (n - got >= sizeof f->block) {
            r = ::read(f->fd, out + got, n - got);
            if (r > 0) got += size_t(r);
        } else {
            r = ::read(f->fd, f->block, sizeof f->block);
            f->pos = 0;
            f->len = r > 0 ? uint16_t(r) : 0;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return got ? ssize_t(got) : -1;
        if (r == 0) break;
    }
    return ssize_t(got);
}

// Puts the file position back where the reader stands.
void Unread(FileBox* f) {
    if (f->pos < f->len) ::lseek(f->fd, -off_t(f->len - f->pos), SEEK_CUR);
    f->pos = f->len = 0;
}
}  // namespace

std::string HostPathOf(const std::u16string& devicePath) {
    std::string host;
    if (!ce::HostPath(std::u16string_view(devicePath), host)) return {};
    return host;
}

FileBox* FileOpen(const WCHAR* path, const WCHAR* mode) {
    if (!path || !mode) return nullptr;
    std::string host = HostPathOf(std::u16string(path));
    if (host.empty()) return nullptr;
    int flags;
    bool plus = mode[0] && mode[1] == u'+';
    switch (mode[0]) {
        case u'r': flags = plus ? O_RDWR : O_RDONLY; break;
        case u'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
        case u'a': flags = plus ? (O_RDWR | O_CREAT | O_TRUNC) : (O_WRONLY | O_CREAT); break;
        default: flags = O_RDWR | O_CREAT; break;
    }
    auto* box = new (std::nothrow) FileBox;
    if (!box) return nullptr;
    box->fd = flags == O_RDONLY ? ce::OpenMemoryFile(host) : -1;
    if (box->fd < 0) box->fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
    box->failReads = ce::ReadsFail(host);
    if (box->fd < 0) {
        // The console reports why (FormatLastError).
        SetLastError(ce::kernel::ErrorFromErrno(errno));
        delete box;
        return nullptr;
    }
    struct stat st;
    if (::fstat(box->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        ::close(box->fd);
        delete box;
        return nullptr;
    }
    return box;
}

FileBox* FileOpenA(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    std::u16string p = ce::FromBig5(path), m = ce::FromBig5(mode);
    return FileOpen(p.c_str(), m.c_str());
}

int FileClose(FileBox* f) {
    if (!f) return -1;
    int r = ::close(f->fd);
    delete f;
    return r == 0 ? 0 : -1;
}

long FileRead(void* buf, size_t size, size_t count, FileBox* f) {
    if (!f || size == 0 || count == 0) return 0;
    size_t want = size * count, got = 0;
    auto* p = static_cast<char*>(buf);
    while (got < want) {
        ssize_t r = ReadFd(f, p + got, want - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return long(got);
}

long FileWrite(const void* buf, size_t size, size_t count, FileBox* f) {
    if (!f) return -1;
    if (size == 0) return 0;
    size_t want = size * count, put = 0;
    auto* p = static_cast<const char*>(buf);
    Unread(f);
    while (put < want) {
        ssize_t r = ::write(f->fd, p + put, want - put);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        put += size_t(r);
    }
    return long(put);
}

int FileSeek(FileBox* f, long offset, int origin) {
    if (!f) return 1;
    int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
    Unread(f);
    return ::lseek(f->fd, offset, whence) < 0 ? 1 : 0;
}

long FileSize(FileBox* f) {
    struct stat st;
    if (!f || ::fstat(f->fd, &st) != 0) return -1;
    return long(st.st_size);
}

int FileGetWChar(FileBox* f) {
    uint8_t b[2];
    if (!f) return -1;
    ssize_t r = ReadFd(f, b, 2);
    if (r == 0) return 0;
    if (r != 2) return -1;
    return b[0] | (b[1] << 8);
}

int FilePutWChar(WCHAR c, FileBox* f) {
    uint8_t b[2] = {uint8_t(c), uint8_t(c >> 8)};
    return FileWrite(b, 1, 2, f) == 2 ? int(c) : -1;
}

namespace {
template <typename Out, typename Fetch>
int ReadLineInto(Out* buf, int limit, Fetch fetch, bool dropCr) {
    int n = 0;
    while (n < limit) {
        int c = fetch();
        if (c == -2) break;      // end of file
        if (c < 0) return -1;    // failed read
        if (c == 0 || (dropCr && c == '\r')) continue;
        buf[n++] = Out(c);
        if (c == '\n') break;
    }
    buf[n] = 0;
    return n == 0 ? -1 : n;
}
}  // namespace

int FileReadLine(char* buf, int limit, FileBox* f) {
    if (!f || limit < 0) return -1;
    return ReadLineInto(buf, limit, [f]() {
        uint8_t b;
        ssize_t r = ReadFd(f, &b, 1);
        return r == 1 ? int(b) : r == 0 ? -2 : -1;
    }, true);
}

int FileReadLineBytesW(WCHAR* buf, int limit, FileBox* f) {
    if (!f || limit < 0) return -1;
    return ReadLineInto(buf, limit, [f]() {
        uint8_t b;
        ssize_t r = ReadFd(f, &b, 1);
        return r == 1 ? int(b) : r == 0 ? -2 : -1;
    }, true);
}

int FileReadLineW(WCHAR* buf, int limit, FileBox* f) {
    if (!f || limit < 0) return -1;
    return ReadLineInto(buf, limit, [f]() {
        uint8_t b[2];
        ssize_t r = ReadFd(f, b, 2);
        return r == 2 ? int(b[0] | (b[1] << 8)) : r == 0 ? -2 : -1;
    }, false);
}

int FileWriteString(const char* text, FileBox* f) {
    if (!text) return -1;
    size_t n = std::strlen(text);
    return n == 0 ? 0 : int(FileWrite(text, 1, n, f));
}

int FilePrintf(FileBox* f, const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return -1;
    return FileWriteString(buf, f);
}

}  // namespace talk
