// Map<K, V, Less>: an ordered map over ContainerInterface, every node from the size-class pools.
#pragma once
#include "foundation/ContainerInterface.h"
#include "foundation/ContainerNodeIterator.h"
#include "foundation/StdAllocator.h"
#include "foundation/String.h"

#include <map>

template <class K, class V, class Less>
class Map : public ContainerInterface, public std::map<K, V, Less, StdAllocator<std::pair<const K, V>>> {
    using Base = std::map<K, V, Less, StdAllocator<std::pair<const K, V>>>;
    using Iter = typename Base::iterator;

public:
    using Base::Base;
    Map() = default;

    // ContainerInterface: elements are the values, named by their keys' text. Pairs are reached by
    // walking in key order; a negative index reads the first pair and removes nothing.
    MetaClassDescription* GetElementType() const override { return MetaTypeSeam<V>::Get(); }
    MetaClassDescription* GetKeyType() const override { return MetaTypeSeam<K>::Get(); }
    bool IsKeyed() const override { return true; }
    int GetNumElements() const override { return static_cast<int>(this->size()); }
    String GetElementName(int index) const override {
        const auto node = const_cast<Map*>(this)->At(index);
        return node == this->end() ? String() : KeyText(&node->first, GetKeyType());
    }
    using ContainerInterface::GetElement;
    void* GetElement(int index) override {
        const Iter node = At(index);
        return node == this->end() ? nullptr : &node->second;
    }
    void* GetKey(int index) override {
        const Iter node = At(index);
        return node == this->end() ? nullptr : const_cast<K*>(&node->first);
    }

    // Iteration by node, in key order.
    void* IteratorReset(ContainerIterator* it) override {
        ContainerInterface::IteratorReset(it);
        container_detail::StoreNode(it, this->begin());
        return it->mpState;
    }
    bool IteratorIsAtEnd(ContainerIterator* it) override {
        return container_detail::NodeAtEnd(it, this->end());
    }
    bool IteratorNext(ContainerIterator* it) override { return container_detail::NextNode(it, this->end()); }
    String IteratorGetName(ContainerIterator* it) override {
        return IteratorIsAtEnd(it) ? String()
                                   : KeyText(&container_detail::LoadNode<Iter>(it)->first, GetKeyType());
    }
    void* IteratorGetElement(ContainerIterator* it) override {
        return IteratorIsAtEnd(it) ? nullptr : &container_detail::LoadNode<Iter>(it)->second;
    }
    void* IteratorGetKey(ContainerIterator* it) override {
        return IteratorIsAtEnd(it) ? nullptr : const_cast<K*>(&container_detail::LoadNode<Iter>(it)->first);
    }

    void ClearElements() override { this->clear(); }
    void RemoveElement(int index) override { container_detail::EraseNth<Base>(*this, index); }
    // map[*key] = *value (a default value for a null value); the index is ignored. No key, no change.
    void AddElement(int index, const void* key, const void* value, MetaClassDescription* type) override {
        SetElement(index, key, value, type);
    }
    void SetElement(int, const void* key, const void* value, MetaClassDescription*) override {
        if (!key)
            return;
        container_detail::ReplaceElement((*this)[*static_cast<const K*>(key)], static_cast<const V*>(value));
    }

private:
    Iter At(int index) { return container_detail::NthNode(this->begin(), this->end(), index); }
};
