// The property-set functions driven by scripts: keys made with their type's default or a value, read
// and written through parents, locality, key lists and counts, parents added, found and removed, the
// sets that define and hold a key, save-game marks, imports, and every function given no set.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "foundation/Map.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class PropertySetFunctions : public cvtest::ScriptApiTest {
protected:
    PropertySetFunctions() {
        mpGrand = AddSet("grand.prop", "grand");
        mpParent = AddSet("parent.prop", "parent");
        mpSet = AddSet("hero.prop", "hero");
        EXPECT_TRUE(mpParent->AddParent(mpGrand->GetHandle()));
        EXPECT_TRUE(mpSet->AddParent(mpParent->GetHandle()));
        TakeLines();
    }

    // A set in the cache under the name, its script object in a global.
    PropertySet* AddSet(const char* name, const char* global) {
        PropertySet* const set = AddPropertySet(name);
        Expose(set->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), global);
        return set;
    }

    // The Symbol a script expression gives as a symbol object (empty for anything else).
    Symbol SymbolOf(const std::string& expression) {
        const int index = Push(expression);
        ScriptObject* const object = ScriptObject::FromTable(L, index);
        lua_settop(L, 0);
        return object ? object->GetSymbol() : Symbol();
    }

    PropertySet* mpGrand = nullptr;
    PropertySet* mpParent = nullptr;
    PropertySet* mpSet = nullptr;
};

} // namespace

// A key is made with its type's default, or with a fourth argument's value; an unknown type makes
// nothing and is reported. Sets are named by name or by their objects.
TEST_F(PropertySetFunctions, CreateKeys) {
    struct Case {
        const char* create;
        const char* read;
        const char* result;
    };
    const Case cases[] = {
        {"PropertyCreate(hero, 'Speed', 'float')", "PropertyGet(hero, 'Speed')", "0"},
        {"PropertyCreate('hero.prop', 'Count', 'int', 7.9)", "PropertyGet('hero', 'Count')", "7"},
        {"PropertyCreate(hero, 'Shown', 'bool', true)", "PropertyGet(hero, 'Shown')", "true"},
        {"PropertyCreate(hero, 'Title', 'String', 'Sir')", "PropertyGet(hero, 'Title')", "Sir"},
        {"PropertyCreate(hero, 'Offset', 'Vector3', {y = 2})", "PropertyGet(hero, 'Offset').y", "2"},
        {"PropertyCreate(hero, 'Odd', 'NoSuchType', 1)", "PropertyExists(hero, 'Odd')", "false"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RunInThread(c.create)) << c.create;
        EXPECT_EQ(Eval(std::string("return ") + c.read), c.result) << c.create;
    }
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(mpSet->GetKeyType(Symbol("Count")), GetMetaClassDescription<int32_t>());
}

// A type name is taken as a script writes it: the C++ spelling with its spaces ("unsigned long"), or a
// keyword before a class name, names the same type as the descriptions' own form.
TEST_F(PropertySetFunctions, CreateKeysOfTypesNamedWithSpaces) {
    struct Case {
        const char* key;
        const char* typeName;
        MetaClassDescription* type;
    };
    const Case cases[] = {
        {"Serial", "unsigned long", GetMetaClassDescription<ULong32>()},
        {"Big", "unsigned __int64", GetMetaClassDescription<uint64_t>()},
        {"Names", "Map<String, String, less<String>>", GetMetaClassDescription<Map<String, String>>()},
        {"Where", "class Vector3", GetMetaClassDescription<Vector3>()},
        {"Speed", "float", GetMetaClassDescription<float>()},
    };
    for (const Case& c : cases) {
        Eval(std::string("PropertyCreate(hero, '") + c.key + "', '" + c.typeName + "')");
        EXPECT_EQ(mpSet->GetKeyType(Symbol(c.key)), c.type) << c.typeName;
    }
    EXPECT_THAT(TakeReports("ScriptError"), IsEmpty());
}

// Reads and writes go through the parents; a key that exists nowhere reads nil (marked on
// "ScriptOutput") and is not made by a write. The write marks the set for save games.
TEST_F(PropertySetFunctions, GetSetAndExists) {
    mpGrand->SetKeyValue<float>(Symbol("Walk Speed"), 2.5f);
    EXPECT_EQ(Eval("return PropertyGet(hero, 'walk speed')"), "2.5");
    EXPECT_EQ(Eval("return PropertyExists(hero, 'Walk Speed')"), "true");
    EXPECT_EQ(Eval("return PropertyExists(hero, 'Walk Speed', false)"), "false");
    EXPECT_EQ(Eval("return PropertyExists(grand, 'Walk Speed', false)"), "true");
    Eval("PropertySet(hero, 'Walk Speed', 4)");
    EXPECT_EQ(Eval("return PropertyGet(hero, 'Walk Speed')"), "4");
    EXPECT_NE(mpSet->GetPropertyFlags() & PropertySet::ePropFlag_InSaveGames, 0u);

    EXPECT_EQ(Eval("return PropertyGet(hero, 'Missing')"), "nil");
    EXPECT_EQ(TakeReports("ScriptOutput").size(), 1u);
    Eval("PropertySet(hero, 'Missing', 3)");
    EXPECT_EQ(Eval("return PropertyExists(hero, 'Missing')"), "false");
}

// A Symbol key takes a text (hashed) and a symbol object alike, so a symbol read from one key can be
// written to another, and to its own key, without a report.
TEST_F(PropertySetFunctions, SymbolKeysTakeSymbols) {
    mpParent->SetKeyValue<Symbol>(Symbol("Mood"), Symbol("Calm"));
    mpSet->SetKeyValue<Symbol>(Symbol("Target"), Symbol("Nobody"));
    struct Case {
        const char* write;
        const char* expected;
    };
    const Case cases[] = {
        {"PropertySet(hero, 'Target', 'Door')", "Door"},
        {"PropertySet(hero, 'Target', StringToSymbol('Window'))", "Window"},
        {"PropertySet(hero, 'Target', PropertyGet(parent, 'Mood'))", "Calm"},
        {"PropertySet(hero, 'Target', PropertyGet(hero, 'Target'))", "Calm"},
    };
    for (const Case& c : cases) {
        Eval(c.write);
        Symbol target;
        EXPECT_TRUE(mpSet->GetKeyValue<Symbol>(Symbol("Target"), target, false)) << c.write;
        EXPECT_EQ(target, Symbol(c.expected)) << c.write;
    }
    EXPECT_THAT(TakeReports("ScriptError"), IsEmpty());
    // A table that is no symbol is still refused and changes nothing.
    Eval("PropertySet(hero, 'Target', {})");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(SymbolOf("PropertyGet(hero, 'Target')"), Symbol("Calm"));
}

// An inherited key becomes local once; a key that exists nowhere is reported. Locality follows.
TEST_F(PropertySetFunctions, Locality) {
    mpParent->SetKeyValue<int32_t>(Symbol("Gold"), 5);
    EXPECT_EQ(Eval("return PropertyIsLocal(hero, 'Gold')"), "false");
    EXPECT_EQ(Eval("return PropertyMakeLocal(hero, 'Gold')"), "true");
    EXPECT_EQ(Eval("return PropertyMakeLocal(hero, 'Gold')"), "false");
    EXPECT_EQ(Eval("return PropertyIsLocal(hero, 'Gold')"), "true");
    int32_t gold = 0;
    EXPECT_TRUE(mpSet->GetKeyValue<int32_t>(Symbol("Gold"), gold, false));
    EXPECT_EQ(gold, 5);
    EXPECT_NE(mpSet->GetPropertyFlags() & PropertySet::ePropFlag_InSaveGames, 0u);
    ASSERT_TRUE(RunInThread("Log(tostring(PropertyMakeLocal(hero, 'Nowhere')))"));
    EXPECT_THAT(Log(), ElementsAre("false@0"));
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
}

// Key lists hold every key the set sees once, in ascending Symbol order; counts are of the own keys
// unless the parents are asked for; the type of a key comes as the symbol of its type's name.
TEST_F(PropertySetFunctions, KeysAndCounts) {
    const char* const names[] = {"alpha", "beta", "gamma", "delta"};
    for (const char* name : names)
        mpParent->SetKeyValue<int32_t>(Symbol(name), 1);
    mpSet->SetKeyValue<int32_t>(Symbol("beta"), 2);
    std::vector<Symbol> expected;
    for (const char* name : names)
        expected.push_back(Symbol(name));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Eval("return #PropertyGetKeys(hero)"), "4");
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string at = "[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(SymbolOf("PropertyGetKeys(hero)" + at), expected[i]) << at;
        EXPECT_EQ(SymbolOf("PropertyKeys(hero)" + at), expected[i]) << at;
    }
    EXPECT_EQ(Eval("return PropertyNumKeys(hero)"), "1");
    EXPECT_EQ(Eval("return PropertyNumKeys(hero, true)"), "4");
    EXPECT_EQ(SymbolOf("PropertyGetKeyType(hero, 'gamma')"), Symbol("int"));
    EXPECT_EQ(Eval("return PropertyGetKeyType(hero, 'Nowhere')"), "nil");
    Eval("PropertyRemove(hero, 'beta') PropertyRemove(hero, 'alpha')");
    EXPECT_EQ(Eval("return PropertyNumKeys(hero)"), "0");
    EXPECT_EQ(Eval("return PropertyExists(hero, 'alpha')"), "true");
    Eval("PropertyClearKeys(parent)");
    EXPECT_EQ(Eval("return PropertyNumKeys(hero, true)"), "0");
}

// Parents: an ancestor is not added again, queries see through the chain unless asked not to,
// removal in mode 2 drops the set's own copies of the parent's keys, and the list of parents comes in
// name order.
TEST_F(PropertySetFunctions, Parents) {
    PropertySet* const other = AddSet("other.prop", "other");
    PropertySet* const another = AddSet("another.prop", "another");
    Eval("PropertyAddGlobal(hero, grand)");
    EXPECT_EQ(Eval("return #PropertyGetGlobals(hero)"), "1");
    EXPECT_EQ(Eval("return PropertyHasGlobal(hero, grand)"), "true");
    EXPECT_EQ(Eval("return PropertyHasGlobal(hero, grand, false)"), "false");
    EXPECT_EQ(Eval("return PropertyHasGlobal(hero, other)"), "false");

    other->SetKeyValue<int32_t>(Symbol("Mood"), 1);
    mpSet->SetKeyValue<int32_t>(Symbol("Mood"), 2);
    Eval("PropertyAddGlobal(hero, other) PropertyAddGlobal(hero, another)");
    EXPECT_EQ(Eval("local g = PropertyGetGlobals(hero) return #g"), "3");
    EXPECT_EQ(Eval("local g = PropertyGetGlobals(hero) return tostring(g[1] == another and g[2] == other"
                   " and g[3] == parent)"),
              "true");
    Eval("PropertyRemoveGlobal(hero, another, 1)");
    EXPECT_EQ(Eval("return PropertyHasGlobal(hero, another)"), "false");
    Eval("PropertyRemoveGlobal(hero, other)");
    EXPECT_EQ(Eval("return PropertyExists(hero, 'Mood', false)"), "true");
    Eval("PropertyAddGlobal(hero, other) PropertyRemoveGlobal(hero, other, 2)");
    EXPECT_EQ(Eval("return PropertyExists(hero, 'Mood')"), "false");
    Eval("PropertyClearGlobals(hero)");
    EXPECT_EQ(Eval("return #PropertyGetGlobals(hero)"), "0");
    (void)another;
}

// The mode is a number argument used as an integer: its whole part, so 2.4 and 2.6 mean mode 2 and 1.5,
// 2.9 below zero and 3 do not.
TEST_F(PropertySetFunctions, RemoveGlobalModeTruncates) {
    PropertySet* const other = AddSet("other.prop", "other");
    other->SetKeyValue<int32_t>(Symbol("Mood"), 1);
    struct Case {
        const char* mode;
        const char* ownKeyKept;
    };
    const Case cases[] = {
        {"2", "false"},   {"1.5", "true"},   {"2.4", "false"},   {"2.5", "false"},
        {"2.6", "false"}, {"2.99", "false"}, {"1.4", "true"},    {"-2.5", "true"},
        {"3", "true"},    {"'2'", "false"},  {"'2.7'", "false"}, {"nil", "true"},
    };
    for (const Case& c : cases) {
        mpSet->SetKeyValue<int32_t>(Symbol("Mood"), 2);
        Eval("PropertyAddGlobal(hero, other)");
        Eval(std::string("PropertyRemoveGlobal(hero, other, ") + c.mode + ")");
        EXPECT_EQ(Eval("return PropertyHasGlobal(hero, other)"), "false") << c.mode;
        EXPECT_EQ(Eval("return PropertyExists(hero, 'Mood', false)"), c.ownKeyKept) << c.mode;
    }
}

// The set that defines a key is the farthest along the first parents that have it; the set whose
// value is in effect is the nearest.
TEST_F(PropertySetFunctions, DefiningAndHoldingSets) {
    mpGrand->SetKeyValue<int32_t>(Symbol("Age"), 80);
    mpSet->SetKeyValue<int32_t>(Symbol("Age"), 20);
    mpParent->SetKeyValue<int32_t>(Symbol("Hair"), 1);
    struct Case {
        const char* call;
        const char* set;
    };
    const Case cases[] = {
        {"PropertyGetKeyPropertySet(hero, 'Age')", "grand"},
        {"PropertyGetValuePropertySet(hero, 'Age')", "hero"},
        {"PropertyGetKeyPropertySet(hero, 'Hair')", "parent"},
        {"PropertyGetValuePropertySet(hero, 'Hair')", "parent"},
        {"PropertyGetKeyPropertySet(hero, 'Nowhere')", "nil"},
        {"PropertyGetValuePropertySet(hero, 'Nowhere')", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return tostring(") + c.call + " == " + c.set + ")"), "true") << c.call;
}

// Save-game marks: run-time sets show themselves; a set that is never saved is not marked by writes.
TEST_F(PropertySetFunctions, SaveGameMarks) {
    EXPECT_EQ(Eval("return PropertySetIsRuntime(hero)"), "nil");
    mpSet->SetPropertyFlags(PropertySet::ePropFlag_RunTime);
    EXPECT_EQ(Eval("return tostring(PropertySetIsRuntime(hero) == hero)"), "true");

    mpParent->SetPropertyFlags(PropertySet::ePropFlag_InSaveGames);
    mpParent->SetKeyValue<int32_t>(Symbol("Gold"), 5);
    Eval("PropertyDontSaveInSaveGames(parent) PropertySet(parent, 'Gold', 6) PropertyMakeLocal(parent, "
         "'Gold')");
    EXPECT_EQ(mpParent->GetPropertyFlags() & PropertySet::ePropFlag_InSaveGames, 0u);
    EXPECT_NE(mpParent->GetPropertyFlags() & PropertySet::ePropFlag_NeverInSaveGames, 0u);
}

// Imports: the source's own keys and its parents' (and its parents as parents), or its own keys only;
// a filter set lets through only the keys it knows.
TEST_F(PropertySetFunctions, Imports) {
    PropertySet* const copy = AddSet("copy.prop", "copy");
    PropertySet* const filter = AddSet("filter.prop", "filter");
    mpSet->SetKeyValue<int32_t>(Symbol("Own"), 1);
    mpParent->SetKeyValue<int32_t>(Symbol("Inherited"), 2);
    filter->SetKeyValue<int32_t>(Symbol("Own"), 0);

    Eval("PropertyImportLocalKeyValues(copy, hero)");
    EXPECT_EQ(Eval("return PropertyNumKeys(copy, true)"), "1");
    Eval("PropertyImportKeyValues(copy, hero)");
    EXPECT_EQ(Eval("return PropertyGet(copy, 'Inherited')"), "2");
    EXPECT_EQ(Eval("return PropertyHasGlobal(copy, parent, false)"), "true");

    PropertySet* const filtered = AddSet("filtered.prop", "filtered");
    Eval("PropertyImportKeyValues(filtered, hero, filter)");
    EXPECT_EQ(Eval("return PropertyExists(filtered, 'Own', false)"), "true");
    EXPECT_EQ(Eval("return PropertyExists(filtered, 'Inherited', false)"), "false");
    (void)copy;
    (void)filtered;
}

// With no set (nil, a number, a plain table, a name that loads nothing) every function gives its
// "no set" answer and nothing breaks; only PropertyKeys and PropertyGetGlobals report it.
TEST_F(PropertySetFunctions, NoSet) {
    struct Case {
        const char* call; // "@" stands for the set argument
        const char* results;
    };
    const Case cases[] = {
        {"PropertyCreate(@, 'k', 'int', 1)", ""},
        {"PropertySet(@, 'k', 1)", ""},
        {"PropertyGet(@, 'k')", "nil"},
        {"PropertyExists(@, 'k')", "false"},
        {"PropertyGetKeyType(@, 'k')", "nil"},
        {"PropertyRemove(@, 'k')", ""},
        {"PropertyClearKeys(@)", ""},
        {"PropertyNumKeys(@, true)", "nil"},
        {"PropertyGetKeys(@)", "nil"},
        {"PropertyKeys(@)", "nil"},
        {"PropertyIsLocal(@, 'k')", "false"},
        {"PropertyMakeLocal(@, 'k')", "false"},
        {"PropertyAddGlobal(@, hero)", ""},
        {"PropertyAddGlobal(hero, @)", ""},
        {"PropertyHasGlobal(@, hero)", "false"},
        {"PropertyHasGlobal(hero, @)", "false"},
        {"PropertyRemoveGlobal(@, hero, 2)", ""},
        {"PropertyRemoveGlobal(hero, @, 2)", ""},
        {"PropertyClearGlobals(@)", ""},
        {"PropertyGetGlobals(@)", ""},
        {"PropertyGetKeyPropertySet(@, 'k')", "nil"},
        {"PropertyGetValuePropertySet(@, 'k')", "nil"},
        {"PropertySetIsRuntime(@)", "nil"},
        {"PropertyDontSaveInSaveGames(@)", ""},
        {"PropertyImportKeyValues(@, hero)", ""},
        {"PropertyImportKeyValues(hero, @)", ""},
        {"PropertyImportLocalKeyValues(@, hero)", ""},
        {"PropertyAddKeyCallback(@, 'k', print)", ""},
        {"PropertyHasKeyCallback(@, 'k')", "false"},
        {"PropertyRemoveKeyCallback(@, 'k', print)", ""},
        {"PropertyAddMultiKeyCallback(@, nil, print)", ""},
        {"PropertyRemoveMultiKeyCallback(@, nil, print)", ""},
        {"PropertySetModified(@, 'k')", ""},
    };
    const char* const noSets[] = {"nil", "5", "{}", "'nothing.prop'", "hero.Missing"};
    // Every result as text, nils included.
    Eval("function Show(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...)))"
         " end return table.concat(t, ',') end");
    for (const char* noSet : noSets) {
        for (const Case& c : cases) {
            std::string call = c.call;
            call.replace(call.find('@'), 1, noSet);
            EXPECT_EQ(Eval("return Show(" + call + ")"), c.results) << call;
        }
    }
    EXPECT_EQ(mpSet->GetNumKeys(true), 0);
    EXPECT_EQ(mpSet->GetNumChildren(), 0);
}

// Keys and type names of the wrong kind: the conversion reports them, the functions answer as for a
// key that exists nowhere, and an unknown type name makes nothing.
TEST_F(PropertySetFunctions, WrongKeysAndTypeNames) {
    mpSet->SetKeyValue<int32_t>(Symbol("Gold"), 1);
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"PropertyGet(hero, {})", "nil"},
        {"PropertyExists(hero, print)", "false"},
        {"PropertyGetKeyType(hero, true)", "nil"},
        {"PropertyIsLocal(hero, {})", "false"},
        {"PropertyMakeLocal(hero, {})", "false"},
        {"PropertyGetKeyPropertySet(hero, {})", "nil"},
        {"select('#', PropertyCreate(hero, 'Gold', {}, 5))", "0"},
        {"select('#', PropertyCreate(hero, 'Silver', 5))", "0"},
        {"PropertyGet(hero, 'Gold')", "1"},
        {"PropertyExists(hero, 'Silver')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
    EXPECT_EQ(mpSet->GetNumKeys(false), 1);
}
