// Installation of the script functions' engine answers into the script host's seams.
#include "scriptapi/InstallScriptApiSeams.h"

#include "app/GameEngine.h"
#include "script/ScriptHostSeams.h"
#include "scriptapi/ScriptContainerStore.h"

void InstallScriptApiSeams() {
    // A script that writes a key a set lacks is reported, except while the engine runs a command line.
    gScriptHostSeams.EngineHasCommandLine = &GameEngine::HasCommandLine;
    // The container object's "insert" converts and stores its value as the container functions do.
    gScriptHostSeams.StoreContainerElement = &ScriptStoreContainerElement;
}
