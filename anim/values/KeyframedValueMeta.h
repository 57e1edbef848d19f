// The type descriptions of the keyframed family, per value type T: KeyframedValue<T>, its Sample,
// AnimatedValueInterface<T>; DCArray<Sample> takes the engine's array description with the Sample as its
// element. Included by KeyframedValueImpl.h; the getters are GetMetaClassDescription<...>().
#pragma once
#include <cstring>
#include <type_traits>

#include "anim/AnimOrChore.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "anim/values/KeyframedValue.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/SerializedVersionInfo.h"

namespace keyframed_meta {

// "mRecipTimeToNextSample" is described but derived: not serialised, and marked as not consulted.
inline constexpr uint32_t kMemberFlag_Derived = eMemberFlag_NotSerialized | 0x20;

// Listed from the last to the first: the builder links each at the head, so the member's list reads
// "eTangentFlat" first.
inline constexpr MetaValueEntry kTangentModeNames[] = {
    {"eTangentUnknown", eTangentUnknown}, {"eTangentStepped", eTangentStepped},
    {"eTangentKnot", eTangentKnot},       {"eTangentSmooth", eTangentSmooth},
    {"eTangentFlat", eTangentFlat},
};

// Two values in the same form in memory: numbers and vectors bit for bit; owning values only when they
// refer to the same object (handle records, both halves and the lock state of an AnimOrChore) or the
// same text buffer. Padding never takes part.
template <class T> bool SameForm(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0,
                  "plain key values are words without padding");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
inline bool SameForm(const bool& a, const bool& b) {
    return a == b;
}
inline bool SameForm(const String& a, const String& b) {
    return a.data() == b.data();
}
inline bool SameForm(const ScriptEnum& a, const ScriptEnum& b) {
    return SameForm(a.mCurValue, b.mCurValue);
}
inline bool SameForm(const PhonemeKey& a, const PhonemeKey& b) {
    return a.mPhoneme == b.mPhoneme && SameForm(a.mFadeInTime, b.mFadeInTime) &&
           SameForm(a.mHoldTime, b.mHoldTime) && SameForm(a.mFadeOutTime, b.mFadeOutTime) &&
           SameForm(a.mTargetContribution, b.mTargetContribution);
}
inline bool SameForm(const AnimOrChore& a, const AnimOrChore& b) {
    return a.mhAnim.GetHandleObjectInfo() == b.mhAnim.GetHandleObjectInfo() &&
           a.mhChore.GetHandleObjectInfo() == b.mhChore.GetHandleObjectInfo() && a.IsLocked() == b.IsLocked();
}
template <class T> bool SameForm(const Handle<T>& a, const Handle<T>& b) {
    return a.GetHandleObjectInfo() == b.GetHandleObjectInfo();
}
template <class D, class A>
bool SameForm(const C3VertexBufferSample<D, A>& a, const C3VertexBufferSample<D, A>& b) {
    return a.mpData.get() == b.mpData.get();
}

// Operation 9 of a Sample: equal when every field, the reciprocal included, has the same form.
template <class T>
int SampleEquivalence(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto& equivalence = *static_cast<MetaEquivalence*>(ud);
    const auto& a = *static_cast<const KeyframedSample<T>*>(object);
    const auto* const b = static_cast<const KeyframedSample<T>*>(equivalence.mpOther);
    equivalence.mbEqual = b && SameForm(a.mTime, b->mTime) &&
                          SameForm(a.mRecipTimeToNextSample, b->mRecipTimeToNextSample) &&
                          a.mbInterpolateToNextKey == b->mbInterpolateToNextKey &&
                          a.mTangentMode == b->mTangentMode && SameForm(a.mValue, b->mValue);
    return eMetaOp_Succeed;
}

// "struct KeyframedValue<float>::Sample".
template <class T> const char* SampleName() {
    static const std::string name =
        "struct KeyframedValue<" + meta_container::ArgumentName(GetMetaClassDescription<T>()) + ">::Sample";
    return name.c_str();
}

// The smallest stored sample: its time, a one-byte flag and its tangent mode.
inline constexpr uint64_t kMinStoredSampleBytes = 4 + 1 + 4;
// The stored flag bytes: the characters '1' and '0'; any other byte starts an older four-byte flag.
inline constexpr uint8_t kStoredTrue = 0x31;
inline constexpr uint8_t kStoredFalse = 0x30;

// The direct read of a keyframed value whose stored layout is the running one: the base's name and flags,
// the range, then the samples in one pass, the array sized once. False (the stream failed) when the bytes
// run out or the sample count is more than they can hold.
template <class T> bool ReadKeyframedDirect(KeyframedValue<T>& value, MetaStream& stream) {
    MetaClassDescription* const valueType = GetMetaClassDescription<T>();
    MetaOperationFn serialize = valueType->GetOperation(eMetaOp_Serialize);
    if (!serialize)
        serialize = DefaultMetaOperation_Serialize;
    const bool blocks = stream.HasMemberBlocks();
    const bool valueBlocks = blocks && !(valueType->mFlags & eMetaFlag_NoBlock);
    uint32_t blockSize = 0;
    if (blocks) {
        stream.Serialize(blockSize);
        stream.Serialize(blockSize);
    }
    stream.SerializeSymbol(value.mName);
    stream.Serialize(value.mFlags);
    for (T* range : {&value.mMinVal, &value.mMaxVal}) {
        if (valueBlocks)
            stream.Serialize(blockSize);
        if (serialize(range, valueType, nullptr, &stream) == eMetaOp_Fail)
            stream.SetError();
    }
    if (blocks)
        stream.Serialize(blockSize);
    int32_t count = 0;
    stream.Serialize(count);
    if (stream.HasError())
        return false;
    if (count <= 0)
        return true;
    if (uint64_t(count) * kMinStoredSampleBytes > stream.GetRemaining()) {
        stream.SetError();
        return false;
    }
    value.mSamples.Clear();
    value.mSamples.Reserve(count);
    for (int32_t i = 0; i < count && !stream.HasError(); ++i) {
        KeyframedSample<T>& sample = value.mSamples.PushBackDefault();
        stream.Serialize(sample.mTime);
        uint8_t flag = 0;
        stream.Serialize(flag);
        if (flag == kStoredTrue || flag == kStoredFalse) {
            sample.mbInterpolateToNextKey = flag == kStoredTrue;
        } else {
            uint8_t rest[3] = {};
            for (uint8_t& byte : rest)
                stream.Serialize(byte);
            sample.mbInterpolateToNextKey = (flag | rest[0] | rest[1] | rest[2]) != 0;
        }
        stream.Serialize(sample.mTangentMode);
        if (valueBlocks)
            stream.Serialize(blockSize);
        if (serialize(&sample.mValue, valueType, nullptr, &stream) == eMetaOp_Fail)
            stream.SetError();
    }
    return !stream.HasError();
}

// Operation 20 of every keyframed value. Writing, and reading a stream that recorded another layout (or
// none), go member by member; a stream with the running layout is read directly. The reciprocals are
// never stored, so a read value derives them again: without that every segment would sample as if its
// keys were one second apart. The stored tangent modes are kept as they are: sampling takes an
// unresolved key as it is, and a bool pair of knots switches halfway, as the file means.
template <class T>
int SerializeKeyframed(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                       void* ud) {
    auto* const stream = static_cast<MetaStream*>(ud);
    auto& value = *static_cast<KeyframedValue<T>*>(static_cast<KeyframedValueInterface*>(object));
    if (!stream || stream->IsWrite())
        return DefaultMetaOperation_Serialize(object, description, member, ud);
    const SerializedVersionInfo* const layout = description->GetVersionInfo();
    const MetaStream::ClassEntry* const recorded =
        stream->FindVersionInfo(description->GetTypeSymbol().GetCRC());
    int result = eMetaOp_Succeed;
    if (!layout || !recorded || recorded->mLayoutChecksum != layout->mVersionCrc)
        result = DefaultMetaOperation_Serialize(object, description, member, ud);
    else if (!ReadKeyframedDirect(value, *stream))
        result = eMetaOp_Fail;
    if (result != eMetaOp_Fail)
        value.UpdateSampleReciprocals();
    return result;
}

// Made, copied and ended by its own constructors; found behind an interface pointer through the
// keyframed view (the object's start).
template <class T> struct ValueFunctions {
    using Made = MetaClassObjectFunctions<KeyframedValue<T>>;
    static constexpr MetaObjectFunctionTable kTable{Made::New,       Made::Delete,
                                                    Made::Construct, Made::CopyConstruct,
                                                    Made::Destroy,   KeyframedValueInterface::CastToConcrete};
};
template <class T> struct TypedInterfaceFunctions {
    using Made = MetaClassObjectFunctions<AnimatedValueInterface<T>>;
    static constexpr MetaObjectFunctionTable kTable{
        Made::New,           Made::Delete,  Made::Construct,
        Made::CopyConstruct, Made::Destroy, AnimationValueInterfaceBase::CastToConcrete};
};

} // namespace keyframed_meta

// Members "mTime", "mbInterpolateToNextKey", "mTangentMode" (its five names), "mValue", then the derived
// "mRecipTimeToNextSample"; operation 9 compares by form.
template <class T> struct MetaTypeTable<KeyframedSample<T>> {
    static const char* Name() { return keyframed_meta::SampleName<T>(); }
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Equivalence, keyframed_meta::SampleEquivalence<T>},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&KeyframedSample<T>::mTime>("mTime"),
        MetaMember<&KeyframedSample<T>::mbInterpolateToNextKey>("mbInterpolateToNextKey"),
        MetaMember<&KeyframedSample<T>::mTangentMode>("mTangentMode")
            .EnumValues(keyframed_meta::kTangentModeNames),
        MetaMember<&KeyframedSample<T>::mValue>("mValue"),
        MetaMember<&KeyframedSample<T>::mRecipTimeToNextSample>("mRecipTimeToNextSample")
            .With(keyframed_meta::kMemberFlag_Derived),
    };
};

template <class T> struct MetaTypeTable<AnimatedValueInterface<T>> {
    static const char* Name() {
        return meta_container::SequenceName<AnimatedValueInterface<T>, T>("AnimatedValueInterface");
    }
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &keyframed_meta::TypedInterfaceFunctions<T>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<AnimatedValueInterface<T>, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};

// The typed base is named with the letter T for every value type: the stored layout checksum covers the
// name as written.
template <class T> struct MetaTypeTable<KeyframedValue<T>> {
    static const char* Name() { return meta_container::SequenceName<KeyframedValue<T>, T>("KeyframedValue"); }
    static constexpr const MetaObjectFunctionTable* kFunctions = &keyframed_meta::ValueFunctions<T>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, keyframed_meta::SerializeKeyframed<T>},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<KeyframedValue<T>, AnimatedValueInterface<T>>("Baseclass_AnimatedValueInterface<T>"),
        MetaBaseClass<KeyframedValue<T>, KeyframedValueInterface>("Baseclass_KeyframedValueInterface"),
        MetaMember<&KeyframedValue<T>::mMinVal>("mMinVal"),
        MetaMember<&KeyframedValue<T>::mMaxVal>("mMaxVal"),
        MetaMember<&KeyframedValue<T>::mSamples>("mSamples"),
    };
};
