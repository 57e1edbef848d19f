// The member definitions and the type description of CompressedKeys<T>. Included by the unit that
// instantiates the library's value types, and by a library above that animates a type of its own.
#pragma once
#include <new>
#include <type_traits>

#include "anim/mixers/AnimationMixerBase.h"
#include "anim/values/CompressedKeys.h"
#include "anim/values/KeySegmentSampling.h"
#include "anim/values/ValueObjectFunctions.h"
#include "anim/values/VertexSampleInterpolation.h"
#include "foundation/Color.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Polar.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace compressed_keys {

// The value types whose key values lie in the animation's value buffer, each a few plain words (bool a
// byte); every other type takes a heap block of its own.
template <class T>
inline constexpr bool kValuesInBuffer =
    std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, Vector3> || std::is_same_v<T, Color> || std::is_same_v<T, Quaternion> ||
    std::is_same_v<T, Polar>;
// The heap block of values that live outside the buffer starts on this boundary.
inline constexpr uint32_t kHeapBlockAlignment = 32;
// Four 2-bit key modes to a byte.
inline constexpr uint32_t kModesPerByte = 4;
inline constexpr uint32_t kModeBits = 2;
inline constexpr uint32_t kModeMask = 0x3;
// The least a stored key takes: its 4-byte time.
inline constexpr uint64_t kMinStoredKeyBytes = 4;

inline uint32_t ModeBytes(uint32_t n) {
    return (n + kModesPerByte - 1) / kModesPerByte;
}

// The keys as the shared key sampler reads them.
template <class T> struct KeysView {
    const CompressedKeys<T>* mpKeys;
    int32_t GetCount() const { return mpKeys->mKeyCount; }
    float GetTime(int32_t i) const { return mpKeys->mpKeyTimes[i]; }
    const T& GetValue(int32_t i) const { return mpKeys->mpKeyValues[i]; }
    int32_t GetMode(int32_t i) const { return mpKeys->GetKeyMode(i); }
    float GetFactor(int32_t i) const {
        return SegmentFactor(mpKeys->mpKeyTimes[i], mpKeys->mpKeyTimes[i + 1]);
    }
};

} // namespace compressed_keys

template <class T>
CompressedKeys<T>::CompressedKeys(const CompressedKeys& other)
    : AnimationValueInterfaceBase(other), mpKeyTimes(other.mpKeyTimes), mpKeyModes(other.mpKeyModes),
      mKeyCount(other.mKeyCount) {
    // Times and modes only ever lie in the animation's buffer after a load: shared, never owned here.
    if (!(other.mOwnedArrays & eCompressedKeysOwnValues) || !other.mpKeyValues) {
        mpKeyValues = other.mpKeyValues;
        return;
    }
    void* const block =
        GlobalHeap::Alloc(uint32_t(sizeof(T) * mKeyCount), compressed_keys::kHeapBlockAlignment);
    if (!block) {
        // Without memory the copy has no keys rather than sharing what its source frees.
        mpKeyTimes = nullptr;
        mpKeyModes = nullptr;
        mKeyCount = 0;
        return;
    }
    mpKeyValues = static_cast<T*>(block);
    for (uint32_t k = 0; k < mKeyCount; ++k)
        ::new (mpKeyValues + k) T(other.mpKeyValues[k]);
    mOwnedArrays = eCompressedKeysOwnValues;
}

template <class T> CompressedKeys<T>::~CompressedKeys() {
    Release();
}

template <class T> void CompressedKeys<T>::Release() {
    if (mpKeyValues && (mOwnedArrays & eCompressedKeysOwnValues)) {
        for (uint32_t k = 0; k < mKeyCount; ++k)
            mpKeyValues[k].~T();
        GlobalHeap::Free(mpKeyValues);
    }
    if (mOwnedArrays & eCompressedKeysOwnTimes)
        GlobalHeap::Free(mpKeyTimes);
    if (mOwnedArrays & eCompressedKeysOwnModes)
        GlobalHeap::Free(mpKeyModes);
    mpKeyValues = nullptr;
    mpKeyTimes = nullptr;
    mpKeyModes = nullptr;
    mKeyCount = 0;
    mOwnedArrays = 0;
}

template <class T> int32_t CompressedKeys<T>::GetKeyMode(int32_t k) const {
    using namespace compressed_keys;
    const uint32_t code =
        (mpKeyModes[uint32_t(k) / kModesPerByte] >> (kModeBits * (uint32_t(k) % kModesPerByte))) & kModeMask;
    return int32_t(code) + eTangentStepped;
}

template <class T> MetaClassDescription* CompressedKeys<T>::GetValueDescription() const {
    return ::GetMetaClassDescription<T>();
}

template <class T> MetaClassDescription* CompressedKeys<T>::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedKeys<T>>();
}

template <class T> int CompressedKeys<T>::Serialize(AnimationSerializeContext& context, int) {
    using namespace compressed_keys;
    MetaStream* const stream = context.mpStream;
    if (!stream)
        return eMetaOp_Fail;
    uint16_t n = 0;
    if (stream->IsWrite()) {
        stream->Serialize(n);
        return stream->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
    }
    Release();
    stream->Serialize(n);
    if (stream->HasError())
        return eMetaOp_Fail;
    if (n == 0)
        return eMetaOp_Succeed;
    // Every key holds at least its time: a count the bytes cannot hold sizes nothing.
    if (uint64_t(n) * kMinStoredKeyBytes + ModeBytes(n) > stream->GetRemaining())
        return (stream->SetError(), eMetaOp_Fail);
    const uint32_t valueBytes = uint32_t(sizeof(T)) * n;
    void* values = nullptr;
    if constexpr (kValuesInBuffer<T>)
        values = context.AllocateFromBuffer(valueBytes);
    else
        values = GlobalHeap::Alloc(valueBytes, kHeapBlockAlignment);
    auto* const times = values ? static_cast<float*>(context.AllocateFromBuffer(4u * n)) : nullptr;
    auto* const modes = times ? static_cast<uint8_t*>(context.AllocateFromBuffer(ModeBytes(n))) : nullptr;
    if (!modes) {
        if constexpr (!kValuesInBuffer<T>)
            GlobalHeap::Free(values);
        return (stream->SetError(), eMetaOp_Fail);
    }
    mpKeyValues = static_cast<T*>(values);
    for (uint32_t k = 0; k < n; ++k)
        ::new (mpKeyValues + k) T();
    mpKeyTimes = times;
    mpKeyModes = modes;
    mKeyCount = n;
    mOwnedArrays = kValuesInBuffer<T> ? 0 : eCompressedKeysOwnValues;
    MetaClassDescription* const valueType = ::GetMetaClassDescription<T>();
    for (uint32_t k = 0; k < n && !stream->HasError(); ++k) {
        if (RunMetaOperation(mpKeyValues + k, valueType, nullptr, eMetaOp_Serialize, stream) == eMetaOp_Fail)
            stream->SetError();
        stream->Serialize(mpKeyTimes[k]);
    }
    if (!stream->HasError() && stream->ReadData(mpKeyModes, ModeBytes(n)) != ModeBytes(n))
        stream->SetError();
    if (stream->HasError()) {
        Release();
        return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}

template <class T>
void CompressedKeys<T>::ComputeValue(void* result, PlaybackController*, float time,
                                     const float* contribution) {
    if (this->HasFlags(eValueNeedsSort))
        SortMixerValues(this);
    SampleKeys(*static_cast<ComputedValue<T>*>(result), compressed_keys::KeysView<T>{this}, time,
               contribution, this->HasFlags(eValueAdditive));
}

template <class T> struct MetaTypeTable<CompressedKeys<T>> {
    static const char* Name() { return meta_container::SequenceName<CompressedKeys<T>, T>("CompressedKeys"); }
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &AnimatedValueObjectFunctions<CompressedKeys<T>>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<CompressedKeys<T>, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};

// Our writers' stored form of n keys (the value's own Serialize writes no keys): the count, each value
// through T's serialise operation with its time, then the packed modes (TangentMode values; unknown is
// stored as knot). False when the stream fails.
template <class T>
bool WriteCompressedKeysForm(MetaStream& stream, const T* values, const float* times, const int32_t* modes,
                             uint16_t n) {
    using namespace compressed_keys;
    uint16_t count = n;
    stream.Serialize(count);
    MetaClassDescription* const valueType = ::GetMetaClassDescription<T>();
    for (uint32_t k = 0; k < n; ++k) {
        T value(values[k]);
        if (RunMetaOperation(&value, valueType, nullptr, eMetaOp_Serialize, &stream) == eMetaOp_Fail)
            stream.SetError();
        float time = times[k];
        stream.Serialize(time);
    }
    for (uint32_t byte = 0; byte < ModeBytes(n); ++byte) {
        uint8_t packed = 0;
        for (uint32_t k = byte * kModesPerByte; k < n && k < (byte + 1) * kModesPerByte; ++k) {
            const int32_t mode = modes[k] == eTangentUnknown ? eTangentKnot : modes[k];
            packed |= uint8_t(uint32_t(mode - eTangentStepped) << (kModeBits * (k % kModesPerByte)));
        }
        stream.Serialize(packed);
    }
    return !stream.HasError();
}
