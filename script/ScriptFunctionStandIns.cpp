// Stand-ins for the two script functions the script host itself runs before their families arrive:
// "Print", which the built-in read-only guard calls, and "InputMapperDeactivateAll", which every
// shutdown runs. Their families' binding files replace them.
#include "script/ScriptFunctionList.h"
#include "script/ScriptHostState.h"

namespace {

// No input mapper exists below the script functions of the input family.
int luaInputMapperDeactivateAll(lua_State*) {
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Input, InputMapperDeactivateAll, &luaInputMapperDeactivateAll);
CV_SCRIPT_FUNCTION(Engine, Print, &ScriptPrint);
