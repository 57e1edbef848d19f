// Every script function of threads, property sets, containers, symbols and paths is a global function of
// a new script state, under the name scripts call it by.
#include "tests/scriptapi/ScriptApiFixture.h"

#include <gmock/gmock.h>

namespace {

using EngineScriptFunctionNames = cvtest::ScriptApiTest;

} // namespace

// A name missing here is a script that stops with "attempt to call a nil value".
TEST_F(EngineScriptFunctionNames, AreGlobalFunctions) {
    const char* const names[] = {
        // Script threads.
        "ThreadStart",
        "GetCurrentThread",
        "GetNumExecutingThreads",
        "Sleep",
        "Yield",
        "ThreadSleep",
        "ThreadWake",
        "ThreadKill",
        "ThreadIsRunning",
        "ThreadIsSleeping",
        "ThreadAllowSleep",
        "ThreadSleepAll",
        "ThreadWakeAll",
        // Property sets and their key callbacks.
        "PropertyCreate",
        "PropertySet",
        "PropertyGet",
        "PropertyExists",
        "PropertyGetKeyType",
        "PropertyRemove",
        "PropertyClearKeys",
        "PropertyNumKeys",
        "PropertyGetKeys",
        "PropertyKeys",
        "PropertyIsLocal",
        "PropertyMakeLocal",
        "PropertyAddGlobal",
        "PropertyHasGlobal",
        "PropertyRemoveGlobal",
        "PropertyClearGlobals",
        "PropertyGetGlobals",
        "PropertyGetKeyPropertySet",
        "PropertyGetValuePropertySet",
        "PropertySetIsRuntime",
        "PropertyDontSaveInSaveGames",
        "PropertyImportKeyValues",
        "PropertyImportLocalKeyValues",
        "PropertyAddKeyCallback",
        "PropertyHasKeyCallback",
        "PropertyRemoveKeyCallback",
        "PropertyAddMultiKeyCallback",
        "PropertyRemoveMultiKeyCallback",
        "PropertyClearKeyCallbacks",
        "PropertySetModified",
        // Containers, symbols and paths.
        "ContainerGetNumElements",
        "ContainerGetElement",
        "ContainerGetElementName",
        "ContainerClear",
        "ContainerInsertElement",
        "ContainerRemoveElement",
        "ContainerSetElement",
        "SymbolCompare",
        "SymbolStringCompare",
        "StringPath",
        "StringFilename",
    };
    for (const char* name : names)
        EXPECT_EQ(Eval(std::string("return type(") + name + ")"), "function") << name;
}
