// Key callbacks installed by scripts: they run at the drain of changed sets, not inside the write, with
// the key and its value; names are looked up when the callback is made; duplicates are refused; the
// multi-key forms cover a set and its parents; a removed callback lets go of its function.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "script/lua/Lua.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

class PropertyKeyCallbacks : public cvtest::ScriptApiTest {
protected:
    PropertyKeyCallbacks() {
        mpParent = AddPropertySet("parent.prop");
        mpSet = AddPropertySet("hero.prop");
        EXPECT_TRUE(mpSet->AddParent(mpParent->GetHandle()));
        mpSet->SetKeyValue<int32_t>(Symbol("Gold"), 1);
        mpParent->SetKeyValue<int32_t>(Symbol("Mood"), 1);
        // A callback that logs the key's name (through the symbol's text form) and the value.
        Eval("function OnKey(key, value) Log(tostring(value)) end");
        TakeLines();
    }

    static void Drain() { PropertySet::ProcessModifiedSets(); }

    PropertySet* mpParent = nullptr;
    PropertySet* mpSet = nullptr;
};

} // namespace

// A callback by function or by name runs at the drain with the key's new value; a name is looked up
// when the callback is made.
TEST_F(PropertyKeyCallbacks, RunAtTheDrain) {
    Eval("PropertyAddKeyCallback('hero.prop', 'Gold', 'OnKey')"
         "PropertyAddKeyCallback('hero.prop', 'Gold', function(key, value) Log('f' .. value) end)"
         "OnKey = nil");
    Eval("PropertySet('hero.prop', 'Gold', 5)");
    EXPECT_THAT(Log(), IsEmpty());
    Drain();
    EXPECT_THAT(Log(), UnorderedElementsAre("5@0", "f5@0"));
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold')"), "true");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Mood')"), "false");
}

// The key reaches the callback as a symbol object that names it.
TEST_F(PropertyKeyCallbacks, KeyArrives) {
    Eval("PropertyAddKeyCallback('hero.prop', 'Gold', function(key, value) seen = key end)"
         "PropertySet('hero.prop', 'Gold', 2)");
    Drain();
    const int index = Push("seen");
    ScriptObject* const key = ScriptObject::FromTable(L, index);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetSymbol(), Symbol("Gold"));
}

// The same function twice on one key is refused and reported; one callback stays, and it is found by
// the function and removed by it; a removal that finds nothing is marked.
TEST_F(PropertyKeyCallbacks, DuplicatesAndRemoval) {
    ASSERT_TRUE(RunInThread("PropertyAddKeyCallback('hero.prop', 'Gold', 'OnKey')"
                            "PropertyAddKeyCallback('hero.prop', 'Gold', 'OnKey')"));
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    Eval("PropertySet('hero.prop', 'Gold', 3)");
    Drain();
    EXPECT_THAT(Log(), ElementsAre("3@0"));
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold', 'OnKey')"), "true");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold', print)"), "false");
    Eval("PropertyClearKeyCallbacks('hero.prop')");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold', OnKey)"), "true");
    Eval("PropertyRemoveKeyCallback('hero.prop', 'Gold', OnKey)");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold')"), "false");
    TakeLines();
    Eval("PropertyRemoveKeyCallback('hero.prop', 'Gold', OnKey)");
    EXPECT_EQ(TakeReports("").size(), 1u);
    Eval("PropertySet('hero.prop', 'Gold', 4)");
    Drain();
    EXPECT_THAT(Log(), ElementsAre("3@0"));
}

// A removed callback lets go of its function: nothing else keeps it alive then.
TEST_F(PropertyKeyCallbacks, RemovalReleasesTheFunction) {
    Eval("watch = setmetatable({}, {__mode = 'v'})"
         "local f = function() end watch[1] = f "
         "PropertyAddKeyCallback('hero.prop', 'Gold', f) PropertyRemoveKeyCallback('hero.prop', 'Gold', f)");
    Eval("collectgarbage('collect')");
    EXPECT_EQ(Eval("return watch[1]"), "nil");
}

// The multi-key forms: every key of the set and its parents (or of a source set, or the own keys
// only), each once; a key that has the callback already is reported and the others still get theirs.
TEST_F(PropertyKeyCallbacks, MultiKey) {
    Eval("PropertyAddKeyCallback('hero.prop', 'Gold', 'OnKey')");
    ASSERT_TRUE(RunInThread("PropertyAddMultiKeyCallback('hero.prop', nil, 'OnKey')"));
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Mood', 'OnKey')"), "true");
    Eval("PropertySet('hero.prop', 'Gold', 7) PropertySet('parent.prop', 'Mood', 8)");
    Drain();
    EXPECT_THAT(Log(), UnorderedElementsAre("7@0", "8@0"));

    Eval("PropertyRemoveMultiKeyCallback('hero.prop', nil, 'OnKey', false)");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold')"), "false");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Mood')"), "true");
    Eval("PropertyRemoveMultiKeyCallback('hero.prop', 'parent.prop', 'OnKey')");
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Mood')"), "false");
}

// A callback from a script thread is moved to the main state and runs there at the drain; the script
// host's shutdown takes every script callback off its key.
TEST_F(PropertyKeyCallbacks, FromAThreadAndAtShutdown) {
    ASSERT_TRUE(
        RunInThread("Yield() PropertyAddKeyCallback('hero.prop', 'Gold', function(k, v) Log('t' .. v) end)"));
    RunFrames(1);
    Eval("PropertySet('hero.prop', 'Gold', 9)");
    Drain();
    EXPECT_THAT(Log(), ElementsAre("t9@1"));
    ScriptManager::Shutdown();
    EXPECT_FALSE(mpSet->HasKeyCallback(Symbol("Gold"), nullptr));
}

// A callback may remove itself, or every callback of its key, or the key's set's keys while it runs.
TEST_F(PropertyKeyCallbacks, CallbackRemovesItselfWhileItRuns) {
    Eval("function Once(key, value) Log('once ' .. value) PropertyRemoveKeyCallback('hero.prop', 'Gold', "
         "'Once') "
         "PropertyRemoveKeyCallback('hero.prop', 'Gold', Other) PropertyClearKeys('hero.prop') end "
         "function Other(key, value) Log('other ' .. tostring(value)) end "
         "PropertyAddKeyCallback('hero.prop', 'Gold', 'Once') PropertyAddKeyCallback('hero.prop', 'Gold', "
         "Other)");
    Eval("PropertySet('hero.prop', 'Gold', 5)");
    Drain();
    Eval("PropertyCreate('hero.prop', 'Gold', 'int', 6)");
    Drain();
    EXPECT_EQ(Eval("return PropertyHasKeyCallback('hero.prop', 'Gold')"), "false");
}
