// Intrusive doubly linked lists: ListNode<T, N> links inside the object, LinkedList {count, head, tail}.
#pragma once
#include <cstdint>

// A base of T holding its links for hook number N; both are null while T is in no list.
template <class T, int N = 0> class ListNode {
public:
    ListNode() = default;
    // Links belong to the list an object is in; a copy starts unlinked.
    ListNode(const ListNode&) {}
    ListNode& operator=(const ListNode&) { return *this; }

    T* mpPrev = nullptr;
    T* mpNext = nullptr;
};

template <class T, int N = 0> class LinkedList {
public:
    using Node = ListNode<T, N>;

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    int32_t GetCount() const { return mCount; }
    T* GetHead() const { return mpHead; }
    T* GetTail() const { return mpTail; }
    bool IsEmpty() const { return mCount == 0; }
    static T* GetNext(const T* node) { return Links(node)->mpNext; }
    static T* GetPrev(const T* node) { return Links(node)->mpPrev; }

    void PushHead(T* node) {
        Node* const n = Links(node);
        n->mpPrev = nullptr;
        n->mpNext = mpHead;
        if (mpHead)
            Links(mpHead)->mpPrev = node;
        mpHead = node;
        if (!mpTail)
            mpTail = node;
        ++mCount;
    }

    void PushTail(T* node) {
        Node* const n = Links(node);
        n->mpNext = nullptr;
        n->mpPrev = mpTail;
        if (mpTail)
            Links(mpTail)->mpNext = node;
        mpTail = node;
        if (!mpHead)
            mpHead = node;
        ++mCount;
    }

    // Before the head the node becomes the head; a null position appends at the tail.
    void InsertBefore(T* position, T* node) {
        if (!position) {
            PushTail(node);
            return;
        }
        if (position == mpHead) {
            PushHead(node);
            return;
        }
        Node* const n = Links(node);
        Node* const p = Links(position);
        n->mpPrev = p->mpPrev;
        n->mpNext = position;
        Links(p->mpPrev)->mpNext = node;
        p->mpPrev = node;
        ++mCount;
    }

    // False, changing nothing, for a node that is not in the list.
    bool Remove(T* node) {
        Node* const n = Links(node);
        if (node == mpHead) {
            mpHead = n->mpNext;
            if (mpHead)
                Links(mpHead)->mpPrev = nullptr;
            else
                mpTail = nullptr;
        } else if (node == mpTail) {
            mpTail = n->mpPrev;
            if (mpTail)
                Links(mpTail)->mpNext = nullptr;
            else
                mpHead = nullptr;
        } else if (n->mpPrev && n->mpNext) {
            Links(n->mpPrev)->mpNext = n->mpNext;
            Links(n->mpNext)->mpPrev = n->mpPrev;
        } else {
            return false;
        }
        n->mpPrev = nullptr;
        n->mpNext = nullptr;
        --mCount;
        return true;
    }

    T* PopHead() {
        T* const node = mpHead;
        if (node)
            Remove(node);
        return node;
    }

    // Each element leaves the list before it is deleted, so a destructor that removes itself
    // from this list finds it already gone.
    void DeleteAll() {
        while (T* node = PopHead())
            delete node;
    }

private:
    static Node* Links(T* node) { return static_cast<Node*>(node); }
    static const Node* Links(const T* node) { return static_cast<const Node*>(node); }

    int32_t mCount = 0;
    T* mpHead = nullptr;
    T* mpTail = nullptr;
};
