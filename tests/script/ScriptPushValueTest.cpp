// Engine values pushed for scripts by their types: numbers, booleans, texts, math tables, symbols,
// resources, property sets, containers and any other object.
#include "tests/script/ScriptValueFixture.h"

#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/Polar.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

using cvtest::ScriptValueTest;

namespace {

// What a pushed value looks like from a script: its text, or its fields in a fixed order.
const char* const kDescribe = R"(
    local v = ...
    if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end
    if v.__ScriptObject then return 'object' end
    local keys = {'x', 'y', 'z', 'w', 'r', 'g', 'b', 'a', 'yaw', 'pitch', 'min', 'max'}
    local text = 'table'
    for _, k in ipairs(keys) do
        if rawget(v, k) ~= nil then text = text .. ' ' .. k .. '=' .. tostring(rawget(v, k)) end
    end
    return text
)";

} // namespace

// Every plain kind by its description, pushed as a script reads it.
TEST_F(ScriptValueTest, PushPlainValues) {
    const int32_t integer = -12;
    const float number = 2.5f;
    const bool boolean = true;
    const String text("some text");
    const Vector2 v2(1, 2);
    const Vector3 v3(1, 2, 3);
    const Color color(0.5f, 0.25f, 1, 0.75f);
    const Polar polar(2, 0.5f, -0.5f);
    const TRange<float> range{-1, 3};
    const cvtest::TestLanguageResProxy line{42};
    struct Case {
        const void* value;
        MetaClassDescription* type;
        const char* seen;
    };
    const Case cases[] = {
        {&integer, GetMetaClassDescription<int32_t>(), "number:-12"},
        {&number, GetMetaClassDescription<float>(), "number:2.5"},
        {&boolean, GetMetaClassDescription<bool>(), "boolean:true"},
        {&text, GetMetaClassDescription<String>(), "string:some text"},
        {&line, GetMetaClassDescription<cvtest::TestLanguageResProxy>(), "string:line 42"},
        {&v2, GetMetaClassDescription<Vector2>(), "table x=1 y=2"},
        {&v3, GetMetaClassDescription<Vector3>(), "table x=1 y=2 z=3"},
        {&color, GetMetaClassDescription<Color>(), "table r=0.5 g=0.25 b=1 a=0.75"},
        {&polar, GetMetaClassDescription<Polar>(), "table r=2 yaw=0.5 pitch=-0.5"},
        {&range, GetMetaClassDescription<TRange<float>>(), "table min=-1 max=3"},
        {nullptr, GetMetaClassDescription<int32_t>(), "nil:nil"},
        {&integer, nullptr, "nil:nil"},
    };
    ASSERT_EQ(luaL_loadstring(L, kDescribe), 0);
    lua_setglobal(L, "describe");
    for (const Case& c : cases) {
        lua_getglobal(L, "describe");
        Ptr<ScriptObject> used;
        const int index = ScriptManager::PushValue(used, L, c.value, c.type);
        EXPECT_EQ(index, lua_gettop(L));
        EXPECT_EQ(used, nullptr);
        ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), c.seen);
        lua_settop(L, 0);
    }
}

// The same engine object pushed twice is the same table; a Symbol is a new object each time, held by
// its table alone, equal to another Symbol object of the same value.
TEST_F(ScriptValueTest, PushObjectsAndSymbols) {
    cvtest::TestThing thing;
    Ptr<ScriptObject> first;
    Ptr<ScriptObject> second;
    ScriptManager::PushValue(first, L, &thing, GetMetaClassDescription<cvtest::TestThing>());
    ScriptManager::PushValue(second, L, &thing, GetMetaClassDescription<cvtest::TestThing>());
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetTypeName(), "TestThing");
    lua_settop(L, 0);

    const Symbol symbol("Hero");
    Ptr<ScriptObject> a;
    Ptr<ScriptObject> b;
    ScriptManager::PushValue(a, L, &symbol, GetMetaClassDescription<Symbol>());
    lua_setglobal(L, "a");
    ScriptManager::PushValue(b, L, &symbol, GetMetaClassDescription<Symbol>());
    lua_setglobal(L, "b");
    ASSERT_NE(a, b);
    EXPECT_TRUE(a->IsReleased());
    EXPECT_EQ(a->GetSymbol(), symbol);
    EXPECT_EQ(Eval("return a == b"), "true");
    EXPECT_EQ(Eval("return rawequal(a, b)"), "false");
}

// The equality of Symbol objects compares their values: two objects of different values differ, and a
// table that borrowed the Symbol metatable equals nothing.
TEST_F(ScriptValueTest, SymbolEquality) {
    const Symbol hero("hero");
    const Symbol villain("villain");
    const Symbol empty;
    struct Named {
        const char* global;
        const Symbol* value;
    };
    for (const Named& n : {Named{"hero1", &hero}, Named{"hero2", &hero}, Named{"villain", &villain},
                           Named{"empty1", &empty}, Named{"empty2", &empty}}) {
        Ptr<ScriptObject> used;
        ScriptManager::PushValue(used, L, n.value, GetMetaClassDescription<Symbol>());
        lua_setglobal(L, n.global);
    }
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"hero1 == hero2", "true"},   {"hero1 == villain", "false"},
        {"empty1 == empty2", "true"}, {"empty1 == hero1", "false"},
        {"hero1 == 'hero'", "false"}, {"hero1 == setmetatable({}, getmetatable(hero1))", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.expression), c.result) << c.expression;
}

// Resources reach scripts as the script object of their cache entry, but only when the object is there
// or can be loaded now; a property set as its own entry's object; an AnimOrChore as the first of its
// parts that can be loaded.
TEST_F(ScriptValueTest, PushResources) {
    HandleObjectInfo* const chore = AddResource<cvtest::TestChore>("hero.chore");
    const Handle<cvtest::TestChore> loaded(chore);
    Handle<cvtest::TestChore> missing;
    missing.SetObjectByName(String("nowhere.chore"), GetMetaClassDescription<cvtest::TestChore>());
    ASSERT_FALSE(missing.IsEmpty());
    const Handle<cvtest::TestChore> empty;
    PropertySet* const set = AddPropertySet("hero.prop");
    PropertySet unregistered;
    cvtest::TestAnimOrChore animOrChore;
    animOrChore.mhAnim.SetObjectByName(String("nowhere.anm"),
                                       GetMetaClassDescription<cvtest::TestAnimation>());
    animOrChore.mhChore = loaded;
    cvtest::TestAnimOrChore neither;

    struct Case {
        const char* what;
        const void* value;
        MetaClassDescription* type;
        HandleObjectInfo* entry; // null: nil
    };
    const Case cases[] = {
        {"loaded handle", &loaded, GetMetaClassDescription<Handle<cvtest::TestChore>>(), chore},
        {"missing resource", &missing, GetMetaClassDescription<Handle<cvtest::TestChore>>(), nullptr},
        {"empty handle", &empty, GetMetaClassDescription<Handle<cvtest::TestChore>>(), nullptr},
        {"property set", set, GetMetaClassDescription<PropertySet>(), set->GetHandleObjectInfo()},
        {"set outside the cache", &unregistered, GetMetaClassDescription<PropertySet>(),
         unregistered.GetHandleObjectInfo()},
        {"anim or chore", &animOrChore, GetMetaClassDescription<cvtest::TestAnimOrChore>(), chore},
        {"neither part", &neither, GetMetaClassDescription<cvtest::TestAnimOrChore>(), nullptr},
    };
    for (const Case& c : cases) {
        Ptr<ScriptObject> used;
        ScriptManager::PushValue(used, L, c.value, c.type);
        if (!c.entry) {
            EXPECT_TRUE(lua_isnil(L, -1)) << c.what;
            EXPECT_EQ(used, nullptr) << c.what;
        } else {
            ASSERT_NE(used, nullptr) << c.what;
            EXPECT_EQ(used->GetObject(), c.entry) << c.what;
            EXPECT_EQ(used->GetObjectDescription(), GetMetaClassDescription<HandleObjectInfo>()) << c.what;
            EXPECT_EQ(ScriptObject::FromTable(L, -1), used.get()) << c.what;
        }
        lua_settop(L, 0);
    }
}

// A container value reaches scripts as the object of its container part.
TEST_F(ScriptValueTest, PushContainers) {
    DCArray<int32_t> numbers;
    numbers.PushBack(3);
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, &numbers, GetMetaClassDescription<DCArray<int32_t>>());
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->GetObject(), static_cast<ContainerInterface*>(&numbers));
    EXPECT_EQ(used->GetObjectDescription(), GetMetaClassDescription<ContainerInterface>());
    lua_setglobal(L, "numbers");
    EXPECT_EQ(Eval("return numbers:size() .. ' ' .. numbers[0]"), "1 3");
}
