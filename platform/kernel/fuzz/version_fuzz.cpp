// Program files from the storage card are read for their version block:
// any bytes must give an answer or a refusal, never a bad read.
#include <cstdint>
#include <string>

#include "kernel/ce_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string section, block;
    if (ce::ElfSectionFromImage(data, size, ".ce_version", section))
        ce::ParseVersionText(section.data(), section.size(), &block);
    // The text format alone, as if it were the section.
    std::string direct;
    if (ce::ParseVersionText(data, size, &direct)) block = direct;
    if (block.empty()) return 0;
    void* out = nullptr;
    UINT len = 0;
    for (const char16_t* q : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040403b6\\ProductVersion",
                              u"\\StringFileInfo\\040403b6\\FileVersion", u"\\StringFileInfo\\zzzzzzzz\\x"}) {
        if (VerQueryValueW(block.data(), q, &out, &len) && out) {
            volatile const char* p = static_cast<const char*>(out);
            (void)p[0];
        }
    }
    return 0;
}
