// The dialog-system switch from scripts over a started engine: a script that sets the preference "Enable
// Dialog System 2.0" switches a game without "dialog_system_info.prop" to the Dlg graph for good, and one
// that clears it again is refused on the "Dlg System" channel.
#include "dialog/DialogSystemChoice.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/Console.h"
#include "object/PropertySet.h"
#include "render/objects/TextSources.h"
#include "script/ScriptObjectSeams.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cvtest {
namespace {

// How many lines of the "Dlg System" channel the console took since the mark (of those it still keeps).
int DlgSystemLinesSince(uint64_t mark) {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t added = console.GetTotalLines() - mark;
    int lines = 0;
    for (uint32_t i = 0; i < console.GetLineCount(); ++i)
        if (i + added >= console.GetLineCount())
            lines += console.GetLine(i).mChannel == "Dlg System" ? 1 : 0;
    return lines;
}

class DialogSystemPreference : public StartedEngineTest {
protected:
    void PrepareGame() override { InstallDialogSeams(); }
    void TearDown() override {
        StartedEngineTest::TearDown();
        gScriptObjectSeams = ScriptObjectSeams{};
        gTextSourceHooks = TextSourceHooks{};
        ResetDialogSystemVersion();
    }

    // A script sets the preference; its key callbacks run when the frame step drains the changed sets.
    static void ScriptSetsTheSwitch(bool on) {
        const std::string value = on ? "true" : "false";
        EXPECT_EQ(Run("local prefs = GetPreferences()\n"
                      "local key = 'Enable Dialog System 2.0'\n"
                      "if PropertyExists(prefs, key) then PropertySet(prefs, key, " +
                      value +
                      ")\n"
                      "else PropertyCreate(prefs, key, 'bool', " +
                      value +
                      ") end\n"
                      "return tostring(PropertyGet(prefs, key))"),
                  value);
        PropertySet::ProcessModifiedSets();
    }
};

} // namespace

TEST_F(DialogSystemPreference, AScriptSwitchesToTheDlgGraphForGood) {
    EXPECT_FALSE(IsDlg20SystemEnabled());
    ScriptSetsTheSwitch(true);
    EXPECT_TRUE(IsDlg20SystemEnabled());
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    ScriptSetsTheSwitch(false);
    EXPECT_TRUE(IsDlg20SystemEnabled());
    EXPECT_EQ(DlgSystemLinesSince(mark), 1);
    // A second switch on changes nothing more.
    ScriptSetsTheSwitch(true);
    EXPECT_TRUE(IsDlg20SystemEnabled());
}

} // namespace cvtest
