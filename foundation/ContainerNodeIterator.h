// Node walking shared by the node-based containers: reaching the n-th node and keeping a standard
// container's node iterator in a ContainerIterator's one-word state cell.
#pragma once
#include "foundation/ContainerInterface.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace container_detail {
template <class It> void StoreNode(ContainerIterator* it, It node) {
    static_assert(sizeof(It) == sizeof(intptr_t) && std::is_trivially_copyable_v<It>,
                  "a node iterator must fit the state cell");
    std::memcpy(it->mpState, &node, sizeof node);
}
template <class It> It LoadNode(const ContainerIterator* it) {
    It node;
    std::memcpy(&node, it->mpState, sizeof node);
    return node;
}

// The index-th node from first, or last when there are fewer; an index below 1 gives first.
template <class It> It NthNode(It first, It last, int index) {
    for (; index > 0 && first != last; --index)
        ++first;
    return first;
}

// Erases the index-th element of a node container when there is one; a negative index erases nothing.
template <class C> void EraseNth(C& c, int index) {
    if (index < 0)
        return;
    const auto node = NthNode(c.begin(), c.end(), index);
    if (node != c.end())
        c.erase(node);
}

// True when the iteration has no state or stands on last.
template <class It> bool NodeAtEnd(const ContainerIterator* it, It last) {
    return !it->mpState || LoadNode<It>(it) == last;
}

// Steps the iteration one node on; false when it was already at the end or has now reached it.
template <class It> bool NextNode(ContainerIterator* it, It last) {
    if (NodeAtEnd(it, last))
        return false;
    It node = LoadNode<It>(it);
    StoreNode(it, ++node);
    return node != last;
}

// Gives a node's element the value of source, or the default value when source is null. An element type
// without copy assignment (a property set, which copies only by construction) is ended and made again in
// place, which is what assignment would have done. A copy that fails there leaves a default element in
// its place before the failure goes on: the node must hold a live element when the container ends it.
template <class T> void ReplaceElement(T& element, const T* source) {
    if constexpr (std::is_copy_assignable_v<T>) {
        if (source)
            element = *source;
        else
            element = T();
    } else if (source != &element) {
        std::destroy_at(&element);
        try {
            if (source)
                std::construct_at(&element, *source);
            else
                std::construct_at(&element);
        } catch (...) {
            std::construct_at(&element);
            throw;
        }
    }
}
} // namespace container_detail
