// What the script functions of the engine's services share: the property-set argument loaded for the
// call, and symbols, property sets and resources pushed as script objects.
#pragma once
#include <cstdint>

#include "foundation/Ptr.h"
#include "object/Handle.h"
#include "script/ScriptObjectFwd.h"

struct lua_State;
class CallbackList;
class LanguageResource;
class PropertySet;
class String;
class Symbol;
struct Quaternion;
struct Vector2;
struct Vector3;

// A property-set argument (a resource name or a set's resource object), its set loaded on demand and
// kept locked for the call. Get() is null for "no set": an empty handle or a set that cannot be had.
class ScriptPropertySetArg {
public:
    ScriptPropertySetArg(lua_State* L, int index);
    PropertySet* Get() const { return mpSet; }
    const Handle<PropertySet>& GetHandle() const { return mHandle; }

private:
    HandleLock<PropertySet> mHandle;
    PropertySet* mpSet = nullptr;
};

// Every script function of the engine's services makes room for this many results before it reads
// anything.
inline constexpr int kScriptResultSlots = 2;

// Pushes the symbol as a symbol script object; answers its index.
int ScriptPushSymbol(lua_State* L, const Symbol& symbol);
// Pushes the script object of the set's cache entry; nil when the handle is empty or its set cannot be
// loaded. Answers its index.
int ScriptPushPropertySetHandle(lua_State* L, const Handle<PropertySet>& handle);

// What a script reads as "a set is marked for saving": kept in save games unless it never is.
void ScriptMarkSetForSaving(PropertySet* set);

// The text of a string or number argument; the empty text for anything else.
String ScriptArgToText(lua_State* L, int index);

// The text of a string argument only; nil, numbers and every other value give the empty text.
String ScriptArgToStringOnly(lua_State* L, int index);

// A number argument used as an integer: its whole part (toward zero), 0 when it is missing, no number or
// NaN, beyond the 32-bit range its nearest end.
int32_t ScriptArgToWholeNumber(lua_State* L, int index);

// The boolean reading of an argument: true for every value but nil and false (and a missing one).
bool ScriptArgToBool(lua_State* L, int index);
// The boolean reading of an optional argument: `absent` when the script passed nothing there, else
// true for every value but nil and false.
bool ScriptArgToOptionalBool(lua_State* L, int index, bool absent);

// The endings of a script function: the stack emptied, then nil, a boolean or nothing pushed; each answers
// the number of results.
int ScriptReturnNil(lua_State* L);
int ScriptReturnBool(lua_State* L, bool value);
int ScriptReturnNothing(lua_State* L);
// A script function that answers its own arguments, unchanged.
int ScriptReturnArguments(lua_State* L);
// The same endings as script functions of a fixed answer.
int ScriptReturnTrue(lua_State* L);
int ScriptReturnFalse(lua_State* L);
int ScriptReturnString(lua_State* L, const String& text);
// The script object that stands for a line of a legacy language database (the line is no cache entry);
// null for null. The object empties when the line goes (its database unloads).
Ptr<ScriptObject> ScriptObjectFromLanguageResource(LanguageResource* line);
// Pushes the script object of the handle's cache entry, nil for an empty handle; answers its index.
int ScriptPushHandleObject(lua_State* L, const HandleBase& handle);
// The callback setters that replace: the list is emptied and the script function named by argument 1
// (as it is when the list runs; a missing argument binds nothing) becomes its only entry. The stack is
// emptied; answers 0.
int ScriptReplaceCallbacks(lua_State* L, CallbackList& list);
// Whether a name a script gives becomes a file or folder name as it is: one plain name, without a
// separator and without "..". Any other name is refused with a console line ("ScriptError") naming the
// function.
bool ScriptNameIsPlain(const String& name, const char* function);
// A script function's failure, marked on "ScriptError" at level 0 whether or not a script thread runs;
// the function goes on to answer its failure result.
void ScriptFunctionFailed(const char* what);
// Whether a waiting function can suspend the running thread: only from the thread's own coroutine, and
// not inside a call that C code made there (a protected call, a comparator of table.sort, a metamethod),
// where the yield would fail. Asked before anything changes, so that a wait that cannot happen leaves the
// thread as it was instead of marked asleep while it runs on.
bool ScriptCanSuspend(lua_State* L);

// A number argument in single precision: 0 when it is missing or no number.
float ScriptArgToFloat(lua_State* L, int index);
// Pushes the number as the stack's only value; answers 1.
int ScriptReturnNumber(lua_State* L, float value);
// A vector argument: (0, 0, 0) when it is not one (the conversion reports it).
Vector3 ScriptArgToVector3OrZero(lua_State* L, int index);
// Pushes the vector as the stack's only value; answers 1.
int ScriptReturnVector3(lua_State* L, const Vector3& value);
// An optional vector argument: `absent` when it is missing or nil, and also when it is no vector (the
// conversion reports it).
Vector3 ScriptArgToOptionalVector3(lua_State* L, int index, const Vector3& absent);
// Pushes the rotation as the stack's only value; answers 1.
int ScriptReturnQuaternion(lua_State* L, const Quaternion& value);
// A 2D position argument: (0, 0) when it is not a table (the conversion reports it).
Vector2 ScriptArgToVector2OrZero(lua_State* L, int index);
// A fraction of the screen held within [0, 1]; NaN gives 0.
float ScriptClampFraction(float value);
