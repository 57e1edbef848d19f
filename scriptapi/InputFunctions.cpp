// The input script functions: input-code names, key and controller queries, input mappers (activation,
// handler tables, their mappings) and queuing input events. A mapper argument is a mapper's name (its
// extension becomes "imap") or its resource object, loaded on first use; a mapper that cannot be had
// makes a function do nothing. Indices are 0-based positions among a mapper's mappings.
#include "app/input/Cursor.h"
#include "app/input/InputCodes.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/platform/Platform.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "platform/RawInput.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cstdint>

namespace {

// Scripts queue the input codes 1 to this one.
constexpr int32_t kLastScriptQueuedCode = 1026;
// The controller index of the events scripts queue.
constexpr int32_t kScriptEventController = 4;
// InputMapperAddEvent reads its optional values only when it is given 2 to this many arguments.
constexpr int kAddEventMaxArguments = 5;

// The mapper an argument names, held for the call; null when it cannot be had.
class MapperArg {
public:
    MapperArg(lua_State* L, int index) : mHandle(ScriptArgToHandle<InputMapper>(L, index)) {}
    InputMapper* Get() const { return mHandle.GetObject(); }

private:
    Handle<InputMapper> mHandle;
};

// The mapping index argument when it names a mapping of the mapper; -1 otherwise.
int ArgMappingIndex(lua_State* L, int index, const InputMapper& mapper) {
    const int32_t i = ScriptArgToWholeNumber(L, index);
    return i >= 0 && i < mapper.GetEventCount() ? i : -1;
}

int luaInputGetInputCodeName(lua_State* L) {
    const InputCode code = ScriptArgToWholeNumber(L, 1);
    return ScriptReturnString(L, InputMapper::GetInputCodeName(code));
}

int luaIsJoystickXbox(lua_State* L) {
    return ScriptReturnBool(L, PlatformInput::IsJoystickXbox());
}

// (virtual key): whether that key is held now.
int luaInputPCIsVKeyPressed(lua_State* L) {
    const InputCode code = VirtualKeyToInputCode(static_cast<uint32_t>(ScriptArgToWholeNumber(L, 1)));
    const Platform* const platform = GetPlatform();
    return ScriptReturnBool(L, code != kInputNone && platform && platform->IsKeyDown(code));
}

int luaInputPCMouseButtonsAreSwapped(lua_State* L) {
    return ScriptReturnBool(L, platform::AreMouseButtonsSwapped());
}

// The pads of other platforms: the arguments are read and nothing happens.
int luaInputIgnored(lua_State* L) {
    return ScriptReturnNothing(L);
}

int luaInputMapperIsActive(lua_State* L) {
    const MapperArg mapper(L, 1);
    return ScriptReturnBool(L, mapper.Get() && mapper.Get()->IsActive());
}

// (mapper [, active = true]): an activated mapper receives events from the next frame step on.
int luaInputMapperActivate(lua_State* L) {
    const MapperArg mapper(L, 1);
    const bool active = ScriptArgToOptionalBool(L, 2, true);
    lua_settop(L, 0);
    if (mapper.Get())
        mapper.Get()->SetActive(active);
    return 0;
}

int luaInputMapperDeactivate(lua_State* L) {
    const MapperArg mapper(L, 1);
    lua_settop(L, 0);
    if (mapper.Get())
        mapper.Get()->SetActive(false);
    return 0;
}

// Only the mappers that receive events: one activated this frame stays active.
int luaInputMapperDeactivateAll(lua_State* L) {
    lua_settop(L, 0);
    while (InputMapper* const mapper = InputMapper::GetActiveList().GetHead())
        mapper->SetActive(false);
    return 0;
}

int luaInputMapperGetActiveMapperNames(lua_State* L) {
    lua_settop(L, 0);
    lua_newtable(L);
    int n = 0;
    for (const InputMapper* mapper = InputMapper::GetActiveList().GetHead(); mapper;
         mapper = LinkedList<InputMapper>::GetNext(mapper)) {
        lua_pushlstring(L, mapper->mName.c_str(), mapper->mName.size());
        lua_rawseti(L, 1, ++n);
    }
    return 1;
}

// (mapper, handler table): the handler's methods are called in place of global functions; the first
// handler activates the mapper. The same table twice is two handlers.
int luaInputMapperAddHandler(lua_State* L) {
    const MapperArg mapper(L, 1);
    if (!mapper.Get() || !lua_istable(L, 2)) {
        lua_settop(L, 0);
        ScriptFunctionFailed(mapper.Get() ? "an input handler must be a table"
                                          : "there is no such input mapper");
        return 0;
    }
    lua_settop(L, 2);
    const int ref = luaL_ref(L, LUA_GLOBALSINDEX);
    lua_settop(L, 0);
    mapper.Get()->AddOwner(ref);
    return 0;
}

// (mapper, handler): the first reference to that very value goes (and is released); removing the last
// deactivates the mapper.
int luaInputMapperRemoveHandler(lua_State* L) {
    const MapperArg mapper(L, 1);
    // A missing handler is nil in its place: the handler pushed below must not stand in for it.
    lua_settop(L, 2);
    int found = 0;
    bool any = false;
    if (InputMapper* const m = mapper.Get()) {
        for (const int32_t ref : m->GetOwners()) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
            const bool same = lua_rawequal(L, -1, 2) != 0;
            lua_pop(L, 1);
            if (same) {
                found = ref;
                any = true;
                break;
            }
        }
    }
    lua_settop(L, 0);
    if (any) {
        mapper.Get()->RemoveOwner(found);
        luaL_unref(L, LUA_GLOBALSINDEX, found);
    }
    return 0;
}

// Mappings are removed one by one from the end, so that a dispatch walking them follows.
int luaInputMapperClear(lua_State* L) {
    const MapperArg mapper(L, 1);
    lua_settop(L, 0);
    if (InputMapper* const m = mapper.Get())
        while (m->GetEventCount() > 0)
            m->DeleteEvent(m->GetEventCount() - 1);
    return 0;
}

// (mapper [, code [, event [, function [, controller]]]]): the values are read only with 2 to 5
// arguments in all; a function that is not a string is the empty name.
int luaInputMapperAddEvent(lua_State* L) {
    const MapperArg mapper(L, 1);
    const int count = lua_gettop(L);
    const bool read = count >= 2 && count <= kAddEventMaxArguments;
    const InputCode code = read ? ScriptArgToWholeNumber(L, 2) : kInputNone;
    const int32_t event = read && count >= 3 ? ScriptArgToWholeNumber(L, 3) : eInputBegin;
    const String function = read && count >= 4 ? ScriptArgToStringOnly(L, 4) : String();
    const int32_t controller =
        read && count >= 5 ? ScriptArgToWholeNumber(L, 5) : InputMapper::kNoControllerOverride;
    lua_settop(L, 0);
    if (mapper.Get())
        mapper.Get()->AddEvent(code, event, function, controller);
    return 0;
}

// A negative index is ignored; one at or past the last position removes the last mapping.
int luaInputMapperDeleteEvent(lua_State* L) {
    const MapperArg mapper(L, 1);
    const int32_t index = ScriptArgToWholeNumber(L, 2);
    lua_settop(L, 0);
    if (mapper.Get() && index >= 0)
        mapper.Get()->DeleteEvent(index);
    return 0;
}

// The setters of one mapping (mapper, index, value): an index naming no mapping is ignored.
template <void (*Set)(InputMapper&, int, lua_State*)> int luaInputMapperSet(lua_State* L) {
    const MapperArg mapper(L, 1);
    const int index = mapper.Get() ? ArgMappingIndex(L, 2, *mapper.Get()) : -1;
    if (index >= 0)
        Set(*mapper.Get(), index, L);
    lua_settop(L, 0);
    return 0;
}
void SetInput(InputMapper& mapper, int index, lua_State* L) {
    mapper.SetInput(index, ScriptArgToWholeNumber(L, 3));
}
void SetEvent(InputMapper& mapper, int index, lua_State* L) {
    mapper.SetEvent(index, ScriptArgToWholeNumber(L, 3));
}
void SetCallback(InputMapper& mapper, int index, lua_State* L) {
    mapper.SetCallback(index, ScriptArgToText(L, 3));
}
void SetControllerOverride(InputMapper& mapper, int index, lua_State* L) {
    mapper.SetControllerOverride(index, ScriptArgToWholeNumber(L, 3));
}

// (code, event [, agent [, number]]): an event at the first cursor for controller 4, handed out at the
// next frame step; codes outside 1 to 1026 queue nothing. The fourth argument is read and ignored.
int luaInputMapperQueueEvent(lua_State* L) {
    const InputCode code = ScriptArgToWholeNumber(L, 1);
    const int32_t event = ScriptArgToWholeNumber(L, 2);
    Agent* const agent = lua_gettop(L) >= 3 ? ScriptArgToAgent(L, 3) : nullptr;
    lua_settop(L, 0);
    if (code < 1 || code > kLastScriptQueuedCode)
        return 0;
    float x = 0.0f;
    float y = 0.0f;
    const Cursor* const cursor = Cursor::GetFirst();
    if (cursor && cursor->IsEnabled())
        Cursor::GetNormalizedPosByIndex(0, x, y);
    InputMapper::QueueEvent(code, event, x, y, agent, kScriptEventController, nullptr);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Input, InputGetInputCodeName, &luaInputGetInputCodeName);
CV_SCRIPT_FUNCTION(Input, IsJoystickXbox, &luaIsJoystickXbox);
CV_SCRIPT_FUNCTION(Input, InputPCIsVKeyPressed, &luaInputPCIsVKeyPressed);
CV_SCRIPT_FUNCTION(Input, InputPCMouseButtonsAreSwapped, &luaInputPCMouseButtonsAreSwapped);
CV_SCRIPT_FUNCTION(Input, InputEnableNunchuk, &luaInputIgnored);
CV_SCRIPT_FUNCTION(Input, InputSetVibration, &luaInputIgnored);
CV_SCRIPT_FUNCTION(Input, InputMapperIsActive, &luaInputMapperIsActive);
CV_SCRIPT_FUNCTION(Input, InputMapperActivate, &luaInputMapperActivate);
CV_SCRIPT_FUNCTION(Input, InputMapperDeactivate, &luaInputMapperDeactivate);
CV_SCRIPT_FUNCTION(Input, InputMapperDeactivateAll, &luaInputMapperDeactivateAll);
CV_SCRIPT_FUNCTION(Input, InputMapperGetActiveMapperNames, &luaInputMapperGetActiveMapperNames);
CV_SCRIPT_FUNCTION(Input, InputMapperAddHandler, &luaInputMapperAddHandler);
CV_SCRIPT_FUNCTION(Input, InputMapperRemoveHandler, &luaInputMapperRemoveHandler);
CV_SCRIPT_FUNCTION(Input, InputMapperClear, &luaInputMapperClear);
CV_SCRIPT_FUNCTION(Input, InputMapperAddEvent, &luaInputMapperAddEvent);
CV_SCRIPT_FUNCTION(Input, InputMapperDeleteEvent, &luaInputMapperDeleteEvent);
CV_SCRIPT_FUNCTION(Input, InputMapperSetInput, &luaInputMapperSet<&SetInput>);
CV_SCRIPT_FUNCTION(Input, InputMapperSetEvent, &luaInputMapperSet<&SetEvent>);
CV_SCRIPT_FUNCTION(Input, InputMapperSetCallback, &luaInputMapperSet<&SetCallback>);
CV_SCRIPT_FUNCTION(Input, InputMapperSetControllerOverride, &luaInputMapperSet<&SetControllerOverride>);
CV_SCRIPT_FUNCTION(Input, InputMapperQueueEvent, &luaInputMapperQueueEvent);
