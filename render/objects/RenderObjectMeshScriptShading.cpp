// What the scripting layer asks of a mesh object's shading besides its keys: a movie shown on a texture,
// the mean vertex-colour alpha of the drawn meshes, and the alpha-buffer adjustment that does nothing.
#include "render/D3DMesh.h"
#include "render/objects/RenderObject_Mesh.h"

void RenderObject_Mesh::TextureInstance::SetOverrideTexture(RenderMoviePlayer* player) {
    if (player == mpMoviePlayer)
        return;
    mpMoviePlayer = player;
    if (mpOwner)
        mpOwner->SetRenderDirty(eRenderDirty_Textures | eRenderDirty_Effect);
}

void RenderObject_Mesh::AdjustAlphaBuffer(const void*, const void*, float, float) {}

float RenderObject_Mesh::GetAverageVertexAlpha() const {
    double alpha = 0.0;
    int64_t vertices = 0;
    const auto add = [&](const MeshInstance& instance) {
        const D3DMesh* const mesh = instance.mhD3DMesh.IsLoaded() ? instance.mhD3DMesh.GetObject() : nullptr;
        if (mesh) {
            alpha += mesh->GetVertexAlphaSum();
            vertices += mesh->GetVertexCount();
        }
    };
    add(mBaseMeshInstance);
    for (const MeshInstance& instance : mMeshInstanceList)
        add(instance);
    return vertices > 0 ? float(alpha / double(vertices)) : 0.0f;
}
