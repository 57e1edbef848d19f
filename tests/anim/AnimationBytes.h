// Test helpers: animations of a few values, and animation files laid out field by field in any of the
// stored layouts, with the knobs a damaged-file test turns.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/Animation.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/SingleValue.h"
#include "filesys/ArchiveHuffmanCoder.h"
#include "foundation/BitBuffer.h"
#include "foundation/Transform.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

namespace animtest {

// An animation of a float track "Alpha" (three keys), a homogeneous bone rotation "bone1" (kind 3, two
// keys) and a constant vector "offset".
inline Animation MakeWaveAnimation() {
    Animation animation;
    animation.mName = Symbol("wave");
    animation.mLength = 2.0f;
    auto* const alpha = new KeyframedValue<float>;
    alpha->mName = Symbol("Alpha");
    alpha->AddSample(0.0f, 0.0f, eTangentKnot);
    alpha->AddSample(1.0f, 1.0f, eTangentSmooth);
    alpha->AddSample(2.0f, 0.5f, eTangentKnot);
    animation.AddValue(alpha);
    auto* const bone = new KeyframedValue<Transform>; // bone values are transforms
    bone->mName = Symbol("bone1");
    bone->SetFlagsTopByte(eValueKind_SkeletonNode);
    bone->mFlags |= eValueNameNotCollected; // homogeneous bone data, as whole-pose values take it
    bone->AddSample(0.0f, Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3()), eTangentKnot);
    bone->AddSample(2.0f, Transform(Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f), Vector3()),
                    eTangentKnot);
    animation.AddValue(bone);
    auto* const offset = new SingleValue<Vector3>;
    offset->mName = Symbol("offset");
    offset->mFlags |= eValueAdditive;
    offset->mValue = Vector3(0.0f, 1.0f, 0.0f);
    animation.AddValue(offset);
    return animation;
}

// The animation as our writer stores it, uncompressed and not enciphered; empty when the writer fails.
inline std::vector<uint8_t> WriteAnimation(Animation& animation, const char* fileName = "written.anm") {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(fileName, &bytes), MetaStream::eMetaStream_Write);
    s.SetWriteEnciphered(false);
    const bool written = PerformMetaSerialize(s, &animation, GetMetaClassDescription<Animation>());
    if (!s.Close() || !written)
        bytes.clear();
    return bytes;
}

// How a hand-laid file differs from a sound one.
struct LayoutKnobs {
    int32_t mVersion = Animation::kCurrentVersion;
    static constexpr int64_t kTrueCount = INT64_MIN;
    int64_t mValueCount = kTrueCount; // the stored value count
    int64_t mGroupCount = kTrueCount; // the stored group count
    uint64_t mFirstGroupType = 0;     // the first group's type Symbol (0: the true one)
    uint32_t mSampleStorage = 0;      // the stored sample block size
    bool mPackNames = false;          // names packed with `mpCoder` (which must know them)
    const ArchiveHuffmanCoder* mpCoder = nullptr;
    int32_t mPackedSizeExtra = 0;  // added to the stored packed size
    Symbol mName = Symbol("laid"); // the animation's own name
};

// One value per group, in order; the values are written through their own descriptions.
inline std::vector<uint8_t> LayAnimation(const std::vector<AnimationValueInterfaceBase*>& values,
                                         const LayoutKnobs& knobs) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("laid.anm", &bytes),
                    MetaStream::eMetaStream_Write);
    s.SetWriteEnciphered(false);
    Animation header;
    header.mVersion = knobs.mVersion;
    header.mName = knobs.mName;
    header.mLength = 2.0f;
    DefaultMetaOperation_Serialize(&header, GetMetaClassDescription<Animation>(), nullptr, &s);
    s.BeginBlock();
    int32_t count =
        knobs.mValueCount != LayoutKnobs::kTrueCount ? int32_t(knobs.mValueCount) : int32_t(values.size());
    s.Serialize(count);
    if (knobs.mVersion >= 4) {
        uint32_t sample = knobs.mSampleStorage;
        s.Serialize(sample);
    }
    int32_t groups =
        knobs.mGroupCount != LayoutKnobs::kTrueCount ? int32_t(knobs.mGroupCount) : int32_t(values.size());
    s.Serialize(groups);
    AnimationSerializeContext context;
    context.mpStream = &s;
    for (size_t i = 0; i < values.size(); ++i) {
        MetaClassDescription* const type = values[i]->GetMetaClassDescription();
        if (knobs.mVersion == 0) {
            String name = type->GetTypeName();
            s.SerializeString(name);
        } else {
            Symbol symbol =
                i == 0 && knobs.mFirstGroupType ? Symbol(knobs.mFirstGroupType) : type->GetTypeSymbol();
            s.SerializeSymbol(symbol);
        }
        if (knobs.mVersion < 4) {
            int32_t n = 1;
            s.Serialize(n);
            values[i]->Serialize(context, 0);
        } else {
            uint16_t n = 1;
            uint16_t argument = 0;
            s.Serialize(n);
            s.Serialize(argument);
        }
    }
    if (knobs.mVersion >= 4)
        for (AnimationValueInterfaceBase* value : values)
            value->Serialize(context, 0);
    if (knobs.mVersion >= 3)
        for (AnimationValueInterfaceBase* value : values) {
            int32_t flags = int32_t(value->mFlags);
            s.Serialize(flags);
        }
    if (knobs.mVersion >= 2) {
        if (!knobs.mPackNames) {
            uint16_t packed = 0;
            s.Serialize(packed);
            for (AnimationValueInterfaceBase* value : values)
                s.SerializeSymbol(value->mName);
        } else {
            BitBuffer bits;
            bits.Allocate(32 * 64);
            for (AnimationValueInterfaceBase* value : values)
                knobs.mpCoder->Encode(bits, value->mName);
            const uint32_t used = (bits.GetPosition() + 7) / 8;
            uint16_t packed = uint16_t(int32_t(used) + knobs.mPackedSizeExtra);
            s.Serialize(packed);
            s.WriteData(bits.GetData(), used);
        }
    }
    s.EndBlock();
    s.Close();
    return bytes;
}

// A value that writes given bytes as its stored form under another type's description, for laying
// animations around the stored forms no value writes itself.
class RawStoredForm final : public AnimationValueInterfaceBase {
public:
    RawStoredForm(MetaClassDescription* type, std::vector<uint8_t> body)
        : mpType(type), mBody(std::move(body)) {}
    MetaClassDescription* GetValueDescription() const override { return nullptr; }
    int Serialize(AnimationSerializeContext& context, int) override {
        context.mpStream->WriteData(mBody.data(), mBody.size());
        return eMetaOp_Succeed;
    }
    void ComputeValue(void*, PlaybackController*, float, const float*) override {}
    MetaClassDescription* GetMetaClassDescription() const override { return mpType; }

private:
    MetaClassDescription* mpType;
    std::vector<uint8_t> mBody;
};

// Reads an animation from bytes, optionally as an archive entry with the given symbol code.
inline bool ReadAnimation(std::vector<uint8_t> bytes, Animation& animation,
                          const ArchiveHuffmanCoder* coder = nullptr, const char* fileName = "laid.anm") {
    auto file = std::make_unique<MetaStreamMemoryFile>(fileName, std::move(bytes));
    file->SetHuffmanCoder(coder);
    MetaStream s;
    return s.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(s, &animation, GetMetaClassDescription<Animation>());
}

// The value of an animation of one value, saved by our writer and read back into `saved`: null unless it
// reads back holding just one value, of class V.
template <class V> const V* SavedSoleValue(Animation& animation, Animation& saved) {
    if (!ReadAnimation(WriteAnimation(animation), saved) || saved.GetValueCount() != 1 ||
        saved.GetValue(0)->GetMetaClassDescription() != GetMetaClassDescription<V>())
        return nullptr;
    return static_cast<const V*>(saved.GetValue(0));
}

} // namespace animtest
