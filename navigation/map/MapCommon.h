// Settings store, text conversions, the program folder, the shared place
// record and the small file helpers every map reader uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afx.h"

// ---------------------------------------------------------------------------
// The 80-byte place record; also the record of "Home.dat" and "HisDest.dat",
// so it is read and written field by field (see PlaceRecord::Store/Load).
struct PlaceRecord {
    int32_t kind = 0;
    int16_t cell = 0;
    int16_t item = 0;
    char name[60] = {};
    int32_t x = 0;
    int32_t y = 0;
    int16_t town = 0;
    uint8_t reserved[2] = {};

    static constexpr size_t kFileSize = 80;
    bool IsSet() const { return x > 0; }
    void Store(uint8_t out[kFileSize]) const;
    void Load(const uint8_t in[kFileSize]);
};
static_assert(sizeof(PlaceRecord) == PlaceRecord::kFileSize, "PlaceRecord has the file's 80 bytes");

// The district name of the drawn road nearest to the map centre (set by the
// road drawer, shown by the overlay).
extern CString g_DistrictText;

// Big5 (code page 950) <-> UTF-16. StringToBig5 answers one static buffer of
// 255 bytes, valid until the next call.
CString Big5ToString(const char* big5);
const char* StringToBig5(const WCHAR* text);
// Bounded form used by the map readers: at most n bytes of input.
CString Big5ToString(const char* big5, size_t n);

// Folder of the running program file, without a trailing backslash.
CString GetAppFolder();

namespace navmap {

// Tests and tools point the program folder somewhere else.
void SetAppFolder(const CString& folder);

// Where the messages of the map engine go. The program routes them to its
// message box and overlay pop-up; until then they go to the debug output.
void SetMessageSink(std::function<void(const CString&)> sink);
void SetPopupSink(std::function<void(const CString&)> sink);
void ShowMessage(const CString& text);
void ShowPopup(const CString& text);

// Device path ("\SDMMC\tarvik\x.dat") -> host path below the device root.
std::string HostPath(const CString& devicePath);

// Whole-file read; false when the file cannot be opened or read.
bool ReadWholeFile(const CString& path, std::vector<uint8_t>& out);
// Writes a file whole through a new file beside it renamed over the old one.
bool ReplaceFile(const CString& path, const void* data, size_t size);
// Changes a file that others change too (the settings): reads it whole, lets
// edit change the bytes (false: leave the file as it is) and replaces it as
// ReplaceFile does. Every rewrite of the process runs alone, so the change of
// one thread is never written over with the bytes another read before it.
enum class Rewrite { kDone, kUnreadable, kRefused, kWriteFailed };
Rewrite RewriteFile(const std::string& hostPath, const std::function<bool(std::vector<uint8_t>&)>& edit);

// A decimal setting value: blanks, a sign, digits up to the first other
// byte; held to the int32 range however many digits follow.
int32_t ParseDecimal(const char* s);

// A read-only file for the block loaders: positioned reads that never go past
// the end the file had when it was opened. Small reads come from a window of
// the file read ahead of them (the cell headers and most blocks lie one after
// another), so that opening the map is not a read call per cell. One reader
// at a time (the map database reads under its lock).
class CMapFile {
public:
    CMapFile() = default;
    ~CMapFile();
    CMapFile(const CMapFile&) = delete;
    CMapFile& operator=(const CMapFile&) = delete;
    bool Open(const CString& path);
    void Close();
    bool IsOpen() const { return m_open; }
    uint64_t Size() const { return m_size; }
    // Reads exactly n bytes at off; false (nothing guaranteed in out) otherwise.
    bool ReadAt(uint64_t off, void* out, size_t n) const;

private:
    static constexpr size_t kWindow = 32 << 10;
    bool ReadDirect(uint64_t off, void* out, size_t n) const;

    mutable CFile m_file;  // positioned reads move its pointer; callers serialise
    bool m_open = false;
    uint64_t m_size = 0;
    mutable std::vector<uint8_t> m_window;  // the bytes from m_windowAt on
    mutable uint64_t m_windowAt = 0;
};

// Little-endian field access on byte buffers.
inline uint16_t RdU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t RdI16(const uint8_t* p) { return int16_t(RdU16(p)); }
inline uint32_t RdU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t RdI32(const uint8_t* p) { return int32_t(RdU32(p)); }
inline uint32_t RdBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void WrU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void WrU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Copies a zero-terminated Big5 text into dst (capacity cap, cap >= 1),
// cutting on a character boundary so a lead byte is never left alone.
size_t CopyBig5(char* dst, size_t cap, const char* src, size_t srcMax);

}  // namespace navmap

// ---------------------------------------------------------------------------
class CConfigFile {
public:
    static constexpr int kMaxEntries = 180;
    static constexpr int kNameSize = 30;
    static constexpr int kValueSize = 80;

    explicit CConfigFile(const WCHAR* path);
    virtual ~CConfigFile();

    bool GetString(const char* name, char* out) const;
    bool GetBool(const char* name, bool& out) const;
    bool GetInt(const char* name, int32_t& out) const;
    bool GetIntList(const char* name, int32_t* out, int32_t& count) const;
    void SetString(const char* name, const char* value);
    void SetInt(const char* name, int32_t value);
    void WriteInt(const char* name, int32_t value);
    // The file side of WriteInt for any settings file and value text: the
    // first line the reader stores under the name gets the new value, every
    // other byte stays (kRefused: no such line).
    static navmap::Rewrite RewriteValue(const std::string& hostPath, const char* name, const char* text);

    int GetCount() const { return m_count; }
    const char* GetEntryName(int i) const { return m_entries[i].name; }
    const char* GetEntryValue(int i) const { return m_entries[i].value; }

    // The reading step on its own, for a text already in memory (the
    // constructor uses it; tests and the fuzzer call it directly).
    void Parse(const uint8_t* data, size_t size);
    // Ends the process when the file is missing; tests replace this.
    static void (*s_missingFileHandler)();

private:
    struct Entry {
        char name[kNameSize + 1];
        char value[kValueSize + 1];
    };
    void ParseLine(const uint8_t* line, size_t len);
    void AddEntry(const char* name, const char* value);

    CString m_path;
    int32_t m_count = 0;
    Entry m_entries[kMaxEntries];
};

extern CConfigFile* g_pConfig;
