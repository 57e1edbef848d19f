// The style module: a slot's idle resolved to a palette class and group of "<guide>.style", through a
// user idle key, to a fixed resource, or dropped while style idles are off; an unknown group logged and the
// default group played; the base idle fading in and out; a second controller on a tracked key refused and
// the keys a non-persistent slot's controller leaves emptied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "anim/behave/StyleModule.h"
#include "anim/behave/StyleSwitches.h"
#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "anim/AnimationManager.h"
#include "chore/ActingMonitors.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "chore/InstallChoreSeams.h"
#include "chore/StyleGuide.h"
#include "chore/StyleIdles.h"
#include "foundation/Console.h"
#include "object/PropertySet.h"
#include "tests/behave/BehaveTestSupport.h"

namespace cvtest {
namespace {

using PC = PlaybackController;

class StyleModuleTest : public BehaveTest {
protected:
    StyleModuleTest() {
        InstallChoreSeams();
        if (!GameEngine::GetPreferences())
            mpEngine = GameEngine::CreateBare();
        StyleSwitches::Reset();
        // The module slots named the set's record already: the set fills it.
        MakeModuleSet("module_style.prop");
        StyleGuide guide;
        ActingPaletteClass* const happy = guide.AddPaletteClass(String("Happy"));
        happy->AddPaletteGroup(String("Small"))->mIdle.SetName(String("idle.anm"));
        happy->AddPaletteGroup(String("Big"))->mIdle.SetName(String("idle2.anm"));
        guide.AddPaletteClass(String("Calm"))
            ->AddPaletteGroup(String("still"))
            ->mIdle.SetName(String("still.anm"));
        WriteFile(GameFolder::ePack, "Hero.style",
                  BehaveResourceBytes(&guide, GetMetaClassDescription<StyleGuide>()));
    }
    ~StyleModuleTest() override {
        ActingMonitors::ReleaseMonitors();
        PC::KillAll();
        Scene::RemoveAll();
        StyleSwitches::Reset();
        if (mpEngine)
            GameEngine::DestroyBare();
    }
    Agent* Hero(bool on, const char* guide = "Hero") {
        return MakeAgent("hero", {"module_style.prop"}, [on, guide](PropertySet& set) {
            set.SetKeyValue(Symbol("Style Idles On"), on);
            set.SetKeyValue(Symbol("Style Guide"), String(guide));
        });
    }
    static void SetKey(Agent* agent, const char* key, const String& value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    // Keys of an agent whose style idles are on, with "base.chore" for its base idle.
    static void BaseIdleChoreOn(PropertySet& set) {
        AnimOrChore base;
        base.SetChore(Handle<Chore>(String("base.chore")));
        set.SetKeyValue(Symbol("Style Base Idle"), base);
        set.SetKeyValue(Symbol("Style Idles On"), true);
    }
    static ActingPaletteClass::PaletteClassStatus* Status(int32_t slot) {
        return FindStyleIdleStatus(slot, String("hero"));
    }

    GameEngine* mpEngine = nullptr;
};

} // namespace

// "Happy (Big)" with the guide "Hero" plays class Happy, group Big of "Hero.style"; "User Idle 2" holding
// Calm plays Calm; an unknown group is logged by name and the class's default group plays; "Wave.CHORE"
// goes to the acting service as a fixed chore.
TEST_F(StyleModuleTest, SlotIdlesResolve) {
    StyleSwitches::SetPersistentIdleBehavior(true, -1);
    Agent* const hero = Hero(true);
    ASSERT_NE(StyleModule::Find(*hero), nullptr);
    EXPECT_EQ(StyleModule::Find(*hero)->GetGuideName(1), String("Hero"));
    SetKey(hero, "Style Idle", String("Happy (Big)"));
    ASSERT_NE(Status(1), nullptr);
    EXPECT_TRUE(Status(1)->GetStyleGuide().GetObjectName().EqualsIgnoreCase("Hero.style"));
    ASSERT_NE(Status(1)->GetPaletteClass(), nullptr);
    EXPECT_EQ(Status(1)->GetPaletteClass()->mName, String("Happy"));
    ASSERT_NE(Status(1)->GetPaletteGroup(), nullptr);
    EXPECT_EQ(Status(1)->GetPaletteGroup()->mName, String("Big"));

    SetKey(hero, "User Idle 2", String("Calm"));
    SetKey(hero, "Style Idle", String("User Idle 2"));
    ASSERT_NE(Status(1)->GetPaletteClass(), nullptr);
    EXPECT_EQ(Status(1)->GetPaletteClass()->mName, String("Calm"));

    TakeLines();
    SetKey(hero, "Style Idle", String("  Happy (Huge) "));
    bool named = false;
    for (const ConsoleLineRecord& line : TakeLines())
        named = named || line.mText.find("Huge") != std::string::npos;
    EXPECT_TRUE(named);
    ASSERT_NE(Status(1)->GetPaletteGroup(), nullptr);
    EXPECT_EQ(Status(1)->GetPaletteGroup()->mName, String("Small"));

    SetKey(hero, "Style Idle", String("Wave.CHORE"));
    EXPECT_EQ(Status(1)->GetPaletteClass(), nullptr);
    EXPECT_TRUE(Status(1)->GetResource().mhChore.GetObjectName().EqualsIgnoreCase("wave.chore"));
}

// With "Style Idles On" off a changed idle does nothing; a slot that is not persistent is not watched.
TEST_F(StyleModuleTest, NothingWhileOffOrNotPersistent) {
    StyleSwitches::SetPersistentIdleBehavior(true, 0);
    Agent* const hero = Hero(false);
    SetKey(hero, "Style Idle", String("Happy (Big)"));
    EXPECT_EQ(Status(1), nullptr);
    SetKey(hero, "Style Guide2", String("Hero"));
    EXPECT_EQ(StyleModule::Find(*hero)->GetGuideName(2), String());
}

// A base idle that is a chore starts as the module's keys bind, its rows played on the agent; an agent
// that is also a camera has the chore's camera layer pushed, which runs the scene's camera-change
// callbacks. One that deletes the agent there takes the style module with it, and no base idle is left.
TEST_F(StyleModuleTest, AnAgentACameraChangeCallbackDeletesWhileItsBaseIdleStarts) {
    DeleteDoomedCameraOnChange("base.chore");
    for (const char* name : {"doomed", "kept"})
        MakeAgent(name, {"module_camera.prop", "module_style.prop"}, [](PropertySet& set) {
            AnimOrChore base;
            base.SetChore(Handle<Chore>(String("base.chore")));
            set.SetKeyValue(Symbol("Style Base Idle"), base);
            set.SetKeyValue(Symbol("Style Idles On"), true);
        });
    // The agent that stays has its base idle playing the chore.
    Agent* const kept = KeptOnceDoomedIsDeleted();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(StyleModule::Find(*kept), nullptr);
    const Ptr<PC> base(StyleModule::Find(*kept)->GetBaseIdleController());
    ASSERT_TRUE(base);
    ChoreInst* const playing = ChoreInst::Find(base.get());
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(playing->GetNumAgentInstances(), 1);
    EXPECT_EQ(playing->GetAgentInstance(0)->GetAgent(), kept);
    EXPECT_TRUE(base->HasFlags(PC::eCtrl_Looping));
    DeletingScene() = nullptr;
}

// A persistent slot whose idle is a fixed chore starts it as the module's keys bind, through the acting
// service, its rows played on the agent; an agent that is also a camera has the chore's layer pushed,
// which runs the camera-change callbacks. One that deletes the agent there takes the style module with
// it: the module goes on neither to its other slots nor to its base idle.
TEST_F(StyleModuleTest, AnAgentACameraChangeCallbackDeletesWhileItsSlotIdleStarts) {
    StyleSwitches::SetPersistentIdleBehavior(true, -1);
    DeleteDoomedCameraOnChange("slot.chore");
    for (const char* name : {"doomed", "kept"})
        MakeAgent(name, {"module_camera.prop", "module_style.prop"}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Style Guide"), String("Hero"));
            set.SetKeyValue(Symbol("Style Idle"), String("slot.chore"));
            set.SetKeyValue(Symbol("Style Guide2"), String("Hero"));
            set.SetKeyValue(Symbol("Style Idle2"), String("Calm"));
            AnimOrChore base;
            base.SetName(String("idle.anm"));
            set.SetKeyValue(Symbol("Style Base Idle"), base);
            set.SetKeyValue(Symbol("Style Idles On"), true);
        });
    Agent* const kept = KeptOnceDoomedIsDeleted();
    ASSERT_NE(kept, nullptr);
    // The agent that stays has its slot idle playing the chore, its second slot and its base idle.
    const ActingPaletteClass::PaletteClassStatus* const slot = FindStyleIdleStatus(1, String("kept"));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->GetResource().mhChore.GetObjectName().EqualsIgnoreCase("slot.chore"));
    ASSERT_NE(slot->GetController(), nullptr);
    ChoreInst* const playing = ChoreInst::Find(slot->GetController());
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(playing->GetNumAgentInstances(), 1);
    EXPECT_EQ(playing->GetAgentInstance(0)->GetAgent(), kept);
    const ActingPaletteClass::PaletteClassStatus* const second = FindStyleIdleStatus(2, String("kept"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetPaletteClass(), nullptr);
    EXPECT_EQ(second->GetPaletteClass()->mName, String("Calm"));
    ASSERT_NE(StyleModule::Find(*kept), nullptr);
    EXPECT_TRUE(StyleModule::Find(*kept)->GetBaseIdleController());
    // The doomed agent's second slot never started.
    EXPECT_EQ(FindStyleIdleStatus(2, String("doomed")), nullptr);
    DeletingScene() = nullptr;
}

// A base idle chore that a script kills while it starts (on the camera change its camera row makes) stays
// ended: its controller does not play on, looping, with nothing on it.
TEST_F(StyleModuleTest, ABaseIdleKilledWhileItStartsStaysEnded) {
    KillChoreOnCameraChange("base.chore");
    Agent* const hero = MakeAgent("hero", {"module_camera.prop", "module_style.prop"}, &BaseIdleChoreOn);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(StyleModule::Find(*hero), nullptr);
    const Ptr<PC> base(StyleModule::Find(*hero)->GetBaseIdleController());
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->HasFlags(PC::eCtrl_Finished));
    EXPECT_FALSE(base->IsActive());
    EXPECT_FALSE(base->HasFlags(PC::eCtrl_Looping));
}

// A slot idle chore that a script kills while it starts (on the camera change its camera row makes) stays
// ended: the acting service's controller does not fade in and play on, looping, with nothing on it.
TEST_F(StyleModuleTest, ASlotIdleKilledWhileItStartsStaysEnded) {
    StyleSwitches::SetPersistentIdleBehavior(true, -1);
    KillChoreOnCameraChange("slot.chore");
    MakeAgent("hero", {"module_camera.prop", "module_style.prop"}, [](PropertySet& set) {
        set.SetKeyValue(Symbol("Style Guide"), String("Hero"));
        set.SetKeyValue(Symbol("Style Idle"), String("slot.chore"));
        set.SetKeyValue(Symbol("Style Idles On"), true);
    });
    const ActingPaletteClass::PaletteClassStatus* const slot = Status(1);
    ASSERT_NE(slot, nullptr);
    const Ptr<PC> controller(slot->GetController());
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->HasFlags(PC::eCtrl_Finished));
    EXPECT_FALSE(controller->IsActive());
    EXPECT_FALSE(controller->HasFlags(PC::eCtrl_Looping));
}

// Resetting an agent sets its modules up again: a base idle that is a chore starts again, and an agent
// that is also a camera has the chore's layer pushed once more. A camera-change callback that deletes it
// then leaves the reset nothing to restore.
TEST_F(StyleModuleTest, ACameraChangeCallbackDeletesTheAgentAsItsModulesAreReset) {
    DeleteDoomedCameraOnChange("base.chore");
    mpScene->GetCameraChangeCallbacks().Clear();
    Agent* const doomed =
        MakeAgent("doomed", {"module_camera.prop", "module_style.prop"}, [](PropertySet& set) {
            AnimOrChore base;
            base.SetChore(Handle<Chore>(String("base.chore")));
            set.SetKeyValue(Symbol("Style Base Idle"), base);
            set.SetKeyValue(Symbol("Style Idles On"), true);
        });
    ASSERT_NE(doomed, nullptr);
    ASSERT_NE(StyleModule::Find(*doomed), nullptr);
    TakeLog();
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    mpScene->ResetAgent(doomed);
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "camera doomed");
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    DeletingScene() = nullptr;
}

// The base idle: "Style Idles On" fades it in at -999, looping; switching off fades it out and lets it go.
TEST_F(StyleModuleTest, BaseIdleFollowsTheSwitch) {
    Agent* const hero = MakeAgent("hero", {"module_style.prop"}, [](PropertySet& set) {
        AnimOrChore base;
        base.SetName(String("idle.anm"));
        set.SetKeyValue(Symbol("Style Base Idle"), base);
        set.SetKeyValue(Symbol("Style Idles On"), true);
    });
    StyleModule* const style = StyleModule::Find(*hero);
    ASSERT_NE(style, nullptr);
    const Ptr<PC> base(style->GetBaseIdleController());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetPriority(), -999);
    EXPECT_TRUE(base->HasFlags(PC::eCtrl_FadingIn));
    EXPECT_TRUE(base->HasFlags(PC::eCtrl_Looping));
    // Half the default fade-in of 0.5 s.
    PC::UpdateAll(0.25f, 0.25f);
    PC::UpdateAll(0.25f, 0.25f);
    EXPECT_GT(base->GetAppliedContribution(), 0.0f);
    hero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Style Idles On"), false);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(style->GetBaseIdleController(), nullptr);
    EXPECT_TRUE(base->HasFlags(PC::eCtrl_FadingOut));
}

// A chore animating "Style Idle" is tracked and switches style idles on; a second one is refused; when
// the first goes, the slot (not persistent) has its idle key emptied and style idles switch off. With
// manual control the module leaves "Style Idles On" alone.
TEST_F(StyleModuleTest, AnimatedKeysAndTheirControllers) {
    Agent* const hero = Hero(false);
    StyleModule* const style = StyleModule::Find(*hero);
    ASSERT_NE(style, nullptr);
    KeyframedValue<String> value;
    value.mName = Symbol("Style Idle");
    const Ptr<PC> first(new PC());
    const Ptr<PC> second(new PC());
    EXPECT_TRUE(style->OnAnimatedKey(first.get(), &value));
    EXPECT_FALSE(style->OnAnimatedKey(second.get(), &value));
    EXPECT_EQ(style->GetTracked(1, false), first.get());
    PropertySet* const props = hero->GetAgentProps().GetObject();
    bool on = false;
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idles On"), on) && on);
    props->SetKeyValue(Symbol("Style Idle"), String("Calm"));
    style->OnControllerRemoved(first.get());
    EXPECT_EQ(style->GetTracked(1, false), nullptr);
    String idle("x");
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idle"), idle));
    EXPECT_EQ(idle, String());
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idles On"), on) && !on);

    StyleSwitches::SetManualIdleControl(true);
    EXPECT_TRUE(style->OnAnimatedKey(second.get(), &value));
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idles On"), on) && !on);
}

// A slot idle started while a legacy dialog runs belongs to that dialog (the dialog manager's current id,
// not only the instance creating controllers at that moment): when the chore that animated the key of the
// (persistent) slot goes, the dialog's idle is left alone and style idles stay on.
TEST_F(StyleModuleTest, IdlesOfARunningDialogOutliveTheirChore) {
    StyleSwitches::SetPersistentIdleBehavior(true, 0);
    Agent* const hero = Hero(true);
    StyleModule* const style = StyleModule::Find(*hero);
    ASSERT_NE(style, nullptr);
    struct SeamsBack {
        ~SeamsBack() { gDialogSeams = DialogSeams{}; }
    } back;
    gDialogSeams.CurrentLegacyDialogID = [] { return int32_t(5); };
    KeyframedValue<String> value;
    value.mName = Symbol("Style Idle");
    const Ptr<PC> chore(new PC());
    EXPECT_TRUE(style->OnAnimatedKey(chore.get(), &value));
    SetKey(hero, "Style Idle", String("Calm"));
    ActingPaletteClass::PaletteClassStatus* const status = Status(1);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetDialogID(), 5);
    style->OnControllerRemoved(chore.get());
    PropertySet::ProcessModifiedSets();
    PropertySet* const props = hero->GetAgentProps().GetObject();
    String idle;
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idle"), idle));
    EXPECT_EQ(idle, String("Calm"));
    bool on = false;
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idles On"), on) && on);
    EXPECT_EQ(Status(1), status);
}

// A chore whose animation drives "Style Idle" on the hero reaches the module through the chore's binding
// as an animation applied to the hero does: the row's controller is tracked and switches style idles on,
// and when the chore ends the slot (not persistent) has its idle key emptied and style idles go off.
TEST_F(StyleModuleTest, ChoreDrivingAnIdleKeyIsTracked) {
    Agent* const hero = Hero(false);
    StyleModule* const style = StyleModule::Find(*hero);
    ASSERT_NE(style, nullptr);
    auto* const idle = new KeyframedValue<String>;
    idle->mName = Symbol("Style Idle");
    idle->mFlags |= kValueTargetsStyleKey;
    idle->AddSample(0.0f, String("Calm"), eTangentStepped);
    Animation cue;
    cue.mName = Symbol("calm_cue");
    cue.mLength = 1.0f;
    cue.AddValue(idle);
    WriteFile(GameFolder::ePack, "calm_cue.anm",
              BehaveResourceBytes(&cue, GetMetaClassDescription<Animation>()));
    Chore chore;
    chore.mName = "calm_cue.chore";
    chore.mLength = 1.0f;
    chore.GetResource(chore.AddResource(String("calm_cue.anm")))->mResLength = 1.0f;
    chore.GetAgent(chore.AddAgent(String("hero")))->AddResource(0);
    Ptr<PC> controller(new PC());
    ASSERT_NE(chore.CreateInstance(7, nullptr, controller.get()), nullptr);
    controller->Play();
    ChoreInst::UpdateAll();
    ASSERT_NE(style->GetTracked(1, false), nullptr);
    PropertySet* const props = hero->GetAgentProps().GetObject();
    bool on = false;
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idles On"), on) && on);
    controller->Kill();
    controller = nullptr;
    EXPECT_EQ(style->GetTracked(1, false), nullptr);
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idles On"), on) && !on);
    String text("x");
    EXPECT_TRUE(props->GetKeyValue(Symbol("Style Idle"), text));
    EXPECT_EQ(text, String());
}

} // namespace cvtest
