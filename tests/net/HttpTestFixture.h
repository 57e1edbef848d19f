// The HTTP layer's tests: a platform of known answers (machine id, version, system, launcher login), the
// layer started, the proxy variables cleared, settings put back after each test.
#pragma once
#include "app/platform/Platform.h"
#include "net/HttpLayer.h"
#include "tests/net/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace cvtest {

class HttpTestPlatform : public Platform {
public:
    String GetMachineId() const override { return String("machine-7"); }
    String GetVersionString() const override { return String("1.2.3"); }
    String GetOsDescription() const override { return String("Linux test"); }
    void GetDeviceInfo(PlatformDeviceInfo& info) const override { info.mDeviceType = "PC"; }
    bool ReadSetting(const String& section, const String& key, String& value) const override {
        const auto found = sSettings.find(std::string(section) + "/" + std::string(key));
        if (found == sSettings.end())
            return false;
        value = String(found->second);
        return true;
    }
    static inline std::map<std::string, std::string> sSettings;
};

class HttpTest : public ::testing::Test {
protected:
    HttpTest() {
        HttpTestPlatform::sSettings.clear();
        SetPlatformFactory([]() -> Platform* { return new HttpTestPlatform; });
        CreatePlatform();
        HttpInitialize();
        HttpSetStoredAuthorization(String());
    }
    ~HttpTest() override {
        HttpSetStoredAuthorization(String());
        DestroyPlatform();
        SetPlatformFactory(nullptr);
    }
    // The service hosts and the CA file; the User-Agent texts keep their defaults.
    static void SetHttp(const char* serviceHosts, const std::string& caFile = std::string()) {
        Platform::HttpSettings settings = Platform::GetHttpSettings();
        settings.mServiceHosts = serviceHosts;
        settings.mExtraCaFile = String(caFile);
        Platform::SetHttpSettings(settings);
    }
    static void SetLogin(const char* login, const char* password) {
        HttpTestPlatform::sSettings["Launcher/login"] = login;
        HttpTestPlatform::sSettings["Launcher/pwd"] = password;
    }

    NoProxyScope mNoProxy;
};

} // namespace cvtest
