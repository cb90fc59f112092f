// The built device tree as the card is copied: every program and library is
// known by its device name and finds the others in its own folder, so the
// tree runs from wherever the card is mounted.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Dynamic {
    std::string soname, runpath;
    std::vector<std::string> needed;
};

// The dynamic section of a 64-bit ELF file, read through its section table.
bool ReadDynamic(const std::string& path, Dynamic& out) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    std::vector<char> bytes(static_cast<size_t>(f.tellg()));
    f.seekg(0);
    if (!f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64)
        return false;
    Elf64_Ehdr eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    auto section = [&](size_t i, Elf64_Shdr& sh) {
        size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
        if (i >= eh.e_shnum || at + sizeof sh > bytes.size()) return false;
        std::memcpy(&sh, bytes.data() + at, sizeof sh);
        return sh.sh_offset + sh.sh_size <= bytes.size();
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr dyn, str;
        if (!section(i, dyn) || dyn.sh_type != SHT_DYNAMIC) continue;
        if (!section(dyn.sh_link, str)) return false;
        auto text = [&](uint64_t off) {
            if (off >= str.sh_size) return std::string();
            const char* s = bytes.data() + str.sh_offset + off;
            return std::string(s, strnlen(s, str.sh_size - off));
        };
        for (size_t at = 0; at + sizeof(Elf64_Dyn) <= dyn.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            std::memcpy(&d, bytes.data() + dyn.sh_offset + at, sizeof d);
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag == DT_SONAME) out.soname = text(d.d_un.d_val);
            if (d.d_tag == DT_RUNPATH) out.runpath = text(d.d_un.d_val);
            if (d.d_tag == DT_NEEDED) out.needed.push_back(text(d.d_un.d_val));
        }
        return true;
    }
    return false;
}

}  // namespace

TEST(DeviceTree, ModulesCarryTheirDeviceNamesAndFindTheirLibrariesBesideThem) {
    struct Module {
        const char* name;
        bool library;
        std::set<std::string> needs;  // device libraries it must load at start
    };
    const Module modules[] = {
        {"tarvik.exe", false, {"platform.so", "Skinpack.dll", "Talk32.dll"}},
        {"Penpad.exe", false, {"platform.so"}},
        {"keyhost.exe", false, {"platform.so"}},
        {"Talk32.dll", true, {"platform.so"}},
        {"Bopokey.dll", true, {"platform.so"}},
        {"Skinpack.dll", true, {"platform.so"}},
        {"Inkrec.dll", true, {}},
        {"platform.so", true, {}},
    };
    const std::filesystem::path dir = DEVICE_PROGRAM_DIR;
    for (const Module& m : modules) {
        SCOPED_TRACE(m.name);
        Dynamic d;
        ASSERT_TRUE(ReadDynamic((dir / m.name).string(), d));
        EXPECT_EQ(d.runpath, "$ORIGIN");
        if (m.library) {
            EXPECT_EQ(d.soname, m.name);
        }
        std::set<std::string> ours;
        for (const std::string& n : d.needed) {
            // Anything not from the system must be a file of the card's folder.
            if (n.rfind("lib", 0) == 0 || n.rfind("ld-linux", 0) == 0) continue;
            EXPECT_TRUE(std::filesystem::exists(dir / n)) << n;
            ours.insert(n);
        }
        for (const std::string& n : m.needs) EXPECT_TRUE(ours.count(n)) << "does not load " << n;
    }
}
