// Front-coded name tables (groups of four names sharing leading bytes, with a
// shared list of endings), and the address-word and area-code lists.
#pragma once

#include <cstdint>
#include <vector>

#include "MapCommon.h"

class CNameTable {
public:
    bool Load(const CString& blobPath, const CString& endingPath, const CString& offsetPath);
    void Clear();

    // Writes name `index` zero-terminated into buf (capacity cap, zeroed by
    // the builder). A name that would not fit is cut on a character
    // boundary; a damaged group or ending index gives what was built so far.
    // Returns the length written.
    size_t BuildName(uint32_t index, char* buf, size_t cap) const;

    uint32_t GetNameCount() const { return uint32_t(m_groups.size()) * 4; }
    size_t GetGroupCount() const { return m_groups.size(); }
    uint32_t GetGroupOffset(size_t group) const { return group < m_groups.size() ? m_groups[group] : 0; }
    size_t GetEndingCount() const { return m_endingStarts.size(); }
    const char* GetEnding(size_t i) const {
        return i < m_endingStarts.size() ? reinterpret_cast<const char*>(&m_endings[m_endingStarts[i]]) : "";
    }
    const std::vector<uint8_t>& GetBlob() const { return m_blob; }

private:
    std::vector<uint8_t> m_blob;
    std::vector<uint8_t> m_endings;
    std::vector<uint32_t> m_endingStarts;
    std::vector<uint32_t> m_groups;
};

// Fixed-size zero-terminated Big5 entries ("AddrName.dat": 30 bytes,
// "AreaCode.tab": 5 bytes).
class CFixedTextList {
public:
    explicit CFixedTextList(size_t entrySize) : m_entrySize(entrySize) {}
    bool Load(const CString& path);
    void Clear() { m_data.clear(); }
    size_t GetCount() const { return m_data.size() / m_entrySize; }
    // Entry i as a text of at most entrySize bytes; empty outside the list.
    std::string GetEntry(size_t i) const;

private:
    size_t m_entrySize;
    std::vector<uint8_t> m_data;
};
