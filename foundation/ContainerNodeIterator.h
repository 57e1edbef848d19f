// Storing a standard container's node iterator in a ContainerIterator's one-word state cell.
#pragma once
#include "foundation/ContainerInterface.h"

#include <cstring>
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
} // namespace container_detail
