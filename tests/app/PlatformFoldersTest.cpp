// The Linux platform's folders over a temporary install: the global folder, the save folder and its
// name, the pack folder chosen by the sub-project index, and the install folder that follows it.
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "app/platform/Platform_Linux.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace cvtest {
namespace {

TEST(PlatformFolders, SaveGameFolderName) {
    struct Case {
        const char* mPlatformFolder;
        const char* mName;
    };
    const Case cases[] = {
        {"/games/Harbor/", "Harbor"},
        {"/games/Harbor/Pack/", "Harbor"},
        {"/games/Harbor/pack/", "Harbor"},
        {"/games/Harbor/MyPack/", "MyPack"},
        {"/games/Pack/Pack/", "Pack"},
        {"/Harbor", "Harbor"},
        {"/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSaveGameFolderName(c.mPlatformFolder), c.mName) << c.mPlatformFolder;
}

class PlatformFoldersTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mInstall = mTemp.Path() + "/games/Harbor/";
        platform::MakeFolderPath(mInstall);
    }

    Platform_Linux::Config MakeConfig() const {
        Platform_Linux::Config config;
        config.mGlobalFolder = String(mInstall);
        config.mExecutablePath = String(mInstall + "Harbor.x86_64");
        config.mSettingsFolder = String(mTemp.Path() + "/config");
        config.mDocumentsFolder = String(mTemp.Path() + "/home/Documents");
        config.mbHeadless = true;
        return config;
    }

    static std::string PathOf(const Ptr<FileSys_Directory>& directory) {
        return directory ? directory->GetPath().StdString() : std::string("(none)");
    }

    // Each opened directory is the caller's to delete.
    static std::string Take(Ptr<FileSys_Directory> directory) {
        const std::string path = PathOf(directory);
        delete directory.get();
        return path;
    }

    TempDir mTemp;
    std::string mInstall;
};

// No "Pack/" folder: no pack directory, the game folder is the install folder, and the save folder
// (made on disk) is named after it inside the documents folder's "Corvalen Games".
TEST_F(PlatformFoldersTest, InstallWithoutPacks) {
    Platform_Linux platform(MakeConfig());
    EXPECT_EQ(Take(platform.OpenGlobalDirectory()), mInstall);
    EXPECT_EQ(Take(platform.OpenPackDirectory()), "(none)");
    EXPECT_FALSE(platform.IsPackFolderInUse());
    EXPECT_EQ(Take(platform.OpenInstallDirectory()), mInstall);
    const std::string save = mTemp.Path() + "/home/Documents/Corvalen Games/Harbor/";
    EXPECT_EQ(Take(platform.OpenSaveDirectory()), save);
    EXPECT_TRUE(platform::IsFolder(save));
}

// The global folder keeps one trailing separator however the game folder was given.
TEST_F(PlatformFoldersTest, GlobalFolderEndsInSeparator) {
    Platform_Linux::Config config = MakeConfig();
    config.mGlobalFolder = String(mTemp.Path() + "/games/Harbor");
    Platform_Linux platform(config);
    EXPECT_EQ(Take(platform.OpenGlobalDirectory()), mInstall);
    EXPECT_EQ(platform.GetPlatformFolder().StdString(), mInstall);
}

// Sub-project 0 chooses "Pack/default/" when there is one (names matched without regard to case);
// the platform folder then becomes "Pack/", and the save folder is still named after the install.
TEST_F(PlatformFoldersTest, DefaultPack) {
    platform::MakeFolderPath(mInstall + "pack/DEFAULT/Localized/german");
    platform::MakeFolderPath(mInstall + "pack/other");
    GameEngine::SetResetCode(GameEngine::kResetCodeAtStart);
    Platform_Linux platform(MakeConfig());
    const Ptr<FileSys_Directory> pack = platform.OpenPackDirectory();
    EXPECT_EQ(PathOf(pack), mInstall + "pack/DEFAULT/");
    // The pack's sub-folders are child directories, so that "Localized/" can be found and switched.
    ASSERT_TRUE(pack);
    EXPECT_NE(pack->GetDirectoryByName(String(mInstall + "pack/DEFAULT/Localized/")), nullptr);
    delete pack.get();
    EXPECT_TRUE(platform.IsPackFolderInUse());
    EXPECT_EQ(platform.GetPlatformFolder().StdString(), mInstall + "pack/");
    EXPECT_EQ(Take(platform.OpenInstallDirectory()), mInstall + "pack/");
    EXPECT_EQ(Take(platform.OpenSaveDirectory()), mTemp.Path() + "/home/Documents/Corvalen Games/Harbor/");
}

// Without "default/" sub-project 0 takes "Pack/" itself, and the platform folder stays.
TEST_F(PlatformFoldersTest, PackWithoutDefault) {
    platform::MakeFolderPath(mInstall + "Pack/alpha");
    GameEngine::SetResetCode(GameEngine::kResetCodeAtStart);
    Platform_Linux platform(MakeConfig());
    EXPECT_EQ(Take(platform.OpenPackDirectory()), mInstall + "Pack/");
    EXPECT_TRUE(platform.IsPackFolderInUse());
    EXPECT_EQ(platform.GetPlatformFolder().StdString(), mInstall);
}

// Sub-project n counts the remote-sync folder's sub-folders first, then the packs', in name order;
// the n-th names a folder of "Pack/". Without an n-th, "Pack/" itself, the platform folder unchanged.
TEST_F(PlatformFoldersTest, PackChosenBySubProject) {
    platform::MakeFolderPath(mInstall + "Pack/default");
    platform::MakeFolderPath(mInstall + "Pack/beta");
    platform::MakeFolderPath(mInstall + "Pack/Alpha");
    platform::MakeFolderPath(mInstall + "Pack/.hidden");
    platform::MakeFolderPath(mTemp.Path() + "/sync/episode2");
    struct Case {
        uint32_t mSubProject;
        bool mWithSync;
        const char* mChosen; // below the install
        const char* mPlatformFolder;
    };
    const Case cases[] = {
        {1, false, "Pack/Alpha/", "Pack/"},
        {2, false, "Pack/beta/", "Pack/"},
        {3, false, "Pack/default/", "Pack/"},
        {4, false, "Pack/", ""},
        {1, true, "Pack/episode2/", "Pack/"},
        {2, true, "Pack/Alpha/", "Pack/"},
        {15, true, "Pack/", ""},
    };
    FileSysBase fileSys(FileSysBase::WorkerMode::Manual);
    for (const Case& c : cases) {
        std::unique_ptr<DirectoryWin32> sync;
        if (c.mWithSync) {
            sync = std::make_unique<DirectoryWin32>(String(mTemp.Path() + "/sync"), false);
            fileSys.SetLocation(3, sync.get());
        }
        GameEngine::SetResetCode(GameEngine::kResetCodeAtStart | c.mSubProject);
        Platform_Linux platform(MakeConfig());
        EXPECT_EQ(Take(platform.OpenPackDirectory()), mInstall + c.mChosen) << c.mSubProject << c.mWithSync;
        EXPECT_EQ(platform.GetPlatformFolder().StdString(), mInstall + c.mPlatformFolder)
            << c.mSubProject << c.mWithSync;
        fileSys.SetLocation(3, nullptr);
    }
}

// The installer's "SaveGameFolderName" names the save folder; it may name one folder only.
TEST_F(PlatformFoldersTest, SaveFolderNameFromTheInstaller) {
    struct Case {
        const char* mValue;
        const char* mFolder;
    };
    const Case cases[] = {
        {"Harbor Saves", "Harbor Saves/"},
        {"../../escape", "Harbor/"},
        {"a/b", "Harbor/"},
        {"..", "Harbor/"},
        {"", "Harbor/"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        temp.WriteFile("config/Harbor.conf", std::string("SaveGameFolderName=") + c.mValue + "\n");
        Platform_Linux::Config config = MakeConfig();
        config.mSettingsFolder = String(temp.Path() + "/config");
        config.mDocumentsFolder = String(temp.Path() + "/Documents");
        Platform_Linux platform(config);
        EXPECT_EQ(Take(platform.OpenSaveDirectory()), temp.Path() + "/Documents/Corvalen Games/" + c.mFolder)
            << c.mValue;
        EXPECT_FALSE(platform::PathExists(temp.Path() + "/escape")) << c.mValue;
    }
}

// An executable named "autorun" keeps its saves in the platform folder; the name is the file name
// without its extension, compared with case.
TEST_F(PlatformFoldersTest, Autorun) {
    struct Case {
        const char* mExecutable;
        bool mAutorun;
    };
    const Case cases[] = {
        {"autorun", true},  {"autorun.exe", true}, {"autorun.x86_64", true},
        {"Autorun", false}, {"autorun2", false},
    };
    for (const Case& c : cases) {
        Platform_Linux::Config config = MakeConfig();
        config.mExecutablePath = String(mInstall + c.mExecutable);
        Platform_Linux platform(config);
        const std::string expected =
            c.mAutorun ? mInstall : mTemp.Path() + "/home/Documents/Corvalen Games/Harbor/";
        EXPECT_EQ(Take(platform.OpenSaveDirectory()), expected) << c.mExecutable;
    }
}

// A save folder chosen at launch is used as it is (and made); without a documents folder there is
// no save folder at all.
TEST_F(PlatformFoldersTest, SaveFolderOverrideAndNoDocuments) {
    Platform_Linux::Config config = MakeConfig();
    config.mSaveFolderOverride = String(mTemp.Path() + "/saves/here");
    EXPECT_EQ(Take(Platform_Linux(config).OpenSaveDirectory()), mTemp.Path() + "/saves/here/");
    EXPECT_TRUE(platform::IsFolder(mTemp.Path() + "/saves/here"));

    config = MakeConfig();
    config.mDocumentsFolder.clear();
    EXPECT_EQ(Take(Platform_Linux(config).OpenSaveDirectory()), "(none)");
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError);
}

} // namespace
} // namespace cvtest
