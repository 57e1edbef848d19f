// The constant animated values: sampling, the stored forms (the held value alone; the packed vector code
// and the packed rotation word of the two compact classes) and their type descriptions.
#include "anim/values/SingleValueImpl.h"

#include "anim/AnimOrChore.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/KeyInterpolation.h"
#include "anim/values/VertexSampleInterpolation.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "foundation/ScalarMath.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"

namespace {

// The packed vector code: three levels of this many bits, then the index of the range's magnitude.
constexpr uint32_t kFullVectorCode = 0xFFFFFFFFu;
// Three levels take 30 of the 32 bits, which leaves two for the magnitude index.
constexpr uint32_t kLevelBits = 10;
constexpr uint32_t kLevelMask = (1u << kLevelBits) - 1;
constexpr uint32_t kRangeShift = 3 * kLevelBits;
// The index is the top two bits of a code, so it runs from 0 to 3 and needs exactly these four
// entries. Their order is part of the stored form: changing it would change what saved codes mean.
constexpr float kRangeMagnitudes[] = {1.0f, 1.5f, 2.0f, 0.0f};

// Written as the escape code and the full vector, which reads back exactly: writing nothing would leave
// the reader of a saved animation taking the next value's bytes for this one's code.
int SerializeSingleVector3(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& stream = *static_cast<MetaStream*>(ud);
    auto* const value = static_cast<SingleVector3Value*>(object);
    // Starting a write with the escape code sends it past the packed branch below, so writing and
    // reading full vectors share one path.
    uint32_t code = stream.IsWrite() ? kFullVectorCode : 0;
    stream.Serialize(code);
    // Checked before the code is used: after a failed read it could still be the initial 0, which
    // is itself a valid packed code and would overwrite the held vector.
    if (stream.HasError())
        return eMetaOp_Fail;
    // Only a read gets in here, as a write always carries the escape code. The packed form is
    // complete in its one word, so nothing more is taken from the stream.
    if (code != kFullVectorCode) {
        value->mValue = UnpackSingleVector3Code(code);
        return eMetaOp_Succeed;
    }
    return RunMetaOperation(&value->mValue, ::GetMetaClassDescription<Vector3>(), nullptr, eMetaOp_Serialize,
                            ud);
}

// One word in each direction, with no escape form, so what is read back is only as exact as the
// packing.
int SerializeSingleQuaternion(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    MetaStream& stream = *static_cast<MetaStream*>(ud);
    auto* const value = static_cast<SingleQuaternionValue*>(object);
    uint32_t word = stream.IsWrite() ? value->mValue.Pack32() : 0;
    stream.Serialize(word);
    if (stream.HasError())
        return eMetaOp_Fail;
    // A write must not unpack its own word, or saving would replace the held rotation with its
    // rounded form.
    if (stream.IsRead())
        value->mValue.Unpack32(word);
    return eMetaOp_Succeed;
}

} // namespace

// For 0x400003FF the top bits give index 1, so m is 1.5; x has level 1023, the upper end at 1.5,
// while y and z have level 0, the lower end at -1.5. Callers must test for the escape code first:
// its top bits are 3, so it would come back as a zero vector.
Vector3 UnpackSingleVector3Code(uint32_t code) {
    const float m = kRangeMagnitudes[code >> kRangeShift];
    // Index 3 means the zero vector whatever the three levels hold. The exact comparison works
    // because m is copied straight from the table.
    if (m == 0.0f)
        return Vector3(0.0f, 0.0f, 0.0f);
    const auto level = [&](uint32_t shift) {
        return DequantizeFloat((code >> shift) & kLevelMask, kLevelBits, -m, m);
    };
    return Vector3(level(0), level(kLevelBits), level(2 * kLevelBits));
}

template <> struct MetaTypeTable<SingleVector3Value> {
    static constexpr const char* kName = "class SingleVector3Value";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &AnimatedValueObjectFunctions<SingleVector3Value>::kTable;
    // This operation takes the place of member-by-member serialising, so the base listed below is
    // described but its name and flags are not stored.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SerializeSingleVector3}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SingleVector3Value, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};
template <> struct MetaTypeTable<SingleQuaternionValue> {
    static constexpr const char* kName = "class SingleQuaternionValue";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &AnimatedValueObjectFunctions<SingleQuaternionValue>::kTable;
    // As with the vector, the packed word is all that is stored, although the base is listed as a
    // member.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SerializeSingleQuaternion}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SingleQuaternionValue, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SingleVector3Value>() {
    return MetaClassDescriptionFromTable<SingleVector3Value>();
}
template <> MetaClassDescription* GetMetaClassDescription<SingleQuaternionValue>() {
    return MetaClassDescriptionFromTable<SingleQuaternionValue>();
}

// Without this override the object would report the description inherited from
// SingleValue<Vector3>, whose stored form has no leading code. The leading :: is needed because
// the member function hides the free template of the same name.
MetaClassDescription* SingleVector3Value::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<SingleVector3Value>();
}
MetaClassDescription* SingleQuaternionValue::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<SingleQuaternionValue>();
}

// Each use emits the class's members and its description getter for one type, so both are
// available to units that include only the header.
#define CV_SINGLE_VALUE(T)                                                                                   \
    template class SingleValue<T>;                                                                           \
    template MetaClassDescription* GetSingleValueDescription<T>();
CV_SINGLE_VALUE(bool)
CV_SINGLE_VALUE(int32_t)
CV_SINGLE_VALUE(float)
CV_SINGLE_VALUE(Vector3)
CV_SINGLE_VALUE(Quaternion)
CV_SINGLE_VALUE(Color)
CV_SINGLE_VALUE(Polar)
CV_SINGLE_VALUE(Transform)
CV_SINGLE_VALUE(String)
CV_SINGLE_VALUE(AnimOrChore)
CV_SINGLE_VALUE(PhonemeKey)
CV_SINGLE_VALUE(ScriptEnum)
CV_SINGLE_VALUE(Handle<PropertySet>)
CV_SINGLE_VALUE(Handle<D3DMesh>)
CV_SINGLE_VALUE(Handle<C3Texture>)
CV_SINGLE_VALUE(C3PositionSamples)
CV_SINGLE_VALUE(C3NormalSamples)
#undef CV_SINGLE_VALUE
