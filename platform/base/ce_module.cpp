/*
 * Keeps a process-wide table of resources by module, type and name, finds loaded modules, and
 * supplies thread and process ids. A module handle is the load base of its ELF object, and it must
 * equal the address dladdr reports, since that value is the key into the tables. Resources are
 * registered first; FindResourceW then returns a pointer to the table entry, which the lock and
 * size calls read directly.
 */
#include "ce_module.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ce_text.h"

namespace {

struct Key {
    std::u16string type;  // "#n" for numbers, else upper-cased text
    std::u16string name;
    bool operator<(const Key& o) const { return type != o.type ? type < o.type : name < o.name; }
};

struct Resource {
    const void* data;
    size_t size;
};

// The mutex guards all three maps. Their entries are never erased, which keeps resource handles
// and path pointers valid once handed out.
struct Registry {
    std::mutex m;
    std::map<HINSTANCE, std::map<Key, Resource>> res;
    std::map<HINSTANCE, std::vector<Key>> order;
    std::map<HINSTANCE, std::string> paths;
};

Registry& Reg() {
    static Registry* r = new Registry;  // lives for the process; modules register from static initialisers
    return *r;
}

// The number 10 and the text "#10" both become "#10", while "icon" and "Icon" both become "ICON",
// so different spellings of one name meet in one key.
std::u16string KeyOf(LPCWSTR s) {
    if (IS_INTRESOURCE(s)) return u"#" + ce::FromUtf8(std::to_string(reinterpret_cast<uintptr_t>(s)));
    std::u16string k(s);
    if (!k.empty() && k[0] == u'#') return k;  // "#123" names the number 123, as on the device
    for (auto& c : k) c = towupper(c);
    return k;
}

// The load base of the program itself: the first object the loader lists.
void* dlinfo_main_base() {
    // The base is the load bias plus the first loadable segment's address less its file offset:
    // with bias 0, address 0x400000 and offset 0 it is 0x400000. Worked out once and kept.
    static void* base = [] {
        void* b = nullptr;
        dl_iterate_phdr(
            [](struct dl_phdr_info* info, size_t, void* p) -> int {
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        *static_cast<void**>(p) = reinterpret_cast<void*>(
                            info->dlpi_addr + info->dlpi_phdr[i].p_vaddr - info->dlpi_phdr[i].p_offset);
                        break;
                    }
                return 1;
            },
            &b);
        return b;
    }();
    return base;
}

}  // namespace

// Asked on every critical-section entry: one system call per thread, not per call.
namespace {
// Zero means not asked yet; no thread has that id.
thread_local DWORD t_tid = 0;
// A forked child's thread has a new id; forget the parent's.
const int g_atfork = pthread_atfork(nullptr, nullptr, [] { t_tid = 0; });
}  // namespace
extern "C" DWORD GetCurrentThreadId() {
    if (!t_tid) t_tid = static_cast<DWORD>(syscall(SYS_gettid));
    return t_tid;
}
extern "C" DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace ce {

// Besides finding the handle, this records the module's path on first sight, so ModulePath gives
// an empty string for a module never looked up here.
HINSTANCE ModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fbase) return nullptr;
    HINSTANCE h = reinterpret_cast<HINSTANCE>(info.dli_fbase);
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.m);
    if (!r.paths.count(h)) {
        // The main program reports argv[0]-like names; take the real path.
        std::string p = info.dli_fname ? info.dli_fname : "";
        char buf[4096];
        if (h == reinterpret_cast<HINSTANCE>(dlinfo_main_base())) {
            // readlink adds no terminator, so the text is taken by length; if the call fails, the
            // loader's name stays.
            ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
            if (n > 0) p.assign(buf, static_cast<size_t>(n));
        }
        r.paths[h] = p;
    }
    return h;
}

// The pointer stays good after the lock is released because a path is written once and never
// removed.
const char* ModulePath(HINSTANCE module) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.m);
    auto it = r.paths.find(module);
    return it == r.paths.end() ? "" : it->second.c_str();
}

// Stores the data pointer without copying, so the bytes must outlive their use. Registering the
// same key again replaces the entry in place: handles already given out see the new data, and
// ResourceCount does not change.
void RegisterResource(HINSTANCE module, LPCWSTR type, LPCWSTR name, const void* data, size_t size) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.m);
    Key k{KeyOf(type), KeyOf(name)};
    auto& m = r.res[module];
    // Must come before the assignment below, which creates the key.
    if (!m.count(k)) r.order[module].push_back(k);
    m[k] = Resource{data, size};
}

size_t ResourceCount(HINSTANCE module, LPCWSTR type) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.m);
    std::u16string t = KeyOf(type);
    size_t n = 0;
    for (const auto& k : r.order[module])
        if (k.type == t) ++n;
    return n;
}

}  // namespace ce

extern "C" HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) return reinterpret_cast<HMODULE>(dlinfo_main_base());
    // A loaded library by its file name, compared without case.
    std::u16string want(name);
    for (auto& c : want) c = towupper(c);
    struct Ctx {
        std::u16string want;
        void* base = nullptr;
    } ctx{want};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* p) -> int {
            // The match is on the whole file name, extension included. Without a slash,
            // find_last_of gives npos, and npos + 1 wraps to 0, which keeps the full text.
            auto* c = static_cast<Ctx*>(p);
            std::string path = info->dlpi_name ? info->dlpi_name : "";
            std::string base = path.substr(path.find_last_of('/') + 1);
            std::u16string b = ce::FromUtf8(base);
            for (auto& ch : b) ch = towupper(ch);
            if (!b.empty() && b == c->want && info->dlpi_phnum) {
                // The load base as dladdr reports it: the lowest mapped segment.
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        c->base = reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr -
                                                          info->dlpi_phdr[i].p_offset);
                        break;
                    }
                return 1;
            }
            return 0;
        },
        &ctx);
    if (!ctx.base) SetLastError(ERROR_MOD_NOT_FOUND);
    return reinterpret_cast<HMODULE>(ctx.base);
}

// Name comes before type here, the reverse of RegisterResource and Key.
extern "C" HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!module) module = GetModuleHandleW(nullptr);
    Registry& r = Reg();
    std::lock_guard<std::mutex> l(r.m);
    auto mi = r.res.find(module);
    if (mi != r.res.end()) {
        auto it = mi->second.find(Key{KeyOf(type), KeyOf(name)});
        // Map nodes never move, so the entry itself serves as the handle.
        if (it != mi->second.end()) return reinterpret_cast<HRSRC>(&it->second);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// The handle passes through unchanged, so there is nothing to free afterwards.
extern "C" HGLOBAL LoadResource(HMODULE, HRSRC res) { return reinterpret_cast<HGLOBAL>(res); }

extern "C" LPVOID LockResource(HGLOBAL res) {
    return res ? const_cast<void*>(reinterpret_cast<const Resource*>(res)->data) : nullptr;
}

extern "C" DWORD SizeofResource(HMODULE, HRSRC res) {
    return res ? static_cast<DWORD>(reinterpret_cast<const Resource*>(res)->size) : 0;
}
