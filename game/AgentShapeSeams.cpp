// The scene's agent-shape questions answered from the drawn mesh (render objects) and the skeleton
// (animation): this library is the lowest that sees both.
#include "game/AgentShapeSeams.h"

#include "anim/SkeletonInstance.h"
#include "foundation/BoundingBox.h"
#include "render/D3DMesh.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/AgentShapeSeams.h"

namespace {

const Symbol kHeadBone("head");

bool GetMeshBounds(const Agent& agent, BoundingBox& box) {
    const RenderObject_Mesh* const mesh = RenderObject_Mesh::FindForAgent(agent);
    const Handle<D3DMesh> resource = mesh ? mesh->GetD3DMesh() : Handle<D3DMesh>();
    const D3DMesh* const loaded = resource.IsLoaded() ? resource.GetObject() : nullptr;
    if (!loaded)
        return false;
    box = loaded->GetBoundingBox();
    return true;
}

Node* GetHeadNode(const Agent& agent) {
    const SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(&agent);
    return skeleton ? skeleton->FindNode(kHeadBone) : nullptr;
}

} // namespace

void InstallAgentShapeSeams() {
    gAgentShapeSeams.GetMeshBounds = &GetMeshBounds;
    gAgentShapeSeams.GetHeadNode = &GetHeadNode;
}
