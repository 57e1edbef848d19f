// The raw reads the engine checks its objects and threads with: what they answer for every kind of
// value a script can put where the engine looks, and that they push nothing.
#include "script/lua/Lua.h"
#include "tests/script/LuaTestState.h"

#include <gtest/gtest.h>

using cvtest::LuaTestState;

namespace {

// What the userdata read answered for `t.field` of the global table `t`.
struct UserDataRead {
    int type = -2;
    bool inRef = false;
    void* userData = nullptr;
    const void* metatable = nullptr;
};

UserDataRead ReadField(lua_State* L, const char* global, const void* field, int ref) {
    lua_getglobal(L, global);
    const int top = lua_gettop(L);
    UserDataRead read;
    const int answer = lua_rawgetfixeduserdataref(L, -1, field, ref, &read.userData, &read.metatable);
    EXPECT_EQ(lua_gettop(L), top) << "nothing is pushed";
    read.inRef = answer >= LUA_RAWINREF;
    read.type = read.inRef ? answer - LUA_RAWINREF : answer;
    lua_pop(L, 1);
    return read;
}

} // namespace

TEST(LuaRawReads, UserDataUnderAFixedNameAndTheRegistrysMetatable) {
    LuaTestState state;
    lua_State* const L = state.L();
    lua_pushstring(L, "obj");
    const void* const field = lua_fixstring(L, -1);
    lua_pop(L, 1);
    // The registry slot the engine's metatable sits in, and one block of userdata carrying it.
    lua_createtable(L, 0, 0);
    const void* const registered = lua_topointer(L, -1);
    lua_pushvalue(L, -1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    void* const block = lua_newuserdata(L, 8);
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "ours");
    lua_pop(L, 1);
    ASSERT_TRUE(state.Run("other = newproxy(true) bare = newproxy(false)").ok);

    struct Case {
        const char* setup;
        int type;
        bool inRef;
    };
    const Case cases[] = {
        {"t = 5", LUA_TNONE, false},
        {"t = {}", LUA_TNIL, false},
        {"t = {obj = 1.5}", LUA_TNUMBER, false},
        {"t = {obj = 'text'}", LUA_TSTRING, false},
        {"t = {obj = ours}", LUA_TUSERDATA, true},
        // Another metatable, none at all, and the metatable seen only through __index.
        {"t = {obj = other}", LUA_TUSERDATA, false},
        {"t = {obj = bare}", LUA_TUSERDATA, false},
        {"t = setmetatable({}, {__index = {obj = ours}})", LUA_TNIL, false},
        {"t = {obj = io.stdout}", LUA_TUSERDATA, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(state.Run(c.setup).ok) << c.setup;
        const UserDataRead read = ReadField(L, "t", field, ref);
        EXPECT_EQ(read.type, c.type) << c.setup;
        EXPECT_EQ(read.inRef, c.inRef) << c.setup;
    }
    ASSERT_TRUE(state.Run("t = {obj = ours}").ok);
    const UserDataRead read = ReadField(L, "t", field, ref);
    EXPECT_EQ(read.userData, block);
    EXPECT_EQ(read.metatable, registered);

    // The registry slot overwritten: the same metatable no longer counts as the registry's.
    lua_pushinteger(L, 7);
    lua_rawseti(L, LUA_REGISTRYINDEX, ref);
    EXPECT_FALSE(ReadField(L, "t", field, ref).inRef);
    // A slot far past the registry's array part is read as well.
    const int farRef = 100000;
    lua_getglobal(L, "ours");
    lua_getmetatable(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, farRef);
    lua_pop(L, 1);
    EXPECT_TRUE(ReadField(L, "t", field, farRef).inRef);
}

TEST(LuaRawReads, CoroutineUnderANumber) {
    LuaTestState state;
    lua_State* const L = state.L();
    ASSERT_TRUE(state
                    .Run("co = coroutine.create(function() end) "
                         "slots = {co, 5, 'text', {}} slots[5000] = co")
                    .ok);
    lua_getglobal(L, "co");
    lua_State* const co = lua_tothread(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(co, nullptr);
    lua_getglobal(L, "slots");
    const int top = lua_gettop(L);
    EXPECT_EQ(lua_rawgetithread(L, -1, 1), co);
    EXPECT_EQ(lua_rawgetithread(L, -1, 5000), co);
    for (const int n : {2, 3, 4, 6, 0, -1})
        EXPECT_EQ(lua_rawgetithread(L, -1, n), nullptr) << n;
    EXPECT_EQ(lua_gettop(L), top) << "nothing is pushed";
    lua_pushinteger(L, 1);
    EXPECT_EQ(lua_rawgetithread(L, -1, 1), nullptr) << "no table";
    lua_pop(L, 2);
}

// A string's tag: 0 from the start, what was given while the string lives (every copy of the value is
// the same string), and 0 again for a string made after the first was collected, in whatever memory.
TEST(LuaRawReads, StringTags) {
    LuaTestState state;
    lua_State* const L = state.L();
    const auto tagOf = [L](const char* global) {
        lua_getglobal(L, global);
        size_t length = 0;
        int tag = -1;
        const char* const text = lua_rawtotaggedstring(L, -1, &length, &tag);
        lua_pop(L, 1);
        return text ? tag : -1;
    };
    ASSERT_TRUE(state.Run("a = 'walk speed' b = 'run speed' n = 5 t = {}").ok);
    EXPECT_EQ(tagOf("a"), 0);
    lua_getglobal(L, "a");
    lua_setstringtag(L, -1, 200);
    lua_pop(L, 1);
    ASSERT_TRUE(state.Run("c = 'walk ' .. 'speed'").ok);
    EXPECT_EQ(tagOf("a"), 200);
    EXPECT_EQ(tagOf("c"), 200);
    EXPECT_EQ(tagOf("b"), 0);
    EXPECT_EQ(tagOf("n"), -1) << "no string";
    EXPECT_EQ(tagOf("t"), -1) << "no string";
    lua_getglobal(L, "n");
    lua_setstringtag(L, -1, 9);
    EXPECT_EQ(lua_tonumber(L, -1), 5.0f) << "a number is left alone";
    lua_pop(L, 1);
    lua_getglobal(L, "a");
    size_t length = 0;
    int tag = 0;
    EXPECT_STREQ(lua_rawtotaggedstring(L, -1, &length, &tag), "walk speed");
    EXPECT_EQ(length, 10u);
    lua_pop(L, 1);

    // Many tagged strings collected, then the same texts made anew.
    ASSERT_TRUE(state.Run("a = nil c = nil tagged = {} for i = 1, 300 do tagged[i] = 'text ' .. i end").ok);
    lua_getglobal(L, "tagged");
    for (int i = 1; i <= 300; ++i) {
        lua_rawgeti(L, -1, i);
        lua_setstringtag(L, -1, 1 + i % 255);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    ASSERT_TRUE(state
                    .Run("tagged = nil collectgarbage() collectgarbage() a = 'walk speed' "
                         "again = {} for i = 1, 300 do again[i] = 'text ' .. i end")
                    .ok);
    EXPECT_EQ(tagOf("a"), 0);
    lua_getglobal(L, "again");
    for (int i = 1; i <= 300; ++i) {
        lua_rawgeti(L, -1, i);
        EXPECT_TRUE(lua_rawtotaggedstring(L, -1, &length, &tag));
        EXPECT_EQ(tag, 0) << i;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

namespace {

// What one call of the write read answered, and what the three single reads answered for the same
// arguments, taken inside a C function Lua called as a handler.
struct WriteReads {
    lua_RawWrite write{};
    UserDataRead object;
    const char* keyText = nullptr;
    size_t keyLength = 0;
    int keyTag = -1;
    int valueType = -2;
    lua_Number value = 0;
    int top = -1;
};
WriteReads gWriteReads;
const void* gWriteReadsField = nullptr;
int gWriteReadsRef = LUA_NOREF;

int RecordWriteReads(lua_State* L) {
    WriteReads& r = gWriteReads;
    r = WriteReads{};
    r.top = lua_gettop(L);
    r.write.value = -7; // untouched for a value that is neither a number nor a boolean
    lua_rawtowrite(L, gWriteReadsField, gWriteReadsRef, &r.write);
    EXPECT_EQ(lua_gettop(L), r.top) << "nothing is pushed";
    const int answer = lua_rawgetfixeduserdataref(L, 1, gWriteReadsField, gWriteReadsRef, &r.object.userData,
                                                  &r.object.metatable);
    r.object.inRef = answer >= LUA_RAWINREF;
    r.object.type = answer;
    r.keyText = lua_rawtotaggedstring(L, 2, &r.keyLength, &r.keyTag);
    r.valueType = lua_rawtoscalar(L, 3, &r.value);
    return 0;
}

} // namespace

// The three arguments of a __newindex handler read at once: the same answers as the single reads of
// each, for objects, keys and values of every kind, and for arguments not passed.
TEST(LuaRawReads, TheThreeArgumentsOfAWrite) {
    LuaTestState state;
    lua_State* const L = state.L();
    lua_pushstring(L, "obj");
    gWriteReadsField = lua_fixstring(L, -1);
    lua_pop(L, 1);
    lua_createtable(L, 0, 0);
    const void* const registered = lua_topointer(L, -1);
    lua_pushvalue(L, -1);
    gWriteReadsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    void* const block = lua_newuserdata(L, 8);
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "ours");
    lua_pop(L, 1);
    lua_pushcfunction(L, &RecordWriteReads);
    lua_setglobal(L, "record");
    ASSERT_TRUE(state
                    .Run("handler = {__newindex = record} other = newproxy(true) "
                         "key = 'walk speed'")
                    .ok);
    lua_getglobal(L, "key");
    lua_setstringtag(L, -1, 42);
    lua_pop(L, 1);

    struct Case {
        const char* code;
        int objectType; // with LUA_RAWINREF
        const char* key;
        int keyTag;
        int valueType;
        lua_Number value;
    };
    const Case cases[] = {
        {"setmetatable({obj = ours}, handler)[key] = 0.3", LUA_TUSERDATA + LUA_RAWINREF, "walk speed", 42,
         LUA_TNUMBER, 0.3f},
        {"setmetatable({obj = ours}, handler).count = 0", LUA_TUSERDATA + LUA_RAWINREF, "count", 0,
         LUA_TNUMBER, 0},
        {"setmetatable({obj = other}, handler).flag = true", LUA_TUSERDATA, "flag", 0, LUA_TBOOLEAN, 1},
        {"setmetatable({obj = 4}, handler).flag = false", LUA_TNUMBER, "flag", 0, LUA_TBOOLEAN, 0},
        {"setmetatable({}, handler)[7] = 'text'", LUA_TNIL, nullptr, 0, LUA_TSTRING, -7},
        {"setmetatable({}, handler)[{}] = {}", LUA_TNIL, nullptr, 0, LUA_TTABLE, -7},
        // Called directly, with fewer or other arguments than Lua gives a handler.
        {"record(5, 'name', nil)", LUA_TNONE, "name", 0, LUA_TNIL, -7},
        {"record({obj = ours}, 'name')", LUA_TUSERDATA + LUA_RAWINREF, "name", 0, LUA_TNONE, -7},
        {"record({obj = ours})", LUA_TUSERDATA + LUA_RAWINREF, nullptr, 0, LUA_TNONE, -7},
        {"record()", LUA_TNONE, nullptr, 0, LUA_TNONE, -7},
        {"record({obj = ours}, 'a', 2, 'extra', 'more')", LUA_TUSERDATA + LUA_RAWINREF, "a", 0, LUA_TNUMBER,
         2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(state.Run(c.code).ok) << c.code;
        const WriteReads& r = gWriteReads;
        const lua_RawWrite& w = r.write;
        EXPECT_EQ(w.objecttype, c.objectType) << c.code;
        EXPECT_EQ(w.objecttype, r.object.type) << c.code;
        if (c.objectType >= LUA_TUSERDATA) {
            EXPECT_EQ(w.ud, r.object.userData) << c.code;
            EXPECT_EQ(w.mt, r.object.metatable) << c.code;
        }
        if (c.objectType == LUA_TUSERDATA + LUA_RAWINREF) {
            EXPECT_EQ(w.ud, block) << c.code;
            EXPECT_EQ(w.mt, registered) << c.code;
        }
        if (c.key) {
            ASSERT_NE(w.key, nullptr) << c.code;
            EXPECT_STREQ(w.key, c.key) << c.code;
            EXPECT_EQ(w.key, r.keyText) << c.code;
            EXPECT_EQ(w.keylen, r.keyLength) << c.code;
            EXPECT_EQ(w.keytag, c.keyTag) << c.code;
        } else {
            EXPECT_EQ(w.key, nullptr) << c.code;
            EXPECT_EQ(r.keyText, nullptr) << c.code;
        }
        EXPECT_EQ(w.valuetype, c.valueType) << c.code;
        EXPECT_EQ(w.valuetype, r.valueType) << c.code;
        EXPECT_EQ(w.value, c.value) << c.code;
    }
}
