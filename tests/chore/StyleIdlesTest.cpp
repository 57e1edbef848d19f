// The acting service: style-idle statuses per slot and agent (kept, replaced, refreshed and ended with
// their fades), the agent keys of the playing group, stops for a legacy dialog, the scene reset and the
// shutdown; the agent's Style object data and the animation hooks that reach it; actor names through the
// game's agent map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/SingleValue.h"
#include "app/GameEngine.h"
#include "chore/ActingMonitors.h"
#include "chore/ActorAgentMapper.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Style.h"
#include "chore/StyleIdles.h"
#include "foundation/Periodic.h"
#include "foundation/Thread.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "scene/AgentMap.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

constexpr float kStyleFrame = 0.05f;

std::string AnimationFileBytes(const char* name, float length) {
    Animation animation;
    animation.mName = Symbol(name);
    animation.mLength = length;
    auto* const alpha = new KeyframedValue<float>;
    alpha->mName = Symbol("Alpha");
    alpha->AddSample(0.0f, 0.0f, eTangentKnot);
    alpha->AddSample(length, 1.0f, eTangentKnot);
    animation.AddValue(alpha);
    MetaStreamMemoryFile file("resource");
    MetaStream stream;
    EXPECT_TRUE(stream.OpenFromFile(&file, MetaStream::eMetaStream_Write));
    EXPECT_TRUE(PerformMetaSerialize(stream, &animation, GetMetaClassDescription<Animation>()));
    EXPECT_TRUE(stream.Close());
    const std::vector<uint8_t> bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

int CountActingMonitors() {
    int n = 0;
    for (Periodic* p = Periodic::GetList().GetHead(); p; p = LinkedList<Periodic, 0>::GetNext(p))
        n += dynamic_cast<ActingPaletteClass::PaletteClassMonitor*>(p) != nullptr;
    return n;
}

// What the status callbacks heard: "<stop|end> <agent> <slot>" with whether a controller came along.
std::vector<std::string> gStatusHeard;
void HearStop(PlaybackController* controller, ActingPaletteClass::PaletteClassStatus* status) {
    gStatusHeard.push_back(std::string("stop ") + status->GetAgentName().c_str() + " " +
                           std::to_string(status->GetSlot()) + (controller ? "" : " bare"));
}
void HearEnd(PlaybackController* controller, ActingPaletteClass::PaletteClassStatus* status) {
    gStatusHeard.push_back(std::string("end ") + status->GetAgentName().c_str() + " " +
                           std::to_string(status->GetSlot()) + (controller ? "" : " bare"));
}
// An end callback that starts the hero acting again under the same dialog.
void RestartUnderDialog7(PlaybackController*, ActingPaletteClass::PaletteClassStatus*) {
    AnimOrChore wave;
    wave.SetName(String("wave.anm"));
    SetStyleIdleResource(3, String("hero"), wave, false, 7);
}

class StyleIdles : public SceneTest {
protected:
    StyleIdles() {
        RecordMainThread();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        mSavedRoutes = gAnimatedValueRoutes;
        mSavedStyleHooks = gAnimationStyleHooks;
        InstallChoreSeams();
        mpEngine = GameEngine::CreateBare();
        MakeSet("module_scene.prop");
        AgentModules::LoadPropertySets();
        mpScene = MakeScene("a.scene");
        mpScene->AddAgent(String("a.scene"), MakeSet("a_scene.prop", {"module_scene.prop"}));
        mpScene->Open();
        mClassSet = MakeSet("hero_class.prop");
        Handle<PropertySet> heroSet = MakeSet("hero.prop", {"hero_class.prop"});
        heroSet.GetObject()->SetKeyValue(Symbol("Alpha"), 0.0f);
        mpHero = mpScene->CreateAgent(String("hero"), heroSet, Vector3(), Quaternion(), false);
        mpGuard =
            mpScene->CreateAgent(String("guard"), MakeSet("guard.prop"), Vector3(), Quaternion(), false);
        for (const char* name : {"calm.anm", "soft.anm", "loud.anm", "shout.anm", "wave.anm", "mumble.anm"})
            WriteFile(GameFolder::ePack, name, AnimationFileBytes(name, 2.0f));
        // Calm: soft (id 1), loud (id 2, its default); Sad without groups.
        mpCalm = mGuide.AddPaletteClass("Calm");
        ActingPaletteGroup* const soft = mpCalm->AddPaletteGroup("soft");
        soft->mIdle.SetName(String("soft.anm"));
        soft->mMumbleMouthAnimation.SetName(String("mumble.anm"));
        ActingPaletteGroup* const loud = mpCalm->AddPaletteGroup("loud");
        loud->mIdle.SetName(String("loud.anm"));
        loud->mMumbleMouthAnimation.SetName(String("shout.anm"));
        mpCalm->mDefaultGroupID = loud->miUniqueID;
        mpSad = mGuide.AddPaletteClass("Sad");
        gStatusHeard.clear();
    }
    ~StyleIdles() override {
        ActingMonitors::ReleaseMonitors();
        PlaybackController::KillAll();
        Scene::RemoveAll(); // while the engine's preferences still exist
        if (mpEngine)
            GameEngine::DestroyBare();
        gAnimatedValueRoutes = mSavedRoutes;
        gAnimationStyleHooks = mSavedStyleHooks;
    }

    // Frames of the controllers and of the updaters (the acting monitor among them).
    static void Frames(float seconds) {
        for (float t = 0.0f; t < seconds - 0.001f; t += kStyleFrame) {
            PlaybackController::UpdateAll(kStyleFrame, kStyleFrame);
            Periodic::UpdateAll();
        }
    }
    static std::string KeyName(Agent& agent, const char* key) {
        AnimOrChore value;
        return agent.GetAgentProps().GetObject()->GetKeyValue(Symbol(key), value) ? value.GetName().c_str()
                                                                                  : "<none>";
    }
    ActingPaletteClass::PaletteClassStatus* Hero(int32_t slot) {
        return FindStyleIdleStatus(slot, String("hero"));
    }

    AnimatedValueRoutes mSavedRoutes;
    AnimationStyleHooks mSavedStyleHooks;
    Handle<PropertySet> mClassSet;
    GameEngine* mpEngine = nullptr;
    Scene* mpScene = nullptr;
    Agent* mpHero = nullptr;
    Agent* mpGuard = nullptr;
    StyleGuide mGuide;
    ActingPaletteClass* mpCalm = nullptr;
    ActingPaletteClass* mpSad = nullptr;
};

// One agent's requests in slot 1, in order: the same class and group while it plays is refused (group -1
// counting as the default group, loud), another group, a refresh or a request after the status ended
// makes a new status; no class ends the latest one.
TEST_F(StyleIdles, RequestsKeepReplaceOrEndTheLatestStatus) {
    struct Step {
        const char* what;
        bool withClass;
        int32_t group;
        bool refresh;
        bool result;
        int32_t statuses;    // in the slot's table after the request
        const char* playing; // the latest status's idle; "" when it has ended
    };
    const Step steps[] = {
        {"first, default group", true, -1, false, true, 1, "loud.anm"},
        {"the same again", true, -1, false, false, 1, "loud.anm"},
        {"the default group by id", true, 2, false, false, 1, "loud.anm"},
        {"another group", true, 1, false, true, 2, "soft.anm"},
        {"a refresh of it", true, 1, true, true, 3, "soft.anm"},
        {"no class", false, -1, false, true, 3, ""},
        {"the ended one again", true, 1, false, true, 4, "soft.anm"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(SetStyleIdlePaletteClass(1, String("hero"), Handle<StyleGuide>(),
                                           s.withClass ? mpCalm : nullptr, s.refresh, s.group, -1),
                  s.result);
        EXPECT_EQ(CountStyleIdleStatuses(1), s.statuses);
        ActingPaletteClass::PaletteClassStatus* const latest = Hero(1);
        ASSERT_NE(latest, nullptr);
        EXPECT_EQ(latest->HasEnded() ? "" : latest->GetResource().GetName(), String(s.playing));
    }
    EXPECT_TRUE(Hero(1)->GetRefresh() == false);
    // Only the latest plays: the monitor retires the others once their fades are done.
    Frames(0.6f);
    EXPECT_EQ(CountStyleIdleStatuses(1), 1);
    EXPECT_EQ(Hero(1)->GetPaletteGroup()->mName, String("soft"));
    EXPECT_EQ(FindStyleIdleStatus(1, String("HERO")), Hero(1)) << "agent names ignore case";
}

// A status plays its idle looping at -500 + slot, fading in over 0.5 s; ending it fades out over the
// override preference (2 s here), after which the monitor removes it.
TEST_F(StyleIdles, PlaybackFadesInAndOutOverTheOverrideTime) {
    ASSERT_TRUE(SetStyleIdlePaletteClass(3, String("hero"), Handle<StyleGuide>(), mpCalm, false, 1, -1));
    const Ptr<PlaybackController> controller = Hero(3)->GetController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetPriority(), -497);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Looping));
    EXPECT_EQ(controller->GetName(), Symbol("soft.anm"));
    // Five frames, the first of which a starting controller does not advance: 0.2 s of 0.5 s.
    Frames(0.25f);
    EXPECT_NEAR(controller->GetContribution(), 0.4f, 0.01f);
    Frames(0.5f);
    EXPECT_FLOAT_EQ(controller->GetContribution(), 1.0f);

    GameEngine::GetPreferences()->SetKeyValue(Symbol("Style Idle Transition Out Time Override"), 2.0f);
    EXPECT_TRUE(SetStyleIdlePaletteClass(3, String("hero"), Handle<StyleGuide>(), nullptr, false, -1, -1));
    EXPECT_TRUE(Hero(3)->HasEnded());
    Frames(1.0f);
    EXPECT_NEAR(controller->GetContribution(), 0.5f, 0.06f);
    ASSERT_NE(Hero(3), nullptr) << "listed while it fades";
    Frames(1.2f);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(Hero(3), nullptr);
}

// Without the preference the fade-out takes 0.5 s; a fixed resource is kept while it plays and ended by an
// empty one.
TEST_F(StyleIdles, FixedResourcesAndTheDefaultFadeOut) {
    AnimOrChore wave;
    wave.SetName(String("wave.anm"));
    EXPECT_TRUE(SetStyleIdleResource(2, String("hero"), wave, false, -1));
    EXPECT_FALSE(SetStyleIdleResource(2, String("hero"), wave, false, -1));
    EXPECT_TRUE(SetStyleIdleResource(2, String("hero"), wave, true, -1));
    EXPECT_EQ(CountStyleIdleStatuses(2), 2);
    EXPECT_EQ(Hero(2)->GetPaletteClass(), nullptr);
    EXPECT_EQ(Hero(2)->GetController()->GetPriority(), -498);
    Frames(0.6f);
    const Ptr<PlaybackController> controller = Hero(2)->GetController();
    EXPECT_TRUE(SetStyleIdleResource(2, String("hero"), AnimOrChore(), false, -1));
    Frames(0.3f);
    EXPECT_NEAR(controller->GetContribution(), 0.4f, 0.06f);
    Frames(0.3f);
    EXPECT_EQ(Hero(2), nullptr);
    EXPECT_EQ(KeyName(*mpHero, "Talking Idle"), "<none>") << "a fixed resource writes no keys";
}

// Slot 5 is taken and does nothing; other slots outside 1 to 4 are refused; lookups outside 1 to 4 find none.
TEST_F(StyleIdles, SlotsOutsideTheTables) {
    struct Case {
        int32_t slot;
        bool result;
    };
    for (const Case c : {Case{5, true}, Case{0, false}, Case{6, false}, Case{-1, false}}) {
        EXPECT_EQ(
            SetStyleIdlePaletteClass(c.slot, String("hero"), Handle<StyleGuide>(), mpCalm, false, -1, -1),
            c.result)
            << c.slot;
        EXPECT_EQ(Hero(c.slot), nullptr) << c.slot;
    }
    for (int32_t slot = 1; slot <= 4; ++slot)
        EXPECT_EQ(CountStyleIdleStatuses(slot), 0);
    EXPECT_EQ(mpHero->GetNode()->GetObjData<AnimationManager>(Symbol(), false), nullptr) << "nothing played";
}

// The playing group of the highest slot writes "Talking Idle" and "Mumble Mouth Animation"; when its
// status ends the next slot's group takes over, and when none plays the keys go, so the class set's
// values show again. A class without groups plays nothing and writes nothing.
TEST_F(StyleIdles, PlayingGroupsWriteTheAgentKeys) {
    AnimOrChore classIdle;
    classIdle.SetName(String("calm.anm"));
    mClassSet.GetObject()->SetKeyValue(Symbol("Talking Idle"), classIdle);
    ASSERT_TRUE(SetStyleIdlePaletteClass(1, String("hero"), Handle<StyleGuide>(), mpCalm, false, 1, -1));
    EXPECT_EQ(KeyName(*mpHero, "Talking Idle"), "soft.anm");
    EXPECT_EQ(KeyName(*mpHero, "Mumble Mouth Animation"), "mumble.anm");
    ASSERT_TRUE(SetStyleIdlePaletteClass(2, String("hero"), Handle<StyleGuide>(), mpCalm, false, -1, -1));
    EXPECT_EQ(KeyName(*mpHero, "Talking Idle"), "loud.anm");
    EXPECT_EQ(KeyName(*mpHero, "Mumble Mouth Animation"), "shout.anm");
    EXPECT_EQ(KeyName(*mpGuard, "Talking Idle"), "<none>");
    SetStyleIdlePaletteClass(2, String("hero"), Handle<StyleGuide>(), nullptr, false, -1, -1);
    EXPECT_EQ(KeyName(*mpHero, "Mumble Mouth Animation"), "mumble.anm");
    SetStyleIdlePaletteClass(1, String("hero"), Handle<StyleGuide>(), nullptr, false, -1, -1);
    EXPECT_EQ(KeyName(*mpHero, "Talking Idle"), "calm.anm");
    EXPECT_EQ(KeyName(*mpHero, "Mumble Mouth Animation"), "<none>");

    ASSERT_TRUE(SetStyleIdlePaletteClass(1, String("guard"), Handle<StyleGuide>(), mpSad, false, -1, -1));
    EXPECT_EQ(FindStyleIdleStatus(1, String("guard"))->GetController(), nullptr);
    EXPECT_EQ(KeyName(*mpGuard, "Talking Idle"), "<none>");
    EXPECT_FALSE(SetStyleIdlePaletteClass(1, String("guard"), Handle<StyleGuide>(), mpSad, false, -1, -1));
}

// Stopping dialog 7 ends its statuses at once, each callback running once, and leaves the others playing;
// a callback that starts acting again under 7 is not caught by the same stop.
TEST_F(StyleIdles, StopActingForDialogEndsOnlyThatDialogsStatuses) {
    SetStyleIdlePaletteClass(1, String("hero"), Handle<StyleGuide>(), mpCalm, false, 1, 7);
    SetStyleIdlePaletteClass(2, String("guard"), Handle<StyleGuide>(), mpCalm, false, 1, 7);
    SetStyleIdlePaletteClass(2, String("hero"), Handle<StyleGuide>(), mpCalm, false, 2, -1);
    SetStyleIdlePaletteClass(1, String("guard"), Handle<StyleGuide>(), mpCalm, false, 2, 3);
    for (ActingPaletteClass::PaletteClassStatus* s :
         {Hero(1), Hero(2), FindStyleIdleStatus(1, String("guard")),
          FindStyleIdleStatus(2, String("guard"))}) {
        s->SetStopCallback(&HearStop);
        s->SetEndCallback(&HearEnd);
    }
    Hero(1)->SetEndCallback(&RestartUnderDialog7);
    const Ptr<PlaybackController> heroController = Hero(1)->GetController();
    EXPECT_EQ(KeyName(*mpHero, "Talking Idle"), "loud.anm");
    Frames(0.6f); // faded in: the stop fades out

    StopActingForDialog(7);
    EXPECT_EQ(gStatusHeard, (std::vector<std::string>{"stop hero 1", "stop guard 2", "end guard 2"}));
    EXPECT_EQ(Hero(1), nullptr);
    EXPECT_EQ(FindStyleIdleStatus(2, String("guard")), nullptr);
    ASSERT_NE(Hero(3), nullptr) << "started by a callback of the stop";
    EXPECT_FALSE(Hero(3)->HasEnded());
    EXPECT_EQ(Hero(3)->GetDialogID(), 7);
    EXPECT_TRUE(heroController->HasFlags(PlaybackController::eCtrl_FadingOut));
    for (ActingPaletteClass::PaletteClassStatus* s : {Hero(2), FindStyleIdleStatus(1, String("guard"))}) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->HasEnded());
    }
    EXPECT_EQ(FindStyleIdleStatus(1, String("guard"))->GetDialogID(), 3);
    EXPECT_EQ(Hero(2)->GetDialogID(), -1);
    EXPECT_EQ(KeyName(*mpHero, "Talking Idle"), "loud.anm") << "slot 2 of the hero plays on";
    Frames(1.0f);
    EXPECT_EQ(gStatusHeard.size(), 3u) << "no callback runs twice";
    EXPECT_NE(Hero(2), nullptr);
    StopActingForDialog(-1);
    EXPECT_NE(Hero(2), nullptr) << "-1 names no dialog";
}

// A scene reset empties the four tables and ends the statuses' playback at once, without callbacks; the
// shutdown leaves no acting updater.
TEST_F(StyleIdles, ResetAndShutdownLetEverythingGo) {
    EXPECT_TRUE(gSceneHooks.mReset.Contains(&ActingMonitors::ResetAllMonitors));
    for (int32_t slot = 1; slot <= 4; ++slot)
        SetStyleIdlePaletteClass(slot, String("hero"), Handle<StyleGuide>(), mpCalm, false, -1, 4);
    Hero(1)->SetStopCallback(&HearStop);
    const Ptr<PlaybackController> controller = Hero(4)->GetController();
    EXPECT_EQ(CountActingMonitors(), 1);
    gSceneHooks.mReset.Call();
    for (int32_t slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(CountStyleIdleStatuses(slot), 0) << slot;
        EXPECT_EQ(Hero(slot), nullptr) << slot;
    }
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_TRUE(gStatusHeard.empty());
    EXPECT_EQ(CountActingMonitors(), 0);

    SetStyleIdlePaletteClass(1, String("hero"), Handle<StyleGuide>(), mpCalm, false, -1, -1);
    EXPECT_EQ(CountActingMonitors(), 1) << "made again with the next status";
    ActingMonitors::ReleaseMonitors();
    EXPECT_EQ(CountActingMonitors(), 0);
    EXPECT_EQ(CountStyleIdleStatuses(1), 0);
}

// What a style heard, and whether it went.
std::vector<std::string> gStyleNews;
class RecordingStyle : public Style {
public:
    ~RecordingStyle() override { gStyleNews.push_back("gone"); }
    bool OnAnimatedKey(PlaybackController* controller, AnimationValueInterfaceBase* value) override {
        gStyleNews.push_back(std::string("key ") + (controller ? "" : "bare ") +
                             std::to_string(value->mName.GetCRC() == Symbol("Style Idle").GetCRC()));
        return true;
    }
    void OnControllerRemoved(PlaybackController* controller) override {
        gStyleNews.push_back(std::string("removed ") +
                             (controller->GetName() == Symbol("mood") ? "mood" : "another"));
    }
};

// A style is attached and found on a node under a name; the animation player's values that target style
// keys and its controller removals reach the agent's style; deleting the object data ends the derived
// style.
TEST_F(StyleIdles, StyleObjectDataHearsTheAnimationPlayer) {
    MetaClassDescription* const type = GetMetaClassDescription<Style>();
    EXPECT_STREQ(type->mpTypeInfoName, "class Style");
    EXPECT_EQ(type->mpFirstMember, nullptr);
    Node* const node = mpHero->GetNode();
    EXPECT_EQ(Style::Find(*mpHero), nullptr);
    gStyleNews.clear();
    auto* const style = new RecordingStyle;
    ASSERT_EQ(Style::Attach(node, style, Symbol()), style);
    auto* const other = new RecordingStyle;
    ASSERT_EQ(Style::Attach(node, other, Symbol("other")), other);
    EXPECT_EQ(Style::Find(*mpHero), style);
    EXPECT_EQ(Style::Find(node, Symbol("other")), other);
    EXPECT_EQ(Style::Find(node, Symbol("missing")), nullptr);

    Animation animation;
    animation.mName = Symbol("mood");
    animation.mLength = 1.0f;
    auto* const key = new SingleValue<String>;
    key->mName = Symbol("Style Idle");
    key->mFlags |= kValueTargetsStyleKey;
    animation.AddValue(key);
    auto* const plain = new SingleValue<float>;
    plain->mName = Symbol("Alpha");
    animation.AddValue(plain);
    const Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetName(Symbol("mood"));
    AnimationManager* const manager = AnimationManager::Get(*mpHero, true);
    manager->mpAgent = mpHero;
    manager->ApplyAnimation(controller.get(), &animation);
    manager->RemoveController(controller.get());
    EXPECT_EQ(gStyleNews, (std::vector<std::string>{"key 1", "removed mood"}));

    node->DeleteObjData<Style>(Symbol());
    EXPECT_EQ(gStyleNews.back(), "gone");
    EXPECT_EQ(Style::Find(*mpHero), nullptr);
    gStyleNews.clear();
    node->DeleteObjData<Style>(Symbol("other"));
    EXPECT_EQ(gStyleNews, (std::vector<std::string>{"gone"}));
    // Made through the description: a base style, which takes every key.
    Style* const made = node->GetObjData<Style>(Symbol(), true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->OnAnimatedKey(nullptr, key));
}

// The actor's agent comes from the game's agent map, letter case ignored; empty for an actor it lacks and
// without a map.
TEST_F(StyleIdles, ActorToAgentNameAsksTheAgentMap) {
    EXPECT_EQ(ActorToAgentName(String("Hero")), String("")) << "no map named";
    AgentMap map;
    map.SetActor(String("Hero Actor"), String("hero"));
    map.SetActor(String("Night Watch"), String("guard"));
    const std::vector<uint8_t> bytes = WriteDescribedChecked(map);
    WriteFile(GameFolder::ePack, "acting.amap", std::string(bytes.begin(), bytes.end()));
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Agent Map"), String("acting.amap"));
    struct Case {
        const char* actor;
        const char* agent;
    };
    for (const Case c :
         {Case{"Hero Actor", "hero"}, Case{"NIGHT watch", "guard"}, Case{"Nobody", ""}, Case{"", ""}})
        EXPECT_EQ(ActorToAgentName(String(c.actor)), String(c.agent)) << c.actor;
}

} // namespace
} // namespace cvtest
