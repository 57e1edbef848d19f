// Deque<T>: a double-ended queue over ContainerInterface.
#pragma once
#include "foundation/ContainerInterface.h"
#include "foundation/StdAllocator.h"
#include "foundation/String.h"

#include <deque>

// The elements live in the std::deque base, and the interface overrides work on that same storage,
// so typed code and code holding only a ContainerInterface see the same contents.
template <class T> class Deque : public ContainerInterface, public std::deque<T, StdAllocator<T>> {
    using Base = std::deque<T, StdAllocator<T>>;

public:
    using Base::Base;
    Deque() = default;

    // ContainerInterface: a negative index reads the first element and removes nothing.
    MetaClassDescription* GetElementType() const override { return MetaTypeSeam<T>::Get(); }
    int GetNumElements() const override { return static_cast<int>(this->size()); }
    String GetElementName(int index) const override { return IndexName(index); }
    using ContainerInterface::GetElement;
    void* GetElement(int index) override {
        // Clamped before the cast, since -1 as a size_t would be a huge index. On an empty deque
        // index 0 still fails the size test and gives null.
        const std::size_t i = index < 0 ? 0 : static_cast<std::size_t>(index);
        return i < this->size() ? &(*this)[i] : nullptr;
    }
    void ClearElements() override { this->clear(); }
    void RemoveElement(int index) override {
        // The sign is tested first for the same reason; erasing also invalidates element pointers
        // handed out earlier.
        if (index >= 0 && static_cast<std::size_t>(index) < this->size())
            this->erase(this->begin() + index);
    }
    // Appends at the back; the position is ignored.
    void AddElement(int, const void*, const void* value, MetaClassDescription*) override {
        if (value)
            this->push_back(*static_cast<const T*>(value));
        else
            this->push_back(T());
    }
    void SetElement(int, const void*, const void*, MetaClassDescription*) override {}
};
