// The project, mode and platform queries from scripts over a started engine: full screen and window with
// the preference they write, the game's names in their buffers, the rows that keep their arguments, the
// project identifier, the shutdown callback, the user's language, the click a script makes and the
// play-time preference.
#include "app/EngineKeys.h"
#include "app/input/InputCodes.h"
#include "app/input/InputMapper.h"
#include "app/platform/Platform_Linux.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Rect.h"
#include "foundation/FrameTiming.h"
#include "object/PropertySet.h"
#include "script/LUAFunction.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace cvtest {
namespace {

// The locale the platform reads at its start, for the language query; the variable is put back after.
class ProjectFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        if (const char* const saved = std::getenv("LC_ALL"))
            mSavedLocale = saved;
        setenv("LC_ALL", Locale(), 1);
    }
    void TearDown() override {
        GetRenderSurfaceMetrics().mbWindowed = false;
        GameEngine::SetGameName("Unknown");
        GameEngine::SetFriendlyName("Unknown");
        GameEngine::SetProjectID(0);
        GetShutdownScriptCallback().Unref();
        StartedEngineTest::TearDown();
        if (mSavedLocale)
            setenv("LC_ALL", mSavedLocale->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    virtual const char* Locale() const { return "nl_BE.UTF-8"; }

    static PropertySet* Prefs() { return GameEngine::GetPreferences(); }
    static std::string StoredWindowed() {
        bool windowed = false;
        if (!Prefs()->ExistKey(kPropKeyWindowed, false))
            return "none";
        Prefs()->GetKeyValue(kPropKeyWindowed, windowed, false);
        return windowed ? "true" : "false";
    }
    static void StartWindowed(bool windowed) {
        GetRenderSurfaceMetrics().mbWindowed = windowed;
        Prefs()->RemoveKey(kPropKeyWindowed);
    }

    std::optional<std::string> mSavedLocale;
};

class ProjectFunctionsForeignLocale : public ProjectFunctions {
protected:
    const char* Locale() const override { return "pt_BR.UTF-8"; }
};

} // namespace

// No argument means full screen, an explicit nil the window; each switch writes "Windowed", and a mode
// already current writes nothing.
TEST_F(ProjectFunctions, FullScreenAndWindow) {
    StartWindowed(true);
    EXPECT_EQ(Run("return IsFullScreen()"), "false");
    EXPECT_EQ(Run("return select('#', FullScreen())"), "0");
    EXPECT_EQ(Run("return IsFullScreen()"), "true");
    EXPECT_EQ(StoredWindowed(), "false");

    StartWindowed(false);
    Run("FullScreen(nil)");
    EXPECT_EQ(Run("return IsFullScreen()"), "false");
    EXPECT_EQ(StoredWindowed(), "true");

    StartWindowed(false);
    Run("FullScreen(true)");
    EXPECT_EQ(Run("return IsFullScreen()"), "true");
    EXPECT_EQ(StoredWindowed(), "none");

    StartWindowed(true);
    Run("FullScreen(false)");
    EXPECT_EQ(StoredWindowed(), "none");
    Run("FullScreen(0)");
    EXPECT_EQ(Run("return IsFullScreen()"), "true");
    EXPECT_EQ(StoredWindowed(), "false");
}

// Going windowed puts the window back where the preference "Game Window Position" says; going full screen
// leaves it where it is.
TEST_F(ProjectFunctions, WindowReturnsToItsPosition) {
    GameWindow* const window = GameWindow::Get();
    ASSERT_NE(window, nullptr);
    window->SetPosition(10, 20);
    Rect stored;
    stored.left = 120;
    stored.top = 80;
    Prefs()->SetKeyValue(kPropKeyGameWindowPosition, stored);
    StartWindowed(true);
    Run("FullScreen(true)");
    int32_t x = 0;
    int32_t y = 0;
    window->GetPosition(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    Run("FullScreen(false)");
    window->GetPosition(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 80);
}

// A name is kept whole up to 511 bytes, the buffer's size less its terminating zero; a friendly name that
// is empty gives the game name.
TEST_F(ProjectFunctions, NamesFitTheirBuffers) {
    struct Case {
        int length;
        const char* kept;
    };
    for (const Case& c : {Case{511, "511"}, Case{512, "511"}, Case{600, "511"}, Case{3, "3"}}) {
        const std::string length = std::to_string(c.length);
        EXPECT_EQ(Run("GameSetName(string.rep('g', " + length + ")) return #GameGetName()"), c.kept)
            << length;
        EXPECT_EQ(Run("GameSetFriendlyName(string.rep('f', " + length + ")) return #GameGetFriendlyName()"),
                  c.kept)
            << length;
    }
    EXPECT_EQ(Run("GameSetName('Harbor') GameSetFriendlyName('The Harbor') return GameGetFriendlyName()"),
              "The Harbor");
    EXPECT_EQ(Run("GameSetFriendlyName('') return GameGetFriendlyName()"), "Harbor");
    EXPECT_EQ(Run("GameSetName(nil) return '[' .. GameGetName() .. ']'"), "[]");
    EXPECT_EQ(
        Run("return select('#', GameSetSaveDataGameName('a')) + select('#', GameSetSaveDataComment('b')) "
            "+ select('#', GameSetPermitsManualSaves(true))"),
        "0");
}

// The rows that keep their arguments give them back unchanged; the constants answer this platform.
TEST_F(ProjectFunctions, RowsAndConstants) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"local a, b = GameMode(1, 'a') return a .. '|' .. b", "1|a"},
        {"return select('#', GameMode(1, 'a'))", "2"},
        {"return select('#', GameMode())", "0"},
        {"local a, b, c = EditorMode(true, nil, 'x') return tostring(a) .. tostring(b) .. c", "truenilx"},
        {"return select(2, ResetSourceSafe(5, 6))", "6"},
        {"return SetSourceSafeNoToAll('s')", "s"},
        {"return IsEnginePC()", "true"},
        {"return IsToolBuild()", "false"},
        {"return IsEditorMode()", "false"},
        {"return IsRunningFromMaya()", "false"},
        {"return tostring(IsEngineWii() or IsEngineXbox360() or IsEnginePS3() or IsEngineMac() or "
         "IsEngineIPhone() or IsEngineAndroid())",
         "false"},
        {"return IsRunningSteam()", "false"},
        {"return IsSafeMode()", "false"},
        {"return IsRunningFromCommandLine()", "false"},
        // No window system in the tests: nobody would close a window, so the game may end the run.
        {"return IsRunningUnattended()", "true"},
        {"return RegionGetGeo()", "-1"},
        {"return RegionGetLocale()", "-1"},
        {"return DeveloperKeyPressed()", "false"},
        {"return GetSubProjectExists('no such part')", "false"},
        {"return select('#', SetSubProject('no such part'))", "0"},
        {"return select('#', LuaSetTrace(1)) + select('#', LuaNotTrace(2)) + "
         "select('#', QMXSendTracking('a', 'b', true))",
         "0"},
        {"return select('#', QMXSendTracking())", "0"},
        {"return GetExecutable() == GetExecutable()", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.code), c.result) << c.code;
    EXPECT_EQ(Run("return GetProjectName()"), std::string(GameEngine::GetProjectName()));
}

// The whole part of the number, toward zero.
TEST_F(ProjectFunctions, ProjectIdentifier) {
    struct Case {
        const char* argument;
        int32_t id;
    };
    for (const Case& c : {Case{"7.9", 7}, Case{"-3.5", -3}, Case{"0", 0}, Case{"'12'", 12}, Case{"nil", 0}}) {
        Run(std::string("ProjectSetID(") + c.argument + ")");
        EXPECT_EQ(GameEngine::GetProjectID(), c.id) << c.argument;
    }
}

// The function the global holds when the callback is registered is the one shutdown calls; an empty name
// leaves no callback.
TEST_F(ProjectFunctions, ShutdownCallbackKeepsTheFunctionItFound) {
    Run("function OnQuit() quitBy = 'first' end RegisterShutdownCallback('OnQuit') "
        "function OnQuit() quitBy = 'second' end");
    ASSERT_TRUE(GetShutdownScriptCallback().IsBound());
    GetShutdownScriptCallback().Call(nullptr, nullptr);
    EXPECT_EQ(Run("return quitBy"), "first");
    Run("RegisterShutdownCallback('')");
    EXPECT_FALSE(GetShutdownScriptCallback().IsBound());
    Run("RegisterShutdownCallback('NotDefined')");
    EXPECT_FALSE(GetShutdownScriptCallback().IsBound());
}

// The English name of the locale's language.
TEST_F(ProjectFunctions, UserSystemLanguage) {
    EXPECT_EQ(Run("return GetUserSystemLanguage()"), "Dutch");
}

// A language beyond the nine has no name here.
TEST_F(ProjectFunctionsForeignLocale, UserSystemLanguageIsNil) {
    EXPECT_EQ(Run("return tostring(GetUserSystemLanguage())"), "nil");
}

TEST(LocaleLanguageNames, NineLanguagesByCode) {
    struct Case {
        const char* locale;
        const char* name; // null: none
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "German"},
        {"fr_CA", "French"},
        {"it", "Italian"},
        {"es_ES@euro", "Spanish"},
        {"en_GB.UTF-8", "English"},
        {"ja_JP", "Japanese"},
        {"NL_nl", "Dutch"},
        {"zh_TW.Big5", "Chinese"},
        {"ko_KR.UTF-8", "Korean"},
        {"pt_BR", nullptr},
        {"C", nullptr},
        {"POSIX", nullptr},
        {"", nullptr},
        {"e", nullptr},
        {"english", nullptr},
    };
    for (const Case& c : cases) {
        const char* const name = Platform_Linux::LanguageEnglishNameFromLocale(c.locale);
        EXPECT_STREQ(name, c.name) << c.locale;
    }
}

// A press and a release of the left button, queued while input is on; the arguments come back.
TEST_F(ProjectFunctions, MouseClickQueuesPressAndRelease) {
    InputMapper::ClearQueue();
    SetInputEnabled(true);
    EXPECT_EQ(Run("return select(2, MouseClick(1, 'two'))"), "two");
    SetInputEnabled(false);
    const DCArray<InputMapper::RawEvent>& queue = InputMapper::GetQueue();
    ASSERT_EQ(queue.GetSize(), 2);
    EXPECT_EQ(queue[0].mKey, 0x300);
    EXPECT_EQ(queue[0].mType, 0);
    EXPECT_EQ(queue[1].mKey, 0x300);
    EXPECT_EQ(queue[1].mType, 1);
    InputMapper::ClearQueue();
}

// The play time so far, in seconds, lands in the preferences; the arguments come back.
TEST_F(ProjectFunctions, UsagePreferenceHoldsThePlayTime) {
    SetFrameStep(50);
    for (int i = 0; i < 4; ++i)
        FrameClock::Get().UpdateFrameTime();
    ASSERT_GT(FrameClock::Get().GetTotalTime(), 0.0f);
    EXPECT_EQ(Run("return select(2, UpdateUsagePrefs('a', 'b'))"), "b");
    float stored = -1.0f;
    EXPECT_TRUE(Prefs()->GetKeyValue(Symbol("Usage Session Execution Time"), stored, false));
    EXPECT_FLOAT_EQ(stored, FrameClock::Get().GetTotalTime());
}

} // namespace cvtest
