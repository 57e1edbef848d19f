// Object-function tables for described class types: global-heap storage and the type's own constructors.
#pragma once
#include <cstdint>
#include <new>

#include "foundation/GlobalHeap.h"
#include "object/MetaClassDescription.h"

template <class T> struct MetaClassObjectFunctions {
    static void* New() {
        void* p = GlobalHeap::Alloc(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
        if (!p)
            return nullptr;
        return ::new (p) T();
    }
    static void Delete(void* p) {
        if (!p)
            return;
        static_cast<T*>(p)->~T();
        GlobalHeap::Free(p);
    }
    static void Construct(void* p) {
        if (p)
            ::new (p) T();
    }
    static void CopyConstruct(void* p, const void* s) {
        if (p && s)
            ::new (p) T(*static_cast<const T*>(s));
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<T*>(p)->~T();
    }
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};
