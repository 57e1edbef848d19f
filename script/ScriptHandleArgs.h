// Script arguments that name resources: a resource name (a string, or a number read as its text) or the
// script object of a resource got earlier, turned into a handle; and the script objects of agents and
// containers.
//
// A script object stands for a resource only when its engine object is a cache entry (HandleObjectInfo)
// of the resource type asked for. Anything else (an agent, a symbol, a thread, an entry of another
// type, a table a script made) gives an empty handle and a console line (level 0, "ScriptError"); nil
// gives an empty handle quietly, for optional arguments.
#pragma once
#include "foundation/Ptr.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h" // Ptr<HandleObjectInfo> counts through its hook
#include "script/ScriptObjectFwd.h"

struct lua_State;
class Agent;
class ContainerInterface;
class MetaClassDescription;
class Scene;

// The argument at `index` of L as a handle of `resourceType`, whose description names the extension:
// a name gets that extension in place of its own ("hero" and "hero.anm" both name "hero.chore" for a
// chore; a type without one takes the name as it is), and its cache entry is found or made, so a resource
// that does not exist still gives a handle (its object fails to load later); a name whose entry is of
// another type gives an empty handle. Names are never reported. True when `out` holds an entry.
bool ScriptArgToHandle(HandleBase& out, lua_State* L, int index, MetaClassDescription* resourceType);
// The same with the extension the caller forces in place of the type's: a name gets `extension`, or, for
// null, is taken as it is (sound files keep the extension they are named with).
bool ScriptArgToHandleWithExtension(HandleBase& out, lua_State* L, int index,
                                    MetaClassDescription* resourceType, const char* extension);
// The same for the resource type registered for an extension ("chore"), for code that cannot name the
// type itself.
bool ScriptArgToHandleByExtension(HandleBase& out, lua_State* L, int index, const char* extension);
// The typed form script functions use: ScriptArgToHandle<Chore>(L, 1).
template <class T> Handle<T> ScriptArgToHandle(lua_State* L, int index) {
    Handle<T> handle;
    ScriptArgToHandle(handle, L, index, GetMetaClassDescription<T>());
    return handle;
}

// Untyped: a name's extension selects the type (a name of no known type gives the cache's null
// record); a script object of any cache entry gives that entry; anything else null (reported).
Ptr<HandleObjectInfo> ScriptArgToHandleInfo(lua_State* L, int index);
// The handle of ScriptArgToHandleInfo's entry.
HandleBase ScriptArgToHandleBase(lua_State* L, int index);

// A scene name or a scene's script object (the scene loaded on demand), or an agent's script object
// (the agent's scene); null for nil, for anything else and when the scene cannot be had.
Scene* ScriptArgToScene(lua_State* L, int index);

// The script objects of an agent (typed by the description named "Agent") and of a container.
Ptr<ScriptObject> ScriptObjectFromAgent(Agent* agent);
// The script object of a handle's cache entry (scripts see resources this way); null for an empty handle.
Ptr<ScriptObject> ScriptObjectFromHandle(const HandleBase& handle);
Ptr<ScriptObject> ScriptObjectFromContainer(ContainerInterface* container);
// The container a container object stands for now: null for any other object, and once what held
// the container (a property key, an outer container) no longer holds it.
ContainerInterface* ScriptObjectToContainer(const ScriptObject* object);
// Pushes an element of the container that `outer` stands for by the container's element type (null
// element: nil); an element that is itself a container, or whose object points at the element in the
// container's storage, is tied to `outer` (null `outer`: untied).
// Answers its index.
int ScriptPushContainerElement(lua_State* L, const ScriptObject* outer, ContainerInterface* container,
                               void* element);
