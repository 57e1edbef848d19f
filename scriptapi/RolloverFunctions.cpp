// The rollover script functions: the cursor's rolled-on and rolled-off function names, forgetting what
// the cursor is over, the rollover text, and switching the rollover colours and mesh on and off by
// copying key values of the agent's property sets.
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "scene/Agent.h"
#include "scene/nav/Rollover.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

constexpr const char* kKeyTextColor = "Text Color";
constexpr const char* kKeyTextBackgroundColor = "Text Background Color";
constexpr const char* kKeyD3DMesh = "D3D Mesh";

// The cursor the optional index argument names (cursor 0 below two arguments; an integer, rounded to the
// nearest); reported when none.
Cursor* CursorArg(lua_State* L) {
    const int32_t index = lua_gettop(L) >= 2 ? ScriptArgToRoundedInt(L, 2) : 0;
    Cursor* const cursor = Cursor::Get(index);
    if (!cursor)
        ScriptFunctionFailed("there is no cursor of that index");
    return cursor;
}

String NameArg(lua_State* L) {
    String name;
    if (lua_type(L, 1) == LUA_TSTRING)
        ScriptArgText(L, 1, name);
    return name;
}

int luaRolloverSetRolledOnCallback(lua_State* L) {
    const String name = NameArg(L);
    if (Cursor* const cursor = CursorArg(L))
        cursor->SetRolledOnCallback(name);
    return ScriptReturnNothing(L);
}

int luaRolloverSetRolledOffCallback(lua_State* L) {
    const String name = NameArg(L);
    if (Cursor* const cursor = CursorArg(L))
        cursor->SetRolledOffCallback(name);
    return ScriptReturnNothing(L);
}

int luaRolloverResetStatus(lua_State* L) {
    InputMapper::ForgetRolloverAgent();
    Cursor::ResetAllRollovers();
    return ScriptReturnNothing(L);
}

int luaRolloverGetText(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    String text;
    if (!props || !props->GetKeyValue(Symbol(Rollover::kKeyText), text))
        return ScriptReturnNil(L);
    return ScriptReturnString(L, text);
}

// On: the agent's own rollover value goes into the target key; off: the scene's value of the target key
// does. A source that is missing or of another type writes nothing.
template <class T> int EnableRolloverValue(lua_State* L, const char* rolloverKey, const char* targetKey) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const bool on = ScriptArgToOptionalBool(L, 2, false);
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return ScriptReturnNothing(L);
    PropertySet* source = props;
    Symbol sourceKey(rolloverKey);
    Handle<PropertySet> sceneProps;
    if (!on) {
        sceneProps = agent->GetSceneProps();
        source = sceneProps.GetObject();
        sourceKey = Symbol(targetKey);
    }
    T value{};
    if (source && source->GetKeyValue(sourceKey, value))
        props->SetKeyValue(Symbol(targetKey), value);
    return ScriptReturnNothing(L);
}

int luaRolloverEnableTextColor(lua_State* L) {
    return EnableRolloverValue<Color>(L, Rollover::kKeyTextColor, kKeyTextColor);
}

int luaRolloverEnableTextBackgroundColor(lua_State* L) {
    return EnableRolloverValue<Color>(L, Rollover::kKeyTextBackgroundColor, kKeyTextBackgroundColor);
}

int luaRolloverEnableRolloverMesh(lua_State* L) {
    return EnableRolloverValue<Handle<D3DMesh>>(L, Rollover::kKeyMesh, kKeyD3DMesh);
}

} // namespace

CV_SCRIPT_FUNCTION(Rollovers, RolloverSetRolledOnCallback, &luaRolloverSetRolledOnCallback);
CV_SCRIPT_FUNCTION(Rollovers, RolloverSetRolledOffCallback, &luaRolloverSetRolledOffCallback);
CV_SCRIPT_FUNCTION(Rollovers, RolloverResetStatus, &luaRolloverResetStatus);
CV_SCRIPT_FUNCTION(Rollovers, RolloverGetText, &luaRolloverGetText);
CV_SCRIPT_FUNCTION(Rollovers, RolloverEnableTextColor, &luaRolloverEnableTextColor);
CV_SCRIPT_FUNCTION(Rollovers, RolloverEnableTextBackgroundColor, &luaRolloverEnableTextBackgroundColor);
CV_SCRIPT_FUNCTION(Rollovers, RolloverEnableRolloverMesh, &luaRolloverEnableRolloverMesh);
