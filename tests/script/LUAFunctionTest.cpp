// Script callbacks: calls with a value, equality of callbacks on one Lua function, binding by name and
// from the stack, key callbacks with the key and its value after the change, dropping every reference,
// the shutdown hook, the factories behind CallbackList, and the completion list of LuaCallback.
#include "tests/script/ScriptValueFixture.h"

#include "foundation/CallbackList.h"
#include "object/MetaIntrinsics.h"
#include "script/LUAFunction.h"
#include "script/LuaCallback.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <thread>
#include <vector>

using cvtest::ScriptValueTest;
using ::testing::ElementsAre;

namespace {

class ScriptCallbacks : public ScriptValueTest {
protected:
    ScriptCallbacks() {
        // The calls are recorded in the global "heard", one text per call.
        Eval("heard = {} "
             "function note(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, "
             "...))) end "
             "heard[#heard + 1] = table.concat(t, ',') end "
             "function other() end");
    }
    std::string Heard() { return Eval("return table.concat(heard, ';')"); }
};

} // namespace

// A callback calls its function with the value it is given; unbound, it does nothing; the main state's
// stack is left as it was.
TEST_F(ScriptCallbacks, CallWithAValue) {
    LUAFunction function(String("note"));
    ASSERT_TRUE(function.IsBound());
    const int32_t number = 7;
    const String text("seven");
    function.Call(&number, GetMetaClassDescription<int32_t>());
    function.Call(&text, GetMetaClassDescription<String>());
    function.Call(nullptr, nullptr);
    EXPECT_EQ(Heard(), "7;seven;nil");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(function.GetArg1Type(), GetMetaClassDescription<LUAFunction>());
    EXPECT_EQ(GetMetaClassDescription<LUAFunction>()->New(), nullptr);

    function.Unref();
    EXPECT_FALSE(function.IsBound());
    function.Call(&number, GetMetaClassDescription<int32_t>());
    EXPECT_EQ(Heard(), "7;seven;nil");
}

// An error inside the called function stops that call only: the engine and the main state's stack go
// on, and the next callback is called as usual.
TEST_F(ScriptCallbacks, ErrorsInsideCallbacksAreCaught) {
    Eval("function fails(v) error('callback failed on ' .. tostring(v)) end");
    LUAFunction failing(String("fails"));
    LUAFunction noting(String("note"));
    const int32_t number = 3;
    failing.Call(&number, GetMetaClassDescription<int32_t>());
    noting.Call(&number, GetMetaClassDescription<int32_t>());
    EXPECT_EQ(lua_gettop(L), 0);

    LuaCallback::Post(new LuaCallback(String("fails")));
    LuaCallback::Post(new LuaCallback(String("note")));
    LuaCallback::DrainAll(L);
    EXPECT_EQ(LuaCallback::GetPostedCount(), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Heard(), "3;");
    failing.Unref();
    noting.Unref();
}

// Binding by name takes the global as it is now; a missing global or an empty name leaves the callback
// unbound; binding again drops the reference held before.
TEST_F(ScriptCallbacks, BindByName) {
    LUAFunction function;
    function.BindByName(String("missing"));
    EXPECT_FALSE(function.IsBound());
    function.BindByName(String());
    EXPECT_FALSE(function.IsBound());
    function.BindByName(String("note"));
    EXPECT_TRUE(function.IsBound());
    Eval("note = nil");
    function.Call(nullptr, nullptr);
    EXPECT_EQ(Heard(), "nil");
    // The globals table's own handlers are not run.
    Eval("setmetatable(_G, {__index = function() error('no globals here') end})");
    function.BindByName(String("absent"));
    EXPECT_FALSE(function.IsBound());
    Eval("setmetatable(_G, nil)");
}

// Two callbacks on one Lua function are equal, whatever their references; a plain callback equals a key
// callback on the same function, not the other way round; removal from a list finds either.
TEST_F(ScriptCallbacks, Equality) {
    LUAFunction byName(String("note"));
    Eval("copy = note");
    LUAFunction byCopy(String("copy"));
    LUAFunction other(String("other"));
    EXPECT_NE(byName.GetFunctionRef(), byCopy.GetFunctionRef());
    EXPECT_TRUE(byName.Equals(&byCopy));
    EXPECT_FALSE(byName.Equals(&other));

    PropertySet* const set = AddPropertySet("keys.prop");
    set->SetKeyValue<int32_t>(Symbol("Count"), 0);
    LUAPropertyKeyCallback* const keyCallback = new LUAPropertyKeyCallback();
    keyCallback->BindByName(String("note"));
    ASSERT_TRUE(keyCallback->Install(set, Symbol("Count")));
    EXPECT_TRUE(byName.Equals(keyCallback));
    EXPECT_FALSE(keyCallback->Equals(&byName));

    CallbackList list;
    list.Add(new LUAFunction(String("note")));
    EXPECT_TRUE(list.Remove(&byCopy));
    EXPECT_TRUE(list.IsEmpty());
}

// A key callback hears the key (a Symbol object) and the key's value after the change, at the drain; a
// key that is gone gives nil; unbinding takes the callback off its key.
TEST_F(ScriptCallbacks, KeyCallbacks) {
    PropertySet* const set = AddPropertySet("keys.prop");
    set->SetKeyValue<int32_t>(Symbol("Count"), 0);
    Expose(set->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "props");
    Eval("function onCount(key, value) heard[#heard + 1] = tostring(key == countKey) .. ',' .. "
         "tostring(value) end");
    const Symbol key("Count");
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, &key, GetMetaClassDescription<Symbol>());
    lua_setglobal(L, "countKey");

    LUAPropertyKeyCallback* const callback = new LUAPropertyKeyCallback();
    callback->BindByName(String("onCount"));
    ASSERT_TRUE(callback->Install(set, key));
    EXPECT_EQ(callback->GetArg1Type(), GetMetaClassDescription<int32_t>());
    Eval("props.Count = 5");
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(Heard(), "true,5");
    callback->Call(nullptr, nullptr);
    set->RemoveKey(key);
    callback->Call(nullptr, nullptr);
    EXPECT_EQ(Heard(), "true,5;true,5;true,nil");

    const int32_t before = LUAFunction::GetCount();
    callback->Unref(); // takes the callback off its key, which deletes it
    EXPECT_EQ(LUAFunction::GetCount(), before - 1);
}

// Dropping every reference unbinds all callbacks, key callbacks leave their keys, and the walk survives
// callbacks that take others with them.
TEST_F(ScriptCallbacks, UnrefAll) {
    PropertySet* const set = AddPropertySet("keys.prop");
    set->SetKeyValue<int32_t>(Symbol("Count"), 0);
    for (int i = 0; i < 3; ++i) {
        LUAPropertyKeyCallback* const callback = new LUAPropertyKeyCallback();
        callback->BindByName(String("note"));
        ASSERT_TRUE(callback->Install(set, Symbol("Count")));
    }
    LUAFunction plain(String("note"));
    const int32_t before = LUAFunction::GetCount();
    LUAFunction::UnrefAll();
    EXPECT_FALSE(plain.IsBound());
    EXPECT_EQ(LUAFunction::GetCount(), before - 3);
    set->SetKeyValue<int32_t>(Symbol("Count"), 1);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(Heard(), "");
}

// The factories behind CallbackList: by name (a missing global makes nothing) and from the stack (the
// value is consumed); the list calls them like any callback.
TEST_F(ScriptCallbacks, CallbackListFactories) {
    CallbackList list;
    EXPECT_TRUE(list.AddLuaFunction(String("note")));
    EXPECT_FALSE(list.AddLuaFunction(String("missing")));
    lua_getglobal(L, "note");
    EXPECT_TRUE(list.AddLuaFunction(lua_gettop(L)));
    EXPECT_EQ(lua_gettop(L), 0);
    const int32_t value = 3;
    EXPECT_EQ(list.Call(&value, GetMetaClassDescription<int32_t>()), 2);
    EXPECT_EQ(Heard(), "3;3");
}

// The shutdown hook as the engine's shutdown runs it (the call, then every reference goes): unbound it
// does nothing; bound by name it is called once.
TEST_F(ScriptCallbacks, ShutdownHook) {
    const auto shutdown = [] {
        GetShutdownScriptCallback().Call(nullptr, nullptr);
        LUAFunction::UnrefAll();
    };
    shutdown();
    EXPECT_EQ(Heard(), "");
    GetShutdownScriptCallback().BindByName(String("note"));
    LUAFunction plain(String("other"));
    shutdown();
    EXPECT_EQ(Heard(), "nil");
    EXPECT_FALSE(GetShutdownScriptCallback().IsBound());
    EXPECT_FALSE(plain.IsBound());
}

// Callbacks posted from any thread are called on the main thread at the next drain, with their values
// in order; a name that is no function is reported and dropped; a clear calls nothing.
TEST_F(ScriptCallbacks, CompletionList) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            LuaCallback* const callback = new LuaCallback(String("note"));
            const int32_t number = t;
            const String text("from worker");
            callback->AddArgument(&number, GetMetaClassDescription<int32_t>());
            callback->AddArgument(&text, GetMetaClassDescription<String>());
            LuaCallback::Post(callback);
        });
    for (std::thread& worker : workers)
        worker.join();
    LuaCallback::Post(new LuaCallback(String("missing")));
    LuaCallback::Post(new LuaCallback(String()));
    EXPECT_EQ(LuaCallback::GetPostedCount(), 6);
    TakeLines();
    LuaCallback::DrainAll(L);
    EXPECT_EQ(LuaCallback::GetPostedCount(), 0);
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(Eval("return #heard"), "4");
    EXPECT_THAT(Eval("return heard[1]"), ::testing::EndsWith(",from worker"));

    // A callback posted by a called script waits for the next drain.
    lua_register(L, "cvTestPost", [](lua_State*) {
        LuaCallback::Post(new LuaCallback(String("other")));
        return 0;
    });
    Eval("function repost() cvTestPost() end");
    LuaCallback::Post(new LuaCallback(String("repost")));
    LuaCallback::DrainAll(L);
    EXPECT_EQ(LuaCallback::GetPostedCount(), 1);
    LuaCallback::ClearAll();
    EXPECT_EQ(LuaCallback::GetPostedCount(), 0);

    // Without a state the callbacks wait for one.
    LuaCallback::Post(new LuaCallback(String("note")));
    LuaCallback::DrainAll(nullptr);
    EXPECT_EQ(LuaCallback::GetPostedCount(), 1);
    LuaCallback::ClearAll();

    LuaCallback refused(String("note"));
    EXPECT_FALSE(refused.AddArgument(nullptr, GetMetaClassDescription<int32_t>()));
    EXPECT_FALSE(refused.AddArgument(&refused, GetMetaClassDescription<HandleObjectInfo>()));
    EXPECT_EQ(refused.GetArgumentCount(), 0);
}
