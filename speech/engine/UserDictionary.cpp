/*
 * Keeps entries sorted in one array of words that is filled from both ends: key and reading data
 * grow up from the start, the directory grows down from the end, and both share the gap between.
 * Add searches the directory, takes data words and opens a slot; Remove compares the readings,
 * gives the words back and closes the slot. Freed blocks are chained through their own first two
 * words in address order, so neighbours can be merged. Lookups return directory indices, which
 * shift whenever an entry is added or removed before them.
 */
#include "UserDictionary.h"

#include <algorithm>

namespace talk {

void CUserDictionary::Reset(int capacityWords) {
    m_capacity = std::max(capacityWords, 4);
    m_words.assign(size_t(m_capacity), 0);
    m_top = 0;
    m_freeHead = -1;
    m_used = 0;
}

// Counts the two-word slots that still fit in the gap: capacity 6000, 10 entries and top 100 give
// 2940.
int CUserDictionary::DirectoryRoom() const { return (m_capacity - 2 * m_used - m_top) / 2; }

// Orders by key words, then length, then class. The second directory word holds the length in its
// low three bits and the class above: length 3 with class 5 is stored as 43. Add writes the same
// order, which Find's binary search depends on.
int CUserDictionary::Compare(int e, const uint16_t* keys, int n, int cls) const {
    int at = Dir(e, 0), en = Dir(e, 1) & 7, ecls = Dir(e, 1) >> 3;
    for (int k = 0; k < std::min(n, en); ++k) {
        uint16_t a = m_words[size_t(at + k)];
        if (a != keys[k]) return a < keys[k] ? -1 : 1;
    }
    if (en != n) return en < n ? -1 : 1;
    if (ecls != cls) return ecls < cls ? -1 : 1;
    return 0;
}

int CUserDictionary::Find(const uint16_t* keys, int n, int cls, int* insertAt) const {
    int lo = 0, hi = m_used - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = Compare(mid, keys, n, cls);
        if (c == 0) return mid;
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    // Here lo is the first entry that sorts after the key, or m_used when there is none.
    if (insertAt) *insertAt = lo;
    return -1;
}

int CUserDictionary::AllocWords(int n) {
    // First fit in the free list, then the top.
    int prev = -1;
    // The end of the list, -1, is stored as 0xFFFF, and the int16_t cast restores it. Block
    // offsets must therefore stay below 32768.
    for (int b = m_freeHead; b >= 0; prev = b, b = int(int16_t(m_words[size_t(b + 1)]))) {
        int size = m_words[size_t(b)];
        if (size < n) continue;
        int next = int(int16_t(m_words[size_t(b + 1)]));
        // A free block needs two words for its size and link. Taking 4 words from a block of 10 at
        // 40 returns 40 and leaves a block of 6 at 44.
        if (size - n >= 2) {  // keep the rest as a block
            int rest = b + n;
            m_words[size_t(rest)] = uint16_t(size - n);
            m_words[size_t(rest + 1)] = uint16_t(next);
            next = rest;
        } else {
            n = size;
        }
        if (prev < 0) m_freeHead = next;
        else m_words[size_t(prev + 1)] = uint16_t(next);
        return b;
    }
    if (m_top + n > m_capacity - 2 * m_used) return -1;
    int at = m_top;
    m_top += n;
    return at;
}

void CUserDictionary::FreeWords(int at, int n) {
    if (n <= 0) return;
    // Two words is the least that can hold the header of a free block.
    n = std::max(n, 2);
    if (at + n == m_top) {
        m_top = at;
        // A free block that now ends at the top lowers it further.
        int prev = -1;
        for (int b = m_freeHead; b >= 0; prev = b, b = int(int16_t(m_words[size_t(b + 1)])))
            if (b + m_words[size_t(b)] == m_top) {
                m_top = b;
                int next = int(int16_t(m_words[size_t(b + 1)]));
                if (prev < 0) m_freeHead = next;
                else m_words[size_t(prev + 1)] = uint16_t(next);
                // One match is enough: neighbouring free blocks are always merged, so none can end
                // where this one began.
                break;
            }
        return;
    }
    int prev = -1, b = m_freeHead;
    while (b >= 0 && b < at) prev = b, b = int(int16_t(m_words[size_t(b + 1)]));
    // Merge with the following block, then with the one before.
    if (b >= 0 && at + n == b) {
        n += m_words[size_t(b)];
        b = int(int16_t(m_words[size_t(b + 1)]));
    }
    m_words[size_t(at)] = uint16_t(n);
    m_words[size_t(at + 1)] = uint16_t(b);
    // With free blocks at 0 and 8, each of 4 words, freeing 4 to 7 first grows to 8 words and then
    // joins the block at 0, making 12.
    if (prev >= 0 && prev + m_words[size_t(prev)] == at) {
        m_words[size_t(prev)] = uint16_t(m_words[size_t(prev)] + n);
        m_words[size_t(prev + 1)] = uint16_t(b);
    } else if (prev >= 0) {
        m_words[size_t(prev + 1)] = uint16_t(at);
    } else {
        m_freeHead = at;
    }
}

int CUserDictionary::Add(const uint16_t* readings, const uint16_t* keys, int n, int cls) {
    // The length has to fit the three bits it gets in the directory.
    if (n < 1 || n > 7) return kDicFull;
    int pos = 0;
    if (Find(keys, n, cls, &pos) >= 0) return kDicExists;
    int at = AllocWords(2 * n);
    if (at < 0) return kDicFull;
    // Asks for two free slots although the entry uses one. On failure the data words go back, and
    // the directory has not been touched yet.
    if (DirectoryRoom() < 2) {
        FreeWords(at, 2 * n);
        return kDicFull;
    }
    for (int k = 0; k < n; ++k) {
        m_words[size_t(at + k)] = keys[k];
        m_words[size_t(at + n + k)] = readings[k];
    }
    // Open a place in the directory (it grows down from the area's end).
    ++m_used;
    // Runs from the last slot down so that each entry is copied before it is overwritten.
    for (int i = m_used - 1; i > pos; --i) {
        Dir(i, 0) = Dir(i - 1, 0);
        Dir(i, 1) = Dir(i - 1, 1);
    }
    Dir(pos, 0) = uint16_t(at);
    Dir(pos, 1) = uint16_t((n & 7) | ((cls & 31) << 3));
    return 0;
}

int CUserDictionary::Remove(const uint16_t* readings, const uint16_t* keys, int n, int cls) {
    int e = Find(keys, n, cls);
    if (e < 0) return kDicMissing;
    int at = Dir(e, 0);
    // The readings must match as well, and they are compared before FreeWords, which can overwrite
    // the first words of the block.
    for (int k = 0; k < n; ++k)
        if (m_words[size_t(at + n + k)] != readings[k]) return kDicMissing;
    FreeWords(at, 2 * n);
    for (int i = e; i + 1 < m_used; ++i) {
        Dir(i, 0) = Dir(i + 1, 0);
        Dir(i, 1) = Dir(i + 1, 1);
    }
    --m_used;
    return 0;
}

int CUserDictionary::ReadingsDiffer(const uint16_t* readings, const uint16_t* keys, int n, int cls) const {
    int e = Find(keys, n, cls);
    if (e < 0) return 0;
    int at = Dir(e, 0);
    for (int k = 0; k < n; ++k)
        if (m_words[size_t(at + n + k)] != readings[k]) return 1;
    return 0;
}

// The class is left out of the comparison, so one key can give several indices. They are appended
// to whatever out already holds.
void CUserDictionary::EntriesFor(const uint16_t* keys, int n, std::vector<int>& out) const {
    for (int e = 0; e < m_used; ++e) {
        if ((Dir(e, 1) & 7) != n) continue;
        int at = Dir(e, 0);
        bool same = true;
        for (int k = 0; k < n && same; ++k) same = m_words[size_t(at + k)] == keys[k];
        if (same) out.push_back(e);
    }
}

// The caller's buffer needs room for seven words, the longest entry; an index out of range returns
// 0 and writes nothing.
int CUserDictionary::Readings(int index, uint16_t* out) const {
    if (index < 0 || index >= m_used) return 0;
    int at = Dir(index, 0), n = Dir(index, 1) & 7;
    for (int k = 0; k < n; ++k) out[k] = m_words[size_t(at + n + k)];
    return n;
}

}  // namespace talk
