// Replacing and hiding the textures of a mesh render object's texture instances by name.
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"

namespace {
// What a changed texture makes the owner redo: the texture and lighting blocks and the render states.
constexpr uint32_t kTextureChangeDirty = RenderObjectInterface::eRenderDirty_Textures |
                                         RenderObjectInterface::eRenderDirty_Colors |
                                         RenderObjectInterface::eRenderDirty_RenderStates;

// Each override acts on the first instance it matches: an empty value hides the texture, a texture that
// loads replaces it, anything else leaves it drawn as it is.
template <class Matches>
void ApplyOverrides(DCArray<RenderObject_Mesh::TextureInstance>& instances,
                    const Map<String, String>& overrides, Matches&& matches) {
    for (RenderObject_Mesh::TextureInstance& instance : instances)
        if (!instance.mbTextureSet) {
            instance.SetTexture(instance.mhTexture);
            instance.mbHidden = false;
        }
    for (const auto& [name, replacement] : overrides) {
        for (RenderObject_Mesh::TextureInstance& instance : instances) {
            if (!matches(instance, name))
                continue;
            if (replacement.empty()) {
                instance.mbHidden = true;
            } else {
                const Handle<C3Texture> texture{replacement};
                if (texture.GetObject())
                    instance.SetTexture(texture);
            }
            instance.mbTextureSet = false;
            break;
        }
    }
}
} // namespace

void RenderObject_Mesh::TextureInstance::SetTexture(const Handle<C3Texture>& texture) {
    if (texture == mhCurrentTexture)
        return;
    UnbindTexture();
    mhCurrentTexture = texture;
    if (mpOwner)
        mpOwner->SetRenderDirty(kTextureChangeDirty);
}

void RenderObject_Mesh::TextureInstance::SetTextureKey(const Handle<C3Texture>& texture) {
    mbTextureSet = !texture.IsEmpty() && texture.GetObject();
    SetTexture(mbTextureSet ? texture : mhTexture);
}

void RenderObject_Mesh::SetTextureOverrides(const Map<String, String>& overrides) {
    if (!mbPreparedToDraw)
        return;
    ApplyOverrides(mTextureInstances[kDiffuseSlot], overrides,
                   [](const TextureInstance& instance, const String& name) {
                       return instance.mTextureName == Symbol(name);
                   });
}

void RenderObject_Mesh::SetLightMapOverrides(const Map<String, String>& overrides) {
    if (!mbPreparedToDraw)
        return;
    ApplyOverrides(mTextureInstances[kLightMapSlot], overrides,
                   [](const TextureInstance& instance, const String& name) {
                       return instance.mhCurrentTexture.GetObjectName().EqualsIgnoreCase(name);
                   });
}
