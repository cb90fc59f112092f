// The user's own points (the favourites): named positions with a phone
// number, an address and one of ten icon groups, all held in memory and
// written whole to "SelfPoint.dat" in the program folder after every change.
//
// The file is replaced, never rewritten in place, so a power cut during a
// save leaves the old points or the new ones. A file that does not read as a
// store is copied aside before anything else can write over it.
#pragma once

#include <cstdint>
#include <vector>

#include "afx.h"

// 212 bytes, the same in memory and in the file.
struct SelfPointRecord {
    WCHAR name[20] = {};     // at most 19 characters
    WCHAR phone[20] = {};    // at most 19 characters
    WCHAR address[40] = {};  // at most 39 characters
    WCHAR reserved[20] = {};
    int32_t x = 0;           // longitude, 1/100,000 degree
    int32_t y = 0;           // latitude, 1/100,000 degree
    int32_t group = 0;       // 0 ... 9: icon IDB_SELF_1 ... IDB_SELF_10

    static constexpr size_t kFileSize = 212;
    void Store(uint8_t out[kFileSize]) const;
    void Load(const uint8_t in[kFileSize]);
};
static_assert(sizeof(SelfPointRecord) == SelfPointRecord::kFileSize, "SelfPointRecord has the file's 212 bytes");

class CSelfPointStore {
public:
    static constexpr int kGroups = 10;
    static constexpr int kMaxRecords = 1000;
    static constexpr size_t kHeaderSize = 68;  // header text, group count, record size, ten counts

    // How the file read at start-up.
    enum class FileState {
        kNew,         // missing or empty: a new empty store was written
        kLoaded,      // read whole
        kDamaged,     // not a store, or cut short: kept aside, what was whole is loaded
        kUnreadable,  // there but could not be read: nothing is saved over it
    };

    // Reads (or creates) folder + "\SelfPoint.dat".
    explicit CSelfPointStore(const CString& folder);
    CSelfPointStore(const CSelfPointStore&) = delete;
    CSelfPointStore& operator=(const CSelfPointStore&) = delete;

    bool Load();
    // Writes every record through a new file renamed over the old one; false
    // (the change stays in memory) when the file could not be written or
    // must not be: the file that was there could not be read.
    bool Save();

    int GetTotal() const { return m_total; }
    int GetGroupCount(int group) const;
    // Null when (group, index) names no record.
    const SelfPointRecord* GetRecord(int group, int index) const;
    CString GetName(int group, int index) const;
    CString GetPhone(int group, int index) const;
    CString GetAddress(int group, int index) const;
    bool GetPosition(int group, int index, int32_t& x, int32_t& y) const;
    // Flat index (group 0 first, then group 1 ...) -> (group, index); false
    // when the flat index is negative or not below the total.
    bool SplitIndex(int flat, int& group, int& index) const;
    int FlatIndex(int group, int index) const;
    bool IsFull() const { return m_total + 1 > kMaxRecords; }

    // Each change is made in memory once and saved once; the result is the
    // save's. Refused (false, nothing changes) when full, when the record's
    // group is not 0-9 or when (group, index) names no record.
    bool Add(const SelfPointRecord& record);
    bool Update(const SelfPointRecord& record, int group, int index);
    bool Delete(int group, int index);
    // The first record, by group and then index, at the record's x and y.
    bool FindByPosition(const SelfPointRecord& record, int& group, int& index) const;

    const CString& GetPath() const { return m_path; }
    const CString& GetAsidePath() const { return m_asidePath; }
    FileState GetFileState() const { return m_state; }

private:
    static bool ValidGroup(int group) { return group >= 0 && group < kGroups; }
    bool Valid(int group, int index) const;
    void Clear();

    CString m_path;
    CString m_asidePath;
    FileState m_state = FileState::kNew;
    bool m_saveAllowed = true;
    int m_total = 0;
    std::vector<SelfPointRecord> m_groups[kGroups];
};

// The one store of the program, made by the start-up load.
extern CSelfPointStore* g_pSelfPointStore;
