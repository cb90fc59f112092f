// The class library's classes that need no window: collections, files,
// archives, and the geometry helpers.
#pragma once

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "../base/ce_types.h"
#include "../kernel/ce_kernel.h"
#include "afxstr.h"

// ---- geometry ---------------------------------------------------------------

class CSize;
class CPoint;

// Adds no data to tagSIZE, so a CSize can be used wherever a SIZE is wanted and the size check
// after CRect holds. Keep it free of members and virtual functions.
class CSize : public tagSIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(int x, int y) { cx = x, cy = y; }
    CSize(SIZE s) { cx = s.cx, cy = s.cy; }
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    CSize& operator+=(SIZE s) { return cx += s.cx, cy += s.cy, *this; }
    CSize& operator-=(SIZE s) { return cx -= s.cx, cy -= s.cy, *this; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public tagPOINT {
public:
    CPoint() { x = y = 0; }
    CPoint(int x0, int y0) { x = x0, y = y0; }
    CPoint(POINT p) { x = p.x, y = p.y; }
    CPoint(SIZE s) { x = s.cx, y = s.cy; }
    // A packed position as in a mouse message: low word x, high word y, signed.
    explicit CPoint(DWORD packed) { x = static_cast<SHORT>(LOWORD(packed)), y = static_cast<SHORT>(HIWORD(packed)); }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(POINT p) { x += p.x, y += p.y; }
    void Offset(SIZE s) { x += s.cx, y += s.cy; }
    void SetPoint(int x0, int y0) { x = x0, y = y0; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint& operator+=(SIZE s) { return x += s.cx, y += s.cy, *this; }
    CPoint& operator-=(SIZE s) { return x -= s.cx, y -= s.cy, *this; }
    CPoint& operator+=(POINT p) { return x += p.x, y += p.y, *this; }
    CPoint& operator-=(POINT p) { return x -= p.x, y -= p.y, *this; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

// Left and top are inside, right and bottom outside, so left 10 and right 20 make a width of 10.
// Nothing forces left <= right; Width and Height go negative on an inverted rectangle until
// NormalizeRect is called.
class CRect : public tagRECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    CRect(const RECT& r) { CopyRect(&r); }
    CRect(LPCRECT r) { CopyRect(r); }
    CRect(POINT p, SIZE s) { left = p.x, top = p.y, right = p.x + s.cx, bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x, top = tl.y, right = br.x, bottom = br.y; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Views the adjacent left and top fields as a CPoint, so writing through the reference moves
    // that corner of the rectangle itself. It relies on the field order of RECT and on CPoint
    // adding nothing to POINT.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Inverted rectangles count as empty too. 5,5,5,5 is empty but not null, since IsRectNull
    // wants four zeros.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Right and bottom edges are outside, as everywhere on the device.
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    // A null source leaves the rectangle as it was.
    void CopyRect(LPCRECT r) {
        if (r) left = r->left, top = r->top, right = r->right, bottom = r->bottom;
    }
    bool EqualRect(LPCRECT r) const {
        return r && left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    // Each side moves by the full amount, so the width changes by twice dx: 10..20 with dx 3
    // becomes 7..23, width 16. Negative amounts shrink, which is how DeflateRect works, and
    // shrinking too far inverts the rectangle.
    void InflateRect(int dx, int dy) { left -= dx, top -= dy, right += dx, bottom += dy; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // The move is the difference to the current corner, applied to all four edges, so the size is
    // kept.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // The result is built in a local first because a or b may be this rectangle, as in operator&=.
    // Across, 0..10 and 5..20 give 5..10, while 0..10 and 10..20 only touch and give 10..10, which
    // is empty. Neither pointer may be null.
    bool IntersectRect(LPCRECT a, LPCRECT b) {
        CRect r(a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom);
        // Each empty result becomes the same four zeros, so IsRectNull and comparisons work on it.
        if (r.IsRectEmpty()) r.SetRectEmpty();
        *this = r;
        return !IsRectEmpty();
    }
    bool UnionRect(LPCRECT a, LPCRECT b) {
        // Copies are taken because operator|= passes this rectangle as a, and the assignments
        // below would otherwise change an input. An empty input is then ignored rather than
        // stretching the result: 0,0,0,0 joined with 50,50,60,60 gives 50,50,60,60.
        CRect ra(a), rb(b);
        if (ra.IsRectEmpty()) {
            *this = rb;
        } else if (rb.IsRectEmpty()) {
            *this = ra;
        } else {
            SetRect(ra.left < rb.left ? ra.left : rb.left, ra.top < rb.top ? ra.top : rb.top,
                    ra.right > rb.right ? ra.right : rb.right, ra.bottom > rb.bottom ? ra.bottom : rb.bottom);
        }
        // Reached with an empty result only when both inputs were empty; this clears whatever
        // coordinates were copied.
        if (IsRectEmpty()) SetRectEmpty();
        return !IsRectEmpty();
    }
    bool operator==(const RECT& r) const { return EqualRect(&r); }
    bool operator!=(const RECT& r) const { return !EqualRect(&r); }
    CRect& operator=(const RECT& r) { return CopyRect(&r), *this; }
    CRect& operator+=(POINT p) { return OffsetRect(p), *this; }
    CRect& operator-=(POINT p) { return OffsetRect(-p.x, -p.y), *this; }
    CRect& operator+=(SIZE s) { return OffsetRect(s), *this; }
    CRect& operator-=(SIZE s) { return OffsetRect(-s.cx, -s.cy), *this; }
    CRect& operator&=(const RECT& r) { return IntersectRect(this, &r), *this; }
    CRect& operator|=(const RECT& r) { return UnionRect(this, &r), *this; }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(this, &o); return r; }
};
// Guards the casts in TopLeft and BottomRight: a member added to any of these classes stops the
// build here.
static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE));

// ---- objects and exceptions ------------------------------------------------

class CArchive;

class CE_API CObject {
public:
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
};

class CE_API CException : public CObject {
public:
    // Only for objects made with new, and the object must not be touched afterwards. The virtual
    // destructor of CObject lets the derived part be destroyed as well.
    void Delete() { delete this; }
};

class CE_API CFileException : public CException {
public:
    // Numbered from 0 in order, up to 14 for endOfFile, so a new value put in the middle would
    // shift those after it.
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    // The cause for a device error code.
    static int OsErrorToException(LONG osError);
    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// ---- collections -----------------------------------------------------------

struct __POSITION {};
// An opaque pointer shared by the lists of every element type; null means no position, or the end
// of a walk. The compiler cannot tell a position of one list from that of another, so the caller
// must keep them apart.
typedef __POSITION* POSITION;

namespace ce::detail {
// Raw storage for list node blocks. The blocks a thread frees are kept for
// its next lists of the same block size (up to a small total), because lists
// that are filled and dropped once per look-up would otherwise spend most of
// their time in the heap.
CE_API void* TakeListBlock(size_t bytes);
// The size must be the one the block was taken with, because blocks are kept by size. CList
// ensures this by computing both from m_blockSize, which does not change after construction.
CE_API void GiveListBlock(void* block, size_t bytes);
}  // namespace ce::detail
// A marker, not a node. The methods of CList test positions for null only, so this value must not
// be passed to them.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

// A doubly linked list. POSITION is the node itself, as in the class library,
// so positions stay valid while other elements come and go. Nodes are taken
// from blocks of nBlockSize nodes; the blocks go when the list is empty.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    // Deriving from __POSITION lets a node pointer convert to a POSITION without a cast, and N
    // turns it back.
    struct Node : __POSITION {
        Node* next;
        Node* prev;
        TYPE data;
        template <class A>
        Node(A&& v) : next(nullptr), prev(nullptr), data(std::forward<A>(v)) {}
    };

public:
    // A size of zero or less becomes 10, so a block has at least one slot; NewNode uses the first
    // slot of a new block without a further check.
    explicit CList(INT_PTR nBlockSize = 10) : m_blockSize(nBlockSize > 0 ? nBlockSize : 10) {}
    // A member-wise copy would make two lists own the same blocks and destroy the same nodes
    // twice.
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // The list must not be empty here or in GetTail, RemoveHead and RemoveTail: the pointer is
    // followed without a check.
    TYPE& GetHead() { return m_head->data; }
    const TYPE& GetHead() const { return m_head->data; }
    TYPE& GetTail() { return m_tail->data; }
    const TYPE& GetTail() const { return m_tail->data; }

    TYPE RemoveHead() {
        Node* n = m_head;
        // The value is moved out before Unlink, which destroys the node and, if it was the last
        // one, gives its block away.
        TYPE v = std::move(n->data);
        Unlink(n);
        return v;
    }
    TYPE RemoveTail() {
        Node* n = m_tail;
        TYPE v = std::move(n->data);
        Unlink(n);
        return v;
    }
    POSITION AddHead(ARG_TYPE v) { return InsertBefore(GetHeadPosition(), v); }
    POSITION AddTail(ARG_TYPE v) { return InsertAfter(GetTailPosition(), v); }
    // Walks the other list from its tail so that its order survives: 1,2 put before 3 adds 2, then
    // 1, and gives 1,2,3. The elements stay in the other list. It must be a different list, since
    // with two or more elements the walk would keep meeting the nodes just added.
    void AddHead(CList* other) {
        for (POSITION p = other->GetTailPosition(); p;) AddHead(other->GetPrev(p));
    }
    void AddTail(CList* other) {
        for (POSITION p = other->GetHeadPosition(); p;) AddTail(other->GetNext(p));
    }
    // Destroys the elements first and frees the memory after. With a null m_free each slot handed
    // out holds a live node, which also holds once all freed slots have been filled again.
    // Otherwise some slots hold only a free link, and running a destructor on them would be wrong,
    // so the node links are followed instead.
    void RemoveAll() {
        if (!m_free) {
            // No slot was ever given back: every slot of the blocks up to
            // the unused rest of the newest one holds a node, so they are
            // destroyed in memory order rather than by chasing the links.
            for (Block* b = m_blocks; b; b = b->next) {
                Slot* first = reinterpret_cast<Slot*>(b + 1);
                // Only the newest block, the first in the chain, can be partly used, because
                // NewNode takes another only when it is full. With 10 slots a block, 23 nodes fill
                // two blocks and 3 slots of the newest.
                Slot* end = b == m_blocks ? m_unused : first + m_blockSize;
                for (Slot* slot = first; slot != end; ++slot) reinterpret_cast<Node*>(slot->node)->~Node();
            }
        } else {
            for (Node* n = m_head; n;) {
                // Read before the destructor ends the node's life.
                Node* next = n->next;
                n->~Node();
                n = next;
            }
        }
        m_head = m_tail = nullptr;
        m_count = 0;
        FreeBlocks();
    }

    POSITION GetHeadPosition() const { return m_head; }
    POSITION GetTailPosition() const { return m_tail; }
    // Returns the element at pos and then steps pos, which becomes null after the last one; pos
    // must not be null on entry. To remove while walking, save the old position, call GetNext,
    // then RemoveAt the saved one, as the successor has been read by then.
    TYPE& GetNext(POSITION& pos) {
        Node* n = N(pos);
        pos = n->next;
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const {
        Node* n = N(pos);
        pos = n->next;
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos) {
        Node* n = N(pos);
        pos = n->prev;
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const {
        Node* n = N(pos);
        pos = n->prev;
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return N(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return N(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE v) { N(pos)->data = v; }
    void RemoveAt(POSITION pos) { Unlink(N(pos)); }

    // A null position means before the head, so AddHead works on an empty list as well, where the
    // new node becomes both head and tail.
    POSITION InsertBefore(POSITION pos, ARG_TYPE v) {
        Node* at = N(pos);
        // The node is made before any link changes. If memory runs out or copying the element
        // throws, the chain and the count are still as they were.
        Node* n = NewNode(v);
        if (!at) at = m_head;
        if (!at) {
            m_head = m_tail = n;
        } else {
            n->next = at;
            n->prev = at->prev;
            if (at->prev)
                at->prev->next = n;
            else
                m_head = n;
            at->prev = n;
        }
        ++m_count;
        return n;
    }
    // The mirror of InsertBefore: a null position means after the tail. NewNode leaves next null,
    // so the appending branch need not set it.
    POSITION InsertAfter(POSITION pos, ARG_TYPE v) {
        Node* at = N(pos);
        Node* n = NewNode(v);
        if (!at) at = m_tail;
        if (!at) {
            m_head = m_tail = n;
        } else if (at == m_tail) {
            // Appending, the common case: nothing to read back from the tail.
            n->prev = at;
            at->next = n;
            m_tail = n;
        } else {
            n->prev = at;
            n->next = at->next;
            if (at->next)
                at->next->prev = n;
            else
                m_tail = n;
            at->next = n;
        }
        ++m_count;
        return n;
    }
    // The search starts behind the given position, so passing the last hit back finds duplicates
    // in turn. In 5,7,5 a first search for 5 gives the first node, and a second one starting after
    // it gives the third.
    POSITION Find(ARG_TYPE v, POSITION after = nullptr) const {
        for (Node* n = after ? N(after)->next : m_head; n; n = n->next)
            if (n->data == v) return n;
        return nullptr;
    }
    // Zero-based and linear, so a loop over indices costs far more than one with GetNext. The
    // range check also keeps the walk from running past the tail.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= m_count) return nullptr;
        Node* n = m_head;
        while (index-- > 0) n = n->next;
        return n;
    }

private:
    static Node* N(POSITION p) { return static_cast<Node*>(p); }
    // Bypasses the node, or moves m_head or m_tail when it stood at an end, then puts its slot on
    // top of the free list. The position is invalid afterwards.
    void Unlink(Node* n) {
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        // Must come before nextFree is written, because that link lies in the same bytes as the
        // node.
        n->~Node();
        Slot* slot = reinterpret_cast<Slot*>(n);
        slot->nextFree = m_free;
        m_free = slot;
        // At zero all blocks go back, including the slot just freed; FreeBlocks clears m_free so
        // that nothing points into them.
        if (--m_count == 0) FreeBlocks();
    }

    // A slot holds either a live node or, once freed, the link to the next free slot, so the free
    // list needs no memory of its own.
    union Slot {
        Slot* nextFree;
        alignas(Node) unsigned char node[sizeof(Node)];
    };
    // A block is a header (the next block) followed by its slots.
    struct alignas(Slot) Block {
        Block* next;
    };
    size_t BlockBytes() const { return sizeof(Block) + sizeof(Slot) * static_cast<size_t>(m_blockSize); }

    template <class A>
    Node* NewNode(A&& v) {
        // Freed slots first, then the unused rest of the newest block.
        if (m_free) {
            // The slot freed last is used first.
            Slot* slot = m_free;
            Slot* next = slot->nextFree;  // the node overwrites it
            Node* n = new (slot->node) Node(std::forward<A>(v));
            m_free = next;
            return n;
        }
        // Both pointers are null in a new or emptied list, so the first insertion comes here too.
        if (m_unused == m_unusedEnd) {
            Block* b = static_cast<Block*>(ce::detail::TakeListBlock(BlockBytes()));
            if (!b) throw std::bad_alloc();
            b->next = m_blocks;
            m_blocks = b;
            m_unused = reinterpret_cast<Slot*>(b + 1);
            m_unusedEnd = m_unused + m_blockSize;
        }
        Node* n = new (m_unused->node) Node(std::forward<A>(v));
        // Moved on only after the node is complete. If the constructor throws, the slot still
        // counts as unused and RemoveAll will not destroy it.
        ++m_unused;
        return n;
    }
    // Runs no destructors, so the nodes must already be destroyed. Clearing the slot pointers
    // makes the next insertion take a new block.
    void FreeBlocks() {
        const size_t bytes = BlockBytes();
        while (m_blocks) {
            Block* b = m_blocks;
            m_blocks = b->next;
            ce::detail::GiveListBlock(b, bytes);
        }
        m_free = nullptr;
        m_unused = m_unusedEnd = nullptr;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
    INT_PTR m_blockSize;
    Slot* m_free = nullptr;
    // From here up to m_unusedEnd lie the slots of the newest block that have not held a node yet.
    Slot* m_unused = nullptr;
    Slot* m_unusedEnd = nullptr;
    Block* m_blocks = nullptr;
};

// Overloads declared here hide those of the base with the same name, so the CString and list forms
// are repeated beside the ones for plain character pointers.
class CStringList : public CList<CString, const CString&> {
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
    POSITION AddHead(LPCTSTR s) { return CList::AddHead(CString(s)); }
    POSITION AddTail(LPCTSTR s) { return CList::AddTail(CString(s)); }
    POSITION AddHead(const CString& s) { return CList::AddHead(s); }
    POSITION AddTail(const CString& s) { return CList::AddTail(s); }
    void AddHead(CStringList* o) { CList::AddHead(o); }
    void AddTail(CStringList* o) { CList::AddTail(o); }
    POSITION Find(LPCTSTR s, POSITION after = nullptr) const { return CList::Find(CString(s), after); }
};

// A growable array over contiguous storage.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_v.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // Growing adds value-initialised elements, shrinking destroys those at the end, and a negative
    // size counts as 0. The growth step is ignored; the vector manages its own capacity.
    void SetSize(INT_PTR n, INT_PTR /*growBy*/ = -1) {
        if (n < 0) n = 0;
        m_v.resize(static_cast<size_t>(n));
    }
    void FreeExtra() { m_v.shrink_to_fit(); }
    void RemoveAll() { m_v.clear(); }
    // Checked access: an index out of range throws std::out_of_range. A negative one becomes a
    // huge unsigned number and is caught in the same way.
    TYPE& GetAt(INT_PTR i) { return m_v.at(static_cast<size_t>(i)); }
    const TYPE& GetAt(INT_PTR i) const { return m_v.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG_TYPE v) { m_v.at(static_cast<size_t>(i)) = v; }
    TYPE& ElementAt(INT_PTR i) { return GetAt(i); }
    TYPE& operator[](INT_PTR i) { return GetAt(i); }
    const TYPE& operator[](INT_PTR i) const { return GetAt(i); }
    TYPE* GetData() { return m_v.data(); }
    const TYPE* GetData() const { return m_v.data(); }
    // Fills a gap with value-initialised elements: with size 2, setting index 5 makes the size 6
    // and leaves 2 to 4 at their initial value. A negative index is ignored.
    void SetAtGrow(INT_PTR i, ARG_TYPE v) {
        if (i < 0) return;
        if (static_cast<size_t>(i) >= m_v.size()) m_v.resize(static_cast<size_t>(i) + 1);
        m_v[static_cast<size_t>(i)] = v;
    }
    INT_PTR Add(ARG_TYPE v) {
        m_v.push_back(v);
        return GetSize() - 1;
    }
    // Returns the index of the first appended element, which is the old size.
    INT_PTR Append(const CArray& o) {
        INT_PTR at = GetSize();
        m_v.insert(m_v.end(), o.m_v.begin(), o.m_v.end());
        return at;
    }
    void Copy(const CArray& o) { m_v = o.m_v; }
    // Past the end the array is padded first: with size 2, inserting one element at 4 gives size
    // 5, with 2 and 3 value-initialised.
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1) {
        if (i < 0 || count <= 0) return;
        if (static_cast<size_t>(i) > m_v.size()) m_v.resize(static_cast<size_t>(i));
        m_v.insert(m_v.begin() + i, static_cast<size_t>(count), v);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count <= 0 || static_cast<size_t>(i) >= m_v.size()) return;
        // Cuts the range at the end of the array: with size 5, removing 10 elements from index 3
        // removes just 3 and 4.
        size_t end = std::min(m_v.size(), static_cast<size_t>(i + count));
        m_v.erase(m_v.begin() + i, m_v.begin() + static_cast<std::ptrdiff_t>(end));
    }

private:
    std::vector<TYPE> m_v;
};

// ---- files -----------------------------------------------------------------

// A file over a kernel file handle, on device paths. A failed Open answers
// FALSE (and fills the exception object when one is given); nothing throws.
class CE_API CFile : public CObject {
public:
    // Access and sharing are small numbers, not single bits: shareDenyRead 0x30 contains the bits
    // of both 0x10 and 0x20, and modeRead is 0. Mask the field and compare it rather than testing
    // one flag. The values from 0x1000 up are separate bits.
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE h);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    virtual void Abort();
    // Bytes read; 0 at the end or on an error (see GetLastError()).
    virtual UINT Read(void* buf, UINT count);
    // Writes all or reports failure (FALSE) — the class library throws here;
    // the callers of this system check nothing, so a failure is logged.
    virtual BOOL Write(const void* buf, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual BOOL SetLength(ULONGLONG length);
    virtual void Flush();
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;
    static BOOL Remove(LPCTSTR fileName);
    static BOOL Rename(LPCTSTR oldName, LPCTSTR newName);
    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile;

protected:
    CString m_strFileName;
};

// Binary serialisation over a CFile, little-endian, with the class library's
// string encoding (a length prefix, then the characters).
class CE_API CArchive {
public:
    // Storing is the absence of the load bit, so it cannot be tested with &. Mode 3 is a load with
    // bNoFlushOnDelete, mode 2 a store with it.
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };
    CArchive(CFile* file, UINT mode, int bufSize = 4096, void* buf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    // A load that ran past the end of the file: the values read are zero.
    bool IsBad() const { return m_bad; }
    UINT Read(void* buf, UINT count);
    void Write(const void* buf, UINT count);
    void Flush();
    void Close();
    void Abort();

    // The type of the operand decides how many bytes go into the file, so a value must be read
    // back with the same type and in the same order.
    CArchive& operator<<(BYTE v) { return Put(v); }
    CArchive& operator<<(WORD v) { return Put(v); }
    CArchive& operator<<(LONG v) { return Put(v); }
    CArchive& operator<<(DWORD v) { return Put(v); }
    CArchive& operator<<(SHORT v) { return Put(v); }
    CArchive& operator<<(char v) { return Put(v); }
    CArchive& operator<<(bool v) { return Put(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(float v) { return Put(v); }
    CArchive& operator<<(double v) { return Put(v); }
    CArchive& operator<<(LONGLONG v) { return Put(v); }
    CArchive& operator<<(ULONGLONG v) { return Put(v); }
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(BYTE& v) { return Get(v); }
    CArchive& operator>>(WORD& v) { return Get(v); }
    CArchive& operator>>(LONG& v) { return Get(v); }
    CArchive& operator>>(DWORD& v) { return Get(v); }
    CArchive& operator>>(SHORT& v) { return Get(v); }
    CArchive& operator>>(char& v) { return Get(v); }
    // Goes through a BYTE because a bool may hold only 0 or 1; a nonzero byte from the file reads
    // as true.
    CArchive& operator>>(bool& v) {
        BYTE b = 0;
        Get(b);
        v = b != 0;
        return *this;
    }
    CArchive& operator>>(float& v) { return Get(v); }
    CArchive& operator>>(double& v) { return Get(v); }
    CArchive& operator>>(LONGLONG& v) { return Get(v); }
    CArchive& operator>>(ULONGLONG& v) { return Get(v); }
    CArchive& operator>>(CString& s);

private:
    // The host is little-endian like the device; fixed-width copies keep the
    // file format independent of the compiler's layout.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    // Copies the bytes of the value as they lie in memory, so 0x01020304 is stored as 04 03 02 01.
    template <class T>
    CArchive& Put(T v) {
        Write(&v, sizeof v);
        return *this;
    }
    template <class T>
    CArchive& Get(T& v) {
        v = T{};
        // A short read may have filled part of the value, so it is cleared again: 2 bytes out of 4
        // give 0, not half a number.
        if (Read(&v, sizeof v) != sizeof v) v = T{};
        return *this;
    }
    void FlushOut();

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buf;
    size_t m_pos = 0;  // load: next byte; store: bytes waiting
    size_t m_len = 0;  // load: bytes in the buffer
    bool m_bad = false;
};

#ifndef DEBUG_NEW
#define DEBUG_NEW new
#endif
#ifndef ASSERT
// The expression is dropped unevaluated, so it must have no side effects the program needs. VERIFY
// does evaluate its own and ignores the result.
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
