// The growable arrays of the window framework and the console: a family over
// the local heap. Pointer members grow and shrink by exactly one element;
// record members are reserved once with a fixed capacity.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/ce_types.h"

namespace talk {

// Shows " Out Of Memory " / "Meory Error !!!" and asks the thread to quit.
void ArrayOutOfMemory();
void* HeapAllocZero(size_t bytes);
void* HeapResize(void* block, size_t bytes);  // new bytes zeroed; null on failure (block kept)
void HeapFree(void* block);

template <size_t ElemSize>
class CArrayBase {
public:
    CArrayBase() = default;
    CArrayBase(const CArrayBase&) = delete;
    CArrayBase& operator=(const CArrayBase&) = delete;
    virtual ~CArrayBase() { Free(); }

    virtual int Alloc(int bytes) {                         // 0
        if (!m_data) {
            m_data = static_cast<uint8_t*>(HeapAllocZero(size_t(bytes)));
            if (!m_data) {
                m_failed = true;
                OutOfMemory();
            }
        }
        return bytes;
    }
    virtual int Grow(int bytes) {                          // 1
        if (!m_data) return Alloc(bytes);
        void* p = HeapResize(m_data, size_t(bytes));
        if (!p) {
            m_failed = true;
            OutOfMemory();
            return bytes;
        }
        m_data = static_cast<uint8_t*>(p);
        return bytes;
    }
    virtual void OnFull() {}                               // 2
    virtual int Free() {                                   // 3
        if (!m_data) return 0;
        HeapFree(m_data);
        m_data = nullptr;
        m_count = 0;
        return 1;
    }
    virtual void Put(int index, const void* src, int n) {  // 4
        if (m_data && index >= 0 && n > 0 && index + n <= m_capacity)
            std::memcpy(m_data + ItemOffset(index), src, ElemSize * size_t(n));
    }
    virtual void PutItems(int index, const void* src, int n) { Put(index, src, n); }  // 5
    virtual void OutOfMemory() { ArrayOutOfMemory(); }
    virtual void Take(void* dest, int index, int n) {      // 7
        if (m_data && index >= 0 && n > 0 && index + n <= m_capacity)
            std::memcpy(dest, m_data + ItemOffset(index), ElemSize * size_t(n));
    }
    virtual void TakeItems(void* dest, int index, int n) { Take(dest, index, n); }  // 8
    virtual void Sort(int (*compare)(const void*, const void*)) {  // 10
        if (m_data && m_count > 1) std::qsort(m_data + m_header, size_t(m_count), ElemSize, compare);
    }
    virtual int BinarySearch(const void* key, int (*compare)(const void*, const void*)) {  // 11
        int lo = 0, hi = m_count - 1;
        while (m_data && lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = compare(key, m_data + ItemOffset(mid));
            if (c == 0) return mid;
            if (c < 0) hi = mid - 1;
            else lo = mid + 1;
        }
        return -1;
    }
    virtual void SetCount(int n) { m_count = n; }          // 12
    virtual int Identity(int n) { return n; }              // 13

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    bool HasBlock() const { return m_data != nullptr; }
    int ItemOffset(int index) const { return m_header + index * int(ElemSize); }
    int BlockSize() {
        if (m_blockSize == 0) m_blockSize = m_header + m_capacity * int(ElemSize);
        return m_blockSize;
    }
    int SetCapacity(int n) {
        m_blockSize = 0;
        int old = m_capacity;
        m_capacity = n;
        if (m_count > n) m_count = n;
        m_failed = false;
        int r = Grow(m_header + n * int(ElemSize));
        if (r == 0) OnFull();
        if (m_failed) {
            // The block keeps its old size: so does the capacity.
            m_capacity = m_data ? old : 0;
            if (m_count > m_capacity) m_count = m_capacity;
            m_blockSize = 0;
        }
        return BlockSize();
    }
    int Resize(int delta) {
        int n = m_count + delta;
        if (n <= 0) return 0;
        return SetCapacity(n);
    }
    void Push(const void* element) {
        if (m_data && m_count < m_capacity) {
            ++m_count;
            PutItems(m_count - 1, element, 1);
        } else {
            OnFull();
        }
    }
    int RemoveAt(int index) {
        if (index < 0 || index >= m_count) return m_count;
        if (index + 1 < m_count)
            std::memmove(m_data + ItemOffset(index), m_data + ItemOffset(index + 1),
                         ElemSize * size_t(m_count - index - 1));
        if (m_count == 1) {
            Free();
            m_capacity = 0;
            m_blockSize = 0;
        } else {
            Resize(-1);
        }
        return m_count;
    }
    void Reserve(int capacity, int header) {
        m_count = 0;
        m_capacity = capacity;
        m_header = header;
        m_blockSize = 0;
        Alloc(BlockSize());
    }

protected:
    bool m_failed = false;
    int m_count = 0;
    int m_capacity = 0;
    int m_header = 0;
    int m_blockSize = 0;
    uint8_t* m_data = nullptr;
};

// A list of pointers it does not own.
template <typename T>
class CPtrList : public CArrayBase<sizeof(T*)> {
    using Base = CArrayBase<sizeof(T*)>;
public:
    // Slot 6: a bad index or a missing block reports and gives null.
    virtual T* GetAtChecked(int index) {
        if (!this->m_data || index < 0 || index >= this->m_count) {
            this->OutOfMemory();
            return nullptr;
        }
        return Load(index);
    }
    // Slot 9: outside the range the first element; null without a block.
    virtual T* GetAt(int index) {
        if (!this->m_data || this->m_count == 0) return nullptr;
        if (index < 0 || index >= this->m_count) index = 0;
        return Load(index);
    }
    int Append(T* element) {
        int size = this->Resize(+1);
        if (!size || !this->m_data) return 0;
        this->Push(&element);
        return size;
    }
    // Removes the first element equal to `element`.
    void Remove(T* element) {
        for (int i = 0; i < this->m_count; ++i)
            if (Load(i) == element) {
                this->RemoveAt(i);
                return;
            }
    }
private:
    T* Load(int index) {
        T* p;
        std::memcpy(&p, this->m_data + this->ItemOffset(index), sizeof p);
        return p;
    }
};

// A list of fixed-size records, copied in and out.
template <size_t Size>
class CRecordList : public CArrayBase<Size> {
public:
    virtual void* GetAtChecked(int index, void* buf) {
        if (!this->m_data || index < 0 || index >= this->m_count) {
            this->OutOfMemory();
            std::memset(buf, 0, Size);
            return buf;
        }
        std::memcpy(buf, this->m_data + this->ItemOffset(index), Size);
        return buf;
    }
    virtual void* GetAt(int index, void* buf) {
        if (!this->m_data || this->m_count == 0) {
            std::memset(buf, 0, Size);
            return buf;
        }
        if (index < 0 || index >= this->m_count) index = 0;
        std::memcpy(buf, this->m_data + this->ItemOffset(index), Size);
        return buf;
    }
};

class CWndBase;
class CDrawPart;
class CDialogBase;
struct ScrollViewItem;
using CWndList = CPtrList<CWndBase>;
using CPartList = CPtrList<CDrawPart>;
using CDialogList = CPtrList<CDialogBase>;
using CViewItemArray = CPtrList<ScrollViewItem>;
using CTextLineArray = CRecordList<804>;
class CRecordArray : public CRecordList<884> {
public:
    explicit CRecordArray(int capacity) { Reserve(capacity, 0); }
};

}  // namespace talk
