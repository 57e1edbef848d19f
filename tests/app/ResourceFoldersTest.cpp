// The folders the start-up mounts over a temporary game: their search order and location slots, the
// archives inside them, the localisation folders opened by "Open Localizations", the start-up
// language, sub-projects, the project name and the user archive.
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrefsTestSupport.h"
#include "tests/filesys/ZipWriting.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/Localizations.h"
#include "app/ResourceFolders.h"
#include "app/seams/Seams.h"
#include "filesys/CVArchive.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "object/MetaContainers.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

class ResourceFoldersTest : public EngineTest {
protected:
    std::string Game() const { return Temp().Path() + "/game/"; }
    std::string Pack() const { return Game() + "Pack/default/"; }
    std::string SaveFolder() const { return Temp().Path() + "/documents/Corvalen Games/game/"; }

    void Write(const std::string& path, const std::string& text = "x") const {
        Temp().WriteFile(path.substr(Temp().Path().size() + 1), text);
    }
    void Zip(const std::string& path, const char* entry) const {
        ASSERT_TRUE(platform::MakeFolderPath(pathname::Directory(path).StdString()));
        ASSERT_TRUE(WriteZipFile(path, {{entry, "zipped", false, ""}}));
    }

    // A game with data in its pack, the pack's zip, three localisations (two languages, one not) and
    // a zip in the save folder.
    void MakeGame() const {
        Write(Game() + "global.txt");
        Write(Pack() + "pack.txt");
        Zip(Pack() + "data.zip", "inzip.txt");
        Write(Pack() + "Localized/german/german.txt");
        Zip(Pack() + "Localized/german/voices.zip", "voice.txt");
        Write(Pack() + "Localized/english/english.txt");
        Write(Pack() + "Localized/extras/extra.txt");
        Zip(SaveFolder() + "save.zip", "saved.txt");
    }

    static bool Exists(const char* name) { return FileSysBase::Get()->ExistFile(String(name)); }

    static PropertySet& Prefs() { return *GameEngine::GetPreferences(); }

    // Stores "Open Localizations" and lets its key callback run.
    static void SetOpenLocalizations(const std::vector<std::string>& names) {
        Set<String> set;
        for (const std::string& name : names)
            set.insert(String(name));
        Prefs().SetKeyValue(kPropKeyOpenLocalizations, set);
        PropertySet::ProcessModifiedSets();
    }
    static std::vector<std::string> OpenLocalizations() {
        Set<String> set;
        Prefs().GetKeyValue(kPropKeyOpenLocalizations, set);
        return std::vector<std::string>(set.begin(), set.end());
    }
};

int CountMountedFiles(FileSys_Directory& folder) {
    int count = 0;
    for (int i = 0; i < folder.GetChildCount(); ++i)
        count += dynamic_cast<DirectoryWin32*>(folder.GetChild(i)) ? 0 : 1;
    return count;
}

// The search order and the slots: "Localized" of the pack, the pack, the save folder, the global folder
// and the install folder last; the pack's and the save folder's archives take part, the localisation
// folders not until they are opened.
TEST_F(ResourceFoldersTest, SearchOrderAndSlots) {
    MakeGame();
    StartEngine();
    FileSysBase& fs = *FileSysBase::Get();
    const std::vector<std::string> expected = {Pack() + "Localized/", Pack(), SaveFolder(), Game(),
                                               Game() + "Pack/"};
    ASSERT_EQ(fs.GetDirectoryCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < fs.GetDirectoryCount(); ++i)
        EXPECT_TRUE(pathname::SamePath(fs.GetDirectory(i)->GetPath().View(), expected[i]))
            << i << ": " << fs.GetDirectory(i)->GetPath();
    const struct {
        int mLocation;
        std::string mPath;
    } slots[] = {{0, SaveFolder()}, {1, Game() + "Pack/"}, {2, Pack()}, {4, Game()}};
    for (const auto& slot : slots)
        EXPECT_TRUE(pathname::SamePath(fs.GetLocationPath(slot.mLocation).View(), slot.mPath))
            << slot.mLocation;

    for (const char* const name : {"global.txt", "pack.txt", "inzip.txt", "saved.txt"})
        EXPECT_TRUE(Exists(name)) << name;
    for (const char* const name : {"german.txt", "voice.txt", "english.txt", "extra.txt"})
        EXPECT_FALSE(Exists(name)) << name;
}

// "Open Localizations" opens exactly the folders it names, with their archives, at once; opening one
// again mounts nothing twice; names that would reach outside the localisation folder are refused.
TEST_F(ResourceFoldersTest, OpenLocalizations) {
    MakeGame();
    StartEngine();
    AddOpenLocalization(String("german"));
    PropertySet::ProcessModifiedSets();
    EXPECT_TRUE(Exists("german.txt"));
    EXPECT_TRUE(Exists("voice.txt"));
    EXPECT_FALSE(Exists("extra.txt"));
    AddOpenLocalization(String("  extras "));
    PropertySet::ProcessModifiedSets();
    EXPECT_TRUE(Exists("extra.txt"));
    EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"extras", "german"}));
    FileSys_Directory* const german =
        FileSysBase::Get()->FindDirectoryByName(String(Pack() + "Localized/german/"));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(CountMountedFiles(*german), 1);

    // A set without german closes it; reopening it finds its archive still mounted, once.
    SetOpenLocalizations({"extras"});
    EXPECT_FALSE(Exists("german.txt"));
    EXPECT_FALSE(Exists("voice.txt"));
    SetOpenLocalizations({"german"});
    EXPECT_TRUE(Exists("voice.txt"));
    EXPECT_EQ(CountMountedFiles(*german), 1);

    for (const char* const name : {"..", "../default", "german/..", "/", "german\\voices", "C:german"}) {
        SetOpenLocalizations({name});
        EXPECT_FALSE(Exists("german.txt")) << name;
        EXPECT_FALSE(Exists("extra.txt")) << name;
        EXPECT_TRUE(Exists("pack.txt")) << name;
    }
}

// A name is reduced to its last folder name; a language is enabled when it is the current language,
// any other localisation when its folder is open.
TEST_F(ResourceFoldersTest, LocalizationEnabled) {
    MakeGame();
    gLangSeams.GetCurrentLanguageName = [] { return String("German"); };
    StartEngine();
    SetOpenLocalizations({"extras", "english"});
    struct Case {
        std::string mName;
        bool mbEnabled;
    };
    const Case cases[] = {
        {"german", true},
        {"GERMAN", true},
        {Pack() + "Localized\\german\\", true},
        {"Localized/german/", true},
        // A language other than the current one, open folder or not.
        {"english", false},
        {"extras", true},
        {"extras/", true},
        {"nosuch", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLocalizationEnabled(String(c.mName)), c.mbEnabled) << c.mName;

    Map<String, bool> languages;
    Map<String, bool> others;
    ListLocalizations(languages, others);
    EXPECT_EQ(languages.size(), 2u);
    EXPECT_TRUE(languages[String("german")]);
    EXPECT_FALSE(languages[String("english")]);
    EXPECT_EQ(others.size(), 1u);
    EXPECT_TRUE(others[String("extras")]);
}

// After a language change exactly one language stays open: the current database's (legacy system) or
// the current language (Dlg system); other localisations stay.
TEST_F(ResourceFoldersTest, UpdateOpenLocalizations) {
    MakeGame();
    Write(Pack() + "english.langdb");
    Write(Pack() + "german.langdb");
    StartEngine();
    SetOpenLocalizations({"english", "extras", "french"});
    Prefs().SetKeyValue(kPropKeyGameLanguageDatabase, String("german.langdb"));
    UpdateOpenLocalizations();
    // "french" has no database file: it is no legacy language and stays.
    EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"extras", "french", "german"}));

    gDialogSeams.IsDlg20SystemEnabled = [] { return true; };
    gLangSeams.GetCurrentLanguageName = [] { return String("french"); };
    SetOpenLocalizations({"english", "extras", "french", "german"});
    UpdateOpenLocalizations();
    EXPECT_EQ(OpenLocalizations(), (std::vector<std::string>{"extras", "french"}));
}

// The start-up language: the system's, unless the user (or a script) chose "Game Language"; a default
// of "prefs_language.prop" is no choice. Without its database file the language stays as it was.
TEST_F(ResourceFoldersTest, StartupLanguage) {
    struct Case {
        const char* mSystem;     // the installer's language
        const char* mDefault;    // "Game Language" of prefs_language.prop (null: none)
        const char* mUserChoice; // "Game Language" of the user's file (null: none)
        const char* mDatabase;   // the current database made, null: none
        bool mbDlg;
        // The language folders activated, in order. The Dlg system's start-up language is activated
        // first; then the key callback of "Game Language" activates the key's value with either system.
        const char* mActivated;
    };
    const Case cases[] = {
        {"english", "english", nullptr, "english.langdb", false, "english"},
        {"english", "german", nullptr, "english.langdb", false, "german"},
        {"english", "english", "german", "german.langdb", false, "german"},
        {"english", nullptr, "french", nullptr, false, "french"},
        {"../german", nullptr, nullptr, nullptr, false, ""},
        {"german", "english", nullptr, nullptr, true, "german,english"},
    };
    static std::string sDatabase;
    static std::string sActivated;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mSystem) + " / " + (c.mUserChoice ? c.mUserChoice : "-"));
        platform::RemoveTree(Temp().Path() + "/documents");
        platform::RemoveTree(Temp().Path() + "/settings");
        platform::RemoveTree(Game());
        Write(Pack() + "english.langdb");
        Write(Pack() + "german.langdb");
        WritePropFile(Pack() + "Properties", "prefs_gamewindow.prop", [](PropertySet&) {});
        if (c.mDefault)
            WritePropFile(Pack() + "Properties", "prefs_language.prop", [&](PropertySet& set) {
                set.SetKeyValue(kPropKeyGameLanguage, String(c.mDefault));
            });
        if (c.mUserChoice)
            WritePropFile(SaveFolder(), "prefs.prop", [&](PropertySet& set) {
                set.SetKeyValue(kPropKeyGameLanguage, String(c.mUserChoice));
            });
        String executable(GetExecutablePath());
        if (executable.empty())
            executable = String(platform::GetExecutablePath());
        Temp().WriteFile("settings/" +
                             pathname::FileName(executable.View()).GetFileNameWithoutExtension().StdString() +
                             ".conf",
                         std::string("Language=") + c.mSystem + "\n");
        sDatabase.clear();
        sActivated.clear();
        ResetAllSeams();
        gLangSeams.SetCurrentLanguage = [](const String& file) { sDatabase = file.StdString(); };
        gLangSeams.ActivateLanguageFolders = [](const String& language) {
            sActivated += (sActivated.empty() ? "" : ",") + language.StdString();
        };
        if (c.mbDlg)
            gDialogSeams.IsDlg20SystemEnabled = [] { return true; };

        ASSERT_TRUE(GameEngine::Initialize(""));
        EXPECT_EQ(sDatabase, c.mDatabase ? c.mDatabase : "");
        EXPECT_EQ(sActivated, c.mActivated);
        String stored;
        Prefs().GetKeyValue(kPropKeyGameLanguageDatabase, stored);
        EXPECT_EQ(stored, c.mDatabase ? c.mDatabase : "");
        String system;
        Prefs().GetKeyValue(kPropKeySystemLanguage, system);
        EXPECT_EQ(system, c.mSystem);
        GameEngine::Shutdown();
    }
}

// Sub-projects are the install folder's packs, counted from 1 in name order; the choice is the reset
// code's index, which only the first 15 entries fit.
TEST_F(ResourceFoldersTest, SubProjects) {
    MakeGame();
    for (int i = 1; i <= 16; ++i)
        Write(Game() + "Pack/p" + (i < 10 ? "0" : "") + std::to_string(i) + "/.keep");
    StartEngine();
    const auto index = [] { return GameEngine::GetResetCode() & GameEngine::kResetSubProjectMask; };
    GameEngine::SetResetCode(GameEngine::GetResetCode() & ~GameEngine::kResetSubProjectMask);
    struct Case {
        const char* mName;
        uint32_t mIndex; // 0: unchanged
        bool mbExists;
    };
    const Case cases[] = {
        {"default", 1, true},  {"p01", 2, true},     {"P03", 4, true},
        {"p14", 15, true},     {"p15", 0, true},     {"nosuch", 0, false},
        {"../Pack", 0, false}, {"p01/..", 0, false}, {"", 0, false},
    };
    for (const Case& c : cases) {
        GameEngine::SetResetCode(GameEngine::GetResetCode() & ~GameEngine::kResetSubProjectMask);
        GameEngine::SetSubProject(String(c.mName));
        EXPECT_EQ(index(), c.mIndex) << c.mName;
        EXPECT_EQ(GameEngine::GetSubProjectExists(String(c.mName)), c.mbExists) << c.mName;
    }

    // In the remote-sync folder an entry counts only when the service knows its file system.
    Write(Temp().Path() + "/sync/alpha/.keep");
    DirectoryWin32 sync(String(Temp().Path() + "/sync/"), false);
    FileSysBase::Get()->SetLocation(FileSysBase::eLocation_RemoteSync, &sync);
    EXPECT_FALSE(GameEngine::GetSubProjectExists(String("alpha")));
    gNetSeams.SyncFsHasFileSystem = [](const String& name) { return name == "alpha"; };
    EXPECT_TRUE(GameEngine::GetSubProjectExists(String("alpha")));
    GameEngine::SetSubProject(String("alpha"));
    EXPECT_EQ(index(), 1u);
    FileSysBase::Get()->SetLocation(FileSysBase::eLocation_RemoteSync, nullptr);
}

// The project name holds at most 55 characters; without an engine it is empty.
TEST_F(ResourceFoldersTest, ProjectName) {
    EXPECT_STREQ(GameEngine::GetProjectName(), "");
    StartEngine();
    EXPECT_STREQ(GameEngine::GetProjectName(), "");
    Prefs().SetKeyValue(kPropKeyProjectName, String("Harbor"));
    EXPECT_STREQ(GameEngine::GetProjectName(), "Harbor");
    const std::string longName(70, 'n');
    Prefs().SetKeyValue(kPropKeyProjectName, String(longName));
    EXPECT_EQ(std::string(GameEngine::GetProjectName()), longName.substr(0, 55));
}

// The global archives of the pack's "global" folder are opened once, as fallbacks: the pack's own mount
// of its folders does not open them again as archives searched directly. Another archive of that
// folder mounts as usual.
TEST_F(ResourceFoldersTest, GlobalArchivesOpenOnce) {
    Write(Pack() + "global/globalfoo.cvarch", "");
    Write(Pack() + "global/extra.cvarch", "");
    StartEngine();
    const auto opened = [](const char* fileName) {
        std::vector<bool> global;
        for (CVArchive* a = CVArchive::GetArchiveList().GetHead(); a; a = LinkedList<CVArchive>::GetNext(a)) {
            // An archive's path is its file's, followed by a separator.
            const String path = a->GetPath();
            const String file = pathname::FileName(path.View().substr(0, path.size() - 1));
            if (pathname::EqualsIgnoreCase(file.View(), fileName))
                global.push_back(a->IsGlobal());
        }
        return global;
    };
    EXPECT_EQ(opened("globalfoo.cvarch"), (std::vector<bool>{true}));
    EXPECT_EQ(opened("extra.cvarch"), (std::vector<bool>{false}));
    GameEngine::Shutdown();
    EXPECT_TRUE(opened("globalfoo.cvarch").empty());
}

// The user archive is the save folder's first mounted directory when that is an archive.
TEST_F(ResourceFoldersTest, UserArchive) {
    StartEngine();
    EXPECT_EQ(GetUserArchive(), nullptr);
    GameEngine::Shutdown();
    Zip(SaveFolder() + "b.zip", "b.txt");
    StartEngine();
    EXPECT_EQ(GetUserArchive(), nullptr);
    GameEngine::Shutdown();
    Write(SaveFolder() + "a.cvarch", "");
    StartEngine();
    EXPECT_NE(GetUserArchive(), nullptr);
}

} // namespace
} // namespace cvtest
