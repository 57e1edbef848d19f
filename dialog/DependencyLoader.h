// DependencyLoader<N>: the list of resources a resource loads beside itself, kept as names; empty until a
// name is added, and stored as a presence flag followed by the names.
#pragma once
#include <cstdint>
#include <utility>

#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

template <int N> class DependencyLoader {
public:
    DependencyLoader() = default;
    DependencyLoader(const DependencyLoader& other)
        : mpResNames(other.mpResNames ? new DCArray<String>(*other.mpResNames) : nullptr) {}
    DependencyLoader& operator=(const DependencyLoader& other) {
        if (this != &other) {
            DependencyLoader copy(other);
            std::swap(mpResNames, copy.mpResNames);
        }
        return *this;
    }
    ~DependencyLoader() { delete mpResNames; }

    bool IsEmpty() const { return !mpResNames || mpResNames->IsEmpty(); }
    void AddResName(const String& name) {
        if (!mpResNames)
            mpResNames = new DCArray<String>;
        mpResNames->PushBack(name);
    }
    const DCArray<String>* GetResNames() const { return mpResNames; }
    void Clear() {
        delete mpResNames;
        mpResNames = nullptr;
    }

    // Owned; null while the list is empty.
    DCArray<String>* mpResNames = nullptr;
};

// "class DependencyLoader<1>": no members; its own operation 20 writes a bool (whether names follow) and,
// when true, the names as a DCArray<String>.
template <> MetaClassDescription* GetMetaClassDescription<DependencyLoader<1>>();
