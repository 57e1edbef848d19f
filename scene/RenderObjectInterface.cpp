// RenderObjectInterface: registration in the scene's list, the agent queries and the type description.
#include "scene/RenderObjectInterface.h"

#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

template <> struct MetaTypeTable<RenderObjectInterface> {
    static constexpr const char* kName = "class RenderObjectInterface";
    // Only the drawers make render objects; reflection may end one and find the whole drawer.
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<RenderObjectInterface>::kTable;
    // The scene and agent pointers are the generic, never serialised pointer.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&RenderObjectInterface::mpScene, Ptr<PtrBase>>("mpScene"),
        MetaMember<&RenderObjectInterface::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&RenderObjectInterface::mRenderLayer>("mRenderLayer"),
        MetaMember<&RenderObjectInterface::mRenderDirty, ULong32>("mRenderDirty"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<RenderObjectInterface>() {
    return MetaClassDescriptionFromTable<RenderObjectInterface>();
}

RenderObjectInterface::RenderObjectInterface(Scene* scene) : mpScene(scene) {
    if (mpScene)
        mpScene->AddRenderObject(this);
}

RenderObjectInterface::~RenderObjectInterface() {
    if (mpScene)
        mpScene->RemoveRenderObject(this);
    mpAgent = nullptr;
    mpScene = nullptr;
}

MetaClassDescription* RenderObjectInterface::GetMetaClassDescription() {
    return ::GetMetaClassDescription<RenderObjectInterface>();
}

const String& RenderObjectInterface::GetAgentName() const {
    static const String none;
    return mpAgent ? mpAgent->GetName() : none;
}

bool RenderObjectInterface::IsAgentVisible() const {
    return mpAgent && !mpAgent->IsHidden();
}
