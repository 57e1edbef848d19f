// List<T>: a doubly linked list over ContainerInterface, every node from the size-class pools.
#pragma once
#include "foundation/ContainerInterface.h"
#include "foundation/ContainerNodeIterator.h"
#include "foundation/StdAllocator.h"
#include "foundation/String.h"

#include <list>
#include <type_traits>

template <class T> class List : public ContainerInterface, public std::list<T, StdAllocator<T>> {
    using Base = std::list<T, StdAllocator<T>>;
    using Iter = typename Base::iterator;

public:
    using Base::Base;
    List() = default;

    // ContainerInterface; a negative index acts as 0.
    MetaClassDescription* GetElementType() const override { return MetaTypeSeam<T>::Get(); }
    int GetNumElements() const override { return static_cast<int>(this->size()); }
    String GetElementName(int index) const override { return IndexName(index); }
    using ContainerInterface::GetElement;
    void* GetElement(int index) override {
        const Iter node = At(index);
        return node == this->end() ? nullptr : &*node;
    }

    // Iteration by node: each step is constant time.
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
        if (IteratorIsAtEnd(it))
            return String();
        return IndexName(
            static_cast<int>(std::distance(this->begin(), container_detail::LoadNode<Iter>(it))));
    }
    void* IteratorGetElement(ContainerIterator* it) override {
        return IteratorIsAtEnd(it) ? nullptr : &*container_detail::LoadNode<Iter>(it);
    }
    void* IteratorGetKey(ContainerIterator*) override { return nullptr; }

    // Lists of Ptr<U> or of plain pointers: erases every node that holds `object` (each held Ptr is
    // released as its node goes back to the pool) and answers how many went. No Ptr is made from
    // `object` to compare with, so a counted object is never released by the probe itself.
    template <class U> int RemovePointer(const U* object) {
        return static_cast<int>(this->remove_if([object](const T& held) {
            if constexpr (std::is_pointer_v<T>)
                return static_cast<const void*>(held) == static_cast<const void*>(object);
            else
                return static_cast<const void*>(held.get()) == static_cast<const void*>(object);
        }));
    }

    void ClearElements() override { this->clear(); }
    // An index at or past the end erases nothing.
    void RemoveElement(int index) override {
        const Iter node = At(index);
        if (node != this->end())
            this->erase(node);
    }
    // Before the index-th node, or at the end for an index at or past the count.
    void AddElement(int index, const void*, const void* value, MetaClassDescription*) override {
        const Iter node = At(index);
        if (value)
            this->insert(node, *static_cast<const T*>(value));
        else
            this->insert(node, T());
    }
    // Replaces the index-th element; an index at or past the count changes nothing.
    void SetElement(int index, const void*, const void* value, MetaClassDescription*) override {
        const Iter node = At(index);
        if (node == this->end())
            return;
        container_detail::ReplaceElement(*node, static_cast<const T*>(value));
    }

private:
    Iter At(int index) { return container_detail::NthNode(this->begin(), this->end(), index); }
};
