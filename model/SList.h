#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

class CFace;
class CSceneNode;
// Marks the walk box of node and of every ancestor stale (model/WalkBox.h): what a list owned
// by a scene node calls whenever it gains or loses an item.
void MarkWalkBoxStale(CSceneNode* node);

// The lists whose items a scene node's walk box depends on: a face set's faces and a group's
// children. Only they carry the owner to mark; other lists (holes, chunks) carry nothing.
template <class T>
inline constexpr bool kSListMarksBoxes = false;
template <>
inline constexpr bool kSListMarksBoxes<CFace> = true;
template <>
inline constexpr bool kSListMarksBoxes<CSceneNode> = true;

template <bool marks>
struct CSListBoxOwner {
    void Changed() {}
};
template <>
struct CSListBoxOwner<true> {
    CSceneNode* m_pBoxOwner = nullptr;
    void Changed()
    {
        if (m_pBoxOwner)
            MarkWalkBoxStale(m_pBoxOwner);
    }
};

// Intrusive singly linked lists: the items carry their own next link, so a list allocates
// nothing and an item keeps its address while it is listed (undo actions and watchers hold
// faces, holes and nodes by address). An item is in at most one list of its type at a time.

// The link an item embeds by deriving from it: class CFace : public CSListLink<CFace>.
template <class T>
struct CSListLink {
    T* m_pNextItem = nullptr;
};

template <class T>
class CSList : private CSListBoxOwner<kSListMarksBoxes<T>> {
public:
    CSList() = default;
    // An owning list deletes the items still in it (through delete, so a virtual destructor of
    // T runs).
    ~CSList();
    CSList(const CSList&) = delete;
    CSList& operator=(const CSList&) = delete;

    void AddHead(T* item);
    void AddTail(T* item);
    // Makes the item the one at position index: at the head for index ≤ 0 or an empty list, at
    // the tail when the list is shorter than index.
    void InsertAt(T* item, int index);
    // Unlinks the item when it is in the list; otherwise nothing changes. The removed item's own
    // next link is left as it was, so a walk may step on from an item it has just removed.
    void Remove(T* item);
    // Unlink and return the first or last item; null for an empty list.
    T* RemoveHead();
    T* RemoveTail();

    // The item at the 0-based position, null outside the list.
    T* GetAt(int index) const;
    // The 0-based position of the item, −1 when absent.
    int Find(const T* item) const;
    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    T* GetHead() const { return m_pHead; }
    T* GetTail() const { return m_pTail; }
    static T* GetNext(const T* item) { return Link(item)->m_pNextItem; }

    void SetOwnsItems(bool owns) { m_ownsItems = owns; }
    bool GetOwnsItems() const { return m_ownsItems; }
    // The scene node whose walk box depends on the list's items (a face set's faces, a group's
    // children): every insertion and removal marks it stale.
    void SetBoxOwner(CSceneNode* owner)
        requires kSListMarksBoxes<T>
    {
        this->m_pBoxOwner = owner;
    }

    // Range-for over the items as pointers. The iterator reads the next link when it advances,
    // so the current item may be removed (not deleted) during the walk.
    template <class P>
    class CIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = P;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = P;

        CIterator() = default;
        explicit CIterator(P item) : m_item(item) {}
        P operator*() const { return m_item; }
        CIterator& operator++()
        {
            m_item = CSList::GetNext(m_item);
            return *this;
        }
        CIterator operator++(int)
        {
            CIterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const CIterator& b) const { return m_item == b.m_item; }

    private:
        P m_item = nullptr;
    };

    CIterator<T*> begin() { return CIterator<T*>(m_pHead); }
    CIterator<T*> end() { return CIterator<T*>(); }
    CIterator<const T*> begin() const { return CIterator<const T*>(m_pHead); }
    CIterator<const T*> end() const { return CIterator<const T*>(); }

private:
    static CSListLink<T>* Link(T* item) { return item; }
    static const CSListLink<T>* Link(const T* item) { return item; }
    void Changed() { CSListBoxOwner<kSListMarksBoxes<T>>::Changed(); }

    T* m_pHead = nullptr;
    T* m_pTail = nullptr;
    // Kept alongside the links so that GetCount needs no walk.
    int m_count = 0;
    bool m_ownsItems = false;
};

// The child lists of groups, the face lists of face sets and the hole lists of faces: a list
// with a 16-bit live flag that follows the live flag of the list's owner.
template <class T>
class CSceneList : public CSList<T> {
public:
    uint16_t GetLive() const { return m_live; }
    void SetLive(uint16_t live) { m_live = live; }

private:
    uint16_t m_live = 0;
};

template <class T>
CSList<T>::~CSList()
{
    if (!m_ownsItems)
        return;
    for (T* item = m_pHead; item != nullptr;) {
        T* next = GetNext(item);
        delete item;
        item = next;
    }
}

template <class T>
void CSList<T>::AddHead(T* item)
{
    Link(item)->m_pNextItem = m_pHead;
    if (m_pHead == nullptr)
        m_pTail = item;
    m_pHead = item;
    ++m_count;
    Changed();
}

template <class T>
void CSList<T>::AddTail(T* item)
{
    Link(item)->m_pNextItem = nullptr;
    if (m_pTail == nullptr)
        m_pHead = item;
    else
        Link(m_pTail)->m_pNextItem = item;
    m_pTail = item;
    ++m_count;
    Changed();
}

template <class T>
void CSList<T>::InsertAt(T* item, int index)
{
    if (m_pHead == nullptr || index <= 0) {
        AddHead(item);
        return;
    }
    if (index >= m_count) {
        AddTail(item);
        return;
    }
    T* before = GetAt(index - 1);
    Link(item)->m_pNextItem = GetNext(before);
    Link(before)->m_pNextItem = item;
    ++m_count;
    Changed();
}

template <class T>
void CSList<T>::Remove(T* item)
{
    if (item == nullptr || m_pHead == nullptr)
        return;
    if (item == m_pHead) {
        RemoveHead();
        return;
    }
    for (T* before = m_pHead; GetNext(before) != nullptr; before = GetNext(before)) {
        if (GetNext(before) == item) {
            Link(before)->m_pNextItem = GetNext(item);
            if (m_pTail == item)
                m_pTail = before;
            --m_count;
            Changed();
            return;
        }
    }
}

template <class T>
T* CSList<T>::RemoveHead()
{
    T* item = m_pHead;
    if (item == nullptr)
        return nullptr;
    m_pHead = GetNext(item);
    if (m_pHead == nullptr)
        m_pTail = nullptr;
    --m_count;
    Changed();
    return item;
}

template <class T>
T* CSList<T>::RemoveTail()
{
    T* item = m_pTail;
    Remove(item);
    return item;
}

template <class T>
T* CSList<T>::GetAt(int index) const
{
    if (index < 0)
        return nullptr;
    T* item = m_pHead;
    for (; item != nullptr && index > 0; --index)
        item = GetNext(item);
    return item;
}

template <class T>
int CSList<T>::Find(const T* item) const
{
    int index = 0;
    for (const T* it = m_pHead; it != nullptr; it = GetNext(it), ++index) {
        if (it == item)
            return index;
    }
    return -1;
}
