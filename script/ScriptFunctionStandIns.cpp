// The stand-in for the script function the script host itself runs before its family arrives:
// "InputMapperDeactivateAll", which every shutdown runs. It is listed with the first family that
// registers, so that the input family's own function, registered later, always replaces it whatever
// order the static lists were built in.
#include "script/ScriptFunctionList.h"

namespace {

// No input mapper exists below the script functions of the input family.
int luaInputMapperDeactivateAll(lua_State*) {
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(ActorAgentMapping, InputMapperDeactivateAll, &luaInputMapperDeactivateAll);
