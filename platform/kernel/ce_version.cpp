// Version resources. ce_version() (cmake/ce_version.cmake) puts a small text
// block into the ".ce_version" section of a program file; reading it back
// works for any file, loaded or not, because it comes from the file itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "ce_path.h"
#include "ce_system.h"

namespace ce {
namespace {

// The version block that ParseVersionText writes and VerQueryValueW walks: these 4 bytes, a DWORD
// with the total size, the 52-byte VS_FIXEDFILEINFO at 8, the translation count at 60 with its
// DWORDs, then the string count and the strings. Writer and reader share no struct for it, so a
// change of layout must be made in both.
constexpr char kMagic[4] = {'C', 'E', 'V', 'B'};
constexpr size_t kFixedAt = 8;
constexpr size_t kTransAt = kFixedAt + sizeof(VS_FIXEDFILEINFO);

void PutDword(std::string& s, DWORD v) {
    char b[4];
    memcpy(b, &v, 4);
    s.append(b, 4);
}

// Testing at > size first keeps size - at from wrapping round. The memcpy allows an offset of any
// alignment.
bool GetDword(const BYTE* base, size_t size, size_t at, DWORD& v) {
    if (at > size || size - at < 4) return false;
    memcpy(&v, base + at, 4);
    return true;
}

// "1.2.3.4" (or "1, 2, 3, 4") into the two packed words.
void PackVersion(const std::string& text, DWORD& ms, DWORD& ls) {
    unsigned part[4] = {0, 0, 0, 0};
    int i = 0;
    const char* p = text.c_str();
    while (*p && i < 4) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            unsigned long v = strtoul(p, const_cast<char**>(&p), 10);
            // Each part has 16 bits, so 65537 becomes 1 instead of spilling into its neighbour.
            part[i++] = static_cast<unsigned>(v & 0xFFFF);
        } else {
            ++p;
        }
    }
    ms = (part[0] << 16) | part[1];
    ls = (part[2] << 16) | part[3];
}

using ReadAt = std::function<bool(uint64_t off, size_t n, void* out)>;

// Finds a section by name through a read callback, so that one parser serves both an image in
// memory and an open file. False means malformed, unreadable or simply not there; out may already
// have been changed when the last read fails.
bool ElfSection(uint64_t fileSize, const ReadAt& read, const char* want, std::string& out) {
    unsigned char eh[64];
    if (fileSize < sizeof eh || !read(0, sizeof eh, eh)) return false;
    if (memcmp(eh, "\x7f" "ELF", 4) != 0 || eh[4] != 2 /*64-bit*/ || eh[5] != 1 /*little-endian*/) return false;
    uint64_t shoff;
    uint16_t shentsize, shnum, shstrndx;
    memcpy(&shoff, eh + 0x28, 8);
    memcpy(&shentsize, eh + 0x3A, 2);
    memcpy(&shnum, eh + 0x3C, 2);
    memcpy(&shstrndx, eh + 0x3E, 2);
    if (shentsize < 64 || shnum == 0 || shstrndx >= shnum) return false;
    // Dividing the space left, rather than multiplying count by entry size, cannot overflow. Once
    // this holds, every section header lies inside the file.
    if (shoff > fileSize || (fileSize - shoff) / shentsize < shnum) return false;
    auto header = [&](unsigned i, uint32_t& name, uint32_t& type, uint64_t& off, uint64_t& size) -> bool {
        unsigned char sh[64];
        if (!read(shoff + static_cast<uint64_t>(i) * shentsize, sizeof sh, sh)) return false;
        memcpy(&name, sh, 4);
        memcpy(&type, sh + 4, 4);
        memcpy(&off, sh + 0x18, 8);
        memcpy(&size, sh + 0x20, 8);
        return true;
    };
    uint32_t n, t;
    uint64_t stroff, strsize;
    if (!header(shstrndx, n, t, stroff, strsize)) return false;
    // The size comes from the file, so it is held to the file's own length and to 16 MiB before
    // memory is allocated for it.
    if (stroff > fileSize || strsize > fileSize - stroff || strsize > (1u << 24)) return false;
    std::string names(strsize, '\0');
    if (strsize && !read(stroff, strsize, names.data())) return false;
    for (unsigned i = 0; i < shnum; ++i) {
        uint64_t off, size;
        if (!header(i, n, t, off, size)) return false;
        // A name offset beyond the table skips that section only. Within the table strcmp stops in
        // any case, because std::string adds a terminator even if the table lacks one.
        if (n >= names.size()) continue;
        if (strcmp(names.c_str() + n, want) != 0) continue;
        // A NOBITS section has no bytes in the file, so there is nothing to read. The first
        // section of the wanted name decides: if it fails here, later ones are not tried.
        if (t == 8 /*NOBITS*/ || off > fileSize || size > fileSize - off || size > (1u << 20)) return false;
        out.assign(size, '\0');
        return size == 0 || read(off, size, out.data());
    }
    return false;
}

}  // namespace

bool ElfSectionFromImage(const void* image, size_t size, const char* section, std::string& out) {
    const char* base = static_cast<const char*>(image);
    return ElfSection(size, [&](uint64_t off, size_t n, void* dst) {
        if (off > size || n > size - off) return false;
        memcpy(dst, base + off, n);
        return true;
    }, section, out);
}

bool ReadElfSection(const std::string& hostPath, const char* section, std::string& out) {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              ElfSection(static_cast<uint64_t>(st.st_size), [&](uint64_t off, size_t n, void* dst) {
                  // pread takes its own offset, so the reads can jump about without a seek; a
                  // short read counts as a failure.
                  return pread(fd, dst, n, static_cast<off_t>(off)) == static_cast<ssize_t>(n);
              }, section, out);
    close(fd);
    return ok;
}

// Turns the section's text into the binary block. Only a wrong first line makes it fail; lines it
// cannot use are skipped. With a null blockOut it just reports whether that first line fits.
bool ParseVersionText(const void* data, size_t size, std::string* blockOut) {
    std::string text(static_cast<const char*>(data), size);
    // Zero bytes after the text, such as padding, end it here.
    if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
    if (text.compare(0, 12, "CEVERSION 1\n") != 0) return false;
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileFlagsMask = 0x3F;
    fixed.dwFileOS = 0x00040004;  // the device's system
    fixed.dwFileType = 1;          // an application
    std::vector<DWORD> trans;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    size_t pos = 12;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Translation") {
            // "0x0404,0x03b6" pairs: language, code page.
            const char* p = value.c_str();
            while (*p) {
                char* e;
                unsigned long lang = strtoul(p, &e, 0);
                // A malformed pair ends the list, but the pairs before it are kept. Base 0 means
                // that hexadecimal numbers need their 0x.
                if (e == p || *e != ',') break;
                p = e + 1;
                unsigned long cp = strtoul(p, &e, 0);
                if (e == p) break;
                // Language in the low word, code page in the high one: "0x0404,0x03b6" is stored
                // as 0x03B60404.
                trans.push_back(static_cast<DWORD>((lang & 0xFFFF) | ((cp & 0xFFFF) << 16)));
                p = e;
                while (*p == ' ' || *p == ';') ++p;
            }
            continue;
        }
        // The two version keys fill the fixed part and are also kept as strings, so they can be
        // queried either way.
        if (key == "FileVersion") PackVersion(value, fixed.dwFileVersionMS, fixed.dwFileVersionLS);
        if (key == "ProductVersion") PackVersion(value, fixed.dwProductVersionMS, fixed.dwProductVersionLS);
        strings.emplace_back(FromUtf8(key), FromUtf8(value));
    }
    if (!blockOut) return true;
    std::string& b = *blockOut;
    b.assign(kMagic, 4);
    // Holds the place of the total size, which is known only at the end and patched in below.
    PutDword(b, 0);
    b.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    PutDword(b, static_cast<DWORD>(trans.size()));
    for (DWORD t : trans) PutDword(b, t);
    PutDword(b, static_cast<DWORD>(strings.size()));
    for (const auto& [k, v] : strings) {
        // Lengths count UTF-16 units with the terminator, so neither is ever 0; VerQueryValueW
        // rejects an entry where one is.
        PutDword(b, static_cast<DWORD>(k.size() + 1));
        PutDword(b, static_cast<DWORD>(v.size() + 1));
        b.append(reinterpret_cast<const char*>(k.c_str()), (k.size() + 1) * 2);
        // Each entry is then padded to 4 bytes, which the reader repeats when it steps on. "AB"
        // with "C" takes 3 + 2 units, 10 bytes, and 2 of padding.
        b.append(reinterpret_cast<const char*>(v.c_str()), (v.size() + 1) * 2);
        while (b.size() % 4) b.push_back('\0');
    }
    DWORD total = static_cast<DWORD>(b.size());
    memcpy(b.data() + 4, &total, 4);
    return true;
}

}  // namespace ce

namespace {

// Sets the last error for its callers: file not found for a path that is null, cannot be mapped or
// cannot be read, and 1813 for a file without a usable version section.
bool BlockOfFile(LPCWSTR file, std::string& block) {
    std::string host, text;
    if (!file || !ce::HostPath(std::u16string_view(file), host)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (access(host.c_str(), R_OK) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!ce::ReadElfSection(host, ".ce_version", text) || !ce::ParseVersionText(text.data(), text.size(), &block)) {
        SetLastError(1813);  // ERROR_RESOURCE_TYPE_NOT_FOUND
        return false;
    }
    return true;
}

}  // namespace

// Builds the whole block just to measure it; GetFileVersionInfoW reads the file again, as nothing
// is cached. 0 means failure.
extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    std::string block;
    if (!BlockOfFile(file, block)) return 0;
    return static_cast<DWORD>(block.size());
}

extern "C" BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD len, LPVOID data) {
    std::string block;
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!BlockOfFile(file, block)) return FALSE;
    // A buffer that is too small gets nothing, not a cut-off block.
    if (len < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(data, block.data(), block.size());
    return TRUE;
}

// Answers point into the caller's block, so they last only as long as it does. The size is taken
// from the block itself, which must therefore be a complete one from GetFileVersionInfoW.
extern "C" BOOL VerQueryValueW(LPCVOID blockPtr, LPCWSTR sub, LPVOID* buffer, PUINT len) {
    if (buffer) *buffer = nullptr;
    if (len) *len = 0;
    const BYTE* base = static_cast<const BYTE*>(blockPtr);
    DWORD total = 0;
    if (!base || !sub || !buffer || memcmp(base, ce::kMagic, 4) != 0 || !ce::GetDword(base, 8, 4, total) ||
        total < ce::kTransAt + 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string path(sub);
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    if (path.empty() || path == u"\\") {
        *buffer = const_cast<BYTE*>(base + ce::kFixedAt);
        if (len) *len = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    auto lower = [](std::u16string s) {
        for (auto& c : s) c = towlower(c);
        return s;
    };
    std::u16string lp = lower(path);
    DWORD ntrans = 0;
    if (!ce::GetDword(base, total, ce::kTransAt, ntrans) || ntrans > (total - ce::kTransAt) / 4) return FALSE;
    size_t at = ce::kTransAt + 4 + static_cast<size_t>(ntrans) * 4;
    if (lp == u"\\varfileinfo\\translation") {
        if (ntrans == 0) return FALSE;
        *buffer = const_cast<BYTE*>(base + ce::kTransAt + 4);
        // This length is in bytes, 4 per translation, unlike the one for strings below.
        if (len) *len = ntrans * 4;
        return TRUE;
    }
    const std::u16string prefix = u"\\stringfileinfo\\";
    // The 10 are eight hex digits, a backslash and at least one character of name.
    if (lp.compare(0, prefix.size(), prefix) != 0 || lp.size() < prefix.size() + 10 ||
        lp[prefix.size() + 8] != u'\\') {
        SetLastError(1813);
        return FALSE;
    }
    // The string table of a translation this block has.
    std::u16string table = lp.substr(prefix.size(), 8);
    bool known = false;
    for (DWORD i = 0; i < ntrans; ++i) {
        DWORD t = 0;
        ce::GetDword(base, total, ce::kTransAt + 4 + i * 4, t);
        char hex[9];
        // Language first, then code page, in lower case like the lowered path: 0x03B60404 becomes
        // "040403b6".
        snprintf(hex, sizeof hex, "%04x%04x", t & 0xFFFF, t >> 16);
        if (ce::FromUtf8(hex) == table) known = true;
    }
    if (!known) {
        SetLastError(1813);
        return FALSE;
    }
    // The block has a single list of strings, so every translation it names leads to the same
    // values. Names match without regard to case, and the first of two equal keys wins.
    std::u16string name = lp.substr(prefix.size() + 9);
    DWORD nstr = 0;
    if (!ce::GetDword(base, total, at, nstr)) return FALSE;
    at += 4;
    for (DWORD i = 0; i < nstr; ++i) {
        DWORD kc = 0, vc = 0;
        if (!ce::GetDword(base, total, at, kc) || !ce::GetDword(base, total, at + 4, vc)) return FALSE;
        at += 8;
        // Compares in units against half the bytes left, and checks kc before subtracting it, so
        // that huge lengths can neither overflow nor wrap.
        if (kc == 0 || vc == 0 || kc > (total - at) / 2 || vc > (total - at) / 2 - kc) return FALSE;
        const BYTE* k = base + at;
        const BYTE* v = k + kc * 2;
        std::u16string key(kc - 1, u'\0');
        memcpy(key.data(), k, (kc - 1) * 2);
        if (lower(key) == name) {
            *buffer = const_cast<BYTE*>(v);
            if (len) *len = vc;  // characters, with the terminator
            return TRUE;
        }
        at += (kc + vc) * 2;
        // Rounds up to the next multiple of 4, for example 70 to 72. Should that pass the end, the
        // next GetDword refuses it.
        at = (at + 3) & ~static_cast<size_t>(3);
    }
    SetLastError(1813);
    return FALSE;
}
