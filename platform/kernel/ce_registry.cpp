// The registry: one text file below the device root, <root>/.ce/registry.txt,
// in the form
//   [HKEY_CURRENT_USER\Software\Kestrova\IME\Parlo32]
//   "Volume"=dword:00000005
//   "Path"="\\SDMMC\\tarvik"
//   "Blob"=hex(3):01,02,ff
// Keys and value names are matched without regard to case. Every change
// rewrites the file by replace-by-rename under a lock, so that two programs
// writing at once lose nothing and a power loss leaves a whole file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "ce_handle.h"
#include "ce_path.h"
#include "ce_read.h"
#include "ce_system.h"

namespace {

// The data is kept as raw bytes, the way the calls pass it: Load stores a string as 16-bit units
// with a terminator and a dword as its four bytes in memory order.
struct Value {
    DWORD type = REG_NONE;
    std::string data;
};
struct Key {
    std::string name;  // as first written
    std::map<std::string, std::pair<std::string, Value>> values;  // folded name -> (name, value)
};
using Store = std::map<std::string, Key>;  // folded path -> key

// Goes through UTF-16 because letters beyond ASCII take several bytes in UTF-8 and cannot be
// lowered byte by byte. Storing and looking up must both use this, or a key written in another
// case is not found.
std::string Fold(const std::string& s) {
    std::u16string w = ce::FromUtf8(s);
    for (auto& c : w) c = towlower(c);
    return ce::ToUtf8(w);
}

std::string FilePath() { return ce::DeviceRoot() + "/.ce/registry.txt"; }

// A line break has to be escaped because Load reads line by line. Backslashes are doubled, so a
// real backslash followed by "n" is written as two backslashes and "n" and does not come back as a
// line break.
std::string Quote(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        if (c == '\n') {
            o += "\\n";
            continue;
        }
        o += c;
    }
    return o + "\"";
}

// Starts at the quote at i and, on success, leaves i just after the closing quote, where Load
// expects the "=" of a value line. Text that ends before its closing quote gives false.
bool Unquote(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
        ++i;
    }
    if (i >= s.size()) return false;
    ++i;
    return true;
}

// False when the file is there but cannot be read (a failing card, a folder in
// its place): the store is empty then, and no change is written over it.
bool Load(Store& st) {
    st.clear();
    std::string bytes;
    ce::ReadResult r = ce::ReadHostFile(FilePath(), bytes, size_t(16) << 20);
    // A missing file is no failure: bytes stays empty, the result is an empty store and true, and
    // so the first change can create the file.
    if (r == ce::ReadResult::kFailed) {
        ce::DebugLog("registry: %s cannot be read; it is left as it is", FilePath().c_str());
        return false;
    }
    std::istringstream f(bytes);
    std::string line;
    Key* cur = nullptr;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The last bracket ends the name, so a key name may itself contain "]".
            auto e = line.rfind(']');
            if (e == std::string::npos) continue;
            std::string name = line.substr(1, e - 1);
            // Pointers into a std::map stay valid when more keys are added. A section that appears
            // twice is merged into one key under its first spelling.
            cur = &st[Fold(name)];
            if (cur->name.empty()) cur->name = name;
            continue;
        }
        if (!cur) continue;
        size_t i = 0;
        std::string name;
        // "@" stands for the value with the empty name; Save writes it the same way.
        if (line[0] == '@') {
            i = 1;
        } else if (!Unquote(line, i, name)) {
            continue;
        }
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        Value v;
        std::string rest = line.substr(i);
        if (!rest.empty() && rest[0] == '"') {
            size_t j = 0;
            std::string text;
            if (!Unquote(rest, j, text)) continue;
            v.type = REG_SZ;
            std::u16string w = ce::FromUtf8(text);
            // The extra unit is the terminator, which the file does not show: "ab" becomes 6
            // bytes.
            v.data.assign(reinterpret_cast<const char*>(w.c_str()), (w.size() + 1) * 2);
        } else if (rest.compare(0, 6, "dword:") == 0) {
            DWORD d = static_cast<DWORD>(strtoul(rest.c_str() + 6, nullptr, 16));
            v.type = REG_DWORD;
            v.data.assign(reinterpret_cast<const char*>(&d), 4);
        } else if (rest.compare(0, 4, "hex(") == 0) {
            // The type is in hex too, and strtoul leaves e at the closing bracket:
            // "hex(3):01,02,ff" gives type 3 and three bytes.
            char* e;
            v.type = static_cast<DWORD>(strtoul(rest.c_str() + 4, &e, 16));
            if (strncmp(e, "):", 2) != 0) continue;
            const char* p = e + 2;
            while (*p) {
                char* q;
                unsigned long b = strtoul(p, &q, 16);
                // No digits were read, so p would never move on; the bytes up to here are kept.
                if (q == p) break;
                v.data.push_back(static_cast<char>(b & 0xFF));
                p = *q == ',' ? q + 1 : q;
            }
        } else {
            continue;
        }
        cur->values[Fold(name)] = {name, v};
    }
    return true;
}

// Writes the whole store, keys and values in the order of their folded names. Lines starting with
// ";" are not in the store and so are not written back.
bool Save(const Store& st) {
    std::ostringstream o;
    for (const auto& [k, key] : st) {
        o << "[" << key.name << "]\n";
        for (const auto& [vn, nv] : key.values) {
            const auto& [name, v] = nv;
            o << (name.empty() ? "@" : Quote(name)) << "=";
            // The terminators are dropped here and Load adds one back. A type without a text form
            // of its own, such as REG_EXPAND_SZ, takes the hex branch, which records the type
            // number.
            if (v.type == REG_SZ && v.data.size() % 2 == 0) {
                std::u16string w(v.data.size() / 2, u'\0');
                memcpy(w.data(), v.data.data(), v.data.size());
                while (!w.empty() && w.back() == 0) w.pop_back();
                o << Quote(ce::ToUtf8(w));
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                DWORD d;
                memcpy(&d, v.data.data(), 4);
                char b[16];
                snprintf(b, sizeof b, "dword:%08x", d);
                o << b;
            } else {
                char b[8];
                snprintf(b, sizeof b, "hex(%x):", v.type);
                o << b;
                for (size_t i = 0; i < v.data.size(); ++i) {
                    snprintf(b, sizeof b, i ? ",%02x" : "%02x", static_cast<unsigned char>(v.data[i]));
                    o << b;
                }
            }
            o << "\n";
        }
        o << "\n";
    }
    std::string dir = ce::DeviceRoot() + "/.ce";
    // The result is not checked because an existing folder fails here too; if the folder could not
    // be made, the replacement below reports it.
    mkdir(dir.c_str(), 0755);
    std::string s = o.str();
    return ce::ReplaceHostFileContents(FilePath(), s.data(), s.size());
}

// Serialises changes between threads (the mutex) and processes (flock on a
// lock file beside the registry).
class Locked {
public:
    // The mutex comes first, then the file lock. The mutex is not recursive, so a thread that
    // holds one Locked must not make a second.
    Locked() : g_(M()) {
        std::string dir = ce::DeviceRoot() + "/.ce";
        mkdir(dir.c_str(), 0755);
        // The lock has a file of its own because each save renames a new file over the registry,
        // and a lock on the old one would no longer keep others out. O_CLOEXEC keeps started
        // programs from inheriting the descriptor and holding the lock on.
        fd_ = open((dir + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~Locked() {
        // Closing the descriptor releases the flock; the mutex follows when g_ is destroyed, after
        // this body.
        if (fd_ >= 0) close(fd_);
    }
    static std::mutex& M() {
        static std::mutex m;
        return m;
    }

private:
    std::lock_guard<std::mutex> g_;
    int fd_ = -1;
};

// An open key is only a path. Each call loads the file again, so changes made by other programs
// are seen.
class RegKey : public ce::kernel::Object {
public:
    std::string path;  // "HKEY_...\\sub\\key", as written
};

// Null means that the handle is not one of the four roots and has to be looked up as a RegKey.
const char* RootName(HKEY k) {
    switch (reinterpret_cast<ULONG_PTR>(k)) {
        case 0x80000000u: return "HKEY_CLASSES_ROOT";
        case 0x80000001u: return "HKEY_CURRENT_USER";
        case 0x80000002u: return "HKEY_LOCAL_MACHINE";
        case 0x80000003u: return "HKEY_USERS";
        default: return nullptr;
    }
}

// Adds sub to the key's path without its outer backslashes: HKEY_CURRENT_USER with "\Software\X\"
// gives "HKEY_CURRENT_USER\Software\X". A null or empty sub, or one of backslashes only, names the
// key itself.
bool PathOf(HKEY key, LPCWSTR sub, std::string& out) {
    if (const char* r = RootName(key)) {
        out = r;
    } else {
        auto k = ce::kernel::LookupAs<RegKey>(reinterpret_cast<HANDLE>(key));
        if (!k) return false;
        out = k->path;
    }
    if (sub && *sub) {
        std::string s = ce::ToUtf8(sub);
        while (!s.empty() && s.back() == '\\') s.pop_back();
        size_t i = 0;
        while (i < s.size() && s[i] == '\\') ++i;
        if (i < s.size()) out += "\\" + s.substr(i);
    }
    return true;
}

HKEY NewKey(const std::string& path) {
    auto k = std::make_shared<RegKey>();
    k->path = path;
    return reinterpret_cast<HKEY>(ce::kernel::NewHandle(k));
}

}  // namespace

extern "C" LONG RegOpenKeyExW(HKEY key, LPCWSTR sub, DWORD, REGSAM, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (!PathOf(key, sub, path)) return ERROR_INVALID_HANDLE;
    Locked l;
    Store st;
    // The result is not looked at: with a file that cannot be read the store is empty, so root
    // keys still open and others are not found.
    Load(st);
    // A root key always exists.
    if (path.find('\\') != std::string::npos && !st.count(Fold(path))) return ERROR_FILE_NOT_FOUND;
    *result = NewKey(path);
    return ERROR_SUCCESS;
}

extern "C" LONG RegCreateKeyExW(HKEY key, LPCWSTR sub, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                                HKEY* result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (!PathOf(key, sub, path)) return ERROR_INVALID_HANDLE;
    Locked l;
    Store st;
    // Has to stop here: the store is empty after a failed load, and saving it would replace the
    // whole registry with this one key.
    if (!Load(st)) return ERROR_ACCESS_DENIED;
    // Taken before st[...] below, which inserts the key and would make the answer true every time.
    bool existed = st.count(Fold(path)) > 0;
    if (!existed) {
        st[Fold(path)].name = path;
        if (!Save(st)) return ERROR_ACCESS_DENIED;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewKey(path);
    return ERROR_SUCCESS;
}

extern "C" LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    std::string path;
    if (!PathOf(key, nullptr, path)) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    // Copied out, so that the locks are released before the caller's memory is written.
    Value v;
    {
        Locked l;
        Store st;
        Load(st);
        auto k = st.find(Fold(path));
        if (k == st.end()) return ERROR_FILE_NOT_FOUND;
        auto it = k->second.values.find(Fold(name ? ce::ToUtf8(name) : ""));
        if (it == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
        v = it->second.second;
    }
    if (type) *type = v.type;
    DWORD need = static_cast<DWORD>(v.data.size());
    // Without a buffer the call only reports type and size. With one that is too small it copies
    // nothing and returns the size needed: "ab" takes 6 bytes, so a size of 4 comes back as 6 with
    // ERROR_MORE_DATA.
    if (!data) {
        if (size) *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    memcpy(data, v.data.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

extern "C" LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::string path;
    if (!PathOf(key, nullptr, path)) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
    Locked l;
    Store st;
    if (!Load(st)) return ERROR_ACCESS_DENIED;
    // Adds the key when the file has no section for it, as for a root key that gets its first
    // value.
    Key& k = st[Fold(path)];
    if (k.name.empty()) k.name = path;
    std::string n = name ? ce::ToUtf8(name) : "";
    Value v;
    v.type = type;
    v.data.assign(reinterpret_cast<const char*>(data), size);
    // A string that was given without its terminator keeps one.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && (v.data.size() % 2 != 0)) v.data.push_back('\0');
    // For "ab" given as 4 bytes the last two are not both zero, so two are added and 6 are stored;
    // given with its terminator it stays at 6. An empty string becomes just the terminator.
    if (type == REG_SZ && (v.data.size() < 2 || v.data[v.data.size() - 1] || v.data[v.data.size() - 2]))
        v.data.append(2, '\0');
    // Replaces the spelling of the value name along with the data, while the key keeps its first
    // spelling.
    k.values[Fold(n)] = {n, v};
    return Save(st) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

extern "C" LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    std::string path;
    if (!PathOf(key, nullptr, path)) return ERROR_INVALID_HANDLE;
    Locked l;
    Store st;
    if (!Load(st)) return ERROR_ACCESS_DENIED;
    auto k = st.find(Fold(path));
    // When nothing was erased it returns before the save, so the file is not rewritten. A key that
    // loses its last value stays.
    if (k == st.end() || !k->second.values.erase(Fold(name ? ce::ToUtf8(name) : ""))) return ERROR_FILE_NOT_FOUND;
    return Save(st) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

extern "C" LONG RegCloseKey(HKEY key) {
    // Root keys have no handle behind them, so there is nothing to close.
    if (RootName(key)) return ERROR_SUCCESS;
    // Looked up first, so that a handle of another kind is refused here and not closed.
    if (!ce::kernel::LookupAs<RegKey>(reinterpret_cast<HANDLE>(key))) return ERROR_INVALID_HANDLE;
    CloseHandle(reinterpret_cast<HANDLE>(key));
    return ERROR_SUCCESS;
}
