// A mesh render object's texture instances as the draw and the scripting layer reach them: the drawn
// texture resolved and listened to, the release of an instance, and the look-ups by name, texture and slot.
#include "foundation/Callbacks.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"

using TextureInstance = RenderObject_Mesh::TextureInstance;

C3Texture* TextureInstance::GetTexture() {
    // Marks the texture's cache entry used in this frame, also when it is bound already: the draw binds
    // what this answers, and the cache's memory pass takes what was not used in the last frames.
    C3Texture* const texture = mhCurrentTexture.GetObject();
    if (mpBoundTexture)
        return mpBoundTexture;
    // Kept only while the texture tells of its reset: without the listener it is resolved every time.
    if (texture)
        if (FunctionBase* const listener = NewCallback(this, &TextureInstance::OnTextureChanged))
            if (texture->mResetListeners.Add(listener))
                mpBoundTexture = texture;
    return texture;
}

void TextureInstance::OnTextureChanged(C3Texture*) {
    // The texture forgets its listeners as it calls them.
    mpBoundTexture = nullptr;
    if (mpOwner) {
        mpOwner->SetRenderDirty(RenderObjectInterface::eRenderDirty_Textures);
        // The sets redo their texture block even when the object's bits are cleared before they draw.
        mpOwner->PropagateRenderDirty();
    }
}

void TextureInstance::UnbindTexture() {
    if (mpBoundTexture)
        mpBoundTexture->mResetListeners.RemoveByTarget(this);
    mpBoundTexture = nullptr;
}

void TextureInstance::Detach(PropertySet* props) {
    if (props)
        props->RemoveCallbacksOf(this);
    UnbindTexture();
    mpOwner = nullptr;
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::FindTextureInstance(const Symbol& textureName) {
    PrepareToDraw();
    for (TextureInstance& instance : mTextureInstances[kDiffuseSlot])
        if (instance.mTextureName == textureName)
            return &instance;
    return nullptr;
}

RenderObject_Mesh::TextureInstance*
RenderObject_Mesh::FindTextureInstanceByTexture(const Handle<C3Texture>& texture) {
    PrepareToDraw();
    for (TextureInstance& instance : mTextureInstances[kDiffuseSlot])
        if (instance.mhCurrentTexture == texture)
            return &instance;
    return nullptr;
}

int RenderObject_Mesh::GetTextureInstanceCount(int slot) {
    PrepareToDraw();
    return slot >= 0 && slot < kTextureSlotCount ? mTextureInstances[slot].GetSize() : 0;
}

RenderObject_Mesh::TextureInstance* RenderObject_Mesh::GetTextureInstanceOfSlot(int slot, int index) {
    if (index < 0 || index >= GetTextureInstanceCount(slot))
        return nullptr;
    return &mTextureInstances[slot][index];
}
