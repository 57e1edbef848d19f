// The animation resource's values: ownership, lookup, removal and moving them between animations.
#include "anim/Animation.h"

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/GlobalHeap.h"
#include "object/HandleObjectInfo.h"

Animation::Animation() = default;

Animation::Animation(Animation&& other) {
    MoveFrom(other);
}

Animation::~Animation() {
    Clear();
}

HandleObjectInfo* Animation::GetHandleObjectInfo() const {
    return mpHandleInfo.get();
}

void Animation::SetHandleObjectInfo(HandleObjectInfo* info) {
    mpHandleInfo = Ptr<HandleObjectInfo>(info);
}

// The range is half open: a 64-byte block at address 1000 holds 1000 to 1063 but not 1064. Without
// a block the answer is false.
bool Animation::IsInValueStorage(const void* value) const {
    const auto* const p = static_cast<const char*>(value);
    const auto* const base = static_cast<const char*>(mValueStorage);
    return base && p >= base && p < base + mValueStorageSize;
}

void Animation::DestroyValue(AnimationValueInterfaceBase* value) {
    if (!value || value->HasFlags(eValueNotOwnedByAnimation))
        return;
    // A value in the block gets only its destructor call, since its memory belongs to the block
    // and is freed with it in Clear; delete is for values allocated one by one.
    if (IsInValueStorage(value))
        value->~AnimationValueInterfaceBase();
    else
        delete value;
}

// Values go before the blocks: their destructors run on memory inside the value storage, and
// DestroyValue needs its address and size to tell the two kinds apart.
void Animation::Clear() {
    for (AnimationValueInterfaceBase* value : mValues)
        DestroyValue(value);
    mValues.Clear();
    GlobalHeap::Free(mValueStorage);
    GlobalHeap::Free(mSampleStorage);
    // Resetting the pointers lets Clear run again, as the destructor does after an explicit call,
    // without freeing a block twice.
    mValueStorage = nullptr;
    mSampleStorage = nullptr;
    mValueStorageSize = 0;
    mSampleStorageSize = 0;
    mLength = 0.0f;
}

void Animation::MoveFrom(Animation& other) {
    // Moving onto itself would otherwise destroy the values in Clear before they could be taken.
    if (&other == this)
        return;
    Clear();
    mName = other.mName;
    mLength = other.mLength;
    mValues.Reserve(other.mValues.GetSize());
    for (AnimationValueInterfaceBase* value : other.mValues)
        mValues.PushBack(value);
    // Only the pointers moved, so the other must forget them or both animations would destroy the
    // same values. The block changes hands at the same address, which keeps pointers into it
    // valid.
    other.mValues.Clear();
    mValueStorage = other.mValueStorage;
    mValueStorageSize = other.mValueStorageSize;
    mSampleStorage = other.mSampleStorage;
    mSampleStorageSize = other.mSampleStorageSize;
    other.mValueStorage = nullptr;
    other.mSampleStorage = nullptr;
    other.mValueStorageSize = 0;
    other.mSampleStorageSize = 0;
}

void Animation::AddValue(AnimationValueInterfaceBase* value) {
    if (value)
        mValues.PushBack(value);
}

AnimationValueInterfaceBase*
Animation::FindAnimatedValue(const Symbol& name, const MetaClassDescription* valueType, int32_t kind) const {
    for (AnimationValueInterfaceBase* value : mValues) {
        if (value->mName != name)
            continue;
        if (valueType && value->GetValueDescription() != valueType)
            continue;
        // The kind byte compares as a signed byte, as it is stored.
        if (kind != 0 && int8_t(value->GetKind()) != int8_t(kind))
            continue;
        return value;
    }
    return nullptr;
}

void Animation::RemoveAnimatedValue(AnimationValueInterfaceBase*& value) {
    for (int32_t i = 0; i < mValues.GetSize(); ++i) {
        if (mValues[i] != value)
            continue;
        // The entry leaves the list before the value is destroyed, so the list never holds a dead
        // pointer. A slot in the value storage stays unused until Clear frees the block.
        mValues.RemoveElement(i);
        DestroyValue(value);
        value = nullptr;
        return;
    }
}
