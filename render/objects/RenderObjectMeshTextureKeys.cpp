// The property keys of a mesh render object's texture instances ("<texture> - <suffix>"): which slot
// binds which keys, and what each key's setter changes and marks on the owning mesh.
#include "foundation/Callbacks.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderTexture.h"

namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;
using Dirty = RenderObjectInterface::RenderDirty;

// What a UV transform change makes the owner redo, and an alpha mode change (render states and the
// light groups' merged flags).
constexpr uint32_t kUVTransformDirty = Dirty::eRenderDirty_Textures;
constexpr uint32_t kAlphaModeDirty = Dirty::eRenderDirty_RenderStates | Dirty::eRenderDirty_LightGroups;
// Alpha ref and render scale also mark the render states, unlike alpha, bump scale and glow
// intensity, which mark the parameters alone.
constexpr uint32_t kAlphaRefDirty = Dirty::eRenderDirty_Parameters | Dirty::eRenderDirty_RenderStates;
constexpr uint32_t kRenderScaleDirty = Dirty::eRenderDirty_Parameters | Dirty::eRenderDirty_RenderStates;
// Below this squared distance a new render scale is no change.
constexpr float kRenderScaleEpsilonSquared = 1e-8f;

// An instance without an owner still takes new values; there is just no mesh to mark, so the
// setters work before an owner is set.
void Mark(const TextureInstance& instance, uint32_t dirty) {
    if (instance.mpOwner)
        instance.mpOwner->SetRenderDirty(dirty);
}

// Stores and marks only on a real change, so a key set to the same value again costs the mesh no
// rebuild. The test is exact, with no tolerance. A NaN differs from everything, itself included,
// so it is stored and marked each time.
void ChangeFloat(TextureInstance& instance, float& field, float value, uint32_t dirty) {
    if (!(field != value))
        return;
    field = value;
    Mark(instance, dirty);
}

// The render texture of the instance; made on demand only when `wanted` (the value is not the render
// texture's default), else null while there is none.
RenderTexture* RenderTextureFor(TextureInstance& instance, bool wanted) {
    // Once the render texture exists, `wanted` no longer matters: a default value is passed on
    // too, which is how a key can be put back to its default after another value was set.
    if (!instance.mpRenderTexture && wanted)
        instance.mpRenderTexture = new RenderTexture();
    return instance.mpRenderTexture;
}

// Arg is deduced from the setter, so the callback takes its value type from the method's
// signature, and changing a setter's parameter changes which values its key accepts. The callback
// is made on the instance's address, so the instance has to stay in place while the property set
// can still call it.
template <class Arg>
void Bind(PropertySet& props, TextureInstance& instance, const char* suffix,
          void (TextureInstance::*method)(Arg)) {
    // The key is built from the instance's name: an instance named "wood" with the suffix "Alpha"
    // gets the key "wood - Alpha".
    Symbol key = instance.mName;
    key.Concat(" - ");
    key.Concat(suffix);
    // The engine's method callbacks pass a key's value on only when it has the setter's type.
    if (FunctionBase* const callback = NewCallback(&instance, method))
        props.AddKeyCallback(key, callback);
}

} // namespace

// The groups add up by slot. The diffuse slot gets 27 keys: the texture, the 14 shared with the
// detail slot and 12 of its own. The detail slot gets 15, the two bump slots get the texture and
// the bump scale, and other slots get the texture alone.
void RenderObject_Mesh::BindTextureInstanceKeys(TextureInstance& instance, int slot, PropertySet& props) {
    using T = TextureInstance;
    // Light maps are replaced only through "Render LightMap Overrides".
    if (slot == kLightMapSlot)
        return;
    // A texture set through this key is marked as set, so the override pass does not first put the
    // instance's own texture back. An empty handle or one that does not load goes back to the own
    // texture and clears that mark.
    Bind(props, instance, "Texture", &T::SetTextureKey);
    if (slot == kDiffuseSlot || slot == kDetailSlot) {
        Bind(props, instance, "Alpha", &T::SetAlpha);
        Bind(props, instance, "Move U", &T::SetMoveU);
        Bind(props, instance, "Move V", &T::SetMoveV);
        Bind(props, instance, "Scale U", &T::SetScaleU);
        Bind(props, instance, "Scale V", &T::SetScaleV);
        Bind(props, instance, "Scale Origin U", &T::SetScaleOriginU);
        Bind(props, instance, "Scale Origin V", &T::SetScaleOriginV);
        Bind(props, instance, "Shear U", &T::SetShearU);
        Bind(props, instance, "Shear V", &T::SetShearV);
        Bind(props, instance, "Shear Origin U", &T::SetShearOriginU);
        Bind(props, instance, "Shear Origin V", &T::SetShearOriginV);
        Bind(props, instance, "Rotate Origin U", &T::SetRotateOriginU);
        Bind(props, instance, "Rotate Origin V", &T::SetRotateOriginV);
        Bind(props, instance, "Rotate", &T::SetRotate);
    }
    if (slot == kBumpSlot || slot == kDetailBumpSlot)
        Bind(props, instance, "Bump Scale", &T::SetBumpScale);
    if (slot == kDiffuseSlot) {
        Bind(props, instance, "Alpha Mode", &T::SetAlphaMode);
        Bind(props, instance, "Alpha Ref", &T::SetAlphaRef);
        Bind(props, instance, "Glow Intensity", &T::SetGlowIntensity);
        Bind(props, instance, "Light Intensity", &T::SetLightIntensity);
        Bind(props, instance, "Light Intensity Diffuse", &T::SetLightIntensityDiffuse);
        Bind(props, instance, "Light Intensity Specular", &T::SetLightIntensitySpecular);
        Bind(props, instance, "Light Color Diffuse", &T::SetLightColorDiffuse);
        Bind(props, instance, "Visible", &T::SetVisible);
        Bind(props, instance, "Render Scene", &T::SetRenderScene);
        Bind(props, instance, "Render Camera", &T::SetRenderCamera);
        Bind(props, instance, "Render Size", &T::SetRenderSize);
        Bind(props, instance, "Render Clear Color", &T::SetRenderClearColor);
    }
}

// ---- setters ----

void TextureInstance::SetAlpha(float value) {
    ChangeFloat(*this, mAlpha, value, Dirty::eRenderDirty_Parameters);
}
// The move, scale, shear and rotate setters, with their origins, store one raw component each and
// compute no matrix here. They share one dirty flag, so several of them changed together ask for
// the same single piece of work.
void TextureInstance::SetMoveU(float value) {
    ChangeFloat(*this, mMoveU, value, kUVTransformDirty);
}
void TextureInstance::SetMoveV(float value) {
    ChangeFloat(*this, mMoveV, value, kUVTransformDirty);
}
void TextureInstance::SetScaleU(float value) {
    ChangeFloat(*this, mScaleU, value, kUVTransformDirty);
}
void TextureInstance::SetScaleV(float value) {
    ChangeFloat(*this, mScaleV, value, kUVTransformDirty);
}
void TextureInstance::SetScaleOriginU(float value) {
    ChangeFloat(*this, mScaleOriginU, value, kUVTransformDirty);
}
void TextureInstance::SetScaleOriginV(float value) {
    ChangeFloat(*this, mScaleOriginV, value, kUVTransformDirty);
}
void TextureInstance::SetShearU(float value) {
    ChangeFloat(*this, mShearU, value, kUVTransformDirty);
}
void TextureInstance::SetShearV(float value) {
    ChangeFloat(*this, mShearV, value, kUVTransformDirty);
}
void TextureInstance::SetShearOriginU(float value) {
    ChangeFloat(*this, mShearOriginU, value, kUVTransformDirty);
}
void TextureInstance::SetShearOriginV(float value) {
    ChangeFloat(*this, mShearOriginV, value, kUVTransformDirty);
}
void TextureInstance::SetRotateOriginU(float value) {
    ChangeFloat(*this, mRotateOriginU, value, kUVTransformDirty);
}
void TextureInstance::SetRotateOriginV(float value) {
    ChangeFloat(*this, mRotateOriginV, value, kUVTransformDirty);
}
void TextureInstance::SetRotate(float value) {
    ChangeFloat(*this, mRotate, value, kUVTransformDirty);
}
void TextureInstance::SetBumpScale(float value) {
    ChangeFloat(*this, mBumpScale, value, Dirty::eRenderDirty_Parameters);
}
// Compares the mode's value alone. Unlike the alpha setter it also has to reach the light groups,
// since their merged flags depend on the modes of their textures.
void TextureInstance::SetAlphaMode(const BlendMode& value) {
    if (mAlphaMode.mVal == value.mVal)
        return;
    mAlphaMode = value;
    Mark(*this, kAlphaModeDirty);
}
void TextureInstance::SetAlphaRef(float value) {
    ChangeFloat(*this, mAlphaRef, value, kAlphaRefDirty);
}
void TextureInstance::SetGlowIntensity(float value) {
    ChangeFloat(*this, mGlowIntensity, value, Dirty::eRenderDirty_Parameters);
}
// The light intensities and the diffuse light colour mark the colours, which stand for the owner's
// lighting block, and leave the parameters alone.
void TextureInstance::SetLightIntensity(float value) {
    ChangeFloat(*this, mLightIntensity, value, Dirty::eRenderDirty_Colors);
}
void TextureInstance::SetLightIntensityDiffuse(float value) {
    ChangeFloat(*this, mLightIntensityDiffuse, value, Dirty::eRenderDirty_Colors);
}
void TextureInstance::SetLightIntensitySpecular(float value) {
    ChangeFloat(*this, mLightIntensitySpecular, value, Dirty::eRenderDirty_Colors);
}
void TextureInstance::SetLightColorDiffuse(const Color& value) {
    // The comparison covers alpha too, but the stored alpha stays 1.
    if (mLightColorDiffuse == value)
        return;
    // Because alpha is forced to 1, a value with alpha 0.5 does not equal the stored colour even
    // when its red, green and blue do, so it is stored and marked again.
    mLightColorDiffuse = Color(value.r, value.g, value.b, 1.0f);
    Mark(*this, Dirty::eRenderDirty_Colors);
}

// No key is bound to this one. The squared limit of 1e-8 is a distance of 0.0001. The difference
// is taken from the last stored scale, so small steps are not lost: a step of 0.00006 gives 3.6e-9
// and is skipped, and a second one makes 0.00012, or 1.44e-8, and is stored.
void TextureInstance::SetRenderScale(const Vector3& scale) {
    const Vector3 d = scale - mRenderScale;
    if (d.x * d.x + d.y * d.y + d.z * d.z < kRenderScaleEpsilonSquared)
        return;
    mRenderScale = scale;
    Mark(*this, kRenderScaleDirty);
}

// An empty name does not create a render texture, but it does reach one that exists and so clears
// its scene. The four render setters change only the render texture and mark nothing on the owner.
void TextureInstance::SetRenderScene(const Symbol& value) {
    if (RenderTexture* const texture = RenderTextureFor(*this, value != Symbol()))
        texture->SetSceneName(value);
}
void TextureInstance::SetRenderCamera(const Symbol& value) {
    if (RenderTexture* const texture = RenderTextureFor(*this, value != Symbol()))
        texture->SetCameraName(value);
}
// The default size counts as "not wanted", so a property set that only repeats the defaults leaves
// the instance without a render texture.
void TextureInstance::SetRenderSize(int value) {
    if (RenderTexture* const texture = RenderTextureFor(*this, value != RenderTexture::kDefaultSize))
        texture->SetSize(value);
}
void TextureInstance::SetRenderClearColor(const Color& value) {
    if (RenderTexture* const texture = RenderTextureFor(*this, !(value == RenderTexture::kDefaultClearColor)))
        texture->SetClearColor(value);
}
