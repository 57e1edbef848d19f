// A mesh object's render textures in its draw: each shown texture instance that draws a scene into its
// texture updates it; the others keep their texture loaded.
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderTexture.h"

void RenderObject_Mesh::UpdateRenderTextures(bool nested) {
    for (int32_t slot = 0; slot < kTextureSlotCount; ++slot)
        for (TextureInstance& instance : mTextureInstances[slot]) {
            if (instance.mbHidden)
                continue;
            if (instance.mpRenderTexture && !nested)
                instance.mpRenderTexture->Update(GetScene());
            else
                static_cast<void>(instance.GetTexture());
        }
}
