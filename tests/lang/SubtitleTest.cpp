// Subtitles: ids in creation order, the create and destroy callbacks with the id, sequences over a
// controller tree, the search for a dialog's playing subtitle, advancing the one that ends first, the
// end of a subtitle with its controller, display on an agent's text object (not for hidden lines, nor
// with subtitles turned off), the end of them all when the script host goes, and a scene switch
// forgetting the lines reported missing.
#include "anim/PlaybackController.h"
#include "app/GameEngine.h"
#include "foundation/Callbacks.h"
#include "lang/InstallLangSeams.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResource.h"
#include "chore/CurrentDialogIds.h"
#include "lang/LineDialogIds.h"
#include "lang/Subtitle.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/SceneHooks.h"
#include "tests/lang/LangTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gHeard;

void OnCreate(int id) {
    gHeard.push_back("create " + std::to_string(id));
}
void OnDestroy(int id) {
    gHeard.push_back("destroy " + std::to_string(id));
}
void OnBegin(int id) {
    gHeard.push_back("begin " + std::to_string(id));
}
void OnEnd(int id) {
    gHeard.push_back("end " + std::to_string(id));
}

class SubtitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty current database that the tests' lines join in memory.
        LanguageDatabase empty;
        ASSERT_TRUE(cvtest::LangWorld::WriteObject("lines.langdb", empty));
        ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("lines.langdb")));
        mpDatabase = LanguageDatabase::GetCurrent().GetObject();
        ASSERT_NE(mpDatabase, nullptr);
        gHeard.clear();
        Subtitle::GetCreateCallback().Add(NewCallback(&OnCreate));
        Subtitle::GetDestroyCallback().Add(NewCallback(&OnDestroy));
        Subtitle::GetBeginSequenceCallback().Add(NewCallback(&OnBegin));
        Subtitle::GetEndSequenceCallback().Add(NewCallback(&OnEnd));
    }
    void TearDown() override {
        Subtitle::EndAll();
        Subtitle::ClearScriptCallbacks();
        Subtitle::ClearReportedMissing();
        GetCurrentDialogIds() = CurrentDialogIds{};
        mControllers.clear();
        PlaybackController::FlushPending();
    }

    // A playing controller of that length, at that time.
    PlaybackController* Controller(float length, float time = 0.0f) {
        Ptr<PlaybackController> controller = new PlaybackController();
        controller->SetLength(length);
        controller->SetTime(time);
        controller->Play();
        mControllers.push_back(controller);
        return controller.get();
    }
    // A database line of the text, under a new id.
    SubtitleLine Line(const char* text) {
        SubtitleLine shown;
        shown.mbDatabaseLine = true;
        shown.mDatabaseLineID = mNextLine++;
        mpDatabase->mLanguageResources[shown.mDatabaseLineID] = cvtest::MakeLine(shown.mDatabaseLineID, text);
        return shown;
    }
    Subtitle* Make(PlaybackController* controller, const char* text = "Hi", bool hidden = false) {
        return new Subtitle(controller, Line(text), hidden);
    }
    // The agent's unnamed text object, as its text module gives it; null when the node refuses it.
    static RenderObject_Text* AddTextObject(Agent& agent) {
        RenderObject_Text* const text = new RenderObject_Text(nullptr);
        return agent.GetNode()->AddObjData(text, Symbol()) ? text : nullptr;
    }

    // A subtitle of the text on the controller, shown on the agent.
    Subtitle* MakeOn(Agent& agent, PlaybackController* controller, const char* text) {
        Subtitle* const subtitle = Make(controller, text);
        subtitle->BindDisplayAgent(&agent);
        return subtitle;
    }

    cvtest::LangWorld mWorld;
    LanguageDatabase* mpDatabase = nullptr;
    int32_t mNextLine = 1;
    std::vector<Ptr<PlaybackController>> mControllers;
};

TEST_F(SubtitleTest, IdsIncreaseAndCallbacksHearThem) {
    Subtitle* const first = Make(Controller(2.0f));
    Subtitle* const second = Make(Controller(2.0f));
    const int a = first->GetID();
    const int b = second->GetID();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Subtitle::FindByID(a), first);
    EXPECT_EQ(Subtitle::FindByID(b), second);
    delete first;
    EXPECT_EQ(Subtitle::FindByID(a), nullptr);
    const std::vector<std::string> expected = {
        "create " + std::to_string(a), "begin " + std::to_string(a),   "create " + std::to_string(b),
        "begin " + std::to_string(b),  "destroy " + std::to_string(a), "end " + std::to_string(a),
    };
    EXPECT_EQ(gHeard, expected);
}

// Lines under one top controller form one sequence: it begins with the first and ends with the last.
TEST_F(SubtitleTest, SequenceSpansTheControllerTree) {
    PlaybackController* const top = Controller(10.0f);
    PlaybackController* const lineA = Controller(2.0f);
    PlaybackController* const lineB = Controller(3.0f);
    ASSERT_TRUE(lineA->SetParent(top));
    ASSERT_TRUE(lineB->SetParent(top));
    Subtitle* const a = Make(lineA);
    Subtitle* const b = Make(lineB);
    const std::string idA = std::to_string(a->GetID());
    const std::string idB = std::to_string(b->GetID());
    delete a;
    delete b;
    const std::vector<std::string> expected = {"create " + idA,  "begin " + idA,   "create " + idB,
                                               "destroy " + idA, "destroy " + idB, "end " + idB};
    EXPECT_EQ(gHeard, expected);
}

TEST_F(SubtitleTest, FindActiveSkipsSubtitlesThatDoNotContribute) {
    GetCurrentDialogIds().mDlgPlayingId = 5;
    PlaybackController* const silent = Controller(2.0f);
    silent->SetContribution(0.0f);
    Subtitle* const muted = Make(silent);
    Subtitle* const playing = Make(Controller(2.0f));
    EXPECT_EQ(muted->GetDialogInstanceID(), 5);
    EXPECT_EQ(Subtitle::FindActiveByID(5), playing);
    EXPECT_EQ(Subtitle::FindActiveByID(6), nullptr);
}

// The controller's tag wins over the playing Dlg; without either the subtitle belongs to no dialog.
TEST_F(SubtitleTest, DialogIdComesFromTheControllerTag) {
    PlaybackController* const tagged = Controller(2.0f);
    TagControllerWithDialog(*tagged, 12);
    EXPECT_EQ(Make(Controller(2.0f))->GetDialogInstanceID(), -1);
    GetCurrentDialogIds().mDlgPlayingId = 30;
    EXPECT_EQ(Make(tagged)->GetDialogInstanceID(), 12);
    EXPECT_EQ(Make(Controller(2.0f))->GetDialogInstanceID(), 30);
}

TEST_F(SubtitleTest, AdvanceActivePicksTheLeastTimeLeft) {
    struct Case {
        std::vector<std::pair<float, float>> lengthAndTime;
        int advanced; // index, -1: none
    };
    const Case cases[] = {
        {{{5.0f, 0.0f}, {2.0f, 0.0f}}, 1},
        {{{6.0f, 1.0f}, {9.0f, 4.0f}}, 0}, // a tie: the earlier
        {{{4.0f, 3.5f}, {8.0f, 0.0f}, {1.0f, 0.0f}}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        std::vector<Subtitle*> made;
        for (const auto& [length, time] : c.lengthAndTime)
            made.push_back(Make(Controller(length, time)));
        Subtitle::AdvanceActiveSubtitles();
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i]->IsAdvanceRequested(), static_cast<int>(i) == c.advanced) << i;
        Subtitle::EndAll();
    }
}

// A subtitle whose controller no longer contributes is never the one advanced.
TEST_F(SubtitleTest, AdvanceActiveSkipsSilentControllers) {
    PlaybackController* const silent = Controller(5.0f, 4.9f);
    silent->SetContribution(0.0f);
    Subtitle* const muted = Make(silent);
    Subtitle* const playing = Make(Controller(5.0f));
    Subtitle::AdvanceActiveSubtitles();
    EXPECT_FALSE(muted->IsAdvanceRequested());
    EXPECT_TRUE(playing->IsAdvanceRequested());
}

// An advance request ends the line at its next update: the controller is at its end and killed, and the
// subtitle goes with it. A subtitle also goes once its controller has finished.
TEST_F(SubtitleTest, UpdateEndsWithTheController) {
    PlaybackController* const line = Controller(4.0f);
    Subtitle* const advanced = Make(line);
    const int id = advanced->GetID();
    advanced->AdvanceToEnd();
    advanced->Update();
    EXPECT_EQ(Subtitle::FindByID(id), nullptr);
    EXPECT_FLOAT_EQ(line->GetTime(), 4.0f);
    EXPECT_TRUE(line->HasFlags(PlaybackController::eCtrl_Finished));

    PlaybackController* const other = Controller(4.0f);
    Subtitle* const plain = Make(other);
    const int plainId = plain->GetID();
    plain->Update();
    EXPECT_EQ(Subtitle::FindByID(plainId), plain);
    other->Finish();
    plain->Update();
    EXPECT_EQ(Subtitle::FindByID(plainId), nullptr);
}

// The display agent's text object shows the stripped text under the subtitle's controller; a hidden line
// has a subtitle all the same, but its text is not shown. Binding another agent lets the first go.
TEST_F(SubtitleTest, DisplayOnTheAgentsTextObject) {
    std::unique_ptr<Agent> hero(Agent::Create(String("hero"), nullptr));
    std::unique_ptr<Agent> guard(Agent::Create(String("guard"), nullptr));
    ASSERT_TRUE(hero && guard);
    RenderObject_Text* const heroText = AddTextObject(*hero);
    RenderObject_Text* const guardText = AddTextObject(*guard);
    ASSERT_NE(heroText, nullptr);
    ASSERT_NE(guardText, nullptr);

    PlaybackController* const line = Controller(2.0f);
    Subtitle* const shown = Make(line, "Hello [smiles] there");
    shown->BindDisplayAgent(hero.get());
    EXPECT_EQ(shown->GetDisplayAgent(), hero.get());
    EXPECT_EQ(heroText->GetPlaybackController(), line);
    EXPECT_EQ(heroText->GetDisplayText(), "Hello there");

    shown->BindDisplayAgent(guard.get());
    EXPECT_EQ(heroText->GetPlaybackController(), nullptr);
    EXPECT_EQ(guardText->GetPlaybackController(), line);

    Subtitle* const hidden = Make(Controller(2.0f), "Not for the eyes", true);
    hidden->BindDisplayAgent(hero.get());
    EXPECT_NE(Subtitle::FindByID(hidden->GetID()), nullptr);
    EXPECT_EQ(heroText->GetPlaybackController(), nullptr);
    EXPECT_EQ(heroText->GetDisplayText(), "");
    Subtitle::EndAll();
    EXPECT_EQ(guardText->GetPlaybackController(), nullptr);
}

// A chore plays all its lines from its start, each contributing only inside its own block: the speaker's
// text object shows the line that plays, not the one bound last, and passes to the next line when it
// begins. An update runs the subtitles newest first, as the per-frame walk does.
TEST_F(SubtitleTest, TheTextObjectShowsTheLineThatPlays) {
    std::unique_ptr<Agent> hero(Agent::Create(String("hero"), nullptr));
    ASSERT_TRUE(hero);
    RenderObject_Text* const heroText = AddTextObject(*hero);
    ASSERT_NE(heroText, nullptr);
    PlaybackController* const first = Controller(2.0f);
    PlaybackController* const second = Controller(2.0f);
    Subtitle* const a = MakeOn(*hero, first, "First line");
    Subtitle* const b = MakeOn(*hero, second, "Second line");
    const auto frame = [&] {
        b->Update();
        a->Update();
    };
    second->SetContribution(0.0f); // before its block
    frame();
    EXPECT_EQ(heroText->GetPlaybackController(), first);
    EXPECT_EQ(heroText->GetDisplayText(), "First line");

    first->SetContribution(0.0f); // the second block begins
    second->SetContribution(1.0f);
    frame();
    EXPECT_EQ(heroText->GetPlaybackController(), second);
    EXPECT_EQ(heroText->GetDisplayText(), "Second line");

    // A script takes the text object from the playing line ("SubtitleUnbindDisplayAgent"): it stays so.
    heroText->SetPlaybackController(nullptr);
    heroText->SetTextString(String("Sign"));
    frame();
    EXPECT_EQ(heroText->GetPlaybackController(), nullptr);
    EXPECT_EQ(heroText->GetDisplayText(), "Sign");
    second->SetContribution(0.0f);
    frame();
    EXPECT_EQ(heroText->GetDisplayText(), "Sign");
    second->SetContribution(1.0f); // it plays again: taken again
    frame();
    EXPECT_EQ(heroText->GetPlaybackController(), second);

    second->SetContribution(0.0f); // past every block: nothing is shown
    frame();
    EXPECT_EQ(heroText->GetPlaybackController(), nullptr);
    EXPECT_EQ(heroText->GetDisplayText(), "");
}

// Two lines of one speaker whose blocks overlap: the later begins while the earlier still shows, and
// takes the text object when the earlier stops, for the rest of its own time.
TEST_F(SubtitleTest, OverlappingLinesOfOneSpeakerPassTheTextObjectOn) {
    std::unique_ptr<Agent> hero(Agent::Create(String("hero"), nullptr));
    ASSERT_TRUE(hero);
    RenderObject_Text* const heroText = AddTextObject(*hero);
    ASSERT_NE(heroText, nullptr);
    PlaybackController* const first = Controller(3.0f);
    PlaybackController* const second = Controller(3.0f);
    Subtitle* const a = MakeOn(*hero, first, "First line");
    Subtitle* const b = MakeOn(*hero, second, "Second line");
    second->SetContribution(0.0f);
    b->Update();
    a->Update();
    ASSERT_EQ(heroText->GetDisplayText(), "First line");
    second->SetContribution(1.0f); // the second block begins before the first ends
    b->Update();
    a->Update();
    EXPECT_EQ(heroText->GetDisplayText(), "First line");
    first->SetContribution(0.0f);
    b->Update();
    a->Update();
    EXPECT_EQ(heroText->GetPlaybackController(), second);
    EXPECT_EQ(heroText->GetDisplayText(), "Second line");

    // The same when the line that shows ends for good: a later one that plays takes over, one that is
    // hidden or silent does not.
    first->SetContribution(1.0f);
    Subtitle* const c = MakeOn(*hero, Controller(3.0f), "Third line");
    Make(Controller(3.0f), "Not shown", true)->BindDisplayAgent(hero.get());
    ASSERT_EQ(heroText->GetDisplayText(), "Third line");
    delete c;
    EXPECT_EQ(heroText->GetPlaybackController(), first);
    EXPECT_EQ(heroText->GetDisplayText(), "First line");
    first->SetContribution(0.0f);
    second->SetContribution(0.0f);
    delete a;
    EXPECT_EQ(heroText->GetPlaybackController(), nullptr);
    EXPECT_EQ(heroText->GetDisplayText(), "");
}

// A language chosen while a line shows: the speaker's text object shows the line in the new language
// at the next update; a database without the line leaves the text shown as it was.
TEST_F(SubtitleTest, TheShownTextFollowsALanguageChosenWhileItShows) {
    std::unique_ptr<Agent> hero(Agent::Create(String("hero"), nullptr));
    ASSERT_TRUE(hero);
    RenderObject_Text* const heroText = AddTextObject(*hero);
    ASSERT_NE(heroText, nullptr);
    const SubtitleLine line = Line("Hello [waves]");
    Subtitle* const subtitle = new Subtitle(Controller(5.0f), line, false, hero.get());
    subtitle->Update();
    ASSERT_EQ(heroText->GetDisplayText(), "Hello");

    LanguageDatabase german;
    german.mLanguageResources[line.mDatabaseLineID] = cvtest::MakeLine(line.mDatabaseLineID, "Hallo [winkt]");
    ASSERT_TRUE(cvtest::LangWorld::WriteObject("german.langdb", german));
    ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("german.langdb")));
    EXPECT_EQ(heroText->GetDisplayText(), "Hello");
    subtitle->Update();
    EXPECT_EQ(heroText->GetDisplayText(), "Hallo");

    LanguageDatabase none;
    ASSERT_TRUE(cvtest::LangWorld::WriteObject("none.langdb", none));
    ASSERT_TRUE(LanguageDatabase::MakeCurrent(String("none.langdb")));
    subtitle->Update();
    EXPECT_EQ(subtitle->GetText(), "");
    EXPECT_EQ(heroText->GetDisplayText(), "Hallo");
}

// A line without a text is reported once however often it plays; forgetting the reports lets it be
// reported again.
TEST_F(SubtitleTest, MissingTextIsReportedOnce) {
    Make(Controller(1.0f), "");
    const SubtitleLine empty = Line("");
    new Subtitle(Controller(1.0f), empty, false);
    new Subtitle(Controller(1.0f), empty, false);
    EXPECT_EQ(Subtitle::GetReportedMissingCount(), 2);
    Subtitle::ClearReportedMissing();
    EXPECT_EQ(Subtitle::GetReportedMissingCount(), 0);
    new Subtitle(Controller(1.0f), empty, false);
    EXPECT_EQ(Subtitle::GetReportedMissingCount(), 1);
    Subtitle::EndAll();
}

// The script host goes: every subtitle ends, letting its text object go, and no callback hears of it.
TEST_F(SubtitleTest, EndAllIsSilent) {
    std::unique_ptr<Agent> hero(Agent::Create(String("hero"), nullptr));
    ASSERT_TRUE(hero);
    RenderObject_Text* const heroText = AddTextObject(*hero);
    ASSERT_NE(heroText, nullptr);
    PlaybackController* const top = Controller(10.0f);
    PlaybackController* const line = Controller(2.0f);
    ASSERT_TRUE(line->SetParent(top));
    Make(line)->BindDisplayAgent(hero.get());
    Make(Controller(2.0f));
    ASSERT_EQ(heroText->GetPlaybackController(), line);
    gHeard.clear();
    Subtitle::EndAll();
    EXPECT_EQ(Subtitle::GetCount(), 0);
    EXPECT_TRUE(gHeard.empty());
    EXPECT_EQ(heroText->GetPlaybackController(), nullptr);
    // The callbacks are still listed: the next subtitle is heard.
    const int id = Make(Controller(1.0f))->GetID();
    EXPECT_EQ(gHeard,
              (std::vector<std::string>{"create " + std::to_string(id), "begin " + std::to_string(id)}));
}

// A scene switch forgets which lines were reported without text, so each is reported again.
TEST_F(SubtitleTest, SceneSwitchForgetsTheMissingReports) {
    InstallLangSeams();
    Make(Controller(1.0f), "");
    ASSERT_EQ(Subtitle::GetReportedMissingCount(), 1);
    gSceneHooks.mSceneSwitched.Call();
    EXPECT_EQ(Subtitle::GetReportedMissingCount(), 0);
}

// A database line is read from the current database whenever it is read: once the database is let go
// the subtitle has no text, and nothing of the old line is kept.
TEST_F(SubtitleTest, DatabaseLineGoesWithItsDatabase) {
    Subtitle* const subtitle = Make(Controller(1.0f), "Still here?");
    mpDatabase->mLanguageResources[subtitle->GetLine().mDatabaseLineID].mPrefix = "Hero";
    EXPECT_EQ(subtitle->GetText(), "Still here?");
    EXPECT_EQ(subtitle->GetPrefix(), "Hero");
    mpDatabase->mLanguageResources.clear();
    EXPECT_EQ(subtitle->GetText(), "");
    EXPECT_EQ(subtitle->GetPrefix(), "");
}

// Whether a line is shown, and what it shows, as the player's preferences say: "Enable Subtitles" false
// hides every line (missing shows them), "Hide Subtitles" hides its own line whatever the preference;
// director's comments go unless "Strip director's comments" is false.
class SubtitlePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GameEngine::CreateBare(), nullptr);
        ASSERT_NE(GameEngine::GetPreferences(), nullptr);
    }
    void TearDown() override {
        Subtitle::EndAll();
        Subtitle::ClearReportedMissing();
        mpController = nullptr;
        PlaybackController::FlushPending();
        GameEngine::DestroyBare();
    }
    static void SetPreference(const char* key, std::optional<bool> value) {
        PropertySet& prefs = *GameEngine::GetPreferences();
        if (value)
            prefs.SetKeyValue(Symbol(key), *value);
        else
            prefs.RemoveKey(Symbol(key));
    }
    Ptr<PlaybackController> mpController;
};

TEST_F(SubtitlePreferencesTest, EnableSubtitlesAndTheLinesOwnFlag) {
    struct Case {
        uint32_t lineFlags;
        std::optional<bool> enabled;
        bool hidden;
    };
    const Case cases[] = {
        {0, std::nullopt, false},
        {0, true, false},
        {0, false, true},
        {LanguageResource::eFlag_HideSubtitles, std::nullopt, true},
        {LanguageResource::eFlag_HideSubtitles, true, true},
        {LanguageResource::eFlag_IsVoiced, true, false},
    };
    for (const Case& c : cases) {
        SetPreference("Enable Subtitles", c.enabled);
        EXPECT_EQ(Subtitle::IsHiddenLine(c.lineFlags), c.hidden)
            << c.lineFlags << " " << (c.enabled ? (*c.enabled ? "on" : "off") : "missing");
    }
}

TEST_F(SubtitlePreferencesTest, DirectorsCommentsAreStrippedUnlessTurnedOff) {
    LanguageDB database;
    LanguageRes stored;
    stored.mID = 41;
    LanguageResLocal& local = stored.mLocalData.PushBackDefault();
    local.mText = "Hello [smiles] there {nod}";
    database.mLanguageResources[41] = stored;
    SubtitleLine line;
    line.mNewerLineID = 41;
    mpController = new PlaybackController();
    const Subtitle* const subtitle = new Subtitle(mpController.get(), line, false);
    struct Case {
        std::optional<bool> strip;
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, "Hello there"},
        {true, "Hello there"},
        {false, "Hello [smiles] there {nod}"},
    };
    for (const Case& c : cases) {
        SetPreference("Strip director's comments", c.strip);
        EXPECT_EQ(subtitle->GetDisplayText(), c.shown);
        EXPECT_EQ(subtitle->GetText(), "Hello [smiles] there {nod}");
    }
}

} // namespace
