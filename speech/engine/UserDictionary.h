// The user dictionary area: 16-bit words behind the tables, holding a sorted
// directory of entries and their data (n key codes, then n reading codes) in
// blocks of a small allocator. The dictionary file's contents are never
// loaded, so at run time the area stays empty unless words are added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talk {

enum : int { kDicExists = 3873, kDicFull = 3874, kDicMissing = 3875 };

class CUserDictionary {
public:
    explicit CUserDictionary(int capacityWords = 6000) { Reset(capacityWords); }
    void Reset(int capacityWords);
    // Index of the entry, or -1 with the insertion position in *insertAt.
    int Find(const uint16_t* keys, int n, int cls, int* insertAt = nullptr) const;
    int Add(const uint16_t* readings, const uint16_t* keys, int n, int cls);
    int Remove(const uint16_t* readings, const uint16_t* keys, int n, int cls);
    // 1 when the key is stored with other readings; 0 when missing or equal.
    int ReadingsDiffer(const uint16_t* readings, const uint16_t* keys, int n, int cls) const;
    // Copies the stored readings of entry `index`; its length.
    int Readings(int index, uint16_t* out) const;
    // Entries of these characters in any class, in directory order.
    void EntriesFor(const uint16_t* keys, int n, std::vector<int>& out) const;
    int Count() const { return m_used; }
    int Top() const { return m_top; }

private:
    int Compare(int entry, const uint16_t* keys, int n, int cls) const;
    int AllocWords(int n);  // first word, or -1
    void FreeWords(int at, int n);
    int DirectoryRoom() const;
    uint16_t& Dir(int i, int w) { return m_words[size_t(m_capacity - 2 * (i + 1) + w)]; }
    uint16_t Dir(int i, int w) const { return m_words[size_t(m_capacity - 2 * (i + 1) + w)]; }
    std::vector<uint16_t> m_words;
    int m_capacity = 0;
    int m_top = 0;      // data words in use from the start
    int m_freeHead = -1;  // free blocks {size, next} in word order
    int m_used = 0;
};

}  // namespace talk
