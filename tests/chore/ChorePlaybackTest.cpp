// Chore playback: a chore started on a controller (rows remapped, skipped or standing for the scene
// agent; the controller named, prioritised, measured and paused at its end), each resource timed by its
// control values and blocks, its values bound to the agent (property keys, the mover, the camera layer)
// and unbound when the chore ends; the mover applying the agent's own node.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/SingleValue.h"
#include "app/seams/SubsystemSeams.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChorePlaybackHooks.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Mover.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/CameraLayer.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "scene/SceneHooks.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/chore/ChoreTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

// A resource's file, as the cache reads it back.
std::string ResourceBytes(void* object, MetaClassDescription* type) {
    MetaStreamMemoryFile file("resource");
    MetaStream stream;
    EXPECT_TRUE(stream.OpenFromFile(&file, MetaStream::eMetaStream_Write));
    EXPECT_TRUE(PerformMetaSerialize(stream, object, type));
    EXPECT_TRUE(stream.Close());
    const std::vector<uint8_t> bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// "nod.anm": the hero's "Alpha" key rises from 0 to 1 over two seconds while its own node stands at
// (1, 2, 3), turned a quarter about y.
std::string NodAnimationBytes() {
    Animation nod;
    nod.mName = Symbol("nod");
    nod.mLength = 2.0f;
    auto* const alpha = new KeyframedValue<float>;
    alpha->mName = Symbol("Alpha");
    alpha->AddSample(0.0f, 0.0f, eTangentKnot);
    alpha->AddSample(2.0f, 1.0f, eTangentKnot);
    nod.AddValue(alpha);
    auto* const root = new SingleValue<Transform>;
    root->mName = Symbol("absoluteNode");
    root->SetFlagsTopByte(eValueKind_AbsoluteNode);
    root->mValue = Transform(Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f), Vector3(1.0f, 2.0f, 3.0f));
    nod.AddValue(root);
    return ResourceBytes(&nod, GetMetaClassDescription<Animation>());
}

// "wave.anm": the hero's bone1 turns a quarter about z and back over two seconds.
std::string WaveAnimationBytes() {
    Animation wave;
    wave.mName = Symbol("wave");
    wave.mLength = 2.0f;
    auto* const arm = new KeyframedValue<Transform>;
    arm->mName = Symbol("bone1");
    arm->SetFlagsTopByte(eValueKind_SkeletonNode);
    arm->mFlags |= eValueNameNotCollected;
    const float h = 0.70710677f;
    arm->AddSample(0.0f, Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f)),
                   eTangentKnot);
    arm->AddSample(1.0f, Transform(Quaternion(0.0f, 0.0f, h, h), Vector3(1.0f, 0.0f, 0.0f)), eTangentKnot);
    arm->AddSample(2.0f, Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f)),
                   eTangentKnot);
    wave.AddValue(arm);
    return ResourceBytes(&wave, GetMetaClassDescription<Animation>());
}

class ChorePlayback : public SceneTest {
protected:
    ChorePlayback() {
        // Mixers take their records from the main thread's scratch buffer.
        RecordMainThread();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        mSavedRoutes = gAnimatedValueRoutes;
        InstallChoreSeams();
        Chore::SetAgentRemap({});
        MakeSet("module_scene.prop");
        MakeSet("module_camera.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("a.scene"), MakeSet("a_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
        Handle<PropertySet> heroSet = MakeSet("hero.prop");
        heroSet.GetObject()->SetKeyValue(Symbol("Alpha"), 0.0f);
        mpHero = mpScene->CreateAgent(String("hero"), heroSet, Vector3(), Quaternion(), false);
        mpGuard =
            mpScene->CreateAgent(String("guard"), MakeSet("guard.prop"), Vector3(), Quaternion(), false);
        mpCam = mpScene->CreateAgent(String("cam"), MakeSet("cam.prop", {"module_camera.prop"}), Vector3(),
                                     Quaternion(), false);
        WriteFile(GameFolder::ePack, "nod.anm", NodAnimationBytes());
        WriteFile(GameFolder::ePack, "wave.anm", WaveAnimationBytes());
    }
    ~ChorePlayback() override {
        mpController = nullptr;
        PlaybackController::KillAll();
        Chore::SetAgentRemap({});
        gAnimatedValueRoutes = mSavedRoutes;
    }

    // A chore of the named rows; with a resource name every row plays it.
    void MakeChore(const std::vector<std::string>& rows, const std::string& resource = "") {
        mChore.mName = "greet.chore";
        mChore.mLength = 4.0f;
        if (!resource.empty()) {
            ChoreResource* const res = mChore.GetResource(mChore.AddResource(String(resource)));
            res->mResLength = 2.0f;
        }
        for (const std::string& row : rows) {
            ChoreAgent* const agent = mChore.GetAgent(mChore.AddAgent(String(row)));
            if (!resource.empty())
                agent->AddResource(0);
        }
    }
    // A chore whose one row hangs its agent on the hero, one unit up, and leaves it there at the end when
    // `stay`.
    void MakeChoreHangingOnHero(const char* row, bool stay = false) {
        MakeChore({row});
        ChoreAgent::Attachment& attach = mChore.GetAgent(0)->mAttachment;
        attach.mbDoAttach = true;
        attach.mAttachTo = "hero";
        attach.mAttachPos = Vector3(0.0f, 1.0f, 0.0f);
        attach.mbLeaveAttachedWhenComplete = stay;
    }
    // That chore for the guard, started.
    void StartGuardOnHero() {
        MakeChoreHangingOnHero("guard");
        Start();
    }
    ChoreInst* Start(const Map<String, String>* remap = nullptr, int32_t priority = 7) {
        mpController = new PlaybackController;
        return mChore.CreateInstance(priority, remap, mpController.get());
    }
    // One frame of the chore at the time.
    void FrameAt(float time) {
        mpController->SetTime(time);
        ChoreInst::UpdateAll();
    }
    int LayersOfTheChore() const { return CountCameraLayers(*mpScene, "greet.chore"); }
    std::string PlaysOn(ChoreInst* inst, const char* rowName) {
        for (int32_t i = 0; i < inst->GetNumAgentInstances(); ++i) {
            ChoreAgentInst* const row = inst->GetAgentInstance(i);
            if (row->GetRow()->mAgentName == rowName)
                return row->GetAgent() ? row->GetAgent()->GetName().c_str() : "<none>";
        }
        return "<left out>";
    }

    AnimatedValueRoutes mSavedRoutes;
    Scene* mpScene = nullptr;
    Agent* mpHero = nullptr;
    Agent* mpGuard = nullptr;
    Agent* mpCam = nullptr;
    Chore mChore;
    Ptr<PlaybackController> mpController;
};

TEST_F(ChorePlayback, CreateInstanceNamesTimesAndPausesTheController) {
    struct Case {
        uint32_t flags;
        bool pauses;
    };
    for (const Case& c : {Case{Chore::eEndPause | Chore::eFade, true}, Case{Chore::eFade, false}}) {
        mChore.mFlags = c.flags;
        MakeChore({"hero"});
        ChoreInst* const inst = Start(nullptr, 7);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(mpController->GetObjData<ChoreInst>(Symbol(), false), inst);
        EXPECT_EQ(mpController->GetName(), Symbol("greet.chore"));
        EXPECT_EQ(mpController->GetPriority(), 7);
        EXPECT_EQ(mpController->GetLength(), 4.0f);
        EXPECT_EQ(mpController->HasFlags(0x20000), c.pauses) << c.flags;
        EXPECT_EQ(inst->FindAgentInstance(mpHero), inst->FindAgentInstanceByName(String("HERO")));
        EXPECT_NE(inst->FindAgentInstance(mpHero), nullptr);
        EXPECT_EQ(inst->FindAgentInstance(mpGuard), nullptr);
        mpController->Kill();
        mChore.Clear();
    }
    EXPECT_EQ(ChoreInst::GetCount(), 0);
}

// Rows take their remapped names (noted on the console) or are skipped; a ".scene" name stands for the
// bottom scene's scene agent unless an agent of the scene's own has it.
TEST_F(ChorePlayback, RowsFollowTheRemap) {
    MakeChore({"Default", "extra", "other.scene", "a.scene", "nobody", "prop.scene", "ref.scene"});
    mpScene->CreateAgent(String("prop.scene"), MakeSet("prop.prop"), Vector3(), Quaternion(), false);
    mpScene->CreateAgent(String("ref.scene"), MakeSet("ref.prop"), Vector3(), Quaternion(), false)
        ->SetReferenced(true);
    Map<String, String> global;
    global[String("Default")] = String("guard");
    global[String("extra")] = String("__skip");
    Chore::SetAgentRemap(global);
    Map<String, String> local;
    local[String("Default")] = String("hero");
    local[String("default")] = String("cam"); // keys match with their letter case
    const Map<String, String> empty;
    struct Case {
        const Map<String, String>* remap;
        const char* defaultRow;
        const char* extraRow; // the global remap skips it; a local one that does not name it does not
    };
    for (const Case& c : {Case{&local, "hero", "<none>"}, Case{&empty, "guard", "<left out>"},
                          Case{nullptr, "guard", "<left out>"}}) {
        const ConsoleErrorCount console;
        ChoreInst* const inst = Start(c.remap);
        ASSERT_NE(inst, nullptr);
        const std::vector<std::string> lines = console.Texts();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            std::string("chore greet.chore: row Default plays on ") + c.defaultRow),
                  lines.end());
        EXPECT_EQ(PlaysOn(inst, "Default"), c.defaultRow);
        EXPECT_EQ(PlaysOn(inst, "extra"), c.extraRow);
        // No agent of that name: the bottom scene's scene agent.
        EXPECT_EQ(PlaysOn(inst, "other.scene"), "a.scene");
        EXPECT_EQ(PlaysOn(inst, "a.scene"), "a.scene");
        EXPECT_EQ(PlaysOn(inst, "nobody"), "<none>");
        EXPECT_EQ(PlaysOn(inst, "prop.scene"), "prop.scene");
        EXPECT_EQ(PlaysOn(inst, "ref.scene"), "a.scene");
        mpController->Kill();
    }
}

// The resource's priority follows the chore's; "contribution" keyed 0 at 0 s and 1 at 1 s; "time" unkeyed
// follows the chore's time within the resource's length; blocks gate the contribution.
TEST_F(ChorePlayback, ResourceTimingFollowsControlValuesAndBlocks) {
    MakeChore({"hero"}, "missing.anm");
    ChoreResource* const res = mChore.GetResource(0);
    auto* const contribution = res->FindControlValue<KeyframedValue<float>>(Symbol("contribution"));
    ASSERT_NE(contribution, nullptr);
    contribution->AddSample(0.0f, 0.0f, eTangentKnot);
    contribution->AddSample(1.0f, 1.0f, eTangentKnot);
    res->mPriority = 2;
    ChoreInst* const inst = Start(nullptr, 7);
    mpController->Play();
    PlaybackController* const child = inst->FindAgentInstance(mpHero)->GetResourceController(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), mpController.get());
    // The resource plays at the chore's priority raised by its own, also after the chore's changes.
    EXPECT_EQ(child->GetPriority(), 9);
    mpController->SetPriority(100);
    FrameAt(0.0f);
    EXPECT_EQ(child->GetPriority(), 102);
    FrameAt(0.5f);
    EXPECT_FLOAT_EQ(child->GetContribution(), 0.5f);
    EXPECT_FLOAT_EQ(child->GetTime(), 0.5f);
    FrameAt(1.5f);
    EXPECT_FLOAT_EQ(child->GetContribution(), 1.0f);
    FrameAt(3.0f);
    EXPECT_FLOAT_EQ(child->GetTime(), 2.0f);

    ChoreResource::Block block;
    block.mStartTime = 0.25f;
    block.mEndTime = 1.0f;
    res->mBlocks.PushBack(block);
    FrameAt(0.5f);
    EXPECT_FLOAT_EQ(child->GetContribution(), 0.5f);
    FrameAt(1.5f);
    EXPECT_EQ(child->GetContribution(), 0.0f);

    // A keyed "time" replaces the chore's time.
    auto* const time = res->FindControlValue<KeyframedValue<float>>(Symbol("time"));
    ASSERT_NE(time, nullptr);
    time->AddSample(0.0f, 2.0f, eTangentKnot);
    time->AddSample(1.0f, 0.0f, eTangentKnot);
    FrameAt(0.5f);
    EXPECT_FLOAT_EQ(child->GetTime(), 1.0f);
}

// A resource whose "time" has no keys plays from its own start at the start of the block that holds the
// chore's time (at the block's scale, round its length in a looping block) and is held outside its blocks:
// at 0 before the first, at the end of the last one that began.
TEST_F(ChorePlayback, UnkeyedTimeStartsAtItsBlock) {
    struct Block {
        float start;
        float end;
        bool looping;
        float scale;
    };
    struct Case {
        std::vector<Block> blocks;
        float choreTime;
        float resourceTime;
        bool held;
    };
    const Case cases[] = {
        {{}, 1.5f, 1.5f, false},
        {{}, 3.0f, 2.0f, false},
        {{{1.0f, 3.0f, false, 1.0f}}, 0.5f, 0.0f, true},
        {{{1.0f, 3.0f, false, 1.0f}}, 1.5f, 0.5f, false},
        {{{1.0f, 3.0f, false, 1.0f}}, 3.5f, 2.0f, true},
        {{{1.0f, 2.0f, false, 2.0f}}, 1.25f, 0.5f, false},
        {{{1.0f, 2.0f, false, 2.0f}}, 1.9f, 1.8f, false},
        {{{1.0f, 6.0f, true, 1.0f}}, 3.5f, 0.5f, false},
        {{{0.0f, 1.0f, false, 1.0f}, {2.0f, 3.0f, false, 1.0f}}, 1.5f, 1.0f, true},
        {{{0.0f, 1.0f, false, 1.0f}, {2.0f, 3.0f, false, 1.0f}}, 2.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        MakeChore({"hero"}, "missing.anm");
        mChore.mLength = 8.0f;
        for (const Block& b : c.blocks)
            mChore.GetResource(0)->mBlocks.PushBack(ChoreResource::Block{b.start, b.end, b.looping, b.scale});
        ChoreInst* const inst = Start();
        ASSERT_NE(inst, nullptr);
        mpController->Play();
        PlaybackController* const child = inst->FindAgentInstance(mpHero)->GetResourceController(0);
        ASSERT_NE(child, nullptr);
        FrameAt(c.choreTime);
        EXPECT_NEAR(child->GetTime(), c.resourceTime, 1e-5f) << c.choreTime;
        EXPECT_EQ(child->HasFlags(PlaybackController::eCtrl_Held), c.held) << c.choreTime;
        mpController->Kill();
        mChore.Clear();
    }
}

// A chore at the edge of the priority range with a resource priority pushing past it: the resource stays at
// the edge instead of wrapping round to the other end.
TEST_F(ChorePlayback, ResourcePriorityHoldsAtTheEdgesOfItsRange) {
    MakeChore({"hero"}, "missing.anm");
    ChoreResource* const res = mChore.GetResource(0);
    struct Case {
        int32_t chore;
        int32_t resource;
        int32_t played;
    };
    for (const Case& c : {Case{2147483647, 5, 2147483647}, Case{-2147483647 - 1, -5, -2147483647 - 1},
                          Case{2147483640, -40, 2147483600}}) {
        res->mPriority = c.resource;
        ChoreInst* const inst = Start(nullptr, c.chore);
        ASSERT_NE(inst, nullptr);
        PlaybackController* const child = inst->FindAgentInstance(mpHero)->GetResourceController(0);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetPriority(), c.played) << c.chore << " + " << c.resource;
        mpController->Play();
        FrameAt(0.5f);
        EXPECT_EQ(child->GetPriority(), c.played) << c.chore << " + " << c.resource;
        mpController->Kill();
    }
}

// A resource is timed as it starts, before any frame: outside its blocks it contributes nothing, and a
// keyed "time" places it.
TEST_F(ChorePlayback, ResourcesAreTimedAsTheyStart) {
    MakeChore({"hero"}, "missing.anm");
    ChoreResource* const res = mChore.GetResource(0);
    ChoreResource::Block block;
    block.mStartTime = 0.25f;
    block.mEndTime = 1.0f;
    res->mBlocks.PushBack(block);
    auto* const time = res->FindControlValue<KeyframedValue<float>>(Symbol("time"));
    ASSERT_NE(time, nullptr);
    time->AddSample(0.0f, 1.5f, eTangentKnot);
    ChoreInst* const inst = Start();
    ASSERT_NE(inst, nullptr);
    PlaybackController* const child = inst->FindAgentInstance(mpHero)->GetResourceController(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetContribution(), 0.0f);
    EXPECT_EQ(child->GetTime(), 1.5f);
}

TEST_F(ChorePlayback, PlayingBindsTheAgentAndEndingUnbindsEverything) {
    MakeChore({"hero", "cam"}, "nod.anm");
    ChoreInst* const inst = Start();
    ASSERT_NE(inst, nullptr);
    mpController->Play();
    FrameAt(1.0f);
    AnimationManager* const manager = AnimationManager::Get(*mpHero, false);
    ASSERT_NE(manager, nullptr);
    AnimationMixerBase* const alpha = manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetActiveEntries().GetCount() + alpha->GetInactiveEntries().GetCount(), 1);
    Mover* const mover = Mover::Get(*mpHero, false);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(mover->GetMixer(), nullptr);
    manager->UpdateProperties();
    float value = -1.0f;
    EXPECT_TRUE(mpHero->GetAgentProps().GetObject()->GetKeyValue(Symbol("Alpha"), value, true));
    EXPECT_FLOAT_EQ(value, 0.5f);

    // The camera row puts the camera on a layer named after the chore.
    ASSERT_NE(mpCam->GetNode()->GetObjData<Camera>(Symbol(), false), nullptr);
    EXPECT_EQ(LayersOfTheChore(), 1);

    mpController->Kill();
    EXPECT_EQ(mpController->GetObjData<ChoreInst>(Symbol(), false), nullptr);
    EXPECT_EQ(ChoreInst::GetCount(), 0);
    EXPECT_EQ(alpha->GetActiveEntries().GetCount() + alpha->GetInactiveEntries().GetCount(), 0);
    EXPECT_EQ(mover->GetMixer()->GetActiveEntries().GetCount() +
                  mover->GetMixer()->GetInactiveEntries().GetCount(),
              0);
    EXPECT_EQ(LayersOfTheChore(), 0);
    EXPECT_EQ(mpController->GetBoundEntryCount(), 0);
}

TEST_F(ChorePlayback, MoverSetsTheNodeOnlyWhenEnabled) {
    MakeChore({"hero"}, "nod.anm");
    Start();
    mpController->Play();
    FrameAt(1.0f);
    Mover* const mover = Mover::Get(*mpHero, false);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->GetAgent(), mpHero);
    EXPECT_FALSE(mover->GetFlags() & Mover::eMoverFlag_HasCamera);
    mover->SetEnabled(false);
    Mover::UpdateAll(0.1f);
    EXPECT_EQ(mpHero->GetNode()->GetLocalTransform().mTrans, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mpHero->GetNode()->GetLocalTransform().mRot.w, 1.0f);
    mover->SetEnabled(true);
    Mover::UpdateAll(0.1f);
    const Transform local = mpHero->GetNode()->GetLocalTransform();
    EXPECT_EQ(local.mTrans, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(local.mRot.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(local.mRot.w, 0.70710677f, 1e-6f);
}

// The greeting: the hero waves while the camera holds on it. The hero's bone turns while the chore plays;
// its end takes the wave's values out of the skeleton and the camera layer away.
TEST_F(ChorePlayback, GreetingMovesTheHerosSkeleton) {
    InstallNodeLookup<SkeletonInstance>();
    RegisterSkeletonPoseOperations();
    MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
    auto* const made = static_cast<Skeleton*>(type->New());
    *made = MakeChainSkeleton(3);
    Handle<Skeleton> skeleton(mCache.AddObject(String("hero.skl"), made, type));
    skeleton.GetObject()->PrepareRuntimeData();
    SkeletonInstance* const instance = SkeletonInstance::Create(mpHero, mpHero->GetNode(), skeleton);
    ASSERT_NE(instance, nullptr);

    MakeChore({"hero", "cam"}, "wave.anm");
    mChore.SetLength(0.0f);
    ChoreInst* const inst = Start();
    ASSERT_NE(inst, nullptr);
    mpController->Play();
    FrameAt(1.0f);
    AdvanceFrameCounter();
    instance->UpdatePose();
    const Quaternion turned = instance->GetBone(1)->GetLocalTransform().mRot;
    EXPECT_NEAR(turned.z, 0.70710677f, 1e-5f);
    EXPECT_NEAR(turned.w, 0.70710677f, 1e-5f);
    EXPECT_EQ(mpScene->GetCameraLayers().GetHead()->mLayerName, "greet.chore");

    mpController->Kill();
    // The wave's values left the skeleton (the bone keeps its last pose, as a bone nothing drives does).
    ASSERT_NE(instance->GetPoseMixer(), nullptr);
    EXPECT_EQ(instance->GetPoseMixer()->GetActiveEntries().GetCount() +
                  instance->GetPoseMixer()->GetInactiveEntries().GetCount(),
              0);
    EXPECT_NE(mpScene->GetCameraLayers().GetHead()->mLayerName, "greet.chore");
}

// An animation played by itself on the hero leaves its mover and property mixers when its controller
// finishes.
TEST_F(ChorePlayback, PlainAnimationLeavesTheMoverWhenItsControllerFinishes) {
    const Handle<Animation> nod(String("nod.anm"));
    ASSERT_NE(nod.GetObject(), nullptr);
    mpController = new PlaybackController;
    mpController->Play();
    AnimationManager* const manager = AnimationManager::Get(*mpHero, true);
    manager->mpAgent = mpHero;
    ASSERT_TRUE(manager->ApplyAnimation(mpController.get(), nod.GetObject()));
    Mover* const mover = Mover::Get(*mpHero, false);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(mover->GetMixer(), nullptr);
    EXPECT_EQ(mover->GetMixer()->GetActiveEntries().GetCount() +
                  mover->GetMixer()->GetInactiveEntries().GetCount(),
              1);
    EXPECT_EQ(mpController->GetBoundEntryCount(), 2);
    mpController->Kill();
    EXPECT_EQ(mover->GetMixer()->GetActiveEntries().GetCount() +
                  mover->GetMixer()->GetInactiveEntries().GetCount(),
              0);
    EXPECT_EQ(mpController->GetBoundEntryCount(), 0);
    EXPECT_EQ(manager->FindController(Symbol()), nullptr);
}

// A resource that gives an offset for the agent's own node places the node in the offset's frame; a
// resource flagged to leave the node alone binds nothing to it.
TEST_F(ChorePlayback, NodeOffsetOfTheResourceMovesTheNode) {
    struct Case {
        uint32_t resourceFlags;
        bool bound;
        Vector3 position;
    };
    const Case cases[] = {{0, true, Vector3(1.0f, 2.0f, 8.0f)}, {0x1, false, Vector3(0.0f, 0.0f, 0.0f)}};
    for (const Case& c : cases) {
        MakeChore({"hero"}, "nod.anm");
        ChoreResource* const res = mChore.GetResource(0);
        res->mFlags = c.resourceFlags;
        auto* const offset = new SingleValue<Transform>;
        offset->mName = Symbol("offset");
        offset->SetFlagsTopByte(eValueKind_AbsoluteNode);
        offset->mFlags |= eValueAdditive;
        offset->mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 5.0f));
        res->mControlAnimation.AddValue(offset);
        ChoreInst* const inst = Start();
        mpController->Play();
        FrameAt(1.0f);
        EXPECT_EQ(inst->FindAgentInstance(mpHero)->DrivesAbsoluteNode(), c.bound);
        mpHero->GetNode()->SetLocalPosition(Vector3());
        Mover::UpdateAll(0.1f);
        EXPECT_EQ(mpHero->GetNode()->GetLocalTransform().mTrans, c.position);
        mpController->Kill();
        mChore.Clear();
    }
}

int gNavResets = 0;
std::vector<std::string> gSuppressed;

// Flag 0x1 resets the navigation cameras through their hook; the render delay rises to the chore's
// (a fraction asks for a whole frame) and never falls.
TEST_F(ChorePlayback, StartingResetsNavCamerasAndRaisesTheRenderDelay) {
    const ChorePlaybackHooks saved = gChorePlaybackHooks;
    gChorePlaybackHooks.ResetNavCameras = [] { ++gNavResets; };
    gNavResets = 0;
    struct Case {
        uint32_t flags;
        float renderDelay;
        int delayBefore;
        int resets;
        int delayAfter;
        int errors;
    };
    const Case cases[] = {{Chore::eResetNavCameras, 2.5f, 0, 1, 3, 0},
                          {0, 2.0f, 0, 0, 2, 0},
                          {Chore::eResetNavCameras, 1.0f, 5, 1, 5, 0},
                          // No frame count: a damaged file's delay is passed over with one line.
                          {0, std::numeric_limits<float>::quiet_NaN(), 1, 0, 1, 1},
                          {0, 1e30f, 1, 0, 1, 1},
                          {0, -std::numeric_limits<float>::infinity(), 1, 0, 1, 1}};
    for (const Case& c : cases) {
        gNavResets = 0;
        GameEngine::SetRenderDelay(c.delayBefore);
        mChore.mFlags = c.flags;
        mChore.mRenderDelay = c.renderDelay;
        MakeChore({"hero"});
        const ConsoleErrorCount console;
        ASSERT_NE(Start(), nullptr);
        EXPECT_EQ(console.Errors(), c.errors) << c.renderDelay;
        EXPECT_EQ(gNavResets, c.resets);
        EXPECT_EQ(GameEngine::GetRenderDelay(), c.delayAfter);
        mpController->Kill();
        mChore.Clear();
    }
    GameEngine::SetRenderDelay(0);
    gChorePlaybackHooks = saved;
}

// A row attached to another agent hangs under it while the chore plays and leaves it at the end, unless
// it is meant to stay.
TEST_F(ChorePlayback, AttachmentLastsWhilePlaying) {
    for (const bool stay : {false, true}) {
        MakeChoreHangingOnHero("guard", stay);
        Start();
        EXPECT_EQ(mpGuard->GetNode()->GetParent(), mpHero->GetNode());
        EXPECT_EQ(mpGuard->GetNode()->GetLocalTransform().mTrans, Vector3(0.0f, 1.0f, 0.0f));
        mpController->Kill();
        EXPECT_EQ(mpGuard->GetNode()->GetParent() == mpHero->GetNode(), stay);
        mpGuard->GetNode()->Detach(true);
        mChore.Clear();
    }
}

// The chore's end undoes only its own attachment: a row's agent attached elsewhere while the chore played
// (a script hanging it on another agent) stays where it was put.
TEST_F(ChorePlayback, AttachmentMadeElsewhereStays) {
    StartGuardOnHero();
    ASSERT_EQ(mpGuard->GetNode()->GetParent(), mpHero->GetNode());
    ASSERT_TRUE(mpGuard->GetNode()->AttachTo(mpCam->GetNode(), false));
    mpController->Kill();
    EXPECT_EQ(mpGuard->GetNode()->GetParent(), mpCam->GetNode());
    mpGuard->GetNode()->Detach(true);
}

// Two chores that hang the guard on the hero (one taking over from the other): the first to end, either
// one, leaves the guard on the hero while the other still plays; the last to end takes it off.
TEST_F(ChorePlayback, AttachmentAnotherChoreStillHoldsStays) {
    for (const bool olderEndsFirst : {true, false}) {
        StartGuardOnHero();
        const Ptr<PlaybackController> older = mpController;
        Start();
        const Ptr<PlaybackController> newer = mpController;
        ASSERT_EQ(mpGuard->GetNode()->GetParent(), mpHero->GetNode());
        (olderEndsFirst ? older : newer)->Kill();
        EXPECT_EQ(mpGuard->GetNode()->GetParent(), mpHero->GetNode()) << olderEndsFirst;
        (olderEndsFirst ? newer : older)->Kill();
        EXPECT_EQ(mpGuard->GetNode()->GetParent(), nullptr) << olderEndsFirst;
        mChore.Clear();
    }
}

// The agent a row hangs on deleted while the chore plays lets the row's agent go (it stays where it was in
// the world). A node made later in the freed node's place (the pool hands it out again) is another node:
// the row's agent that a script hangs on it stays there when the chore ends.
TEST_F(ChorePlayback, AttachmentToADeletedAgentLeavesTheNodeInItsPlaceAlone) {
    StartGuardOnHero();
    const Node* const freed = mpHero->GetNode();
    ASSERT_EQ(mpGuard->GetNode()->GetParent(), freed);
    mpScene->DeleteAgent(Symbol("hero"));
    mpHero = nullptr;
    EXPECT_EQ(mpGuard->GetNode()->GetParent(), nullptr);
    Agent* inPlace = nullptr;
    for (int i = 0; i < 8 && !inPlace; ++i) {
        Agent* const made = mpScene->CreateAgent(String("stand_in") + String(std::to_string(i).c_str()),
                                                 MakeSet("stand_in.prop"), Vector3(), Quaternion(), false);
        ASSERT_NE(made, nullptr);
        if (made->GetNode() == freed)
            inPlace = made;
    }
    ASSERT_NE(inPlace, nullptr) << "no node took the freed node's place";
    ASSERT_TRUE(mpGuard->GetNode()->AttachTo(inPlace->GetNode(), false));
    mpController->Kill();
    EXPECT_EQ(mpGuard->GetNode()->GetParent(), inPlace->GetNode());
    mpGuard->GetNode()->Detach(true);
}

// A chore driving the agent's own node keeps its walk animator off while its controller is active; the
// mover notes the camera and the walk animator's parts.
TEST_F(ChorePlayback, AbsoluteNodeSuppressesWalkingAndMoverFlags) {
    const ChorePlaybackHooks saved = gChorePlaybackHooks;
    const auto savedWalk = gMoverWalkAnimatorPresent;
    gSuppressed.clear();
    gChorePlaybackHooks.SuppressWalkThisFrame = [](Agent& agent) {
        gSuppressed.push_back(agent.GetName().c_str());
    };
    gMoverWalkAnimatorPresent = [](Agent& agent) { return agent.GetName() == "guard"; };
    MakeChore({"hero", "guard"}, "nod.anm");
    ChoreInst* const inst = Start();
    EXPECT_TRUE(inst->FindAgentInstance(mpHero)->DrivesAbsoluteNode());
    ChoreInst::UpdateAll(); // not playing yet
    EXPECT_TRUE(gSuppressed.empty());
    mpController->Play();
    FrameAt(0.5f);
    EXPECT_EQ(gSuppressed, (std::vector<std::string>{"hero", "guard"}));
    EXPECT_EQ(Mover::Get(*mpGuard, false)->GetFlags(), Mover::eMoverFlag_WalkAnimatorPresent);
    EXPECT_EQ(Mover::Get(*mpHero, false)->GetFlags(), 0u);
    EXPECT_EQ(Mover::Get(*mpCam, true)->GetFlags(), Mover::eMoverFlag_HasCamera);
    gMoverWalkAnimatorPresent = savedWalk;
    gChorePlaybackHooks = saved;
}

// Deleting the controller's chore instance unbinds its values as finishing does; the controller goes on.
TEST_F(ChorePlayback, DeletingTheObjectDataUnbinds) {
    MakeChore({"hero"}, "nod.anm");
    Start();
    mpController->Play();
    AnimationMixerBase* const alpha =
        AnimationManager::Get(*mpHero, false)->GetPropertyMixer(Symbol("Alpha"), nullptr, false);
    ASSERT_NE(alpha, nullptr);
    mpController->DeleteObjData<ChoreInst>(Symbol());
    EXPECT_EQ(ChoreInst::GetCount(), 0);
    EXPECT_EQ(alpha->GetActiveEntries().GetCount() + alpha->GetInactiveEntries().GetCount(), 0);
    EXPECT_TRUE(mpController->IsActive());
    mpController->DeleteObjData<ChoreInst>(Symbol()); // none left: nothing happens
}

// The controller whose chore the camera-change hook below drops, as a script dropping a nav camera's
// animation does.
PlaybackController* gDroppedOnCameraChange = nullptr;
void DropChoreOnCameraChange(Scene&) {
    if (PlaybackController* const controller = std::exchange(gDroppedOnCameraChange, nullptr))
        controller->DeleteObjData<ChoreInst>(Symbol());
}

// A chore dropped by the camera change its own camera layer makes stops starting there: no later row
// plays, and the layer goes with the chore.
TEST_F(ChorePlayback, ChoreDroppedByItsCameraChangeLeavesNoLayer) {
    // The scene shows another camera, which the chore's layer replaces.
    Agent* const shown = mpScene->CreateAgent(String("cam2"), MakeSet("cam2.prop", {"module_camera.prop"}),
                                              Vector3(), Quaternion(), false);
    ASSERT_NE(shown, nullptr);
    Camera* const before = shown->GetNode()->GetObjData<Camera>(Symbol(), false);
    mpScene->PushCamera(before);
    ASSERT_EQ(mpScene->GetActiveCamera(), before);
    MakeChore({"cam", "hero"}, "nod.anm");
    mpController = new PlaybackController;
    gDroppedOnCameraChange = mpController.get();
    gSceneHooks.mCameraChanged.Add(&DropChoreOnCameraChange);
    ChoreInst* const inst = mChore.CreateInstance(7, nullptr, mpController.get());
    gSceneHooks.mCameraChanged.Remove(&DropChoreOnCameraChange);
    EXPECT_EQ(gDroppedOnCameraChange, nullptr);
    EXPECT_EQ(inst, nullptr);
    EXPECT_EQ(mpController->GetObjData<ChoreInst>(Symbol(), false), nullptr);
    EXPECT_EQ(ChoreInst::GetCount(), 0);
    EXPECT_EQ(LayersOfTheChore(), 0);
    EXPECT_EQ(mpScene->GetActiveCamera(), before);
    EXPECT_EQ(AnimationManager::Get(*mpHero, false), nullptr);
}

// The controller the camera-change hook below kills, as a script ending the chore there does.
PlaybackController* gKilledOnCameraChange = nullptr;
void KillChoreOnCameraChange(Scene&) {
    if (PlaybackController* const controller = std::exchange(gKilledOnCameraChange, nullptr))
        controller->Kill();
}

// A chore ended by the camera change its own camera row makes hangs that row's agent on nothing: ended
// before its attachment was made, it leaves the agent where it stood, though the row asks to leave it
// attached at the end.
TEST_F(ChorePlayback, ChoreEndedByItsCameraChangeAttachesNothing) {
    MakeChoreHangingOnHero("cam", true);
    mpHero->GetNode()->SetWorldPosition(Vector3(5.0f, 0.0f, 0.0f));
    mpController = new PlaybackController;
    gKilledOnCameraChange = mpController.get();
    gSceneHooks.mCameraChanged.Add(&KillChoreOnCameraChange);
    mChore.CreateInstance(7, nullptr, mpController.get());
    gSceneHooks.mCameraChanged.Remove(&KillChoreOnCameraChange);
    ASSERT_EQ(gKilledOnCameraChange, nullptr) << "the camera change ran";
    EXPECT_TRUE(mpController->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(mpCam->GetNode()->GetParent(), nullptr);
    EXPECT_EQ(mpCam->GetNode()->GetGlobalTransform().mTrans, Vector3(0.0f, 0.0f, 0.0f));
}

// What the camera-change hook below does as a chore's end pops the layer its camera row pushed: kill the
// chore's controller again (a script ending the chore it hears of), or delete the camera agent.
struct EndingCameraChange {
    PlaybackController* mpKill = nullptr;
    Scene* mpScene = nullptr;
    const char* mDeleteAgent = nullptr;
    int mRuns = 0;
};
EndingCameraChange gEndingCameraChange;
void ActOnEndingCameraChange(Scene&) {
    EndingCameraChange& act = gEndingCameraChange;
    ++act.mRuns;
    if (PlaybackController* const controller = std::exchange(act.mpKill, nullptr))
        controller->Kill();
    if (const char* const name = std::exchange(act.mDeleteAgent, nullptr))
        act.mpScene->DeleteAgent(Symbol(name));
}

// A chore whose camera row hangs the camera on the hero ends; popping its layer changes the camera, and
// that change kills the same controller again or deletes the camera agent. The chore ends once, with the
// layer gone, and the end touches nothing freed.
TEST_F(ChorePlayback, ACameraChangeAsTheChoreEndsKillsItAgainOrDeletesTheCamera) {
    Agent* const shown = mpScene->CreateAgent(String("cam2"), MakeSet("cam2.prop", {"module_camera.prop"}),
                                              Vector3(), Quaternion(), false);
    ASSERT_NE(shown, nullptr);
    Camera* const before = shown->GetNode()->GetObjData<Camera>(Symbol(), false);
    mpScene->PushCamera(before);
    MakeChoreHangingOnHero("cam");
    mChore.AddAgent(String("hero"));
    struct Case {
        bool killAgain;
        bool deleteCamera;
    };
    const Case cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        if (!Agent::FindAgent(Symbol("cam")))
            mpCam = mpScene->CreateAgent(String("cam"), MakeSet("cam.prop", {"module_camera.prop"}),
                                         Vector3(), Quaternion(), false);
        ASSERT_NE(Start(), nullptr);
        mpController->Play();
        ASSERT_EQ(LayersOfTheChore(), 1);
        ASSERT_EQ(mpCam->GetNode()->GetParent(), mpHero->GetNode());
        gEndingCameraChange = {c.killAgain ? mpController.get() : nullptr, mpScene,
                               c.deleteCamera ? "cam" : nullptr, 0};
        gSceneHooks.mCameraChanged.Add(&ActOnEndingCameraChange);
        mpController->Kill();
        gSceneHooks.mCameraChanged.Remove(&ActOnEndingCameraChange);
        EXPECT_GE(gEndingCameraChange.mRuns, 1) << c.killAgain << c.deleteCamera;
        EXPECT_EQ(ChoreInst::GetCount(), 0) << c.killAgain << c.deleteCamera;
        EXPECT_EQ(LayersOfTheChore(), 0) << c.killAgain << c.deleteCamera;
        EXPECT_EQ(mpScene->GetActiveCamera(), before) << c.killAgain << c.deleteCamera;
        EXPECT_EQ(Agent::FindAgent(Symbol("cam")) == nullptr, c.deleteCamera)
            << c.killAgain << c.deleteCamera;
        if (!c.deleteCamera) {
            EXPECT_EQ(mpCam->GetNode()->GetParent(), nullptr) << c.killAgain;
        }
        mpController = nullptr;
        PlaybackController::FlushPending();
    }
}

// A chore plays to its end with nobody holding its controller; one that nobody holds and that never
// played goes in the next frame step with everything it bound.
TEST_F(ChorePlayback, UnheldChoreLastsOnlyWhilePlaying) {
    MakeChore({"hero", "cam"}, "nod.anm");
    const int32_t before = PlaybackController::GetCount();
    for (const bool played : {true, false}) {
        ASSERT_NE(Start(), nullptr);
        if (played)
            mpController->Play();
        EXPECT_EQ(LayersOfTheChore(), 1);
        mpController = nullptr;
        PlaybackController::FlushPending();
        EXPECT_EQ(ChoreInst::GetCount(), played ? 1 : 0) << played;
        EXPECT_EQ(LayersOfTheChore(), played ? 1 : 0) << played;
        if (played)
            for (int frame = 0; frame < 100 && ChoreInst::GetCount() > 0; ++frame)
                PlaybackController::UpdateAll(0.1f, 0.1f);
        EXPECT_EQ(ChoreInst::GetCount(), 0) << played;
        EXPECT_EQ(LayersOfTheChore(), 0) << played;
        EXPECT_EQ(PlaybackController::GetCount(), before) << played;
    }
}

// A chore the cache loaded stays loaded while it plays: the controller locks its record, also when the
// file's stored name is not the file's own.
TEST_F(ChorePlayback, LoadedChoreIsLockedWhilePlaying) {
    MakeChore({"hero"}, "nod.anm");
    mChore.mName = "renamed.chore";
    WriteFile(GameFolder::ePack, "greet.chore", ResourceBytes(&mChore, GetMetaClassDescription<Chore>()));
    const Handle<Chore> loaded(String("greet.chore"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    mpController = new PlaybackController;
    ASSERT_NE(loaded.GetObject()->CreateInstance(0, nullptr, mpController.get()), nullptr);
    EXPECT_EQ(mpController->GetResourceLockCount(), 1);
}

// The lock goes with the chore instance: a controller that outlives the chores it played (a navigation
// camera's, whose chore is replaced) holds none of them, however many it played.
TEST_F(ChorePlayback, LockGoesWithTheInstance) {
    MakeChore({"hero"}, "nod.anm");
    WriteFile(GameFolder::ePack, "greet.chore", ResourceBytes(&mChore, GetMetaClassDescription<Chore>()));
    const Handle<Chore> loaded(String("greet.chore"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    HandleObjectInfo* const record = loaded.GetHandleObjectInfo();
    const int32_t before = record->mLockCount;
    mpController = new PlaybackController;
    for (int play = 0; play < 3; ++play) {
        ASSERT_NE(loaded.GetObject()->CreateInstance(0, nullptr, mpController.get()), nullptr);
        EXPECT_EQ(record->mLockCount, before + 1) << play;
        mpController->DeleteObjData<ChoreInst>(Symbol());
        EXPECT_EQ(record->mLockCount, before) << play;
        EXPECT_EQ(mpController->GetResourceLockCount(), 0) << play;
    }
}

// A chore read again from its file while it plays (a script's Revert) plays on with the rows and
// resources it started with: their timing still reads the first reading's control values.
TEST_F(ChorePlayback, ChoreReadAgainWhilePlayingPlaysOn) {
    MakeChore({"hero"}, "missing.anm");
    auto* const contribution =
        mChore.GetResource(0)->FindControlValue<KeyframedValue<float>>(Symbol("contribution"));
    ASSERT_NE(contribution, nullptr);
    contribution->AddSample(0.0f, 0.0f, eTangentKnot);
    contribution->AddSample(1.0f, 1.0f, eTangentKnot);
    WriteFile(GameFolder::ePack, "greet.chore", ResourceBytes(&mChore, GetMetaClassDescription<Chore>()));
    const Handle<Chore> loaded(String("greet.chore"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    mpController = new PlaybackController;
    ChoreInst* const inst = loaded.GetObject()->CreateInstance(0, nullptr, mpController.get());
    ASSERT_NE(inst, nullptr);
    mpController->Play();
    PlaybackController* const child = inst->FindAgentInstance(mpHero)->GetResourceController(0);
    ASSERT_NE(child, nullptr);
    // The second reading has the resource without keys: what plays keeps the first.
    contribution->mSamples.Clear();
    WriteFile(GameFolder::ePack, "greet.chore", ResourceBytes(&mChore, GetMetaClassDescription<Chore>()));
    ASSERT_TRUE(loaded.Reload());
    ASSERT_NE(loaded.GetObject(), nullptr);
    FrameAt(0.25f);
    EXPECT_FLOAT_EQ(child->GetContribution(), 0.25f);
    EXPECT_FLOAT_EQ(child->GetTime(), 0.25f);
    mpController->Kill();
    EXPECT_EQ(ChoreInst::GetCount(), 0);
}

} // namespace
} // namespace cvtest
