// What the tests of procedural objects played by chores share: an open scene with a hero (his skeleton
// of upright bones) and a camera agent, the chore seams installed, a chore played at one second, and the
// chore file written and read in memory.
#pragma once

#include <memory>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/InstallChoreSeams.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "scene/AgentModules.h"
#include "scene/NodeLookup.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {

// Builds a scene in which a test plays a chore on a hero with a skeleton. The constructor
// registers types and operations first, then makes the property sets, the scene, both agents and
// the skeleton instance, since each step uses the ones before. A test fills mChore, calls Play and
// then PoseFrame to see the bones move. The two byte helpers are static and use only their
// arguments.
class ProceduralChoreTest : public SceneTest {
protected:
    // The hero's bones stacked one unit apart, every one facing +Z.
    explicit ProceduralChoreTest(const std::vector<const char*>& bones) {
        RecordMainThread();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        RegisterSkeletonPoseOperations();
        InstallNodeLookup<SkeletonInstance>();
        // Saved before the seams go in, so the destructor can put the global routes back as they
        // were before this fixture.
        mSavedRoutes = gAnimatedValueRoutes;
        InstallChoreSeams();
        Chore::SetAgentRemap({});
        MakeSet("module_scene.prop");
        MakeSet("module_camera.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("a.scene"), MakeSet("a_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
        mpHero = mpScene->CreateAgent(String("hero"), MakeSet("hero.prop"), Vector3(), Quaternion(), false);
        mpEye = mpScene->CreateAgent(String("eye"), MakeSet("eye.prop", {"module_camera.prop"}), Vector3(),
                                     Quaternion(), false);
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = MakeUprightSkeleton(bones);
        Handle<Skeleton> handle(mCache.AddObject(String("hero.skl"), skeleton, type));
        // The runtime data is prepared before the instance is created from the same handle.
        handle.GetObject()->PrepareRuntimeData();
        mpInstance = SkeletonInstance::Create(mpHero, mpHero->GetNode(), handle);
    }
    ~ProceduralChoreTest() override {
        // The fixture drops its own reference first, then kills what still plays. The body runs
        // before members and the base are destroyed, so the chore still exists here.
        mpController = nullptr;
        PlaybackController::KillAll();
        Chore::SetAgentRemap({});
        gAnimatedValueRoutes = mSavedRoutes;
    }

    // mChore played on a new controller, one second in.
    void Play() {
        mpController = new PlaybackController;
        mChore.CreateInstance(7, nullptr, mpController.get());
        mpController->Play();
        mpController->SetTime(1.0f);
        // Comes after SetTime, so the chore instances update at one second rather than at the
        // start.
        ChoreInst::UpdateAll();
    }
    // The hero posed in a new frame.
    void PoseFrame() {
        // Without a new frame number, repeated calls would all pose within the same frame.
        AdvanceFrameCounter();
        mpInstance->UpdatePose();
    }
    Node* HeroBone(const char* name) const { return mpInstance->FindNode(Symbol(name)); }

    static std::vector<uint8_t> WriteChoreBytes(Chore& chore) {
        std::vector<uint8_t> bytes;
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("procedural.chore", &bytes),
                        MetaStream::eMetaStream_Write);
        // ProceduralEyesChoreTest searches these bytes for a class's CRC by plain comparison,
        // which enciphered bytes would defeat.
        s.SetWriteEnciphered(false);
        EXPECT_TRUE(chore.Serialize(s));
        EXPECT_TRUE(s.Close());
        return bytes;
    }
    static bool ReadChoreBytes(const std::vector<uint8_t>& bytes, Chore& chore) {
        MetaStream s;
        // A stream that does not open returns false before the chore is touched.
        return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("procedural.chore", bytes),
                               MetaStream::eMetaStream_Read) &&
               chore.Serialize(s);
    }

    AnimatedValueRoutes mSavedRoutes;
    Scene* mpScene = nullptr;
    Agent* mpHero = nullptr;
    Agent* mpEye = nullptr;
    SkeletonInstance* mpInstance = nullptr;
    // Declared before mpController, so it is destroyed after the controller reference that played
    // it.
    Chore mChore;
    Ptr<PlaybackController> mpController;
};

} // namespace cvtest
