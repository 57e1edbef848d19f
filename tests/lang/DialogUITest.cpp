// The dialog user interface's callback lists, each called with the instance id by its own operation, and
// the script's test callback: a reference to the named global, released when another replaces it,
// forgotten (not released) when the script host goes, and called with two texts.
#include "foundation/Callbacks.h"
#include "foundation/String.h"
#include "lang/DialogUI.h"
#include "script/ScriptManager.h"
#include "tests/script/ScriptHostFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> gIds;
void Record(int id) {
    gIds.push_back(id);
}

TEST(DialogUICallbacks, EachOperationCallsItsOwnList) {
    DialogUI& ui = DialogUI::Get();
    CallbackList* const lists[] = {
        &ui.GetNewChoiceCallbacks(),   &ui.GetDlgBeginCallbacks(),      &ui.GetDlgEndCallbacks(),
        &ui.GetBranchBeginCallbacks(), &ui.GetBranchEndCallbacks(),     &ui.GetItemBeginCallbacks(),
        &ui.GetItemEndCallbacks(),     &ui.GetExchangeBeginCallbacks(), &ui.GetExchangeEndCallbacks(),
    };
    void (*const notify[])(int32_t) = {
        &DialogUI::NotifyNewChoices,  &DialogUI::NotifyDlgBegin,      &DialogUI::NotifyDlgEnd,
        &DialogUI::NotifyBranchBegin, &DialogUI::NotifyBranchEnd,     &DialogUI::NotifyItemBegin,
        &DialogUI::NotifyItemEnd,     &DialogUI::NotifyExchangeBegin, &DialogUI::NotifyExchangeEnd,
    };
    for (int listIndex = 0; listIndex < 9; ++listIndex) {
        gIds.clear();
        lists[listIndex]->Add(NewCallback(&Record));
        for (int call = 0; call < 9; ++call)
            notify[call](100 + call);
        EXPECT_EQ(gIds, std::vector<int>{100 + listIndex}) << listIndex;
        lists[listIndex]->Clear();
    }
    // The dialog runtime's names reach the same three lists.
    ui.GetNewChoiceCallbacks().Add(NewCallback(&Record));
    ui.GetDlgBeginCallbacks().Add(NewCallback(&Record));
    ui.GetDlgEndCallbacks().Add(NewCallback(&Record));
    gIds.clear();
    DialogUI::CallNewChoiceCallbacks(1);
    DialogUI::CallDlgBeginCallbacks(2);
    DialogUI::CallDlgEndCallbacks(3);
    EXPECT_EQ(gIds, (std::vector<int>{1, 2, 3}));
    ui.GetNewChoiceCallbacks().Clear();
    ui.GetDlgBeginCallbacks().Clear();
    ui.GetDlgEndCallbacks().Clear();
}

class DialogUITestCallback : public cvtest::ScriptHostTest {
protected:
    void SetUp() override {
        ScriptManager::Initialize();
        Eval("function First(a, b) seen = 'first ' .. a .. ' ' .. b end "
             "function Second(a, b) seen = 'second ' .. a .. ' ' .. b end");
    }
    void TearDown() override { DialogUI::ForgetScriptCallback(); }
    static std::string TypeOfRef(int ref) { return Eval("return type(_G[" + std::to_string(ref) + "])"); }
    // Whether the reference still holds the named function.
    static std::string Holds(int ref, const char* name) {
        return Eval("return tostring(_G[" + std::to_string(ref) + "] == " + name + ")");
    }
};

TEST_F(DialogUITestCallback, ReplacedReferenceIsReleasedForgottenOneIsNot) {
    DialogUI::SetDlgTestCallback(String("First"));
    const int first = DialogUI::Get().GetTestCallbackRef();
    ASSERT_NE(first, 0);
    EXPECT_EQ(TypeOfRef(first), "function");
    DialogUI::CallDlgTestCallback(String("a"), String("b"));
    EXPECT_EQ(Eval("return seen"), "first a b");

    DialogUI::SetDlgTestCallback(String("Second"));
    const int second = DialogUI::Get().GetTestCallbackRef();
    // Released: the slot holds First no more (the new reference may reuse it).
    EXPECT_EQ(Holds(first, "First"), "false");
    EXPECT_EQ(Holds(second, "Second"), "true");
    DialogUI::CallDlgTestCallback(String("c"), String("d"));
    EXPECT_EQ(Eval("return seen"), "second c d");

    DialogUI::ForgetScriptCallback();
    EXPECT_EQ(DialogUI::Get().GetTestCallbackRef(), 0);
    EXPECT_EQ(Holds(second, "Second"), "true");
    DialogUI::CallDlgTestCallback(String("e"), String("f"));
    EXPECT_EQ(Eval("return seen"), "second c d");
}

} // namespace
