// Engine containers named by script arguments, and the store that converts a script value into one of
// their elements: shared by the container script functions and the container object's "insert".
#pragma once
#include "foundation/Ptr.h"
#include "script/ScriptObjectFwd.h"

struct lua_State;
class ContainerInterface;

// The argument position "none" of ScriptStoreContainerElement.
inline constexpr int kNoScriptArgument = 0;

// A container argument resolved for one call: a container object (while what holds the container still
// holds it) or the script object of a resource whose type is the container interface itself (loaded on
// demand). Any other resource object is reported on "ScriptError"; anything else that is no script
// object is reported by the object conversion; nil quietly gives no container.
class ScriptContainerArg {
public:
    ScriptContainerArg(lua_State* L, int index);
    ContainerInterface* Get() const { return mpContainer; }
    // The object the container's nested containers are tied to (null for a resource's container).
    const ScriptObject* GetOuter() const { return mpOuter.get(); }

private:
    Ptr<ScriptObject> mpObject;
    Ptr<ScriptObject> mpOuter;
    ContainerInterface* mpContainer = nullptr;
};

// Converts the value at `valueIndex` by the element type of the container at `containerIndex` and
// stores it: with no index position (kNoScriptArgument) it is appended (a map stores it under the key
// text at `keyIndex`); with one, it replaces the element at that index (truncated toward zero), and an
// index outside the elements is reported and stores nothing. nil or a missing value stores the element
// type's default. A value of another type than the element type is reported and stores nothing, but
// for a resource object stored into a handle of its own type or into a property set.
void ScriptStoreContainerElement(lua_State* L, int containerIndex, int indexIndex, int valueIndex,
                                 int keyIndex);
