// The choice of language: the language names and their flags, the current legacy database at start-up
// and at shutdown, the recorded locale language, and the Dlg system's language folders with their
// databases.
#include <gtest/gtest.h>

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "foundation/Set.h"
#include "lang/InstallLangSeams.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageSelection.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "platform/FileSystem.h"
#include "script/ScriptHostSeams.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrefsTestSupport.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

#include <algorithm>
#include <clocale>

namespace cvtest {
namespace {

// The language names, their flag bits and case.
TEST(LanguageNames, NamesAndFlags) {
    struct Case {
        const char* mName;
        uint32_t mFlag;
    };
    const Case cases[] = {
        {"english", 0x1},  {"French", 0x2},
        {"italian", 0x4},  {"GERMAN", 0x8},
        {"spanish", 0x10}, {"japanese", 0x20},
        {"dutch", 0x40},   {"Simple Chinese", 0x80},
        {"korean", 0x100}, {"czech", 0x200},
        {"polish", 0x400}, {"russian", 0x800},
        {"klingon", 0},    {"", 0},
        {"english ", 0},   {"simplechinese", 0},
    };
    EXPECT_EQ(GetLanguageCount(), 12);
    for (const Case& c : cases) {
        const String name(c.mName);
        EXPECT_EQ(GetLanguageLocalizeFlag(name), c.mFlag) << c.mName;
        EXPECT_EQ(IsLanguageName(name), c.mFlag != 0) << c.mName;
        EXPECT_EQ(IsLanguageLocalization(name), c.mFlag != 0) << c.mName;
    }
    EXPECT_STREQ(GetLanguageName(11), "russian");
    EXPECT_EQ(GetLanguageName(12), nullptr);
    // The platform's language indices name the same languages.
    for (int32_t index = 0; index < Platform::kLanguageCount; ++index)
        EXPECT_STREQ(GetLanguageName(index), Platform::GetLanguageName(index)) << index;
}

// The language a database's name holds is recorded (english when none); the process locale is left
// alone.
TEST(LanguageNames, LocaleLanguageOfTheDatabase) {
    LangWorld world;
    const std::string localeBefore = std::setlocale(LC_CTYPE, nullptr);
    struct Case {
        const char* mFile;
        const char* mLocale;
    };
    const Case cases[] = {{"german.langdb", "german"},   {"Polish.LANGDB", "polish"},
                          {"klingon.langdb", "english"}, {"spanish_v2.langdb", "spanish"},
                          {"russian.langdb", "russian"}, {"english.langdb", "english"}};
    for (const Case& c : cases) {
        SetCurrentLanguage(String(c.mFile));
        EXPECT_EQ(GetLocaleLanguage(), c.mLocale) << c.mFile;
        EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), String(c.mFile).LowerCopy()) << c.mFile;
    }
    // A refused name changes nothing.
    SetCurrentLanguage(String("../french.langdb"));
    EXPECT_EQ(GetLocaleLanguage(), "english");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), localeBefore);
}

class LanguageSelection : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mSavedHost = gScriptHostSeams;
        InstallLangSeams();
    }
    void TearDown() override {
        EngineTest::TearDown();
        gScriptHostSeams = mSavedHost;
    }

    std::string Pack() const { return "game/Pack/default/"; }
    std::string SaveFolder() const { return Temp().Path() + "/documents/Corvalen Games/game/"; }

    // A legacy database of one line, written by the engine's serialiser.
    void WriteDatabase(const std::string& name, const char* text) const {
        LanguageDatabase database;
        database.mLanguageResources[1] = MakeLine(1, text);
        bool ok = false;
        const std::vector<uint8_t> bytes = WriteDescribed(database, ok);
        ASSERT_TRUE(ok);
        Temp().WriteFile(Pack() + name, std::string(bytes.begin(), bytes.end()));
    }
    // A newer database whose line 1 holds the text for every language.
    void WriteLines(const std::string& name, const char* text) const {
        LanguageDB database;
        LanguageRes& line = database.mLanguageResources[1];
        line.mID = 1;
        LanguageResLocal& local = line.mLocalData.PushBackDefault();
        local.mText = text;
        local.mLocalInfo.mFlags.mFlags = 0xFFF;
        bool ok = false;
        const std::vector<uint8_t> bytes = WriteDescribed(database, ok);
        ASSERT_TRUE(ok);
        Temp().WriteFile(Pack() + name, std::string(bytes.begin(), bytes.end()));
    }
    void ChooseLanguage(const char* language) const {
        WritePropFile(SaveFolder(), "prefs.prop",
                      [&](PropertySet& set) { set.SetKeyValue(kPropKeyGameLanguage, String(language)); });
    }

    static PropertySet& Prefs() { return *GameEngine::GetPreferences(); }
    static std::vector<std::string> OpenLocalizations() {
        Set<String> set;
        Prefs().GetKeyValue(kPropKeyOpenLocalizations, set);
        return std::vector<std::string>(set.begin(), set.end());
    }
    static std::string LineOne() {
        const LanguageRes* const line = LanguageDB::FindLanguageRes(1, nullptr);
        return line ? line->GetText(LocalizeInfo{}).StdString() : std::string("(none)");
    }

private:
    ScriptHostSeams mSavedHost;
};

// At start-up the chosen language's database becomes current and loads; without a database file the
// current one is the preference's, and without that "english.langdb". The shutdown records the current
// database in "Open Localizations".
TEST_F(LanguageSelection, StartupDatabaseAndShutdown) {
    struct Case {
        const char* mChoice;   // "Game Language" of the user (null: none)
        const char* mCurrent;  // the current database
        const char* mLineText; // its line 1
    };
    const Case cases[] = {
        {"german", "german.langdb", "Hallo"},
        {nullptr, "english.langdb", "Hello"},
        {"french", "english.langdb", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mChoice ? c.mChoice : "-");
        WriteDatabase("english.langdb", "Hello");
        WriteDatabase("german.langdb", "Hallo");
        if (c.mChoice)
            ChooseLanguage(c.mChoice);
        ASSERT_TRUE(GameEngine::Initialize(""));
        {
            const Handle<LanguageDatabase> current = LanguageDatabase::GetCurrent();
            EXPECT_EQ(current.GetObjectName(), c.mCurrent);
            EXPECT_EQ(gLangSeams.GetCurrentDatabaseName(), c.mCurrent);
            LanguageDatabase* const database = current.GetObject();
            ASSERT_NE(database, nullptr);
            EXPECT_EQ(database->FindResource(1)->GetText(), c.mLineText);
        }
        GameEngine::Shutdown();
        // The shutdown wrote the current database's language into the user's preferences.
        PropertySetPtr user = ReadPropFile(SaveFolder() + "prefs.prop");
        ASSERT_NE(user, nullptr);
        Set<String> open;
        user->GetKeyValue(kPropKeyOpenLocalizations, open);
        EXPECT_EQ(open.count(String(c.mCurrent).GetFileNameWithoutExtension()), 1u);
        platform::RemoveTree(Temp().Path() + "/documents");
    }
}

// Without any database file or preference, the current database is "english.langdb" by name; releasing
// it adds "english" to "Open Localizations" and lets the handle go.
TEST_F(LanguageSelection, ReleaseCurrentAddsToOpenLocalizations) {
    ASSERT_TRUE(GameEngine::Initialize(""));
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), "english.langdb");
    SetCurrentLanguage(String("german.langdb"));
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), "german.langdb");
    LanguageDatabase::ReleaseCurrent();
    const std::vector<std::string> open = OpenLocalizations();
    EXPECT_NE(std::find(open.begin(), open.end(), "german"), open.end());
    // Released: the preference names the current database again (here none: english).
    EXPECT_EQ(LanguageDatabase::GetCurrent().GetObjectName(), "english.langdb");
}

// The Dlg system's language: its folder becomes the one open language (others stay), the databases the
// folders hold are loaded again, and the current localisation language follows. Names with a path are
// refused; with the legacy system nothing happens.
TEST_F(LanguageSelection, LanguageFoldersForTheDlgSystem) {
    WriteLines("Localized/german/lines.landb", "Hallo");
    WriteLines("Localized/english/lines.landb", "Hello");
    Temp().WriteFile(Pack() + "Localized/extras/extra.txt", "x");
    gDialogSeams.IsDlg20SystemEnabled = [] { return true; };
    ASSERT_TRUE(GameEngine::Initialize(""));
    Prefs().SetKeyValue(kPropKeyOpenLocalizations, Set<String>{String("extras"), String("english")});
    PropertySet::ProcessModifiedSets();

    Prefs().SetKeyValue(kPropKeyGameLanguage, String("German"));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"extras", "german"}));
    EXPECT_EQ(LineOne(), "Hallo");
    EXPECT_EQ(GetCurrentLanguageName(), "German");
    EXPECT_EQ(GetCurrentLocalizationLanguage(), "german");

    ActivateLanguageFolders(String("english"));
    EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"english", "extras"}));
    EXPECT_EQ(LineOne(), "Hello");

    for (const char* refused : {"../german", "ger..man", "german/x", "..", "", " . ", " .. "}) {
        const ConsoleErrorCount errors;
        ActivateLanguageFolders(String(refused));
        EXPECT_EQ(errors.Errors(), 1) << refused;
        EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"english", "extras"})) << refused;
    }

    // A language without folder: the localisation language falls back to english.
    Prefs().SetKeyValue(kPropKeyGameLanguage, String("french"));
    EXPECT_EQ(GetCurrentLocalizationLanguage(), "english");

    gDialogSeams.IsDlg20SystemEnabled = [] { return false; };
    ActivateLanguageFolders(String("german"));
    EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"english", "extras"}));
    EXPECT_EQ(LineOne(), "Hello");
}

// Each language's folder may hold its own databases under names of their own: after a switch, the
// databases of the folder that closed answer no look-up, so lines come in the new language; switching
// back brings the old lines back.
TEST_F(LanguageSelection, SwitchedLanguageLeavesTheClosedFoldersDatabases) {
    WriteLines("Localized/german/lines_de.landb", "Hallo");
    WriteLines("Localized/english/lines_en.landb", "Hello");
    gDialogSeams.IsDlg20SystemEnabled = [] { return true; };
    ASSERT_TRUE(GameEngine::Initialize(""));
    int32_t listed = -1; // after the first switch: one database of the open folder
    const struct {
        const char* mLanguage;
        const char* mLine;
    } steps[] = {{"german", "Hallo"}, {"english", "Hello"}, {"german", "Hallo"}};
    for (const auto& step : steps) {
        ActivateLanguageFolders(String(step.mLanguage));
        EXPECT_EQ(LineOne(), step.mLine) << step.mLanguage;
        if (listed < 0)
            listed = LanguageDB::GetListedCount();
        EXPECT_EQ(LanguageDB::GetListedCount(), listed) << step.mLanguage;
    }
}

} // namespace
} // namespace cvtest
