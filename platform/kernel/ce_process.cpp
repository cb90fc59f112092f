// Processes, shell start and the reboot control. Programs start by
// posix_spawn of their mapped file, never through a shell; each child is
// reaped by a thread of its own, which also makes its handle signalled.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/ce_clock.h"
#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "ce_file.h"
#include "ce_path.h"
#include "ce_serial.h"
#include "ce_sync.h"
#include "ce_system.h"

extern char** environ;

namespace ce::kernel {
namespace {

using ce::clock::WaitMutex;

class Process : public Object {
public:
    bool Waitable() const override { return true; }
    bool Signalled() const override { return done; }
    pid_t pid = 0;
    bool done = false;  // under WaitMutex
    DWORD exitCode = STILL_ACTIVE;
};

// Arguments as the device's programs split a command line: blanks separate,
// double quotes group, a backslash before a quote escapes it.
std::vector<std::string> SplitArgs(const std::u16string& line) {
    std::vector<std::string> args;
    std::u16string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char16_t c = line[i];
        if (c == u'\\' && i + 1 < line.size() && line[i + 1] == u'"') {
            cur += u'"';
            ++i;
            any = true;
        } else if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (any) args.push_back(ce::ToUtf8(cur));
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) args.push_back(ce::ToUtf8(cur));
    return args;
}

// Starts a host program with its arguments; the child gets this process's
// environment (CE_ROOT and the other settings travel with it).
bool Spawn(const std::string& host, const std::vector<std::string>& args, const std::string& dir,
           std::shared_ptr<Process>& out) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (access(host.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::vector<std::string> all{host};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling, whatever this process set.
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGCHLD);
    sigaddset(&def, SIGINT);
    sigaddset(&def, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int r = posix_spawn(&pid, host.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (r != 0) {
        SetLastError(ErrorFromErrno(r));
        ce::DebugLog("cannot start %s: %s", host.c_str(), strerror(r));
        return false;
    }
    auto p = std::make_shared<Process>();
    p->pid = pid;
    std::thread([p] {
        int status = 0;
        while (waitpid(p->pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> l(WaitMutex());
        p->exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                        : 0x80000000u | static_cast<DWORD>(WTERMSIG(status));
        p->done = true;
        ce::clock::Notify();
    }).detach();
    out = p;
    return true;
}

bool StartDeviceProgram(LPCWSTR app, const std::u16string& params, LPCWSTR dir, LPPROCESS_INFORMATION pi) {
    std::string host, hostDir;
    if (!app || !ce::HostPath(std::u16string_view(app), host)) {
        if (!app) SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (dir && *dir && !ce::HostPath(std::u16string_view(dir), hostDir)) return false;
    std::shared_ptr<Process> p;
    if (!Spawn(host, SplitArgs(params), hostDir, p)) return false;
    if (pi) {
        pi->hProcess = NewHandle(p);
        pi->hThread = NewHandle(p);  // the child's first thread ends with it
        pi->dwProcessId = static_cast<DWORD>(p->pid);
        pi->dwThreadId = static_cast<DWORD>(p->pid);
    }
    return true;
}

}  // namespace
}  // namespace ce::kernel

using namespace ce::kernel;

extern "C" BOOL CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                               DWORD, LPVOID, LPCWSTR dir, LPSTARTUPINFOW, LPPROCESS_INFORMATION pi) {
    if (pi) memset(pi, 0, sizeof *pi);
    std::u16string params = cmdLine ? cmdLine : u"";
    std::u16string program;
    if (!app || !*app) {
        // No program name: the first word of the command line is the program.
        auto args = SplitArgs(params);
        if (args.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        program = ce::FromUtf8(args[0]);
        size_t skip = params.find(program);
        params = skip == std::u16string::npos ? u"" : params.substr(skip + program.size());
        app = program.c_str();
    }
    return StartDeviceProgram(app, params, dir, pi) ? TRUE : FALSE;
}

extern "C" BOOL GetExitCodeProcess(HANDLE h, LPDWORD code) {
    auto p = LookupAs<Process>(h);
    if (!p || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    *code = p->done ? p->exitCode : STILL_ACTIVE;
    return TRUE;
}

extern "C" DWORD GetProcessId(HANDLE h) {
    auto p = LookupAs<Process>(h);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(p->pid);
}

// The process ends by SIGKILL, so its exit code is the signal's.
extern "C" BOOL TerminateProcess(HANDLE h, UINT /*code*/) {
    auto p = LookupAs<Process>(h);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    if (!p->done) kill(p->pid, SIGKILL);
    return TRUE;
}

namespace ce::kernel {
namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// A host program by path, or by bare name along PATH; empty when none.
std::string HostProgram(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t colon = all.find(':', start);
        std::string dir = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            struct stat st;
            if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

// The program that opens a target for the shell: the setting named first,
// then the next ones, then the desktop's opener. Empty: no association.
std::string Opener(std::initializer_list<std::string> settings) {
    for (const std::string& key : settings) {
        std::string v = ce::PlatformSetting(key);
        if (!v.empty()) return v;  // a configured program that is missing fails as missing
    }
    return HostProgram("xdg-open");
}

bool IsWebAddress(const std::u16string& t) {
    return _wcsnicmp(t.c_str(), u"http://", 7) == 0 || _wcsnicmp(t.c_str(), u"https://", 8) == 0;
}

// "name:" of two letters or more: an address of some scheme, not a drive.
bool HasScheme(const std::u16string& t) {
    size_t colon = t.find(u':');
    if (colon == std::u16string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i)
        if (!((t[i] >= u'a' && t[i] <= u'z') || (t[i] >= u'A' && t[i] <= u'Z') || t[i] == u'+' || t[i] == u'-' ||
              t[i] == u'.'))
            return false;
    return true;
}

BOOL ShellFail(LPSHELLEXECUTEINFOW info, DWORD error, int code) {
    SetLastError(error);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code));
    return FALSE;
}

BOOL ShellStarted(LPSHELLEXECUTEINFOW info, const std::shared_ptr<Process>& p) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(33));  // > 32: success
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = NewHandle(p);
    return TRUE;
}

// Opens target (a host path or a web address) with the opener, as its one
// argument: no shell reads it, so blanks, ';' or '$' in it stay text.
BOOL OpenWith(LPSHELLEXECUTEINFOW info, const std::string& opener, const std::string& target) {
    if (opener.empty()) return ShellFail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    std::string program = HostProgram(opener);
    if (program.empty()) return ShellFail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    std::shared_ptr<Process> p;
    if (!Spawn(program, {target}, "", p)) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_FNF));
        return FALSE;
    }
    return ShellStarted(info, p);
}

}  // namespace
}  // namespace ce::kernel

extern "C" BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
    if (!info || !info->lpFile || !*info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    bool edit = info->lpVerb && _wcsicmp(info->lpVerb, u"edit") == 0;
    if (info->lpVerb && *info->lpVerb && !edit && _wcsicmp(info->lpVerb, u"open") != 0)
        return ShellFail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    std::u16string target = info->lpFile;
    if (IsWebAddress(target)) {
        // Only web addresses go to the browser, and only as they are.
        for (char16_t c : target)
            if (c <= u' ' || c == 0x7F) return ShellFail(info, ERROR_INVALID_PARAMETER, SE_ERR_NOASSOC);
        return OpenWith(info, Opener({"Browser"}), ce::ToUtf8(target));
    }
    if (HasScheme(target)) return ShellFail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    std::string host;
    struct stat st;
    if (!ce::HostPath(std::u16string_view(target), host) || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ShellFail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    if (!edit && access(host.c_str(), X_OK) == 0) {
        // A program: its parameters become its arguments, split as a command line.
        PROCESS_INFORMATION pi{};
        std::u16string params = info->lpParameters ? info->lpParameters : u"";
        if (!StartDeviceProgram(info->lpFile, params, info->lpDirectory, &pi)) {
            info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_FNF));
            return FALSE;
        }
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(33));
        CloseHandle(pi.hThread);
        if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
            info->hProcess = pi.hProcess;
        else
            CloseHandle(pi.hProcess);
        return TRUE;
    }
    // A document: the editor for "edit", else the opener of its extension.
    size_t slash = host.find_last_of('/'), dot = host.find_last_of('.');
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Upper(host.substr(dot + 1));
    if (edit) return OpenWith(info, Opener({"Editor", "Open" + ext, "Open"}), host);
    return OpenWith(info, Opener({"Open" + ext, "Open"}), host);
}

extern "C" BOOL KernelIoControl(DWORD code, LPVOID, DWORD, LPVOID, DWORD, LPDWORD returned) {
    if (returned) *returned = 0;
    if (code != IOCTL_HAL_REBOOT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::string cmd = ce::PlatformSetting("Reboot");
    if (cmd.empty()) {
        ce::DebugLog("reboot requested; no reboot command is configured (Reboot= in platform.ini)");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // A host command with its arguments, split like a command line, no shell.
    auto args = SplitArgs(ce::FromUtf8(cmd));
    std::string program = args.front();
    args.erase(args.begin());
    ce::DebugLog("reboot requested: running %s", cmd.c_str());
    std::shared_ptr<Process> p;
    if (!Spawn(program, args, "", p)) return FALSE;
    std::unique_lock<std::mutex> l(WaitMutex());
    // The command's own time, not the platform clock's: it runs on the host.
    while (!p->done) ce::clock::WaitUntil(l, UINT64_MAX, [&] { return p->done; });
    if (p->exitCode != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}
