// cvpack's chore command: the demo's greeting becomes a ".chore" file the engine's reader takes back with
// its flags, resources, blocks and rows; a wrong line fails with its number and writes nothing.
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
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

bool ReadChoreFile(const std::string& bytes, Chore& chore) {
    MetaStream s;
    return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(
                               "greet.chore", std::vector<uint8_t>(bytes.begin(), bytes.end())),
                           MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(s, &chore, GetMetaClassDescription<Chore>());
}

void Register() {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    RegisterChoreDescriptions();
}

} // namespace

TEST(ChoreTool, DemoGreetingReadsBack) {
    Register();
    cvtest::TempDir temp;
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"chore", cvtest::TestPath(CV_DEMO_RESOURCES) + "/greet.chore.txt",
                           temp.Path() + "/greet.chore"},
                          output),
              ePackTool_Done)
        << output.mErr;
    Chore greet;
    ASSERT_TRUE(ReadChoreFile(temp.ReadFile("greet.chore"), greet));
    EXPECT_EQ(greet.mName, "greet.chore");
    EXPECT_EQ(greet.mFlags, 0xAu); // fade and end pause
    EXPECT_EQ(greet.mLength, 2.0f);
    ASSERT_EQ(greet.GetNumResources(), 2);
    const ChoreResource* const wave = greet.GetResource(0);
    EXPECT_EQ(wave->mResName, "wave.anm");
    EXPECT_EQ(wave->mPriority, 3);
    ASSERT_EQ(wave->mBlocks.GetSize(), 1);
    EXPECT_EQ(wave->mBlocks[0].mEndTime, 2.0f);
    const auto* const time = wave->FindControlValue<KeyframedValue<float>>(Symbol("time"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->mMaxVal, 2.0f);
    EXPECT_NE(wave->FindControlValue<KeyframedValue<float>>(Symbol("contribution")), nullptr);
    EXPECT_EQ(greet.GetResource(1)->mResName, "footstep.wav");
    EXPECT_EQ(greet.GetResource(1)->mBlocks[0].mEndTime, 0.5f);

    ASSERT_EQ(greet.GetNumAgents(), 2);
    const ChoreAgent* const hero = greet.GetAgent(greet.FindAgent("Hero"));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->GetNumResources(), 2);
    EXPECT_EQ(hero->GetResource(0), 0);
    EXPECT_EQ(hero->GetResource(1), 1);
    const ChoreAgent* const cam = greet.GetAgent(greet.FindAgent("cam"));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetNumResources(), 0);
    EXPECT_TRUE(cam->mAttachment.mbDoAttach);
    EXPECT_EQ(cam->mAttachment.mAttachTo, "hero");
    EXPECT_TRUE(cam->mAttachment.mbAttachPreserveWorldPos);
}

TEST(ChoreTool, MistakesFailWithTheirLine) {
    Register();
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"flags fade shout\n", ":1:"},
        {"resource a.anm\n", ":1:"},
        {"resource a.anm 1\nresource A.ANM 2\n", ":2:"},
        {"block 0 1\n", ":1:"},
        {"resource a.anm 1\nblock 2 1\n", ":2:"},
        {"agent hero\nplay missing.anm\n", ":2:"},
        {"play a.anm\n", ":1:"},
        {"agent hero\nagent HERO\n", ":2:"},
        {"length -1\n", ":1:"},
        {"agent cam\nkeep-world\n", ":2:"},
        {"resource a.anm 1\n", "no agent"},
    };
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"chore", source, temp.Path() + "/bad.chore"}, output), ePackTool_Failed)
            << c.text;
        EXPECT_NE(output.mErr.find(c.line), std::string::npos) << c.text << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.chore")) << c.text;
    }
}
