// Fuzz target: a ".anm" file read into an animation, plain or as an archive entry with a symbol code.
#include "anim/Animation.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "anim/compressed/CompressedStreamKeys.h"
#include "anim/compressed/PackedKeyEncoder.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/KeyframedValue.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/SkeletonPoseBlockBytes.h"

#include <memory>

namespace {

const ArchiveHuffmanCoder& NameCode() {
    static ArchiveHuffmanCoder coder;
    if (!coder.GetRoot()) {
        for (const char* name : {"Alpha", "bone1", "offset", "root"})
            coder.AddSymbol(Symbol(name));
        coder.Build();
    }
    return coder;
}

} // namespace

// Whatever the bytes, the read ends cleanly; a failed read leaves no values, and a read one saves and
// reads back with the same values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    for (const bool archive : {false, true}) {
        auto file =
            std::make_unique<MetaStreamMemoryFile>("fuzz.anm", std::vector<uint8_t>(data, data + size));
        if (archive)
            file->SetHuffmanCoder(&NameCode());
        MetaStream s;
        if (!s.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read))
            continue;
        Animation animation;
        const bool read = PerformMetaSerialize(s, &animation, GetMetaClassDescription<Animation>());
        if (!read && animation.GetValueCount() != 0)
            FuzzFail("a failed read kept values");
        for (int32_t i = 0; i < animation.GetValueCount(); ++i)
            if (!animation.GetValue(i))
                FuzzFail("a read animation holds an empty value");
        if (!read)
            continue;
        // What our writer saves of it reads back: the same values, of the same types.
        const std::vector<uint8_t> saved = animtest::WriteAnimation(animation);
        if (saved.empty())
            FuzzFail("a read animation could not be saved");
        Animation back;
        if (!animtest::ReadAnimation(saved, back) || back.GetValueCount() != animation.GetValueCount())
            FuzzFail("a saved animation does not read back");
        for (int32_t i = 0; i < back.GetValueCount(); ++i)
            if (back.GetValue(i)->GetMetaClassDescription() !=
                animation.GetValue(i)->GetMetaClassDescription())
                FuzzFail("a saved animation reads back other values");
    }
    return 0;
}

// Animations our own writer makes, and hand-laid files of every layout with plain and packed names.
namespace {

std::vector<uint8_t> Written(Animation& animation) {
    std::vector<uint8_t> bytes = animtest::WriteAnimation(animation, "seed.anm");
    if (bytes.empty())
        FuzzFail("the writer cannot make a seed animation");
    return bytes;
}

// Chosen values: mouth shapes and an enumeration's texts, whose keys carry strings and symbols.
Animation MakeTalkAnimation() {
    Animation talk;
    talk.mName = Symbol("talk");
    talk.mLength = 1.0f;
    auto* const mouth = new KeyframedValue<PhonemeKey>;
    mouth->mName = Symbol("Mouth");
    PhonemeKey open;
    open.mPhoneme = Symbol("A");
    mouth->AddSample(0.0f, open, eTangentKnot);
    mouth->AddSample(0.5f, PhonemeKey(), eTangentStepped);
    talk.AddValue(mouth);
    auto* const mood = new KeyframedValue<ScriptEnum>;
    mood->mName = Symbol("Mood");
    mood->AddSample(0.0f, ScriptEnum{"eCalm"}, eTangentKnot);
    talk.AddValue(mood);
    return talk;
}

} // namespace

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    Animation wave = animtest::MakeWaveAnimation();
    out.push_back(Written(wave));
    Animation talk = MakeTalkAnimation();
    out.push_back(Written(talk));
    const std::vector<AnimationValueInterfaceBase*> values = {wave.GetValue(0), wave.GetValue(1),
                                                              wave.GetValue(2)};
    for (int32_t version = 0; version <= Animation::kCurrentVersion; ++version) {
        animtest::LayoutKnobs knobs;
        knobs.mVersion = version;
        out.push_back(animtest::LayAnimation(values, knobs));
    }
    // Compressed pose keys, whose block goes into the file's sample block.
    cvtest::PoseBlockContents contents;
    for (const char* bone : {"root", "bone1", "bone2", "bone3"})
        contents.boneNames.push_back(Symbol(bone).GetCRC());
    contents.fullKeys.push_back(std::vector<cvtest::PoseKeyFields>(4));
    contents.deltaKeys.push_back(
        std::vector<cvtest::PoseKeyFields>(4, cvtest::PoseKeyFields{1, 2, 3, 4, 5, 6}));
    contents.times = {0.0f, 1.0f};
    contents.runs = {0, 1};
    const std::vector<uint8_t> block = cvtest::MakePoseBlock(contents);
    Animation posed;
    auto* const keys = new CompressedSkeletonPoseKeys;
    if (!keys->SetBlock(block.data(), uint32_t(block.size())))
        FuzzFail("the seed pose block is refused");
    keys->mName = Symbol("SkeletonPose");
    keys->SetFlagsTopByte(eValueKind_SkeletonPose);
    posed.AddValue(keys);
    out.push_back(Written(posed));
    // Compressed keys and streams as our writer stores them, each reading into the sample block.
    {
        const std::vector<float> keys = {0, 0, 0, 1, 0, 0.7071f, 0, 0.7071f, 1, 0, 0, 0};
        const std::vector<int32_t> modes = {eTangentSmooth, eTangentKnot, eTangentFlat};
        const std::vector<uint8_t> stream =
            CompressedStreamForm(EncodePackedKeys<4>(kQuaternionKeysLayout, keys.data(), modes.data(), 3),
                                 EncodeCompressedKeyTimes({0.0f, 0.5f, 1.0f}));
        animtest::RawStoredForm rotation(GetMetaClassDescription<CompressedQuaternionKeys2>(), stream);
        rotation.mName = Symbol("bone1");
        animtest::LayoutKnobs knobs;
        knobs.mSampleStorage = 96;
        out.push_back(animtest::LayAnimation({&rotation}, knobs));
    }
    animtest::LayoutKnobs packed;
    packed.mPackNames = true;
    packed.mpCoder = &NameCode();
    out.push_back(animtest::LayAnimation(values, packed));
}
