// The mesh render object's key setters: each compares, stores and raises the dirty bits of what the next
// draw must redo; and the binding of every key to its setter.
#include "render/objects/RenderObjectMeshKeys.h"

#include <cmath>

#include "foundation/Callbacks.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Scene.h"

namespace {

// Below this squared distance a new axis scale is no change.
constexpr float kAxisScaleEpsilonSquared = 1e-8f;

// Arg is deduced from the setter, so one template serves setters taking bool, float, enum, colour,
// handle or map alike. When no callback can be made the key is simply left unbound, and the mesh
// keeps the value it already has for it.
template <class Arg>
void Bind(PropertySet& props, const Symbol& key, RenderObject_Mesh& mesh,
          void (RenderObject_Mesh::*method)(Arg)) {
    // The engine's method callbacks pass a key's value on only when it has the setter's type.
    if (FunctionBase* const callback = NewCallback(&mesh, method))
        props.AddKeyCallback(key, callback);
}

// The change rule of most setters: store and mark when the value differs (a NaN always does).
template <class T> void Change(RenderObject_Mesh& mesh, T& field, const T& value, uint32_t dirty) {
    // T is deduced from the field and from the value, so both must have the same type. Leaving
    // early on an equal value matters because property callbacks may repeat a value, and marking
    // it would make the next draw redo work for nothing.
    if (field == value)
        return;
    // The field is written before the bits are raised, so whatever reacts to the mark already
    // finds the new value.
    field = value;
    mesh.SetRenderDirty(dirty);
}
void ChangeFloat(RenderObject_Mesh& mesh, float& field, float value, uint32_t dirty) {
    // For ordinary numbers the negated test is plain equality: 0.5 over 0.5 makes != false and
    // returns. With a NaN on either side != is true, so the value is stored and marked on each
    // such call.
    if (!(field != value))
        return;
    field = value;
    mesh.SetRenderDirty(dirty);
}

// Channels are compared exactly, without a tolerance. Alpha is left out because the emission key
// must not react to it: that channel belongs to another key there.
bool RGBEqual(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
// Used where all four channels belong to one key, as with the fog colour.
bool RGBAEqual(const Color& a, const Color& b) {
    return RGBEqual(a, b) && a.a == b.a;
}

// Defines a function that makes its Symbol on the first call and returns the same one afterwards.
// The function-local static means the key exists whenever it is first asked for, whatever the
// order in which globals of other source files are initialised.
#define CV_MESH_KEY(function, text)                                                                          \
    const Symbol& function() {                                                                               \
        static const Symbol key(text);                                                                       \
        return key;                                                                                          \
    }
namespace keys {
// The text is the name under which the property set is asked for the value, so a changed space or
// word binds the setter to another key. The C++ function name is free to change.
CV_MESH_KEY(CameraFacing, "Camera Facing")
CV_MESH_KEY(CameraFacingType, "Camera Facing Type")
CV_MESH_KEY(RenderGlobalScale, "Render Global Scale")
CV_MESH_KEY(RenderAxisScale, "Render Axis Scale")
CV_MESH_KEY(RenderLayer, "Render Layer")
CV_MESH_KEY(RenderDepthTest, "Render Depth Test")
CV_MESH_KEY(RenderDepthWrite, "Render Depth Write")
CV_MESH_KEY(RenderDepthWriteAlpha, "Render Depth Write Alpha")
CV_MESH_KEY(Render3DAlpha, "Render 3D Alpha")
CV_MESH_KEY(RenderConstantAlpha, "Render Constant Alpha")
CV_MESH_KEY(RenderConstantAlphaMultiply, "Render Constant Alpha Multiply")
CV_MESH_KEY(RenderColorWrite, "Render Color Write")
CV_MESH_KEY(RenderForceAsAlpha, "Render Force As Alpha")
CV_MESH_KEY(RenderDepthTestFunction, "Render Depth Test Function")
CV_MESH_KEY(RenderShareSkeletonWithAgent, "Render Share Skeleton With Agent")
CV_MESH_KEY(RenderCull, "Render Cull")
CV_MESH_KEY(CastShadow, "Cast Shadow")
CV_MESH_KEY(HighQualityShadow, "High Quality Shadow")
CV_MESH_KEY(ReceiveShadows, "Receive Shadows")
CV_MESH_KEY(ReceiveShadowIntensity, "Receive Shadow Intensity")
CV_MESH_KEY(MotionBlurEnabled, "Motion Blur Enabled")
CV_MESH_KEY(Cast2DShadow, "Cast 2D Shadow")
CV_MESH_KEY(FogOverrideSettings, "Fog Override settings")
CV_MESH_KEY(FogMeshEnabled, "Fog Mesh Enabled")
CV_MESH_KEY(FogMeshColor, "Fog Mesh Color")
CV_MESH_KEY(FogMeshNearPlane, "Fog Mesh Near Plane")
CV_MESH_KEY(FogMeshFarPlane, "Fog Mesh Far Plane")
CV_MESH_KEY(RenderFXCartoon, "Render FX Cartoon")
CV_MESH_KEY(RenderSortedAlphaRef, "Render Sorted Alpha Ref")
CV_MESH_KEY(RenderSpecularFresnel, "Render Specular Fresnel")
CV_MESH_KEY(RenderFXColorEnabled, "Render FX Color Enabled")
CV_MESH_KEY(RenderEmissionColor, "Render Emission Color")
CV_MESH_KEY(RenderColorCorrection, "Render Color Correction")
CV_MESH_KEY(RenderAmbientOcclusion, "Render Ambient Occlusion")
CV_MESH_KEY(RenderAmbientOcclusionLightmap, "Render Ambient Occlusion Lightmap")
CV_MESH_KEY(RenderAmbientOcclusionFalloff, "Render Ambient Occlusion Falloff")
CV_MESH_KEY(RenderDiffuseColor, "Render Diffuse Color")
CV_MESH_KEY(RenderCartoonSmooth, "Render Cartoon Smooth")
CV_MESH_KEY(RenderStatic, "Render Static")
CV_MESH_KEY(RenderMaskWrite, "Render Mask Write")
CV_MESH_KEY(RenderMaskTest, "Render Mask Test")
CV_MESH_KEY(RenderLightMapOverrides, "Render LightMap Overrides")
} // namespace keys

} // namespace

namespace mesh_keys {
// These keys stand outside the unnamed namespace so that other source files can name them. The
// mesh's preparation uses the texture override key to run that key's callbacks again after it has
// made new texture instances.
CV_MESH_KEY(D3DMesh, "D3D Mesh")
CV_MESH_KEY(D3DMeshList, "D3D Mesh List")
CV_MESH_KEY(RenderTextureOverrides, "Render Texture Overrides")
CV_MESH_KEY(RenderLightingGroups, "Render Lighting Groups")
} // namespace mesh_keys
#undef CV_MESH_KEY

// Binding alone sets no value: the caller runs the callbacks afterwards to push the present values
// through the setters. A new key needs its name above, a setter on the mesh and a line here.
void BindMeshKeys(RenderObject_Mesh& mesh, PropertySet& props) {
    using M = RenderObject_Mesh;
    Bind(props, mesh_keys::D3DMesh(), mesh, &M::SetD3DMesh);
    Bind(props, mesh_keys::D3DMeshList(), mesh, &M::SetD3DMeshList);
    Bind(props, keys::CameraFacing(), mesh, &M::SetCameraFacing);
    Bind(props, keys::CameraFacingType(), mesh, &M::SetCameraFacingType);
    Bind(props, keys::RenderGlobalScale(), mesh, &M::SetGlobalScale);
    Bind(props, keys::RenderAxisScale(), mesh, &M::SetAxisScale);
    // This setter is a member of the base interface, so its pointer type names
    // RenderObjectInterface and the deduction in Bind, which expects a member of
    // RenderObject_Mesh, would fail. The callback is therefore made by hand, with the same test
    // for null.
    if (FunctionBase* const layer = NewCallback(&mesh, &RenderObjectInterface::SetRenderLayer))
        props.AddKeyCallback(keys::RenderLayer(), layer);
    Bind(props, keys::RenderDepthTest(), mesh, &M::SetDepthTest);
    Bind(props, keys::RenderDepthWrite(), mesh, &M::SetDepthWrite);
    Bind(props, keys::RenderDepthWriteAlpha(), mesh, &M::SetDepthWriteAlpha);
    Bind(props, keys::Render3DAlpha(), mesh, &M::Set3DAlpha);
    Bind(props, mesh_keys::RenderTextureOverrides(), mesh, &M::SetTextureOverrides);
    Bind(props, keys::RenderLightMapOverrides(), mesh, &M::SetLightMapOverrides);
    Bind(props, mesh_keys::RenderLightingGroups(), mesh, &M::SetLightingGroups);
    Bind(props, keys::RenderConstantAlpha(), mesh, &M::SetConstantAlpha);
    Bind(props, keys::RenderConstantAlphaMultiply(), mesh, &M::SetConstantAlphaMultiply);
    Bind(props, keys::RenderColorWrite(), mesh, &M::SetColorWrite);
    Bind(props, keys::RenderForceAsAlpha(), mesh, &M::SetForceAsAlpha);
    Bind(props, keys::RenderDepthTestFunction(), mesh, &M::SetDepthTestFunction);
    Bind(props, keys::RenderShareSkeletonWithAgent(), mesh, &M::SetShareSkeletonWithAgent);
    Bind(props, keys::RenderCull(), mesh, &M::SetCull);
    Bind(props, keys::CastShadow(), mesh, &M::SetCastShadow);
    Bind(props, keys::HighQualityShadow(), mesh, &M::SetHighQualityShadow);
    Bind(props, keys::ReceiveShadows(), mesh, &M::SetReceiveShadows);
    Bind(props, keys::ReceiveShadowIntensity(), mesh, &M::SetReceiveShadowIntensity);
    Bind(props, keys::MotionBlurEnabled(), mesh, &M::SetMotionBlur);
    Bind(props, keys::Cast2DShadow(), mesh, &M::SetCast2DShadow);
    Bind(props, keys::FogOverrideSettings(), mesh, &M::SetFogOverride);
    Bind(props, keys::FogMeshEnabled(), mesh, &M::SetFogMeshEnabled);
    Bind(props, keys::FogMeshColor(), mesh, &M::SetFogMeshColor);
    Bind(props, keys::FogMeshNearPlane(), mesh, &M::SetFogMeshNearPlane);
    Bind(props, keys::FogMeshFarPlane(), mesh, &M::SetFogMeshFarPlane);
    Bind(props, keys::RenderFXCartoon(), mesh, &M::SetFXCartoon);
    Bind(props, keys::RenderSortedAlphaRef(), mesh, &M::SetSortedAlphaRef);
    Bind(props, keys::RenderSpecularFresnel(), mesh, &M::SetSpecularFresnel);
    Bind(props, keys::RenderFXColorEnabled(), mesh, &M::SetFXColorEnabled);
    Bind(props, keys::RenderEmissionColor(), mesh, &M::SetEmissionColor);
    Bind(props, keys::RenderColorCorrection(), mesh, &M::SetColorCorrection);
    Bind(props, keys::RenderAmbientOcclusion(), mesh, &M::SetAmbientOcclusion);
    Bind(props, keys::RenderAmbientOcclusionLightmap(), mesh, &M::SetAmbientOcclusionLightmap);
    Bind(props, keys::RenderAmbientOcclusionFalloff(), mesh, &M::SetAmbientOcclusionFalloff);
    Bind(props, keys::RenderDiffuseColor(), mesh, &M::SetDiffuseColor);
    Bind(props, keys::RenderCartoonSmooth(), mesh, &M::SetCartoonSmooth);
    Bind(props, keys::RenderStatic(), mesh, &M::SetRenderStatic);
    Bind(props, keys::RenderMaskWrite(), mesh, &M::SetRenderMaskWrite);
    Bind(props, keys::RenderMaskTest(), mesh, &M::SetRenderMaskTest);
}

// ---- setters ----

void RenderObject_Mesh::SetCameraFacing(bool value) {
    // Stored without a comparison or a dirty bit, as for the other plain switches here: a change
    // of this key asks for no redo of states or parameters.
    mbCameraFacing = value;
}
void RenderObject_Mesh::SetCameraFacingType(const CameraFacingTypes& value) {
    mCamFacingType = value;
}

// Whether some axis, scaled by the object scale, grows the object. A mirrored axis grows it as much as
// the unmirrored one: the culling would otherwise test the unscaled sphere of an enlarged object.
static bool ScalesAboveOne(const Vector3& axis, float scale) {
    // Example: an axis scale of (-2, 1, 1) with an object scale of 0.6 gives 1.2, 0.6 and 0.6 as
    // magnitudes, so the result is true. The test is strict: a scale of exactly 1 on each axis is
    // not growth.
    return std::fabs(axis.x * scale) > 1.0f || std::fabs(axis.y * scale) > 1.0f ||
           std::fabs(axis.z * scale) > 1.0f;
}

void RenderObject_Mesh::SetGlobalScale(float value) {
    // Returns on an equal value and lets a NaN through, like ChangeFloat. It is written out
    // because the derived flag must be refreshed between the store and the mark.
    if (!(mObjectScale != value))
        return;
    mObjectScale = value;
    // The flag depends on both scales, so SetGlobalScale and SetAxisScale each work it out again.
    // Example: with an axis scale of 0.5, a global scale of 3 gives 1.5 and sets it, while 2 gives
    // exactly 1 and clears it.
    mbScaleAboveOne = ScalesAboveOne(mAxisScale, mObjectScale);
    SetRenderDirty(kDirtyParametersAndStates);
}

void RenderObject_Mesh::SetAxisScale(const Vector3& value) {
    const Vector3 d = value - mAxisScale;
    // The squared length avoids a root: 1e-8 is a distance of 0.0001. A step of 0.00005 on one
    // axis squares to 2.5e-9 and is dropped, a step of 0.001 squares to 1e-6 and is kept. The
    // distance is measured from the stored scale, so small steps that add up are taken in once
    // their sum reaches the limit.
    if (d.x * d.x + d.y * d.y + d.z * d.z < kAxisScaleEpsilonSquared)
        return;
    mAxisScale = value;
    mbScaleAboveOne = ScalesAboveOne(mAxisScale, mObjectScale);
    SetRenderDirty(kDirtyParametersAndStates);
}

void RenderObject_Mesh::SetDepthTest(bool value) {
    // Depth and colour write switches are fixed render states, so only the state bits are raised
    // and the parameters stay as they are.
    Change(*this, mbZTest, value, eRenderDirty_RenderStates);
}
void RenderObject_Mesh::SetDepthWrite(bool value) {
    Change(*this, mbZWrite, value, eRenderDirty_RenderStates);
}
void RenderObject_Mesh::SetDepthWriteAlpha(bool value) {
    mbZWriteAlpha = value;
}
void RenderObject_Mesh::Set3DAlpha(bool value) {
    mbZ3DAlpha = value;
}

void RenderObject_Mesh::SetConstantAlpha(float value) {
    // Every negative value means "off" and is kept as -1, so -3 after -0.5 is no change.
    const float stored = value < 0.0f ? -1.0f : value;
    // Compares with the normalised value, not the raw one. Otherwise two different negative values
    // would mark the object although alpha is off both times.
    if (!(mAlphaStreamValue != stored))
        return;
    mAlphaStreamValue = stored;
    // Zero counts as on: 0 is a constant alpha that is fully transparent, while -0.2 is stored as
    // -1 and switches the constant alpha off. The flag and the value must change together.
    mbConstantAlpha = stored >= 0.0f;
    SetRenderDirty(kDirtyParametersAndStates);
}
void RenderObject_Mesh::SetConstantAlphaMultiply(float value) {
    // The multiplier is stored as given, without the negative-means-off rule of the constant
    // alpha.
    ChangeFloat(*this, mAlphaMultiply, value, kDirtyParametersAndStates);
}
void RenderObject_Mesh::SetColorWrite(bool value) {
    Change(*this, mbColorWrite, value, eRenderDirty_RenderStates);
}
void RenderObject_Mesh::SetForceAsAlpha(bool value) {
    mbForceAsAlpha = value;
    // Switching this on also switches depth writing on, and marks the states only if that was off.
    // Switching it off leaves mbZWrite as it stands. Since SetDepthWrite writes the same field,
    // the later of the two calls decides it.
    if (value && !mbZWrite) {
        mbZWrite = true;
        SetRenderDirty(eRenderDirty_RenderStates);
    }
}
void RenderObject_Mesh::SetDepthTestFunction(const ZTestFunction& value) {
    Change(*this, mZFunc, value, eRenderDirty_RenderStates);
}
void RenderObject_Mesh::SetShareSkeletonWithAgent(const String& name) {
    // Only the name is kept. No agent is looked up here, so the named agent need not exist when
    // the key is set.
    mSharedSkeletonAgentName = Symbol(name);
}
void RenderObject_Mesh::SetCull(bool value) {
    mbCulling = value;
}
void RenderObject_Mesh::SetCastShadow(bool value) {
    mbCastShadows = value;
    // The shadow switch is copied onwards through the render values, so they are refreshed after
    // the store; refreshing first would pass on the old switch.
    UpdateRenderValues();
}
void RenderObject_Mesh::SetHighQualityShadow(bool value) {
    mbHighQualityShadow = value;
}
void RenderObject_Mesh::SetReceiveShadows(bool value) {
    // The early return matters more here than for a plain switch, because a change makes the scene
    // drop its shadow layers.
    if (mbReceiveShadowsNew == value)
        return;
    mbReceiveShadowsNew = value;
    SetRenderDirty(eRenderDirty_Colors);
    // Runs before the layers are reset, so the render values already hold the new switch by then.
    // An object without a scene has no layers to reset.
    UpdateRenderValues();
    // The shadow layers list their receivers: the scene builds them again.
    if (Scene* const scene = GetScene())
        scene->ResetShadowLayers();
}
void RenderObject_Mesh::SetReceiveShadowIntensity(float value) {
    ChangeFloat(*this, mRecShadowsIntensity, value, eRenderDirty_Parameters);
    // Runs even when the intensity is unchanged. Only the dirty bit depends on a change.
    UpdateRenderValues();
}
void RenderObject_Mesh::SetMotionBlur(bool value) {
    mbMotionBlur = value;
}
void RenderObject_Mesh::SetCast2DShadow(bool value) {
    mbCast2DShadows = value;
}
void RenderObject_Mesh::SetFogOverride(bool value) {
    Change(*this, mbFogOverride, value, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetFogMeshEnabled(bool value) {
    Change(*this, mbFogMeshEnabled, value, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetFogMeshColor(const Color& value) {
    // Alpha is part of this key, so a change in alpha alone is stored and marked too.
    if (RGBAEqual(mFogMeshColor, value))
        return;
    mFogMeshColor = value;
    SetRenderDirty(eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetFogMeshNearPlane(float value) {
    // Near and far are stored independently, with no check that near lies below far, so the keys
    // may arrive in either order.
    ChangeFloat(*this, mFogMeshNearPlane, value, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetFogMeshFarPlane(float value) {
    ChangeFloat(*this, mFogMeshFarPlane, value, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetFXCartoon(bool value) {
    // This switch raises the effect bit instead of the parameter bit: what must be redone is the
    // effect, not just the values given to it.
    Change(*this, mbFXCartoon, value, eRenderDirty_Effect);
}
void RenderObject_Mesh::SetSortedAlphaRef(float value) {
    ChangeFloat(*this, mSortedAlphaRef, value, kDirtyParametersAndStates);
}
void RenderObject_Mesh::SetSpecularFresnel(float value) {
    ChangeFloat(*this, mSpecularFresnel, value, eRenderDirty_Parameters);
    UpdateRenderValues();
}
void RenderObject_Mesh::SetFXColorEnabled(bool value) {
    // Like the cartoon switch this marks the effect; the render values are refreshed as well,
    // changed or not.
    Change(*this, mbFXColorActive, value, eRenderDirty_Effect);
    UpdateRenderValues();
}
void RenderObject_Mesh::SetEmissionColor(const Color& value) {
    // The alpha channel holds the colour correction: only red, green and blue are this key's.
    if (RGBEqual(mConstantEmission, value))
        return;
    // Copied channel by channel, because assigning the whole colour would overwrite the correction
    // stored in alpha by SetColorCorrection.
    mConstantEmission.r = value.r;
    mConstantEmission.g = value.g;
    mConstantEmission.b = value.b;
    SetRenderDirty(eRenderDirty_Colors);
}
void RenderObject_Mesh::SetColorCorrection(float value) {
    // Writes the alpha of the colour that SetEmissionColor fills, so the two keys may be set in
    // either order with the same result.
    ChangeFloat(*this, mConstantEmission.a, value, eRenderDirty_Colors);
}
void RenderObject_Mesh::SetAmbientOcclusion(float value) {
    ChangeFloat(*this, mAmbientOcclusion, value, eRenderDirty_Parameters);
    UpdateRenderValues();
}
void RenderObject_Mesh::SetAmbientOcclusionLightmap(float value) {
    ChangeFloat(*this, mAmbientOcclusionLightmap, value, eRenderDirty_Parameters);
    UpdateRenderValues();
}
void RenderObject_Mesh::SetAmbientOcclusionFalloff(float value) {
    ChangeFloat(*this, mAmbientOcclusionFalloff, value, eRenderDirty_Parameters);
    UpdateRenderValues();
}
void RenderObject_Mesh::SetDiffuseColor(const Color& value) {
    // The comparison covers alpha too, but the stored alpha stays 1.
    const Color current = mDiffuseColor;
    // Since the stored alpha is 1, a value with another alpha never counts as equal: setting (1,
    // 0, 0, 0.5) twice stores (1, 0, 0, 1) and raises the colour bit both times.
    if (RGBEqual(current, value) && current.a == value.a)
        return;
    mDiffuseColor = Color(value.r, value.g, value.b, 1.0f);
    SetRenderDirty(eRenderDirty_Colors);
}
void RenderObject_Mesh::SetCartoonSmooth(float value) {
    // Limits the value to 0..1 before the comparison, so 1.5 after 3 is no change: both become 1.
    // A NaN fails both tests and passes through as it is.
    const float clamped = value < 0.0f ? 0.0f : (value >= 1.0f ? 1.0f : value);
    ChangeFloat(*this, mCartoonSmooth, clamped, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetRenderStatic(bool value) {
    mbRenderStatic = value;
}
void RenderObject_Mesh::SetRenderMaskWrite(const EnumRenderMaskWrite& value) {
    // The mask keys are enums compared by value and act through render states, as the depth
    // function does.
    Change(*this, mRenderMaskWrite, value, eRenderDirty_RenderStates);
}
void RenderObject_Mesh::SetRenderMaskTest(const EnumRenderMaskTest& value) {
    Change(*this, mRenderMaskTest, value, eRenderDirty_RenderStates);
}
void RenderObject_Mesh::SetOutlineModifySize(float value) {
    // The outline sizes are plain parameters: they are stored as given, and neither the minimum
    // nor the maximum is checked against the other.
    ChangeFloat(*this, mOutlineModifySize, value, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetOutlineMaxSize(float value) {
    ChangeFloat(*this, mOutlineMaxSize, value, eRenderDirty_Parameters);
}
void RenderObject_Mesh::SetOutlineMinSize(float value) {
    ChangeFloat(*this, mOutlineMinSize, value, eRenderDirty_Parameters);
}
