// What the conversion files share: the math tables' field keys (in the order they are written), and the
// report of an argument that does not convert. Not for code outside script/: script functions use
// ScriptValues.h.
#pragma once
#include "script/ScriptManager.h"
#include "script/ScriptPublished.h"

struct lua_State;
class HandleBase;
class HandleObjectInfo;
class MetaClassDescription;
class PropertySet;
class ScriptObject;
class Symbol;

// The types the conversions compare with most, looked up once: a description never moves. An object of
// any other type goes past all of them on every push.
struct ScriptValueTypes {
    MetaClassDescription* mpInt32;
    MetaClassDescription* mpFloat;
    MetaClassDescription* mpBool;
    MetaClassDescription* mpString;
    MetaClassDescription* mpVector3;
    MetaClassDescription* mpVector2;
    MetaClassDescription* mpColor;
    MetaClassDescription* mpPolar;
    MetaClassDescription* mpRange;
    MetaClassDescription* mpSymbol;
    MetaClassDescription* mpPropertySet;
    MetaClassDescription* mpHandleObjectInfo;
};
namespace script_value_detail {
const ScriptValueTypes& MakeScriptValueTypes();
inline ScriptPublished<const ScriptValueTypes> gTypes;
} // namespace script_value_detail

// Inline: every push and key write compares with them.
inline const ScriptValueTypes& GetScriptValueTypes() {
    return script_value_detail::gTypes.GetOrMake(script_value_detail::MakeScriptValueTypes);
}

// ScriptArgToSymbol of the string at `index`, whose text, length and tag (lua_rawtotaggedstring) the
// caller read already.
Symbol ScriptStringToSymbol(lua_State* L, int index, const char* chars, size_t length, int tag);

// ScriptArgToObject's object and reports, uncounted: for a caller that runs nothing (no script, no
// load, no collection) while it uses the object, or counts it before it does.
ScriptObject* ScriptArgToObjectUncounted(lua_State* L, int index, bool quiet = false);

// Pushes an interned key on L; without a script state (a bare state of a tool or test) the key's text.
void PushFieldKey(lua_State* L, ScriptKey key);

// A new table holding the values under the keys, pushed on L; answers its index.
int PushFieldTable(lua_State* L, const ScriptKey* keys, const float* values, int count);
// Reads the keys of the table at `index` (a missing or non-numeric field gives 0). False, with a report
// naming `what`, when the value is no table; `values` is then untouched.
bool ReadFieldTable(lua_State* L, int index, const ScriptKey* keys, float* values, int count,
                    const char* what);

// Reports on "ScriptError" (level 0) that the argument at `index` is not what was expected, naming
// what it is.
void ReportScriptArgument(lua_State* L, int index, const char* expected);

// The field lists.
inline constexpr ScriptKey kVector2Keys[] = {eScriptKey_X, eScriptKey_Y};
inline constexpr ScriptKey kVector3Keys[] = {eScriptKey_X, eScriptKey_Y, eScriptKey_Z};
inline constexpr ScriptKey kQuaternionKeys[] = {eScriptKey_X, eScriptKey_Y, eScriptKey_Z, eScriptKey_W};
inline constexpr ScriptKey kColorKeys[] = {eScriptKey_R, eScriptKey_G, eScriptKey_B, eScriptKey_A};
// mR, mTheta, mPhi.
inline constexpr ScriptKey kPolarKeys[] = {eScriptKey_R, eScriptKey_Yaw, eScriptKey_Pitch};
inline constexpr ScriptKey kRangeKeys[] = {eScriptKey_Min, eScriptKey_Max};

// The cache entry a script object stands for (its engine object is a HandleObjectInfo), or null.
HandleObjectInfo* ScriptObjectEntry(const ScriptObject* object);
// The handle resolvers' core: a name gets `extension` and names an entry of `type`; a script object
// must stand for an entry of `type` (a null type refuses every object).
bool ScriptResolveHandle(HandleBase& out, lua_State* L, int index, MetaClassDescription* type,
                         const char* extension);
// The argument as a resource for a property key of this handle type: the typed handles of property
// sets, meshes, textures, skeletons, legacy dialogs, fonts, animations, chores and walk boxes take
// resources from scripts (`taken` true then; the answer tells whether the argument named one); any
// other type takes none.
bool ScriptArgToPropertyHandle(HandleBase& out, lua_State* L, int index,
                               const MetaClassDescription* handleType, bool& taken);

// A container object pushed as a property's value is tied to the set that holds the key: changes made
// through it reach that set, and once the key holds another value the object stands for nothing.
void BindContainerToProperty(ScriptObject* container, PropertySet* owner, const Symbol& key);
// Whether the container an element object was pushed from (through its container object) still holds
// the object's element where the object points; false for an object that is no such element.
bool ScriptElementObjectHeld(const ScriptObject* object);
// Script-host shutdown: every tie goes (with the handles it keeps).
void ForgetContainerBindings();
