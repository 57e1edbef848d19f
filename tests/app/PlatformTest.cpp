// The platform interface: language and platform-kind names, the platform settings with their values
// before loading and their per-language keys, and the one platform object's life in the engine.
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "filesys/CVArchive.h"
#include "filesys/FileSys_Directory.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/JobManager.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

using PlatformTest = EngineTest;

TEST(PlatformNames, Languages) {
    const char* const names[] = {"english",  "french", "italian",        "german", "spanish",
                                 "japanese", "dutch",  "simple chinese", "korean"};
    for (int32_t i = 0; i < Platform::kLanguageCount; ++i)
        EXPECT_STREQ(Platform::GetLanguageName(i), names[i]) << i;
    for (const int32_t outside : {-1, 9, 12, INT32_MIN, INT32_MAX})
        EXPECT_STREQ(Platform::GetLanguageName(outside), "english") << outside;
}

TEST(PlatformNames, PlatformTypes) {
    const char* const names[] = {"None", "All", "PC", "Wii", "Xbox", "PS3", "Mac", "iPhone", "Android"};
    for (int32_t i = 0; i <= ePlatform_Android; ++i)
        EXPECT_STREQ(Platform::GetPlatformTypeName(i), names[i]) << i;
    for (const int32_t outside : {-1, 9, 100})
        EXPECT_STREQ(Platform::GetPlatformTypeName(outside), "Unknown") << outside;
}

// A platform whose system language the test chooses; everything else is the base class's.
class LanguagePlatform final : public Platform {
public:
    explicit LanguagePlatform(int32_t language) : mLanguage(language) {}
    int32_t GetSystemLanguage() const override { return mLanguage; }

private:
    int32_t mLanguage;
};

// "prefs_platform.prop" as these tests give it: a property set registered under that name in an object
// cache of the test's own.
class PlatformPrefsFile {
public:
    PlatformPrefsFile() : mpSet(new PropertySet) {
        mCache.AddObject(String("prefs_platform.prop"), mpSet, GetMetaClassDescription<PropertySet>());
    }
    template <class T> void Put(const std::string& key, const T& value) {
        mpSet->SetKeyValue(Symbol(key.c_str()), value);
    }

private:
    ObjCacheManager mCache;
    PropertySet* mpSet; // the cache's
};

// Without "prefs_platform.prop" the settings keep their values before loading, and an error line
// says so.
TEST_F(PlatformTest, SettingsWithoutTheirFile) {
    Platform::ResetSettings();
    LanguagePlatform platform(Platform::eLanguage_German);
    const uint64_t linesBefore = ConsoleBase::Get().GetTotalLines();
    platform.LoadSettings();
    EXPECT_GT(ConsoleBase::Get().GetTotalLines(), linesBefore);
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError);
    EXPECT_EQ(platform.GetSaveGameTitle(), "Corvalen Games");
    EXPECT_EQ(platform.GetGlobalDataTitle(), "Corvalen Games");
    EXPECT_EQ(platform.GetSaveGameSubtitle(), "");
    EXPECT_EQ(platform.GetSaveGameDescription(), "");
    EXPECT_EQ(platform.GetGlobalDataSubtitle(), "");
    EXPECT_EQ(platform.GetGlobalDataDescription(), "");
    EXPECT_EQ(Platform::GetSaveGameFile(), "CVG");
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);
    EXPECT_FALSE(Platform::GetRequireSignIn());
    EXPECT_EQ(Platform::GetResetTexture(), "");
}

// Index 0 reads the key as written, index i the key, a blank and the language's name; a language
// without its own text falls back to index 0; absent keys keep their values.
TEST_F(PlatformTest, PerLanguageSettings) {
    PlatformPrefsFile file;
    const auto put = [&](const char* key, const char* value) { file.Put(key, String(value)); };
    put("Save Game Title", "Harbor");
    put("Save Game Title german", "Hafen");
    put("Save Game Subtitle french", "Le port");
    put("Global Data Description simple chinese", "港口");
    put("Global Data Title korean", "");
    put("Save Game File", "HARBOR");
    // A key of another type than its setting's is no value for it.
    file.Put("Global Data Subtitle", int32_t(7));
    file.Put("Save Game Size", int32_t(65536));
    file.Put("Require Sign In", true);
    file.Put("Reset Texture", Handle<PropertySet>(String("reset.d3dtx")));
    put("HTTP Service Hosts", "api.example.com");
    put("HTTP CA File", "certs/ca.pem");
    put("HTTP Sync Host", "sync.example.com:8443");
    put("HTTP Steam User Agent", "harbor-steam");

    Platform::ResetSettings();
    EXPECT_EQ(Platform::GetHttpSettings().mUserAgent, "XAUTH_CV_PC_UA");
    EXPECT_EQ(Platform::GetHttpSettings().mSteamUserAgent, "XAUTH_CV_PCSTM_UA");
    EXPECT_EQ(Platform::GetHttpSettings().mServiceHosts, "");
    EXPECT_EQ(Platform::GetHttpSettings().mSyncHost, "");
    LanguagePlatform(Platform::eLanguage_English).LoadSettings();
    // The HTTP settings: read from their keys, an absent one keeps its value.
    EXPECT_EQ(Platform::GetHttpSettings().mServiceHosts, "api.example.com");
    EXPECT_EQ(Platform::GetHttpSettings().mExtraCaFile, "certs/ca.pem");
    EXPECT_EQ(Platform::GetHttpSettings().mSyncHost, "sync.example.com:8443");
    EXPECT_EQ(Platform::GetHttpSettings().mUserAgent, "XAUTH_CV_PC_UA");
    EXPECT_EQ(Platform::GetHttpSettings().mSteamUserAgent, "harbor-steam");

    struct Case {
        int32_t mLanguage;
        const char* mSaveGameTitle;
        const char* mSaveGameSubtitle;
        const char* mGlobalDataTitle;
        const char* mGlobalDataDescription;
    };
    const Case cases[] = {
        {Platform::eLanguage_English, "Harbor", "", "Corvalen Games", ""},
        {Platform::eLanguage_German, "Hafen", "", "Corvalen Games", ""},
        {Platform::eLanguage_French, "Harbor", "Le port", "Corvalen Games", ""},
        {Platform::eLanguage_SimpleChinese, "Harbor", "", "Corvalen Games", "港口"},
        // An empty text counts as none.
        {Platform::eLanguage_Korean, "Harbor", "", "Corvalen Games", ""},
        // A language index out of range reads index 0.
        {12, "Harbor", "", "Corvalen Games", ""},
    };
    for (const Case& c : cases) {
        const LanguagePlatform platform(c.mLanguage);
        EXPECT_EQ(platform.GetSaveGameTitle(), c.mSaveGameTitle) << c.mLanguage;
        EXPECT_EQ(platform.GetSaveGameSubtitle(), c.mSaveGameSubtitle) << c.mLanguage;
        EXPECT_EQ(platform.GetGlobalDataTitle(), c.mGlobalDataTitle) << c.mLanguage;
        EXPECT_EQ(platform.GetGlobalDataDescription(), c.mGlobalDataDescription) << c.mLanguage;
    }
    EXPECT_EQ(LanguagePlatform(Platform::eLanguage_English).GetGlobalDataSubtitle(), "");
    EXPECT_EQ(Platform::GetSaveGameFile(), "HARBOR");
    EXPECT_EQ(Platform::GetSaveGameSize(), 65536);
    EXPECT_TRUE(Platform::GetRequireSignIn());
    EXPECT_EQ(Platform::GetResetTexture(), "reset.d3dtx");

    // The shutdown empties the reset texture; destroying the platform puts every value back to the
    // one before loading, so a restart without the file starts like the first start.
    Platform::ClearResetTexture();
    EXPECT_EQ(Platform::GetResetTexture(), "");
    CreatePlatform();
    DestroyPlatform();
    const LanguagePlatform english(Platform::eLanguage_English);
    EXPECT_EQ(english.GetSaveGameTitle(), "Corvalen Games");
    EXPECT_EQ(LanguagePlatform(Platform::eLanguage_French).GetSaveGameSubtitle(), "");
    EXPECT_EQ(Platform::GetSaveGameFile(), "CVG");
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);
    EXPECT_FALSE(Platform::GetRequireSignIn());
    EXPECT_EQ(Platform::GetHttpSettings().mServiceHosts, "");
    EXPECT_EQ(Platform::GetHttpSettings().mSteamUserAgent, "XAUTH_CV_PCSTM_UA");
}

// Every per-language key by its exact text: a misspelt key or language name would leave its value
// unread and the language would show the index-0 text.
TEST_F(PlatformTest, EveryPerLanguageKey) {
    using Getter = String (Platform::*)() const;
    struct Setting {
        const char* mKey;
        Getter mGet;
    };
    const Setting settings[] = {
        {"Save Game Title", &Platform::GetSaveGameTitle},
        {"Save Game Subtitle", &Platform::GetSaveGameSubtitle},
        {"Save Game Description", &Platform::GetSaveGameDescription},
        {"Global Data Title", &Platform::GetGlobalDataTitle},
        {"Global Data Subtitle", &Platform::GetGlobalDataSubtitle},
        {"Global Data Description", &Platform::GetGlobalDataDescription},
    };
    const char* const suffixes[Platform::kLanguageCount] = {
        "", " french", " italian", " german", " spanish", " japanese", " dutch", " simple chinese", " korean",
    };
    PlatformPrefsFile file;
    for (const Setting& setting : settings)
        for (const char* const suffix : suffixes) {
            const std::string key = std::string(setting.mKey) + suffix;
            file.Put(key, String(key + " text"));
        }
    Platform::ResetSettings();
    LanguagePlatform(Platform::eLanguage_English).LoadSettings();
    for (const Setting& setting : settings)
        for (int32_t language = 0; language < Platform::kLanguageCount; ++language) {
            const LanguagePlatform platform(language);
            EXPECT_EQ((platform.*setting.mGet)().StdString(),
                      std::string(setting.mKey) + suffixes[language] + " text");
        }
    Platform::ResetSettings();
}

// The base class answers as a system that offers nothing.
TEST(PlatformBase, Answers) {
    Platform platform;
    PlatformDeviceInfo info;
    platform.GetDeviceInfo(info);
    EXPECT_EQ(info.mProcessorCount, 0);
    EXPECT_FALSE(platform.IsInternetReachable());
    EXPECT_TRUE(platform.IsUserSpaceAvailable());
    EXPECT_EQ(platform.GetMachineId(), "");
    EXPECT_EQ(platform.GetSystemLanguage(), Platform::eLanguage_English);
    EXPECT_EQ(platform.GetLanguage(), "english");
    EXPECT_TRUE(platform.VerifyGameExplorerAccess());
    EXPECT_TRUE(platform.IsPackFolderInUse());
    EXPECT_FALSE(platform.IsFrameTimeHeld());
    String value("untouched");
    EXPECT_FALSE(platform.WriteSetting("cvg", "key", "value"));
    EXPECT_FALSE(platform.ReadSetting("cvg", "key", value));
    EXPECT_EQ(value, "untouched");
    int32_t stat = 7;
    EXPECT_FALSE(platform.GetStatInt("kills", stat));
    EXPECT_EQ(stat, 7);
    EXPECT_FALSE(platform.OpenSaveDirectory());
    EXPECT_FALSE(platform.OpenPackDirectory());
    EXPECT_TRUE(platform.OnSaveBegin());
    EXPECT_TRUE(platform.OnSaveEnd());
}

// Without a factory the engine's platform is the Linux one, with one job worker per processor it
// reports; a second creation keeps the first platform.
TEST_F(PlatformTest, CreateAndDestroy) {
    SetPlatformFactory(nullptr);
    CreatePlatform();
    Platform* const platform = GetPlatform();
    ASSERT_NE(platform, nullptr);
    EXPECT_NE(dynamic_cast<Platform_Linux*>(platform), nullptr);
    const auto* const jobs = dynamic_cast<const JobManager_Async*>(platform->GetJobManager());
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->GetWorkerCount(), static_cast<int32_t>(platform::GetProcessorCount()));
    CreatePlatform();
    EXPECT_EQ(GetPlatform(), platform);
    DestroyPlatform();
    EXPECT_EQ(GetPlatform(), nullptr);
}

// Archives inflate their chunks on the platform's job manager, and let go of it when the platform goes
// (which is before the archives at shutdown).
TEST_F(PlatformTest, ArchivesUseItsJobManager) {
    SetPlatformFactory(nullptr);
    CreatePlatform();
    ASSERT_NE(GetPlatform(), nullptr);
    EXPECT_EQ(CVArchive::GetJobManager(), GetPlatform()->GetJobManager());
    DestroyPlatform();
    EXPECT_EQ(CVArchive::GetJobManager(), nullptr);
}

// The engine's initialisation makes the platform and its shutdown destroys it.
TEST_F(PlatformTest, LivesForOneEngineCycle) {
    EXPECT_EQ(GetPlatform(), nullptr);
    StartEngine();
    EXPECT_NE(dynamic_cast<TestPlatform*>(GetPlatform()), nullptr);
    GameEngine::Shutdown();
    EXPECT_EQ(GetPlatform(), nullptr);
}

// While the platform holds the frame time, frames advance the game by nothing.
TEST_F(PlatformTest, HeldFrameTime) {
    struct HoldingPlatform final : Platform {
        bool IsFrameTimeHeld() const override { return true; }
    };
    SetPlatformFactory([]() -> Platform* { return new HoldingPlatform; });
    CreatePlatform();
    FrameClock& clock = FrameClock::Get();
    clock.RecordStartTime();
    clock.UpdateFrameTime();
    clock.UpdateFrameTime();
    EXPECT_EQ(clock.GetFrameTime(), 0.0f);
    DestroyPlatform();
    clock.UpdateFrameTime();
    EXPECT_GT(clock.GetFrameTime(), 0.0f);
}

} // namespace
} // namespace cvtest
