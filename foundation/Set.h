// Set<T, Less>: an ordered set over ContainerInterface, every node from the size-class pools.
#pragma once
#include "foundation/ContainerInterface.h"
#include "foundation/ContainerNodeIterator.h"
#include "foundation/StdAllocator.h"
#include "foundation/String.h"

#include <set>

template <class T, class Less>
class Set : public ContainerInterface, public std::set<T, Less, StdAllocator<T>> {
    using Base = std::set<T, Less, StdAllocator<T>>;
    using Iter = typename Base::iterator;

public:
    using Base::Base;
    Set() = default;

    bool Contains(const T& value) const { return this->find(value) != this->end(); }

    // ContainerInterface. Elements are reached by walking in order from the first; a negative
    // index reads the first element and removes nothing.
    MetaClassDescription* GetElementType() const override { return MetaTypeSeam<T>::Get(); }
    int GetNumElements() const override { return static_cast<int>(this->size()); }
    String GetElementName(int index) const override { return IndexName(index); }
    using ContainerInterface::GetElement;
    void* GetElement(int index) override {
        const Iter node = At(index);
        return node == this->end() ? nullptr : const_cast<T*>(&*node);
    }
    void ClearElements() override { this->clear(); }
    void RemoveElement(int index) override { container_detail::EraseNth<Base>(*this, index); }
    // Inserts unless an equal element is present; the position is ignored.
    void AddElement(int, const void*, const void* value, MetaClassDescription*) override {
        if (value)
            this->insert(*static_cast<const T*>(value));
        else
            this->insert(T());
    }
    // Elements are their own keys: replacing one in place would break the order.
    void SetElement(int, const void*, const void*, MetaClassDescription*) override {}

private:
    Iter At(int index) { return container_detail::NthNode(this->begin(), this->end(), index); }
};
