/*
 * Keeps the user's points in one list per group and mirrors them to a single binary file: a
 * 68-byte header with ten counts, then 212-byte records, group after group. Loading happens in the
 * constructor and decides whether saving is allowed at all. Add, Update and Delete check their
 * arguments, change the lists and then write the whole file again through Save. The total is kept
 * separately from the lists and sizes the save buffer, so every change to the lists has to keep it
 * in step.
 */
#include "SelfPointStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "MapCommon.h"

using navmap::RdI32;
using navmap::RdU16;
using navmap::RdU32;
using navmap::WrU16;
using navmap::WrU32;

CSelfPointStore* g_pSelfPointStore = nullptr;

namespace {

constexpr char16_t kHeaderText[] = u"Velmora";
// The ten 4-byte counts start here and end at 28 + 40 = 68, which is kHeaderSize.
constexpr size_t kCountsAt = 28;

// Writes exactly chars units, including the terminator and whatever follows it, so a field always
// fills its full width.
void StoreText(uint8_t* out, const WCHAR* text, size_t chars) {
    for (size_t i = 0; i < chars; ++i) WrU16(out + 2 * i, text[i]);
}

// The last character of a field is always its terminator, whatever the file held.
void LoadText(const uint8_t* in, WCHAR* text, size_t chars) {
    for (size_t i = 0; i < chars; ++i) text[i] = RdU16(in + 2 * i);
    text[chars - 1] = 0;
}

// Lets Load tell a file that is missing from one that is there but could not be read. A path with
// no host form counts as missing.
bool FileExists(const CString& devicePath) {
    std::string host = navmap::HostPath(devicePath);
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

}  // namespace

// Offsets count bytes, two per character: 20 characters take 40 bytes, so phone starts at 40,
// address at 80, reserved at 160 and the numbers at 200. Load has to use the same offsets.
void SelfPointRecord::Store(uint8_t out[kFileSize]) const {
    StoreText(out + 0, name, 20);
    StoreText(out + 40, phone, 20);
    StoreText(out + 80, address, 40);
    StoreText(out + 160, reserved, 20);
    WrU32(out + 200, uint32_t(x));
    WrU32(out + 204, uint32_t(y));
    WrU32(out + 208, uint32_t(group));
}

void SelfPointRecord::Load(const uint8_t in[kFileSize]) {
    LoadText(in + 0, name, 20);
    LoadText(in + 40, phone, 20);
    LoadText(in + 80, address, 40);
    LoadText(in + 160, reserved, 20);
    x = RdI32(in + 200);
    y = RdI32(in + 204);
    group = RdI32(in + 208);
}

// The result of Load is dropped here; GetFileState tells afterwards how it went.
CSelfPointStore::CSelfPointStore(const CString& folder)
    : m_path(folder + u"\\SelfPoint.dat"), m_asidePath(folder + u"\\SelfPoint.dat.bad") {
    Load();
}

void CSelfPointStore::Clear() {
    for (auto& g : m_groups) g.clear();
    m_total = 0;
}

bool CSelfPointStore::Load() {
    // Load adds to the total, so both lists and total must start from zero. If the file turns out
    // unreadable, the store stays empty.
    Clear();
    m_saveAllowed = true;
    std::vector<uint8_t> data;
    if (!navmap::ReadWholeFile(m_path, data)) {
        if (FileExists(m_path)) {
            // Whatever is there may still hold the user's points: it is
            // neither read nor written over.
            m_state = FileState::kUnreadable;
            m_saveAllowed = false;
            navmap::ShowMessage(CString(u"無法開啟") + m_path);
            return false;
        }
        // A missing file now takes the same path as an empty one, whatever the failed read left in
        // the buffer.
        data.clear();
    }
    if (data.empty()) {
        m_state = FileState::kNew;
        return Save();
    }

    // Everything the header claims is checked before a record is taken.
    bool whole = data.size() >= kHeaderSize && RdU16(data.data() + 20) == kGroups &&
                 RdU32(data.data() + 24) == SelfPointRecord::kFileSize;
    int32_t counts[kGroups] = {};
    // The sum is 64 bits wide because a bad count is still added before the loop ends, and it may
    // be close to the 32-bit limit.
    int64_t sum = 0;
    bool countsUsable = data.size() >= kHeaderSize;
    for (int g = 0; g < kGroups && countsUsable; ++g) {
        counts[g] = RdI32(data.data() + kCountsAt + 4 * size_t(g));
        if (counts[g] < 0 || counts[g] > kMaxRecords) countsUsable = false;
        sum += counts[g];
    }
    if (sum > kMaxRecords) countsUsable = false;
    whole = whole && countsUsable && data.size() >= kHeaderSize + SelfPointRecord::kFileSize * size_t(sum);

    if (!whole) {
        // Kept aside first, so that no later save can lose what it holds.
        if (!navmap::ReplaceFile(m_asidePath, data.data(), data.size())) {
            m_state = FileState::kUnreadable;
            m_saveAllowed = false;
            navmap::ShowMessage(CString(u"無法開啟") + m_path);
            return false;
        }
        m_state = FileState::kDamaged;
    } else {
        m_state = FileState::kLoaded;
    }

    // A store of ours cut short keeps the records it still holds whole; a
    // file that is not a store gives none.
    if (countsUsable && RdU16(data.data() + 20) == kGroups && RdU32(data.data() + 24) == SelfPointRecord::kFileSize) {
        size_t at = kHeaderSize;
        for (int g = 0; g < kGroups; ++g) {
            // Whole records left in the data. With counts 3 and 2 but only 916 bytes, group 0
            // takes three and moves at to 704; group 1 then finds 212 / 212 = 1, takes one of its
            // two, and the loop ends with a total of 4.
            size_t fit = (data.size() - std::min(at, data.size())) / SelfPointRecord::kFileSize;
            size_t n = std::min<size_t>(size_t(counts[g]), fit);
            m_groups[g].resize(n);
            for (size_t i = 0; i < n; ++i, at += SelfPointRecord::kFileSize) {
                m_groups[g][i].Load(data.data() + at);
                // Overrides the stored number, so a record's group always matches the list that
                // holds it.
                m_groups[g][i].group = g;  // the group it is filed under
            }
            m_total += int(n);
            if (n < size_t(counts[g])) break;
        }
    }
    if (m_state == FileState::kDamaged)
        navmap::ShowMessage(CString(u"我的最愛資料已損毀，原檔已另存為") + m_asidePath);
    // False for a damaged file even when some records were recovered from it.
    return m_state == FileState::kLoaded;
}

bool CSelfPointStore::Save() {
    if (!m_saveAllowed) return false;
    // Zero filling covers the header bytes that are not set below. The size relies on the total
    // matching the lists: four records give 68 + 4 * 212 = 916 bytes, and a total that is too low
    // would let the loop write past the end.
    std::vector<uint8_t> out(kHeaderSize + SelfPointRecord::kFileSize * size_t(m_total), 0);
    for (size_t i = 0; kHeaderText[i]; ++i) WrU16(out.data() + 2 * i, kHeaderText[i]);
    WrU16(out.data() + 20, kGroups);
    WrU32(out.data() + 24, SelfPointRecord::kFileSize);
    size_t at = kHeaderSize;
    for (int g = 0; g < kGroups; ++g) {
        WrU32(out.data() + kCountsAt + 4 * size_t(g), uint32_t(m_groups[g].size()));
        for (const SelfPointRecord& r : m_groups[g]) {
            r.Store(out.data() + at);
            at += SelfPointRecord::kFileSize;
        }
    }
    return navmap::ReplaceFile(m_path, out.data(), out.size());
}

int CSelfPointStore::GetGroupCount(int group) const {
    return ValidGroup(group) ? int(m_groups[group].size()) : 0;
}

bool CSelfPointStore::Valid(int group, int index) const {
    return ValidGroup(group) && index >= 0 && index < int(m_groups[group].size());
}

// The pointer leads into the group's vector, so it should not be kept across Add, Update, Delete
// or Load, which can move or remove records.
const SelfPointRecord* CSelfPointStore::GetRecord(int group, int index) const {
    return Valid(group, index) ? &m_groups[group][size_t(index)] : nullptr;
}

CString CSelfPointStore::GetName(int group, int index) const {
    const SelfPointRecord* r = GetRecord(group, index);
    return r ? CString(r->name) : CString();
}

CString CSelfPointStore::GetPhone(int group, int index) const {
    const SelfPointRecord* r = GetRecord(group, index);
    return r ? CString(r->phone) : CString();
}

CString CSelfPointStore::GetAddress(int group, int index) const {
    const SelfPointRecord* r = GetRecord(group, index);
    return r ? CString(r->address) : CString();
}

bool CSelfPointStore::GetPosition(int group, int index, int32_t& x, int32_t& y) const {
    const SelfPointRecord* r = GetRecord(group, index);
    if (!r) return false;
    x = r->x;
    y = r->y;
    return true;
}

// Takes off each group's size until the rest falls inside a group. With sizes 3 and 2, flat 4
// becomes 4 - 3 = 1, which is group 1, index 1; FlatIndex turns that back into 1 + 3 = 4.
bool CSelfPointStore::SplitIndex(int flat, int& group, int& index) const {
    if (flat < 0) return false;
    for (int g = 0; g < kGroups; ++g) {
        int n = int(m_groups[g].size());
        if (flat < n) {
            group = g;
            index = flat;
            return true;
        }
        flat -= n;
    }
    return false;
}

int CSelfPointStore::FlatIndex(int group, int index) const {
    if (!Valid(group, index)) return -1;
    int flat = index;
    for (int g = 0; g < group; ++g) flat += int(m_groups[g].size());
    return flat;
}

// The new record goes last in its group, which shifts the flat indexes of all later groups up by
// one. False means either refused or added but not saved.
bool CSelfPointStore::Add(const SelfPointRecord& record) {
    if (IsFull() || !ValidGroup(record.group)) return false;
    m_groups[record.group].push_back(record);
    ++m_total;
    return Save();
}

bool CSelfPointStore::Update(const SelfPointRecord& record, int group, int index) {
    if (!Valid(group, index) || !ValidGroup(record.group)) return false;
    if (record.group == group) {
        m_groups[group][size_t(index)] = record;
    } else {
        // Moving to another group puts the record at the end there, and those behind it in the old
        // group move down one index. The total does not change.
        m_groups[group].erase(m_groups[group].begin() + index);
        m_groups[record.group].push_back(record);
    }
    return Save();
}

bool CSelfPointStore::Delete(int group, int index) {
    if (!Valid(group, index)) return false;
    m_groups[group].erase(m_groups[group].begin() + index);
    --m_total;
    return Save();
}

// Matches exact coordinates only and ignores the record's own group; group and index stay
// untouched when nothing matches.
bool CSelfPointStore::FindByPosition(const SelfPointRecord& record, int& group, int& index) const {
    for (int g = 0; g < kGroups; ++g)
        for (size_t i = 0; i < m_groups[g].size(); ++i)
            if (m_groups[g][i].x == record.x && m_groups[g][i].y == record.y) {
                group = g;
                index = int(i);
                return true;
            }
    return false;
}
