// Value conversion between scripts and the engine, for the script functions: math values as tables with
// named fields, symbols, dialog ids, script objects and numbers on their way to integers. Engine values
// of any described type are pushed by ScriptManager::PushValue; resources are named through
// ScriptHandleArgs.h.
//
// Every function works on L, the state a script function was called with (the main state or one of its
// coroutines), and reads the value at `index` of L without changing it. Conversions never raise script
// errors: a value that does not convert is reported on the console (level 0, channel "ScriptError") and
// the output is left as it was, so the script function decides what to answer. The readers answer
// whether they converted.
//
// A script function written against it and ScriptHandleArgs.h, one that takes a chore (its name or its
// object) and a position and answers the position, or nil:
//
//   int luaExample(lua_State* L) {
//       const Handle<Chore> chore = ScriptArgToHandle<Chore>(L, 1); // a name or a chore's object
//       Vector3 position;
//       const bool ok = !chore.IsEmpty() && ScriptArgToVector3(L, 2, position);
//       lua_settop(L, 0);
//       if (!ok) {
//           lua_pushnil(L); // what did not convert was reported on "ScriptError"
//           return 1;
//       }
//       ... use chore.GetObject() and position ...
//       ScriptPushVector3(L, position);
//       return 1;
//   }
#pragma once
#include <cstdint>

#include "foundation/Ptr.h"
#include "script/ScriptObjectFwd.h"

struct lua_State;
class String;
class Symbol;
struct Vector2;
struct Vector3;
struct Quaternion;
struct Color;
struct Polar;
template <class T> struct TRange;

// The text a Dlg object id travels as: this prefix and the id in unsigned decimal.
inline constexpr const char* kDlgObjIDPrefix = "dlg_id: ";

// ---- pushing: each pushes one value on L and answers its stack index ----
// New tables with the fields x, y (z, w); r, g, b, a; r, yaw, pitch (mR, mTheta, mPhi); min, max.
int ScriptPushVector2(lua_State* L, const Vector2& value);
int ScriptPushVector3(lua_State* L, const Vector3& value);
int ScriptPushQuaternion(lua_State* L, const Quaternion& value);
int ScriptPushColor(lua_State* L, const Color& value);
int ScriptPushPolar(lua_State* L, const Polar& value);
int ScriptPushRange(lua_State* L, const TRange<float>& value);
// The id's text: kDlgObjIDPrefix and the decimal value.
int ScriptPushDlgObjID(lua_State* L, uint64_t id);

// ---- reading ----
// The script object a table carries (counted). nil gives null quietly; a plain table gives null and is
// reported unless quiet; any other value is reported.
Ptr<ScriptObject> ScriptArgToObject(lua_State* L, int index, bool quiet = false);
// Whether the value is a table carrying a script object the engine made.
bool ScriptIsScriptObject(lua_State* L, int index);

// Tables with the fields above; a missing or non-numeric field reads as 0. Vector3 and Quaternion also
// take a string or a number, read through the type's text form ("1,2,3"; the number 5 reads as "5").
bool ScriptArgToVector2(lua_State* L, int index, Vector2& out);
bool ScriptArgToVector3(lua_State* L, int index, Vector3& out);
bool ScriptArgToQuaternion(lua_State* L, int index, Quaternion& out);
bool ScriptArgToColor(lua_State* L, int index, Color& out);
bool ScriptArgToPolar(lua_State* L, int index, Polar& out);
bool ScriptArgToRange(lua_State* L, int index, TRange<float>& out);

// A string or number gives the Symbol of its text (case does not matter), a Symbol script object its
// value; anything else is reported and gives the empty Symbol.
Symbol ScriptArgToSymbol(lua_State* L, int index);
// The text of a string or number (empty for anything else): beginning with kDlgObjIDPrefix it is a Dlg
// object id (the leading digits after the prefix; none gives 0) and sets `id`; a number past 64 bits
// sets nothing. Nothing is reported. Any other text sets `name` to its Symbol. The other output is left
// as it was.
void ScriptArgToDlgObjIDOrName(lua_State* L, int index, uint64_t& id, Symbol& name);

// Numbers on their way to integers: truncated toward zero; NaN is refused (reported by the readers,
// the output left as it was), and a value beyond the 32-bit range is clamped to its nearest end.
bool ScriptNumberToInt(float number, int32_t& out);
// A number, or a string holding one.
bool ScriptArgToInt(lua_State* L, int index, int32_t& out);
// The other rule, for values stored as integers: the integer the script language makes of the value,
// rounded to the nearest, ties to even (2.5 gives 2, 3.5 gives 4); NaN and values outside the 32-bit
// range give -2^31; a value that is no number (nor a string holding one) gives 0. Never reported.
int32_t ScriptArgToRoundedInt(lua_State* L, int index);

// lua_isstring as a bool: a string or a number.
bool ScriptIsString(lua_State* L, int index);
// lua_tolstring without the length; null for anything but a string or number. Careful: a number's
// slot is turned into its text (ScriptArgText leaves the slot alone).
const char* ScriptToString(lua_State* L, int index);
// The text of a string or number, leaving the slot as it is; false (out unchanged) for other values.
bool ScriptArgText(lua_State* L, int index, String& out);
