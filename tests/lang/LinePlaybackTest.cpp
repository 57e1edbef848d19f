// A line played on a controller (operation 3 of both line types): the controller is flagged as voice and
// carries the voice as a sound, it is tagged with the legacy dialog being created, a subtitle of the line
// is on it, and the speaker's text object shows it unless the line hides its subtitle.
#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "audio/Sound.h"
#include "chore/ChoreResource.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageResource.h"
#include "chore/CurrentDialogIds.h"
#include "lang/LineDialogIds.h"
#include "lang/LinePlayback.h"
#include "lang/Subtitle.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "tests/audio/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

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
        mHero.reset();
        mController = nullptr;
        PlaybackController::FlushPending();
        mWorld.reset();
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

TEST_F(LinePlaybackTest, OlderLinePlaysVoiceAndSubtitle) {
    GetCurrentDialogIds().mCreatingInstanceId = 8;
    LanguageResource line;
    line.mId = 1;
    line.mText = "Welcome [bows] home";
    line.mhVoiceData = Handle<SoundData>(String("line1.wav"));
    EXPECT_EQ(Play(&line, GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);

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
    EXPECT_EQ(mpText->GetDisplayText(), "Welcome home");
    EXPECT_EQ(mpText->GetPlaybackController(), mController.get());
}

// Without a dialog being created the controller carries no tag; a line that hides its subtitle still has
// one, but the hero's text object does not show it.
TEST_F(LinePlaybackTest, HiddenLineHasASubtitleThatIsNotShown) {
    LanguageResource line;
    line.mText = "Quietly";
    line.mFlags.mFlags = LanguageResource::eFlag_HideSubtitles;
    EXPECT_EQ(Play(&line, GetMetaClassDescription<LanguageResource>()), eMetaOp_Succeed);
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

// A chore's line resource is held by the subtitle under the resource's name.
TEST_F(LinePlaybackTest, ChoreLineIsHeldByItsName) {
    LanguageResource stored;
    stored.mText = "From the file";
    MetaStream stream;
    ASSERT_TRUE(stream.Open("hello.langres", MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(stream, &stored, GetMetaClassDescription<LanguageResource>()));
    ASSERT_TRUE(stream.Close());
    const Handle<LanguageResource> loaded(String("hello.langres"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    ChoreResource resource;
    resource.mResName = "hello.langres";
    EXPECT_EQ(Play(loaded.GetObject(), GetMetaClassDescription<LanguageResource>(), &resource),
              eMetaOp_Succeed);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetLanguageResource().GetObjectName(), "hello.langres");
    EXPECT_EQ(Subtitle::GetAt(0)->GetLine().mpDatabaseLine.get(), nullptr);
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "From the file");
    EXPECT_EQ(mpText->GetDisplayText(), "From the file");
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
