// The exchange-repeated script callback: the callback's name run as a call with the exchange id, an
// unsigned 32-bit number, as its argument; nothing without a name, nor once the host is gone.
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

// The name is the game's own code, called with the id: a function kept in a table or called as a method
// is reached as well as a global. A name that calls nothing runs nothing else and gives one console line.
TEST_F(DialogExchangeRepeated, TheNameIsCalledAsTheGameWroteIt) {
    Eval("Table = {Member = function(id) seen = 'member ' .. id end} "
         "obj = {tag = 'obj'} function obj:OnRepeat(id) seen = self.tag .. ' ' .. id end "
         "Lists = {{}, {function(id) seen = 'second ' .. id end}}");
    struct Case {
        const char* name;
        const char* seen;
    };
    const Case cases[] = {{"Table.Member", "member 7"},
                          {"obj:OnRepeat", "obj 7"},
                          {"Lists[2][1]", "second 7"},
                          {"Repeated", "7"}};
    DialogManager& manager = DialogManager::Get();
    for (const Case& c : cases) {
        Eval("seen = 'nothing'");
        manager.SetExchangeRepeatedCallback(String(c.name));
        const cvtest::ConsoleErrorCount console;
        manager.CallExchangeRepeatedCallback(7);
        EXPECT_EQ(console.Errors(), 0) << c.name;
        EXPECT_EQ(Eval("return seen"), c.seen) << c.name;
    }
    Eval("seen = 'nothing' NotAFunction = {}");
    for (const char* name : {"Nobody", "NotAFunction", "Table.Nobody"}) {
        manager.SetExchangeRepeatedCallback(String(name));
        const cvtest::ConsoleErrorCount console;
        manager.CallExchangeRepeatedCallback(7);
        EXPECT_EQ(console.Errors(), 1) << name;
        EXPECT_EQ(Eval("return seen"), "nothing") << name;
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
