// The type description of AnimOrChore, and the descriptions of its two halves while the animation and
// chore resource types are not described in this library: handles whose names bind by resource name.
#include "anim/AnimOrChore.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// A half of an AnimOrChore described as a handle of its resource type, with names bound to the type of
// the resource's name.
template <class Resource> struct HandleByName : Handle<Resource> {};

template <class Resource> struct ResourceHalf;
template <> struct ResourceHalf<Animation> {
    static constexpr const char* kHandleName = "class Handle<class Animation>";
    static constexpr const char* kTypeName = "Animation";
    static Desc* Type() { return anim_or_chore::AnimationType(); }
};
template <> struct ResourceHalf<Chore> {
    static constexpr const char* kHandleName = "class Handle<class Chore>";
    static constexpr const char* kTypeName = "Chore";
    static Desc* Type() { return anim_or_chore::ChoreType(); }
};

AnimOrChore& AsValue(void* object) {
    return *static_cast<AnimOrChore*>(object);
}

// 6: a String names the value; another AnimOrChore is copied; a handle of an animation or a chore
// becomes that half. Other sources take the generic conversion.
int ConvertFrom(void* object, Desc* description, Member*, void* userData) {
    const auto& from = *static_cast<const MetaConvertFrom*>(userData);
    if (from.mpFromObject && from.mpFromDesc) {
        if (from.mpFromDesc == GetMetaClassDescription<String>()) {
            AsValue(object).SetName(*static_cast<const String*>(from.mpFromObject));
            return eMetaOp_Succeed;
        }
        if (from.mpFromDesc == description) {
            AsValue(object) = *static_cast<const AnimOrChore*>(from.mpFromObject);
            return eMetaOp_Succeed;
        }
        if (from.mpFromDesc->mFlags & eMetaFlag_Handle) {
            HandleObjectInfo* const record =
                static_cast<const HandleBase*>(from.mpFromObject)->GetHandleObjectInfo();
            const Desc* const type = record ? record->mpObjDescription : nullptr;
            const Symbol resource = type ? type->GetTypeSymbol() : Symbol();
            if (resource == Symbol(ResourceHalf<Animation>::kTypeName)) {
                AsValue(object).SetAnimation(Handle<Animation>(record));
                return eMetaOp_Succeed;
            }
            if (resource == Symbol(ResourceHalf<Chore>::kTypeName)) {
                AsValue(object).SetChore(Handle<Chore>(record));
                return eMetaOp_Succeed;
            }
            return eMetaOp_Fail;
        }
    }
    const int converted = ContainerConvertFrom(object, description, from);
    return converted < 0 ? int(eMetaOp_Fail) : converted;
}

int Equivalence(void* object, Desc*, Member*, void* userData) {
    auto& equivalence = *static_cast<MetaEquivalence*>(userData);
    equivalence.mbEqual =
        equivalence.mpOther && AsValue(object) == *static_cast<const AnimOrChore*>(equivalence.mpOther);
    return eMetaOp_Succeed;
}

int FromString(void* object, Desc*, Member*, void* userData) {
    AsValue(object).SetName(*static_cast<const String*>(userData));
    return eMetaOp_Succeed;
}

int ToString(void* object, Desc*, Member*, void* userData) {
    *static_cast<String*>(userData) = AsValue(object).GetName();
    return eMetaOp_Succeed;
}

} // namespace

// Once the resource type is described, its own Handle<T> description is the half's (the program holds
// its getter from the start); until then the one below.
template <> MetaClassDescription* GetMetaClassDescription<HandleByName<Animation>>();
template <> MetaClassDescription* GetMetaClassDescription<HandleByName<Chore>>();

namespace {

// 13 and 54 go to both halves through their handle descriptions. 13 fails when a set half's resource or
// its dependents cannot be loaded; 54 answers 1 as a holder of handles does.
int ToHalves(void* object, int32_t id, void* userData) {
    AnimOrChore& value = AsValue(object);
    bool ok = true;
    if (!value.mhAnim.IsEmpty())
        ok = RunMetaOperation(&value.mhAnim, GetMetaClassDescription<HandleByName<Animation>>(), nullptr, id,
                              userData) != eMetaOp_Fail;
    if (!value.mhChore.IsEmpty())
        ok = RunMetaOperation(&value.mhChore, GetMetaClassDescription<HandleByName<Chore>>(), nullptr, id,
                              userData) != eMetaOp_Fail &&
             ok;
    return ok;
}

int LoadDependentResources(void* object, Desc*, Member*, void* userData) {
    return ToHalves(object, eMetaOp_LoadDependentResources, userData) ? eMetaOp_Succeed : eMetaOp_Fail;
}

int VisitHandles(void* object, Desc*, Member*, void* userData) {
    ToHalves(object, eMetaOp_VisitHandles, userData);
    return eMetaOp_Succeed;
}

} // namespace

template <class Resource> struct MetaTypeTable<HandleByName<Resource>> {
    static constexpr const char* kName = ResourceHalf<Resource>::kHandleName;
    static constexpr uint32_t kFlags = eMetaFlag_Handle | eMetaFlag_PlainValue;
    static constexpr const auto& kOperations = meta_handle::kHandleOperations<&ResourceHalf<Resource>::Type>;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<HandleByName<Resource>, HandleBase>("Baseclass_HandleBase")};
};

namespace {
template <class Resource> MetaClassDescription* HalfDescription() {
    if (MetaClassDescription* const described = MetaTypeSeam<Handle<Resource>>::Get())
        return described;
    return MetaClassDescriptionFromTable<HandleByName<Resource>>();
}
} // namespace

template <> MetaClassDescription* GetMetaClassDescription<HandleByName<Animation>>() {
    return HalfDescription<Animation>();
}
template <> MetaClassDescription* GetMetaClassDescription<HandleByName<Chore>>() {
    return HalfDescription<Chore>();
}

template <> struct MetaTypeTable<AnimOrChore> {
    static constexpr const char* kName = "class AnimOrChore";
    static constexpr uint32_t kFlags = eMetaFlag_PlainValue;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ConvertFrom, ConvertFrom},
        {eMetaOp_ToString, ToString},
        {eMetaOp_FromString, FromString},
        {eMetaOp_Equivalence, Equivalence},
        {eMetaOp_LoadDependentResources, LoadDependentResources},
        {eMetaOp_VisitHandles, VisitHandles},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&AnimOrChore::mhAnim, HandleByName<Animation>>("mhAnim"),
        MetaMember<&AnimOrChore::mhChore, HandleByName<Chore>>("mhChore"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<AnimOrChore>() {
    return MetaClassDescriptionFromTable<AnimOrChore>();
}
