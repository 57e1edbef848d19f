// The stand-in for the script function the script host itself runs before its family arrives:
// "InputMapperDeactivateAll", which every shutdown runs. Its family's binding file replaces it.
#include "script/ScriptFunctionList.h"

namespace {

// No input mapper exists below the script functions of the input family.
int luaInputMapperDeactivateAll(lua_State*) {
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Input, InputMapperDeactivateAll, &luaInputMapperDeactivateAll);
