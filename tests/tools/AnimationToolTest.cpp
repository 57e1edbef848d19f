// cvpack's anm command: the demo's wave becomes an ".anm" file the engine's reader takes back with its
// tracks, kinds and keys; a wrong line fails with its number and writes nothing.
#include "anim/Animation.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/AnimationValueInterfaceBase.h"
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

bool ReadAnimationFile(const std::string& bytes, Animation& animation) {
    MetaStream s;
    return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(
                               "wave.anm", std::vector<uint8_t>(bytes.begin(), bytes.end())),
                           MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(s, &animation, GetMetaClassDescription<Animation>());
}

float SampleFloat(AnimationValueInterfaceBase* value, float time) {
    ComputedValue<float> record;
    const float whole = 1.0f;
    value->ComputeValue(&record, nullptr, time, &whole);
    return record.mValue;
}

} // namespace

TEST(AnimationTool, DemoWaveReadsBack) {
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
    ASSERT_EQ(wave.GetValueCount(), 2);
    EXPECT_EQ(wave.GetValue(0)->mName, Symbol("arm_r"));
    EXPECT_EQ(wave.GetValue(0)->GetKind(), eValueKind_SkeletonNode);
    EXPECT_EQ(wave.GetValue(1)->mName, Symbol("Walk Speed"));
    EXPECT_EQ(SampleFloat(wave.GetValue(1), 0.0f), 1.25f);
    EXPECT_EQ(SampleFloat(wave.GetValue(1), 1.0f), 0.0f);
    EXPECT_EQ(SampleFloat(wave.GetValue(1), 0.5f), 0.625f);
}

TEST(AnimationTool, MistakesFailWithTheirLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"length two\n", ":1:"},
        {"track float a\nkey 0\n", ":2:"},
        {"key 0 1\n", ":1:"},
        {"track double a\n", ":1:"},
        {"single vector3 v 1 2\n", ":1:"},
        {"track float \"open\n", ":1:"},
        {"track float a sideways\n", ":1:"},
        {"length 2\n", "no track or constant"},
    };
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"anm", source, temp.Path() + "/bad.anm"}, output), ePackTool_Failed) << c.text;
        EXPECT_NE(output.mErr.find(c.line), std::string::npos) << c.text << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.anm")) << c.text;
    }
}
