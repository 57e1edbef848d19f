// What the walk-animator and footstep tests share: a scene with the hero carrying both modules, a walk
// cycle whose "relativeNode" moves at a set speed, footstep sounds, and a frame clock stepped by hand.
#pragma once
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/behave/FootSteps.h"
#include "anim/behave/PhonemeTable.h"
#include "anim/behave/InstallBehaveSeams.h"
#include "anim/behave/WalkAnimator.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "foundation/EngineRandom.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "foundation/Thread.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {

inline std::string BehaveResourceBytes(void* object, MetaClassDescription* type) {
    MetaStreamMemoryFile file("resource");
    MetaStream stream;
    EXPECT_TRUE(stream.OpenFromFile(&file, MetaStream::eMetaStream_Write));
    EXPECT_TRUE(PerformMetaSerialize(stream, object, type));
    EXPECT_TRUE(stream.Close());
    const std::vector<uint8_t> bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// A cycle (one second unless given) whose "relativeNode" moves forward at `speed` units a second.
inline std::string CycleBytes(const char* name, float speed, float length = 1.0f) {
    Animation cycle;
    cycle.mName = Symbol(name);
    cycle.mLength = length;
    auto* const relative = new KeyframedValue<Transform>;
    relative->mName = Symbol("relativeNode");
    const Transform pace(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, speed));
    relative->AddSample(0.0f, pace, eTangentKnot);
    relative->AddSample(length, pace, eTangentKnot);
    cycle.AddValue(relative);
    return BehaveResourceBytes(&cycle, GetMetaClassDescription<Animation>());
}

// A phoneme table named `name` whose phonemes show the animations given (the defaults show nothing).
inline std::string PhonemeTableBytes(const char* name,
                                     const std::vector<std::pair<const char*, const char*>>& entries) {
    PhonemeTable table;
    table.mName = name;
    for (const auto& [phoneme, animation] : entries)
        table.SetEntryAnimation(Symbol(phoneme), Handle<Animation>(String(animation)));
    return BehaveResourceBytes(&table, GetMetaClassDescription<PhonemeTable>());
}

// The scene whose agents LuaDeleteAgentNow deletes.
inline Scene*& DeletingScene() {
    static Scene* scene = nullptr;
    return scene;
}
// A script function that deletes an agent of that scene at once, as "SceneDeleteAgent" does.
inline int LuaDeleteAgentNow(lua_State* L) {
    DeletingScene()->DeleteAgent(Symbol(lua_tostring(L, 1)));
    return 0;
}

// The chore whose controllers the camera-change hook below kills: a script hearing of the camera that
// chore's camera row shows, ending the chore with ControllerKill while it starts.
inline std::string& ChoreKilledOnCameraChange() {
    static std::string name;
    return name;
}
inline void KillTheChoreOnCameraChange(Scene&) {
    const Symbol name(ChoreKilledOnCameraChange().c_str());
    std::vector<Ptr<PlaybackController>> named;
    for (PlaybackController* c = PlaybackController::GetFirst(); c; c = PlaybackController::GetNext(c))
        if (c->GetName() == name && !c->HasFlags(PlaybackController::eCtrl_Finished))
            named.emplace_back(c);
    for (const Ptr<PlaybackController>& c : named)
        c->Kill();
}

inline uint32_t& BehaveClockMs() {
    static uint32_t ms = 0;
    return ms;
}

class BehaveTest : public SceneTest {
protected:
    BehaveTest() {
        RecordMainThread();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        InstallBehaveSeams();
        WalkAnimator::ResetPriorities();
        EngineSeedRandom(1);
        MakeSet("module_scene.prop");
        MakeSet("module_walk_animator.prop");
        MakeSet("module_footsteps.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("a.scene"), MakeSet("a_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
        WriteFile(GameFolder::ePack, "walk.anm", CycleBytes("walk", 2.0f));
        WriteFile(GameFolder::ePack, "still.anm", CycleBytes("still", 0.0f));
        WriteFile(GameFolder::ePack, "idle.anm", CycleBytes("idle", 0.0f));
        WriteFile(GameFolder::ePack, "idle2.anm", CycleBytes("idle2", 0.0f));
        WriteFile(GameFolder::ePack, "long_idle.anm", CycleBytes("long_idle", 0.0f, 4.0f));
        FrameClock::Get().SetClock([] { return BehaveClockMs(); });
        FrameClock::Get().RecordStartTime();
    }
    ~BehaveTest() override {
        gSceneHooks.mCameraChanged.Remove(&KillTheChoreOnCameraChange);
        PlaybackController::KillAll();
        FrameClock::Get().SetClock(nullptr);
        WalkAnimator::ResetPriorities();
    }

    // The hero: its own set (keys given before the agent exists) inheriting the modules.
    Agent* MakeAgent(const char* name, const std::vector<std::string>& modules,
                     const std::function<void(PropertySet&)>& keys = {}) {
        Handle<PropertySet> set = MakeSet(std::string(name) + ".prop", modules);
        if (keys)
            keys(*set.GetObject());
        return mpScene->CreateAgent(String(name), set, Vector3(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), false);
    }
    static void SetForward(PropertySet& set, const char* name) {
        AnimOrChore value;
        value.SetName(String(name));
        set.SetKeyValue(Symbol("Walk Animation - Forward"), value);
    }
    // Agents that are cameras, and a chore of one row (`row`) written to the pack under `chore`, which a
    // camera-change hook kills as it starts on one of them.
    void KillChoreOnCameraChange(const char* chore, const char* row = "default") {
        MakeModuleSet("module_camera.prop");
        Chore rows;
        rows.mName = chore;
        rows.mLength = 1.0f;
        rows.AddAgent(String(row));
        WriteFile(GameFolder::ePack, chore, BehaveResourceBytes(&rows, GetMetaClassDescription<Chore>()));
        ChoreKilledOnCameraChange() = chore;
        gSceneHooks.mCameraChanged.Add(&KillTheChoreOnCameraChange);
    }
    // Agents that are cameras, and a chore of one "default" row written to the pack under `chore`; the
    // scene's camera-change callback logs each camera's agent and deletes the one named "doomed" at once.
    void DeleteDoomedCameraOnChange(const char* chore) {
        MakeModuleSet("module_camera.prop");
        Chore rows;
        rows.mName = chore;
        rows.mLength = 1.0f;
        rows.AddAgent(String("default"));
        WriteFile(GameFolder::ePack, chore, BehaveResourceBytes(&rows, GetMetaClassDescription<Chore>()));
        DeletingScene() = mpScene;
        StartScripts("function OnCamera(name) Log('camera ' .. name) "
                     "if name == 'doomed' then DeleteAgentNow(name) end end");
        lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
        mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    }
    // After "doomed" and then "kept" are made: the first camera change was doomed's, doomed is gone, and
    // kept is returned (null when it is missing).
    static Agent* KeptOnceDoomedIsDeleted() {
        const std::vector<std::string> log = TakeLog();
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(log.empty() ? std::string() : log.front(), "camera doomed");
        EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
        return Agent::FindAgent(Symbol("kept"));
    }
    // The frame clock's next frame lasts `seconds`.
    static void StepClock(float seconds) {
        BehaveClockMs() += uint32_t(seconds * 1000.0f + 0.5f);
        FrameClock::Get().UpdateFrameTime();
    }

    Scene* mpScene = nullptr;
};

} // namespace cvtest
