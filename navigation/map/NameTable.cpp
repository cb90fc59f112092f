/*
 * Rebuilds names from packed pieces and serves fixed-width texts by index. A name is decoded from
 * the front of its group of four, since each piece may keep leading bytes of the one before it,
 * and a shared ending goes on last. Load has to succeed first; when a file cannot be read it
 * leaves the name tables empty, and then each lookup gives an empty name.
 */
#include "NameTable.h"

bool CNameTable::Load(const CString& blobPath, const CString& endingPath, const CString& offsetPath) {
    Clear();
    std::vector<uint8_t> offsets;
    if (!navmap::ReadWholeFile(blobPath, m_blob) || !navmap::ReadWholeFile(endingPath, m_endings) ||
        !navmap::ReadWholeFile(offsetPath, offsets)) {
        Clear();
        return false;
    }
    // A list whose last ending lacks its terminator still ends inside the buffer.
    if (!m_endings.empty() && m_endings.back() != 0) m_endings.push_back(0);
    // Two zeros in a row make an empty ending, which keeps its number so that later endings do not
    // shift.
    for (size_t i = 0; i < m_endings.size();) {
        m_endingStarts.push_back(uint32_t(i));
        while (i < m_endings.size() && m_endings[i]) ++i;
        ++i;
    }
    m_groups.resize(offsets.size() / 4);
    for (size_t g = 0; g < m_groups.size(); ++g) m_groups[g] = navmap::RdU32(&offsets[g * 4]);
    return true;
}

void CNameTable::Clear() {
    m_blob.clear();
    m_endings.clear();
    m_endingStarts.clear();
    m_groups.clear();
}

size_t CNameTable::BuildName(uint32_t index, char* buf, size_t cap) const {
    if (!buf || cap == 0) return 0;
    std::memset(buf, 0, cap);
    size_t group = index / 4;
    if (group >= m_groups.size()) return 0;
    // Work in a scratch buffer large enough for any piece layout (31 + 31
    // bytes), then copy what fits in the caller's buffer.
    char work[64 + 256] = {};
    size_t pos = m_groups[group];
    size_t len = 0;
    unsigned ending = 63;
    // Name 6 is piece 2 of group 1, so pieces 0 to 2 are read in turn. A head of 0x10C5 keeps 2
    // bytes, takes 3 new ones and names ending 5.
    for (uint32_t k = 0; k <= index % 4; ++k) {
        if (pos + 2 > m_blob.size()) return 0;
        uint16_t head = navmap::RdU16(&m_blob[pos]);
        size_t keep = head >> 11, plen = (head >> 6) & 31;
        ending = head & 63;
        if (pos + 2 + plen > m_blob.size()) return 0;
        std::memcpy(work + keep, &m_blob[pos + 2], plen);
        len = keep + plen;
        pos += 2 + plen;
    }
    work[len] = 0;
    if (ending != 63 && ending < m_endingStarts.size()) {
        const char* e = reinterpret_cast<const char*>(&m_endings[m_endingStarts[ending]]);
        size_t el = std::strlen(e);
        // At most 62 name bytes, 255 ending bytes and the terminator fill 318 of the 320 in work.
        if (el > 255) el = 255;
        std::memcpy(work + len, e, el);
        len += el;
        work[len] = 0;
    }
    return navmap::CopyBig5(buf, cap, work, len);
}

bool CFixedTextList::Load(const CString& path) { return navmap::ReadWholeFile(path, m_data); }

std::string CFixedTextList::GetEntry(size_t i) const {
    if (i >= GetCount()) return std::string();
    const char* p = reinterpret_cast<const char*>(&m_data[i * m_entrySize]);
    // An entry that fills its whole width has no terminator, so the search stops at the width.
    return std::string(p, strnlen(p, m_entrySize));
}
