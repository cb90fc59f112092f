// Settings text of any shape: the ini reader, its rewrite and the Config.ini
// line parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IniReader.h"
#include "MapCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIniReader r;
    r.Parse(data, size);
    std::vector<int> list;
    for (size_t i = 0; i < r.GetCount() && i < 8; ++i) {
        r.GetString("Color");
        r.GetInt("ZoomScale");
        r.GetIntList("ZoomScale", list);
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string out = CIniReader::RewriteText(text, "BkColorDayStart", "0,0,0");
    CIniReader again;
    again.Parse(reinterpret_cast<const uint8_t*>(out.data()), out.size());

    // Built once and kept for the whole run. The handler and the message sink are replaced before
    // the constructor runs, because the path it is given names no real file and the report of that
    // must stay silent.
    static CConfigFile* cfg = [] {
        CConfigFile::s_missingFileHandler = [] {};
        navmap::SetMessageSink([](const CString&) {});
        return new CConfigFile(u"\\nonexistent\\Config.ini");
    }();
    // Each input parses into its own copy, so the shared object stays as constructed.
    CConfigFile local(*cfg);
    local.Parse(data, size);
    int32_t v[21], n;
    local.GetIntList("ZoomScale", v, n);
    local.GetInt("SoundVolume", v[0]);
    return 0;
}
