// The engine's start-up commands.
#include "app/StartupCommandTypes.h"

#include "app/GameEngine.h"
#include "app/seams/LowerSeams.h"
#include "foundation/Console.h"

namespace {

const char* const kLanguageSetDatabase = "LanguageSetDatabase";

// Argument 0, or a report naming the command that needs it.
const String* FirstArgument(const DCArray<String>& arguments, const char* command) {
    if (arguments.GetSize() > 0)
        return &arguments[0];
    ConsoleLine(eConsoleError, kCommandLineChannel) << "The command " << command << " needs an argument";
    return nullptr;
}

} // namespace

bool Cmd_GameEngineRun::Execute(const DCArray<String>&) {
    GameEngine::RunWithCommandLine(nullptr);
    return true;
}

bool Cmd_LoadScript::Execute(const DCArray<String>& arguments) {
    const String* const script = FirstArgument(arguments, "LoadScript");
    if (!script)
        return false;
    gScriptSeams.SetBootScript(*script, false);
    GameEngine::RunWithCommandLine(nullptr);
    return true;
}

bool Cmd_SetLanguageDatabase::Execute(const DCArray<String>& arguments) {
    const String* const name = FirstArgument(arguments, "SetLanguageDatabase");
    if (!name)
        return false;
    // The name reaches the script function as a string value: pasted into script text, quotes and
    // brackets in it would run as code.
    gScriptSeams.CallGlobalWithString(String(kLanguageSetDatabase), *name);
    return true;
}
