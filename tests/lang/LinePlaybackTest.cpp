// A line played on a controller (operation 3 of both line types): the controller is flagged as voice and
// carries the voice as a sound, it is tagged with the legacy dialog being created, a subtitle of the line
// is on it, and the speaker's text object shows it unless the line hides its subtitle. The line's lip-sync
// animation goes to the lip-sync library when it takes it, else plays with the speaker's base mouth pose.
#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "audio/Sound.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "foundation/Callbacks.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResource.h"
#include "chore/CurrentDialogIds.h"
#include "lang/LineDialogIds.h"
#include "lang/LinePlayback.h"
#include "lang/Subtitle.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/lang/LangTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Speaker final : public AnimatedValueBinding {
public:
    explicit Speaker(Agent* agent) : mpAgent(agent) {}
    Agent* GetAgent() const override { return mpAgent; }
    bool BindValue(AnimationValueInterfaceBase*, PlaybackController*) override { return false; }
    Agent* mpAgent;
};

class LinePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        RegisterLangMetaClassDescriptions();
        mWorld = std::make_unique<cvtest::SoundWorld>();
        mWorld->WriteBytes("line1.wav", cvtest::MakeWave(22050, 1, 22050, 100));
        mHero.reset(Agent::Create(String("hero"), nullptr));
        ASSERT_TRUE(mHero);
        mpText = new RenderObject_Text(nullptr);
        ASSERT_TRUE(mHero->GetNode()->AddObjData(mpText, Symbol()));
        mController = new PlaybackController();
        mController->SetLength(1.0f);
    }
    void TearDown() override {
        Subtitle::EndAll();
        Subtitle::ClearReportedMissing();
        GetCurrentDialogIds() = CurrentDialogIds{};
        LanguageDatabase::ReleaseLoaded();
        mHero.reset();
        mController = nullptr;
        PlaybackController::FlushPending();
        mWorld.reset();
    }

    template <class T> static void WriteObject(const char* name, T& object) {
        MetaStream stream;
        ASSERT_TRUE(stream.Open(name, MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(stream, &object, GetMetaClassDescription<T>()));
        ASSERT_TRUE(stream.Close());
    }

    // The current database holding one line; the line as the database keeps it.
    static Ptr<LanguageResource> CurrentLine(int32_t id, const char* text, uint32_t flags = 0,
                                             const char* voice = "") {
        LanguageDatabase written;
        written.mLanguageResources[id] = cvtest::MakeLine(id, text, voice);
        written.mLanguageResources[id].mFlags.mFlags = flags;
        WriteObject("lines.langdb", written);
        if (!LanguageDatabase::MakeCurrent(String("lines.langdb")))
            return nullptr;
        LanguageDatabase* const database = LanguageDatabase::GetCurrent().GetObject();
        return database ? database->FindResource(id) : nullptr;
    }

    // Operation 3 of the type, as a chore runs it for the hero.
    int Play(void* line, MetaClassDescription* type, ChoreResource* resource = nullptr) {
        Speaker speaker(mHero.get());
        AnimationPlayRecord record;
        record.mpChoreResource = resource;
        record.mpAgentInstance = &speaker;
        record.mpController = mController.get();
        const MetaOperationFn play = type->GetOperation(eMetaOp_PlayOnController);
        return play ? play(line, type, nullptr, &record) : -1;
    }

    std::unique_ptr<cvtest::SoundWorld> mWorld;
    std::unique_ptr<Agent> mHero;
    RenderObject_Text* mpText = nullptr;
    Ptr<PlaybackController> mController;
};

// A line of the current database played by itself (no chore resource names it).
TEST_F(LinePlaybackTest, OlderLinePlaysVoiceAndSubtitle) {
    GetCurrentDialogIds().mCreatingInstanceId = 8;
    const Ptr<LanguageResource> line = CurrentLine(1, "Welcome [bows] home", 0, "line1.wav");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Play(line.get(), GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);

    EXPECT_TRUE(mController->HasFlags(PlaybackController::eCtrl_Voice));
    const Sound* const voice = mController->GetObjData<Sound>(Symbol(), false);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetSoundData().GetObjectName(), "line1.wav");
    const DialogInstanceTag* const tag =
        mController->GetObjData<DialogInstanceTag>(Symbol("dialog_instance"), false);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->mID, 8);

    ASSERT_EQ(Subtitle::GetCount(), 1);
    const Subtitle* const subtitle = Subtitle::GetAt(0);
    EXPECT_EQ(subtitle->GetController().get(), mController.get());
    EXPECT_EQ(subtitle->GetDialogInstanceID(), 8);
    EXPECT_EQ(subtitle->GetDisplayAgent(), mHero.get());
    EXPECT_TRUE(subtitle->GetLine().mbDatabaseLine);
    EXPECT_EQ(subtitle->GetLine().mDatabaseLineID, 1);
    EXPECT_EQ(mpText->GetDisplayText(), "Welcome home");
    EXPECT_EQ(mpText->GetPlaybackController(), mController.get());
}

// Without a dialog being created the controller carries no tag; a line that hides its subtitle still has
// one, but the hero's text object does not show it.
TEST_F(LinePlaybackTest, HiddenLineHasASubtitleThatIsNotShown) {
    const Ptr<LanguageResource> line = CurrentLine(2, "Quietly", LanguageResource::eFlag_HideSubtitles);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Play(line.get(), GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);
    EXPECT_EQ(mController->GetObjData<DialogInstanceTag>(Symbol("dialog_instance"), false), nullptr);
    EXPECT_EQ(mController->GetObjData<Sound>(Symbol(), false), nullptr);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_TRUE(Subtitle::GetAt(0)->IsHidden());
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "Quietly");
    EXPECT_EQ(mpText->GetPlaybackController(), nullptr);
    EXPECT_EQ(mpText->GetDisplayText(), "");
}

// A newer line shows the text its databases hold for its id.
TEST_F(LinePlaybackTest, NewerLineShowsItsDatabaseText) {
    LanguageDB database;
    LanguageRes stored;
    stored.mID = 77;
    LanguageResLocal local;
    local.mText = "From the database";
    stored.mLocalData.PushBack(local);
    database.mLanguageResources[77] = stored;
    LanguageRes played;
    played.mID = 77;
    EXPECT_EQ(Play(&played, GetMetaClassDescription<LanguageRes>()), eMetaOp_Succeed);
    EXPECT_TRUE(mController->HasFlags(PlaybackController::eCtrl_Voice));
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "From the database");
}

// A chore's newer line is held by the subtitle under the resource's name; its id picks the text in the
// databases.
TEST_F(LinePlaybackTest, ChoreNewerLineIsHeldByItsName) {
    LanguageDB database;
    LanguageRes stored;
    stored.mID = 78;
    stored.mLocalData.PushBackDefault().mText = "Lamps lit";
    database.mLanguageResources[78] = stored;
    LanguageRes file;
    file.mID = 78;
    WriteObject("lamps.lang", file);
    const Handle<LanguageRes> loaded(String("lamps.lang"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    ChoreResource resource;
    resource.mResName = "lamps.lang";
    EXPECT_EQ(Play(loaded.GetObject(), GetMetaClassDescription<LanguageRes>(), &resource), eMetaOp_Succeed);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetLanguageRes().GetObjectName(), "lamps.lang");
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "Lamps lit");
}

// A chore's line resource is held by the subtitle under the resource's name.
TEST_F(LinePlaybackTest, ChoreLineIsHeldByItsName) {
    LanguageResource stored;
    stored.mText = "From the file";
    WriteObject("hello.langres", stored);
    const Handle<LanguageResource> loaded(String("hello.langres"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    ChoreResource resource;
    resource.mResName = "hello.langres";
    EXPECT_EQ(Play(loaded.GetObject(), GetMetaClassDescription<LanguageResource>(), &resource),
              eMetaOp_Succeed);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetLanguageResource().GetObjectName(), "hello.langres");
    EXPECT_FALSE(Subtitle::GetAt(0)->GetLine().mbDatabaseLine);
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "From the file");
    EXPECT_EQ(mpText->GetDisplayText(), "From the file");
}

// The lip-sync library hears of the line's animation with the speaker. When it takes it nothing plays on
// the controller; when it does not, the animation plays there, followed by the speaker's "Phoneme Base
// Animation" when that key names one (each animation played on a voice line holds its record twice).
TEST_F(LinePlaybackTest, LipSyncTakesTheAnimationOrItPlaysOverTheBasePose) {
    MetaClassDescription* const animationType = GetMetaClassDescription<Animation>();
    Animation lips;
    Animation rest;
    const Handle<Animation> lipsHandle =
        Handle<Animation>::CreateForObject(String("hello_lips.anm"), animationType, &lips);
    const Handle<Animation> restHandle =
        Handle<Animation>::CreateForObject(String("mouth_rest.anm"), animationType, &rest);
    lips.SetHandleObjectInfo(lipsHandle.GetHandleObjectInfo());
    rest.SetHandleObjectInfo(restHandle.GetHandleObjectInfo());
    const Ptr<LanguageResource> line = CurrentLine(4, "Evening");
    ASSERT_NE(line, nullptr);
    line->mhAnimation = lipsHandle;
    const Handle<PropertySet> heroProps = Agent::CreateAgentProps(String("hero_lines.prop"));
    ASSERT_NE(heroProps.GetObject(), nullptr);
    mHero->SetPropertyHandles(heroProps, Handle<PropertySet>());
    AnimOrChore base;
    base.SetAnimation(restHandle);

    static bool sTakes = false;
    static Agent* sSpeaker = nullptr;
    static std::string sAnimation;
    gLinePlaybackHooks.PlayLipSync = [](Agent& speaker, const Handle<Animation>& animation,
                                        PlaybackController&) {
        sSpeaker = &speaker;
        sAnimation = animation.GetObjectName().c_str();
        return sTakes;
    };
    struct Case {
        bool takes;
        bool basePose;
        int locks;
    };
    const Case cases[] = {{true, true, 0}, {false, false, 2}, {false, true, 4}};
    for (const Case& c : cases) {
        sTakes = c.takes;
        sSpeaker = nullptr;
        sAnimation.clear();
        if (c.basePose)
            heroProps.GetObject()->SetKeyValue(Symbol("Phoneme Base Animation"), base);
        else
            heroProps.GetObject()->RemoveKey(Symbol("Phoneme Base Animation"));
        mController = new PlaybackController();
        mController->SetLength(1.0f);
        EXPECT_EQ(Play(line.get(), GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);
        EXPECT_EQ(sSpeaker, mHero.get());
        EXPECT_EQ(sAnimation, "hello_lips.anm");
        EXPECT_EQ(mController->GetResourceLockCount(), c.locks) << c.takes << c.basePose;
        EXPECT_EQ(Subtitle::GetCount(), 1);
        Subtitle::EndAll();
        mController = nullptr;
        PlaybackController::FlushPending();
    }
    gLinePlaybackHooks = LinePlaybackHooks{};
    mHero->SetPropertyHandles(Handle<PropertySet>(), Handle<PropertySet>());
}

// The lip-sync library starts its chore on the speaker at once; a speaker that is also a camera has the
// chore's layer pushed, and a camera-change callback there may delete it. The line then goes on without
// it: its subtitle shows on no one.
TEST_F(LinePlaybackTest, ASpeakerEndedAsItsLipSyncStartsShowsTheSubtitleOnNoOne) {
    Animation lips;
    const Handle<Animation> lipsHandle = Handle<Animation>::CreateForObject(
        String("bye_lips.anm"), GetMetaClassDescription<Animation>(), &lips);
    lips.SetHandleObjectInfo(lipsHandle.GetHandleObjectInfo());
    const Ptr<LanguageResource> line = CurrentLine(5, "Farewell");
    ASSERT_NE(line, nullptr);
    line->mhAnimation = lipsHandle;
    static std::unique_ptr<Agent>* sHero = nullptr;
    sHero = &mHero;
    gLinePlaybackHooks.PlayLipSync = [](Agent&, const Handle<Animation>&, PlaybackController&) {
        sHero->reset();
        return true;
    };
    mpText = nullptr;
    EXPECT_EQ(Play(line.get(), GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetDisplayAgent(), nullptr);
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "Farewell");
    gLinePlaybackHooks = LinePlaybackHooks{};
}

// A script that hears of the new subtitle may choose the agent that displays it: its choice stands over
// the speaker's text object.
Agent* gNarrator = nullptr;
void ShowOnTheNarrator(int id) {
    Subtitle::FindByID(id)->BindDisplayAgent(gNarrator);
}

TEST_F(LinePlaybackTest, CreateCallbackChoosesTheDisplayAgent) {
    std::unique_ptr<Agent> narrator(Agent::Create(String("narrator"), nullptr));
    ASSERT_TRUE(narrator);
    RenderObject_Text* const narratorText = new RenderObject_Text(nullptr);
    ASSERT_TRUE(narrator->GetNode()->AddObjData(narratorText, Symbol()));
    gNarrator = narrator.get();
    Subtitle::GetCreateCallback().Add(NewCallback(&ShowOnTheNarrator));
    const Ptr<LanguageResource> line = CurrentLine(5, "Meanwhile, at the harbour");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Play(line.get(), GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);
    Subtitle::ClearScriptCallbacks();
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetDisplayAgent(), narrator.get());
    EXPECT_EQ(narratorText->GetDisplayText(), "Meanwhile, at the harbour");
    EXPECT_EQ(mpText->GetPlaybackController(), nullptr);
    Subtitle::EndAll();
    gNarrator = nullptr;
}

// Without a controller nothing plays.
TEST_F(LinePlaybackTest, NoControllerFails) {
    LanguageResource line;
    line.mText = "x";
    AnimationPlayRecord record;
    MetaClassDescription* const type = GetMetaClassDescription<LanguageResource>();
    EXPECT_EQ(type->GetOperation(eMetaOp_PlayOnController)(&line, type, nullptr, &record), eMetaOp_Fail);
    EXPECT_EQ(Subtitle::GetCount(), 0);
}

} // namespace

namespace {

// A script hearing of a chore's first line ends the chore that plays it.
void FinishTheLinesChore(int id) {
    Subtitle* const subtitle = Subtitle::FindByID(id);
    const Ptr<PlaybackController> line = subtitle ? subtitle->GetController() : nullptr;
    if (PlaybackController* const chore = line ? line->GetParent() : nullptr)
        chore->Finish();
}

// A chore ended by a script that hears of its first line's subtitle stops there: its later lines do not
// start, and the chore's instance is gone from its controller.
TEST_F(LinePlaybackTest, ChoreEndedByItsLinesCallbackStopsThere) {
    LanguageResource first;
    first.mText = "First";
    WriteObject("first.langres", first);
    LanguageResource second;
    second.mText = "Second";
    WriteObject("second.langres", second);
    Chore chore;
    chore.mName = "talk.chore";
    chore.mLength = 2.0f;
    const int32_t row = chore.AddAgent(String("hero"));
    for (const char* name : {"first.langres", "second.langres"}) {
        const int32_t index = chore.AddResource(String(name));
        chore.GetResource(index)->mResLength = 1.0f;
        chore.GetAgent(row)->AddResource(index);
    }
    Subtitle::GetCreateCallback().Add(NewCallback(&FinishTheLinesChore));
    const Ptr<PlaybackController> controller(new PlaybackController());
    chore.CreateInstance(0, nullptr, controller.get());
    Subtitle::ClearScriptCallbacks();
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(ChoreInst::Find(controller.get()), nullptr);
    for (int32_t i = 0; i < Subtitle::GetCount(); ++i)
        EXPECT_NE(Subtitle::GetAt(i)->GetText(), "Second");
}

// A script hearing of a line's subtitle takes the line's row out of the chore that is starting.
Chore* gpChoreLosingItsRow = nullptr;
void RemoveTheFirstRow(int) {
    if (gpChoreLosingItsRow && gpChoreLosingItsRow->GetNumAgents() > 0)
        gpChoreLosingItsRow->RemoveAgent(0);
}

// A row taken out of the chore while its line starts leaves the rows after it to start all the same.
TEST_F(LinePlaybackTest, RowRemovedWhileTheChoreStartsLeavesTheOtherRowsPlaying) {
    Chore chore;
    for (const char* name : {"speaker", "listener", "bystander"})
        chore.AddAgent(String(name));
    chore.GetResource(chore.AddResource(String("removed.langres")))->mResLength = 1.0f;
    chore.GetAgent(0)->AddResource(0);
    chore.mName = "rows.chore";
    chore.mLength = 1.0f;
    LanguageResource line;
    line.mText = "Hello";
    WriteObject("removed.langres", line);
    gpChoreLosingItsRow = &chore;
    Subtitle::GetCreateCallback().Add(NewCallback(&RemoveTheFirstRow));
    const Ptr<PlaybackController> controller(new PlaybackController());
    ChoreInst* const inst = chore.CreateInstance(0, nullptr, controller.get());
    Subtitle::ClearScriptCallbacks();
    gpChoreLosingItsRow = nullptr;
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(chore.GetNumAgents(), 2);
    EXPECT_NE(inst->FindAgentInstanceByName(String("speaker")), nullptr);
    EXPECT_NE(inst->FindAgentInstanceByName(String("listener")), nullptr);
    EXPECT_NE(inst->FindAgentInstanceByName(String("bystander")), nullptr);
    controller->Finish();
}

} // namespace
