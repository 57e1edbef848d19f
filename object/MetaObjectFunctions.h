// Object-function tables by kind: how reflection makes, copies and ends objects of a described type.
#pragma once
#include <cstdint>
#include <new>
#include <type_traits>

#include "foundation/GlobalHeap.h"
#include "object/MetaClassDescription.h"

// A type's table (MetaClassTable.h) names one of these kinds as kFunctions; without one it gets the
// kind of values that own members. Every New takes global-heap memory aligned to at least 4 bytes;
// Construct and CopyConstruct ignore a null destination, Delete a null object. A null entry means the
// operation is not available: New makes nothing, the others do nothing, and a property key cannot hold
// such a type.
//
//   kind                          New           Delete            Construct  CopyConstruct  Destroy
//   plain value                   defaults      free only         defaults   word copy      nothing
//   4-byte value set to 0         0             free only         0          word copy      nothing
//     (numbers, flag words, enumeration holders)
//   value that owns members,      constructor   destructor, free  constr.    copy constr.   destructor
//     Handle<T>, HandleLock<T>,
//     polymorphic object or container (the destructor is virtual there)
//   made by its owner only        null          virtual delete    nothing    nothing        virtual dtor
//     (polymorphic; CastToConcrete finds the most-derived object and its description)
//   not creatable                 null          nothing           nothing    nothing        nothing

namespace meta_functions {
// Global-heap storage for one object of `bytes` and `alignment` (at least 4); null when refused.
inline void* Allocate(std::size_t bytes, std::size_t alignment) {
    return GlobalHeap::Alloc(uint32_t(bytes), uint32_t(alignment > 4 ? alignment : 4));
}
// Construct or Destroy of kinds that have nothing to do (a null entry would tell callers the type
// cannot be made at all).
void Nothing(void* obj);
void CopyWord(void* storage, const void* source);
} // namespace meta_functions

// Values that own members, handles, handle locks, polymorphic objects and containers: the type's own
// constructors and destructor.
template <class T> struct MetaClassObjectFunctions {
    // Null when the heap refuses the memory or the constructor throws (the memory goes back first):
    // callers of New take a null result, no exception leaves reflection.
    static void* New() {
        void* p = meta_functions::Allocate(sizeof(T), alignof(T));
        if (!p)
            return nullptr;
        try {
            return ::new (p) T();
        } catch (...) {
            GlobalHeap::Free(p);
            return nullptr;
        }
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

// Plain values: made with their defaults (T(): zero where T gives none), copied byte for byte, nothing
// to end but the memory.
template <class T> struct MetaPlainValueFunctions {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a plain value is copied as bytes and has nothing to destroy");
    using Made = MetaClassObjectFunctions<T>;
    static constexpr MetaObjectFunctionTable kTable{
        Made::New, GlobalHeap::Free, Made::Construct, Made::CopyConstruct, meta_functions::Nothing, nullptr};
};

// Whichever of the two kinds above fits T: plain when T is copied as bytes and has nothing to destroy
// (fixed arrays of numbers), else T's own constructors (fixed arrays of arrays).
template <class T> constexpr const MetaObjectFunctionTable* MetaValueFunctions() {
    if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>)
        return &MetaPlainValueFunctions<T>::kTable;
    else
        return &MetaClassObjectFunctions<T>::kTable;
}

// One set for every type that is a single 4-byte value starting at 0 (numbers, flag words, small
// holders of any unit).
void* MetaNewZeroWord();
void MetaConstructZeroWord(void* storage);
inline constexpr MetaObjectFunctionTable kMetaZeroWordFunctions{
    MetaNewZeroWord,          GlobalHeap::Free,        MetaConstructZeroWord,
    meta_functions::CopyWord, meta_functions::Nothing, nullptr};

// Enumeration holders (one int) are 4-byte values starting at 0 too: a holder made without a value (a
// property key added by its type alone) would otherwise carry whatever its memory held into a saved file.
inline constexpr const MetaObjectFunctionTable& kMetaEnumHolderFunctions = kMetaZeroWordFunctions;

// Polymorphic objects that only their owners make (render objects): reflection cannot make or copy
// one, but can end one through its virtual destructor and find the object a pointer to T belongs to.
// Root is the polymorphic part that answers for the whole object (T itself, or a base T derives from,
// which need not start T): its GetMetaObject() is the most-derived object and its
// GetMetaClassDescription() that object's description.
template <class T, class Root = T> struct MetaOwnerMadeFunctions {
    static_assert(std::has_virtual_destructor_v<T>, "the owner's object ends through its virtual destructor");
    static void Delete(void* p) { delete static_cast<T*>(p); }
    static void Destroy(void* p) {
        if (p)
            static_cast<T*>(p)->~T();
    }
    static MetaClassDescription* CastToConcrete(void** pObj, MetaClassDescription** outDesc) {
        if (!pObj || !*pObj)
            return nullptr;
        Root* const part = static_cast<T*>(*pObj);
        MetaClassDescription* const desc = part->GetMetaClassDescription();
        *pObj = part->GetMetaObject();
        if (outDesc)
            *outDesc = desc;
        return desc;
    }
    static constexpr MetaObjectFunctionTable kTable{nullptr, Delete,  nullptr,
                                                    nullptr, Destroy, CastToConcrete};
};

// Objects that only their own code makes, copies and ends (cache records, scene nodes): reflection
// describes them and does nothing else.
inline constexpr MetaObjectFunctionTable kMetaNotCreatableFunctions{};
