// The ".anm" resource: written and read back it samples the same; every stored layout reads the fields
// it holds; values of the current layout live in one block; damaged files fail whole with one report.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "anim/Animation.h"
#include "anim/InstallAnimSeams.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Scene.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/SkeletonPoseBlockBytes.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace animtest {
namespace {

class AnimationResource : public ::testing::Test {
protected:
    AnimationResource() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

template <class T> ComputedValue<T> Sample(AnimationValueInterfaceBase* value, float time) {
    ComputedValue<T> record;
    const float whole = 1.0f;
    value->ComputeValue(&record, nullptr, time, &whole);
    return record;
}

// Our writer's file, read back: the same values in the same order, with their names, kinds and flags
// (plus the load mark), sampling the same at any time; the name and length kept.
TEST_F(AnimationResource, WrittenFileReadsBackAndSamplesTheSame) {
    Animation written = MakeWaveAnimation();
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    EXPECT_EQ(written.mVersion, 4);
    Animation read;
    ASSERT_TRUE(ReadAnimation(bytes, read));
    EXPECT_EQ(read.mName, Symbol("wave"));
    EXPECT_EQ(read.mLength, 2.0f);
    ASSERT_EQ(read.GetValueCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.GetValue(i)->mName, written.GetValue(i)->mName) << i;
        EXPECT_EQ(read.GetValue(i)->GetMetaClassDescription(),
                  written.GetValue(i)->GetMetaClassDescription());
        EXPECT_EQ(read.GetValue(i)->mFlags, written.GetValue(i)->mFlags | Animation::eValueLoadedMain) << i;
        EXPECT_TRUE(read.IsInValueStorage(read.GetValue(i)->GetDescribedObject())) << i;
    }
    EXPECT_EQ(read.GetValue(1)->GetKind(), eValueKind_SkeletonNode);
    for (const float t : {0.0f, 0.3f, 0.9f, 1.2f, 1.7f, 2.5f}) {
        EXPECT_EQ(Sample<float>(read.GetValue(0), t).mValue, Sample<float>(written.GetValue(0), t).mValue)
            << t;
        EXPECT_EQ(Sample<Transform>(read.GetValue(1), t).mValue.mRot,
                  Sample<Transform>(written.GetValue(1), t).mValue.mRot)
            << t;
    }
    EXPECT_EQ(Sample<Vector3>(read.GetValue(2), 0.0f).mAdditiveValue, Vector3(0.0f, 1.0f, 0.0f));
}

// Version 1 holds no flags and no names after the groups, 2 only names, 3 and later flags and names;
// version 0 names the group types by text. Constant values store neither themselves, so what the layout
// holds is all they get.
TEST_F(AnimationResource, EachLayoutReadsItsFields) {
    SingleValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mFlags = 0x100;
    alpha.mValue = 0.25f;
    SingleValue<Quaternion> bone;
    bone.mName = Symbol("bone1");
    bone.mFlags = 0x100000 | 0x03000000;
    const std::vector<AnimationValueInterfaceBase*> values = {&alpha, &bone};
    struct Case {
        int32_t version;
        bool names;
        bool flags;
    };
    const Case cases[] = {
        {0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}, {4, true, true}};
    for (const Case& c : cases) {
        LayoutKnobs knobs;
        knobs.mVersion = c.version;
        Animation read;
        ASSERT_TRUE(ReadAnimation(LayAnimation(values, knobs), read)) << c.version;
        ASSERT_EQ(read.GetValueCount(), 2) << c.version;
        EXPECT_EQ(read.GetValue(0)->mName, c.names ? Symbol("Alpha") : Symbol()) << c.version;
        EXPECT_EQ(read.GetValue(1)->mName, c.names ? Symbol("bone1") : Symbol()) << c.version;
        // Stored flags replace the value's own; a value with neither load mark gets the main one.
        EXPECT_EQ(read.GetValue(0)->mFlags, c.flags ? 0x80100u : 0u) << c.version;
        EXPECT_EQ(read.GetValue(1)->mFlags, c.flags ? 0x03100000u : 0u) << c.version;
        EXPECT_EQ(Sample<float>(read.GetValue(0), 0.5f).mValue, 0.25f) << c.version;
    }
}

// The ownership bits say who deletes a value at run time; a file that stores them would have the animation
// leak its values (not owned) or have a mixer delete them under it (owned by the mixer). Both layouts, the
// one that makes each value by itself and the one that builds them in one block, drop them.
TEST_F(AnimationResource, StoredOwnershipBitsAreNotTaken) {
    KeyframedValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mFlags = 0x20000 | 0x100;
    alpha.AddSample(0.0f, 1.0f, eTangentKnot);
    alpha.AddSample(1.0f, 2.0f, eTangentKnot);
    KeyframedValue<float> beta;
    beta.mName = Symbol("Beta");
    beta.mFlags = 0x4000 | 0x100000;
    beta.AddSample(0.0f, 3.0f, eTangentKnot);
    const std::vector<AnimationValueInterfaceBase*> values = {&alpha, &beta};
    // Versions before 3 keep what the values' own stored forms hold (their base members included).
    for (const int32_t version : {1, 2, 3, 4}) {
        LayoutKnobs knobs;
        knobs.mVersion = version;
        Animation read;
        ASSERT_TRUE(ReadAnimation(LayAnimation(values, knobs), read)) << version;
        ASSERT_EQ(read.GetValueCount(), 2) << version;
        EXPECT_EQ(read.GetValue(0)->mFlags & 0x24000u, 0u) << version;
        EXPECT_EQ(read.GetValue(1)->mFlags & 0x24000u, 0u) << version;
        if (version >= 3) {
            EXPECT_EQ(read.GetValue(0)->mFlags, 0x80100u) << version;
            EXPECT_EQ(read.GetValue(1)->mFlags, 0x100000u) << version;
        }
    }
}

// An animation whose own name is empty is named after its file.
TEST_F(AnimationResource, EmptyNameBecomesTheFileName) {
    Animation source = MakeWaveAnimation();
    LayoutKnobs knobs;
    knobs.mName = Symbol();
    Animation read;
    ASSERT_TRUE(ReadAnimation(LayAnimation({source.GetValue(0)}, knobs), read, nullptr, "hero_wave.anm"));
    EXPECT_EQ(read.mName, Symbol("hero_wave.anm"));
}

// Names packed with the archive's symbol code decode in value order.
TEST_F(AnimationResource, PackedNamesDecodeWithTheArchiveCode) {
    ArchiveHuffmanCoder coder;
    for (const char* name : {"Alpha", "bone1", "offset", "Alpha", "other"})
        coder.AddSymbol(Symbol(name));
    ASSERT_TRUE(coder.Build());
    Animation source = MakeWaveAnimation();
    LayoutKnobs knobs;
    knobs.mPackNames = true;
    knobs.mpCoder = &coder;
    Animation read;
    ASSERT_TRUE(ReadAnimation(
        LayAnimation({source.GetValue(0), source.GetValue(1), source.GetValue(2)}, knobs), read, &coder));
    EXPECT_EQ(read.GetValue(0)->mName, Symbol("Alpha"));
    EXPECT_EQ(read.GetValue(1)->mName, Symbol("bone1"));
    EXPECT_EQ(read.GetValue(2)->mName, Symbol("offset"));
}

// Damaged files fail whole: one console error, no values left, nothing read past the damage.
TEST_F(AnimationResource, DamagedFilesAreRefused) {
    ArchiveHuffmanCoder coder;
    for (const char* name : {"Alpha", "bone1"})
        coder.AddSymbol(Symbol(name));
    ASSERT_TRUE(coder.Build());
    Animation source = MakeWaveAnimation();
    const std::vector<AnimationValueInterfaceBase*> values = {source.GetValue(0), source.GetValue(1)};
    struct Case {
        const char* what;
        LayoutKnobs knobs;
        const ArchiveHuffmanCoder* readCoder;
        size_t cut;
    };
    auto knobs = [](auto change) {
        LayoutKnobs k;
        change(k);
        return k;
    };
    const Case cases[] = {
        {"a type that is not an animated value", knobs([](LayoutKnobs& k) {
             k.mFirstGroupType = GetMetaClassDescription<Scene>()->GetTypeSymbol().GetCRC();
         }),
         nullptr, 0},
        {"an unknown type",
         knobs([](LayoutKnobs& k) { k.mFirstGroupType = Symbol("class NoSuchValue").GetCRC(); }), nullptr, 0},
        {"an old layout with a foreign type", knobs([](LayoutKnobs& k) {
             k.mVersion = 3;
             k.mFirstGroupType = GetMetaClassDescription<Scene>()->GetTypeSymbol().GetCRC();
         }),
         nullptr, 0},
        {"a value count past the end", knobs([](LayoutKnobs& k) { k.mValueCount = 0x7FFFFFFF; }), nullptr, 0},
        {"a value count the groups do not hold", knobs([](LayoutKnobs& k) { k.mValueCount = 3; }), nullptr,
         0},
        {"a group count past the end", knobs([](LayoutKnobs& k) { k.mGroupCount = 0x10000000; }), nullptr, 0},
        {"a negative group count", knobs([](LayoutKnobs& k) { k.mGroupCount = -5; }), nullptr, 0},
        {"a sample block past the end", knobs([](LayoutKnobs& k) { k.mSampleStorage = 0x7FFFFFF0; }), nullptr,
         0},
        {"packed names without an archive", knobs([&](LayoutKnobs& k) {
             k.mPackNames = true;
             k.mpCoder = &coder;
         }),
         nullptr, 0},
        {"packed names past the block", knobs([&](LayoutKnobs& k) {
             k.mPackNames = true;
             k.mpCoder = &coder;
             k.mPackedSizeExtra = 4000;
         }),
         &coder, 0},
        {"a file cut short", LayoutKnobs(), nullptr, 9},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = LayAnimation(values, c.knobs);
        bytes.resize(bytes.size() - c.cut);
        const cvtest::ConsoleErrorCount errors;
        Animation read;
        EXPECT_FALSE(ReadAnimation(bytes, read, c.readCoder)) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        EXPECT_EQ(read.GetValueCount(), 0) << c.what;
    }
}

// A block of compressed pose keys for four bones with one key.
std::vector<uint8_t> OneKeyPoseBlock() {
    cvtest::PoseBlockContents contents;
    for (const char* bone : {"b0", "b1", "b2", "b3"})
        contents.boneNames.push_back(Symbol(bone).GetCRC());
    contents.fullKeys.push_back(std::vector<cvtest::PoseKeyFields>(4));
    contents.times = {0.0f};
    return cvtest::MakePoseBlock(contents);
}

// Compressed pose keys take their block from the file's sample block. A sample block just large enough
// for the rounded pose block reads, though it is larger than the bytes after it; without room the file
// fails whole, nothing read from inside the pose block.
TEST_F(AnimationResource, CompressedPoseKeysTakeTheirBlockFromTheSampleBlock) {
    const std::vector<uint8_t> block = OneKeyPoseBlock(); // 228 bytes, 256 in the sample block
    CompressedSkeletonPoseKeys keys;
    ASSERT_TRUE(keys.SetBlock(block.data(), uint32_t(block.size())));
    keys.mName = Symbol("SkeletonPose");
    Animation source = MakeWaveAnimation();
    struct Case {
        bool withAlpha;
        uint32_t sampleBlock;
        bool reads;
    };
    for (const Case c :
         {Case{false, 256, true}, Case{true, 256, true}, Case{true, 0, false}, Case{true, 224, false}}) {
        std::vector<AnimationValueInterfaceBase*> values = {&keys};
        if (c.withAlpha)
            values.push_back(source.GetValue(0));
        LayoutKnobs knobs;
        knobs.mSampleStorage = c.sampleBlock;
        const std::vector<uint8_t> bytes = LayAnimation(values, knobs);
        const cvtest::ConsoleErrorCount errors;
        Animation read;
        EXPECT_EQ(ReadAnimation(bytes, read), c.reads) << c.sampleBlock;
        EXPECT_EQ(errors.Errors(), c.reads ? 0 : 1) << c.sampleBlock;
        if (!c.reads) {
            EXPECT_EQ(read.GetValueCount(), 0) << c.sampleBlock;
            continue;
        }
        ASSERT_EQ(read.GetValueCount(), int32_t(values.size()));
        const AnimationValueInterfaceBase* const first = read.GetValue(0);
        ASSERT_EQ(first->GetMetaClassDescription(), GetMetaClassDescription<CompressedSkeletonPoseKeys>());
        const auto& readKeys = *static_cast<const CompressedSkeletonPoseKeys*>(first);
        EXPECT_EQ(readKeys.GetBlock().GetBoneCount(), 4);
        EXPECT_EQ(readKeys.GetBlockSize(), uint32_t(block.size()));
        if (c.withAlpha) {
            EXPECT_EQ(read.GetValue(1)->mName, Symbol("Alpha"));
            EXPECT_FLOAT_EQ(Sample<float>(read.GetValue(1), 1.0f).mValue, 1.0f);
        }
    }
}

// Our writer gives compressed pose keys the sample block they need: the file reads back.
TEST_F(AnimationResource, WrittenPoseKeysReadBack) {
    const std::vector<uint8_t> block = OneKeyPoseBlock();
    Animation written = MakeWaveAnimation();
    auto* const keys = new CompressedSkeletonPoseKeys;
    ASSERT_TRUE(keys->SetBlock(block.data(), uint32_t(block.size())));
    keys->mName = Symbol("SkeletonPose");
    keys->SetFlagsTopByte(eValueKind_SkeletonPose);
    written.AddValue(keys);
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(written);
    Animation read;
    ASSERT_TRUE(ReadAnimation(bytes, read));
    ASSERT_EQ(read.GetValueCount(), 4);
    const AnimationValueInterfaceBase* const last = read.GetValue(3);
    ASSERT_EQ(last->GetMetaClassDescription(), GetMetaClassDescription<CompressedSkeletonPoseKeys>());
    const auto& readKeys = *static_cast<const CompressedSkeletonPoseKeys*>(last);
    ASSERT_EQ(readKeys.GetBlockSize(), uint32_t(block.size()));
    EXPECT_EQ(readKeys.GetKind(), eValueKind_SkeletonPose);
    EXPECT_EQ(readKeys.GetBlock().GetBoneName(2), Symbol("b2").GetCRC());
}

// Lookup by name, value type and kind; removal ends the value and closes the gap.
TEST_F(AnimationResource, FindAndRemoveValues) {
    Animation animation = MakeWaveAnimation();
    auto* const pose = new SingleValue<Quaternion>;
    pose->mName = Symbol("bone1");
    pose->SetFlagsTopByte(eValueKind_SkeletonPose);
    animation.AddValue(pose);
    EXPECT_EQ(animation.FindAnimatedValue(Symbol("bone1"), nullptr, eValueKind_SkeletonPose), pose);
    EXPECT_EQ(animation.FindAnimatedValue(Symbol("bone1"), nullptr, eValueKind_SkeletonNode),
              animation.GetValue(1));
    EXPECT_EQ(animation.FindAnimatedValue(Symbol("Alpha"), GetMetaClassDescription<Vector3>(), 0), nullptr);
    EXPECT_EQ(animation.FindAnimatedValue(Symbol("Alpha"), GetMetaClassDescription<float>(), 0),
              animation.GetValue(0));
    AnimationValueInterfaceBase* alpha = animation.GetValue(0);
    animation.RemoveAnimatedValue(alpha);
    EXPECT_EQ(alpha, nullptr);
    EXPECT_EQ(animation.GetValueCount(), 3);
    EXPECT_EQ(animation.GetValue(0)->mName, Symbol("bone1"));
    AnimationValueInterfaceBase* stranger = nullptr;
    animation.RemoveAnimatedValue(stranger);
    EXPECT_EQ(animation.GetValueCount(), 3);
}

// A copy made through the description takes the values away from its source.
TEST_F(AnimationResource, DescribedCopyMovesTheValues) {
    Animation source = MakeWaveAnimation();
    MetaClassDescription* const type = GetMetaClassDescription<Animation>();
    alignas(Animation) unsigned char storage[sizeof(Animation)];
    type->CopyConstruct(storage, &source);
    auto* const copy = reinterpret_cast<Animation*>(storage);
    EXPECT_EQ(copy->GetValueCount(), 3);
    EXPECT_EQ(source.GetValueCount(), 0);
    EXPECT_EQ(copy->mName, Symbol("wave"));
    type->Destroy(copy);
}

// Outside reflection an animation is never copied, not even from a modifiable one (which would empty it):
// only an explicit move hands its values over.
static_assert(!std::is_constructible_v<Animation, Animation&>);
static_assert(!std::is_constructible_v<Animation, const Animation&>);
static_assert(std::is_constructible_v<Animation, Animation&&>);

} // namespace
} // namespace animtest
