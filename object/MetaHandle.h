// Type descriptions of handles: HandleObjectInfo's, HandleBase's, one per Handle<T> (flag 0x20004, its
// base member, and callbacks that bind names with T's type) and one per HandleLock<T>. Included by the
// units that describe a handle type; the getters are GetMetaClassDescription<Handle<T>>() and
// GetMetaClassDescription<HandleLock<T>>().
#pragma once
#include "object/Handle.h"
#include "object/MetaContainers.h"

// HandleObjectInfo: made by the cache only (reflection neither makes, copies nor ends one); members
// "mObjectName" (String), "mFlags" (the Flags word), "mHandleCount" and "mLockCount" (ints); operations
// 18, 19, 23, 24.
template <> MetaClassDescription* GetMetaClassDescription<HandleObjectInfo>();
// HandleBase: operations 20, 6, 15, 13, 24, 9, 10, 54; no members.
template <> MetaClassDescription* GetMetaClassDescription<HandleBase>();

// Operation 48 of every Handle<T>: the animation mixers make the computed value of a handle-valued
// property. The mixers install the maker when they start; until then the operation answers 0.
using HandleComputedValueMaker = int (*)(void* handle, MetaClassDescription* handleType, void* userData);
void SetHandleComputedValueMaker(HandleComputedValueMaker maker);

namespace meta_handle {

// How a handle holds the record a name or another handle gives it: a Handle<T> by reference, a
// HandleLock<T> by reference and one lock, which moves with it (HandleBase::AssignLocked).
enum class Hold { eReference, eLock };

// Serialise (20) with the type that names read from the stream are bound with: T's for Handle<T>,
// null for HandleBase (the type of the name's extension). An empty name read leaves the handle (and its
// lock) as it was.
int Serialize(HandleBase& handle, MetaStream& stream, MetaClassDescription* boundType,
              Hold hold = Hold::eReference);
// Convert from (6) of Handle<T>: a String or another handle binds by name with T's type.
int ConvertFrom(HandleBase& handle, MetaClassDescription* desc, const MetaConvertFrom& from,
                MetaClassDescription* boundType);

// From text (10) and convert from (6) of HandleLock<T>: a name binds the record of that name for T's type
// (the empty text and " (empty)" let the record go); a Handle<T> or another HandleLock<T> (lockedType)
// gives its own record; the lock moves in every case. Other sources take the generic conversion.
int LockFromString(HandleBase& lock, const String& text, MetaClassDescription* boundType);
int LockConvertFrom(HandleBase& lock, MetaClassDescription* lockedType, const MetaConvertFrom& from,
                    MetaClassDescription* boundType, MetaClassDescription* handleType);
// To text (23) of handle locks: the record's name, empty for an empty handle.
int ToString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);

// The callbacks every handle type shares.
int CheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int Equivalence(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int LoadDependentResources(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                           void* userData);
int GetObjectName(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int FromString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int VisitHandles(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int CreateComputedValue(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);

// Serialise (20) and convert from (6) of a handle type whose names bind with the type BoundType answers:
// T's own getter for Handle<T>, a look-up by name for a resource type described above the library that
// describes the handle.
template <MetaClassDescription* (*BoundType)()>
int BoundSerialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return Serialize(*static_cast<HandleBase*>(obj), *static_cast<MetaStream*>(ud), BoundType());
}
// From text (10) of a typed handle: the name binds with the handle's own type, so a name the cache holds
// as another kind of resource never hands that object out as a T (the empty handle's text lets go).
int FromStringBound(HandleBase& handle, const String& text, MetaClassDescription* boundType);
template <MetaClassDescription* (*BoundType)()>
int BoundFromString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return FromStringBound(*static_cast<HandleBase*>(obj), *static_cast<const String*>(ud), BoundType());
}
template <MetaClassDescription* (*BoundType)()>
int BoundConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
    return ConvertFrom(*static_cast<HandleBase*>(obj), desc, *static_cast<const MetaConvertFrom*>(ud),
                       BoundType());
}
// The operations of every typed handle, in their order: 20, 15, 9, 6, 13, 24, 48, 10, 54.
template <MetaClassDescription* (*BoundType)()>
inline constexpr MetaOperationEntry kHandleOperations[] = {
    {eMetaOp_Serialize, BoundSerialize<BoundType>},
    {eMetaOp_CheckState, CheckState},
    {eMetaOp_Equivalence, Equivalence},
    {eMetaOp_ConvertFrom, BoundConvertFrom<BoundType>},
    {eMetaOp_LoadDependentResources, LoadDependentResources},
    {eMetaOp_GetObjectName, GetObjectName},
    {eMetaOp_CreateComputedValue, CreateComputedValue},
    {eMetaOp_FromString, BoundFromString<BoundType>},
    {eMetaOp_VisitHandles, VisitHandles},
};

template <class T>
int TypedLockSerialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return Serialize(*static_cast<HandleBase*>(obj), *static_cast<MetaStream*>(ud),
                     GetMetaClassDescription<T>(), Hold::eLock);
}
template <class T>
int TypedLockFromString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return LockFromString(*static_cast<HandleBase*>(obj), *static_cast<const String*>(ud),
                          GetMetaClassDescription<T>());
}
template <class T>
int TypedLockConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
    return LockConvertFrom(*static_cast<HandleBase*>(obj), desc, *static_cast<const MetaConvertFrom*>(ud),
                           GetMetaClassDescription<T>(), GetMetaClassDescription<Handle<T>>());
}

} // namespace meta_handle

// Flags 0x20004, the member "Baseclass_HandleBase", operations 20, 15, 9, 6, 13, 24, 48, 10, 54; names
// read from streams or converted from text are bound with T's type.
template <class T> struct MetaTypeTable<Handle<T>> {
    static const char* Name() { return meta_container::SequenceName<Handle<T>, T>("Handle"); }
    static constexpr uint32_t kFlags = eMetaFlag_Handle | eMetaFlag_PlainValue;
    static constexpr const auto& kOperations = meta_handle::kHandleOperations<&GetMetaClassDescription<T>>;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Handle<T>, HandleBase>("Baseclass_HandleBase")};
};

// A handle that also keeps its record locked: flag 0x4, no members, operations 20, 15, 23, 10, 9, 6. Names
// read or converted are bound with T's type; made, copied and ended by its own constructors, so a copy
// locks the record once more and an end unlocks it once.
template <class T> struct MetaTypeTable<HandleLock<T>> {
    static const char* Name() { return meta_container::SequenceName<HandleLock<T>, T>("HandleLock"); }
    static constexpr uint32_t kFlags = eMetaFlag_PlainValue;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_handle::TypedLockSerialize<T>},
        {eMetaOp_CheckState, meta_handle::CheckState},
        {eMetaOp_ToString, meta_handle::ToString},
        {eMetaOp_FromString, meta_handle::TypedLockFromString<T>},
        {eMetaOp_Equivalence, meta_handle::Equivalence},
        {eMetaOp_ConvertFrom, meta_handle::TypedLockConvertFrom<T>},
    };
};
