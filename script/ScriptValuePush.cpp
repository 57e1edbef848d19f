// Math values and Dlg object ids pushed for scripts: new tables with named fields, and the id's text.
#include "foundation/Color.h"
#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <iterator>

// Each math push lays its value's floats out in a local array and hands it, with the matching key
// list, to one table builder, which comes here for each field name. The name goes through the
// host's key push while a main state exists, and as a plain string otherwise. Each push leaves one
// new value on top of the stack and returns its index.
void PushFieldKey(lua_State* L, ScriptKey key) {
    if (ScriptManager::GetState())
        ScriptManager::PushKey(L, key);
    else
        lua_pushstring(L, ScriptManager::GetKeyName(key));
}

// Keys and values pair up by position, so a caller's array must follow the order of its key list
// and both must hold count entries.
int PushFieldTable(lua_State* L, const ScriptKey* keys, const float* values, int count) {
    lua_checkstack(L, 3);
    lua_createtable(L, 0, 0);
    for (int i = 0; i < count; ++i) {
        PushFieldKey(L, keys[i]);
        lua_pushnumber(L, values[i]);
        // Takes the key and the value off again, so the table is back on top for the next round.
        lua_settable(L, -3);
    }
    return lua_gettop(L);
}

int ScriptPushVector2(lua_State* L, const Vector2& value) {
    const float values[] = {value.x, value.y};
    return PushFieldTable(L, kVector2Keys, values, int(std::size(values)));
}

int ScriptPushVector3(lua_State* L, const Vector3& value) {
    const float values[] = {value.x, value.y, value.z};
    return PushFieldTable(L, kVector3Keys, values, int(std::size(values)));
}

int ScriptPushQuaternion(lua_State* L, const Quaternion& value) {
    const float values[] = {value.x, value.y, value.z, value.w};
    return PushFieldTable(L, kQuaternionKeys, values, int(std::size(values)));
}

int ScriptPushColor(lua_State* L, const Color& value) {
    const float values[] = {value.r, value.g, value.b, value.a};
    return PushFieldTable(L, kColorKeys, values, int(std::size(values)));
}

int ScriptPushPolar(lua_State* L, const Polar& value) {
    const float values[] = {value.mR, value.mTheta, value.mPhi};
    return PushFieldTable(L, kPolarKeys, values, int(std::size(values)));
}

int ScriptPushRange(lua_State* L, const TRange<float>& value) {
    const float values[] = {value.min, value.max};
    return PushFieldTable(L, kRangeKeys, values, int(std::size(values)));
}

int ScriptPushDlgObjID(lua_State* L, uint64_t id) {
    // As text the id keeps all 64 bits; a double would merge neighbouring ids above 2^53.
    const String text = kDlgObjIDPrefix + String(id);
    lua_pushlstring(L, text.data(), text.size());
    return lua_gettop(L);
}
