// Script function registration: the lists of the families and the linking of their entries.
#include "script/ScriptFunctionList.h"

namespace {
// Constant-initialised, so entries constructed by any other file's static initialisers find them ready.
constinit ScriptFunctionList gLists[kScriptFunctionFamilyCount]{};
} // namespace

ScriptFunctionEntry::ScriptFunctionEntry(ScriptFunctionList& list, lua_CFunction function, const char* name)
    : mpName(name), mpFunction(function), mpNext(list.mpFirst) {
    list.mpFirst = this;
}

ScriptFunctionList& GetScriptFunctionList(ScriptFunctionFamily family) {
    return gLists[static_cast<int>(family)];
}
