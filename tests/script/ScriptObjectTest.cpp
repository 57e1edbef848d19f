// Script objects: one table per engine object, type names, the kinds' metatables and fields, release to
// the collector, invalidation when the engine object goes, and tables a script forges.
#include "tests/script/ScriptHostFixture.h"

#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptObjectSeams.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Descriptions of engine types the script host knows by name, and two of its own.
MetaClassDescription* Described(MetaClassDescription& d, const char* name, uint32_t flags = 0) {
    if (!d.IsInitialized()) {
        d.mFlags |= flags;
        d.Initialize(name);
    }
    return &d;
}
MetaClassDescription gThingType, gRuleType, gAgentType, gPropertySetType, gChoreType;
MetaClassDescription* ThingType() {
    return Described(gThingType, "class TestThing");
}
MetaClassDescription* RuleType() {
    return Described(gRuleType, "class TestRule", eMetaFlag_RuleKind | 0x4);
}
MetaClassDescription* AgentType() {
    return Described(gAgentType, "class Agent");
}
MetaClassDescription* PropertySetType() {
    return Described(gPropertySetType, "class PropertySet");
}
MetaClassDescription* ChoreType() {
    return Described(gChoreType, "class Chore");
}
MetaClassDescription* EntryType() {
    return GetMetaClassDescription<HandleObjectInfo>();
}

class ScriptObjects : public cvtest::ScriptHostTest {
protected:
    ScriptObjects() {
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
    }
    ~ScriptObjects() override { gScriptObjectSeams = ScriptObjectSeams{}; }

    // Pushes the object's table and stores it in a global.
    void Expose(ScriptObject* object, const char* global, bool keepOwnership = true) {
        ScriptPushObjectTable(L, object, keepOwnership);
        lua_setglobal(L, global);
    }
    ScriptObject* FromGlobal(const char* global, ScriptTableLookup* outcome = nullptr) {
        lua_getglobal(L, global);
        ScriptObject* const object = ScriptObject::FromTable(L, -1, outcome);
        lua_pop(L, 1);
        return object;
    }
    static void FullCollection() {
        lua_gc(ScriptManager::GetState(), LUA_GCCOLLECT, 0);
        lua_gc(ScriptManager::GetState(), LUA_GCCOLLECT, 0);
    }

    lua_State* L = nullptr;
};

// The object a finaliser pushes (ScriptObjects.FinaliserPushesTheObjectWhoseTableIsMade).
ScriptObject* gpPushedByFinaliser = nullptr;
int PushFromFinaliser(lua_State* L) {
    return ScriptPushObjectTable(L, gpPushedByFinaliser, true), 1;
}

bool SameTable(lua_State* L, const char* a, const char* b) {
    lua_getglobal(L, a);
    lua_getglobal(L, b);
    const bool same = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

} // namespace

// One engine object has one script object and one table while the engine keeps it: a second lookup
// that made a new one would give scripts two tables for the same thing.
TEST_F(ScriptObjects, IdentityOfEngineObjects) {
    int thing = 0;
    int other = 0;
    const Ptr<ScriptObject> first = ScriptManager::GetScriptObject(&thing, ThingType());
    ASSERT_TRUE(first);
    EXPECT_EQ(ScriptManager::GetScriptObject(&thing, ThingType()), first);
    EXPECT_EQ(ScriptManager::FindScriptObject(&thing), first);
    EXPECT_NE(ScriptManager::GetScriptObject(&other, ThingType()), first);
    EXPECT_EQ(ScriptManager::GetScriptObject(nullptr, ThingType()), nullptr);
    EXPECT_EQ(ScriptManager::FindScriptObject(nullptr), nullptr);

    Expose(first.get(), "a");
    Expose(ScriptManager::GetScriptObject(&thing, ThingType()).get(), "b");
    EXPECT_TRUE(SameTable(L, "a", "b"));
    EXPECT_EQ(FromGlobal("a"), first.get());
    // Scripts may drop the table: the engine keeps it, and the next push gives it back.
    Eval("a, b = nil, nil");
    FullCollection();
    Expose(first.get(), "c");
    EXPECT_EQ(FromGlobal("c"), first.get());
    EXPECT_EQ(lua_gettop(L), 0);
}

// The text of "TypeName" for every kind and state.
TEST_F(ScriptObjects, TypeNames) {
    Ptr<HandleObjectInfo> entry = HandleObjectInfo::Create(String("hero.chore"), ChoreType(), nullptr);
    int thing = 0;
    void* const bound[] = {&thing, entry.get()};
    struct Case {
        const char* what;
        void (*make)(ScriptObject& o, void* const* bound);
        const char* name;
    };
    const Case cases[] = {
        {"an engine object", [](ScriptObject& o, void* const* b) { o.SetObject(b[0], ThingType()); },
         "TestThing"},
        {"a cache entry", [](ScriptObject& o, void* const* b) { o.SetObject(b[1], EntryType()); },
         "Handle<Chore>"},
        {"no type", [](ScriptObject& o, void* const* b) { o.SetObject(b[0], nullptr); }, ""},
        {"nothing bound", [](ScriptObject&, void* const*) {}, ""},
        {"a symbol", [](ScriptObject& o, void* const*) { o.SetSymbol(Symbol("x")); }, "Symbol"},
        {"a thread without a state",
         [](ScriptObject& o, void* const*) { o.SetKind(ScriptObject::eKind_Thread); }, ""},
        {"an executing thread",
         [](ScriptObject& o, void* const*) {
             o.SetKind(ScriptObject::eKind_Thread);
             o.SetThreadState(ScriptObject::eThread_Executing);
         },
         "Executing Thread"},
        {"a sleeping thread",
         [](ScriptObject& o, void* const*) {
             o.SetKind(ScriptObject::eKind_Thread);
             o.SetThreadState(ScriptObject::eThread_Sleeping);
         },
         "Sleeping Thread"},
        {"a dead thread",
         [](ScriptObject& o, void* const*) {
             o.SetKind(ScriptObject::eKind_Thread);
             o.SetThreadState(ScriptObject::eThread_Dead);
         },
         "Dead Thread"},
    };
    for (const Case& c : cases) {
        ScriptObject* const object = new ScriptObject();
        c.make(*object, bound);
        EXPECT_EQ(object->GetTypeName(), c.name) << c.what;
        delete object;
    }
}

// The table's fields and metatable by kind: an agent carries its property set's table under "mProps",
// a property-set entry, a container and a symbol get their metatables, anything else none.
TEST_F(ScriptObjects, TablesByKind) {
    static Ptr<HandleObjectInfo> props;
    props = HandleObjectInfo::Create(String("hero.prop"), PropertySetType(), nullptr);
    gScriptObjectSeams.AgentGetAgentProps = [](void*) { return Handle<PropertySet>(props.get()); };
    int agent = 0;
    int thing = 0;
    DCArray<int> container;
    Expose(ScriptManager::GetScriptObject(&agent, AgentType()).get(), "agent");
    Expose(ScriptManager::GetScriptObject(props.get(), EntryType()).get(), "props");
    Expose(ScriptManager::GetScriptObject(static_cast<ContainerInterface*>(&container),
                                          GetMetaClassDescription<ContainerInterface>())
               .get(),
           "container");
    Expose(ScriptManager::GetScriptObject(&thing, ThingType()).get(), "thing");
    ScriptObject* const symbol = new ScriptObject();
    symbol->SetSymbol(Symbol("first"));
    symbol->SetSymbol(Symbol("second"));
    Expose(symbol, "symbol");

    EXPECT_EQ(Eval("return rawequal(agent.mProps, props)"), "true");
    EXPECT_EQ(Eval("return getmetatable(agent)"), "nil");
    EXPECT_EQ(Eval("return getmetatable(thing)"), "nil");
    struct Case {
        const char* global;
        ScriptMetatable metatable;
    };
    const Case cases[] = {
        {"props", eScriptMetatable_PropertySet},
        {"container", eScriptMetatable_Container},
        {"symbol", eScriptMetatable_Symbol},
    };
    for (const Case& c : cases) {
        lua_getglobal(L, c.global);
        ASSERT_TRUE(lua_getmetatable(L, -1)) << c.global;
        ScriptManager::PushMetatable(L, c.metatable);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.global;
        lua_settop(L, 0);
    }
    EXPECT_EQ(symbol->GetSymbol(), Symbol("second"));

    // Binding another object leaves the table as it was made, but an agent's "mProps" goes.
    ScriptManager::FindScriptObject(&agent)->SetObject(&thing, ThingType());
    EXPECT_EQ(Eval("return agent.mProps"), "nil");
    delete symbol;
    props = nullptr;
}

// Binding an object script-locks it until it is unbound; a cache entry counts the lock as a holder.
TEST_F(ScriptObjects, BoundObjectsAreScriptLocked) {
    Ptr<HandleObjectInfo> entry = HandleObjectInfo::Create(String("hero.chore"), ChoreType(), nullptr);
    ScriptObject* const object = new ScriptObject();
    object->SetObject(entry.get(), EntryType());
    EXPECT_EQ(entry->mScriptLockCount, 1);
    EXPECT_EQ(entry->mHandleCount, 2);
    // Changing the kind unbinds it too: nothing stays locked or mapped to a symbol.
    object->SetSymbol(Symbol("x"));
    EXPECT_EQ(entry->mScriptLockCount, 0);
    EXPECT_EQ(ScriptManager::FindScriptObject(entry.get()), nullptr);
    object->SetObject(entry.get(), EntryType());
    EXPECT_EQ(entry->mScriptLockCount, 1);
    delete object;
    EXPECT_EQ(entry->mScriptLockCount, 0);
    EXPECT_EQ(entry->mHandleCount, 1);
}

// A rule's script object belongs to its table from the first push: the engine's next lookup makes a new
// one, and the collector deletes the old one once scripts drop the table.
TEST_F(ScriptObjects, RulesAreReleasedOnFirstPush) {
    int rule = 0;
    const WeakPtr<ScriptObject> first = ScriptManager::GetScriptObject(&rule, RuleType()).get();
    Expose(first.get(), "rule", false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsReleased());
    EXPECT_EQ(first->GetTableRef(), -1);
    EXPECT_TRUE(first->GetFlags() & ScriptObject::eFlag_OnReleasedList);
    EXPECT_EQ(ScriptObject::FindForObject(&rule), nullptr);
    EXPECT_EQ(FromGlobal("rule"), first.get());

    const Ptr<ScriptObject> second = ScriptManager::GetScriptObject(&rule, RuleType());
    EXPECT_NE(second.get(), first.get());
    Expose(second.get(), "rule2", false);
    EXPECT_FALSE(SameTable(L, "rule", "rule2"));

    // Releasing again changes nothing; pushing a released object again gives the table scripts hold.
    first->ReleaseToCollector(L, false);
    EXPECT_TRUE(first->GetFlags() & ScriptObject::eFlag_OnReleasedList);
    Expose(first.get(), "again");
    EXPECT_TRUE(SameTable(L, "rule", "again"));

    Eval("rule, again = nil, nil");
    FullCollection();
    EXPECT_FALSE(first);
    EXPECT_EQ(FromGlobal("rule2"), second.get());
    // Both belong to their tables: neither is the rule's current script object.
    EXPECT_EQ(ScriptObject::FindForObject(&rule), nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A released object that the collector deletes later must leave the engine object's current script
// object mapped: unmapping it would make the next lookup build a second object and table for it.
TEST_F(ScriptObjects, ADyingReleasedObjectLeavesTheCurrentOneMapped) {
    int thing = 0;
    const WeakPtr<ScriptObject> released = ScriptManager::GetScriptObject(&thing, ThingType()).get();
    Expose(released.get(), "old");
    released->ReleaseToCollector(L, false);
    const Ptr<ScriptObject> current = ScriptManager::GetScriptObject(&thing, ThingType());
    ASSERT_NE(current.get(), released.get());
    Eval("old = nil");
    FullCollection();
    EXPECT_FALSE(released);
    EXPECT_EQ(ScriptManager::FindScriptObject(&thing), current);
}

// An object the engine deletes (an agent's teardown) leaves scripts a plain table; one whose engine
// object goes first (a controller's end) stays valid but holds no object.
TEST_F(ScriptObjects, InvalidationWhenTheEngineObjectGoes) {
    int agent = 0;
    int controller = 0;
    ScriptObject* const agentObject = ScriptManager::GetScriptObject(&agent, ThingType()).get();
    Expose(agentObject, "agent");
    Eval("held = rawget(agent, '__ScriptObject')");
    ScriptManager::DeleteScriptObject(agentObject);
    EXPECT_EQ(Eval("return rawget(agent, '__ScriptObject')"), "nil");
    ScriptTableLookup outcome = eScriptTable_Object;
    EXPECT_EQ(FromGlobal("agent", &outcome), nullptr);
    EXPECT_EQ(outcome, eScriptTable_NoEntry);
    // Its userdata, kept by a script and put into another table, leads nowhere.
    Eval("copy = {__ScriptObject = held}");
    EXPECT_EQ(FromGlobal("copy", &outcome), nullptr);
    EXPECT_EQ(outcome, eScriptTable_Empty);

    const WeakPtr<ScriptObject> object = ScriptManager::GetScriptObject(&controller, ThingType()).get();
    Expose(object.get(), "controller");
    object->SetObject(nullptr, nullptr);
    object->ReleaseToCollector(L, false);
    EXPECT_EQ(FromGlobal("controller"), object.get());
    EXPECT_EQ(object->GetTypeName(), "");
    EXPECT_EQ(object->GetObject(), nullptr);
    Eval("controller = nil");
    FullCollection();
    EXPECT_FALSE(object);
}

// Values a script puts under "__ScriptObject" are refused, never read as an engine object, and never
// handed to the collector's finaliser as one, even with the debug library's help.
TEST_F(ScriptObjects, ForgedTablesAreRefused) {
    int thing = 0;
    const Ptr<ScriptObject> owned = ScriptManager::GetScriptObject(&thing, ThingType());
    Expose(owned.get(), "real");
    Eval("owned = debug.getmetatable(rawget(real, '__ScriptObject')) "
         "collected = debug.getregistry().GarbageCollectedScriptObjectMetaTable "
         "function Forge(mt) local u = newproxy() debug.setmetatable(u, mt) return u end");
    struct Case {
        const char* code;
        ScriptTableLookup outcome;
    };
    const Case cases[] = {
        {"return {}", eScriptTable_NoEntry},
        {"return {__ScriptObject = 5}", eScriptTable_NotObject},
        {"return {__ScriptObject = 'text'}", eScriptTable_NotObject},
        {"return {__ScriptObject = {}}", eScriptTable_NotObject},
        {"return {__ScriptObject = newproxy(true)}", eScriptTable_NotObject},
        {"return {__ScriptObject = newproxy()}", eScriptTable_NotObject},
        {"return {__ScriptObject = print}", eScriptTable_NotObject},
        {"return setmetatable({}, {__index = real})", eScriptTable_NoEntry},
        {"return {__ScriptObject = io.stdout}", eScriptTable_NotObject},
        {"return {__ScriptObject = Forge(owned)}", eScriptTable_Empty},
        {"return {__ScriptObject = Forge(collected)}", eScriptTable_Empty},
        {"return {__ScriptObject = rawget(real, '__ScriptObject')}", eScriptTable_Object},
        {"return 'not a table'", eScriptTable_NotTable},
    };
    TakeLines();
    for (const Case& c : cases) {
        ASSERT_EQ(luaL_dostring(L, c.code), 0) << c.code;
        ScriptTableLookup outcome = eScriptTable_NotTable;
        ScriptObject* const object = ScriptObject::FromTable(L, -1, &outcome);
        EXPECT_EQ(outcome, c.outcome) << c.code;
        EXPECT_EQ(object, c.outcome == eScriptTable_Object ? owned.get() : nullptr) << c.code;
        lua_setglobal(L, "forged");
        // print reads script object tables too.
        EXPECT_EQ(Eval("print(forged) return 'printed'"), "printed") << c.code;
    }
    TakeLines();

    // Forged userdata with the collector's metatable are finalised harmlessly.
    Eval("for i = 1, 100 do Forge(collected) end");
    FullCollection();
    // A live object's own userdata given the collector's metatable and let go: the object stays.
    Eval("local u = rawget(real, '__ScriptObject') debug.setmetatable(u, collected) rawset(real, "
         "'__ScriptObject', nil) u = nil");
    FullCollection();
    EXPECT_EQ(ScriptManager::FindScriptObject(&thing), owned);
    EXPECT_EQ(FromGlobal("real"), nullptr);
}

// The engine's references live in the globals table, where a script can overwrite them (_G used as an
// array, or a loop over its numbered keys). Whatever it writes there, the engine goes on with the right
// key and metatables, finds its objects' tables again and never takes another table for one: a nil key
// would end the process when an object dies, a number or a text taken for a metatable would corrupt
// memory.
TEST_F(ScriptObjects, ReferencesOverwrittenByAScript) {
    // The last: another object's table, which the engine must not take for (or empty as) this one's.
    const char* const values[] = {"nil", "5", "'text'", "{}", "victim"};
    for (const char* value : values) {
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        int thing = 0;
        int other = 0;
        int released = 0;
        ScriptObject* const held = ScriptManager::GetScriptObject(&thing, ThingType()).get();
        Expose(held, "before");
        const WeakPtr<ScriptObject> toRelease = ScriptManager::GetScriptObject(&released, ThingType()).get();
        Expose(toRelease.get(), "toRelease");
        int victim = 0;
        ScriptObject* const victimObject = ScriptManager::GetScriptObject(&victim, ThingType()).get();
        Expose(victimObject, "victim");
        int dying = 0;
        ScriptObject* const dyingObject = ScriptManager::GetScriptObject(&dying, ThingType()).get();
        Expose(dyingObject, "dying");
        Eval(std::string(
                 "local numbered = {} "
                 "for k in pairs(_G) do if type(k) == 'number' then numbered[#numbered + 1] = k end end "
                 "for _, k in ipairs(numbered) do _G[k] = ") +
             value + " end");

        // Deleted while its slot holds what the script wrote: the table it empties is its own, and the
        // slot keeps the script's value.
        const std::string dyingSlot = "_G[" + std::to_string(dyingObject->GetTableRef()) + "]";
        ScriptManager::DeleteScriptObject(dyingObject);
        EXPECT_EQ(Eval("return rawget(dying, '__ScriptObject')"), "nil") << value;
        EXPECT_EQ(Eval("return type(" + dyingSlot + ") == type(" + value + ")"), "true") << value;
        EXPECT_EQ(FromGlobal("victim"), victimObject) << value;

        // The object keeps its table, and the script keeps what it wrote over the old slot.
        const std::string oldSlot = "_G[" + std::to_string(held->GetTableRef()) + "]";
        Expose(held, "again");
        EXPECT_TRUE(SameTable(L, "before", "again")) << value;
        EXPECT_EQ(FromGlobal("again"), held) << value;
        EXPECT_EQ(Eval("return type(" + oldSlot + ") == type(" + value + ")"), "true") << value;
        EXPECT_EQ(Eval("return rawget(again, '__ScriptObject') ~= nil"), "true") << value;
        ScriptObject* const fresh = ScriptManager::GetScriptObject(&other, ThingType()).get();
        Expose(fresh, "fresh");
        EXPECT_EQ(FromGlobal("fresh"), fresh) << value;

        ScriptObject* const symbol = new ScriptObject();
        symbol->SetSymbol(Symbol("x"));
        Expose(symbol, "symbol");
        EXPECT_EQ(Eval("return getmetatable(symbol) == debug.getregistry().SymbolMetaTable"), "true")
            << value;
        delete symbol;

        toRelease->ReleaseToCollector(L, false);
        Eval("toRelease = nil");
        FullCollection();
        EXPECT_FALSE(toRelease) << value;

        ScriptManager::DeleteScriptObject(held);
        EXPECT_EQ(Eval("return rawget(again, '__ScriptObject')"), "nil") << value;
        EXPECT_EQ(FromGlobal("victim"), victimObject) << value;
        EXPECT_EQ(lua_gettop(L), 0) << value;
    }
}

// The registry keeps the function that makes objects' tables under a numbered key. A script with the
// debug library can overwrite it (and any other numbered string or function there): the engine then
// makes the function anew for each table, and everything works as before. The last value is a function
// that would fail if the engine called it.
TEST_F(ScriptObjects, KeptFunctionsOverwrittenByAScript) {
    const char* const values[] = {"nil", "5", "{}", "function() error('not the engine') end"};
    for (const char* value : values) {
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        int thing = 0;
        ScriptObject* const held = ScriptManager::GetScriptObject(&thing, ThingType()).get();
        Expose(held, "before");
        Eval(std::string(
                 "local registry = debug.getregistry() local numbered = {} "
                 "for k, v in pairs(registry) do "
                 "  if type(k) == 'number' and k > 0 and (type(v) == 'string' or type(v) == 'function') "
                 "  then numbered[#numbered + 1] = k end "
                 "end "
                 "for _, k in ipairs(numbered) do registry[k] = ") +
             value + " end");
        TakeLines();

        EXPECT_EQ(FromGlobal("before"), held) << value;
        int other = 0;
        ScriptObject* const fresh = ScriptManager::GetScriptObject(&other, ThingType()).get();
        Expose(fresh, "fresh");
        EXPECT_EQ(FromGlobal("fresh"), fresh) << value;
        EXPECT_EQ(Eval("return rawget(fresh, '__ScriptObject') ~= nil"), "true") << value;

        // A symbol pushed as a value: its table has the Symbol metatable, it reads back, and it goes to
        // the collector.
        const Symbol symbol("Walk Speed");
        Ptr<ScriptObject> used;
        ScriptManager::PushValue(used, L, &symbol, GetMetaClassDescription<Symbol>());
        EXPECT_EQ(ScriptArgToSymbol(L, -1), Symbol("walk speed")) << value;
        lua_setglobal(L, "symbol");
        EXPECT_EQ(Eval("return getmetatable(symbol) == debug.getregistry().SymbolMetaTable"), "true")
            << value;
        const WeakPtr<ScriptObject> symbolObject = used.get();
        used = nullptr;
        Eval("symbol = nil");
        FullCollection();
        EXPECT_FALSE(symbolObject) << value;
        EXPECT_THAT(TakeLines(), ::testing::IsEmpty()) << value;
        EXPECT_EQ(lua_gettop(L), 0) << value;
    }
}

// A script with the debug library finds the function objects' tables are made with among the
// registry's values, and the kept tables' keys, which name objects: called by the script, with nothing,
// a number, a userdata of its own or the key of a live or a gone object, it makes no table, and the
// engine's objects keep theirs.
TEST_F(ScriptObjects, KeptFunctionsCalledByAScript) {
    int thing = 0;
    ScriptObject* const held = ScriptManager::GetScriptObject(&thing, ThingType()).get();
    Expose(held, "held");
    ScriptObject* const gone = new ScriptObject();
    Expose(gone, "gone");
    Eval("heldUserData = rawget(held, '__ScriptObject') "
         "arguments = {5, newproxy()} "
         "for _, t in pairs(debug.getregistry()) do "
         "  if type(t) == 'table' then "
         "    for k in pairs(t) do if type(k) == 'userdata' then arguments[#arguments + 1] = k end end "
         "  end "
         "end");
    ASSERT_EQ(Eval("return #arguments >= 4"), "true");
    delete gone;
    TakeLines();
    EXPECT_EQ(Eval("local made = 0 "
                   "for k, f in pairs(debug.getregistry()) do "
                   "  if type(k) == 'number' and type(f) == 'function' then "
                   "    local ok, result = pcall(f) "
                   "    if type(result) == 'table' then made = made + 1 end "
                   "    for _, a in ipairs(arguments) do "
                   "      ok, result = pcall(f, a) "
                   "      if type(result) == 'table' then made = made + 1 end "
                   "    end "
                   "  end "
                   "end "
                   "return made"),
              "0");
    EXPECT_EQ(FromGlobal("held"), held);
    EXPECT_EQ(Eval("return rawget(held, '__ScriptObject') == heldUserData"), "true");
    Eval("arguments = nil gone = nil");
    FullCollection();
    EXPECT_THAT(TakeLines(), ::testing::IsEmpty());
}

// print writes a script object as the quoted name of its engine object, "symbol" for a symbol, and
// nothing for a table whose object has gone.
TEST_F(ScriptObjects, PrintedText) {
    int thing = 0;
    Ptr<HandleObjectInfo> entry = HandleObjectInfo::Create(String("hero.chore"), ChoreType(), nullptr);
    Expose(ScriptManager::GetScriptObject(&thing, ThingType()).get(), "thing");
    Expose(ScriptManager::GetScriptObject(entry.get(), EntryType()).get(), "entry");
    ScriptObject* const symbol = new ScriptObject();
    symbol->SetSymbol(Symbol("x"));
    Expose(symbol, "symbol");
    ScriptObject* const empty = new ScriptObject();
    Expose(empty, "empty");
    ScriptObject* const gone = new ScriptObject();
    Expose(gone, "gone");
    Eval("goneUserData = rawget(gone, '__ScriptObject')");
    delete gone;
    TakeLines();
    Eval("print('[', thing, '|', entry, '|', symbol, '|', empty, '|', {__ScriptObject = goneUserData}, ']')");
    EXPECT_THAT(TakeReports("ScriptOutput"),
                ElementsAre("[\"C3 Object\"|\"Cached Object: hero.chore\"|symbol: \"\"|\"\"|]"));
    delete symbol;
    delete empty;
}

// A script's finaliser that fails while the engine makes a table (a new table may run the collector) is
// reported and ends only itself: the push makes its table all the same, and the engine goes on.
TEST_F(ScriptObjects, FailingFinaliserWhileATableIsMade) {
    Eval("collectgarbage('collect') collectgarbage('setpause', 0) collectgarbage('setstepmul', 50) "
         "for i = 1, 200 do getmetatable(newproxy(true)).__gc = function() if armed then local t return t.x "
         "end end end "
         "armed = true");
    TakeLines();
    constexpr int kObjects = 2000;
    static int things[kObjects];
    int refused = 0;
    for (int& thing : things) {
        ScriptPushObjectTable(L, ScriptManager::GetScriptObject(&thing, ThingType()).get(), true);
        refused += lua_isnil(L, -1) ? 1 : 0;
        lua_pop(L, 1);
    }
    // Those the pushes did not run yet run now, still armed: each of the 200 fails once.
    Eval("collectgarbage('collect') armed = false collectgarbage('setpause', 200) "
         "collectgarbage('setstepmul', 200)");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(TakeReports("ScriptError").size(), 200u);
    for (int& thing : things) {
        ScriptPushObjectTable(L, ScriptManager::GetScriptObject(&thing, ThingType()).get(), true);
        ASSERT_TRUE(lua_istable(L, -1));
        EXPECT_EQ(ScriptObject::FromTable(L, -1), ScriptManager::FindScriptObject(&thing).get());
        lua_pop(L, 1);
    }
}

// Shutdown deletes every object and empties the tables scripts held; a new state starts with none.
TEST_F(ScriptObjects, ShutdownDeletesEveryObject) {
    int thing = 0;
    int rule = 0;
    Expose(ScriptManager::GetScriptObject(&thing, ThingType()).get(), "thing");
    Expose(ScriptManager::GetScriptObject(&rule, RuleType()).get(), "rule", false);
    new ScriptObject();
    ScriptManager::Shutdown();
    for (ScriptObject::ListKind list :
         {ScriptObject::eList_Objects, ScriptObject::eList_Threads, ScriptObject::eList_Released})
        EXPECT_EQ(ScriptObject::GetCount(list), 0) << list;
    EXPECT_TRUE(GetScriptObjectRegistry().mByObject.empty());
    EXPECT_TRUE(GetScriptObjectRegistry().mByUserData.empty());
}

// Making an object's first table may run the collector, and a script's finaliser may push the same object
// just then: both pushes give the one table the object keeps. Before, the first push went on to make a
// second table, and the object stayed mapped from the finaliser's userdata, whose table was referenced for
// ever, so that closing the state finalised that userdata for an object long deleted.
TEST_F(ScriptObjects, FinaliserPushesTheObjectWhoseTableIsMade) {
    int thing = 0;
    const Ptr<ScriptObject> object = ScriptManager::GetScriptObject(&thing, ThingType());
    gpPushedByFinaliser = object.get();
    lua_register(L, "pushThing", &PushFromFinaliser);
    // The finaliser waits for the next cycle, which the next allocation runs whole.
    ASSERT_EQ(luaL_dostring(L, "collectgarbage('setpause', 0) collectgarbage('setstepmul', 100000) "
                               "collectgarbage('collect') pusher = newproxy(true) "
                               "getmetatable(pusher).__gc = function() pushedByFinaliser = pushThing() end"),
              0);
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, "pusher");
    Expose(object.get(), "pushed");
    Eval("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
    ASSERT_EQ(Eval("return type(pushedByFinaliser)"), "table");
    EXPECT_TRUE(SameTable(L, "pushed", "pushedByFinaliser"));
    EXPECT_EQ(FromGlobal("pushed"), object.get());
    EXPECT_EQ(FromGlobal("pushedByFinaliser"), object.get());
    gpPushedByFinaliser = nullptr;
}
