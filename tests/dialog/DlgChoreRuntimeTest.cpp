// The chore node's run: its chore on a controller of its own (fade-in by the chore's fade flag, looping
// by the node's), the early end at the last key of the "Chore Crossfade" track, and dialog pause, resume
// and stop forwarded to the controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "anim/PlaybackController.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "dialog/DlgChoreInstances.h"
#include "dialog/DlgNodeExchange.h"
#include "lang/LanguageResource.h"
#include "lang/Subtitle.h"
#include "scene/Agent.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/dialog/DlgSystemTestSupport.h"

namespace {

using dlgsys::DlgSystemTest;

class DlgChoreRun : public DlgSystemTest {
protected:
    void TearDown() override {
        PlaybackController::KillAll();
        PlaybackController::FlushPending();
        DlgSystemTest::TearDown();
    }
    Handle<Chore> AddChore(const char* name, float length, uint32_t flags = 0) {
        auto* const chore = new Chore;
        chore->mName = name;
        chore->mLength = length;
        chore->mFlags = flags;
        mpChore = chore;
        return Handle<Chore>(mCache.AddObject(String(name), chore, GetMetaClassDescription<Chore>()));
    }
    // A scene agent whose resource carries a "Chore Crossfade" track with keys at the times.
    void AddCrossfade(const std::vector<float>& times) {
        mpChore->AddAgent(String("room.scene"));
        ChoreResource* const resource = mpChore->GetResource(mpChore->AddResource(String("ROOM.scene")));
        auto* const track = new KeyframedValue<bool>;
        track->mName = Symbol("Chore Crossfade");
        for (const float t : times)
            track->mSamples.PushBackDefault().mTime = t;
        resource->mControlAnimation.AddValue(track);
    }
    DlgNodeChore* AddNode(const Handle<Chore>& chore, int32_t priority = 100) {
        DlgNodeChore* const node = Add<DlgNodeChore>("chore");
        node->mChore = chore;
        node->mPriority = priority;
        return node;
    }
    Ptr<DlgNodeInstanceChore> Make(DlgNodeChore& node, int32_t mode = eDlgMode_Run) {
        Ptr<DlgNodeInstance> instance;
        node.CreateInstance(instance, NewRun(mode), Handle<Dlg>());
        return Ptr<DlgNodeInstanceChore>(dynamic_cast<DlgNodeInstanceChore*>(instance.get()));
    }
    // A chore of that length whose row "hero" (an agent made for it) speaks "hero_line.langres" for the
    // whole chore.
    Handle<Chore> AddSpokenChore(const char* name, float length, uint32_t flags = 0) {
        if (!mpHero) {
            mpHero.reset(Agent::Create(String("hero"), nullptr));
            auto* const line = new LanguageResource(cvtest::MakeLine(9, "Evening all"));
            mCache.AddObject(String("hero_line.langres"), line, GetMetaClassDescription<LanguageResource>());
        }
        const Handle<Chore> handle = AddChore(name, length, flags);
        const int32_t resource = mpChore->AddResource(String("hero_line.langres"));
        mpChore->GetResource(resource)->mResLength = length;
        mpChore->GetAgent(mpChore->AddAgent(String("hero")))->AddResource(resource);
        return handle;
    }
    // The first controller of that name, held.
    static Ptr<PlaybackController> Named(const char* name) {
        const Symbol wanted(name);
        for (PlaybackController* c = PlaybackController::GetFirst(); c; c = PlaybackController::GetNext(c))
            if (c->GetName() == wanted)
                return Ptr<PlaybackController>(c);
        return nullptr;
    }
    static void Frames(int count, float seconds) {
        for (int i = 0; i < count; ++i)
            PlaybackController::UpdateAll(seconds, seconds);
    }

    Chore* mpChore = nullptr;
    std::unique_ptr<Agent> mpHero;
};

// Fade flag 0x2: a quarter-second fade-in from contribution 0; without it full contribution at once.
TEST_F(DlgChoreRun, FadeFlagFadesInOverAQuarterSecond) {
    for (const uint32_t flags : {0x2u, 0x0u}) {
        DlgNodeChore* const node = AddNode(AddChore(flags ? "fade.chore" : "plain.chore", 10.0f, flags), 40);
        const Ptr<DlgNodeInstanceChore> instance = Make(*node);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->Update(), 2);
        PlaybackController* const controller = instance->GetController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetPriority(), 40);
        EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Looping));
        if (flags) {
            EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_FadingIn));
            EXPECT_EQ(controller->GetContribution(), 0.0f);
            Frames(2, 0.1f);
            EXPECT_GT(controller->GetContribution(), 0.0f);
            EXPECT_LT(controller->GetContribution(), 1.0f);
            Frames(3, 0.1f);
            EXPECT_FLOAT_EQ(controller->GetContribution(), 1.0f);
        } else {
            EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_FadingIn));
            EXPECT_EQ(controller->GetContribution(), 1.0f);
        }
        instance->Stop();
    }
}

// Keys at 1.0 and 3.5: the node ends when the chore reaches 3.5, and the chore fades out over the
// remaining 6.5 s one priority up, still playing.
TEST_F(DlgChoreRun, CrossfadeEndsTheNodeAtTheLastKey) {
    DlgNodeChore* const node = AddNode(AddChore("talk.chore", 10.0f), 60);
    AddCrossfade({1.0f, 3.5f});
    const Ptr<DlgNodeInstanceChore> instance = Make(*node);
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_FLOAT_EQ(instance->GetCrossfadeTime(), 3.5f);
    const Ptr<PlaybackController> controller(instance->GetController());
    Frames(7, 0.5f); // the start frame does not advance
    EXPECT_FLOAT_EQ(controller->GetTime(), 3.0f);
    EXPECT_EQ(instance->Update(), 2);
    Frames(1, 0.5f);
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(controller->GetPriority(), 61);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_FadingOut));
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(instance->GetCrossfadeTime(), 0.0f);
    EXPECT_FLOAT_EQ(controller->GetTime(), 3.5f);
    // Over 6.5 s: after 3.25 s of it about half the contribution is left.
    Frames(7, 0.5f);
    EXPECT_NEAR(controller->GetContribution(), 0.5f, 0.08f);
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Finished));
}

// A node stored with the largest 32-bit priority (a damaged file) keeps it when the crossfade raises the
// fading chore one up, instead of overflowing.
TEST_F(DlgChoreRun, CrossfadeAtTheTopPriorityStaysThere) {
    constexpr int32_t kTop = 2147483647;
    DlgNodeChore* const node = AddNode(AddChore("top.chore", 4.0f), kTop);
    AddCrossfade({1.0f});
    const Ptr<DlgNodeInstanceChore> instance = Make(*node);
    EXPECT_EQ(instance->Update(), 2);
    const Ptr<PlaybackController> controller(instance->GetController());
    Frames(3, 0.5f); // the start frame does not advance
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(controller->GetPriority(), kTop);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_FadingOut));
}

// A last key at 0 (or no track) never fires: the node waits for the chore to finish.
TEST_F(DlgChoreRun, CrossfadeAtZeroNeverFires) {
    DlgNodeChore* const node = AddNode(AddChore("short.chore", 1.0f));
    AddCrossfade({0.0f});
    const Ptr<DlgNodeInstanceChore> instance = Make(*node);
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_EQ(instance->GetCrossfadeTime(), 0.0f);
    Frames(1, 0.0f);
    Frames(1, 0.5f);
    EXPECT_EQ(instance->Update(), 2);
    Frames(4, 0.5f);
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(instance->GetController(), nullptr);
}

TEST_F(DlgChoreRun, PauseResumeStopAndLooping) {
    DlgNodeChore* const node = AddNode(AddChore("loop.chore", 1.0f));
    node->mLooping = true;
    const Ptr<DlgNodeInstanceChore> instance = Make(*node);
    EXPECT_EQ(instance->Update(), 2);
    const Ptr<PlaybackController> controller(instance->GetController());
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Looping));
    Frames(1, 0.0f);
    Frames(10, 0.5f);
    EXPECT_EQ(instance->Update(), 2) << "a looping chore holds the node";
    instance->Pause();
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Held));
    const float held = controller->GetTime();
    Frames(3, 0.25f);
    EXPECT_EQ(controller->GetTime(), held);
    instance->Resume();
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Held));
    instance->Resume(); // not paused: nothing
    instance->mbRetireRequest = true;
    EXPECT_EQ(instance->Update(), 4);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(instance->GetController(), nullptr);
}

// Look-aheads play nothing (text mode counts); a node without a chore finishes at once.
TEST_F(DlgChoreRun, ModesAndMissingChore) {
    DlgNodeChore* const node = AddNode(AddChore("talk.chore", 2.0f));
    const Ptr<DlgNodeInstanceChore> evaluation = Make(*node, eDlgMode_Evaluate);
    EXPECT_EQ(evaluation->Update(), 3);
    EXPECT_EQ(evaluation->GetController(), nullptr);
    EXPECT_EQ(Count("chore"), 0);
    const Ptr<DlgNodeInstanceChore> text = Make(*node, eDlgMode_Text);
    EXPECT_EQ(text->Update(), 3);
    EXPECT_EQ(text->GetController(), nullptr);
    EXPECT_EQ(Count("chore"), 1);
    node->mChore = Handle<Chore>();
    const Ptr<DlgNodeInstanceChore> empty = Make(*node);
    EXPECT_EQ(empty->Update(), 3);
    EXPECT_EQ(Count("chore"), 2);
}

// A chore that a script kills while it starts (on hearing of its first line) stays ended, faded, looping
// or neither: its controller does not play on with nothing on it, and the node is done at once.
TEST_F(DlgChoreRun, AChoreKilledWhileItStartsStaysEnded) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool looping;
    };
    const Case cases[] = {
        {"plain.chore", 0x0u, false}, {"fade.chore", 0x2u, false}, {"loop.chore", 0x0u, true}};
    for (const Case& c : cases) {
        DlgNodeChore* const node = AddNode(AddSpokenChore(c.name, 5.0f, c.flags));
        node->mLooping = c.looping;
        const Ptr<DlgNodeInstanceChore> instance = Make(*node);
        cvtest::KillChoresAsTheirLinesStart();
        const int32_t state = instance->Update();
        Subtitle::ClearScriptCallbacks();
        const Ptr<PlaybackController> controller = Named(c.name);
        ASSERT_NE(controller, nullptr) << c.name;
        EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << c.name;
        EXPECT_FALSE(controller->IsActive()) << c.name;
        EXPECT_EQ(state, 3) << c.name;
        EXPECT_EQ(instance->GetController(), nullptr) << c.name;
        Frames(3, 0.5f);
        EXPECT_FALSE(controller->IsActive()) << c.name;
        Subtitle::EndAll();
    }
}

// ---- exchange ----

class DlgExchangeRun : public DlgChoreRun {
protected:
    void TearDown() override {
        ClearExchangeChoreAgentRemap();
        DlgChoreRun::TearDown();
    }
    DlgNodeExchange* AddExchange(const std::vector<std::pair<int32_t, int32_t>>& entries) {
        DlgNodeExchange* const node = Add<DlgNodeExchange>("exchange");
        for (const auto& [type, id] : entries) {
            DlgNodeExchange::Entry& entry = node->mEntries.PushBackDefault();
            entry.mType = type;
            entry.mID = id;
        }
        return node;
    }
    Ptr<DlgNodeInstanceExchange> MakeExchange(DlgNodeExchange& node, int32_t mode = eDlgMode_Run) {
        Ptr<DlgNodeInstance> instance;
        node.CreateInstance(instance, NewRun(mode), Handle<Dlg>());
        return Ptr<DlgNodeInstanceExchange>(dynamic_cast<DlgNodeInstanceExchange*>(instance.get()));
    }
};

constexpr int32_t kLine = 1;
constexpr int32_t kNote = 2;

// The node's own chore plays at its priority, truncated, with the exchange remap and without looping;
// the node waits until the controller has finished.
TEST_F(DlgExchangeRun, OwnChoreAtItsPriorityWithTheRemap) {
    DlgNodeExchange* const node = AddExchange({{kLine, 1}});
    node->mhChore = AddChore("act.chore", 1.0f, Chore::eLoop);
    node->mPriority = 9900.7f;
    mpChore->AddAgent(String("hero"));
    Map<String, String> remap;
    remap[String("hero")] = String("stand_in");
    SetExchangeChoreAgentRemap(remap);
    const Ptr<DlgNodeInstanceExchange> instance = MakeExchange(*node);
    EXPECT_EQ(instance->Update(), 2);
    const Ptr<PlaybackController> controller(instance->GetController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetPriority(), 9900);
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Looping));
    EXPECT_EQ(controller->GetObjData<Chore>(Symbol("Exchange-generated chore"), false), nullptr);
    ChoreInst* const played = ChoreInst::Find(controller.get());
    ASSERT_NE(played, nullptr);
    EXPECT_NE(played->FindAgentInstanceByName(String("stand_in")), nullptr);
    EXPECT_EQ(played->FindAgentInstanceByName(String("hero")), nullptr);
    for (int i = 0; i < 6 && !controller->HasFlags(PlaybackController::eCtrl_Finished); ++i)
        Frames(1, 0.5f);
    ASSERT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << "plays once";
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(instance->GetController(), nullptr);
    EXPECT_EQ(Count("exchange"), 1);
}

// The stored float priority is truncated toward zero; one past the integer range or not a number (a
// damaged file) plays at the most negative priority, as the processor truncates it.
TEST_F(DlgExchangeRun, OwnChorePriorityTruncatesEveryStoredValue) {
    struct Case {
        float stored;
        int32_t played;
    };
    const Case cases[] = {
        {-3.9f, -3}, {0.5f, 0}, {3.0e9f, INT32_MIN}, {-3.0e9f, INT32_MIN}, {std::nanf(""), INT32_MIN}};
    DlgNodeExchange* const node = AddExchange({{kLine, 1}});
    node->mhChore = AddChore("act.chore", 1.0f);
    for (const Case& c : cases) {
        node->mPriority = c.stored;
        const Ptr<DlgNodeInstanceExchange> instance = MakeExchange(*node);
        EXPECT_EQ(instance->Update(), 2) << c.stored;
        ASSERT_NE(instance->GetController(), nullptr) << c.stored;
        EXPECT_EQ(instance->GetController()->GetPriority(), c.played) << c.stored;
        instance->Stop();
    }
}

// Without a chore, line entries get the generated chore on a controller of its own (2, then 3 once the
// controller finished); notes only finish at once with no controller.
TEST_F(DlgExchangeRun, LinesWaitOnTheGeneratedChore) {
    DlgNodeExchange* const node = AddExchange({{kNote, 4}, {kLine, 2}});
    const Ptr<DlgNodeInstanceExchange> instance = MakeExchange(*node);
    EXPECT_EQ(instance->Update(), 2);
    const Ptr<PlaybackController> controller(instance->GetController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetPriority(), 9900);
    EXPECT_TRUE(controller->HasFlags(0x400000));
    Chore* const generated = controller->GetObjData<Chore>(Symbol("Exchange-generated chore"), false);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->mLength, 0.0f);
    EXPECT_EQ(generated->GetOwnHandle().GetObject(), generated);
    for (int i = 0; i < 4 && !controller->HasFlags(PlaybackController::eCtrl_Finished); ++i)
        Frames(1, 0.1f);
    ASSERT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(generated->GetOwnHandle().GetObject(), nullptr) << "the stop clears its own handle";

    DlgNodeExchange* const notes = Add<DlgNodeExchange>("notes");
    notes->mEntries.PushBackDefault().mType = kNote;
    const Ptr<DlgNodeInstanceExchange> quiet = MakeExchange(*notes);
    EXPECT_EQ(quiet->Update(), 3);
    EXPECT_EQ(quiet->GetController(), nullptr);
}

// Retiring a playing exchange stops and kills its controller and leaves state 4; look-aheads play
// nothing (text mode counts once).
TEST_F(DlgExchangeRun, RetireAndLookAheads) {
    DlgNodeExchange* const node = AddExchange({{kLine, 1}});
    node->mhChore = AddChore("long.chore", 30.0f);
    const Ptr<DlgNodeInstanceExchange> instance = MakeExchange(*node);
    EXPECT_EQ(instance->Update(), 2);
    const Ptr<PlaybackController> controller(instance->GetController());
    Frames(2, 0.5f);
    instance->mbRetireRequest = true;
    EXPECT_EQ(instance->Update(), 4);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_TRUE(controller->HasFlags(0x100000));
    EXPECT_EQ(instance->GetController(), nullptr);
    EXPECT_EQ(instance->GetState(), 4);
    instance->Stop(); // a second stop does nothing

    for (const int32_t mode : {eDlgMode_Evaluate, eDlgMode_Text}) {
        const Ptr<DlgNodeInstanceExchange> look = MakeExchange(*node, mode);
        EXPECT_EQ(look->Update(), 3) << mode;
        EXPECT_EQ(look->GetController(), nullptr) << mode;
    }
    EXPECT_EQ(Count("exchange"), 2) << "the play run and the text look-ahead";
}

// A line the exchange's chore speaks shows a subtitle that answers the Dlg instance's id; the playing id
// is back to -1 after the chore started.
TEST_F(DlgExchangeRun, SpokenLineCarriesTheDlgInstanceId) {
    const std::unique_ptr<Agent> hero(Agent::Create(String("hero"), nullptr));
    auto* const line = new LanguageResource(cvtest::MakeLine(9, "Evening all"));
    mCache.AddObject(String("hero_line.langres"), line, GetMetaClassDescription<LanguageResource>());
    DlgNodeExchange* const node = AddExchange({{kLine, 1}});
    node->mhChore = AddChore("spoken.chore", 5.0f);
    const int32_t resource = mpChore->AddResource(String("hero_line.langres"));
    mpChore->GetResource(resource)->mResLength = 5.0f;
    mpChore->GetAgent(mpChore->AddAgent(String("hero")))->AddResource(resource);
    const Ptr<DlgContext> run = NewRun();
    Ptr<DlgNodeInstance> instance;
    node->CreateInstance(instance, run, Handle<Dlg>());
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_EQ(mpManager->GetPlayingInstanceID(), -1);
    Frames(1, 0.1f);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetDialogInstanceID(), run->GetID());
    EXPECT_NE(run->GetID(), -1);
    instance->StopWithChildren();
    Subtitle::EndAll();
}

// An exchange chore that a script kills while it starts (on hearing of its first line) stays ended: its
// controller does not play on for the chore's length with nothing on it, and the node is done at once.
TEST_F(DlgExchangeRun, AnExchangeChoreKilledWhileItStartsStaysEnded) {
    DlgNodeExchange* const node = AddExchange({{kLine, 1}});
    node->mhChore = AddSpokenChore("say.chore", 5.0f);
    const Ptr<DlgNodeInstanceExchange> instance = MakeExchange(*node);
    cvtest::KillChoresAsTheirLinesStart();
    const int32_t state = instance->Update();
    Subtitle::ClearScriptCallbacks();
    const Ptr<PlaybackController> controller = Named("say.chore");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_FALSE(controller->IsActive());
    EXPECT_EQ(state, 3);
    EXPECT_EQ(instance->GetController(), nullptr);
    EXPECT_EQ(Count("exchange"), 1);
    Frames(3, 0.5f);
    EXPECT_FALSE(controller->IsActive());
    Subtitle::EndAll();
}

// The kind's visitor slot falls back to the plain node-instance slot.
struct PlayersSeen : DlgContextVisitor {
    void VisitChore(const Ptr<DlgNodeInstanceChore>&) override { ++mChores; }
    void VisitExchange(const Ptr<DlgNodeInstanceExchange>&) override { ++mExchanges; }
    int mChores = 0;
    int mExchanges = 0;
};

TEST_F(DlgExchangeRun, VisitorSlots) {
    const Ptr<DlgNodeInstanceExchange> exchange = MakeExchange(*AddExchange({}));
    const Ptr<DlgNodeInstanceChore> chore = Make(*AddNode(Handle<Chore>()));
    const Ptr<PlayersSeen> seen(new PlayersSeen);
    exchange->AcceptVisitor(seen);
    chore->AcceptVisitor(seen);
    EXPECT_EQ(seen->mChores, 1);
    EXPECT_EQ(seen->mExchanges, 1);
}

} // namespace
