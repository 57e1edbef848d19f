// A game for path-mover tests: the navigation modules' game with the chore and behaviour libraries
// installed (so a mover's value reaches the agent's node and walk animators exist), the path-to and walk
// animator module sets, an open scene "street" whose walk boxes are a strip of 20 triangles (x from 0 to
// 11, z from 0 to 1), a walk cycle "walk.anm" whose "relativeNode" moves 2 units a second, and a frame
// clock stepped by hand.
#pragma once
#include <functional>
#include <string>

#include "anim/Animation.h"
#include "anim/AnimOrChore.h"
#include "anim/PlaybackController.h"
#include "anim/behave/InstallBehaveSeams.h"
#include "anim/behave/WalkAnimator.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Mover.h"
#include "foundation/Thread.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/nav/PathList.h"
#include "scene/nav/PathMover.h"
#include "scene/nav/PathTo.h"
#include "tests/nav/NavModuleTestSupport.h"
#include "tests/nav/WalkBoxesTestSupport.h"
#include "tests/support/SteppedFrameClock.h"

namespace cvtest {

class PathMoverTest : public NavModuleTest {
protected:
    PathMoverTest() {
        RecordMainThread();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        InstallChoreSeams();
        InstallBehaveSeams();
        WalkAnimator::ResetPriorities();
        PropertySet* const pathTo = MakeModuleSet("module_path_to.prop");
        pathTo->SetKeyValue(Symbol("Enable Pathing"), true);
        pathTo->SetKeyValue(Symbol("Distance Traveled"), 0.0f);
        pathTo->SetKeyValue(Symbol("Max Path Length"), 1000.0f);
        pathTo->SetKeyValue(Symbol("Walk Radius"), 0.5f);
        pathTo->SetKeyValue(Symbol("Use Direction"), Vector3(0.0f, 0.0f, 1.0f));
        MakeModuleSet("module_walk_animator.prop");
        auto* const cycle = new Animation;
        cycle->mName = Symbol("walk");
        cycle->mLength = 1.0f;
        auto* const relative = new KeyframedValue<Transform>;
        relative->mName = Symbol("relativeNode");
        const Transform pace(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 2.0f));
        relative->AddSample(0.0f, pace, eTangentKnot);
        relative->AddSample(1.0f, pace, eTangentKnot);
        cycle->AddValue(relative);
        mCache.AddObject(String("walk.anm"), cycle, GetMetaClassDescription<Animation>());
        mpStreet = OpenScene("street");
        mStripRecord = mCache.AddObject(String("strip.wbox"), new WalkBoxes(MakeStrip(20)),
                                        GetMetaClassDescription<WalkBoxes>());
        mpStreet->SetWalkBoxes(Handle<WalkBoxes>(mStripRecord));
    }
    ~PathMoverTest() override {
        PlaybackController::KillAll();
        WalkAnimator::ResetPriorities();
    }

    // An agent of the street at the position whose set inherits the module sets, with its own keys.
    Agent* MakeWalker(const std::string& name, const Vector3& position,
                      const std::vector<std::string>& modules,
                      const std::function<void(PropertySet&)>& keys = {}) {
        Handle<PropertySet> set = MakeSet(name + ".prop", modules);
        if (keys)
            keys(*set.GetObject());
        Agent* const agent = mpStreet->CreateAgent(String(name.c_str()), set, position,
                                                   Quaternion(0.0f, 0.0f, 0.0f, 1.0f), false);
        Agent::ProcessPendingAgents();
        return agent;
    }
    static void SetForward(PropertySet& set) {
        AnimOrChore walk;
        walk.SetName(String("walk.anm"));
        set.SetKeyValue(Symbol("Walk Animation - Forward"), walk);
    }
    static PathMover& MoverOf(Agent& agent) {
        PathMover* const mover = PathMover::GetOrCreate(agent);
        mover->SetAgent(&agent);
        return *mover;
    }
    // One frame of `seconds`: the controllers, the movers (the value reaches the node), then the mover.
    static void Frame(PathMover& mover, float seconds) {
        SteppedFrameClock::Step(seconds);
        PlaybackController::UpdateAll(seconds, seconds);
        Mover::UpdateAll(seconds);
        mover.Update();
    }
    WalkBoxes& Strip() { return *static_cast<WalkBoxes*>(mStripRecord->mpObject); }

    SteppedFrameClock mClock;
    Scene* mpStreet = nullptr;
    HandleObjectInfo* mStripRecord = nullptr;
};

} // namespace cvtest
