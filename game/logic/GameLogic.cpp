// The game-logic state: its global handle, start-up and shutdown, its parent and what scripts change.
#include "game/logic/GameLogic.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "scene/Agent.h"

namespace GameLogic {

Handle<PropertySet>& GetPropsHandle() {
    // Never destroyed: a handle released at process exit would reach a cache that is long gone.
    static Handle<PropertySet>& sHandle = *new Handle<PropertySet>();
    return sHandle;
}

void Load() {
    GetPropsHandle() = GetOrCreatePropertySet(String(kGameLogicSetName));
    Handle<PropertySet> parent;
    parent.SetObjectByName(GetDefaultParentName(), GetMetaClassDescription<PropertySet>());
    SetParent(parent);
}

void Release() {
    GetPropsHandle().Clear();
}

void Clear() {
    if (PropertySet* const set = GetPropsHandle().GetObject()) {
        set->ClearParents();
        set->ClearKeys(false);
    }
}

void SetParent(const Handle<PropertySet>& parent) {
    PropertySet* set = GetPropsHandle().GetObject();
    if (set && set->IsMyParent(parent, true))
        return;
    // A set that inherits from the state would close a cycle as its parent, and the set refuses such a
    // parent: the state would lose its keys and parents for nothing.
    if (PropertySet* const candidate = parent.GetObject();
        set && candidate && candidate->IsMyParent(GetPropsHandle(), true)) {
        ConsoleLine(eConsoleError, "") << "The game-logic state cannot take " << parent.GetObjectName()
                                       << " as its parent: that set inherits from the state";
        return;
    }
    Clear();
    set = GetPropsHandle().GetObject();
    if (set && parent.GetObject())
        set->AddParent(parent);
}

Agent* SetAgent(Agent* agent) {
    if (agent)
        GetPropsHandle() = agent->GetAgentProps();
    return agent;
}

void SetChangedCallback(const String&) {}

String GetDefaultParentName() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return String();
    if (!prefs->ExistKey(kPropKeyDefaultGameLogicProperties, true))
        prefs->SetKeyValue(kPropKeyDefaultGameLogicProperties, String());
    String name;
    prefs->GetKeyValue(kPropKeyDefaultGameLogicProperties, name);
    return name;
}

} // namespace GameLogic
