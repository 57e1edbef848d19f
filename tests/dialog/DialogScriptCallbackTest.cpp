// The exchange-repeated script callback: the global function of the name called with the exchange id,
// an unsigned 32-bit number, as a script number; nothing without a name, nor once the host is gone.
#include <gtest/gtest.h>

#include "dialog/DialogManager.h"
#include "foundation/String.h"
#include "script/ScriptManager.h"
#include "tests/script/ScriptHostFixture.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

class DialogExchangeRepeated : public cvtest::ScriptHostTest {
protected:
    void SetUp() override {
        ScriptManager::Initialize();
        Eval("seen = 'nothing' function Repeated(id) seen = id end");
    }
    void TearDown() override {
        DialogManager::Get().SetExchangeRepeatedCallback(String());
        ScriptManager::Shutdown();
    }
};

// The id reaches the script as a script number: exact below 2^24, the unsigned form of a negative id
// rounded to single precision above.
TEST_F(DialogExchangeRepeated, TheIdReachesTheNamedFunction) {
    DialogManager& manager = DialogManager::Get();
    manager.CallExchangeRepeatedCallback(5);
    EXPECT_EQ(Eval("return seen"), "nothing"); // no name yet
    manager.SetExchangeRepeatedCallback(String("Repeated"));
    struct Case {
        int32_t id;
        const char* seen;
    };
    const Case cases[] = {{77, "77"}, {16777215, "16777215"}, {-1, "4294967296"}};
    for (const Case& c : cases) {
        manager.CallExchangeRepeatedCallback(c.id);
        EXPECT_EQ(Eval("return seen"), c.seen) << c.id;
    }
    manager.SetExchangeRepeatedCallback(String());
    manager.CallExchangeRepeatedCallback(5);
    EXPECT_EQ(Eval("return seen"), "4294967296");
}

// The name is the name of a global function, looked up when an exchange repeats and called with the id:
// never script text. A name that is something else, or code, runs nothing and gives one console line.
TEST_F(DialogExchangeRepeated, TheNameIsNeverRunAsScriptText) {
    Eval("ran = '' function Hacked(id) ran = ran .. 'hacked ' .. id end NotAFunction = {} "
         "Table = {Member = Repeated}");
    DialogManager& manager = DialogManager::Get();
    for (const char* name :
         {"Repeated(1) Hacked", "Hacked;Repeated", "NotAFunction", "Table.Member", "Nobody"}) {
        manager.SetExchangeRepeatedCallback(String(name));
        const cvtest::ConsoleErrorCount console;
        manager.CallExchangeRepeatedCallback(7);
        EXPECT_EQ(console.Errors(), 1) << name;
        EXPECT_EQ(Eval("return seen"), "nothing") << name;
        EXPECT_EQ(Eval("return ran"), "") << name;
    }
    // A function set after the name was given is the one called.
    manager.SetExchangeRepeatedCallback(String("Later"));
    Eval("function Later(id) seen = 'later ' .. id end");
    manager.CallExchangeRepeatedCallback(8);
    EXPECT_EQ(Eval("return seen"), "later 8");
}

// After the script host shut down, the call is skipped with a console line.
TEST_F(DialogExchangeRepeated, NothingRunsWithoutTheScriptHost) {
    DialogManager::Get().SetExchangeRepeatedCallback(String("Repeated"));
    ScriptManager::Shutdown();
    const cvtest::ConsoleErrorCount console;
    DialogManager::Get().CallExchangeRepeatedCallback(9);
    EXPECT_EQ(console.Errors(), 1);
}

} // namespace
