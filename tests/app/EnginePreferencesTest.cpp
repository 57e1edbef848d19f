// The engine preferences over temporary games: the user's file made at the first start, the chain of
// run-time, user and default values, the key callbacks and their types, usage counters across runs and
// restarts, the timed-text values, damaged user files, the start-up scripts the preferences name, and
// the write-back.
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrefsTestSupport.h"

#include "app/EngineKeys.h"
#include "app/EnginePreferences.h"
#include "app/GameEngine.h"
#include "app/platform/ExecutableName.h"
#include "app/seams/Seams.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "platform/FileSystem.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/WholeFile.h"
#include "script/ScriptManager.h"

#include <cstdlib>
#include <limits>
#include <gtest/gtest.h>
#include <string>

namespace cvtest {
namespace {

class EnginePreferencesTest : public EngineTest {
protected:
    // Where the Linux platform keeps this game's saves: the documents folder's "Corvalen Games" and
    // the game folder's name.
    std::string SaveFolder() const { return Temp().Path() + "/documents/Corvalen Games/game"; }
    std::string UserFile() const { return SaveFolder() + "/prefs.prop"; }
    std::string DefaultsFolder() const { return Temp().Path() + "/game/Pack/default/Properties/Preferences"; }
    std::string PackFolder() const { return Temp().Path() + "/game/Pack/default"; }

    // The installer's language, kept with the settings of the section named after the executable.
    void SetInstallerLanguage(const std::string& language) const {
        String executable(GetExecutablePath());
        if (executable.empty())
            executable = String(platform::GetExecutablePath());
        Temp().WriteFile("settings/" + GetExecutableBaseName(executable).StdString() + ".conf",
                         "Language=" + language + "\n");
    }

    // Starts, takes the preference set, and runs a few frames so that the run has a length.
    PropertySet& Start() {
        EXPECT_TRUE(GameEngine::Initialize(""));
        PropertySet* const prefs = GameEngine::GetPreferences();
        EXPECT_NE(prefs, nullptr);
        return *prefs;
    }
};

template <class T> T KeyOf(PropertySet& set, const char* key, T fallback) {
    set.GetKeyValue(Symbol(key), fallback);
    return fallback;
}

// The first start writes the user's file into the save folder: "Windowed" is safe mode, "Enable
// Subtitles" whether the installer's language is anything but exactly "english".
TEST_F(EnginePreferencesTest, FirstStartMakesTheUserFile) {
    struct Case {
        const char* mLanguage; // null: the installer left none
        bool mbSpaceBar;
        bool mbWindowed;
        bool mbSubtitles;
    };
    const std::string tooLong(1100, 'g');
    const Case cases[] = {
        {nullptr, false, false, false},  {"english", false, false, false},       {"german", true, true, true},
        {"English", false, false, true}, {tooLong.c_str(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLanguage ? std::string(c.mLanguage).substr(0, 16) : "(none)");
        platform::RemoveTree(Temp().Path() + "/documents");
        platform::RemoveTree(Temp().Path() + "/settings");
        if (c.mLanguage)
            SetInstallerLanguage(c.mLanguage);
        gInputSeams.IsSpaceBarHeld = c.mbSpaceBar ? +[] { return true; } : +[] { return false; };
        Start();
        const PropertySetPtr user = ReadPropFile(UserFile());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(KeyOf(*user, "Windowed", !c.mbWindowed), c.mbWindowed);
        EXPECT_EQ(KeyOf(*user, "Enable Subtitles", !c.mbSubtitles), c.mbSubtitles);
        GameEngine::Shutdown();
    }
}

// The user's first file takes the game's own window mode: a game whose "prefs_gamewindow.prop" says
// "Windowed" starts windowed (the user's file hides that default from then on, so writing full screen
// there would overrule the game for good); safe mode is windowed whatever the game says; a game without
// the file or the key starts full screen.
TEST_F(EnginePreferencesTest, FirstStartTakesTheGamesWindowMode) {
    enum GameFile { eNoFile, eNoKey, eWindowed, eFullScreen };
    struct Case {
        GameFile mGame;
        bool mbSafeMode;
        bool mbWindowed;
    };
    const Case cases[] = {
        {eNoFile, false, false},     {eNoKey, false, false},    {eWindowed, false, true},
        {eFullScreen, false, false}, {eFullScreen, true, true}, {eNoFile, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mGame)) + (c.mbSafeMode ? " safe mode" : ""));
        platform::RemoveTree(Temp().Path() + "/documents");
        platform::RemoveTree(Temp().Path() + "/settings");
        platform::RemoveTree(DefaultsFolder());
        if (c.mGame != eNoFile)
            WritePropFile(DefaultsFolder(), "prefs_gamewindow.prop", [&c](PropertySet& set) {
                set.SetKeyValue(Symbol("Game Window Name"), String("Harbor Lights"));
                if (c.mGame != eNoKey)
                    set.SetKeyValue(Symbol("Windowed"), c.mGame == eWindowed);
            });
        gInputSeams.IsSpaceBarHeld = c.mbSafeMode ? +[] { return true; } : +[] { return false; };
        PropertySet& prefs = Start();
        const PropertySetPtr user = ReadPropFile(UserFile());
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(KeyOf(*user, "Windowed", !c.mbWindowed), c.mbWindowed);
        EXPECT_EQ(KeyOf(prefs, "Windowed", !c.mbWindowed), c.mbWindowed);
        String title;
        EXPECT_FALSE(user->GetKeyValue(Symbol("Game Window Name"), title, false)) << "only the mode is taken";
        GameEngine::Shutdown();
    }
}

// The game's defaults, the user's file and the run-time values: each hides the one before it; the
// start-up forces two defaults; keys match without regard to case; a value of the wrong type reaches no
// setter; a default already a parent of the user's set is not added twice; unread names do nothing.
TEST_F(EnginePreferencesTest, TheChainOfPreferences) {
    WritePropFile(DefaultsFolder(), "prefs_gamewindow.prop", [](PropertySet& set) {
        set.SetKeyValue(Symbol("Fullscreen Size"), Vector2(800.0f, 600.0f));
    });
    WritePropFile(DefaultsFolder(), "prefs_general.prop", [](PropertySet& set) {
        set.SetKeyValue(Symbol("Enable Subtitles"), true);
        set.SetKeyValue(Symbol("Volume Music"), 0.5f);
        set.SetKeyValue(Symbol("Volume Voice"), 0.75f);
        set.SetKeyValue(Symbol("Sound Mode"), int32_t(3));
    });
    WritePropFile(DefaultsFolder(), "prefs_language.prop",
                  [](PropertySet& set) { set.SetKeyValue(Symbol("Game Language"), String("english")); });
    // The user's file names a default as its parent already, as a file written by an earlier run does.
    WritePropFile(DefaultsFolder(), "user.prop",
                  [](PropertySet& set) {
                      set.SetKeyValue(Symbol("Volume Music"), 0.25f);
                      set.SetKeyValue(Symbol("VOLUME AMBIENT"), 0.3f);
                      set.SetKeyValue(Symbol("Volume Master"), int32_t(5));
                      set.SetKeyValue(Symbol("Enable Subtitles"), true);
                  },
                  {"prefs_general.prop"});
    ASSERT_TRUE(platform::MakeFolderPath(SaveFolder()));
    ASSERT_TRUE(platform::MoveFile(DefaultsFolder() + "/user.prop", UserFile()));

    const float masterBefore = GetEnginePreferenceValues().mVolumeMaster;
    PropertySet& prefs = Start();
    const EnginePreferenceValues& values = GetEnginePreferenceValues();
    EXPECT_EQ(values.mVolumeMusic, 0.25f);
    EXPECT_EQ(values.mVolumeVoice, 0.75f);
    EXPECT_EQ(values.mVolumeAmbient, 0.3f);
    EXPECT_EQ(values.mVolumeMaster, masterBefore);
    EXPECT_EQ(KeyOf(prefs, "Fullscreen Size", Vector2()), Vector2(1024.0f, 768.0f));
    EXPECT_TRUE(KeyOf(prefs, "Enable Subtitles", false));
    PropertySet* const general = Handle<PropertySet>(String("prefs_general.prop")).GetObject();
    ASSERT_NE(general, nullptr);
    EXPECT_FALSE(KeyOf(*general, "Enable Subtitles", true));

    PropertySet* const user = Handle<PropertySet>(String("game_prefs.prop")).GetObject();
    ASSERT_NE(user, nullptr);
    int generalParents = 0;
    for (const Handle<PropertySet>& parent : user->GetParentList())
        generalParents += parent.GetObjectName() == "prefs_general.prop" ? 1 : 0;
    EXPECT_EQ(generalParents, 1);
    EXPECT_EQ(user->GetParentList().size(), 3u);
    EXPECT_TRUE(prefs.IsMyParent(Handle<PropertySet>(String("prefs_language.prop")), true));

    // The start-up's write-back wrote the user's set with the run-time keys copied in, never the
    // engine set alone over the user's file.
    const PropertySetPtr atStart = ReadPropFile(UserFile());
    ASSERT_NE(atStart, nullptr);
    EXPECT_EQ(KeyOf(*atStart, "Volume Ambient", 0.0f), 0.3f);
    EXPECT_EQ(KeyOf(*atStart, "Usage Launch Count", 0), 1);

    // A run-time value hides the user's; its callback runs at the next drain.
    prefs.SetKeyValue(Symbol("Volume Music"), 0.9f);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(values.mVolumeMusic, 0.9f);
    GameEngine::Shutdown();

    // The run-time value went into the user's file; the forced defaults stay in memory.
    const PropertySetPtr written = ReadPropFile(UserFile());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(KeyOf(*written, "Volume Music", 0.0f), 0.9f);
    EXPECT_FALSE(written->ExistKey(Symbol("Fullscreen Size"), false));
    const PropertySetPtr window = ReadPropFile(DefaultsFolder() + "/prefs_gamewindow.prop");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(KeyOf(*window, "Fullscreen Size", Vector2()), Vector2(800.0f, 600.0f));
}

// Launches count at every start, restarts included; shutdowns count without restarts; the total time
// is the sum of the runs' times.
TEST_F(EnginePreferencesTest, UsageCounters) {
    const auto run = [&](bool restart) {
        Start();
        for (int frame = 0; frame < 5; ++frame)
            GameEngine::Loop();
        if (restart)
            GameEngine::RequestRestart();
        GameEngine::Shutdown();
        return ReadPropFile(UserFile());
    };
    PropertySetPtr first = run(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KeyOf(*first, "Usage Launch Count", 0), 1);
    EXPECT_EQ(KeyOf(*first, "Usage Shutdown Count", 0), 1);
    const float firstSession = KeyOf(*first, "Usage Session Execution Time", 0.0f);
    EXPECT_GT(firstSession, 0.0f);
    EXPECT_EQ(KeyOf(*first, "Usage Total Execution Time", 0.0f), firstSession);
    EXPECT_NE(KeyOf(*first, "Usage OS", String()), "");

    PropertySetPtr restarted = run(true);
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(KeyOf(*restarted, "Usage Launch Count", 0), 2);
    EXPECT_EQ(KeyOf(*restarted, "Usage Shutdown Count", 0), 1);

    PropertySetPtr second = run(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(KeyOf(*second, "Usage Launch Count", 0), 3);
    EXPECT_EQ(KeyOf(*second, "Usage Shutdown Count", 0), 2);
    const float secondSession = KeyOf(*second, "Usage Session Execution Time", 0.0f);
    EXPECT_FLOAT_EQ(KeyOf(*second, "Usage Total Execution Time", 0.0f), firstSession + secondSession);
}

// A user file whose counters are at the largest count keeps them there: a count never turns negative.
TEST_F(EnginePreferencesTest, UsageCountersAtTheirLargest) {
    static constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    WritePropFile(SaveFolder(), "prefs.prop", [](PropertySet& set) {
        set.SetKeyValue(Symbol("Usage Launch Count"), kLargest);
        set.SetKeyValue(Symbol("Usage Shutdown Count"), kLargest);
    });
    Start();
    GameEngine::Shutdown();
    const PropertySetPtr user = ReadPropFile(UserFile());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(KeyOf(*user, "Usage Launch Count", 0), kLargest);
    EXPECT_EQ(KeyOf(*user, "Usage Shutdown Count", 0), kLargest);
}

// The timed-text getters: their defaults without an engine or a float key, the value otherwise; a
// script's change lasts until the shutdown writes the defaults back.
TEST_F(EnginePreferencesTest, TimedTextValues) {
    EXPECT_EQ(GetTimedTextMinSeconds(), 1.0f);
    EXPECT_EQ(GetTimedTextSecondsPerLetter(), 0.075f);
    PropertySet& prefs = Start();
    EXPECT_EQ(GetTimedTextMinSeconds(), 1.0f);
    prefs.SetKeyValue(Symbol("Timed Text Min Seconds"), 2.5f);
    prefs.SetKeyValue(Symbol("Timed Text Seconds Per Letter"), int32_t(1));
    EXPECT_EQ(GetTimedTextMinSeconds(), 2.5f);
    EXPECT_EQ(GetTimedTextSecondsPerLetter(), 0.075f);
    prefs.SetKeyValue(Symbol("Timed Text Seconds Per Letter"), 0.2f);
    EXPECT_EQ(GetTimedTextSecondsPerLetter(), 0.2f);
    GameEngine::Shutdown();
    const PropertySetPtr user = ReadPropFile(UserFile());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(KeyOf(*user, "Timed Text Min Seconds", 0.0f), 1.0f);
    EXPECT_EQ(KeyOf(*user, "Timed Text Seconds Per Letter", 0.0f), 0.075f);
}

// A damaged user file is no preference: the defaults apply, one console line says so, and the engine
// starts and writes a whole file in its place, keeping the damaged one beside it as it was.
TEST_F(EnginePreferencesTest, DamagedUserFile) {
    WritePropFile(DefaultsFolder(), "prefs_gamewindow.prop", [](PropertySet&) {});
    WritePropFile(DefaultsFolder(), "prefs_general.prop",
                  [](PropertySet& set) { set.SetKeyValue(Symbol("Volume Voice"), 0.5f); });
    WritePropFile(SaveFolder(), "prefs.prop", [](PropertySet& set) {
        for (int i = 0; i < 50; ++i)
            set.SetKeyValue(Symbol(("Key " + std::to_string(i)).c_str()), float(i));
        set.SetKeyValue(Symbol("Volume Voice"), 0.25f);
    });
    std::string whole;
    ASSERT_EQ(platform::ReadWholeFile(UserFile(), 1 << 20, whole), platform::ReadWholeFileResult::eRead);
    const std::string damages[] = {
        whole.substr(0, whole.size() / 2),
        whole.substr(0, 12),
        std::string(64, '\xFF'),
        whole.substr(0, 8) + std::string(whole.size() - 8, '\0'),
    };
    for (const std::string& damaged : damages) {
        SCOPED_TRACE(damaged.size());
        ASSERT_TRUE(platform::ReplaceWholeFile(UserFile(), damaged));
        PropertySet& prefs = Start();
        EXPECT_EQ(KeyOf(prefs, "Volume Voice", 0.0f), 0.5f);
        EXPECT_FALSE(prefs.ExistKey(Symbol("Key 49"), true));
        GameEngine::Shutdown();
        EXPECT_NE(ReadPropFile(UserFile()), nullptr);
        std::string kept;
        EXPECT_EQ(platform::ReadWholeFile(UserFile() + ".damaged", 1 << 20, kept),
                  platform::ReadWholeFileResult::eRead);
        EXPECT_EQ(kept, damaged);
    }
    // A whole file read at the next start is written over as before: the damaged copy stays as it was.
    PropertySet& prefs = Start();
    prefs.SetKeyValue(Symbol("Volume Voice"), 0.75f);
    GameEngine::Shutdown();
    const PropertySetPtr user = ReadPropFile(UserFile());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(KeyOf(*user, "Volume Voice", 0.0f), 0.75f);
    std::string kept;
    EXPECT_EQ(platform::ReadWholeFile(UserFile() + ".damaged", 1 << 20, kept),
              platform::ReadWholeFileResult::eRead);
    EXPECT_EQ(kept, damages[3]);
}

// A user file that names one of the engine's own sets as its parent would close the chain behind the
// engine set into a loop (or, naming itself, keep its set from its own name): those parents are
// dropped, the user's values count, and what the run changes is saved and read at the next start.
TEST_F(EnginePreferencesTest, UserFileNamingTheEngineSetsAsParents) {
    WritePropFile(DefaultsFolder(), "prefs_gamewindow.prop", [](PropertySet&) {});
    for (const char* const parent : {"prefs.prop", "game_prefs.prop"}) {
        SCOPED_TRACE(parent);
        // The parent is written by name: a set of that name must exist while the file is written.
        WritePropFile(SaveFolder(), parent, [](PropertySet&) {});
        WritePropFile(SaveFolder(), "prefs.prop",
                      [](PropertySet& set) { set.SetKeyValue(Symbol("Volume Voice"), 0.25f); }, {parent});
        platform::DeleteFile(SaveFolder() + "/game_prefs.prop");
        PropertySet& prefs = Start();
        EXPECT_EQ(KeyOf(prefs, "Volume Voice", 0.0f), 0.25f);
        prefs.SetKeyValue(Symbol("Volume Music"), 0.5f);
        GameEngine::Shutdown();

        PropertySet& again = Start();
        EXPECT_EQ(KeyOf(again, "Volume Voice", 0.0f), 0.25f);
        EXPECT_EQ(KeyOf(again, "Volume Music", 0.0f), 0.5f);
        GameEngine::Shutdown();
    }
}

// The preferences name the scripts the start-up runs: "Project Script" and, for every new script
// state, "Engine Script". Keys are names without regard to case.
TEST_F(EnginePreferencesTest, StartupScriptsFromThePreferences) {
    WritePropFile(DefaultsFolder(), "prefs_gamewindow.prop", [](PropertySet& set) {
        set.SetKeyValue(Symbol("project script"), String("project.lua"));
        set.SetKeyValue(Symbol("Engine Script"), String("engine.lua"));
    });
    Temp().WriteFile("game/Pack/default/project.lua", "ProjectRan = (EngineRan or 0) + 1\n");
    Temp().WriteFile("game/Pack/default/engine.lua", "EngineRan = 1\n");
    Start();
    const DCArray<String> results = ScriptManager::RunString(String("return ProjectRan"));
    ASSERT_EQ(results.GetSize(), 1);
    EXPECT_EQ(results[0], "2");
    GameEngine::Shutdown();
}

// Started from its medium ("autorun"), the game neither reads nor writes the user's preferences, and
// makes no remote-sync folders.
TEST_F(EnginePreferencesTest, AutorunKeepsNoPreferences) {
    struct ExecutableNamed {
        explicit ExecutableNamed(const std::string& path) { SetExecutablePath(path.c_str()); }
        ~ExecutableNamed() { SetExecutablePath(mSaved.c_str()); }
        const String mSaved = String(GetExecutablePath());
    };
    const ExecutableNamed autorun(Temp().Path() + "/game/autorun.exe");
    static bool sSyncFolders = false;
    sSyncFolders = false;
    gNetSeams.SyncFsCreateFolders = [] { sSyncFolders = true; };
    Start();
    EXPECT_FALSE(sSyncFolders);
    EXPECT_FALSE(ObjCacheManager::Get()->ExistObject(String("game_prefs.prop")));
    EXPECT_FALSE(GameEngine::SavePreferences());
    GameEngine::Shutdown();
    EXPECT_FALSE(platform::PathExists(Temp().Path() + "/game/prefs.prop"));
}

// SavePreferences copies the run-time keys into the user's file and writes it; without a user file
// (the start-up makes it) there is nothing to write over.
TEST_F(EnginePreferencesTest, SavePreferences) {
    PropertySet& prefs = Start();
    prefs.SetKeyValue(Symbol("Volume Sound"), 0.125f);
    EXPECT_TRUE(GameEngine::SavePreferences());
    PropertySetPtr user = ReadPropFile(UserFile());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(KeyOf(*user, "Volume Sound", 0.0f), 0.125f);
    ASSERT_TRUE(platform::DeleteFile(UserFile()));
    EXPECT_FALSE(GameEngine::SavePreferences());
    GameEngine::Shutdown();
    EXPECT_FALSE(platform::PathExists(UserFile()));
}

// ---- A process killed while it writes its preferences ----

// Set for the writer process: the folder it reports to.
const char* const kKillFolderVariable = "CV_PREFS_KILL_FOLDER";
// Enough keys that writing the file takes a while: a writer that wrote over the user's file in place
// would be caught half-way by most kills.
constexpr int kKillTestKeys = 20000;

// The writer: saves the preferences again and again, each time with every key holding the save's
// generation, until it is killed. After its first save it tells the killer where its file is.
TEST_F(EnginePreferencesTest, WriterUntilKilled) {
    const char* const folder = std::getenv(kKillFolderVariable);
    if (!folder)
        GTEST_SKIP() << "started by KillWhileWriting only";
    PropertySet& prefs = Start();
    for (int32_t generation = 1;; ++generation) {
        for (int key = 0; key < kKillTestKeys; ++key)
            prefs.SetKeyValue(Symbol(("Key " + std::to_string(key)).c_str()), generation);
        prefs.SetKeyValue(Symbol("Generation"), generation);
        ASSERT_TRUE(GameEngine::SavePreferences());
        if (generation == 1) {
            ASSERT_TRUE(platform::ReplaceWholeFile(std::string(folder) + "/ready",
                                                   Temp().Path() + "\n" + UserFile()));
        }
    }
}

// Killing the process while it writes its preferences leaves a whole file: the one before or the new
// one, never a mix or a piece.
TEST_F(EnginePreferencesTest, KillWhileWriting) {
    const std::string ready = Temp().Path() + "/ready";
    for (uint32_t delay : {0u, 5u, 13u, 29u, 61u}) {
        SCOPED_TRACE(delay);
        platform::DeleteFile(ready);
        platform::ChildProcess writer;
        ASSERT_TRUE(writer.Start(platform::GetExecutablePath(),
                                 {"--gtest_filter=EnginePreferencesTest.WriterUntilKilled"},
                                 {{kKillFolderVariable, Temp().Path()}}));
        std::string report;
        // Generous: the sanitizer build starts slowly on a busy machine.
        for (int waited = 0; waited < 60000 && platform::ReadWholeFile(ready, 4096, report) !=
                                                   platform::ReadWholeFileResult::eRead;
             waited += 10)
            platform::SleepMilliseconds(10);
        ASSERT_FALSE(report.empty()) << "the writer never saved";
        platform::SleepMilliseconds(delay);
        writer.Kill();

        const size_t newline = report.find('\n');
        ASSERT_NE(newline, std::string::npos);
        const PropertySetPtr user = ReadPropFile(report.substr(newline + 1));
        ASSERT_NE(user, nullptr);
        const int32_t generation = KeyOf(*user, "Generation", int32_t(0));
        EXPECT_GE(generation, 1);
        int mixed = 0;
        for (int key = 0; key < kKillTestKeys; ++key)
            mixed += KeyOf(*user, ("Key " + std::to_string(key)).c_str(), int32_t(0)) != generation ? 1 : 0;
        EXPECT_EQ(mixed, 0);
        // The killed writer's temporary folder is left to us.
        platform::RemoveTree(report.substr(0, newline));
    }
}

} // namespace
} // namespace cvtest
