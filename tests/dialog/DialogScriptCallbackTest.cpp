// The exchange-repeated script callback: the function name and the exchange id as unsigned 32-bit
// decimal text run through the script host; nothing without a name, nor once the host is gone.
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

// After the script host shut down, the call is skipped with a console line.
TEST_F(DialogExchangeRepeated, NothingRunsWithoutTheScriptHost) {
    DialogManager::Get().SetExchangeRepeatedCallback(String("Repeated"));
    ScriptManager::Shutdown();
    const cvtest::ConsoleErrorCount console;
    DialogManager::Get().CallExchangeRepeatedCallback(9);
    EXPECT_EQ(console.Errors(), 1);
}

} // namespace
