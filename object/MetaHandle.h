// Type descriptions of handles: HandleObjectInfo's, HandleBase's, and one per Handle<T> (flag 0x20004,
// its base member, and callbacks that bind names with T's type). Included by the units that describe a
// handle type; the getter is GetMetaClassDescription<Handle<T>>().
#pragma once
#include "object/Handle.h"
#include "object/MetaContainers.h"

// HandleObjectInfo: made by the cache only (no object functions); members "mObjectName", "mFlags",
// "mHandleCount", "mLockCount"; operations 18, 19, 23, 24.
template <> MetaClassDescription* GetMetaClassDescription<HandleObjectInfo>();
// HandleBase: operations 20, 6, 15, 13, 24, 9, 10, 54; no members.
template <> MetaClassDescription* GetMetaClassDescription<HandleBase>();

// Operation 48 of every Handle<T>: the animation mixers make the computed value of a handle-valued
// property. The mixers install the maker when they start; until then the operation answers 0.
using HandleComputedValueMaker = int (*)(void* handle, MetaClassDescription* handleType, void* userData);
void SetHandleComputedValueMaker(HandleComputedValueMaker maker);

namespace meta_handle {

// Serialise (20) with the type that names read from the stream are bound with: T's for Handle<T>,
// null for HandleBase (the type of the name's extension).
int Serialize(HandleBase& handle, MetaStream& stream, MetaClassDescription* boundType);
// Convert from (6) of Handle<T>: a String or another handle binds by name with T's type.
int ConvertFrom(HandleBase& handle, MetaClassDescription* desc, const MetaConvertFrom& from,
                MetaClassDescription* boundType);

// The callbacks every handle type shares.
int CheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int Equivalence(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int LoadDependentResources(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                           void* userData);
int GetObjectName(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int FromString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int PropertyKeyDefault(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int CreateComputedValue(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);

template <class T> int TypedSerialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return Serialize(*static_cast<HandleBase*>(obj), *static_cast<MetaStream*>(ud),
                     GetMetaClassDescription<T>());
}
template <class T>
int TypedConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
    return ConvertFrom(*static_cast<HandleBase*>(obj), desc, *static_cast<const MetaConvertFrom*>(ud),
                       GetMetaClassDescription<T>());
}

} // namespace meta_handle

// Flags 0x20004, the member "Baseclass_HandleBase", operations 20, 15, 9, 6, 13, 24, 48, 10, 54; names
// read from streams or converted from text are bound with T's type.
template <class T> struct MetaTypeTable<Handle<T>> {
    static const char* Name() { return meta_container::SequenceName<Handle<T>, T>("Handle"); }
    static constexpr uint32_t kFlags = eMetaFlag_Handle | eMetaFlag_PlainValue;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, meta_handle::TypedSerialize<T>},
        {eMetaOp_CheckState, meta_handle::CheckState},
        {eMetaOp_Equivalence, meta_handle::Equivalence},
        {eMetaOp_ConvertFrom, meta_handle::TypedConvertFrom<T>},
        {eMetaOp_LoadDependentResources, meta_handle::LoadDependentResources},
        {eMetaOp_GetObjectName, meta_handle::GetObjectName},
        {eMetaOp_CreateComputedValue, meta_handle::CreateComputedValue},
        {eMetaOp_FromString, meta_handle::FromString},
        {eMetaOp_PropertyKeyDefault, meta_handle::PropertyKeyDefault},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Handle<T>, HandleBase>("Baseclass_HandleBase")};
};
