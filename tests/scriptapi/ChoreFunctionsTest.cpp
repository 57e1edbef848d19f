// The chore script functions: plays at their priority, once, with the global remap or one of their own
// for one play, "__skip" rows, waits; the rows at keys from 0, the length, the in-memory edits (rows,
// attachments, control values, the random voice resource); the constraint a playing look-at is held to;
// and chores that cannot be had.
#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "chore/InstallChoreSeams.h"
#include "foundation/EngineRandom.h"
#include "foundation/FrameTiming.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "scene/AgentModules.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/scriptapi/PlaybackScriptFixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace cvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChoreFunctions : public PlaybackScriptTest {
protected:
    ChoreFunctions() {
        mSavedRoutes = gAnimatedValueRoutes;
        InstallChoreSeams();
        Chore::SetAgentRemap({});
        mpGuard =
            mpStreet->CreateAgent(String("guard"), MakeSet("guard.prop"), Vector3(), Quaternion(), true);
        mpGuard2 =
            mpStreet->CreateAgent(String("guard2"), MakeSet("guard.prop"), Vector3(), Quaternion(), true);
        MetaClassDescription* const type = GetMetaClassDescription<Chore>();
        mpChore = static_cast<Chore*>(type->New());
        mpChore->mName = "greet.chore";
        mpChore->mLength = 3.0f;
        mpChore->AddAgent(String("hero"));
        mpChore->AddAgent(String("Guard"));
        mCache.AddObject(String("greet.chore"), mpChore, type);
    }
    ~ChoreFunctions() override {
        PlaybackController::KillAll();
        Chore::SetAgentRemap({});
        gAnimatedValueRoutes = mSavedRoutes;
    }
    // The agent each row plays on in the controller's chore, "row:agent", skipped rows left out.
    static std::vector<std::string> Rows(PlaybackController* controller) {
        std::vector<std::string> rows;
        const ChoreInst* const instance = controller ? ChoreInst::Find(controller) : nullptr;
        for (int32_t i = 0; instance && i < instance->GetNumAgentInstances(); ++i) {
            const ChoreAgentInst* const row = instance->GetAgentInstance(i);
            rows.push_back(std::string(row->GetRow()->mAgentName.c_str()) + ":" +
                           (row->GetAgent() ? row->GetAgent()->GetName().c_str() : "<none>"));
        }
        return rows;
    }

    AnimatedValueRoutes mSavedRoutes;
    Agent* mpGuard = nullptr;
    Agent* mpGuard2 = nullptr;
    Chore* mpChore = nullptr;
};

// A chore alone plays at priority 100, once, named after the chore and as long; 7.9 plays at 7.
TEST_F(ChoreFunctions, PlayAtItsPriorityOnce) {
    mpChore->mFlags |= Chore::eLoop;
    Run("c = ChorePlay('greet')");
    PlaybackController* const c = ControllerOf("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPriority(), 100);
    EXPECT_FALSE(c->HasFlags(PlaybackController::eCtrl_Looping));
    EXPECT_EQ(c->GetName(), Symbol("greet.chore"));
    EXPECT_EQ(c->GetLength(), 3.0f);
    EXPECT_EQ(Run("return ControllerIsPlaying(c)"), "true");
    EXPECT_THAT(Rows(c), ElementsAre("hero:hero", "Guard:guard"));
    Run("d = ChorePlay('greet.chore', 7.9)");
    EXPECT_EQ(ControllerOf("d")->GetPriority(), 7);
    // A second argument that is no number reads as 0; the default is only for a call without one.
    Run("e = ChorePlay('greet', nil, 'Guard', 'guard2') f = ChorePlay('greet', 'high')");
    EXPECT_EQ(ControllerOf("e")->GetPriority(), 0);
    EXPECT_THAT(Rows(ControllerOf("e")), ElementsAre("hero:hero", "Guard:guard2"));
    EXPECT_EQ(ControllerOf("f")->GetPriority(), 0);
    // The controller answers its chore.
    EXPECT_EQ(Run("return ControllerGetChore(c) == ControllerGetChore(d)"), "true");
    EXPECT_EQ(Run("return ControllerGetChore(c) ~= nil"), "true");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A chore played by engine code (not by a script) is found too: the controller answers the chore's resource
// object.
TEST_F(ChoreFunctions, ControllerGetChoreOfAnyChorePlay) {
    const Ptr<PlaybackController> c = MakeController("c", "engine");
    ASSERT_NE(mpChore->CreateInstance(0, nullptr, c.get()), nullptr);
    EXPECT_EQ(Run("return select('#', ControllerGetChore(c))"), "1");
    EXPECT_EQ(Run("return ChoreGetLength(ControllerGetChore(c))"), "3");
    MakeController("plain", "plain");
    EXPECT_EQ(Run("return ControllerGetChore(plain)"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Remap pairs given to a play apply to that play only (the row's name exactly, case counting); the
// global remap applies to plays without pairs; "__skip" leaves a row out.
TEST_F(ChoreFunctions, RemapsForOnePlayAndForAll) {
    Run("a = ChorePlay('greet', 100, 'Guard', 'guard2')");
    EXPECT_THAT(Rows(ControllerOf("a")), ElementsAre("hero:hero", "Guard:guard2"));
    Run("b = ChorePlay('greet', 100, 'guard', 'guard2')");
    EXPECT_THAT(Rows(ControllerOf("b")), ElementsAre("hero:hero", "Guard:guard"));
    Run("ChoreSetAgentRemap('hero', '__skip', 'Guard', 'guard2') g = ChorePlay('greet')");
    EXPECT_THAT(Rows(ControllerOf("g")), ElementsAre("Guard:guard2"));
    // Three arguments: the third is no pair.
    Run("h = ChorePlay('greet', 50, 'Guard')");
    EXPECT_THAT(Rows(ControllerOf("h")), ElementsAre("Guard:guard2"));
    // An odd count clears the global remap.
    Run("ChoreSetAgentRemap('hero', '__skip', 'Guard') i = ChorePlay('greet')");
    EXPECT_THAT(Rows(ControllerOf("i")), ElementsAre("hero:hero", "Guard:guard"));
}

// The rows' agents at keys 0 and 1, so ipairs sees only the second; the length; chores that cannot be
// had give nil, 0 or false.
TEST_F(ChoreFunctions, AgentsAndLength) {
    EXPECT_EQ(Run("local t = ChoreGetAgents('greet') return t[0] .. ',' .. t[1] .. ',' .. tostring(t[2])"),
              "hero,Guard,nil");
    EXPECT_EQ(Run("local n = 0 for _ in ipairs(ChoreGetAgents('greet')) do n = n + 1 end return n"), "1");
    EXPECT_EQ(Run("return ChoreGetLength('greet')"), "3");
    EXPECT_EQ(Run("return ChoreGetAgents('missing')"), "nil");
    EXPECT_EQ(Run("return ChoreGetLength('missing')"), "0");
    EXPECT_EQ(Run("return ChoreSetLength('missing', 2)"), "false");
    EXPECT_EQ(Run("return ChorePlay('missing')"), "nil");
    EXPECT_EQ(Run("return ChorePlay({})"), "nil");
    TakeLines();
}

// -2 keeps a length beyond the resources; 0 takes the resources' length.
TEST_F(ChoreFunctions, SetLength) {
    ChoreResource* const resource = mpChore->GetResource(mpChore->AddResource(String("walk.anm")));
    resource->FindControlValue<KeyframedValue<float>>("time")->AddSample(2.5f, 1.0f, eTangentKnot);
    EXPECT_EQ(Run("return ChoreSetLength('greet', 8)"), "true");
    EXPECT_EQ(mpChore->mLength, 8.0f);
    Run("ChoreSetLength('greet', -2)");
    EXPECT_EQ(mpChore->mLength, 8.0f);
    Run("ChoreSetLength('greet', 0)");
    EXPECT_EQ(mpChore->mLength, 2.5f);
}

// Rows are found by name in any case; the attachment setters change the row they find.
TEST_F(ChoreFunctions, RowsAndAttachments) {
    Run("ChoreSetAttachmentAgent('greet', 'GUARD', 'hero', 'hand')");
    const ChoreAgent::Attachment& a = mpChore->GetAgent(1)->mAttachment;
    EXPECT_TRUE(a.mbDoAttach);
    EXPECT_EQ(a.mAttachTo, "hero");
    EXPECT_EQ(a.mAttachToNode, "hand");
    Run("ChoreSetAttachmentAgent('greet', 'guard', '', nil)");
    EXPECT_FALSE(a.mbDoAttach);
    EXPECT_EQ(a.mAttachToNode, "");
    Run("ChoreSetAttachmentPosition('greet', 'guard', 1, 2, 3)");
    EXPECT_EQ(a.mAttachPos, Vector3(1.0f, 2.0f, 3.0f));
    Run("ChoreSetAttachmentQuaternion('greet', 'guard', 0, 0, 3, 4)");
    EXPECT_FLOAT_EQ(a.mAttachQuat.z, 0.6f);
    EXPECT_FLOAT_EQ(a.mAttachQuat.w, 0.8f);
    Run("ChoreSetAttachmentQuaternion('greet', 'guard', 0, 0, 0, 0)");
    EXPECT_EQ(a.mAttachQuat, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    Run("ChoreSetAttachmentRotation('greet', 'guard', 0, 90, 0)");
    EXPECT_NEAR(a.mAttachQuat.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(a.mAttachQuat.w, std::sqrt(0.5f), 1e-5f);
    Run("ChoreSetAttachmentPreserveWorldPos('greet', 'guard', true)"
        "ChoreSetAttachmentLeaveAttached('greet', 'guard', 1)");
    EXPECT_TRUE(a.mbAttachPreserveWorldPos);
    EXPECT_TRUE(a.mbLeaveAttachedWhenComplete);
    // No such row: nothing changes, nothing breaks.
    Run("ChoreSetAttachmentPosition('greet', 'nobody', 9, 9, 9)");
    EXPECT_EQ(a.mAttachPos, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Run("return ChoreRemoveAgent('greet', 'nobody')"), "false");
    EXPECT_EQ(Run("return ChoreRemoveAgent('greet', 'HERO')"), "true");
    EXPECT_EQ(mpChore->GetNumAgents(), 1);
    EXPECT_EQ(mpChore->GetAgent(0)->mAgentName, "Guard");
}

// A control value leaves its resource by name; an index past the resources, or a chore that plays, leaves
// the values as they are.
TEST_F(ChoreFunctions, RemoveAnimatedValue) {
    ChoreResource* const resource = mpChore->GetResource(mpChore->AddResource(String("walk.anm")));
    const int32_t values = resource->mControlAnimation.GetValueCount();
    Run("ChoreResourceRemoveAnimatedValue('greet', 1, 'time')");
    Run("ChoreResourceRemoveAnimatedValue('greet', 0, 'nothing')");
    EXPECT_EQ(resource->mControlAnimation.GetValueCount(), values);
    Run("c = ChorePlay('greet') ChoreResourceRemoveAnimatedValue('greet', 0.9, 'time')");
    EXPECT_EQ(resource->mControlAnimation.GetValueCount(), values);
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("ControllerKill(c)");
    PlaybackController::FlushPending();
    Run("ChoreResourceRemoveAnimatedValue('greet', 0.9, 'time')");
    EXPECT_EQ(resource->mControlAnimation.GetValueCount(), values - 1);
    EXPECT_EQ(resource->FindControlValue(Symbol("time")), nullptr);
}

// One voice resource of the row is enabled at random, by the engine's generator; other resources (c.VOX is
// no voice: the extension counts with its case) stay as they were.
TEST_F(ChoreFunctions, RandomVoiceResource) {
    ChoreAgent* const hero = mpChore->GetAgent(0);
    const char* const names[] = {"a.vox", "b.vox", "c.VOX", "d.vox", "wave.anm"};
    for (const char* name : names)
        hero->AddResource(mpChore->AddResource(String(name)));
    const auto enabled = [&] {
        std::string text;
        for (int32_t i = 0; i < mpChore->GetNumResources(); ++i)
            text += mpChore->GetResource(i)->mbEnabled ? "1" : "0";
        return text;
    };
    // Seed 1 draws 41 first: with three voice resources, k = (int)(3 * 41 / 32767) = 0.
    EngineSeedRandom(1);
    Run("ChoreAgentEnableRandomSFX('greet', 'hero')");
    EXPECT_EQ(enabled(), "10101");
    // 18467 next: k = 1.
    Run("ChoreAgentEnableRandomSFX('greet', AgentFind('hero'))");
    EXPECT_EQ(enabled(), "01101");
    // A row without voice resources, or no such agent, changes nothing.
    Run("ChoreAgentEnableRandomSFX('greet', 'guard') ChoreAgentEnableRandomSFX('greet', 'nobody')");
    EXPECT_EQ(enabled(), "01101");
}

// A waiting play returns when the chore has played; one of a missing chore returns at once.
TEST_F(ChoreFunctions, PlayAndWait) {
    Log().clear();
    ASSERT_TRUE(
        RunInThread("ChorePlayAndWait('missing') Log('missing') ChorePlayAndWait('greet') Log('played')"));
    EXPECT_THAT(Log(), ElementsAre("missing"));
    RunFrames(20);
    EXPECT_THAT(Log(), ElementsAre("missing"));
    RunFrames(15);
    EXPECT_THAT(Log(), ElementsAre("missing", "played"));
    TakeLines();
}

// A chore that a script ends while it starts (here on the camera change its camera row makes) stays ended:
// the play does not start its controller again, and a waiting play returns at once.
TEST_F(ChoreFunctions, ChoreEndedWhileItStartsStaysEnded) {
    MakeSet("module_camera.prop");
    AgentModules::LoadPropertySets();
    mpStreet->CreateAgent(String("cam"), MakeSet("cam.prop", {"module_camera.prop"}), Vector3(), Quaternion(),
                          false);
    mpChore->AddAgent(String("cam"));
    Run("armed = false\n"
        "function OnCam() if armed then armed = false ControllerKill(ControllerFind('greet.chore')) end end\n"
        "SceneAddOnCameraChangeCallback('street', 'OnCam')");
    Run("armed = true c = ChorePlay('greet')");
    ASSERT_EQ(Run("return armed"), "false");
    EXPECT_EQ(Run("return ControllerIsPlaying(c)"), "false");
    PlaybackController* const c = ControllerOf("c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->HasFlags(PlaybackController::eCtrl_Finished));
    Log().clear();
    ASSERT_TRUE(RunInThread("armed = true ChorePlayAndWait('greet') Log('back')"));
    RunFrames(1);
    EXPECT_THAT(Log(), ElementsAre("back"));
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The look-at a playing chore holds on the agent is held to the constraint at the index (truncated), and
// -1 lets all of them compete again; the hero's neck follows. Another chore's name, another value name, an
// agent whose row plays no look-at, or an index that is no number change nothing.
TEST_F(ChoreFunctions, ForceLookAtConstraint) {
    MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
    auto* const skeleton = static_cast<Skeleton*>(type->New());
    *skeleton = MakeUprightSkeleton({"root", "neck"});
    Handle<Skeleton> handle(mCache.AddObject(String("hero.skl"), skeleton, type));
    handle.GetObject()->PrepareRuntimeData();
    SkeletonInstance* const instance = SkeletonInstance::Create(mpHero, mpHero->GetNode(), handle);
    ASSERT_NE(instance, nullptr);
    const int32_t index = mpChore->AddResource(String("look"));
    ChoreResource* const resource = mpChore->GetResource(index);
    resource->mResLength = 3.0f;
    DCArray<Procedural_LookAt::Constraint> constraints;
    constraints.PushBack({30.0f, -30.0f, 35.0f, -20.0f, 0.0f, 0.0f});
    constraints.PushBack({90.0f, 40.0f, 35.0f, -20.0f, 5.0f, 0.0f});
    resource->mResourceProperties.SetKeyValue(Symbol("Constraints"), constraints);
    resource->mResourceProperties.SetKeyValue(Symbol("Target Agent"), String("guard"));
    resource->mResourceProperties.SetKeyValue(Symbol("Host Agent Node"), String("neck"));
    auto* const lookAt = static_cast<Procedural_LookAt*>(
        resource->SetEmbeddedObject(GetMetaClassDescription<Procedural_LookAt>()));
    ASSERT_NE(lookAt, nullptr);
    mpChore->GetAgent(0)->AddResource(index);
    // The guard 20 degrees to the hero's right.
    mpGuard->GetNode()->SetLocalPosition(
        Vector3(10.0f * std::sin(0.34906585f), 0.0f, 10.0f * std::cos(0.34906585f)));
    const auto neckYaw = [instance] {
        AdvanceFrameCounter();
        instance->UpdatePose();
        const Vector3 facing =
            instance->FindNode(Symbol("neck"))->GetGlobalTransform().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
        return std::atan2(facing.x, facing.z) * 57.29578f;
    };

    Run("c = ChorePlay('greet')");
    EXPECT_EQ(lookAt->mForcedConstraintIndex, -1);
    EXPECT_NEAR(neckYaw(), 20.0f, 1e-3f);
    Run("ChoreForceLookAtConstraint('hero', 'greet.chore', 'neck:procedural look', 1.7)");
    EXPECT_EQ(lookAt->mForcedConstraintIndex, 1);
    EXPECT_NEAR(neckYaw(), 45.0f, 1e-3f);
    Run("ChoreForceLookAtConstraint('hero', 'other.chore', 'neck:procedural look', 0)"
        " ChoreForceLookAtConstraint(AgentFind('hero'), 'greet.chore', 'SkeletonPose', 0)"
        " ChoreForceLookAtConstraint('guard', 'greet.chore', 'neck:procedural look', 0)"
        " ChoreForceLookAtConstraint(nil, 'greet.chore', 'neck:procedural look', 0)");
    EXPECT_EQ(ScriptErrors(), 0u);
    // An index that is no number, or none, is the number 0, as every number argument reads.
    Run("ChoreForceLookAtConstraint('hero', 'greet.chore', 'neck:procedural look', 'first')");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(lookAt->mForcedConstraintIndex, 0);
    Run("ChoreForceLookAtConstraint('hero', 'greet.chore', 'neck:procedural look', 1)");
    Run("ChoreForceLookAtConstraint('hero', 'greet.chore', 'neck:procedural look')");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(lookAt->mForcedConstraintIndex, 0);
    Run("ChoreForceLookAtConstraint('hero', 'greet.chore', 'neck:procedural look', -1)");
    EXPECT_EQ(lookAt->mForcedConstraintIndex, -1);
    EXPECT_NEAR(neckYaw(), 20.0f, 1e-3f);
    // Once the chore has ended there is nothing to force.
    Run("ControllerKill(c)");
    Run("ChoreForceLookAtConstraint('hero', 'greet.chore', 'neck:procedural look', 0)");
    EXPECT_EQ(lookAt->mForcedConstraintIndex, -1);
}

} // namespace
} // namespace cvtest
