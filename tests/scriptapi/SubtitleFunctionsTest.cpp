// The subtitle functions from scripts: the callback setters replace, a line's text with and without its
// director's comments, the comments themselves, speaker, agent, line id, dialog id and timing by subtitle
// id, the one line that ends first cut short, and the display moved between text agents.
#include "anim/PlaybackController.h"
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "foundation/CallbackList.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageResource.h"
#include "lang/LineDialogIds.h"
#include "lang/Subtitle.h"
#include "object/PropertySet.h"
#include "scene/AgentMap.h"
#include "tests/renderobj/TextObjectTestSupport.h"
#include "tests/scriptapi/ScriptApiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvtest {
namespace {

// Text agents "hero" and "board", lines as resources of the cache, subtitles made on playing controllers.
class SubtitleFunctions : public TextObjectTest {
protected:
    SubtitleFunctions() {
        mpHero = MakeTextAgent("hero");
        mpBoard = MakeTextAgent("board");
        StartScripts("heard = {} "
                     "function First(id) heard[#heard + 1] = 'first ' .. id end "
                     "function Second(id) heard[#heard + 1] = 'second ' .. id end");
        TakeLines();
    }
    ~SubtitleFunctions() override {
        Subtitle::EndAll();
        Subtitle::ClearScriptCallbacks();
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
    // A subtitle of a new line resource with the text and prefix; its id as script text.
    std::string Line(const char* text, const char* prefix = "", PlaybackController* controller = nullptr,
                     Agent* display = nullptr) {
        auto* const line = new LanguageResource;
        line->mText = text;
        line->mPrefix = prefix;
        const std::string name = "line" + std::to_string(mNextLine++) + ".langres";
        mCache.AddObject(String(name), line, GetMetaClassDescription<LanguageResource>());
        SubtitleLine shown;
        shown.mhLine = Handle<LanguageResource>(String(name));
        Subtitle* const subtitle =
            new Subtitle(controller ? controller : Controller(2.0f), shown, false, display);
        return std::to_string(subtitle->GetID());
    }
    static std::string Call(const char* function, const std::string& id) {
        return Eval(std::string("return ") + function + "(" + id + ")");
    }

    Agent* mpHero = nullptr;
    Agent* mpBoard = nullptr;
    int mNextLine = 1;
    std::vector<Ptr<PlaybackController>> mControllers;
};

// A line shown on no agent, in a game with the engine's preferences (and no scene).
class SubtitlePreferences : public ScriptApiTest {
protected:
    SubtitlePreferences() : mpEngine(GameEngine::CreateBare()) {
        auto* const line = new LanguageResource;
        line->mText = "  Evening [tips hat] lamplighter [grins] {loud}";
        line->mPrefix = "Hero Actor";
        ObjCacheManager::Get()->AddObject(String("evening.langres"), line,
                                          GetMetaClassDescription<LanguageResource>());
        SubtitleLine shown;
        shown.mhLine = Handle<LanguageResource>(String("evening.langres"));
        mpController = new PlaybackController();
        mpController->SetLength(2.0f);
        mpController->Play();
        mId = std::to_string((new Subtitle(mpController.get(), shown, false))->GetID());
    }
    ~SubtitlePreferences() override {
        Subtitle::EndAll();
        mpController = nullptr;
        PlaybackController::FlushPending();
        GameEngine::DestroyBare();
    }

    GameEngine* mpEngine = nullptr;
    Ptr<PlaybackController> mpController;
    std::string mId;
};

} // namespace

// With the preference false the text keeps its comments; the speaker's agent comes from the game's agent
// map, letter case ignored.
TEST_F(SubtitlePreferences, CommentsKeptAndSpeakersAgent) {
    ASSERT_NE(mpEngine, nullptr);
    EXPECT_EQ(Eval("return SubtitleGetText(" + mId + ")"), "Evening lamplighter");
    GameEngine::GetPreferences()->SetKeyValue(kPropKeyStripDirectorsComments, false);
    EXPECT_EQ(Eval("return SubtitleGetText(" + mId + ")"), "  Evening [tips hat] lamplighter [grins] {loud}");
    EXPECT_EQ(Eval("return SubtitleGetTextComments(" + mId + ")"), "tips hat, grins");

    EXPECT_EQ(Eval("return SubtitleGetAgentName(" + mId + ")"), "");
    auto* const map = new AgentMap;
    map->SetActor(String("hero actor"), String("hero"));
    ObjCacheManager::Get()->AddObject(String("acting.amap"), map, GetMetaClassDescription<AgentMap>());
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Agent Map"), String("acting.amap"));
    EXPECT_EQ(Eval("return SubtitleGetAgentName(" + mId + ")"), "hero");
    EXPECT_EQ(Eval("return SubtitleGetAgentName(999)"), "");
}

// A setter empties its list first: the second function named is the only one that hears.
TEST_F(SubtitleFunctions, CallbackSettersReplace) {
    Eval("SubtitleSetCreateCallback('First') SubtitleSetCreateCallback('Second') "
         "SubtitleSetDestroyCallback('First') SubtitleSetBeginSequenceCallback('Second') "
         "SubtitleSetEndSequenceCallback('First')");
    const std::string id = Line("Hello");
    EXPECT_EQ(Eval("return table.concat(heard, ', ')"), "second " + id + ", second " + id);
    Subtitle::EndAll();
    EXPECT_EQ(Eval("return #heard"), "2") << "EndAll runs no callback";
    Eval("SubtitleSetDestroyCallback('Second')");
    const std::string next = Line("Again");
    delete Subtitle::FindByID(std::stoi(next));
    EXPECT_EQ(Eval("return heard[#heard - 1] .. ' / ' .. heard[#heard]"),
              "second " + next + " / first " + next);
}

// The text loses its bracketed and braced comments while the preference is true or missing, and keeps them
// while it is false; the comments come out in order without their brackets. Unknown ids answer "".
TEST_F(SubtitleFunctions, TextAndComments) {
    const std::string id = Line("  Evening [tips hat] lamplighter [grins] {loud}", "Hero Actor");
    const std::string plain = Line("No comments here");
    struct Case {
        const char* mFunction;
        std::string mId;
        const char* mResult;
    };
    const Case cases[] = {
        {"SubtitleGetText", id, "Evening lamplighter"},
        {"SubtitleGetTextComments", id, "tips hat, grins"},
        {"SubtitleGetTextComments", plain, ""},
        {"SubtitleGetText", plain, "No comments here"},
        {"SubtitleGetPrefix", id, "Hero Actor"},
        {"SubtitleGetPrefix", plain, ""},
        {"SubtitleGetText", "999", ""},
        {"SubtitleGetTextComments", "999", ""},
        {"SubtitleGetPrefix", "nil", ""},
        {"SubtitleGetAgentName", id, ""}, // no agent map yet
        {"SubtitleGetLangResID", id, ""}, // no newer line
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.mFunction, c.mId), c.mResult) << c.mFunction << "(" << c.mId << ")";
}

// The newer line's id in unsigned decimal (past the signed range too).
TEST_F(SubtitleFunctions, NewerLineId) {
    auto* const line = new LanguageRes;
    line->mID = 4000000000u;
    mCache.AddObject(String("far.lang"), line, GetMetaClassDescription<LanguageRes>());
    SubtitleLine shown;
    shown.mhNewerLine = Handle<LanguageRes>(String("far.lang"));
    const Subtitle* const subtitle = new Subtitle(Controller(1.0f), shown, false);
    EXPECT_EQ(Call("SubtitleGetLangResID", std::to_string(subtitle->GetID())), "4000000000");
}

// A newer line played without a line resource (found by its id in the databases) answers that id too,
// while a database holds it; "" once none does.
TEST_F(SubtitleFunctions, NewerLineIdWithoutResource) {
    const Subtitle* subtitle = nullptr;
    {
        LanguageDB database;
        LanguageRes& line = database.mLanguageResources[3000000001u];
        line.mID = 3000000001u;
        line.mLocalData.PushBackDefault().mText = "Mind the gap";
        SubtitleLine shown;
        shown.mNewerLineID = 3000000001u;
        subtitle = new Subtitle(Controller(1.0f), shown, false);
        const std::string id = std::to_string(subtitle->GetID());
        EXPECT_EQ(Call("SubtitleGetText", id), "Mind the gap");
        EXPECT_EQ(Call("SubtitleGetLangResID", id), "3000000001");
    }
    EXPECT_EQ(Call("SubtitleGetLangResID", std::to_string(subtitle->GetID())), "");
}

// Dialog id, controller, length and contribution: nil or 0 where there is none.
TEST_F(SubtitleFunctions, DialogAndTiming) {
    PlaybackController* const tagged = Controller(2.5f);
    TagControllerWithDialog(*tagged, 7);
    tagged->SetContribution(0.3f);
    const std::string inDialog = Line("In a dialog", "", tagged);
    const std::string alone = Line("Alone");
    EXPECT_EQ(Call("SubtitleGetDlgInstanceID", inDialog), "7");
    EXPECT_EQ(Call("SubtitleGetDlgInstanceID", alone), "nil");
    EXPECT_EQ(Call("SubtitleGetDlgInstanceID", "999"), "nil");
    EXPECT_EQ(Call("SubtitleGetLength", inDialog), "2.5");
    EXPECT_EQ(Call("SubtitleGetLength", "999"), "0");
    EXPECT_EQ(Call("SubtitleGetContribution", inDialog), "0.30000001192093");
    EXPECT_EQ(Call("SubtitleGetContribution", "999"), "0");
    EXPECT_EQ(
        Eval("return SubtitleGetController(" + inDialog + ") == SubtitleGetController(" + inDialog + ")"),
        "true");
    EXPECT_EQ(Eval("return SubtitleGetController(" + inDialog + ") ~= nil"), "true");
    EXPECT_EQ(Call("SubtitleGetController", "999"), "nil");
}

// The subtitle that ends first is cut short, one per call; on a tie the earlier one; a subtitle whose
// controller does not contribute is passed over.
TEST_F(SubtitleFunctions, AdvanceTheOneThatEndsFirst) {
    const std::string five = Line("five left", "", Controller(6.0f, 1.0f));
    const std::string two = Line("two left", "", Controller(3.0f, 1.0f));
    const std::string twoToo = Line("two left as well", "", Controller(2.5f, 0.5f));
    PlaybackController* const silent = Controller(1.5f, 0.5f);
    silent->SetContribution(0.0f);
    const std::string fadingIn = Line("one left, silent", "", silent);
    Eval("AdvanceActiveSubtitles()");
    const auto advanced = [](const std::string& id) {
        return Subtitle::FindByID(std::stoi(id))->IsAdvanceRequested();
    };
    EXPECT_FALSE(advanced(five));
    EXPECT_TRUE(advanced(two));
    EXPECT_FALSE(advanced(twoToo));
    EXPECT_FALSE(advanced(fadingIn));

    Eval("SubtitleAdvanceToEnd(" + five + ") SubtitleAdvanceToEnd(999)");
    EXPECT_TRUE(advanced(five));
}

// The current line of a dialog: without an id (or -1) the playing line that ends first; with one, that
// dialog's first line whose controller contributes, so a line still fading in with contribution 0 is left.
TEST_F(SubtitleFunctions, AdvanceTheCurrentLine) {
    PlaybackController* const fading = Controller(1.0f);
    TagControllerWithDialog(*fading, 3);
    fading->SetContribution(0.0f);
    const std::string fadingIn = Line("fading in", "", fading);
    PlaybackController* const spoken = Controller(4.0f);
    TagControllerWithDialog(*spoken, 4);
    const std::string inFour = Line("dialog four", "", spoken);
    const std::string soon = Line("ends soon", "", Controller(2.0f, 1.5f));
    const auto advanced = [](const std::string& id) {
        return Subtitle::FindByID(std::stoi(id))->IsAdvanceRequested();
    };
    Eval("LangAdvanceCurrentLine(3)");
    EXPECT_FALSE(advanced(fadingIn));
    Eval("LangAdvanceCurrentLine(4)");
    EXPECT_TRUE(advanced(inFour));
    EXPECT_FALSE(advanced(soon));
    Eval("LangAdvanceCurrentLine(-1)");
    EXPECT_TRUE(advanced(soon));
    EXPECT_FALSE(advanced(fadingIn));
}

// Binding shows the line on the agent's text object under the subtitle's controller (taken from the one
// shown before); unbinding lets the agent's object go of its controller and leaves the subtitle as it is.
TEST_F(SubtitleFunctions, BindAndUnbindDisplay) {
    PlaybackController* const controller = Controller(2.0f);
    const std::string id = Line("On the board", "", controller, mpHero);
    EXPECT_EQ(TextOf(mpHero)->GetPlaybackController(), controller);
    Eval("SubtitleBindDisplayAgent(" + id + ", 'board')");
    EXPECT_EQ(TextOf(mpBoard)->GetPlaybackController(), controller);
    EXPECT_EQ(TextOf(mpHero)->GetPlaybackController(), nullptr);
    EXPECT_EQ(Subtitle::FindByID(std::stoi(id))->GetDisplayAgent(), mpBoard);

    Eval("SubtitleBindDisplayAgent(" + id + ", 'nobody') SubtitleBindDisplayAgent(999, 'hero')");
    EXPECT_EQ(Subtitle::FindByID(std::stoi(id))->GetDisplayAgent(), mpBoard);

    Eval("SubtitleUnbindDisplayAgent(" + id + ", 'board')");
    EXPECT_EQ(TextOf(mpBoard)->GetPlaybackController(), nullptr);
    EXPECT_EQ(Subtitle::FindByID(std::stoi(id))->GetDisplayAgent(), mpBoard);
    EXPECT_EQ(TakeReports("ScriptError").size(), 0u);
}

} // namespace cvtest
