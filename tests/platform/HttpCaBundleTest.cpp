// The certificates a transfer with an extra CA file trusts: the system's bundle and the extra file, in
// one bundle, so that naming an extra CA never drops the system's.
#include "platform/HttpTransfer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlatformHttpCaBundle, ExtraFileAddsToTheSystemBundle) {
    cvtest::TempDir temp;
    const std::string system = temp.WriteFile("system.pem", "SYSTEM-A\nSYSTEM-B");
    const std::string extra = temp.WriteFile("extra.pem", "EXTRA\n");
    const std::string missing = temp.Path() + "/missing.pem";
    struct Case {
        std::string mSystem;
        std::string mExtra;
        bool mResult;
        std::string mBundle;
    };
    const Case cases[] = {
        {system, extra, true, "SYSTEM-A\nSYSTEM-B\nEXTRA\n"},
        {missing, extra, true, "EXTRA\n"},
        {"", extra, true, "EXTRA\n"},
        {system, missing, false, ""},
        {system, temp.Path(), false, ""}, // a folder is no certificate file
    };
    for (const Case& c : cases) {
        std::string bundle = "stale";
        EXPECT_EQ(platform::CombineCaBundles(c.mSystem, c.mExtra, bundle), c.mResult) << c.mExtra;
        EXPECT_EQ(bundle, c.mBundle) << c.mSystem << " + " << c.mExtra;
    }
}
