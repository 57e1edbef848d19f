// Timed texts of the dialog user interface: each line shows for max(1.0, letters x 0.075) seconds
// (markup not counted), the lines play in turn each with its subtitle, and the run hears once that the
// exchange is done: after the last line, or when its timed texts are finished early. Reset deletes them
// all without telling anyone, and so does closing every scene while the legacy dialog system is chosen.
#include "anim/PlaybackController.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Callbacks.h"
#include "foundation/Periodic.h"
#include "foundation/String.h"
#include "lang/DialogUI.h"
#include "lang/InstallLangSeams.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResource.h"
#include "lang/LineDialogIds.h"
#include "lang/Subtitle.h"
#include "lang/TimedText.h"
#include "scene/Scene.h"
#include "tests/lang/LangTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int32_t> gDone;

class TimedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageDatabase empty;
        ASSERT_TRUE(cvtest::LangWorld::WriteObject("lines.langdb", empty));
        ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("lines.langdb")));
        mpDatabase = LanguageDatabase::GetCurrent().GetObject();
        ASSERT_NE(mpDatabase, nullptr);
        gDone.clear();
        gTimedTextHooks.ExchangeDone = [](int32_t id) { gDone.push_back(id); };
        *GetTimedTextOptions() = 0;
    }
    void TearDown() override {
        DialogUI::Reset();
        Subtitle::EndAll();
        Subtitle::ClearReportedMissing();
        gTimedTextHooks = TimedTextHooks{};
        *GetTimedTextOptions() = 0;
        PlaybackController::FlushPending();
    }

    // Database lines of the texts, under new ids.
    DCArray<int32_t> Lines(std::initializer_list<const char*> texts) {
        DCArray<int32_t> ids;
        for (const char* text : texts) {
            const int32_t id = mNextLine++;
            mpDatabase->mLanguageResources[id] = cvtest::MakeLine(id, text);
            ids.PushBack(id);
        }
        return ids;
    }
    // One frame as the frame step runs it: controllers first, then the per-frame updaters.
    static void Frame(float seconds) {
        PlaybackController::UpdateAll(seconds, seconds);
        Periodic::UpdateAll();
    }

    cvtest::LangWorld mWorld;
    LanguageDatabase* mpDatabase = nullptr;
    int32_t mNextLine = 1;
};

TEST_F(TimedTextTest, LineSeconds) {
    struct Case {
        const char* text;
        float seconds;
    };
    const Case cases[] = {
        {"Hello there", 1.0f},
        {"0123456789012345678901234567890123456789", 3.0f},
        {"[sighs] 0123456789012345678901234567890123456789 {nod}", 3.0f},
        {"", 1.0f},
        {"01234567890123456789", 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TimedText::GetLineSeconds(String(c.text)), c.seconds, 1e-5f) << c.text;
}

// "Hello there" shows for 1.0 s, the 40-letter line for 3.0 s: the exchange is done once, after 4.0 s.
TEST_F(TimedTextTest, LinesPlayInTurnThenTheExchangeIsDone) {
    DialogUI::AddTimedText(7, Lines({"Hello there", "0123456789012345678901234567890123456789"}));
    Periodic::UpdateAll(); // the frame that added it starts the first line
    TimedText* const text = DialogUI::FindTimedText(7);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLineIndex(), 0);
    const Ptr<PlaybackController> first = text->GetPlaybackController();
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->GetLength(), 1.0f);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetText(), "Hello there");
    EXPECT_EQ(Subtitle::GetAt(0)->GetDialogInstanceID(), 7);

    Frame(0.5f);
    Frame(0.5f); // 1.0 s: the second line
    EXPECT_EQ(text->GetLineIndex(), 1);
    EXPECT_FLOAT_EQ(text->GetPlaybackController()->GetLength(), 3.0f);
    for (int i = 0; i < 5; ++i)
        Frame(0.5f); // 3.5 s
    EXPECT_TRUE(gDone.empty());
    EXPECT_NE(DialogUI::FindTimedText(7), nullptr);
    Frame(0.5f); // 4.0 s
    EXPECT_EQ(gDone, std::vector<int32_t>{7});
    EXPECT_EQ(DialogUI::FindTimedText(7), nullptr);
    for (int i = 0; i < 4; ++i)
        Frame(0.5f);
    EXPECT_EQ(gDone, std::vector<int32_t>{7});
    EXPECT_EQ(Subtitle::GetCount(), 0);
}

TEST_F(TimedTextTest, FinishEndsOnlyThatDialog) {
    DialogUI::AddTimedText(1, Lines({"One line", "Another"}));
    DialogUI::AddTimedText(2, Lines({"Second dialog"}));
    Periodic::UpdateAll();
    const Ptr<PlaybackController> ofOne = DialogUI::FindTimedText(1)->GetPlaybackController();
    DialogUI::FinishDialogTimedTexts(1);
    EXPECT_EQ(gDone, std::vector<int32_t>{1});
    EXPECT_EQ(DialogUI::FindTimedText(1), nullptr);
    ASSERT_NE(DialogUI::FindTimedText(2), nullptr);
    Frame(0.1f);
    EXPECT_TRUE(ofOne->HasFlags(PlaybackController::eCtrl_Finished)); // its subtitle advanced to the end
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetDialogInstanceID(), 2);
    DialogUI::FinishDialogTimedTexts(1);
    EXPECT_EQ(gDone, std::vector<int32_t>{1});
}

// With the chore option the finished line's controller finishes at once.
TEST_F(TimedTextTest, FinishWithChoresFinishesTheController) {
    *GetTimedTextOptions() = kTimedTextPlaysChores;
    DialogUI::AddTimedText(3, Lines({"Line"}));
    Periodic::UpdateAll();
    const Ptr<PlaybackController> controller = DialogUI::FindTimedText(3)->GetPlaybackController();
    DialogUI::FinishDialogTimedTexts(3);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
}

TEST_F(TimedTextTest, ResetDeletesEveryTimedTextSilently) {
    DialogUI::AddTimedText(4, Lines({"a"}));
    DialogUI::AddTimedText(5, Lines({"b"}));
    Periodic::UpdateAll();
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 2);
    DialogUI::Reset();
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 0);
    Frame(2.0f);
    EXPECT_TRUE(gDone.empty());
    EXPECT_EQ(Subtitle::GetCount(), 0);
}

// Scene::RemoveAll drops the legacy system's timed texts without telling the runs; with the Dlg system
// chosen they stay (its own manager resets instead).
TEST_F(TimedTextTest, ClosingEverySceneDropsLegacyTimedTexts) {
    InstallLangSeams();
    const DialogSeams saved = gDialogSeams;
    DialogUI::AddTimedText(6, Lines({"Mind the tide"}));
    Periodic::UpdateAll();
    gDialogSeams.IsDlg20SystemEnabled = [] { return true; };
    Scene::RemoveAll();
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 1);
    gDialogSeams.IsDlg20SystemEnabled = [] { return false; };
    Scene::RemoveAll();
    gDialogSeams = saved;
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 0);
    Frame(2.0f);
    EXPECT_TRUE(gDone.empty());
    EXPECT_EQ(Subtitle::GetCount(), 0);
}

// A script that hears of a new subtitle may end the dialog while its timed text starts the line: finishing
// the dialog's timed texts tells the run once, resetting the interface tells no one, and either way the
// line just started ends with the timed text.
void FinishDialog11(int) {
    DialogUI::FinishDialogTimedTexts(11);
}
void ResetInterface(int) {
    DialogUI::Reset();
}

TEST_F(TimedTextTest, EndedWhileItsLineStarts) {
    struct Case {
        void (*onCreate)(int);
        std::vector<int32_t> told;
    };
    const Case cases[] = {{&FinishDialog11, {11}}, {&ResetInterface, {}}};
    for (const Case& c : cases) {
        gDone.clear();
        Subtitle::GetCreateCallback().Add(NewCallback(c.onCreate));
        DialogUI::AddTimedText(11, Lines({"Hello there", "Goodbye"}));
        Periodic::UpdateAll();
        Subtitle::ClearScriptCallbacks();
        EXPECT_EQ(DialogUI::FindTimedText(11), nullptr);
        Frame(0.1f);
        Frame(0.1f);
        EXPECT_EQ(gDone, c.told);
        EXPECT_EQ(Subtitle::GetCount(), 0);
    }
}

// Runs hear of ended texts while those still live: the first run heard goes on to its next exchange (a new
// text), and the second, asking about the text it held, must find it ended, not the new text at its address.
// The same holds when a run's texts are finished early and each report starts another exchange.
const TimedText* gHeldOf22 = nullptr;
std::vector<bool> gHeldPlayingWhenTold;
std::vector<const TimedText*> gNewTexts;

void OnDoneStartNextExchange(int32_t id) {
    gDone.push_back(id);
    if (id == 22)
        gHeldPlayingWhenTold.push_back(DialogUI::IsTimedTextPlaying(gHeldOf22));
    gNewTexts.push_back(DialogUI::AddTimedText(id == 21 ? 21 : 23, DCArray<int32_t>()));
}

TEST_F(TimedTextTest, RunsAreToldBeforeEndedTextsAreFreed) {
    gNewTexts.clear();
    gHeldPlayingWhenTold.clear();
    gTimedTextHooks.ExchangeDone = &OnDoneStartNextExchange;
    const TimedText* const of21 = DialogUI::AddTimedText(21, DCArray<int32_t>());
    gHeldOf22 = DialogUI::AddTimedText(22, DCArray<int32_t>());
    Periodic::UpdateAll();
    EXPECT_EQ(gDone, (std::vector<int32_t>{21, 22}));
    EXPECT_EQ(gHeldPlayingWhenTold, std::vector<bool>{false});
    ASSERT_EQ(gNewTexts.size(), 2u);
    EXPECT_NE(gNewTexts[0], of21);
    EXPECT_NE(gNewTexts[0], gHeldOf22);
    EXPECT_TRUE(DialogUI::IsTimedTextPlaying(gNewTexts[0]));
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 2);

    // Finished early: two texts of run 22; the second is asked about at both reports.
    gDone.clear();
    gHeldPlayingWhenTold.clear();
    gNewTexts.clear();
    DialogUI::Reset();
    DialogUI::AddTimedText(22, Lines({"One"}));
    gHeldOf22 = DialogUI::AddTimedText(22, Lines({"Two"}));
    Periodic::UpdateAll();
    DialogUI::FinishDialogTimedTexts(22);
    EXPECT_EQ(gDone, (std::vector<int32_t>{22, 22}));
    EXPECT_EQ(gHeldPlayingWhenTold, (std::vector<bool>{false, false}));
    EXPECT_EQ(DialogUI::FindTimedText(22), nullptr);
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 2); // the two of run 23
}

// An exchange without lines is done at the first update.
TEST_F(TimedTextTest, NoLinesIsDoneAtOnce) {
    DialogUI::AddTimedText(9, DCArray<int32_t>());
    Periodic::UpdateAll();
    EXPECT_EQ(gDone, std::vector<int32_t>{9});
}

} // namespace
