// Run-time libraries over dlopen. A module handle is the library's load
// base, the same value GetModuleHandle and the resource functions use.
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "base/ce_debug.h"
#include "base/ce_module.h"
#include "base/ce_text.h"
#include "ce_file.h"
#include "ce_path.h"
#include "ce_system.h"

namespace {

struct Loaded {
    void* dl;
    int refs;
};

struct Libs {
    std::mutex m;
    std::map<HMODULE, Loaded> byBase;
};
Libs& L() {
    static Libs* l = new Libs;
    return *l;
}

// The device's core library is the platform itself; of its names, these
// are the ones it does not offer here (the system memory division).
const std::set<std::string>& AbsentCoreNames() {
    static const std::set<std::string> s{"GetSystemMemoryDivision", "SetSystemMemoryDivision"};
    return s;
}

HMODULE CoreModule() { return ce::ModuleOf(reinterpret_cast<const void*>(&LoadLibraryW)); }

HMODULE BaseOf(void* dl) {
    link_map* lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
    struct Ctx {
        ElfW(Addr) bias;
        const char* name;
        void* base;
    } ctx{lm->l_addr, lm->l_name, nullptr};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* p) -> int {
            auto* c = static_cast<Ctx*>(p);
            if (info->dlpi_addr != c->bias) return 0;
            if (c->name && info->dlpi_name && strcmp(c->name, info->dlpi_name) != 0) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    c->base = reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr -
                                                      info->dlpi_phdr[i].p_offset);
                    return 1;
                }
            return 0;
        },
        &ctx);
    return reinterpret_cast<HMODULE>(ctx.base);
}

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.find_last_of('/'));
}

// A bare name is looked for in the program's folder, without regard to case.
bool FindLibrary(const std::u16string& name, std::string& host) {
    bool bare = name.find_first_of(u"\\/") == std::u16string::npos;
    if (!bare) return ce::HostPath(std::u16string_view(name), host);
    if (!ce::IsSafeRelativePath(name)) return false;
    std::string dir = ProgramFolder();
    std::u16string want(name);
    for (auto& c : want) c = towlower(c);
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        std::u16string n = ce::FromUtf8(e->d_name);
        for (auto& c : n) c = towlower(c);
        if (n == want) {
            host = dir + "/" + e->d_name;
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

extern "C" HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string n(name);
    if (_wcsicmp(n.c_str(), u"coredll.dll") == 0 || _wcsicmp(n.c_str(), u"coredll") == 0) return CoreModule();
    std::string host;
    if (!FindLibrary(n, host)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* e = dlerror();
        ce::DebugLog("LoadLibrary %s: %s", host.c_str(), e ? e : "?");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE base = BaseOf(dl);
    if (!base) {
        dlclose(dl);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Libs& l = L();
    std::lock_guard<std::mutex> g(l.m);
    auto& e = l.byBase[base];
    if (e.refs > 0) dlclose(dl);  // the loader counts too; keep one of ours per module
    else e.dl = dl;
    ++e.refs;
    return base;
}

extern "C" BOOL FreeLibrary(HMODULE module) {
    if (module == CoreModule()) return TRUE;
    Libs& l = L();
    std::lock_guard<std::mutex> g(l.m);
    auto it = l.byBase.find(module);
    if (it == l.byBase.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.refs == 0) {
        dlclose(it->second.dl);
        l.byBase.erase(it);
    }
    return TRUE;
}

extern "C" FARPROC GetProcAddressA(HMODULE module, LPCSTR name) {
    if (!name || IS_INTRESOURCE(name)) {
        // Exports have no ordinals here.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* dl = nullptr;
    bool own = false;
    if (module == CoreModule()) {
        if (AbsentCoreNames().count(name)) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        dl = dlopen(ce::ModulePath(module), RTLD_NOW | RTLD_NOLOAD);
        own = true;
    } else if (!module || module == GetModuleHandleW(nullptr)) {
        dl = dlopen(nullptr, RTLD_NOW);
        own = true;
    } else {
        Libs& l = L();
        std::lock_guard<std::mutex> g(l.m);
        auto it = l.byBase.find(module);
        if (it != l.byBase.end()) dl = it->second.dl;
    }
    if (!dl) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* sym = dlsym(dl, name);
    if (own) dlclose(dl);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

extern "C" FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
    if (!name || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddressA(module, ce::ToUtf8(name).c_str());
}
