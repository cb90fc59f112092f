/*
 * Reads whole host files up to a size limit, and lets a caller swap in other bytes for a file or
 * make its reads fail. ReadHostFile takes a descriptor from OpenMemoryFile, turns to the disk only
 * when that gives -1, and asks ReadsFail before it reads a byte. Both hooks compare paths in the
 * form Normal gives. The memory files and the failing path have a lock each, and no function here
 * holds both at once.
 */
#include "ce_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/ce_debug.h"

namespace ce {
namespace {

std::mutex g_faultLock;
bool g_faultSet = false;  // by SetFailingReads, which wins over the environment
std::string g_failing;

// Works on the text of the path only, so links are not followed: in the folder /w, "a/../b"
// becomes "/w/b". Empty stays empty, which ReadsFail takes as no failing file.
std::string Normal(const std::string& p) {
    if (p.empty()) return p;
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    return (ec ? std::filesystem::path(p) : a).lexically_normal().string();
}

std::mutex g_memoryLock;
std::atomic<bool> g_anyMemoryFile{false};
std::map<std::string, std::string> g_memoryFiles;

}  // namespace

void SetMemoryFile(const std::string& hostPath, std::string bytes) {
    std::lock_guard<std::mutex> l(g_memoryLock);
    g_memoryFiles[Normal(hostPath)] = std::move(bytes);
    g_anyMemoryFile = true;
}

void ClearMemoryFiles() {
    std::lock_guard<std::mutex> l(g_memoryLock);
    g_memoryFiles.clear();
    g_anyMemoryFile = false;
}

int OpenMemoryFile(const std::string& hostPath) {
    // Checked before the lock, so that with no memory file set an open costs neither the lock nor
    // the path work.
    if (!g_anyMemoryFile) return -1;
    std::lock_guard<std::mutex> l(g_memoryLock);
    auto it = g_memoryFiles.find(Normal(hostPath));
    if (it == g_memoryFiles.end()) return -1;
    int fd = memfd_create("ce-memory-file", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const std::string& b = it->second;
    for (size_t put = 0; put < b.size();) {
        ssize_t n = write(fd, b.data() + put, b.size() - put);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        put += size_t(n);
    }
    // The writes left the offset at the end; without this the reader would get end of file at
    // once.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

void SetFailingReads(const std::string& hostPath) {
    std::lock_guard<std::mutex> l(g_faultLock);
    g_faultSet = true;
    g_failing = Normal(hostPath);
}

bool ReadsFail(const std::string& hostPath) {
    std::lock_guard<std::mutex> l(g_faultLock);
    // The environment is looked at once at most. SetFailingReads sets the same flag, even with an
    // empty path, so the variable cannot switch the fault on again afterwards.
    if (!g_faultSet) {
        g_faultSet = true;
        if (const char* e = getenv("CE_FAIL_READS"); e && *e) {
            g_failing = Normal(e);
            DebugLog("reads of %s fail (CE_FAIL_READS)", g_failing.c_str());
        }
    }
    return !g_failing.empty() && Normal(hostPath) == g_failing;
}

ReadResult ReadHostFile(const std::string& hostPath, std::string& out, size_t limit) {
    out.clear();
    int fd = OpenMemoryFile(hostPath);
    if (fd < 0) fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
    struct stat st;
    ReadResult r = ReadResult::kRead;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit ||
        ReadsFail(hostPath)) {
        r = ReadResult::kFailed;
    } else {
        // The size is a hint only: a file that grows or shrinks meanwhile is
        // read to its end, within the limit.
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        for (;;) {
            // A full buffer does not prove the end of the file. Below the limit it grows: 10 bytes
            // read into 10 make it 4106, and the next read returns 0. At the limit one probe byte
            // tells a file that just fits from a longer one.
            if (got == out.size()) {
                if (out.size() >= limit) {
                    char probe;
                    ssize_t n = read(fd, &probe, 1);
                    if (n != 0) r = ReadResult::kFailed;
                    break;
                }
                out.resize(std::min(limit, out.size() + 4096));
            }
            ssize_t n = read(fd, &out[got], out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r = ReadResult::kFailed;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    }
    close(fd);
    if (r != ReadResult::kRead) out.clear();
    return r;
}

}  // namespace ce
