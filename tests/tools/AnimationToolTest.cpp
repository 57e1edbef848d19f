// cvpack's anm command: the demo's wave becomes an ".anm" file the engine's reader takes back with its
// tracks, kinds and keys; a wrong line fails with its number and writes nothing.
#include "anim/Animation.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "anim/values/DiscreteValueTypes.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tools/PackTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Reads the animation from a copy of the bytes in memory, whose ownership passes to the stream.
// The object is serialized only if the stream opened, so false covers both a bad file header and
// bad contents.
bool ReadAnimationFile(const std::string& bytes, Animation& animation) {
    MetaStream s;
    return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(
                               "wave.anm", std::vector<uint8_t>(bytes.begin(), bytes.end())),
                           MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(s, &animation, GetMetaClassDescription<Animation>());
}

// Samples a float value at full weight. The result is taken from mValue, so this does not suit an
// additive value, whose result the compressed-forms test reads from mAdditiveValue.
float SampleFloat(AnimationValueInterfaceBase* value, float time) {
    ComputedValue<float> record;
    const float whole = 1.0f;
    value->ComputeValue(&record, nullptr, time, &whole);
    return record.mValue;
}

} // namespace

TEST(AnimationTool, DemoWaveReadsBack) {
    // The type descriptions are registered before anything else, because the reader and the checks
    // below look types up through GetMetaClassDescription.
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    cvtest::TempDir temp;
    PackToolOutput output;
    ASSERT_EQ(
        RunPackTool({"anm", cvtest::TestPath(CV_DEMO_RESOURCES) + "/wave.anm.txt", temp.Path() + "/wave.anm"},
                    output),
        ePackTool_Done)
        << output.mErr;
    Animation wave;
    ASSERT_TRUE(ReadAnimationFile(temp.ReadFile("wave.anm"), wave));
    EXPECT_EQ(wave.mName, Symbol("wave"));
    EXPECT_EQ(wave.mLength, 2.0f);
    // This stops the test on a wrong count, since the lines below index values 0 to 2 directly.
    ASSERT_EQ(wave.GetValueCount(), 3);
    EXPECT_EQ(wave.GetValue(0)->mName, Symbol("head"));
    EXPECT_EQ(wave.GetValue(0)->GetKind(), eValueKind_SkeletonNode);
    // A bone value is a transform: the skeleton takes no other type.
    ASSERT_EQ(wave.GetValue(0)->GetValueDescription(), GetMetaClassDescription<Transform>());
    // The record's type has to match the value's type, which is why the check above ends the test
    // when it fails.
    ComputedValue<Transform> head;
    const float whole = 1.0f;
    wave.GetValue(0)->ComputeValue(&head, nullptr, 1.0f, &whole);
    // These are the sine and cosine of 15 degrees. A quaternion holds half the angle, so at 1
    // second the head is turned 30 degrees about x.
    EXPECT_FLOAT_EQ(head.mValue.mRot.x, 0.25881904f);
    EXPECT_FLOAT_EQ(head.mValue.mRot.w, 0.9659258f);
    EXPECT_EQ(head.mValue.mTrans, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(wave.GetValue(1)->mName, Symbol("Walk Speed"));
    EXPECT_EQ(SampleFloat(wave.GetValue(1), 0.0f), 1.25f);
    EXPECT_EQ(SampleFloat(wave.GetValue(1), 1.0f), 0.0f);
    // Halfway between 1.25 at time 0 and 0 at time 1, linear interpolation gives 0.625.
    EXPECT_EQ(SampleFloat(wave.GetValue(1), 0.5f), 0.625f);
    // The hand stays raised through the wave.
    EXPECT_EQ(wave.GetValue(2)->mName, Symbol("Demo Hand Height"));
    EXPECT_EQ(SampleFloat(wave.GetValue(2), 0.0f), 1.0f);
    EXPECT_EQ(SampleFloat(wave.GetValue(2), 1.3f), 1.0f);
    EXPECT_EQ(SampleFloat(wave.GetValue(2), 2.0f), 1.0f);
}

// Runs the command on one faulty text after another and expects three things of each: the failed
// result, an error containing the given line number or phrase, and no output file.
TEST(AnimationTool, MistakesFailWithTheirLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    // Where ":2:" is expected, the first line is valid and the fault is in the second. Several
    // cases are one number short: the transform key gives its time and then six numbers instead of
    // seven. A text with only a length has no faulty line, so its error is matched by phrase
    // instead.
    const Case cases[] = {
        {"length two\n", ":1:"},
        {"track float a\nkey 0\n", ":2:"},
        {"key 0 1\n", ":1:"},
        {"track double a\n", ":1:"},
        {"single vector3 v 1 2\n", ":1:"},
        {"track transform t\nkey 0 0 0 0 1 0 0\n", ":2:"},
        {"single transform t 0 0 0 1 1 2\n", ":1:"},
        {"track float \"open\n", ":1:"},
        {"track float a sideways\n", ":1:"},
        // Bones and the agent's node take transforms: another type would never be played.
        {"track float arm bone\n", ":1:"},
        {"single vector3 root 0 0 0 node\n", ":1:"},
        {"length 2\n", "no track or constant"},
        {"stream float a\n", ":1:"},
        {"compressed string a\n", ":1:"},
        {"stream vector3 v\nkey 0 1 2\n", ":2:"},
        {"compressed float a\nkey 0 1 sideways\n", ":2:"},
        // A phoneme key needs its time and its phoneme; a phoneme value is always a track.
        {"track phoneme Phoneme\nkey 0.5\n", ":2:"},
        {"track phoneme Phoneme\nkey soon AA\n", ":2:"},
        {"single phoneme Phoneme AA\n", ":1:"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, as they all write to the same name: a file left by one
        // case would otherwise fail the existence check of the next.
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        // These checks do not stop the loop, so one run reports every case that misbehaves; the
        // streamed text tells which one it was.
        EXPECT_EQ(RunPackTool({"anm", source, temp.Path() + "/bad.anm"}, output), ePackTool_Failed) << c.text;
        EXPECT_NE(output.mErr.find(c.line), std::string::npos) << c.text << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.anm")) << c.text;
    }
}

// Transforms: a key or constant is the rotation (x y z w), then the translation (x y z).
// A lip-sync track: each key its time and a phoneme key's text, the numbers left out preset; the demo's
// line animation holds its four syllables.
TEST(AnimationTool, PhonemeTrackReadsBack) {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    cvtest::TempDir temp;
    // The first key gives all four numbers after its phoneme: fade in, hold, fade out and
    // contribution. The second gives none, to exercise the presets.
    const std::string source = temp.WriteFile(
        "lips.txt", "length 1\ntrack phoneme Phoneme\nkey 0.25 AA 0.1 0.2 0.3 0.5\nkey 0.75 mm\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"anm", source, temp.Path() + "/lips.anm"}, output), ePackTool_Done) << output.mErr;
    Animation lips;
    ASSERT_TRUE(ReadAnimationFile(temp.ReadFile("lips.anm"), lips));
    // Found by name and value type together, so a track of that name with another type does not
    // satisfy the test.
    AnimationValueInterfaceBase* const track =
        lips.FindAnimatedValue(Symbol("Phoneme"), GetMetaClassDescription<PhonemeKey>(), 0);
    ASSERT_NE(track, nullptr);
    DCArray<float> times;
    DCArray<PhonemeKey> keys;
    // GetKeys fills the arrays it is given and returns the number of keys; the null skips an
    // output not needed here. The count is asserted because both arrays are indexed below.
    ASSERT_EQ(track->GetKeys(&times, nullptr, &keys), 2);
    EXPECT_EQ(times[0], 0.25f);
    EXPECT_EQ(keys[0].mPhoneme, Symbol("AA"));
    EXPECT_EQ(keys[0].mFadeInTime, 0.1f);
    EXPECT_EQ(keys[0].mHoldTime, 0.2f);
    EXPECT_EQ(keys[0].mFadeOutTime, 0.3f);
    EXPECT_EQ(keys[0].mTargetContribution, 0.5f);
    EXPECT_EQ(times[1], 0.75f);
    // The source spells this phoneme in lower case, and it still has to equal the upper-case
    // symbol.
    EXPECT_EQ(keys[1].mPhoneme, Symbol("MM"));
    // The contribution left out of the second key is preset to 1, full strength.
    EXPECT_EQ(keys[1].mTargetContribution, 1.0f);
    PackToolOutput demo;
    ASSERT_EQ(RunPackTool({"anm", cvtest::TestPath(CV_DEMO_RESOURCES) + "/hero_lips.anm.txt",
                           temp.Path() + "/hero_lips.anm"},
                          demo),
              ePackTool_Done)
        << demo.mErr;
    Animation line;
    ASSERT_TRUE(ReadAnimationFile(temp.ReadFile("hero_lips.anm"), line));
    AnimationValueInterfaceBase* const syllables =
        line.FindAnimatedValue(Symbol("Phoneme"), GetMetaClassDescription<PhonemeKey>(), 0);
    ASSERT_NE(syllables, nullptr);
    // With no array passed, only the count is wanted.
    EXPECT_EQ(syllables->GetKeys(nullptr, nullptr, nullptr), 4);
}

// Covers both ways to give a transform, as a constant and as a keyed track, and both kinds that
// need one: the word "node" has to give the absolute-node kind and "bone" the skeleton-node kind.
TEST(AnimationTool, TransformTracksAndConstantsReadBack) {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    cvtest::TempDir temp;
    // A constant has seven numbers and a key eight, as its time comes first: "key 1 0 0 0 1 0 2 0"
    // is time 1, rotation (0, 0, 0, 1) and translation (0, 2, 0).
    const std::string source = temp.WriteFile("nod.txt", "length 1\n"
                                                         "single transform absoluteNode 0 0 0 1 1 2 3 node\n"
                                                         "track transform head bone\n"
                                                         "key 0 0 0 0 1 0 0 0\n"
                                                         "key 1 0 0 0 1 0 2 0\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"anm", source, temp.Path() + "/nod.anm"}, output), ePackTool_Done) << output.mErr;
    Animation nod;
    ASSERT_TRUE(ReadAnimationFile(temp.ReadFile("nod.anm"), nod));
    ASSERT_EQ(nod.GetValueCount(), 2);
    const float whole = 1.0f;
    AnimationValueInterfaceBase* const root = nod.GetValue(0);
    EXPECT_EQ(root->GetKind(), eValueKind_AbsoluteNode);
    ComputedValue<Transform> rootValue;
    root->ComputeValue(&rootValue, nullptr, 0.0f, &whole);
    EXPECT_EQ(rootValue.mValue.mTrans, Vector3(1.0f, 2.0f, 3.0f));
    AnimationValueInterfaceBase* const head = nod.GetValue(1);
    EXPECT_EQ(head->GetKind(), eValueKind_SkeletonNode);
    ComputedValue<Transform> headValue;
    head->ComputeValue(&headValue, nullptr, 0.5f, &whole);
    // Time 0.5 lies halfway between heights 0 and 2, which gives 1. Both keys hold the identity
    // rotation, so w has to stay 1 in between.
    EXPECT_FLOAT_EQ(headValue.mValue.mTrans.y, 1.0f);
    EXPECT_FLOAT_EQ(headValue.mValue.mRot.w, 1.0f);
}

// The compressed forms: generic compressed keys (values in the value buffer, a transform's in a block of
// its own) and the three streams, each read back by the engine with its keys and modes; a stepped key
// holds until the next one.
TEST(AnimationTool, CompressedFormsReadBack) {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    cvtest::TempDir temp;
    // The checks below reach the values by index, so their order in this text matters: Alpha,
    // hand, offset, head, root. Adding or moving one means changing the type list and the indices
    // too.
    const std::string source = temp.WriteFile("packed.txt", "length 2\n"
                                                            "compressed float Alpha\n"
                                                            "key 0 1 stepped\n"
                                                            "key 1 3\n"
                                                            "key 2 5 knot\n"
                                                            "compressed transform hand bone\n"
                                                            "key 0 0 0 0 1 0 0 0\n"
                                                            "key 2 0 0 0 1 4 0 0\n"
                                                            "stream vector3 offset additive\n"
                                                            "key 0 0 0 0\n"
                                                            "key 1 1 2 3 smooth\n"
                                                            "key 2 2 4 6\n"
                                                            "stream quaternion head\n"
                                                            "key 0 0 0 0 1\n"
                                                            "key 2 0 0.70710677 0 0.70710677\n"
                                                            "stream transform root node\n"
                                                            "key 0 0 0 0 1 0 0 0\n"
                                                            "key 2 0 0 0 1 0 0 6 stepped\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"anm", source, temp.Path() + "/packed.anm"}, output), ePackTool_Done)
        << output.mErr;
    Animation packed;
    ASSERT_TRUE(ReadAnimationFile(temp.ReadFile("packed.anm"), packed));
    ASSERT_EQ(packed.GetValueCount(), 5);
    // One type name for each value, in the order of the source text; this shows that each keyword
    // chose its own storage form, which the sampled numbers alone would not.
    const char* const types[] = {"CompressedKeys<float>", "CompressedKeys<Transform>",
                                 "CompressedVector3Keys2", "CompressedQuaternionKeys2",
                                 "CompressedTransformKeys"};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(packed.GetValue(i)->GetMetaClassDescription()->GetTypeName(), types[i]) << i;
    // The first key is stepped, so its value 1 still holds just before the next key; linear
    // interpolation would give 1 + 0.9 * 2 = 2.8.
    EXPECT_EQ(SampleFloat(packed.GetValue(0), 0.9f), 1.0f);
    // The key at time 1 is not stepped: halfway from 3 to 5 is 4.
    EXPECT_EQ(SampleFloat(packed.GetValue(0), 1.5f), 4.0f);
    const float whole = 1.0f;
    ComputedValue<Transform> hand;
    packed.GetValue(1)->ComputeValue(&hand, nullptr, 1.0f, &whole);
    EXPECT_EQ(packed.GetValue(1)->GetKind(), eValueKind_SkeletonNode);
    // Halfway between x = 0 at time 0 and x = 4 at time 2. The generic compressed keys are
    // compared exactly, while the streams below are allowed a difference of 0.001.
    EXPECT_EQ(hand.mValue.mTrans, Vector3(2.0f, 0.0f, 0.0f));
    ComputedValue<Vector3> offset;
    const float half = 0.5f;
    packed.GetValue(2)->ComputeValue(&offset, nullptr, 2.0f, &half);
    // An additive value delivers its result in mAdditiveValue, already scaled by the weight: the
    // last key's y of 4 at half weight gives 2.
    EXPECT_NEAR(offset.mAdditiveValue.y, 2.0f, 1e-3f);
    ComputedValue<Quaternion> head;
    packed.GetValue(3)->ComputeValue(&head, nullptr, 2.0f, &whole);
    // Sampled at the time of the last key, the stream has to reach that key itself, a quarter turn
    // about y.
    EXPECT_NEAR(head.mValue.y, 0.70710677f, 1e-3f);
    ComputedValue<Transform> root;
    packed.GetValue(4)->ComputeValue(&root, nullptr, 1.0f, &whole);
    // Only the last key is stepped, and a key's mode governs the span after it, so the span before
    // it is still interpolated: halfway from 0 to 6 is 3.
    EXPECT_NEAR(root.mValue.mTrans.z, 3.0f, 1e-3f);
    EXPECT_EQ(packed.GetValue(4)->GetKind(), eValueKind_AbsoluteNode);
}
