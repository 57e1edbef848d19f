// The engine's preferences from scripts over a started engine on a temporary game: a script finds the
// preference set, makes and changes a key through it, and writes the user's file, which holds the key.
#include "tests/app/PrefsTestSupport.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

class PreferenceFunctions : public StartedEngineTest {
protected:
    std::string UserFile() const { return Temp().Path() + "/documents/Corvalen Games/game/prefs.prop"; }
};

} // namespace

// The demo's way of counting runs: read, make or change the key, write the user's preferences.
TEST_F(PreferenceFunctions, CountRunsThroughThePreferences) {
    const std::string countRun =
        "local prefs = GetPreferences()\n"
        "local runs = (PropertyGet(prefs, 'Run Count') or 0) + 1\n"
        "if PropertyExists(prefs, 'Run Count') then PropertySet(prefs, 'Run Count', runs)\n"
        "else PropertyCreate(prefs, 'Run Count', 'int', runs) end\n"
        "return tostring(SavePrefs()) .. runs";
    EXPECT_EQ(Run("return tostring(GetPreferences() == GetPreferences())"), "true");
    EXPECT_EQ(Run(countRun), "true1");
    EXPECT_EQ(Run(countRun), "true2");
    PropertySetPtr user = ReadPropFile(UserFile());
    ASSERT_NE(user, nullptr);
    int32_t runs = 0;
    EXPECT_TRUE(user->GetKeyValue(Symbol("Run Count"), runs));
    EXPECT_EQ(runs, 2);
}

} // namespace cvtest
