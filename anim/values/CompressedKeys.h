// CompressedKeys<T>: a keyed value an animation stores compactly: a plain array of key values, a parallel
// array of key times and a 2-bit key mode per key, filled once by the animation's loader and sampled by
// the same segment rules as keyframed values.
#pragma once
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"

// Bits of CompressedKeys<T>::mOwnedArrays: which arrays this object frees.
enum CompressedKeysOwnership : uint16_t {
    eCompressedKeysOwnValues = 0x1,
    eCompressedKeysOwnTimes = 0x2,
    eCompressedKeysOwnModes = 0x4,
};

// Stored form (inside an animation's value stream, little-endian): the key count n (16 bits); per key its
// value through the value type's serialise operation, then its time (32-bit float); then the modes, four
// keys to a byte, key k in bits 2(k mod 4) and 2(k mod 4) + 1 of byte k / 4, each the key's TangentMode
// minus 1. Times and modes (and the values of bool, int, float, Vector3, Color, Quaternion and Polar) are
// placed in the animation's value buffer; the values of every other type take a 32-byte aligned heap
// block of their own.
template <class T> class CompressedKeys final : public AnimationValueInterfaceBase {
public:
    CompressedKeys() = default;
    // A copy never owns what its source owns: the arrays in the animation's buffer are shared, a heap
    // block of values is copied into a block of the copy's own.
    CompressedKeys(const CompressedKeys& other);
    CompressedKeys& operator=(const CompressedKeys&) = delete;
    ~CompressedKeys() override;

    MetaClassDescription* GetValueDescription() const override;
    // Reading: the stored form. Counts past the bytes left, arrays the value buffer has no room for (an
    // animation that keeps no buffer among them) and values that cannot be read fail the stream and
    // leave the value without keys. Writing is not supported: the count 0 is written.
    int Serialize(AnimationSerializeContext& context, int unused) override;
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;

    // The TangentMode of key k (k < mKeyCount).
    int32_t GetKeyMode(int32_t k) const;

    T* mpKeyValues = nullptr;
    float* mpKeyTimes = nullptr;
    uint8_t* mpKeyModes = nullptr;
    uint16_t mKeyCount = 0;
    uint16_t mOwnedArrays = 0;

private:
    // Destroys the values and frees the owned arrays; no keys afterwards.
    void Release();
};

// "class CompressedKeys<T>": the base-class member "Baseclass_AnimationValueInterfaceBase" only (the keys
// move through the value's own Serialize). Built by GetCompressedKeysDescription<T>() in
// CompressedKeysImpl.h.
