#include "ce_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "base/ce_debug.h"
#include "base/ce_text.h"

namespace ce {
namespace {

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::u16string Folded(std::string_view utf8) {
    std::u16string s = FromUtf8(utf8);
    for (auto& c : s) c = towlower(c);
    return s;
}

// The entry of `dir` whose name equals `name` without regard to case.
bool FindCaseless(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return false;
    std::u16string want = Folded(name);
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (Folded(e->d_name) == want) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

bool SplitParts(std::string_view path, std::vector<std::string>& parts) {
    std::string cur;
    auto flush = [&]() -> bool {
        if (cur == "..") return false;
        if (!cur.empty() && cur != ".") parts.push_back(cur);
        cur.clear();
        return true;
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!flush()) return false;
        } else {
            cur += c;
        }
    }
    return flush();
}

}  // namespace

std::string DeviceRoot() {
    const char* r = getenv("CE_ROOT");
    std::string root = r && *r ? r : "/";
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

bool HostPath(std::string_view dev, std::string& host) {
    if (dev.empty() || dev.find('\0') != std::string_view::npos) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    // A drive letter has no meaning on the device's single tree.
    if (dev.size() >= 2 && dev[1] == ':') {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    std::vector<std::string> parts;
    if (!SplitParts(dev, parts)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    std::string out = DeviceRoot();
    bool matching = true;  // once a name is missing, the rest cannot exist either
    for (const auto& p : parts) {
        std::string next = out + "/" + p;
        if (matching && !Exists(next)) {
            std::string found;
            if (FindCaseless(out, p, found))
                next = out + "/" + found;
            else
                matching = false;
        }
        out = std::move(next);
    }
    host = out.empty() ? "/" : out;
    return true;
}

bool HostPath(std::u16string_view dev, std::string& host) { return HostPath(ToUtf8(dev), host); }

std::u16string DevicePath(const std::string& hostPath) {
    std::string root = DeviceRoot();
    std::string rest = hostPath;
    if (!root.empty()) {
        if (hostPath.compare(0, root.size(), root) == 0 &&
            (hostPath.size() == root.size() || hostPath[root.size()] == '/'))
            rest = hostPath.substr(root.size());
    }
    if (rest.empty()) rest = "/";
    for (auto& c : rest)
        if (c == '/') c = '\\';
    return FromUtf8(rest);
}

bool IsSafeRelativePath(std::u16string_view name) {
    if (name.empty()) return false;
    if (name[0] == u'\\' || name[0] == u'/') return false;
    if (name.size() >= 2 && name[1] == u':') return false;
    std::vector<std::string> parts;
    if (name.find(u'\0') != std::u16string_view::npos) return false;
    return SplitParts(ToUtf8(name), parts) && !parts.empty();
}

bool JoinSafe(std::u16string_view folder, std::u16string_view name, std::u16string& out) {
    if (!IsSafeRelativePath(name)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    out.assign(folder);
    if (!out.empty() && out.back() != u'\\' && out.back() != u'/') out += u'\\';
    out += name;
    return true;
}

namespace {

// New files of earlier replaces of this file whose writer died before the
// rename (power cut, kill): nobody else would ever remove them.
void RemoveOrphanedNewFiles(const std::string& dir, const std::string& base) {
    const std::string prefix = "." + base + ".new";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '-' || pid == getpid()) continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

}  // namespace

bool ReplaceHostFileContents(const std::string& hostPath, const void* data, size_t size) {
    std::string dir = ".";
    std::string base = hostPath;
    if (auto slash = hostPath.find_last_of('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : hostPath.substr(0, slash);
        base = hostPath.substr(slash + 1);
    }
    RemoveOrphanedNewFiles(dir, base);
    // Unique per process and call, so that two writers never share a new file.
    static std::atomic<unsigned> counter{0};
    std::string tmp = (dir == "/" ? "" : dir) + "/." + base + ".new" + std::to_string(getpid()) + "-" +
                      std::to_string(counter++);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Keep the permissions the old file had.
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), hostPath.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        SetLastError(ERROR_WRITE_FAULT);
        DebugLog("replace of %s failed: %s", hostPath.c_str(), strerror(errno));
        return false;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool ReplaceFileContents(std::u16string_view devicePath, const void* data, size_t size) {
    std::string host;
    if (!HostPath(devicePath, host)) return false;
    return ReplaceHostFileContents(host, data, size);
}

bool OnlyOwnerCanWrite(const std::string& hostPath, std::string* why) {
    auto no = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return no("missing");
    const uid_t me = geteuid();
    if (st.st_uid != 0 && st.st_uid != me) return no("owned by another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return no("writable by other users");
    std::string folder = hostPath.substr(0, hostPath.find_last_of('/'));
    if (folder.empty()) folder = "/";
    struct stat dir;
    if (hostPath.find('/') != std::string::npos && stat(folder.c_str(), &dir) == 0 &&
        (dir.st_uid != 0 && dir.st_uid != me ? true : (dir.st_mode & (S_IWGRP | S_IWOTH)) && !(dir.st_mode & S_ISVTX)))
        return no("in a folder other users can write");
    return true;
}

}  // namespace ce
