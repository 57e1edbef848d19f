// Installation of the script functions' engine answers into the script host's seams.
#include "scriptapi/InstallScriptApiSeams.h"

#include "app/GameEngine.h"
#include "scene/Agent.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptObjectSeams.h"
#include "scriptapi/ScriptContainerStore.h"

void InstallScriptApiSeams() {
    // A script that writes a key a set lacks is reported, except while the engine runs a command line.
    gScriptHostSeams.EngineHasCommandLine = &GameEngine::HasCommandLine;
    // The container object's "insert" converts and stores its value as the container functions do.
    gScriptHostSeams.StoreContainerElement = &ScriptStoreContainerElement;
    // An agent's table carries its property set, which scripts hand to the property functions.
    gScriptObjectSeams.AgentGetAgentProps = [](void* agent) {
        return static_cast<Agent*>(agent)->GetAgentProps();
    };
}
