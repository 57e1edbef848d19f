// The type description of the animation resource: "class Animation" with its stored members and its
// operations (length, state check, play, name, serialise, cache entry).
#include <utility>

#include "anim/Animation.h"
#include "anim/AnimationPlay.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The cast is unchecked, so each handler relies on being registered only in the Animation table
// below, and on its own null test where it has one.
Animation& AsAnimation(void* object) {
    return *static_cast<Animation*>(object);
}

// The length comes back through ud, which must point to a float. With a null object or ud nothing
// is written, yet the result is still success.
int AnimationGetLength(void* object, Desc*, Member*, void* ud) {
    if (object && ud)
        *static_cast<float*>(ud) = AsAnimation(object).mLength;
    return eMetaOp_Succeed;
}

// The animation's own members by the default check, then each value through its own description.
int AnimationCheckState(void* object, Desc* desc, Member* member, void* ud) {
    // The default check is fetched and called directly because this handler holds the type's own
    // CheckState entry. A missing default counts as passed.
    MetaOperationFn const check = GetMetaOperationDefault(eMetaOp_CheckState);
    bool ok = !check || check(object, desc, member, ud) != eMetaOp_Fail;
    const Animation& animation = AsAnimation(object);
    for (int32_t i = 0; i < animation.GetValueCount(); ++i) {
        AnimationValueInterfaceBase* const value = animation.GetValue(i);
        // The call stands left of `&& ok`, so a failure doesn't stop the loop: if the second of
        // three values fails, the third is still checked and ok stays false.
        ok = RunMetaOperation(value->GetDescribedObject(), value->GetMetaClassDescription(), nullptr,
                              eMetaOp_CheckState, ud) != eMetaOp_Fail &&
             ok;
    }
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

int AnimationPlay(void* object, Desc*, Member*, void* ud) {
    if (!object || !ud)
        return eMetaOp_Fail;
    // PlayOnController returns false only when the record has no controller, so success doesn't
    // show that any value was bound.
    return AsAnimation(object).PlayOnController(*static_cast<const AnimationPlayRecord*>(ud))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

int AnimationSetObjectName(void* object, Desc*, Member*, void* ud) {
    if (object && ud)
        AsAnimation(object).mName = Symbol(*static_cast<const String*>(ud));
    return eMetaOp_Succeed;
}

// Replaces the member-wise default: Animation::Serialize runs that default itself, then reads or
// writes the value block. Neither object nor ud is tested, so both must be valid.
int AnimationSerialize(void* object, Desc*, Member*, void* ud) {
    return AsAnimation(object).Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

int AnimationSetObjectInfo(void* object, Desc*, Member*, void* ud) {
    // Unlike in the handlers above, only object is tested; a null ud is passed on to the setter.
    if (object)
        AsAnimation(object).SetHandleObjectInfo(static_cast<HandleObjectInfo*>(ud));
    return eMetaOp_Succeed;
}

// A copy made through the description takes the source's values: values are owned once.
void MoveConstruct(void* storage, const void* source) {
    // The move changes the source, hence the const_cast. The storage must be raw memory, since
    // nothing already there is destroyed first.
    if (storage && source)
        ::new (storage) Animation(std::move(*static_cast<Animation*>(const_cast<void*>(source))));
}

struct Functions {
    using Made = MetaClassObjectFunctions<Animation>;
    static void* New() {
        void* const p = GlobalHeap::Alloc(sizeof(Animation), alignof(Animation));
        // Returns null when the heap gives no memory; the constructor then doesn't run.
        return p ? ::new (p) Animation() : nullptr;
    }
    static void Construct(void* p) {
        if (p)
            ::new (p) Animation();
    }
    // Slots are filled by position, so MoveConstruct serves wherever a copy is asked for.
    static constexpr MetaObjectFunctionTable kTable{New,           Made::Delete,  Construct,
                                                    MoveConstruct, Made::Destroy, nullptr};
};

} // namespace

// Keep mVersion among the members: they are read before the value block, whose layout it selects.
// At version 1, for example, ReadValues reads neither flags nor names.
template <> struct MetaTypeTable<Animation> {
    static constexpr const char* kName = "class Animation";
    static constexpr const char* kExtension = Animation::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &Functions::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_GetLength, AnimationGetLength},   {eMetaOp_CheckState, AnimationCheckState},
        {eMetaOp_PlayOnController, AnimationPlay}, {eMetaOp_SetObjectName, AnimationSetObjectName},
        {eMetaOp_Serialize, AnimationSerialize},   {eMetaOp_SetObjectInfo, AnimationSetObjectInfo},
    };
    // The value list is written by operation 20 after the members, never member-wise, so it is not
    // listed: a member left out of serialisation adds nothing to the stored layout either.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Animation::mVersion>("mVersion"),
        MetaMember<&Animation::mFlags>("mFlags"),
        MetaMember<&Animation::mName>("mName"),
        MetaMember<&Animation::mLength>("mLength"),
        MetaMember<&Animation::mAdditiveMask>("mAdditiveMask"),
        MetaMember<&Animation::mToolProps>("mToolProps").With(eMemberFlag_Tagged),
    };
};

// Animation::Serialize asks for this same description, so the member list above decides what it
// stores ahead of the values.
template <> MetaClassDescription* GetMetaClassDescription<Animation>() {
    return MetaClassDescriptionFromTable<Animation>();
}
