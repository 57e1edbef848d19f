// The idle runtime: a slot's settings resolved from the instance, the slot's defaults in the preferences
// and the fallbacks; plays fading in at rising priorities and settling at the base; immediate plays and
// stops killing the others; only the newest fade-in completing a change; fade-outs keeping the group
// alive until done; groups removed in the first frame with nothing active.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "anim/behave/IdleManager.h"
#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "chore/Chore.h"
#include "object/PropertySet.h"
#include "tests/behave/BehaveTestSupport.h"

namespace cvtest {
namespace {

using PC = PlaybackController;

class IdleManagerTest : public BehaveTest {
protected:
    IdleManagerTest() {
        if (!GameEngine::GetPreferences())
            mpEngine = GameEngine::CreateBare();
        Chore chore;
        chore.mName = "wave.chore";
        chore.mLength = 2.0f;
        WriteFile(GameFolder::ePack, "wave.chore",
                  BehaveResourceBytes(&chore, GetMetaClassDescription<Chore>()));
        mChore = Handle<Chore>(String("wave.chore"));
    }
    ~IdleManagerTest() override {
        IdleManager::Get().DestroyAll();
        PC::KillAll();
        Scene::RemoveAll(); // while the engine's preferences still exist
        if (mpEngine)
            GameEngine::DestroyBare();
    }
    static void Frames(int n, float seconds = 0.1f) {
        for (int i = 0; i < n; ++i)
            PC::UpdateAll(seconds, seconds);
    }
    static bool Killed(const Ptr<PC>& c) { return c->HasFlags(PC::eCtrl_Finished); }
    static void SetSlotDefaults(const char* key, const IdleSlotDefaults& d) {
        GameEngine::GetPreferences()->SetKeyValue(Symbol(key), d);
    }

    GameEngine* mpEngine = nullptr;
    Handle<Chore> mChore;
};

// The instance a camera-change hook plays the wave idle on once, fading in: a script hearing of the
// camera change that an ending idle chore's layer makes, and starting the slot's next idle.
IdleInstance*& ReplayedOnCameraChange() {
    static IdleInstance* instance = nullptr;
    return instance;
}
void PlayWaveOnCameraChange(Scene&) {
    if (IdleInstance* const instance = ReplayedOnCameraChange()) {
        ReplayedOnCameraChange() = nullptr;
        instance->Play(Handle<Chore>(String("wave.chore")), eIdleTransition_Linear, 0.5f);
    }
}

} // namespace

// An idle chore that a script kills while it starts (on the camera change its camera row makes) stays
// ended, played at once or faded in: it does not play on, looping, with nothing on it, and the change is
// complete (the idle it replaces goes as it would, and the instance is no longer active).
TEST_F(IdleManagerTest, AnIdleKilledWhileItStartsStaysEnded) {
    KillChoreOnCameraChange("cam_idle.chore", "cam");
    ASSERT_NE(MakeAgent("cam", {"module_camera.prop"}), nullptr);
    for (const int32_t style : {eIdleTransition_Immediate, eIdleTransition_Linear}) {
        IdleInstance idle(2);
        idle.Play(mChore, eIdleTransition_Immediate, 0.0f);
        const Ptr<PC> before(idle.GetCurrent());
        ASSERT_TRUE(before) << style;
        idle.Play(Handle<Chore>(String("cam_idle.chore")), style, 0.5f);
        EXPECT_TRUE(Killed(before)) << style;
        EXPECT_EQ(idle.GetIncoming().GetSize(), 0) << style;
        const Ptr<PC> ended(idle.GetCurrent());
        ASSERT_TRUE(ended) << style;
        EXPECT_EQ(ended->GetName(), Symbol("cam_idle.chore")) << style;
        EXPECT_TRUE(Killed(ended)) << style;
        EXPECT_FALSE(ended->IsActive()) << style;
        EXPECT_FALSE(ended->HasFlags(PC::eCtrl_Looping)) << style;
        EXPECT_FALSE(idle.IsActive()) << style;
    }
}

// An idle chore whose row names an agent that is also a camera pushes the chore's layer as it starts,
// which runs the scene's camera-change callbacks; one that deletes that agent there leaves the idle
// instance, which no agent owns, playing the idle to its end.
TEST_F(IdleManagerTest, ACameraChangeCallbackDeletesTheAgentAnIdleStartsOn) {
    DeleteDoomedCameraOnChange("doomed_idle.chore");
    Chore rows;
    rows.mName = "doomed_idle.chore";
    rows.mLength = 2.0f;
    rows.AddAgent(String("doomed"));
    WriteFile(GameFolder::ePack, "doomed_idle.chore",
              BehaveResourceBytes(&rows, GetMetaClassDescription<Chore>()));
    mpScene->GetCameraChangeCallbacks().Clear();
    ASSERT_NE(MakeAgent("doomed", {"module_camera.prop"}), nullptr);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    TakeLog();
    IdleInstance idle(3);
    idle.Play(Handle<Chore>(String("doomed_idle.chore")), eIdleTransition_Unset, -1.0f);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"camera doomed"});
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    ASSERT_EQ(idle.GetIncoming().GetSize(), 1);
    EXPECT_TRUE(idle.IsActive());
    Frames(4);
    EXPECT_NE(idle.GetCurrent(), nullptr);
    DeletingScene() = nullptr;
}

// An idle settling, or a stop at once, kills the idle fading in; that chore's row ends, taking the camera
// layer it pushed on an agent that is a camera, and a script hearing of the camera change may start the
// slot's next idle there. That play is the newest: it fades in (over the settled idle), and a stop
// reaches it.
TEST_F(IdleManagerTest, AnIdlePlayedAsTheOldOneEndsIsKept) {
    MakeModuleSet("module_camera.prop");
    for (const char* name : {"camA", "camB"}) {
        ASSERT_NE(MakeAgent(name, {"module_camera.prop"}), nullptr);
        Chore rows;
        rows.mName = std::string("look_") + name + ".chore";
        rows.mLength = 2.0f;
        rows.AddAgent(String(name));
        WriteFile(GameFolder::ePack, rows.mName.c_str(),
                  BehaveResourceBytes(&rows, GetMetaClassDescription<Chore>()));
    }
    IdleInstance other(3);
    other.Play(Handle<Chore>(String("look_camA.chore")), eIdleTransition_Immediate, 0.0f);
    struct Case {
        const char* what;
        bool settle;
    };
    const Case cases[] = {{"an idle settling", true}, {"a stop at once", false}};
    for (const Case& c : cases) {
        IdleInstance idle(2);
        idle.Play(Handle<Chore>(String("look_camB.chore")), eIdleTransition_Linear, 0.5f);
        ASSERT_EQ(idle.GetIncoming().GetSize(), 1) << c.what;
        const Ptr<PC> looking = idle.GetIncoming()[0];
        ReplayedOnCameraChange() = &idle;
        gSceneHooks.mCameraChanged.Add(&PlayWaveOnCameraChange);
        if (c.settle)
            idle.Play(mChore, eIdleTransition_Immediate, 0.0f);
        else
            idle.Stop(eIdleTransition_Immediate, 0.0f);
        gSceneHooks.mCameraChanged.Remove(&PlayWaveOnCameraChange);
        EXPECT_EQ(ReplayedOnCameraChange(), nullptr) << c.what;
        EXPECT_TRUE(Killed(looking)) << c.what;
        const Ptr<PC> settled(idle.GetCurrent());
        EXPECT_EQ(bool(settled), c.settle) << c.what;
        EXPECT_EQ(idle.GetIncoming().GetSize(), 1) << c.what;
        if (idle.GetIncoming().GetSize() != 1)
            continue;
        const Ptr<PC> next = idle.GetIncoming()[0];
        EXPECT_FALSE(Killed(next)) << c.what;
        EXPECT_TRUE(next->HasFlags(PC::eCtrl_Fading)) << c.what;
        idle.Stop(eIdleTransition_Immediate, 0.0f);
        EXPECT_TRUE(!settled || Killed(settled)) << c.what;
        EXPECT_TRUE(Killed(next)) << c.what;
        EXPECT_FALSE(idle.IsActive()) << c.what;
    }
}

// The first idle fades in on the eased curve over 0.25 s at 100 and settles there; the next gets 101
// while it fades in over the old one, and when it settles the old one is killed.
TEST_F(IdleManagerTest, PlaysFadeInAndSettle) {
    ASSERT_NE(mChore.GetObject(), nullptr);
    IdleInstance idle(3);
    EXPECT_EQ(idle.GetNextPriority(), 100);
    idle.Play(mChore, eIdleTransition_Unset, -1.0f);
    ASSERT_EQ(idle.GetIncoming().GetSize(), 1);
    const Ptr<PC> first = idle.GetIncoming()[0];
    EXPECT_EQ(first->GetPriority(), 100);
    EXPECT_TRUE(first->HasFlags(PC::eCtrl_FadingIn | PC::eCtrl_Looping));
    EXPECT_EQ(idle.GetCurrent(), nullptr);
    EXPECT_TRUE(idle.IsActive());
    Frames(4);
    EXPECT_EQ(idle.GetCurrent(), first.get());
    EXPECT_EQ(idle.GetIncoming().GetSize(), 0);
    EXPECT_EQ(first->GetPriority(), 100);
    EXPECT_EQ(idle.GetNextPriority(), 101);

    idle.Play(mChore, eIdleTransition_Unset, -1.0f);
    ASSERT_EQ(idle.GetIncoming().GetSize(), 1);
    const Ptr<PC> second = idle.GetIncoming()[0];
    EXPECT_EQ(second->GetPriority(), 101);
    EXPECT_EQ(idle.GetCurrent(), first.get());
    Frames(4);
    EXPECT_EQ(idle.GetCurrent(), second.get());
    EXPECT_EQ(second->GetPriority(), 100);
    EXPECT_TRUE(Killed(first));
    EXPECT_FALSE(Killed(second));
}

// A play with time 0 starts at once, whatever the style, and kills the current idle and any still fading
// in; of two quick fading plays only the second completes the change, killing the first.
TEST_F(IdleManagerTest, ImmediatePlaysAndQuickSuccession) {
    IdleInstance idle(2);
    idle.Play(mChore, eIdleTransition_Immediate, -1.0f);
    const Ptr<PC> settled(idle.GetCurrent());
    ASSERT_TRUE(settled);
    idle.Play(mChore, eIdleTransition_Linear, 1.0f);
    const Ptr<PC> fading = idle.GetIncoming()[0];
    idle.Play(mChore, eIdleTransition_Linear, 0.0f);
    EXPECT_TRUE(Killed(settled));
    EXPECT_TRUE(Killed(fading));
    EXPECT_EQ(idle.GetIncoming().GetSize(), 0);
    ASSERT_NE(idle.GetCurrent(), nullptr);
    EXPECT_EQ(idle.GetCurrent()->GetPriority(), 100);

    const Ptr<PC> base(idle.GetCurrent());
    idle.Play(mChore, eIdleTransition_Ease, 0.3f);
    const Ptr<PC> a = idle.GetIncoming()[0];
    Frames(1);
    idle.Play(mChore, eIdleTransition_Ease, 0.3f);
    ASSERT_EQ(idle.GetIncoming().GetSize(), 2);
    const Ptr<PC> b = idle.GetIncoming()[1];
    EXPECT_GT(b->GetPriority(), a->GetPriority());
    Frames(2); // a's fade ends first: it completes nothing
    EXPECT_EQ(idle.GetCurrent(), base.get());
    EXPECT_EQ(idle.GetIncoming().GetSize(), 2);
    Frames(3);
    EXPECT_EQ(idle.GetCurrent(), b.get());
    EXPECT_TRUE(Killed(a));
    EXPECT_TRUE(Killed(base));
}

// Stops: time 0 (or style 2, or a negative time) kills at once; the default fades out with the slot's
// transition-out settings and keeps the group alive until the fade is done; a fade-out its controller
// finishes at once (no weight left) lets the group go at the next frame.
TEST_F(IdleManagerTest, StopsAndGroupLifetime) {
    IdleManager& manager = IdleManager::Get();
    const Symbol name("DlgContext7");
    EXPECT_EQ(manager.FindGroup(name), nullptr);
    IdleGroup* group = manager.GetGroup(name, true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(manager.GetOwnerTable(name, false), group);
    IdleInstance* const idle = group->GetInstance(4);
    EXPECT_EQ(group->FindInstance(4), idle);
    EXPECT_EQ(group->FindInstance(5), nullptr);
    idle->Play(mChore, eIdleTransition_Immediate, -1.0f);
    EXPECT_EQ(group->CountBusy(), 1);
    const Ptr<PC> current(idle->GetCurrent());
    group->StopAll(eIdleTransition_Unset, -1.0f);
    EXPECT_EQ(idle->GetCurrent(), nullptr);
    ASSERT_EQ(idle->GetOutgoing().GetSize(), 1);
    EXPECT_TRUE(current->HasFlags(PC::eCtrl_FadingOut));
    manager.Update();
    EXPECT_EQ(manager.FindGroup(name), group);
    Frames(4);
    EXPECT_EQ(idle->GetOutgoing().GetSize(), 0);
    EXPECT_FALSE(idle->IsActive());
    manager.Update();
    EXPECT_EQ(manager.FindGroup(name), nullptr);

    for (const float time : {0.0f, -0.5f}) {
        group = manager.GetGroup(name, true);
        IdleInstance* const again = group->GetInstance(2);
        again->Play(mChore, eIdleTransition_Immediate, -1.0f);
        const Ptr<PC> shown(again->GetCurrent());
        group->UpdateAll(eIdleTransition_Linear, time);
        EXPECT_TRUE(Killed(shown)) << time;
        EXPECT_FALSE(again->IsActive()) << time;
        manager.Update();
        EXPECT_EQ(manager.FindGroup(name), nullptr) << time;
    }

    group = manager.GetGroup(name, true);
    IdleInstance* const faded = group->GetInstance(2);
    faded->Play(mChore, eIdleTransition_Immediate, -1.0f);
    faded->GetCurrent()->SetContribution(0.0f);
    Frames(1);
    faded->Stop(eIdleTransition_Ease, 1.0f);
    EXPECT_EQ(faded->GetOutgoing().GetSize(), 0);
    manager.Update();
    EXPECT_EQ(manager.FindGroup(name), nullptr);
}

// Idles that someone else kills (loading a save kills every controller, fading ones included) can never
// finish their fades: they no longer keep their instance active, so the next idle of the slot comes in
// with the transition-in settings and the group goes at the next frame.
TEST_F(IdleManagerTest, IdlesKilledByOthersLeaveTheirGroup) {
    IdleSlotDefaults slot;
    slot.mTransitionInDefault.mTransitionStyle = eIdleTransition_Immediate;
    slot.mTransitionDefault.mTransitionStyle = eIdleTransition_Linear;
    SetSlotDefaults("Idle Defaults: Idle Slot 1", slot);
    IdleManager& manager = IdleManager::Get();
    const Symbol name("DlgContext9");
    IdleInstance* const idle = manager.GetGroup(name, true)->GetInstance(2);
    idle->Play(mChore, eIdleTransition_Unset, -1.0f);
    ASSERT_NE(idle->GetCurrent(), nullptr);
    idle->Play(mChore, eIdleTransition_Unset, -1.0f);
    ASSERT_EQ(idle->GetIncoming().GetSize(), 1);
    idle->Stop(eIdleTransition_Linear, 1.0f);
    ASSERT_EQ(idle->GetOutgoing().GetSize(), 2);
    PC::KillAll();
    EXPECT_FALSE(idle->IsActive());
    idle->Play(mChore, eIdleTransition_Unset, -1.0f);
    EXPECT_EQ(idle->GetIncoming().GetSize(), 0);
    ASSERT_NE(idle->GetCurrent(), nullptr);
    idle->GetCurrent()->Kill();
    EXPECT_FALSE(idle->IsActive());
    manager.Update();
    EXPECT_EQ(manager.FindGroup(name), nullptr);
}

// Slot defaults: slot 1 reads "Idle Defaults: Background Slot", slot 11 "Idle Defaults: Idle Slot 10";
// slots 0 and 12 read nothing; a stored base priority of -99999 counts as not set.
TEST_F(IdleManagerTest, SlotDefaultsResolve) {
    IdleSlotDefaults background;
    background.mBasePriority = 7;
    background.mTransitionInDefault.mTransitionTime = 0.8f;
    SetSlotDefaults("Idle Defaults: Background Slot", background);
    IdleSlotDefaults last;
    last.mBasePriority = 11;
    last.mTransitionOutDefault.mTransitionStyle = eIdleTransition_Linear;
    SetSlotDefaults("Idle Defaults: Idle Slot 10", last);
    IdleSlotDefaults unset;
    unset.SetUnset();
    SetSlotDefaults("Idle Defaults: Idle Slot 1", unset);
    struct Case {
        int32_t mSlot;
        int32_t mPriority;
        float mInTime;
        int32_t mOutStyle;
    };
    const Case cases[] = {
        {1, 7, 0.8f, 4}, {11, 11, 0.25f, 3}, {0, 100, 0.25f, 4}, {12, 100, 0.25f, 4}, {2, 100, 0.25f, 4}};
    for (const Case& c : cases) {
        const IdleInstance idle(c.mSlot);
        EXPECT_EQ(idle.GetNextPriority(), c.mPriority) << c.mSlot;
        EXPECT_FLOAT_EQ(idle.ResolveTime(&IdleSlotDefaults::mTransitionInDefault), c.mInTime) << c.mSlot;
        EXPECT_EQ(idle.ResolveStyle(&IdleSlotDefaults::mTransitionOutDefault), c.mOutStyle) << c.mSlot;
    }
}

// A style outside 2 to 4 plays as ease (the change completes); an empty chore stops instead of playing.
TEST_F(IdleManagerTest, UnknownStyleAndEmptyChore) {
    IdleInstance idle(3);
    idle.Play(mChore, 7, 0.25f);
    ASSERT_EQ(idle.GetIncoming().GetSize(), 1);
    const Ptr<PC> seven = idle.GetIncoming()[0];
    Frames(4);
    EXPECT_EQ(idle.GetCurrent(), seven.get());
    idle.Play(Handle<Chore>(), eIdleTransition_Immediate, -1.0f);
    EXPECT_TRUE(Killed(seven));
    EXPECT_FALSE(idle.IsActive());
}

// The default curve is the eased one: a fifth of the way into a fade it has risen less than the linear
// curve of style 3.
TEST_F(IdleManagerTest, DefaultCurveIsEased) {
    IdleInstance eased(2);
    IdleInstance linear(3);
    eased.Play(mChore, eIdleTransition_Unset, 1.0f);
    linear.Play(mChore, eIdleTransition_Linear, 1.0f);
    const Ptr<PC> e = eased.GetIncoming()[0];
    const Ptr<PC> l = linear.GetIncoming()[0];
    Frames(2);
    EXPECT_GT(l->GetAppliedContribution(), 0.0f);
    EXPECT_LT(e->GetAppliedContribution(), l->GetAppliedContribution());
}

// The engine's shutdown removes every group through its seam, killing the idles they still play.
TEST_F(IdleManagerTest, ShutdownRemovesEveryGroup) {
    IdleManager& manager = IdleManager::Get();
    IdleInstance* const idle = manager.GetGroup(Symbol("DlgContext1"), true)->GetInstance(2);
    idle->Play(mChore, eIdleTransition_Immediate, -1.0f);
    const Ptr<PC> playing(idle->GetCurrent());
    manager.GetGroup(Symbol("DlgContext2"), true);
    gAnimSeams.IdleManagerDestroyAll();
    EXPECT_TRUE(manager.GetGroups().empty());
    EXPECT_TRUE(Killed(playing));
}

} // namespace cvtest
