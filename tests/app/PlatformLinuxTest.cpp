// The Linux platform layer: fatal errors, the language, the settings through the platform, the
// installer's values, web addresses, the machine identifier, the device information and held keys.
#include "tests/app/AppTestSupport.h"

#include "app/platform/MachineId.h"
#include "app/platform/Platform_Linux.h"
#include "platform/HostLookup.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "platform/MachineInfo.h"
#include "platform/MessageBox.h"
#include "platform/SystemInfo.h"
#include "platform/UrlOpener.h"
#include "platform/WindowSystem.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cvtest {
namespace {

// A Linux platform over a temporary folder: settings, documents and firmware files live there.
class LinuxPlatformTest : public ::testing::Test {
protected:
    Platform_Linux::Config MakeConfig() const {
        Platform_Linux::Config config;
        config.mGlobalFolder = String(mTemp.Path() + "/games/Harbor/");
        config.mExecutablePath = String(mTemp.Path() + "/games/Harbor/Harbor.x86_64");
        config.mSettingsFolder = String(mTemp.Path() + "/config/Corvalen Games");
        config.mDocumentsFolder = String(mTemp.Path() + "/Documents");
        config.mDmiFolder = String(mTemp.Path() + "/dmi");
        config.mLocale = "en_GB.UTF-8";
        config.mbHeadless = true;
        return config;
    }

    TempDir mTemp;
};

TEST(PlatformLinux, FatalErrorTexts) {
    struct Case {
        int32_t mCode;
        const char* mText;
    };
    const Case cases[] = {
        {1, "Could not initialize Direct3D.\nMake sure you have current video drivers and\nclose any other "
            "applications "
            "that might be running.\nYou will need a video card that supports at least pixel shader version "
            "1.2.\n"},
        {2, "Could not initialize Audio Hardware.\nMake sure you have current audio drivers and\nclose any "
            "other "
            "applications that might be running.\n"},
        {3, "Could not load game data!\nMake sure you are running the application from the\ndirectory it was "
            "installed to.\n"},
        {0, "Unknown error has occured: 0"},
        {4, "Unknown error has occured: 4"},
        {-7, "Unknown error has occured: -7"},
        {INT32_MIN, "Unknown error has occured: -2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform_Linux::GetFatalErrorText(c.mCode), c.mText) << c.mCode;
}

// Two boxes captioned "Error", the code's text then the final one, and the process ends with 1.
TEST_F(LinuxPlatformTest, FatalErrorEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Platform_Linux platform(MakeConfig());
    EXPECT_EXIT(
        platform.ShowFatalError(Platform::eFatalError_GameData), ::testing::ExitedWithCode(1),
        "Error: Could not load game data! Make sure you are running the application from the directory it "
        "was installed to.\nError: Unfortunately, this error cannot be recovered.\n");
}

// German, Spanish, French and Italian locales name their languages; every other locale is English.
TEST(PlatformLinux, LanguageFromLocale) {
    struct Case {
        const char* mLocale;
        int32_t mIndex;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", Platform::eLanguage_German},  {"de_AT", Platform::eLanguage_German},
        {"es_ES@euro", Platform::eLanguage_Spanish},  {"fr_CA.UTF-8", Platform::eLanguage_French},
        {"fr", Platform::eLanguage_French},           {"IT_it", Platform::eLanguage_Italian},
        {"pt_BR.UTF-8", Platform::eLanguage_English}, {"ja_JP.UTF-8", Platform::eLanguage_English},
        {"nl_NL", Platform::eLanguage_English},       {"C", Platform::eLanguage_English},
        {"POSIX", Platform::eLanguage_English},       {"", Platform::eLanguage_English},
        {"deu", Platform::eLanguage_English},         {"en_US.UTF-8", Platform::eLanguage_English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform_Linux::LanguageIndexFromLocale(c.mLocale), c.mIndex) << c.mLocale;
}

// The language is the system's, unless the installer's "Language" (in the section named after the
// executable) says otherwise in fewer than 1024 bytes.
TEST_F(LinuxPlatformTest, LanguageAndInstallerValue) {
    Platform_Linux::Config config = MakeConfig();
    config.mLocale = "de_DE.UTF-8";
    Platform_Linux platform(config);
    EXPECT_EQ(platform.GetSystemLanguage(), Platform::eLanguage_German);
    EXPECT_EQ(platform.GetLanguage(), "german");
    EXPECT_EQ(platform.GetSaveGameTitle(), "Corvalen Games");

    struct Case {
        std::string mValue;
        const char* mLanguage;
    };
    const Case cases[] = {
        {"french", "french"},
        {"", ""},
        {std::string(1022, 'l'), nullptr},
        {std::string(1023, 'l'), "german"},
        {std::string(4000, 'l'), "german"},
    };
    for (const Case& c : cases) {
        mTemp.WriteFile("config/Corvalen Games/Harbor.conf", "Language=" + c.mValue + "\n");
        const String expected = c.mLanguage ? String(c.mLanguage) : String(c.mValue);
        EXPECT_EQ(platform.GetLanguage(), expected) << c.mValue.size();
    }
}

// The settings go to the store in the settings folder; a number is its signed decimal text.
TEST_F(LinuxPlatformTest, Settings) {
    Platform_Linux platform(MakeConfig());
    EXPECT_TRUE(platform.WriteSettingInt("cvg", "count", -5));
    EXPECT_TRUE(platform.WriteSetting("cvg", "initializationInProgress", "true"));
    String value;
    EXPECT_TRUE(platform.ReadSetting("cvg", "count", value));
    EXPECT_EQ(value, "-5");
    EXPECT_EQ(mTemp.ReadFile("config/Corvalen Games/cvg.conf"), "count=-5\ninitializationInProgress=true\n");
    value = "untouched";
    EXPECT_FALSE(platform.ReadSetting("cvg", "missing", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_FALSE(platform.WriteSetting("cvg", "long", String(std::string(260, 'x'))));
}

// Only http and https addresses are handed on (headless: recorded); anything else is refused with a
// console line.
TEST_F(LinuxPlatformTest, OpenUrl) {
    Platform_Linux platform(MakeConfig());
    platform::HeadlessUrlOpener& opener = platform::GetHeadlessUrlOpener();
    opener.ClearOpened();
    struct Case {
        const char* mAddress;
        bool mOpened;
    };
    const Case cases[] = {
        {"https://www.example.test/store?id=1", true},
        {"http://example.test", true},
        {"HTTPS://EXAMPLE.TEST/", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"example.test", false},
        {" https://example.test", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const uint64_t linesBefore = ConsoleBase::Get().GetTotalLines();
        platform.OpenUrl(c.mAddress);
        if (c.mOpened) {
            expected.push_back(c.mAddress);
            EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), linesBefore) << c.mAddress;
        } else {
            EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError) << c.mAddress;
            EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "Platform") << c.mAddress;
        }
    }
    EXPECT_EQ(opener.GetOpened(), expected);
    opener.ClearOpened();
}

// The identifier continues one CRC-32 from 0 over the UTF-16 units of the board's serial, then the
// system's; every unit counts, so serials that differ after their first character differ.
TEST(PlatformLinux, MachineIdFromSerials) {
    struct Case {
        std::vector<String> mBoard;
        std::vector<String> mSystem;
        const char* mId;
    };
    // Reference values: CRC-32 of the UTF-16LE bytes of the serials in order.
    const Case cases[] = {
        {{}, {}, "0"},
        {{"BSN-42"}, {"PSN"}, "676555821"},
        {{"BSN-42"}, {}, "3769774075"},
        {{}, {"PSN"}, "168717203"},
        {{"A"}, {}, "2830855355"},
        {{"AB"}, {}, "3231960515"},
        {{"Café"}, {}, "2422810338"},
        {{"\xF0\x9F\x98\x80"}, {}, "3254019131"},
        // A byte that starts no UTF-8 sequence stands for itself.
        {{String(std::string("\xFF"))}, {}, "3539857293"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeMachineId(c.mBoard, c.mSystem), c.mId) << c.mId;
}

// The serials come from the firmware's files; those that cannot be read add nothing.
TEST_F(LinuxPlatformTest, MachineIdFromFirmwareFiles) {
    Platform_Linux platform(MakeConfig());
    EXPECT_EQ(platform.GetMachineId(), "0");
    mTemp.WriteFile("dmi/board_serial", "BSN-42\n");
    EXPECT_EQ(platform.GetMachineId(), "3769774075");
    mTemp.WriteFile("dmi/product_serial", "PSN\n");
    EXPECT_EQ(platform.GetMachineId(), "676555821");
}

TEST_F(LinuxPlatformTest, DeviceAndSystem) {
    Platform_Linux platform(MakeConfig());
    PlatformDeviceInfo info;
    platform.GetDeviceInfo(info);
    EXPECT_EQ(info.mProcessorCount, static_cast<int32_t>(platform::GetProcessorCount()));
    EXPECT_EQ(info.mPlatformName, "PC");
    EXPECT_EQ(info.mDeviceType, "PC");
    EXPECT_EQ(info.mDeviceName, String(platform::GetComputerName()));
    EXPECT_EQ(platform.GetVersionString(), "1.0.0.0");
    EXPECT_FALSE(platform.GetOsDescription().empty());
    EXPECT_EQ(platform.GetVideoAdapterDescription(), "");
}

// The internet check resolves the web host of the platform settings; with none it answers false at once,
// without a lookup (a host name that cannot resolve would also give false, but only after asking).
TEST_F(LinuxPlatformTest, InternetCheckResolvesTheConfiguredHost) {
    Platform_Linux platform(MakeConfig());
    const Platform::HttpSettings saved = Platform::GetHttpSettings();
    EXPECT_EQ(saved.mWebHostName, "");
    const unsigned long before = platform::GetHostLookupCount();
    EXPECT_FALSE(platform.IsInternetReachable());
    EXPECT_EQ(platform::GetHostLookupCount(), before);
    Platform::HttpSettings local = saved;
    local.mWebHostName = "localhost";
    Platform::SetHttpSettings(local);
    EXPECT_TRUE(platform.IsInternetReachable());
    EXPECT_EQ(platform::GetHostLookupCount(), before + 1);
    Platform::SetHttpSettings(saved);
    EXPECT_FALSE(platform.IsInternetReachable());
    EXPECT_EQ(platform::GetHostLookupCount(), before + 1);
}

// No client of the online service runs and there is no parental control: the answers without a client.
TEST_F(LinuxPlatformTest, OnlineServiceAnswers) {
    Platform_Linux platform(MakeConfig());
    platform.Startup();
    platform.UnlockAchievement("FINISHED");
    platform.SetStatInt("kills", 3);
    int32_t stat = 7;
    float number = 1.5f;
    EXPECT_FALSE(platform.GetStatInt("kills", stat));
    EXPECT_FALSE(platform.GetStatFloat("time", number));
    EXPECT_EQ(stat, 7);
    EXPECT_EQ(number, 1.5f);
    EXPECT_EQ(platform.GetUserId(), "");
    EXPECT_EQ(platform.GetUserGeoId(), "");
    EXPECT_FALSE(platform.IsAgeRestricted());
    EXPECT_TRUE(platform.VerifyGameExplorerAccess());
}

// A window system whose held keys a test sets.
class HeldKeysWindowSystem final : public platform::WindowSystem {
public:
    std::string GetName() const override { return "held keys"; }
    std::unique_ptr<platform::NativeWindow> CreateNativeWindow(const platform::WindowCreateInfo&,
                                                               std::string& error) override {
        error = "no windows here";
        return nullptr;
    }
    bool PeekMessage(platform::NativeMessage&) override { return false; }
    void WaitMessage() override {}
    void Wake() override {}
    int ShowCursor(bool) override { return 0; }
    void GetCursorPos(int32_t& x, int32_t& y) const override { x = y = 0; }
    void SetCursorPos(int32_t, int32_t) override {}
    void SetCapture(platform::NativeWindow*) override {}
    void ReleaseCapture() override {}
    platform::NativeWindow* GetCapture() const override { return nullptr; }
    bool IsKeyDown(uint32_t virtualKey) const override {
        return std::find(mHeld.begin(), mHeld.end(), virtualKey) != mHeld.end();
    }

    std::vector<uint32_t> mHeld;
};

// The platform asks the window system about the virtual key of an input code: letters keep their
// number, the mouse codes become the mouse-button keys, codes without a key are never held.
TEST_F(LinuxPlatformTest, HeldKeysComeFromTheWindowSystem) {
    HeldKeysWindowSystem keys;
    keys.mHeld = {0x41, 0x01};
    platform::SetWindowSystem(&keys);
    const Platform_Linux platform(MakeConfig());
    EXPECT_TRUE(platform.IsKeyDown(0x41));
    EXPECT_FALSE(platform.IsKeyDown(0x42));
    EXPECT_TRUE(platform.IsKeyDown(0x300)) << "the left mouse button's code";
    EXPECT_FALSE(platform.IsKeyDown(0x301));
    keys.mHeld = {0};
    EXPECT_FALSE(platform.IsKeyDown(0x1100)) << "a pad code has no key";
    platform::SetWindowSystem(nullptr);
    EXPECT_FALSE(platform.IsKeyDown(0x41)) << "the headless system holds none";
}

} // namespace
} // namespace cvtest
