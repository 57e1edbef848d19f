// The "Agent" type description: its members for reflection, the script locks its script objects take
// and its object name.
#include "foundation/Ptr.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "scene/Agent.h"

template <> struct MetaTypeTable<Agent> {
    static constexpr const char* kName = "class Agent";
    // Only scenes make and end agents.
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaNotCreatableFunctions;

    // A script object holds its agent locked; the agent's teardown ends a script object that still does.
    static int ScriptLock(void* obj, MetaClassDescription*, MetaMemberDescription*, void*) {
        ++static_cast<Agent*>(obj)->mScriptLockCount;
        return eMetaOp_Succeed;
    }
    static int ScriptUnlock(void* obj, MetaClassDescription*, MetaMemberDescription*, void*) {
        --static_cast<Agent*>(obj)->mScriptLockCount;
        return eMetaOp_Succeed;
    }
    static int GetObjectName(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
        *static_cast<String*>(userData) = "Agent: " + static_cast<Agent*>(obj)->mName;
        return eMetaOp_Succeed;
    }

    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ScriptLock, ScriptLock},
        {eMetaOp_ScriptUnlock, ScriptUnlock},
        {eMetaOp_GetObjectName, GetObjectName},
    };
    // The node and scene pointers are the generic, never serialised pointer.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Agent::mName>("mName"),
        MetaMember<&Agent::mNameSymbol>("mNameSymbol"),
        MetaMember<&Agent::mpNode, Ptr<PtrBase>>("mpNode"),
        MetaMember<&Agent::mpScene, Ptr<PtrBase>>("mpScene"),
        MetaMember<&Agent::mhAgentProps>("mhAgentProps"),
        MetaMember<&Agent::mAgentTransientProps>("mAgentTransientProps"),
        MetaMember<&Agent::mhRuntimeProps>("mhRuntimeProps"),
        MetaMember<&Agent::mbHidden>("mbHidden"),
        MetaMember<&Agent::mbReferenced>("mbReferenced"),
        MetaMember<&Agent::mScriptLockCount>("mScriptLockCount"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Agent>() {
    return MetaClassDescriptionFromTable<Agent>();
}
