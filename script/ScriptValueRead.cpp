// Reading script arguments: script objects, math tables and their text forms, Dlg object ids or names,
// numbers on their way to integers, and texts.
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/Polar.h"
#include "foundation/ScalarMath.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOperation.h"
#include "script/ScriptHostState.h"
#include "script/ScriptObject.h"
#include "script/ScriptStackIndex.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <iterator>
#include <limits>
#include <string_view>

namespace {

// A string or number read through the type's from-text operation (its own, or the default).
template <class T> void ReadFromText(lua_State* L, int index, T& out, MetaClassDescription* type) {
    // Callers test ScriptIsString first, so there is text to read. The operation's outcome is not
    // looked at: the true they return says that text was passed, not that it parsed.
    String text;
    ScriptArgText(L, index, text);
    RunMetaOperation(&out, type, nullptr, eMetaOp_FromString, &text);
}

// N comes from the key array, which keeps the buffer and the list the same length. The assignment
// runs only after a successful read, so a refused argument leaves the caller's value as it was.
template <class T, size_t N>
bool ReadFields(lua_State* L, int index, const ScriptKey (&keys)[N], const char* what, T&& assign) {
    float values[N] = {};
    if (!ReadFieldTable(L, index, keys, values, int(N), what))
        return false;
    assign(values);
    return true;
}

} // namespace

void ReportScriptArgument(lua_State* L, int index, const char* expected) {
    ConsoleLine(eConsoleError, kScriptErrorChannel)
        << "Argument " << index << " is not " << expected << " but " << luaL_typename(L, index);
}

// Only a non-table fails. A field that is missing or not numeric reads as 0, so {x = 1} read as a
// vector of two gives 1, 0.
bool ReadFieldTable(lua_State* L, int index, const ScriptKey* keys, float* values, int count,
                    const char* what) {
    if (!lua_istable(L, index)) {
        ReportScriptArgument(L, index, what);
        return false;
    }
    // A relative index would shift with the push below: -1 would then name the key instead of the
    // table.
    const int table = AbsoluteIndex(L, index);
    lua_checkstack(L, 2);
    for (int i = 0; i < count; ++i) {
        PushFieldKey(L, keys[i]);
        // Not a raw read: a metatable's __index may supply the field, and may run script code to
        // do so.
        lua_gettable(L, table);
        values[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

namespace {

// The reading both forms of ScriptArgToObject share.
inline ScriptObject* ReadObjectArgument(lua_State* L, int index, bool quiet) {
    ScriptTableLookup outcome = eScriptTable_NotTable;
    ScriptObject* const object = ScriptObject::FromTable(L, index, &outcome);
    switch (outcome) {
    case eScriptTable_Object:
        return object;
    case eScriptTable_Empty:
        // The engine's own userdata whose object has gone: no object, and nothing a script did wrong.
        return nullptr;
    case eScriptTable_NoEntry:
        // Quiet covers just this case, a table that is no script object; a number or a text passed
        // instead is still reported.
        if (!quiet)
            ReportScriptArgument(L, index, "a script object");
        return nullptr;
    case eScriptTable_NotTable:
        // Nothing passed is no object, and nothing a script did wrong.
        if (lua_isnoneornil(L, index))
            return nullptr;
        break;
    case eScriptTable_NotObject:
        break;
    }
    ReportScriptArgument(L, index, "a script object");
    return nullptr;
}

} // namespace

// The result carries no count, so it must not be kept across anything that could let the object
// go; ScriptArgToObject returns a counted one.
ScriptObject* ScriptArgToObjectUncounted(lua_State* L, int index, bool quiet) {
    return ReadObjectArgument(L, index, quiet);
}

Ptr<ScriptObject> ScriptArgToObject(lua_State* L, int index, bool quiet) {
    return ReadObjectArgument(L, index, quiet);
}

bool ScriptIsScriptObject(lua_State* L, int index) {
    ScriptTableLookup outcome = eScriptTable_NotTable;
    ScriptObject::FromTable(L, index, &outcome);
    // An emptied userdata counts as well, so true here does not promise that ScriptArgToObject
    // returns an object.
    return outcome == eScriptTable_Object || outcome == eScriptTable_Empty;
}

bool ScriptArgToVector2(lua_State* L, int index, Vector2& out) {
    return ReadFields(L, index, kVector2Keys, "a vector {x, y}", [&](const float* v) { out = {v[0], v[1]}; });
}

bool ScriptArgToVector3(lua_State* L, int index, Vector3& out) {
    // Tested before the table read, which would report a text as a wrong argument. Numbers pass
    // this test too and are read as their text.
    if (ScriptIsString(L, index)) {
        ReadFromText(L, index, out, GetMetaClassDescription<Vector3>());
        return true;
    }
    return ReadFields(L, index, kVector3Keys, "a vector {x, y, z}", [&](const float* v) {
        out = {v[0], v[1], v[2]};
    });
}

bool ScriptArgToQuaternion(lua_State* L, int index, Quaternion& out) {
    if (ScriptIsString(L, index)) {
        ReadFromText(L, index, out, GetMetaClassDescription<Quaternion>());
        return true;
    }
    return ReadFields(L, index, kQuaternionKeys, "a quaternion {x, y, z, w}", [&](const float* v) {
        out.x = v[0];
        out.y = v[1];
        out.z = v[2];
        out.w = v[3];
    });
}

bool ScriptArgToColor(lua_State* L, int index, Color& out) {
    return ReadFields(L, index, kColorKeys, "a colour {r, g, b, a}",
                      [&](const float* v) { out = Color(v[0], v[1], v[2], v[3]); });
}

bool ScriptArgToPolar(lua_State* L, int index, Polar& out) {
    return ReadFields(L, index, kPolarKeys, "a polar {r, yaw, pitch}",
                      [&](const float* v) { out = Polar(v[0], v[1], v[2]); });
}

bool ScriptArgToRange(lua_State* L, int index, TRange<float>& out) {
    // The bounds are taken as they come: {min = 5, max = 1} stays in that order.
    return ReadFields(L, index, kRangeKeys, "a range {min, max}", [&](const float* v) {
        out.min = v[0];
        out.max = v[1];
    });
}

// Writes the id or the name, never both, and neither when the number overflows, so the caller must
// set both beforehand to tell the outcomes apart.
void ScriptArgToDlgObjIDOrName(lua_State* L, int index, uint64_t& id, Symbol& name) {
    String text;
    ScriptArgText(L, index, text);
    if (!text.StartsWith(kDlgObjIDPrefix)) {
        name = Symbol(text);
        return;
    }
    // Only the leading prefix goes: a second one is no digit, so "dlg_id: dlg_id: 5" reads as 0.
    const std::string_view digits = std::string_view(text).substr(std::string_view(kDlgObjIDPrefix).size());
    uint64_t value = 0;
    // Reading stops at the first character that is no digit: "12ab" after the prefix gives 12, and
    // no digits at all give 0.
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        // The limit is tested before multiplying, since unsigned arithmetic would wrap silently.
        // With 1844674407370955161 read so far, a further 5 just fits the 64-bit maximum and a 6
        // does not.
        const uint64_t digit = uint64_t(c - '0');
        // Past 64 bits the text names no object; like every node reference it is not reported.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return;
        value = value * 10 + digit;
    }
    id = value;
}

bool ScriptNumberToInt(float number, int32_t& out) {
    // True for NaN alone, which has no integer to become; out is then left untouched.
    if (number != number)
        return false;
    out = TruncateClampedToInt32(number);
    return true;
}

bool ScriptArgToInt(lua_State* L, int index, int32_t& out) {
    // Text that reads as a number, such as "12", is accepted. The value passes through a float, so
    // whole numbers above 2^24 may shift: 16777217 becomes 16777216.
    if (!lua_isnumber(L, index) || !ScriptNumberToInt(float(lua_tonumber(L, index)), out)) {
        ReportScriptArgument(L, index, "a number");
        return false;
    }
    return true;
}

int32_t ScriptArgToRoundedInt(lua_State* L, int index) {
    // Nothing is checked or reported here: an argument that is no number gives 0.
    return int32_t(lua_tointeger(L, index));
}

bool ScriptIsString(lua_State* L, int index) {
    return lua_isstring(L, index) != 0;
}

const char* ScriptToString(lua_State* L, int index) {
    // A number in the slot is itself turned into a string, which would upset a lua_next walk if
    // the slot held its key; ScriptArgText avoids this. Other types give null, and the pointer
    // holds only while the string stays reachable in Lua.
    return lua_tolstring(L, index, nullptr);
}

// Any type but string and number returns false without a report and leaves out unchanged.
bool ScriptArgText(lua_State* L, int index, String& out) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* const text = lua_tolstring(L, index, &length);
        // The length is passed along so that a text with zero bytes inside is not cut short.
        out.Assign(text, length);
        return true;
    }
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    // A copy is turned into text: the slot itself stays a number.
    lua_checkstack(L, 1);
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* const text = lua_tolstring(L, -1, &length);
    // The text belongs to the copy on the stack, so it is taken over before the pop.
    out.Assign(text, length);
    lua_pop(L, 1);
    return true;
}
