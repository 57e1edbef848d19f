// The property-set argument and the script objects of symbols, property sets and resources.
#include "scriptapi/ScriptApiSupport.h"

#include "foundation/CallbackList.h"
#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "filesys/PathName.h"
#include "lang/LanguageResource.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "script/ScriptChannels.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <string_view>

// The handle shares the resource entry of the argument's handle, and the set pointer is fetched
// through it, so the entry has to be assigned first. Get() can be null, as SceneAddAgent's check
// allows for.
ScriptPropertySetArg::ScriptPropertySetArg(lua_State* L, int index) {
    const Handle<PropertySet> named = ScriptArgToHandle<PropertySet>(L, index);
    mHandle.SetObjectInfo(named.GetHandleObjectInfo());
    mpSet = mHandle.GetObject();
}

int ScriptPushSymbol(lua_State* L, const Symbol& symbol) {
    Ptr<ScriptObject> used;
    return ScriptManager::PushValue(used, L, &symbol, GetMetaClassDescription<Symbol>());
}

int ScriptPushPropertySetHandle(lua_State* L, const Handle<PropertySet>& handle) {
    Ptr<ScriptObject> used;
    return ScriptManager::PushValue(used, L, &handle, GetMetaClassDescription<Handle<PropertySet>>());
}

// Leaves a set marked as never saved untouched. The set is dereferenced unchecked, so callers must
// pass one.
void ScriptMarkSetForSaving(PropertySet* set) {
    if (!(set->GetPropertyFlags() & PropertySet::ePropFlag_NeverInSaveGames))
        set->SetPropertyFlags(PropertySet::ePropFlag_InSaveGames);
}

String ScriptArgToText(lua_State* L, int index) {
    String text;
    ScriptArgText(L, index, text);
    return text;
}

// The type is tested first because lua_tolstring also accepts numbers and turns them into strings
// in place on the stack. The number 5 therefore gives the empty text here, and its slot stays a
// number.
String ScriptArgToStringOnly(lua_State* L, int index) {
    size_t length = 0;
    const char* const text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return text ? String(std::string_view(text, length)) : String();
}

bool ScriptArgToBool(lua_State* L, int index) {
    return lua_toboolean(L, index) != 0;
}

// Only a missing argument takes the default. An explicit nil counts as given and reads as false,
// even when `absent` is true.
bool ScriptArgToOptionalBool(lua_State* L, int index, bool absent) {
    return lua_isnone(L, index) ? absent : lua_toboolean(L, index) != 0;
}

int ScriptReturnTrue(lua_State* L) {
    return ScriptReturnBool(L, true);
}

int ScriptReturnFalse(lua_State* L) {
    return ScriptReturnBool(L, false);
}

// Empties the stack first, so arguments must be read before this call; the same holds for the
// other ScriptReturn functions that push a value.
int ScriptReturnNil(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

int ScriptReturnBool(lua_State* L, bool value) {
    lua_settop(L, 0);
    lua_pushboolean(L, value);
    return 1;
}

int ScriptReturnNothing(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// Leaves the stack alone, so the arguments themselves become the results: three arguments give
// three results.
int ScriptReturnArguments(lua_State* L) {
    return lua_gettop(L);
}

// Pushed with its length, so a zero byte inside the text does not cut it short.
int ScriptReturnString(lua_State* L, const String& text) {
    lua_settop(L, 0);
    lua_pushlstring(L, text.c_str(), text.size());
    return 1;
}

Ptr<ScriptObject> ScriptObjectFromLanguageResource(LanguageResource* line) {
    return line ? ScriptManager::GetScriptObject(line, GetMetaClassDescription<LanguageResource>()) : nullptr;
}

// Answers the stack index, not a count of results, and leaves the values below in place. Callers
// clear the stack first and return 1 themselves.
int ScriptPushHandleObject(lua_State* L, const HandleBase& handle) {
    const Ptr<ScriptObject> object = ScriptObjectFromHandle(handle);
    if (!object) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    return ScriptPushObjectTable(L, object.get(), false);
}

// The value passes through float, so whole numbers above 16777216 can be rounded: 16777217 arrives
// as 16777216.
int32_t ScriptArgToWholeNumber(lua_State* L, int index) {
    int32_t out = 0;
    ScriptNumberToInt(float(lua_tonumber(L, index)), out);
    return out;
}

// The name is copied out before the stack is cleared, and the list is emptied before the function
// is added, so earlier callbacks do not survive.
int ScriptReplaceCallbacks(lua_State* L, CallbackList& list) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    list.Clear();
    list.AddLuaFunction(name);
    return 0;
}

// The second test refuses two dots in a row anywhere, so "a..b" fails too.
bool ScriptNameIsPlain(const String& name, const char* function) {
    if (pathname::IsSingleName(name.View()) && name.find("..") == String::npos)
        return true;
    ConsoleLine(eConsoleError, kScriptErrorChannel)
        << function << ": \"" << name.c_str() << "\" is no plain name and is refused";
    return false;
}

void ScriptFunctionFailed(const char* what) {
    ConsoleLine(eConsoleError, kScriptErrorChannel) << what;
}

// Being yieldable is not enough: L must also be the coroutine the script manager is running now.
bool ScriptCanSuspend(lua_State* L) {
    return ScriptManager::GetCurrentCoroutineState() == L && lua_isyieldable(L);
}

// Text that reads as a number counts as well: "2.5" gives 2.5.
float ScriptArgToFloat(lua_State* L, int index) {
    return lua_isnumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : 0.0f;
}

int ScriptReturnNumber(lua_State* L, float value) {
    lua_settop(L, 0);
    lua_pushnumber(L, value);
    return 1;
}

Vector3 ScriptArgToVector3OrZero(lua_State* L, int index) {
    Vector3 v;
    // Reset on failure, so components written by a partial read do not leak out.
    if (!ScriptArgToVector3(L, index, v))
        v = Vector3();
    return v;
}

int ScriptReturnVector3(lua_State* L, const Vector3& value) {
    lua_settop(L, 0);
    ScriptPushVector3(L, value);
    return 1;
}

Vector3 ScriptArgToOptionalVector3(lua_State* L, int index, const Vector3& absent) {
    Vector3 v = absent;
    if (!lua_isnoneornil(L, index) && !ScriptArgToVector3(L, index, v))
        v = absent;
    return v;
}

int ScriptReturnQuaternion(lua_State* L, const Quaternion& value) {
    lua_settop(L, 0);
    ScriptPushQuaternion(L, value);
    return 1;
}

Vector2 ScriptArgToVector2OrZero(lua_State* L, int index) {
    Vector2 v;
    if (!ScriptArgToVector2(L, index, v))
        v = Vector2();
    return v;
}

float ScriptClampFraction(float value) {
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 as
    // negative values do.
    if (!(value >= 0.0f))
        return 0.0f;
    // For 1.5 the difference is 0.5, which gives 1; for 0.25 it is -0.75, and the value is
    // returned unchanged.
    return value - 1.0f >= 0.0f ? 1.0f : value;
}
