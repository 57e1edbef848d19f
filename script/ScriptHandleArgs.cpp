// Script arguments that name resources, turned into handles of the type asked for; the script objects
// of agents and containers.
#include "script/ScriptHandleArgs.h"

#include "foundation/Console.h"
#include "foundation/ContainerInterface.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptHostState.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

namespace {

const char* const kSceneExtension = "scene";

// Property keys of these handle types take resources from scripts: the resource type (its getter when
// this layer knows it, else by name: two types may share an extension) and the extension names are given.
struct PropertyHandleKind {
    const char* mpHandleTypeName;
    const char* mpResourceTypeName;
    const char* mpExtension;
    MetaClassDescription* (*mpGetResourceType)() = nullptr;
};
const PropertyHandleKind kPropertyHandleKinds[] = {
    {"Handle<PropertySet>", "PropertySet", "prop", &GetMetaClassDescription<PropertySet>},
    {"Handle<D3DMesh>", "D3DMesh", "d3dmesh"},
    {"Handle<C3Texture>", "C3Texture", "d3dtx"},
    {"Handle<Skeleton>", "Skeleton", "skl"},
    {"Handle<DialogResource>", "DialogResource", "dlg"},
    {"Handle<Font>", "Font", "font"},
    {"Handle<Animation>", "Animation", "anm"},
    {"Handle<Chore>", "Chore", "chore"},
    {"Handle<WalkBoxes>", "WalkBoxes", "wbox"},
};

// Types compare by name: one name is one type.
bool IsOfType(const HandleObjectInfo* entry, const MetaClassDescription* type) {
    return entry && type && entry->mpObjDescription &&
           entry->mpObjDescription->GetTypeSymbol() == type->GetTypeSymbol();
}

const char* TypeText(const MetaClassDescription* type, const char* extension) {
    return type ? type->mpTypeInfoName : extension;
}

} // namespace

bool ScriptResolveHandle(HandleBase& out, lua_State* L, int index, MetaClassDescription* type,
                         const char* extension) {
    out.Clear();
    if (ScriptIsString(L, index)) {
        String name;
        ScriptArgText(L, index, name);
        // The empty name names nothing, quietly: completed with the extension it would become an entry
        // named only ".ext", which the cache would then look for as a file.
        if (name.empty())
            return false;
        // Without the type the name would take whichever type its extension has. Names are never
        // reported: this is as quiet as an unknown name.
        if (!type)
            return false;
        // Without an extension the name stays as the script gave it.
        if (extension && *extension)
            name.SetExtension(extension);
        out = ScriptManager::HandleFromName(name, type);
        // The cache's null record: the name is taken by a resource of another type. Names are never
        // reported, so this is as quiet as an unknown name.
        if (!IsOfType(out.GetHandleObjectInfo(), type)) {
            out.Clear();
            return false;
        }
        return true;
    }
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    HandleObjectInfo* const entry = ScriptObjectEntry(object.get());
    if (IsOfType(entry, type)) {
        out.SetObject(entry);
        return true;
    }
    // A table that is no script object was reported already; an object of anything else is refused
    // here: taken as a cache entry it would be read as memory of another kind.
    if (object)
        ConsoleLine(eConsoleError, kScriptErrorChannel)
            << "Argument " << index << " is a " << object->GetTypeName() << ", not a resource of the type "
            << TypeText(type, extension);
    return false;
}

HandleObjectInfo* ScriptObjectEntry(const ScriptObject* object) {
    if (!object || object->GetObjectDescription() != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    return static_cast<HandleObjectInfo*>(object->GetObject());
}

bool ScriptArgToPropertyHandle(HandleBase& out, lua_State* L, int index,
                               const MetaClassDescription* handleType, bool& taken) {
    taken = false;
    if (!handleType || !(handleType->mFlags & eMetaFlag_Handle))
        return false;
    for (const PropertyHandleKind& kind : kPropertyHandleKinds)
        if (handleType->GetTypeSymbol() == Symbol(kind.mpHandleTypeName)) {
            taken = true;
            MetaClassDescription* const type =
                kind.mpGetResourceType ? kind.mpGetResourceType()
                                       : MetaClassDescription::FindByName(kind.mpResourceTypeName);
            return ScriptResolveHandle(out, L, index, type, kind.mpExtension);
        }
    return false;
}

HandleBase ScriptManager::HandleFromName(const String& name, MetaClassDescription* type) {
    HandleBase handle;
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        handle.SetObject(cache->FindOrCreate(name, type));
    return handle;
}

bool ScriptArgToHandle(HandleBase& out, lua_State* L, int index, MetaClassDescription* resourceType) {
    return ScriptResolveHandle(out, L, index, resourceType, resourceType ? resourceType->mpExt : nullptr);
}

bool ScriptArgToHandleWithExtension(HandleBase& out, lua_State* L, int index,
                                    MetaClassDescription* resourceType, const char* extension) {
    return ScriptResolveHandle(out, L, index, resourceType, extension);
}

bool ScriptArgToHandleByExtension(HandleBase& out, lua_State* L, int index, const char* extension) {
    return ScriptResolveHandle(out, L, index, MetaClassDescription::FindByExtension(extension), extension);
}

Ptr<HandleObjectInfo> ScriptArgToHandleInfo(lua_State* L, int index) {
    if (ScriptIsString(L, index)) {
        String name;
        ScriptArgText(L, index, name);
        ObjCacheManager* const cache = ObjCacheManager::Get();
        if (!cache)
            return nullptr;
        return cache->FindOrCreate(name, MetaClassDescription::FindByExtension(name.GetExtension()));
    }
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    if (HandleObjectInfo* const entry = ScriptObjectEntry(object.get()))
        return entry;
    if (object)
        ConsoleLine(eConsoleError, kScriptErrorChannel)
            << "Argument " << index << " is a " << object->GetTypeName() << ", not a resource";
    return nullptr;
}

HandleBase ScriptArgToHandleBase(lua_State* L, int index) {
    return HandleBase(ScriptArgToHandleInfo(L, index));
}

Scene* ScriptArgToScene(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return nullptr;
    if (!ScriptIsString(L, index)) {
        const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
        if (!object)
            return nullptr;
        if (IsScriptAgentType(object->GetObjectDescription()))
            return object->GetObject() ? gScriptHostSeams.AgentGetScene(object->GetObject()) : nullptr;
    }
    HandleBase scene;
    if (!ScriptArgToHandleByExtension(scene, L, index, kSceneExtension))
        return nullptr;
    return static_cast<Scene*>(scene.GetObject());
}

Ptr<ScriptObject> ScriptObjectFromAgent(Agent* agent) {
    static const Symbol agentType("Agent");
    return ScriptManager::GetScriptObject(agent, MetaClassDescription::FindBySymbolRef(agentType));
}

Ptr<ScriptObject> ScriptObjectFromHandle(const HandleBase& handle) {
    HandleObjectInfo* const entry = handle.GetHandleObjectInfo();
    if (!entry)
        return nullptr;
    return ScriptManager::GetScriptObject(entry, GetMetaClassDescription<HandleObjectInfo>());
}

Ptr<ScriptObject> ScriptObjectFromContainer(ContainerInterface* container) {
    return ScriptManager::GetScriptObject(container, GetMetaClassDescription<ContainerInterface>());
}
