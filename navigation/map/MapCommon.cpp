/*
 * Provides what the map code shares: the program folder, Big5 conversion, message hooks,
 * whole-file and windowed reading, and the settings store. Paths are turned into host paths before
 * whole files are read or rewritten, and an edit of an existing file goes through RewriteFile,
 * which holds one lock from reading to replacing. CConfigFile parses its file once into a fixed
 * table and answers from there. WriteInt changes the file first and the table after it, so the two
 * stay in step. The line rules of Parse and ParseLine are repeated in PatchSettingLine and have to
 * be changed together.
 */
#include "MapCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "kernel/ce_file.h"
#include "kernel/ce_path.h"
#include "kernel/ce_read.h"

CString g_DistrictText;
CConfigFile* g_pConfig = nullptr;

// Each field goes to a fixed offset instead of the struct being copied whole, so the file layout
// does not depend on how the compiler pads it. Load has to use the same offsets.
void PlaceRecord::Store(uint8_t out[kFileSize]) const {
    std::memset(out, 0, kFileSize);
    navmap::WrU32(out + 0, uint32_t(kind));
    navmap::WrU16(out + 4, uint16_t(cell));
    navmap::WrU16(out + 6, uint16_t(item));
    std::memcpy(out + 8, name, 60);
    navmap::WrU32(out + 68, uint32_t(x));
    navmap::WrU32(out + 72, uint32_t(y));
    navmap::WrU16(out + 76, uint16_t(town));
    std::memcpy(out + 78, reserved, 2);
}

void PlaceRecord::Load(const uint8_t in[kFileSize]) {
    kind = navmap::RdI32(in + 0);
    cell = navmap::RdI16(in + 4);
    item = navmap::RdI16(in + 6);
    std::memcpy(name, in + 8, 60);
    // A stored name may fill all 60 bytes without a terminator. The last byte is given up for one,
    // which leaves at most 59 bytes of text.
    name[59] = 0;
    x = navmap::RdI32(in + 68);
    y = navmap::RdI32(in + 72);
    town = navmap::RdI16(in + 76);
    std::memcpy(reserved, in + 78, 2);
}

// ---------------------------------------------------------------------------
CString Big5ToString(const char* big5) { return Big5ToString(big5, 254); }

// Converts up to the first zero byte or n bytes, whichever comes first, so a full field without a
// terminator can be passed with its size. Null gives an empty string.
CString Big5ToString(const char* big5, size_t n) {
    if (!big5) return CString();
    size_t len = 0;
    while (len < n && big5[len]) ++len;
    return CString(ce::FromBig5(std::string_view(big5, len)));
}

// The result lives in one static buffer, so it lasts until the next call; copy it before
// converting a second text, and do not call this from two threads at once. Longer text is cut to
// 254 bytes at a character boundary.
const char* StringToBig5(const WCHAR* text) {
    static char buffer[255];
    std::memset(buffer, 0, sizeof buffer);
    if (!text) return buffer;
    std::string b = ce::ToBig5(std::u16string_view(text));
    navmap::CopyBig5(buffer, sizeof buffer, b.c_str(), b.size());
    return buffer;
}

namespace {
std::mutex g_folderLock;
CString g_appFolder;
// A flag of its own is needed because an empty folder is a valid answer, for a program in the
// root.
bool g_appFolderSet = false;
std::function<void(const CString&)> g_messageSink;
std::function<void(const CString&)> g_popupSink;
}  // namespace

// Works out the folder from the module path on the first call and keeps it. "\Navi\app.exe" gives
// "\Navi", and "\app.exe" gives an empty string, so callers add the backslash themselves.
CString GetAppFolder() {
    std::lock_guard<std::mutex> lock(g_folderLock);
    if (!g_appFolderSet) {
        WCHAR buf[1024] = {};
        DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
        std::u16string exe(buf, n);
        size_t cut = exe.rfind(u'\\');
        g_appFolder = CString(cut == std::u16string::npos ? std::u16string() : exe.substr(0, cut));
        g_appFolderSet = true;
    }
    return g_appFolder;
}

namespace navmap {

// Once this has been called, the module path is no longer asked for.
void SetAppFolder(const CString& folder) {
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_appFolder = folder;
    g_appFolderSet = true;
}

void SetMessageSink(std::function<void(const CString&)> sink) { g_messageSink = std::move(sink); }
void SetPopupSink(std::function<void(const CString&)> sink) { g_popupSink = std::move(sink); }

void ShowMessage(const CString& text) {
    if (g_messageSink)
        g_messageSink(text);
    else
        ce::DebugLog("message: %s", ce::ToUtf8(text.str()).c_str());
}

// Without a sink a popup is dropped, whereas ShowMessage falls back to the debug log.
void ShowPopup(const CString& text) {
    if (g_popupSink) g_popupSink(text);
}

// An empty string stands for a path that cannot be mapped; ReadWholeFile and RewriteFile test for
// it.
std::string HostPath(const CString& devicePath) {
    std::string host;
    if (!ce::HostPath(std::u16string_view(devicePath.str()), host)) return std::string();
    return host;
}

// One open, one size and the reads: the map opening reads some twenty side
// tables this way.
bool ReadWholeFile(const CString& path, std::vector<uint8_t>& out) {
    out.clear();
    const std::string host = HostPath(path);
    std::string bytes;
    if (host.empty() || ce::ReadHostFile(host, bytes, size_t(1) << 31) != ce::ReadResult::kRead) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Does not take the rewrite lock. A change that depends on the old contents belongs in
// RewriteFile.
bool ReplaceFile(const CString& path, const void* data, size_t size) {
    return ce::ReplaceFileContents(std::u16string_view(path.str()), data, size);
}

namespace {
// One for every rewrite of the process: a rewrite reads the file and then
// replaces it, so two at once would each write back the bytes the other had
// not changed yet, and the first one's change would be gone.
std::mutex g_rewriteLock;
}  // namespace

// The edit runs while the lock is held, so it must not call RewriteFile itself: the mutex is not
// recursive and the call would never return. If the edit returns false, the file stays as it is
// and the caller gets kRefused, distinct from the read and write failures.
Rewrite RewriteFile(const std::string& hostPath, const std::function<bool(std::vector<uint8_t>&)>& edit) {
    if (hostPath.empty()) return Rewrite::kUnreadable;
    std::lock_guard<std::mutex> lock(g_rewriteLock);
    std::string bytes;
    if (ce::ReadHostFile(hostPath, bytes) != ce::ReadResult::kRead) return Rewrite::kUnreadable;
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    if (!edit(data)) return Rewrite::kRefused;
    return ce::ReplaceHostFileContents(hostPath, data.data(), data.size()) ? Rewrite::kDone : Rewrite::kWriteFailed;
}

CMapFile::~CMapFile() { Close(); }

bool CMapFile::Open(const CString& path) {
    // Drops the window of the file opened before, whose bytes would otherwise answer reads of the
    // new one.
    Close();
    if (!m_file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
    m_open = true;
    m_size = m_file.GetLength();
    return true;
}

void CMapFile::Close() {
    if (m_open) m_file.Close();
    m_open = false;
    m_size = 0;
    m_window.clear();
    m_windowAt = 0;
}

// Small reads are served from a window kept in memory, larger ones go straight to the file. Though
// const, it moves the file position and refills the window, so threads must not share one object
// without a lock.
bool CMapFile::ReadAt(uint64_t off, void* out, size_t n) const {
    // Testing off first keeps the subtraction from wrapping. In a file of 100 bytes, 20 bytes at
    // 90 are refused because 10 remain.
    if (!m_open || off > m_size || n > m_size - off) return false;
    if (n == 0) return true;
    // A read above a quarter of the window bypasses it, which leaves the window in place for the
    // small reads around it.
    if (n > kWindow / 4) return ReadDirect(off, out, n);
    if (off < m_windowAt || off - m_windowAt + n > m_window.size()) {
        // The new window starts at the wanted offset, which suits reading forwards. It is shorter
        // near the end of the file but still holds the n bytes, as n was checked against both
        // limits.
        m_window.resize(size_t(std::min<uint64_t>(kWindow, m_size - off)));
        if (!ReadDirect(off, m_window.data(), m_window.size())) {
            // The failed read may have overwritten part of the window, so it is emptied; with its
            // old offset it would pass for valid data.
            m_window.clear();
            return false;
        }
        m_windowAt = off;
    }
    std::memcpy(out, &m_window[size_t(off - m_windowAt)], n);
    return true;
}

// Read may deliver less than was asked, so it is repeated until n bytes are there. Reaching the
// end early is a failure, and out may then be partly filled.
bool CMapFile::ReadDirect(uint64_t off, void* out, size_t n) const {
    if (m_file.Seek(LONGLONG(off), CFile::begin) != off) return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        // Read takes a UINT count, so a larger size_t is split into pieces of at most 1 GiB.
        UINT chunk = UINT(std::min<size_t>(n, 1u << 30));
        UINT r = m_file.Read(p, chunk);
        if (r == 0) return false;
        p += r;
        n -= r;
    }
    return true;
}

// Copies whole characters only and always terminates, so cap has to be at least 1. With cap 4 and
// three two-byte characters just the first is copied, since the second would leave no room for the
// terminator. Returns the bytes copied without the terminator.
size_t CopyBig5(char* dst, size_t cap, const char* src, size_t srcMax) {
    size_t i = 0;
    while (i < srcMax && src[i]) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        size_t w = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        if (w == 2 && (i + 1 >= srcMax || src[i + 1] == 0)) break;  // lone lead byte
        if (i + w > cap - 1) break;
        std::memcpy(dst + i, src + i, w);
        i += w;
    }
    dst[i] = 0;
    return i;
}

}  // namespace navmap

// ---------------------------------------------------------------------------
static void ExitOnMissingConfig() { std::exit(1); }
// Can be replaced by a handler that returns; the constructor then leaves the store empty instead
// of ending the program.
void (*CConfigFile::s_missingFileHandler)() = ExitOnMissingConfig;

CConfigFile::CConfigFile(const WCHAR* path) : m_path(path) {
    std::memset(m_entries, 0, sizeof m_entries);
    std::vector<uint8_t> data;
    if (!navmap::ReadWholeFile(m_path, data)) {
        s_missingFileHandler();
        return;
    }
    Parse(data.data(), data.size());
}

CConfigFile::~CConfigFile() = default;

// Splits the data into lines of at most 256 bytes. A '\r' before the line end stays part of the
// value, where ParseDecimal stops at it.
void CConfigFile::Parse(const uint8_t* data, size_t size) {
    size_t pos = 0;
    bool first = true;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n' && end - pos < 256) ++end;
        size_t len = end - pos;
        size_t next;
        if (end < size && data[end] == '\n')
            next = end + 1;
        else if (len == 256)
            next = end + 1;  // the byte after a cut line is dropped
        else
            next = end;
        // A '*' at the start of a later line is the end mark, and nothing below it is read. On the
        // very first line it is a plain comment.
        if (!first && len > 0 && data[pos] == '*') return;
        ParseLine(data + pos, len);
        first = false;
        pos = next;
    }
}

void CConfigFile::ParseLine(const uint8_t* line, size_t len) {
    if (len == 0) return;
    uint8_t c = line[0];
    if (c == 0 || c == '*' || c == ';' || c == '[') return;
    size_t eq = len;
    // The search runs from the back, so the last '=' separates: "a=b=3" has the name "a=b" and the
    // value "3".
    for (size_t i = len; i-- > 0;)
        if (line[i] == '=') {
            eq = i;
            break;
        }
    if (eq == len) return;
    size_t nameLen = eq, valueLen = len - eq - 1;
    // A name or value that is too long drops the whole line; it is not cut to fit.
    if (nameLen > size_t(kNameSize) || valueLen > size_t(kValueSize)) return;
    auto showLimit = [this] {
        navmap::ShowMessage(CString(ce::Format(u"%s\n  The fields are more then the maximun %d ",
                                               m_path.GetString(), kMaxEntries)));
    };
    if (m_count >= kMaxEntries) {
        showLimit();
        return;
    }
    Entry& e = m_entries[m_count];
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.name, line, nameLen);
    std::memcpy(e.value, line + eq + 1, valueLen);
    ++m_count;
    // The notice appears as soon as the last slot is filled, and again for each further setting,
    // which is then ignored.
    if (m_count == kMaxEntries) showLimit();
}

// Text without digits gives 0, and values out of range are clamped: "3000000000" gives 2147483647,
// "-3000000000" gives -2147483648.
int32_t navmap::ParseDecimal(const char* s) {
    // Leading blanks and a sign, then digits; stops at the first other byte.
    while (*s == ' ' || *s == '\t') ++s;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        // Capped at each digit, so a long run of digits cannot overflow v. The cap is one above
        // INT32_MAX because the smallest negative value needs it.
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    v = neg ? -v : v;
    if (v > INT32_MAX) v = INT32_MAX;
    return int32_t(v);
}

// The buffer needs kValueSize + 1 bytes. It is left untouched when the name is missing.
bool CConfigFile::GetString(const char* name, char* out) const {
    for (int i = 0; i < m_count; ++i)
        if (std::strcmp(m_entries[i].name, name) == 0) {
            std::memcpy(out, m_entries[i].value, kValueSize + 1);
            return true;
        }
    return false;
}

bool CConfigFile::GetInt(const char* name, int32_t& out) const {
    char v[kValueSize + 1];
    if (!GetString(name, v)) return false;
    out = navmap::ParseDecimal(v);
    return true;
}

bool CConfigFile::GetBool(const char* name, bool& out) const {
    int32_t v;
    if (!GetInt(name, v)) return false;
    out = v > 0;
    return true;
}

// Up to 20 commas split the text and the rest is read as one more number, so out needs room for
// 21. An empty value gives a single 0.
bool CConfigFile::GetIntList(const char* name, int32_t* out, int32_t& count) const {
    char v[kValueSize + 1];
    if (!GetString(name, v)) return false;
    count = 0;
    const char* cut = v;
    for (const char* p = v; *p; ++p)
        if (*p == ',' && count < 20) {
            std::string piece(cut, size_t(p - cut));
            out[count++] = navmap::ParseDecimal(piece.c_str());
            cut = p + 1;
        }
    out[count++] = navmap::ParseDecimal(cut);
    return true;
}

// Changes the table only, in every entry of that name; an unknown name is ignored. Clearing the
// field first and copying at most kValueSize bytes keeps it terminated.
void CConfigFile::SetString(const char* name, const char* value) {
    for (int i = 0; i < m_count; ++i)
        if (std::strcmp(m_entries[i].name, name) == 0) {
            std::memset(m_entries[i].value, 0, sizeof m_entries[i].value);
            std::strncpy(m_entries[i].value, value, kValueSize);
        }
}

void CConfigFile::SetInt(const char* name, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(name, text);
}

// Patches the first line that the reader itself stores under the name (not a
// comment or another key that merely contains it), keeping every other byte.
static bool PatchSettingLine(std::vector<uint8_t>& data, const char* name, const char* text) {
    const size_t nameLen = std::strlen(name);
    size_t valueBegin = 0, valueEnd = 0;
    bool found = false;
    size_t pos = 0, size = data.size();
    bool first = true;
    while (pos < size && !found) {
        size_t end = pos;
        while (end < size && data[end] != '\n' && end - pos < 256) ++end;
        size_t len = end - pos;
        size_t next = (end < size && (data[end] == '\n' || len == 256)) ? end + 1 : end;
        if (!first && len > 0 && data[pos] == '*') break;
        first = false;
        if (len > 0 && data[pos] != 0 && data[pos] != '*' && data[pos] != ';' && data[pos] != '[') {
            size_t eq = len;
            for (size_t i = len; i-- > 0;)
                if (data[pos + i] == '=') {
                    eq = i;
                    break;
                }
            // A line with too long a value is passed over because ParseLine does not store it
            // either; patching it would change a line the reader ignores.
            if (eq != len && eq == nameLen && std::memcmp(&data[pos], name, nameLen) == 0 &&
                len - eq - 1 <= size_t(CConfigFile::kValueSize)) {
                valueBegin = pos + eq + 1;
                valueEnd = pos + len;
                // The '\r' of a "\r\n" ending is not part of the replaced range: "Zoom=3\r\n" set
                // to 12 becomes "Zoom=12\r\n".
                if (valueEnd > valueBegin && data[valueEnd - 1] == '\r' && end < size && data[end] == '\n')
                    --valueEnd;
                found = true;
            }
        }
        pos = next;
    }
    if (!found) return false;
    // The new text may differ in length from the old, so the file is put together in a second
    // buffer. Data changes only once the line has been found.
    std::vector<uint8_t> out;
    const size_t n = std::strlen(text);
    out.reserve(data.size() + n);
    out.insert(out.end(), data.begin(), data.begin() + long(valueBegin));
    out.insert(out.end(), text, text + n);
    out.insert(out.end(), data.begin() + long(valueEnd), data.end());
    data.swap(out);
    return true;
}

// Gives kRefused when the file can be read but has no usable line of that name, which WriteInt
// takes as the sign to add one.
navmap::Rewrite CConfigFile::RewriteValue(const std::string& hostPath, const char* name, const char* text) {
    return navmap::RewriteFile(hostPath, [&](std::vector<uint8_t>& data) { return PatchSettingLine(data, name, text); });
}

// Adds "name=text" as a line of its own: before the end mark when the file
// has one (the reader stops there), else at the end, in the file's own line
// ending.
static bool AppendSettingLine(std::vector<uint8_t>& data, const char* name, const char* text) {
    static const char kCrLf[] = "\r\n";
    // An empty file gets "\r\n", and so does one that has it anywhere.
    const bool crlf = data.empty() || std::search(data.begin(), data.end(), kCrLf, kCrLf + 2) != data.end();
    std::string line = std::string(name) + "=" + text + (crlf ? "\r\n" : "\n");
    size_t at = data.size();
    for (size_t pos = 0, first = 1; pos < data.size(); first = 0) {
        if (!first && data[pos] == '*') {
            at = pos;
            break;
        }
        size_t nl = pos;
        while (nl < data.size() && data[nl] != '\n') ++nl;
        pos = nl + 1;
    }
    // If the last line has no line end, one is put in front, otherwise the new setting would be
    // joined to that line.
    if (at == data.size() && !data.empty() && data.back() != '\n') line = (crlf ? "\r\n" : "\n") + line;
    data.insert(data.begin() + long(at), line.begin(), line.end());
    return true;
}

// Does not look for an existing entry, so the caller has to check first. A full table or too long
// a name adds nothing, and a long value is cut.
void CConfigFile::AddEntry(const char* name, const char* value) {
    if (m_count >= kMaxEntries || std::strlen(name) > size_t(kNameSize)) return;
    Entry& e = m_entries[m_count++];
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.name, name, std::strlen(name));
    std::strncpy(e.value, value, kValueSize);
}

void CConfigFile::WriteInt(const char* name, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    const std::string host = navmap::HostPath(GetAppFolder() + u"\\Config.ini");
    switch (RewriteValue(host, name, text)) {
    case navmap::Rewrite::kDone:
        // The table follows only after the file was written, so a failed write leaves the old
        // value in force.
        SetString(name, text);
        return;
    case navmap::Rewrite::kRefused: {
        // A key the file lacks is added, so the choice is kept on the card
        // and in the store instead of being dropped.
        navmap::Rewrite r = navmap::RewriteFile(host, [&](std::vector<uint8_t>& d) { return AppendSettingLine(d, name, text); });
        if (r == navmap::Rewrite::kDone) {
            // The table may hold a name that the file no longer has, so it is looked up before an
            // entry is added; a second one would be hidden behind the first.
            char old[kValueSize + 1];
            if (GetString(name, old)) SetString(name, text);
            else AddEntry(name, text);
            return;
        }
        navmap::ShowMessage(CString(u"Can not Open Config.ini!"));
        return;
    }
    case navmap::Rewrite::kUnreadable:
    case navmap::Rewrite::kWriteFailed:
        navmap::ShowMessage(CString(u"Can not Open Config.ini!"));
        return;
    }
}
