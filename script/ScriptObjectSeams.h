// What script objects and script threads use of the subsystems above the script host: the agent's
// property set, a playback controller's count and end callbacks, and the end callbacks of running
// dialogs of both dialog systems. Function pointers each owner fills when it starts; the defaults
// answer as if the owner held nothing.
#pragma once
#include "object/Handle.h"

class CallbackList;
class PlaybackController;
class PropertySet;

struct ScriptObjectSeams {
    // scene/: Agent::GetAgentProps: the handle of the agent's property set (empty when it has none).
    // An agent's script table carries that set's script table under "mProps".
    Handle<PropertySet> (*AgentGetAgentProps)(void* agent) = [](void*) { return Handle<PropertySet>(); };

    // anim/: a thread waiting on a controller holds one count on it while it waits.
    void (*PlaybackControllerModifyRefCount)(PlaybackController* controller,
                                             int delta) = [](PlaybackController*, int) {};
    // anim/: the controller's end-callback list; its callbacks are called with the controller
    // (a PlaybackController* value) when it ends. Null: the controller has none.
    CallbackList* (*PlaybackControllerGetEndCallbacks)(PlaybackController* controller) =
        [](PlaybackController*) -> CallbackList* { return nullptr; };

    // dialog/: DialogManager::GetDialogInstance (id): the end-callback list of the running legacy
    // dialog instance of that id (callbacks taking an int), or null when there is no such instance.
    CallbackList* (*DialogInstanceGetEndCallbacks)(int32_t id) = [](int32_t) -> CallbackList* {
        return nullptr;
    };
    // dialog/: DlgManager::GetInstance's executor, DlgExecutor::FindInstance (id): the end-callback
    // list of that Dlg instance (callbacks taking an int), or null when there is no such instance.
    CallbackList* (*DlgInstanceGetEndCallbacks)(int32_t id) = [](int32_t) -> CallbackList* {
        return nullptr;
    };
};

extern ScriptObjectSeams gScriptObjectSeams;
