// Percent-encoding of address segments, and the manifest address built from a file-system name.
#include "net/HttpUrlEncoding.h"

#include "app/platform/Platform.h"
#include "net/SyncFsManager.h"

#include <gtest/gtest.h>

#include <string>

// Unreserved characters stay; every other byte becomes "%XX" in upper-case hex.
TEST(HttpUrlEncoding, PercentEncodeTable) {
    struct Case {
        std::string mText;
        const char* mEncoded;
    };
    const Case cases[] = {
        {"", ""},
        {"harbour", "harbour"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a?b#c", "a%3Fb%23c"},
        {"50%", "50%25"},
        {"x&y=z", "x%26y%3Dz"},
        {"two words", "two%20words"},
        {"a+b", "a%2Bb"},
        {"a/b\\c", "a%2Fb%5Cc"},
        {"user@host:1", "user%40host%3A1"},
        {std::string("\x00\x1f\x7f", 3), "%00%1F%7F"},
        {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
        {"\xff", "%FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(HttpPercentEncode(c.mText).View()), c.mEncoded) << c.mText;
}

// A name holding query or fragment marks reaches the manifest address only encoded.
TEST(HttpUrlEncoding, ManifestAddressEncodesTheName) {
    Platform::HttpSettings settings = Platform::GetHttpSettings();
    const Platform::HttpSettings saved = settings;
    settings.mSyncHost = String("sync.example.com:8443");
    Platform::SetHttpSettings(settings);
    const SyncFs::Manager& manager = SyncFs::Manager::Get();
    EXPECT_EQ(std::string(manager.GetManifestPath(String("harbour")).View()),
              "https://sync.example.com:8443/1/harbour.json");
    EXPECT_EQ(std::string(manager.GetManifestPath(String("a?b#c")).View()),
              "https://sync.example.com:8443/1/a%3Fb%23c.json");
    EXPECT_EQ(std::string(manager.GetManifestPath(String("q&x=1 %")).View()),
              "https://sync.example.com:8443/1/q%26x%3D1%20%25.json");
    // Names the manager refuses get no address at all.
    EXPECT_TRUE(manager.GetManifestPath(String("a/b")).empty());
    EXPECT_TRUE(manager.GetManifestPath(String("a.updated")).empty());
    EXPECT_TRUE(manager.GetManifestPath(String("a.UpDated")).empty());
    EXPECT_EQ(std::string(manager.GetManifestPath(String("a.updated2")).View()),
              "https://sync.example.com:8443/1/a.updated2.json");
    EXPECT_EQ(std::string(manager.GetManifestPath(String("updated")).View()),
              "https://sync.example.com:8443/1/updated.json");
    Platform::SetHttpSettings(saved);
}
