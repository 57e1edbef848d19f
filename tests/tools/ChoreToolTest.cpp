// cvpack's chore command: the demo's greeting becomes a ".chore" file the engine's reader takes back with
// its flags, resources, blocks and rows; a wrong line fails with its number and writes nothing.
#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/ObjCacheManager.h"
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

// Runs the chore command in-process through RunPackTool and checks what it leaves behind.
// Successful runs go from a text script to a file in a temporary folder, whose bytes are loaded
// into a Chore and compared field by field; failing runs are judged by exit code, error text and
// the absence of output. Each test calls Register first, because the code looks classes up by
// their meta descriptions. Pointers taken from a Chore are used only while that Chore is in scope.
bool ReadChoreFile(const std::string& bytes, Chore& chore) {
    MetaStream s;
    // The stream owns the memory file and its copy of the bytes, so nothing depends on the
    // argument's lifetime. Serialization runs only if the open succeeded, and either failure gives
    // false.
    return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(
                               "greet.chore", std::vector<uint8_t>(bytes.begin(), bytes.end())),
                           MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(s, &chore, GetMetaClassDescription<Chore>());
}

// Runs once per test, so several times when the whole suite shares a process; whatever is added
// here must tolerate being repeated.
void Register() {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    RegisterChoreDescriptions();
    // These four classes are the ones the scripts below embed: look-at, eyes, inverse-kinematics
    // and inverse-kinematics-attach.
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<Procedural_LookAt>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<ProceduralEyes>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<InverseKinematics>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<InverseKinematicsAttach>());
}

// Returns the bytes of the built chore, or an empty string when the tool fails, so callers check
// result before reading them. Both file names are fixed: a test needing two chores at once should
// use two folders.
std::string MakeChoreText(cvtest::TempDir& temp, const char* text, PackToolOutput& output, int& result) {
    const std::string source = temp.WriteFile("made.txt", text);
    result = RunPackTool({"chore", source, temp.Path() + "/made.chore"}, output);
    return result == ePackTool_Done ? temp.ReadFile("made.chore") : std::string();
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
    // 0xA is 8 + 2, two bits; comparing the whole word also proves that no other flag was set.
    EXPECT_EQ(greet.mFlags, 0xAu); // fade and end pause
    EXPECT_EQ(greet.mLength, 2.0f);
    ASSERT_EQ(greet.GetNumResources(), 3);
    const ChoreResource* const wave = greet.GetResource(0);
    EXPECT_EQ(wave->mResName, "wave.anm");
    EXPECT_EQ(wave->mPriority, 3);
    ASSERT_EQ(wave->mBlocks.GetSize(), 1);
    EXPECT_EQ(wave->mBlocks[0].mEndTime, 2.0f);
    const auto* const time = wave->FindControlValue<KeyframedValue<float>>(Symbol("time"));
    ASSERT_NE(time, nullptr);
    // The animation's time curve peaks at 2.0, matching the end of its block and the length of the
    // chore.
    EXPECT_EQ(time->mMaxVal, 2.0f);
    EXPECT_NE(wave->FindControlValue<KeyframedValue<float>>(Symbol("contribution")), nullptr);
    EXPECT_EQ(greet.GetResource(1)->mResName, "footstep.wav");
    EXPECT_EQ(greet.GetResource(1)->mBlocks[0].mEndTime, 0.5f);

    ASSERT_EQ(greet.GetNumAgents(), 2);
    // The spelling differs from the attachment target "hero" checked below. The mistakes table
    // shows that the tool takes names differing only in case as the same agent.
    const ChoreAgent* const hero = greet.GetAgent(greet.FindAgent("Hero"));
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->GetNumResources(), 3);
    // An agent's resource entry is an index into the chore's own list, not a pointer: 0, 1 and 2
    // are wave.anm, footstep.wav and look.
    EXPECT_EQ(hero->GetResource(0), 0);
    EXPECT_EQ(hero->GetResource(1), 1);
    EXPECT_EQ(hero->GetResource(2), 2);
    const ChoreAgent* const cam = greet.GetAgent(greet.FindAgent("cam"));
    ASSERT_NE(cam, nullptr);
    // The camera plays nothing itself; it is here to be attached to the hero and to be the
    // look-at's target.
    EXPECT_EQ(cam->GetNumResources(), 0);
    EXPECT_TRUE(cam->mAttachment.mbDoAttach);
    EXPECT_EQ(cam->mAttachment.mAttachTo, "hero");
    EXPECT_TRUE(cam->mAttachment.mbAttachPreserveWorldPos);

    // The hero's head follows the camera: the embedded look-at and the keys it reads.
    ChoreResource* const look = greet.GetResource(2);
    EXPECT_EQ(look->mResName, "look");
    // Must hold before the cast on the next line, which has no runtime check of its own.
    ASSERT_EQ(look->GetEmbeddedType(), GetMetaClassDescription<Procedural_LookAt>());
    EXPECT_NE(static_cast<Procedural_LookAt*>(look->GetEmbeddedObject())->GetLookAtValue(), nullptr);
    String target;
    EXPECT_TRUE(look->mResourceProperties.GetKeyValue(Symbol("Target Agent"), target, false));
    EXPECT_EQ(target, "cam");
    String host;
    EXPECT_TRUE(look->mResourceProperties.GetKeyValue(Symbol("Host Agent Node"), host, false));
    EXPECT_EQ(host, "head");
    DCArray<Procedural_LookAt::Constraint> constraints;
    ASSERT_TRUE(look->mResourceProperties.GetKeyValue(Symbol("Constraints"), constraints, false));
    ASSERT_EQ(constraints.GetSize(), 1);
    EXPECT_EQ(constraints[0].mMaxLeftRight, 30.0f);
    EXPECT_EQ(constraints[0].mMinLeftRight, -30.0f);
    EXPECT_EQ(constraints[0].mMaxUp, 35.0f);
    EXPECT_EQ(constraints[0].mMinUp, -20.0f);
    EXPECT_EQ(constraints[0].mUpDownFixedOffsset, 0.0f);
}

// Embedded eyes and IK objects are stored by their class (an IK object with its target animation's
// handle); look constraints append, offsets included.
TEST(ChoreTool, EmbeddedResourcesReadBack) {
    Register();
    cvtest::TempDir temp;
    PackToolOutput output;
    int result = 0;
    // The script is stateful: embed, key and look-constraint lines apply to the latest resource,
    // and play lines to the latest agent. A key line gives a type, a name that may contain spaces,
    // then the value after the equals sign.
    const std::string bytes = MakeChoreText(temp,
                                            "resource eyes 1\n"
                                            "embed eyes\n"
                                            "resource look 1\n"
                                            "embed look-at\n"
                                            "key bool Use Private Node = false\n"
                                            "look-constraint 10 -10 5 -5\n"
                                            "look-constraint 90 40 35 -20 5 2.5\n"
                                            "resource reach 1\n"
                                            "embed inverse-kinematics reach.anm\n"
                                            "key symbol Target Node = hand\n"
                                            "key int Chain Length = 2\n"
                                            "resource hold 1\n"
                                            "embed inverse-kinematics-attach\n"
                                            "key symbol Attach Agent = lamp\n"
                                            "agent hero\n"
                                            "play eyes\n"
                                            "play look\n"
                                            "play reach\n"
                                            "play hold\n",
                                            output, result);
    ASSERT_EQ(result, ePackTool_Done) << output.mErr;
    // The target animation's handle is named through a cache; the chore goes before it.
    ObjCacheManager cache;
    // Locals are destroyed in reverse order, so declaring the chore above the cache would let its
    // handle outlive the cache.
    Chore chore;
    ASSERT_TRUE(ReadChoreFile(bytes, chore));
    ASSERT_EQ(chore.GetNumResources(), 4);
    ASSERT_EQ(chore.GetResource(0)->GetEmbeddedType(), GetMetaClassDescription<ProceduralEyes>());
    EXPECT_EQ(static_cast<ProceduralEyes*>(chore.GetResource(0)->GetEmbeddedObject())->GetValueCount(), 3);
    ChoreResource* const look = chore.GetResource(1);
    ASSERT_EQ(look->GetEmbeddedType(), GetMetaClassDescription<Procedural_LookAt>());
    // Starts as true so that the false checked below can only have come from the stored key.
    bool privateNode = true;
    EXPECT_TRUE(look->mResourceProperties.GetKeyValue(Symbol("Use Private Node"), privateNode, false));
    EXPECT_FALSE(privateNode);
    DCArray<Procedural_LookAt::Constraint> constraints;
    ASSERT_TRUE(look->mResourceProperties.GetKeyValue(Symbol("Constraints"), constraints, false));
    ASSERT_EQ(constraints.GetSize(), 2);
    EXPECT_EQ(constraints[0].mMaxLeftRight, 10.0f);
    // The second constraint reads 90 40 35 -20 5 2.5: maximum 90, then minimum 40, so a minimum
    // may be positive. The last two numbers are the left-right and up-down offsets.
    EXPECT_EQ(constraints[1].mMinLeftRight, 40.0f);
    EXPECT_EQ(constraints[1].mLeftRightFixedOffsset, 5.0f);
    EXPECT_EQ(constraints[1].mUpDownFixedOffsset, 2.5f);
    ChoreResource* const reach = chore.GetResource(2);
    ASSERT_EQ(reach->GetEmbeddedType(), GetMetaClassDescription<InverseKinematics>());
    EXPECT_EQ(static_cast<InverseKinematics*>(reach->GetEmbeddedObject())->mhTargetAnimation.GetObjectName(),
              String("reach.anm"));
    int32_t length = 0;
    EXPECT_TRUE(reach->mResourceProperties.GetKeyValue(Symbol("Chain Length"), length, false));
    EXPECT_EQ(length, 2);
    ChoreResource* const hold = chore.GetResource(3);
    ASSERT_EQ(hold->GetEmbeddedType(), GetMetaClassDescription<InverseKinematicsAttach>());
    // The variable's type follows the script's key type: a Symbol for "key symbol", as int32_t
    // serves "key int" above.
    Symbol agent;
    EXPECT_TRUE(hold->mResourceProperties.GetKeyValue(Symbol("Attach Agent"), agent, false));
    EXPECT_EQ(agent, Symbol("lamp"));
}

TEST(ChoreTool, MistakesFailWithTheirLine) {
    Register();
    struct Case {
        const char* text;
        const char* line;
    };
    // Several pairs mark a boundary. "block 2 1" ends before it starts; A.ANM repeats a.anm, as
    // key "a" repeats "A", because case is ignored; look-constraint rejects three and five
    // numbers, while four and six are accepted above.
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
        {"embed eyes\n", ":1:"},
        {"resource a 1\nembed shout\n", ":2:"},
        {"resource a 1\nembed eyes\nembed look-at\n", ":3:"},
        {"key string Target Agent = cam\n", ":1:"},
        {"resource a 1\nkey string A = b\nkey string a = c\n", ":3:"},
        {"resource a 1\nlook-constraint 1 2 3\n", ":2:"},
        {"resource a 1\nlook-constraint 1 2 3 4 5\n", ":2:"},
        {"look-constraint 1 2 3 4\n", ":1:"},
        {"resource a 1\nembed eyes a.anm\n", ":2:"},
    };
    for (const Case& c : cases) {
        // A new folder per case, so a file left by one case can't decide another's existence
        // check.
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        // Expectations rather than assertions, so one wrong case is reported with its script and
        // the rest still run.
        EXPECT_EQ(RunPackTool({"chore", source, temp.Path() + "/bad.chore"}, output), ePackTool_Failed)
            << c.text;
        EXPECT_NE(output.mErr.find(c.line), std::string::npos) << c.text << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.chore")) << c.text;
    }
}
