// How reflection makes, copies, ends and finds the most-derived object of Dlg data classes: each class's
// polymorphic root (its DlgObjIDOwner part, or the class itself) answers its description and its whole
// object. Included by the units that describe Dlg classes.
#pragma once
#include <type_traits>

#include "object/MetaObjectFunctions.h"

// The kind flag of the descriptions of every node kind, every child kind and the abstract condition (the
// concrete conditions and the child sets carry none). Alone it tells those classes apart; nothing in the
// engine reads it.
inline constexpr uint32_t kDlgClassKindFlag = 0x8;

// Operation 20 of the node base and of kinds that register their own: the member-wise default, answered
// as success or failure.
int DlgMemberwiseSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud);

// Abstract classes: reflection cannot make or copy one.
template <class T, class Root> using DlgAbstractFunctions = MetaOwnerMadeFunctions<T, Root>;

// Concrete classes made by reflection (the file reader, property keys); copied when copyable.
template <class T, class Root> struct DlgConcreteFunctions {
    using Owner = MetaOwnerMadeFunctions<T, Root>;
    using Made = MetaClassObjectFunctions<T>;
    static constexpr auto kCopy = [] {
        if constexpr (std::is_copy_constructible_v<T>)
            return &Made::CopyConstruct;
        else
            return static_cast<void (*)(void*, const void*)>(nullptr);
    }();
    static constexpr MetaObjectFunctionTable kTable{Made::New, Owner::Delete,  Made::Construct,
                                                    kCopy,     Owner::Destroy, Owner::CastToConcrete};
};
