// An archive file of any content loads values or stops as bad; a length
// prefix never makes it read or allocate beyond the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "afx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string dir = [] {
        char tmpl[] = "/tmp/ce_archive_fuzz_XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("CE_ROOT", d.c_str(), 1);
        return d;
    }();
    FILE* f = fopen((dir + "/a.bin").c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    CFile file;
    if (!file.Open(u"\\a.bin", CFile::modeRead)) return 0;
    CArchive ar(&file, CArchive::load, 64);
    for (int i = 0; i < 64 && !ar.IsBad(); ++i) {
        CString s;
        DWORD d;
        BYTE b;
        ar >> s >> d >> b;
        if (s.GetLength() > static_cast<int>(size)) abort();
    }
    return 0;
}
