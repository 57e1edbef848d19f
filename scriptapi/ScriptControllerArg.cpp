// The playback-controller argument and result of script functions.
#include "scriptapi/ScriptControllerArg.h"

#include "anim/PlaybackController.h"
#include "object/Handle.h"
#include "object/MetaClassDescription.h"
#include "object/HandleObjectInfo.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <string>

// Turns script arguments into playback controllers, hands controllers back to scripts and puts a
// script thread to sleep on one. A controller argument is tried first as the controller's own
// script object, then as a resource entry. The result is a counted pointer, so the controller
// stays alive while the caller holds it, even once the stack is emptied. The wait settles every
// reason to refuse before it marks the thread.
Ptr<PlaybackController> ScriptArgToController(lua_State* L, int index) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    if (!object)
        return nullptr;
    MetaClassDescription* const controllerType = GetMetaClassDescription<PlaybackController>();
    if (object->GetObjectDescription() == controllerType)
        return static_cast<PlaybackController*>(object->GetObject());
    HandleObjectInfo* const entry = ScriptObjectEntry(object.get());
    if (!entry)
        return nullptr;
    if (!entry->mpObjDescription ||
        entry->mpObjDescription->GetTypeSymbol() != controllerType->GetTypeSymbol()) {
        ScriptReportError("the argument is a resource, not a controller");
        return nullptr;
    }
    // The returned pointer takes its count before this local handle is destroyed.
    const HandleBase handle(entry);
    return static_cast<PlaybackController*>(handle.GetObject());
}

int ScriptPushController(lua_State* L, PlaybackController* controller) {
    Ptr<ScriptObject> used;
    if (!controller) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    return ScriptManager::PushValue(used, L, controller, GetMetaClassDescription<PlaybackController>());
}

// Strings that hold a number pass the test too: "7.9" gives 7 and -2.5 gives -2. NaN passes it as
// well, but then fails the conversion and gives `absent`.
int32_t ScriptArgToPriority(lua_State* L, int index, int32_t absent) {
    if (!lua_isnumber(L, index))
        return absent;
    int32_t priority = absent;
    return ScriptNumberToInt(float(lua_tonumber(L, index)), priority) ? priority : absent;
}

int ScriptWaitForController(lua_State* L, PlaybackController* controller, const char* function) {
    ScriptObject* const thread = ScriptManager::GetCurrentThread();
    if (!controller)
        return 0;
    if (!thread || !ScriptCanSuspend(L)) {
        ScriptFunctionFailed((std::string(function) + ": only a script thread can wait, and not inside a "
                                                      "protected call; it runs on")
                                 .c_str());
        return 0;
    }
    // The thread is marked first, since the yield has to be the function's last act.
    ScriptWaitOnController(thread, controller);
    return ScriptYield(L);
}
