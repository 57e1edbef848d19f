// The view block's setters and its group handler, the draw variant block and the skinning palette size.
#include "render/effects/ViewParameterBlock.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ScalarMath.h"
#include "foundation/Transform.h"
#include "render/RenderCapabilities.h"
#include "render/RenderSceneInputs.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/EffectTypeTable.h"
#include "render/frame/AfterEffects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The smallest fog range the fog factor divides by: a fog that ends where it starts stays finite.
constexpr float kMinFogRange = 0.000001f;
// The platform kind with the small skinning palette, and the two palette sizes.
constexpr int32_t kSmallPalettePlatform = 7;
constexpr int32_t kSmallPaletteSize = 28;
constexpr int32_t kPaletteSize = 64;

// Compares exactly, so fog that differs in the least is sent again.
bool SameFog(const ViewParameterBlock& a, const ViewParameterBlock& b) {
    return a.mFogStart == b.mFogStart && a.mFogEnd == b.mFogEnd &&
           std::equal(a.mFogColor, a.mFogColor + 4, b.mFogColor);
}

// Viewport position and size as fractions of the render viewport, and the back buffer's texel steps.
void ApplyViewportParameters(EffectParameterSink& sink) {
    int32_t w = 0, h = 0;
    GetRenderViewportSize(w, h);
    // A viewport size of 0 gives factors of 0 here, not infinities.
    const float rw = SafeReciprocal(float(w)), rh = SafeReciprocal(float(h));
    const RenderViewport& vp = GetCurrentViewport();
    // On a 1280 by 720 render viewport, a current viewport of 640 by 360 at (320, 180) becomes
    // (0.25, 0.25, 0.5, 0.5).
    SetVector(sink, eParam_sViewport, float(vp.mX) * rw, float(vp.mY) * rh, float(vp.mWidth) * rw,
              float(vp.mHeight) * rh);
    SetVector(sink, eParam_sBackbufferParams, rw, rh, rw, -rh);
}

void ApplyWorldCameraParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                                const ViewParameterBlock& block, RenderCamera& camera) {
    // The three parameters share the world-view product, so the use of any one of them computes
    // and sends them all.
    if (used.ContainsAny(
            {eParam_sWorldViewMatrix, eParam_sWorldViewProjectionMatrix, eParam_sTransposeWorldViewZ})) {
        const Matrix4 worldView = block.mWorld * camera.GetViewMatrix();
        sink.SetMatrix(eParam_sWorldViewMatrix, worldView);
        const auto& m = worldView.m;
        // The third column of the matrix: its dot product with (x, y, z, 1) yields the view-space
        // z of an object-space point without the full transform.
        SetVector(sink, eParam_sTransposeWorldViewZ, m[0][2], m[1][2], m[2][2], m[3][2]);
        sink.SetMatrix(eParam_sWorldViewProjectionMatrix, worldView * camera.GetProjectionMatrix());
    }
    if (used.ContainsAny({eParam_sInvWorldMatrix, eParam_sCameraPosition})) {
        Matrix4 inverseWorld;
        block.mWorld.Inverse(inverseWorld);
        sink.SetMatrix(eParam_sInvWorldMatrix, inverseWorld);
        // The camera's world position is taken back through the inverse world matrix, so the
        // shader receives it in the object's own space.
        const Vector3 position = camera.GetWorldTransform().mTrans * inverseWorld;
        SetVector(sink, eParam_sCameraPosition, position.x, position.y, position.z, 1.0f);
    }
}

void ApplyWorldParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                          const ViewParameterBlock& block) {
    if (used.Contains(eParam_sEnvMapMatrix0)) {
        Matrix4 rotation = block.mWorld;
        // Normals are directions, so the object's position must not shift the lookup; without
        // this, moving an object would slide its environment map.
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
        // Normals in view of the world rotation, mapped from [-1, 1] onto texture coordinates.
        Matrix4 toTexture;
        // Halving and adding 0.5 takes x from -1 to 0 and from 1 to 1. The negative y factor flips
        // the vertical axis, so a normal with y = 1 lands at 0. The zero drops z, which the
        // two-dimensional lookup has no place for.
        Matrix4::Scaling(toTexture, 0.5f, -0.5f, 0.0f);
        toTexture.m[3][0] = 0.5f;
        toTexture.m[3][1] = 0.5f;
        const Matrix4 m = rotation * toTexture;
        // Eight values fit in two vectors: the x and y columns of rows 0 and 1 here, those of row
        // 2 and the 0.5 offsets in the next.
        SetVector(sink, eParam_sEnvMapMatrix0, m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]);
        SetVector(sink, eParam_sEnvMapMatrix1, m.m[2][0], m.m[2][1], m.m[3][0], m.m[3][1]);
    }
    SetMatrixIfUsed(sink, used, eParam_sWorldMatrix, block.mWorld);
}

void ApplyCameraParameters(EffectParameterSink& sink, const C3EffectParameters& used, RenderCamera& camera) {
    const Matrix4& view = camera.GetViewMatrix();
    const Matrix4& projection = camera.GetProjectionMatrix();
    // Shared by both inversions below; each result is handed to the sink before the next one
    // overwrites it.
    Matrix4 inverse;
    SetMatrixIfUsed(sink, used, eParam_sViewMatrix, view);
    if (used.Contains(eParam_sInvViewMatrix))
        sink.SetMatrix(eParam_sInvViewMatrix, view.Inverse(inverse));
    SetMatrixIfUsed(sink, used, eParam_sProjectionMatrix, projection);
    if (used.Contains(eParam_sInvProjectionMatrix))
        sink.SetMatrix(eParam_sInvProjectionMatrix, projection.Inverse(inverse));
    const float nearClip = camera.GetNearClip(), farClip = camera.GetFarClip();
    if (used.Contains(eParam_sUnprojectDepthParam)) {
        // A camera whose planes coincide gives zeros instead of infinities.
        const float range = SafeReciprocal(farClip - nearClip);
        // With near 1 and far 101 the reciprocal is 0.01, giving 1.01 and -0.01.
        SetVector(sink, eParam_sUnprojectDepthParam, farClip * range, -nearClip * range, 0.0f, 0.0f);
    }
    if (used.Contains(eParam_sCameraParams)) {
        const Vector2 fov = camera.GetFOVRadians();
        // Twice the tangent of half the angle is the extent of the view at distance 1: a field of
        // view of 90 degrees gives 2.
        SetVector(sink, eParam_sCameraParams, 2.0f * std::tan(fov.x / 2.0f), 2.0f * std::tan(fov.y / 2.0f),
                  nearClip, farClip);
    }
    if (used.Contains(eParam_sViewFrustumCorners)) {
        Vector3 corners[RenderCamera::kFrustumCornerCount];
        camera.GetFrustumCorners(corners);
        // The far plane's four corners.
        float values[4][4];
        for (int32_t i = 0; i < 4; ++i) {
            // The far corners follow the four near ones in the array, hence the offset of 4. Each
            // is widened to four floats to match the vector array.
            const Vector3& c = corners[4 + i];
            values[i][0] = c.x;
            values[i][1] = c.y;
            values[i][2] = c.z;
            values[i][3] = 0.0f;
        }
        sink.SetVectorArray(eParam_sViewFrustumCorners, 4, &values[0][0]);
    }
}

} // namespace

// Must run after the fog and clip plane are final, since SetFog does not refresh the bits. Fog
// counts as present when its end equals its start, but not when it lies before it: start 10 with
// end 5 sets no bit. A clip plane of four zeros means none.
void ViewParameterBlock::ComputeVariantBits() {
    // Holds the address at the time of the call, so a block copied elsewhere needs this call again
    // before the pointer refers to the copy.
    mpSelf = this;
    mVariantBits = 0;
    if (mFogEnd >= mFogStart)
        mVariantBits |= kViewVariantFog;
    if (std::any_of(mClipPlane, mClipPlane + 4, [](float c) { return c != 0.0f; }))
        mVariantBits |= kViewVariantClipPlane;
}

// A billboard takes its position from the transform and its rotation from the camera; only the
// axes kind also uses the transform's rotation. A billboard without a camera, or of an unknown
// kind, leaves the output untouched, so the caller's matrix must already hold a usable value.
Matrix4& ViewParameterBlock::ComputeWorldMatrix(Matrix4& out, const Transform& transform,
                                                RenderCamera* camera, bool billboard, int32_t kind) {
    if (!billboard)
        return Matrix4::RotationTranslation(out, transform.mRot, transform.mTrans);
    if (!camera)
        return out;
    const Quaternion cameraRotation = camera->GetWorldTransform().mRot;
    Matrix4 rotation;
    switch (kind) {
    case eBillboard_HalfTurn:
        Matrix4::RotationYawHalfTurn(rotation, cameraRotation);
        break;
    case eBillboard_Upright:
        Matrix4::RotationUpright(rotation, cameraRotation);
        break;
    case eBillboard_Axes:
        Matrix4::RotationFromAxes(rotation, cameraRotation, transform.mRot);
        break;
    default:
        return out;
    }
    Matrix4 translation;
    Matrix4::Translation(translation, transform.mTrans);
    // Rotation comes first and translation second, so the object turns about its own origin and
    // not about the world's.
    return rotation.Multiply(out, translation);
}

void ViewParameterBlock::SetFromAgent(RenderAgent& agent, RenderCamera* camera, bool billboard,
                                      int32_t kind) {
    mpCamera = camera;
    ComputeWorldMatrix(mWorld, agent.GetWorldTransform(), camera, billboard, kind);
    agent.Get2DShadowDistances(m2DShadowNear, m2DShadowFar);
}

// Works on a local world matrix, so mWorld keeps the current draw's value. A billboard's rotation
// comes from the camera as it stands at this call, even though the view-projection is the caller's
// earlier one.
void ViewParameterBlock::SetPreviousWorldViewProjection(const Transform& transform, RenderCamera* camera,
                                                        bool billboard, int32_t kind,
                                                        const Matrix4& previousViewProjection) {
    Matrix4 world;
    ComputeWorldMatrix(world, transform, camera, billboard, kind);
    world.Multiply(mPrevWorldViewProjection, previousViewProjection);
}

void ViewParameterBlock::SetFog(float start, float end, const float colour[4]) {
    mFogStart = start;
    mFogEnd = end;
    std::copy(colour, colour + 4, mFogColor);
}

// The matrix function takes scale, rotation and translation, the reverse of this method's order.
void ViewParameterBlock::SetWorldScaled(const Vector3& translation, const Quaternion& rotation,
                                        const Vector3& scale) {
    Matrix4::TransformationScaled(mWorld, scale, rotation, translation);
}

// Sends only what differs from the previous block, in groups by what they depend on: world with
// camera, world alone, camera alone, fog. A null previous block sends every group the effect uses;
// a null camera skips both camera groups.
void ApplyViewParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                         const ViewParameterBlock& block, const ViewParameterBlock* previous) {
    bool sameWorld = false, sameCamera = false, sameFog = false;
    if (previous) {
        // Compares bits, not numbers: 0 and -0 count as different, which costs only a repeated
        // set.
        sameWorld = std::memcmp(&block.mWorld, &previous->mWorld, sizeof(Matrix4)) == 0;
        // Compares the pointer alone. A camera that moved since the previous block looks
        // unchanged, so the first draw after a move needs a null previous block or another camera.
        sameCamera = block.mpCamera == previous->mpCamera;
        sameFog = SameFog(block, *previous);
    }
    // These values belong to the target and not to the block, so they are sent only at the start
    // of a run.
    if (!previous && used.ContainsAny({eParam_sBackbufferParams, eParam_sViewport}))
        ApplyViewportParameters(sink);
    RenderCamera* const camera = block.mpCamera;
    if (camera && !(sameWorld && sameCamera))
        ApplyWorldCameraParameters(sink, used, block, *camera);
    if (!sameWorld)
        ApplyWorldParameters(sink, used, block);
    if (camera && !sameCamera)
        ApplyCameraParameters(sink, used, *camera);
    if (!sameFog) {
        if (used.Contains(eParam_sFogParams)) {
            // Fog from 10 to 110 sends 1 / 100 = 0.01. When the end is at or before the start, the
            // minimum range applies and the factor becomes about 1000000.
            const float range = std::max(block.mFogEnd - block.mFogStart, kMinFogRange);
            SetVector(sink, eParam_sFogParams, block.mFogStart, 1.0f / range, 0.0f, 0.0f);
        }
        SetVectorIfUsed(sink, used, eParam_sFogColor, block.mFogColor);
    }
    // From here on nothing is compared with the previous block; these values go out on every call.
    SetMatrixIfUsed(sink, used, eParam_sWorldViewProjectionMatrixPrev, block.mPrevWorldViewProjection);
    SetVectorIfUsed(sink, used, eParam_sClipPlane, block.mClipPlane);
    sink.SetFloat(eParam_s2DShadowNear, block.m2DShadowNear);
    sink.SetFloat(eParam_s2DShadowFar, block.m2DShadowFar);
}

// Both block pointers must refer to ViewParameterBlock objects, as the casts are unchecked. A null
// previous block is passed on and means a full set.
void ApplyViewParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                         const void* previous) {
    if (!effect || !block)
        return;
    EffectSink sink(*effect);
    ApplyViewParameters(sink, used, *static_cast<const ViewParameterBlock*>(block),
                        static_cast<const ViewParameterBlock*>(previous));
}

// Keeps the bit pattern and does not convert the number: 1 is stored as the tiny float with those
// bits, not as 1.0.
void DrawVariantBlock::SetValue0(uint32_t bits) {
    mValues[0] = std::bit_cast<float>(bits);
}

// The key covers the values only. The variant bits are read from the device and the after effects
// at this moment, so they go stale when either changes and the block is not computed again.
void DrawVariantBlock::ComputeKey() {
    Fnv1Begin(mKey);
    for (const float value : mValues)
        Fnv1AddFloat(mKey, value);
    // The shadow quality's own bits are left out: effects pick the shadow quality through the quality
    // word, and the variant word carries only what the device and the after effects decide.
    mVariantBits = 0;
    if (AfterEffects::GetRunningType() == eEffect_FX_DepthOfField)
        mVariantBits |= kDrawVariantDepthOfField;
    if (HasRenderCapability(eRenderCap_HardwareShadowMaps))
        mVariantBits |= kDrawVariantHardwareShadows;
    // Inverted against its neighbours: this bit marks a missing capability.
    if (!HasRenderCapability(eRenderCap_DepthReadBack))
        mVariantBits |= kDrawVariantNoDepthReadback;
    if (AfterEffects::GetSharpShadowsEnabled())
        mVariantBits |= kDrawVariantSharpShadows;
}

// Platform 7 gets 28 and every other value 64, including unknown or negative ones.
int32_t GetSkinningPaletteSize(int32_t platform) {
    return platform == kSmallPalettePlatform ? kSmallPaletteSize : kPaletteSize;
}
