// What the mesh and texture script functions share.
#include "scriptapi/ScriptMeshObject.h"

#include "object/MetaHandle.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"

RenderObject_Mesh* ScriptMeshObjectOf(Agent* agent) {
    return agent ? RenderObject_Mesh::FindForAgent(*agent) : nullptr;
}

// The result is a raw pointer that outlives the local handle, so the caller gains no ownership of
// the mesh.
D3DMesh* ScriptLoadedMeshOf(RenderObject_Mesh* object) {
    if (!object)
        return nullptr;
    const Handle<D3DMesh> mesh = object->GetD3DMesh();
    return mesh.IsEmpty() ? nullptr : mesh.GetObject();
}

// An empty handle answers false before GetObject is called, the same order as in
// ScriptLoadedMeshOf.
bool ScriptTextureLoads(const Handle<C3Texture>& texture) {
    return !texture.IsEmpty() && texture.GetObject() != nullptr;
}
