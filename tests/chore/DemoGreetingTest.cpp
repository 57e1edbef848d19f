// The demo's greeting chore as the demo built it (greet.chore, wave.anm, hero.skl and footstep.wav), played
// frame by frame on a hero and a camera with the sound system on the headless device: the hero's head
// nods, the camera holds on him on a layer named after the chore, the footstep is heard, and the chore's
// end, or its kill, unbinds every value and deletes its instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "audio/AudioMixer.h"
#include "audio/Sound.h"
#include "audio/SoundData.h"
#include "audio/SoundSystem.h"
#include "chore/Chore.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/InstallChoreSeams.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "platform/audio/AudioDevice.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/CameraLayer.h"
#include "scene/NodeLookup.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/chore/ChoreTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPaths.h"

namespace cvtest {
namespace {

// The engine's frame at 60 frames a second.
constexpr float kFrameSeconds = 1.0f / 60.0f;
// More than the greeting's two seconds of such frames.
constexpr int kMaxFrames = 200;
// The mix of one such frame at the mix rate.
constexpr uint32_t kMixFramesPerFrame = kTestRate / 60;

class DemoGreeting : public SceneTest {
protected:
    DemoGreeting() {
        RecordMainThread();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        RegisterSkeletonPoseOperations();
        InstallNodeLookup<SkeletonInstance>();
        InstallChoreSeams();
        GetMetaClassDescription<SoundData>();
        Chore::SetAgentRemap({});
        const std::filesystem::path made(TestPath(CV_DEMO_MADE));
        for (const char* name : {"greet.chore", "wave.anm", "hero.skl"})
            CopyFileIn(GameFolder::ePack, (made / name).string(), name);
        CopyFileIn(
            GameFolder::ePack,
            (std::filesystem::path(TestPath(CV_DEMO_FOLDER)) / "Pack" / "default" / "footstep.wav").string(),
            "footstep.wav");
        {
            const ScopedEnvironment device("CV_AUDIO", "null");
            mbAudio = SoundSystem::Initialize();
        }

        MakeSet("module_scene.prop");
        MakeSet("module_camera.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("demo.scene");
        mpScene->AddAgent(String("demo.scene"), MakeSet("demo_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
        Handle<PropertySet> heroSet = MakeSet("hero.prop");
        heroSet.GetObject()->SetKeyValue(Symbol("Walk Speed"), 1.0f);
        mpHero = mpScene->CreateAgent(String("hero"), heroSet, Vector3(), Quaternion(), false);
        mpCam = mpScene->CreateAgent(String("cam"), MakeSet("cam.prop", {"module_camera.prop"}),
                                     Vector3(0.0f, 1.6f, -4.0f), Quaternion(), false);
        mpSkeleton =
            SkeletonInstance::Create(mpHero, mpHero->GetNode(), Handle<Skeleton>(String("hero.skl")));
    }
    ~DemoGreeting() override {
        mpController = nullptr;
        PlaybackController::KillAll();
        PlaybackController::FlushPending();
        SoundSystem::Shutdown();
        platform::SetAudioDeviceFactory(nullptr);
    }

    // The chore started as the script function starts one: a new controller at the default priority,
    // played.
    ChoreInst* Play() {
        mhChore = Handle<Chore>(String("greet.chore"));
        Chore* const chore = mhChore.GetObject();
        if (!chore)
            return nullptr;
        mpController = new PlaybackController;
        ChoreInst* const inst = chore->CreateInstance(100, nullptr, mpController.get());
        mpController->Play();
        return inst;
    }
    // Plays the greeting until it holds at its end.
    bool PlayToItsHeldEnd() {
        if (!Play())
            return false;
        for (int frame = 0; frame < kMaxFrames && !mpController->HasFlags(PlaybackController::eCtrl_Finished);
             ++frame)
            Frame();
        return mpController->HasFlags(PlaybackController::eCtrl_Held);
    }
    // One engine frame, in the frame step's order: controllers, audio, chores, then the agents' poses.
    void Frame() {
        PlaybackController::UpdateAll(kFrameSeconds, kFrameSeconds);
        SoundSystem::Update();
        mLastPeak = 0.0f;
        for (const float sample : Render(kMixFramesPerFrame))
            mLastPeak = std::max(mLastPeak, std::fabs(sample));
        ChoreInst::UpdateAll();
        AdvanceFrameCounter();
        if (mpSkeleton)
            mpSkeleton->UpdatePose();
    }
    float HeadTurn() const { return mpSkeleton->GetBone(1)->GetLocalTransform().mRot.x; }
    int LayersOfTheChore() const { return CountCameraLayers(*mpScene, "greet.chore"); }
    int BoundOnTheHero() const {
        int n = 0;
        if (AnimationMixerBase* const pose = mpSkeleton->GetPoseMixer())
            n += pose->GetActiveEntries().GetCount() + pose->GetInactiveEntries().GetCount();
        if (AnimationManager* const manager = AnimationManager::Get(*mpHero, false))
            if (AnimationMixerBase* const speed =
                    manager->GetPropertyMixer(Symbol("Walk Speed"), nullptr, false))
                n += speed->GetActiveEntries().GetCount() + speed->GetInactiveEntries().GetCount();
        return n;
    }

    bool mbAudio = false;
    float mLastPeak = 0.0f;
    Scene* mpScene = nullptr;
    Agent* mpHero = nullptr;
    Agent* mpCam = nullptr;
    SkeletonInstance* mpSkeleton = nullptr;
    Handle<Chore> mhChore;
    Ptr<PlaybackController> mpController;
};

// The footstep's block spans the footstep, which is heard while the head nods; the camera holds on the
// hero through the chore's layer.
TEST_F(DemoGreeting, HeadNodsCameraHoldsAndTheFootstepIsHeard) {
    ASSERT_TRUE(mbAudio);
    ASSERT_NE(mpSkeleton, nullptr);
    Camera* const camera = mpCam->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(mpScene->GetActiveCamera(), camera);
    ChoreInst* const inst = Play();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(mpController->GetName(), Symbol("greet.chore"));
    EXPECT_EQ(mpController->GetLength(), 2.0f);
    ChoreAgentInst* const hero = inst->FindAgentInstance(mpHero);
    ASSERT_NE(hero, nullptr);
    PlaybackController* const footstep = hero->GetResourceController(1);
    ASSERT_NE(footstep, nullptr);
    EXPECT_NE(footstep->GetObjData<Sound>(Symbol(), false), nullptr);
    EXPECT_EQ(LayersOfTheChore(), 1);
    EXPECT_EQ(mpScene->GetActiveCamera(), camera);
    EXPECT_EQ(BoundOnTheHero(), 2);

    float mostTurn = 0.0f;
    float loudestInBlock = 0.0f;
    float loudestAfter = 0.0f;
    for (int frame = 0; frame < kMaxFrames && !mpController->HasFlags(PlaybackController::eCtrl_Finished);
         ++frame) {
        // The mix pulled in this frame was set up at the time the chore had before it.
        const float heardAt = mpController->GetTime();
        Frame();
        mostTurn = std::max(mostTurn, HeadTurn());
        float& loudest = heardAt < 0.5f ? loudestInBlock : loudestAfter;
        loudest = std::max(loudest, mLastPeak);
    }
    // wave.anm nods the head by 30 degrees about x at 1 s (sin 15 degrees), and back by its end.
    EXPECT_NEAR(mostTurn, 0.25881904f, 1e-3f);
    EXPECT_NEAR(HeadTurn(), 0.0f, 1e-3f);
    EXPECT_GT(loudestInBlock, 0.1f);
    EXPECT_EQ(loudestAfter, 0.0f);
    EXPECT_EQ(LayersOfTheChore(), 1);
}

// The greeting pauses at its end: the held chore keeps what it bound (the hero's last pose, the camera's
// layer) also when its holder lets it go, until it is killed; then everything goes, and the frame step
// deletes every controller.
TEST_F(DemoGreeting, HeldAtItsEndUntilKilled) {
    ASSERT_NE(mpSkeleton, nullptr);
    ASSERT_TRUE(PlayToItsHeldEnd());
    PlaybackController* const held = mpController.get();
    mpController = nullptr;
    Frame();
    Frame();
    EXPECT_EQ(ChoreInst::GetCount(), 1);
    EXPECT_EQ(BoundOnTheHero(), 2);
    EXPECT_EQ(LayersOfTheChore(), 1);
    held->Kill();
    EXPECT_EQ(ChoreInst::GetCount(), 0);
    EXPECT_EQ(BoundOnTheHero(), 0);
    EXPECT_EQ(LayersOfTheChore(), 0);
    Frame();
    EXPECT_EQ(Sound::GetCount(), 0);
    EXPECT_EQ(PlaybackController::GetCount(), 0);
}

// A chore held at its end keeps its pose but not its sound's channel: the footstep has played out, so
// every greeting a game plays and lets go of gives its channel back (256 such plays once took every
// channel). Played again from its start, the held chore's footstep is heard again, and once more gives its
// channel back when it ends.
TEST_F(DemoGreeting, HeldEndsGiveBackTheirSoundChannels) {
    ASSERT_TRUE(mbAudio);
    for (int play = 0; play < 3; ++play) {
        ASSERT_TRUE(PlayToItsHeldEnd()) << play;
        Frame();
        EXPECT_EQ(AudioMixer::GetOpenChannels(nullptr, 0), 0) << play;
        if (play < 2)
            mpController = nullptr;
    }
    EXPECT_EQ(ChoreInst::GetCount(), 3);
    EXPECT_EQ(Sound::GetCount(), 3);

    mpController->SetTime(0.0f);
    mpController->Play();
    float loudest = 0.0f;
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
        loudest = std::max(loudest, mLastPeak);
    }
    EXPECT_GT(loudest, 0.1f);
    // A third of a second in, the footstep of 0.18 s has ended again and given its channel back.
    EXPECT_EQ(AudioMixer::GetOpenChannels(nullptr, 0), 0);
}

// A held end has nothing left to hold once every agent the chore plays on is gone: the chore finishes,
// and the frame step deletes every controller that nobody else holds.
TEST_F(DemoGreeting, HeldEndGoesWithItsAgents) {
    ASSERT_TRUE(PlayToItsHeldEnd());
    mpController = nullptr;
    Frame();
    EXPECT_EQ(ChoreInst::GetCount(), 1);
    mpScene->DeleteAgent(Symbol("hero"));
    mpHero = nullptr;
    mpSkeleton = nullptr;
    Frame();
    EXPECT_EQ(ChoreInst::GetCount(), 1) << "the camera is still held on";
    mpScene->DeleteAgent(Symbol("cam"));
    mpCam = nullptr;
    Frame();
    EXPECT_EQ(ChoreInst::GetCount(), 0);
    EXPECT_EQ(LayersOfTheChore(), 0);
    Frame();
    EXPECT_EQ(Sound::GetCount(), 0);
    EXPECT_EQ(PlaybackController::GetCount(), 0);
}

// The greeting's look-at turns the hero's head toward the active camera (the chore's own camera row makes
// it active): the camera 45 degrees to the hero's left is followed to the limit of 30 degrees, while the
// wave nods the head below the turn.
TEST_F(DemoGreeting, HeadTurnsTowardTheCamera) {
    ASSERT_NE(mpSkeleton, nullptr);
    mpCam->GetNode()->SetLocalPosition(Vector3(-4.0f, 1.2f, 4.0f));
    ASSERT_NE(Play(), nullptr);
    Frame();
    Camera* const camera = mpCam->GetNode()->GetObjData<Camera>(Symbol(), false);
    ASSERT_EQ(mpScene->GetActiveCamera(), camera);
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    const Vector3 facing =
        mpSkeleton->FindNode(Symbol("head"))->GetGlobalTransform().mRot.Rotate(Vector3(0, 0, 1));
    EXPECT_NEAR(std::atan2(facing.x, facing.z), -30.0f * 0.017453292f, 1e-3f);
    EXPECT_GT(HeadTurn(), 0.0f) << "the wave still nods the head";
    EXPECT_EQ(BoundOnTheHero(), 2) << "the look-at drives a node of its own";
}

// Without its end pause the greeting finishes at its end by itself, and everything it bound goes.
TEST_F(DemoGreeting, FinishingUnbindsEverything) {
    ASSERT_NE(mpSkeleton, nullptr);
    ASSERT_NE(Play(), nullptr);
    mhChore.GetObject()->mFlags &= ~Chore::eEndPause;
    mpController->ClearFlags(PlaybackController::eCtrl_PauseAtEnd);
    for (int frame = 0; frame < kMaxFrames && ChoreInst::GetCount() > 0; ++frame)
        Frame();
    EXPECT_TRUE(mpController->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(ChoreInst::GetCount(), 0);
    EXPECT_EQ(mpController->GetObjData<ChoreInst>(Symbol(), false), nullptr);
    EXPECT_EQ(BoundOnTheHero(), 0);
    EXPECT_EQ(LayersOfTheChore(), 0);
    EXPECT_EQ(Sound::GetCount(), 0);
}

// A sound placed one second into a chore (its block from 1 s to 1.5 s) is heard in its block, from its own
// start, and not before: as an effect (which follows the resource's contribution) and as a voice (which
// plays at full volume whatever its contribution).
TEST_F(DemoGreeting, SoundPlacedLaterIsHeardInItsBlockOnly) {
    ASSERT_TRUE(mbAudio);
    for (const bool voice : {false, true}) {
        Chore chore;
        chore.mName = "step.chore";
        chore.mLength = 2.0f;
        ChoreResource* const step = chore.GetResource(chore.AddResource(String("footstep.wav")));
        step->mResLength = 0.5f;
        ChoreResource::Block block;
        block.mStartTime = 1.0f;
        block.mEndTime = 1.5f;
        step->mBlocks.PushBack(block);
        chore.GetAgent(chore.AddAgent(String("hero")))->AddResource(0);
        mpController = new PlaybackController;
        ChoreInst* const inst = chore.CreateInstance(100, nullptr, mpController.get());
        ASSERT_NE(inst, nullptr);
        PlaybackController* const played = inst->FindAgentInstance(mpHero)->GetResourceController(0);
        ASSERT_NE(played, nullptr);
        // A line's voice plays so.
        if (voice)
            played->SetFlags(PlaybackController::eCtrl_Voice);
        mpController->Play();
        float loudestBefore = 0.0f;
        float loudestInBlock = 0.0f;
        float stepTimeAtBlock = -1.0f;
        for (int frame = 0; frame < kMaxFrames && !mpController->HasFlags(PlaybackController::eCtrl_Finished);
             ++frame) {
            const float heardAt = mpController->GetTime();
            if (heardAt >= 1.1f && stepTimeAtBlock < 0.0f)
                stepTimeAtBlock = played->GetTime();
            Frame();
            if (heardAt < 1.0f)
                loudestBefore = std::max(loudestBefore, mLastPeak);
            else if (heardAt < 1.5f)
                loudestInBlock = std::max(loudestInBlock, mLastPeak);
        }
        EXPECT_EQ(loudestBefore, 0.0f) << voice;
        EXPECT_GT(loudestInBlock, 0.1f) << voice;
        // A tenth of a second into the block, a tenth of a second into the sound.
        EXPECT_NEAR(stepTimeAtBlock, 0.1f, 0.02f) << voice;
        mpController->Kill();
        mpController = nullptr;
        PlaybackController::FlushPending();
    }
}

} // namespace
} // namespace cvtest
