// The type descriptions of the ".scene" resource: "Scene" (its 21 members in file order and its
// operations), "Scene::AgentInfo" and the scene's agent list.
#include <new>

#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;
using AgentList = Scene::AgentList;

// The length every scene reports to players of resources.
constexpr float kSceneLength = 1.0f;

// A copied scene starts empty: records, agents and open state belong to the original. The source is
// never read, so a missing one still gives an empty scene rather than raw storage.
void CopyConstructScene(void* storage, const void*) {
    if (storage)
        ::new (storage) Scene();
}

using MadeScene = MetaClassObjectFunctions<Scene>;
constexpr MetaObjectFunctionTable kSceneFunctions{
    MadeScene::New, MadeScene::Delete, MadeScene::Construct, CopyConstructScene, MadeScene::Destroy, nullptr};

// The type query of resource types.
constexpr int32_t kMetaOpTypeQuery = 2;

int SceneSerialize(void* obj, Desc*, Member*, void* userData) {
    if (!obj || !userData)
        return eMetaOp_Fail;
    return static_cast<Scene*>(obj)->Serialize(*static_cast<MetaStream*>(userData)) ? eMetaOp_Succeed
                                                                                    : eMetaOp_Fail;
}
// Without a place for the answer (or a name to take) the name and length operations answer without
// touching anything, like every other resource type's.
int SceneGetLength(void*, Desc*, Member*, void* userData) {
    if (userData)
        *static_cast<float*>(userData) = kSceneLength;
    return eMetaOp_Succeed;
}
int SceneSetObjectName(void* obj, Desc*, Member*, void* userData) {
    if (obj && userData)
        static_cast<Scene*>(obj)->SetName(*static_cast<const String*>(userData));
    return eMetaOp_Succeed;
}
int SceneGetObjectName(void* obj, Desc*, Member*, void* userData) {
    if (obj && userData)
        *static_cast<String*>(userData) = "Scene: " + static_cast<Scene*>(obj)->GetName();
    return eMetaOp_Succeed;
}
int SceneSetObjectInfo(void* obj, Desc*, Member*, void* userData) {
    if (obj)
        static_cast<Scene*>(obj)->SetCacheEntry(static_cast<HandleObjectInfo*>(userData));
    return eMetaOp_Succeed;
}
int SceneTypeQuery(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}
// The handles an agent's scene keys name are the scene's: each record's scene property set is visited.
int SceneVisitHandles(void* obj, Desc*, Member*, void* userData) {
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    for (Scene::AgentInfo* info = static_cast<Scene*>(obj)->GetAgentList().GetHead(); info;
         info = AgentList::GetNext(info))
        RunMetaOperation(&info->mAgentSceneProps, setType, nullptr, eMetaOp_VisitHandles, userData);
    return eMetaOp_Succeed;
}

// Every record through the record's state check (the default one); true for an empty list.
int AgentListCheckState(void* obj, Desc*, Member*, void* userData) {
    MetaClassDescription* const infoType = GetMetaClassDescription<Scene::AgentInfo>();
    bool ok = true;
    for (Scene::AgentInfo* info = static_cast<AgentList*>(obj)->GetHead(); info;
         info = AgentList::GetNext(info))
        ok = RunMetaOperation(info, infoType, nullptr, eMetaOp_CheckState, userData) != eMetaOp_Fail && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

// The list's links and count belong to the scene: reflection neither makes nor copies one.
constexpr MetaObjectFunctionTable kAgentListFunctions{};

} // namespace

template <> struct MetaTypeTable<Scene> {
    static constexpr const char* kName = "class Scene";
    static constexpr const char* kExtension = Scene::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &kSceneFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SceneSerialize},         {eMetaOp_GetLength, SceneGetLength},
        {eMetaOp_SetObjectName, SceneSetObjectName}, {eMetaOp_GetObjectName, SceneGetObjectName},
        {eMetaOp_SetObjectInfo, SceneSetObjectInfo}, {kMetaOpTypeQuery, SceneTypeQuery},
        {eMetaOp_VisitHandles, SceneVisitHandles},
    };
    // The file order; the time scale, the open flag and the agent list (written after the members by
    // the scene's own operation) are not written member-wise.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Scene::mTimeScale>("mTimeScale").With(eMemberFlag_NotSerialized),
        MetaMember<&Scene::mbActive>("mbActive").With(eMemberFlag_NotSerialized),
        MetaMember<&Scene::mbHidden>("mbHidden"),
        MetaMember<&Scene::mName>("mName"),
        MetaMember<&Scene::mAgentList>("mAgentList").With(eMemberFlag_NotSerialized),
        MetaMember<&Scene::mReferencedScenes>("mReferencedScenes"),
        MetaMember<&Scene::mbAfterEffectEnabled>("mbAfterEffectEnabled"),
        MetaMember<&Scene::mGlowClearColor>("mGlowClearColor"),
        MetaMember<&Scene::mb2DShadowEnabled>("mb2DShadowEnabled"),
        MetaMember<&Scene::m2DShadowSize>("m2DShadowSize"),
        MetaMember<&Scene::m2DShadowCIntensity>("m2DShadowCIntensity"),
        MetaMember<&Scene::m2DShadowBIntensity>("m2DShadowBIntensity"),
        MetaMember<&Scene::m2DShadowZMin>("m2DShadowZMin"),
        MetaMember<&Scene::m2DShadowZMax>("m2DShadowZMax"),
        MetaMember<&Scene::mFXColorActive>("mFXColorActive"),
        MetaMember<&Scene::mFXColor>("mFXColor"),
        MetaMember<&Scene::mFXColorOpacity>("mFXColorOpacity"),
        MetaMember<&Scene::mFXLevelsActive>("mFXLevelsActive"),
        MetaMember<&Scene::mFXLevelsBlack>("mFXLevelsBlack"),
        MetaMember<&Scene::mFXLevelsWhite>("mFXLevelsWhite"),
        MetaMember<&Scene::mFXLevelsIntensity>("mFXLevelsIntensity"),
    };
};

template <> struct MetaTypeTable<Scene::AgentInfo> {
    static constexpr const char* kName = "class Scene::AgentInfo";
    static int Serialize(void* obj, Desc*, Member*, void* userData) {
        if (!obj || !userData)
            return eMetaOp_Fail;
        return static_cast<Scene::AgentInfo*>(obj)->Serialize(*static_cast<MetaStream*>(userData))
                   ? eMetaOp_Succeed
                   : eMetaOp_Fail;
    }
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, Serialize}};
    // The agent is the generic pointer, never written.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Scene::AgentInfo::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&Scene::AgentInfo::mAgentName>("mAgentName"),
        MetaMember<&Scene::AgentInfo::mAgentSceneProps>("mAgentSceneProps"),
    };
};

template <> struct MetaTypeTable<AgentList> {
    static constexpr const char* kName = "class LinkedList<class Scene::AgentInfo,0>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
    static constexpr const MetaObjectFunctionTable* kFunctions = &kAgentListFunctions;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_CheckState, AgentListCheckState}};
};

template <> MetaClassDescription* GetMetaClassDescription<Scene>() {
    return MetaClassDescriptionFromTable<Scene>();
}
template <> MetaClassDescription* GetMetaClassDescription<Scene::AgentInfo>() {
    return MetaClassDescriptionFromTable<Scene::AgentInfo>();
}
template <> MetaClassDescription* GetMetaClassDescription<AgentList>() {
    return MetaClassDescriptionFromTable<AgentList>();
}
