// The texture block's setters, key and transform composition, and its group handler.
#include "render/effects/TextureParameterBlock.h"

#include "foundation/Matrix4.h"
#include "foundation/ScalarMath.h"
#include "render/BuiltInTextures.h"
#include "render/C3Texture.h"
#include "render/RenderSceneInputs.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"

#include <algorithm>
#include <cmath>

namespace {

// Collects a draw's textures, movie and texture-coordinate state, hashes them into a key and sends
// them to an effect. The setters swap missing textures for a white one as they store them, so the
// later steps see the replacement. ComputeKey must follow the last setter, because no setter
// refreshes the key. ApplyTextureParameters then sends the block through a sink, comparing its
// transforms with those of the previous block to skip equal ones. The mode, set by
// SetTextureTransform0 or SetScreenSpaceZoom, decides which coordinate values enter the key and
// whether the zoom is projected.
C3Texture* DefaultTexture() {
    return gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_White);
}

// A texture that cannot be sampled yet reads as white, so a material never samples garbage.
C3Texture* UsableOrDefault(C3Texture* texture) {
    // The test is made once, when the setter runs. A texture that gets its device texture later
    // stays replaced by white until the setter is called again.
    return texture && texture->GetD3DTexture() ? texture : DefaultTexture();
}

// Looks only at the pointer, so a texture without a device texture is stored as itself and its own
// identity enters the key.
C3Texture* GivenOrDefault(C3Texture* texture) {
    return texture ? texture : DefaultTexture();
}

Matrix4 Translation2D(float x, float y) {
    Matrix4 m;
    return Matrix4::Translation(m, Vector3(x, y, 0.0f));
}

void AddWords(uint32_t& key, const float (&values)[4]) {
    for (const float v : values)
        Fnv1AddFloat(key, v);
}

// A null object counts as 0, so an empty slot still adds a word to the key and the later slots
// keep their places in the hash.
template <class T> uint32_t IdentityOf(const T* object) {
    return object ? object->GetObjectId() : 0;
}

// An exact comparison without tolerance: the smallest difference sends the values again, and so
// does a NaN, which never equals itself.
bool Same(const float (&a)[4], const float (&b)[4]) {
    return std::equal(a, a + 4, b);
}

// Projects the zoom point and derives the shift that goes with the scaling. With scaling 0.25,
// depth 4 and a projected x of 0.5, k is 0.75 * 4 = 3 and the x translation 1.5; a projected y of
// 0.5 with aspect ratio 2 gives 3 * 0.5 / 2 = 0.75. A scaling of 1 makes k 0, so nothing shifts.
void ApplyScreenSpaceZoom(EffectParameterSink& sink, const TextureParameterBlock& block) {
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A zoom without its camera or object has nothing to project.
    if (block.mpCamera && block.mpObject) {
        const Transform node = block.mpObject->GetWorldTransform();
        Matrix4 world;
        Matrix4::RotationTranslation(world, node.mRot, node.mTrans);
        // Points are row vectors here, so the leftmost matrix applies first: object to world, then
        // world to view.
        const Matrix4 worldView = world * block.mpCamera->GetViewMatrix();
        const Vector4 point(block.mZoomPoint[0], block.mZoomPoint[1], block.mZoomPoint[2],
                            block.mZoomPoint[3]);
        // With depth scaling the shift grows with the point's view-space z; otherwise the factor 1
        // leaves it independent of distance.
        const float depth = block.mbDepthScaling ? (point * worldView).z : 1.0f;
        const Vector4 clip = point * (worldView * block.mpCamera->GetProjectionMatrix());
        const float k = (1.0f - block.mZoomScaling) * depth;
        // A point on the camera plane (w = 0) or an aspect of 0 gives no translation, never infinities.
        const float invW = SafeReciprocal(clip.w);
        const float translation[4] = {k * clip.x * invW,
                                      k * clip.y * invW * SafeReciprocal(block.mAspectRatio), 0.0f, 0.0f};
        sink.SetFloat(eParam_sScreenSpaceUVDepthScaling, depth);
        sink.SetFloat(eParam_sScreenSpaceUVScaling, block.mZoomScaling);
        sink.SetVector(eParam_sScreenSpaceUVTranslation, translation);
        sink.SetFloat(eParam_sScreenAspectRatio, block.mAspectRatio);
    }
    sink.SetVector(eParam_sTextureMatrix0, ones);
    sink.SetVector(eParam_sTextureMatrix1, ones);
}

} // namespace

void TextureParameterBlock::SetDiffuseTexture(C3Texture* texture) {
    mpDiffuse = UsableOrDefault(texture);
    mpMovie = nullptr;
}
void TextureParameterBlock::SetSpecularMap(C3Texture* texture) {
    mpSpecularMap = UsableOrDefault(texture);
}
void TextureParameterBlock::SetReflectionMap(C3Texture* texture) {
    mpReflectionMap = UsableOrDefault(texture);
}
void TextureParameterBlock::SetLightMap(C3Texture* texture) {
    mpLightMap = UsableOrDefault(texture);
}
void TextureParameterBlock::SetStaticShadowMap(C3Texture* texture) {
    mpStaticShadowMap = UsableOrDefault(texture);
}
void TextureParameterBlock::SetDetailMap(C3Texture* texture) {
    mpDetailMap = UsableOrDefault(texture);
}
void TextureParameterBlock::SetToonTexture(C3Texture* texture) {
    mpToonTexture = UsableOrDefault(texture);
}
void TextureParameterBlock::SetExtraTexture(C3Texture* texture) {
    mpExtraTexture = UsableOrDefault(texture);
}
void TextureParameterBlock::SetSubsurfaceScatteringMap(C3Texture* texture) {
    mpSubsurfaceScatteringMap = UsableOrDefault(texture);
}
void TextureParameterBlock::SetNormalMap(C3Texture* texture) {
    mpNormalMap = GivenOrDefault(texture);
}
void TextureParameterBlock::SetDetailNormalMap(C3Texture* texture) {
    mpDetailNormalMap = GivenOrDefault(texture);
}

// The diffuse slot becomes null, not white: ApplyTextureParameters then skips the diffuse bind and
// reports a size of zero.
void TextureParameterBlock::SetMovie(RenderMoviePlayer* movie) {
    mpMovie = movie;
    mpDiffuse = nullptr;
}

void TextureParameterBlock::SetToonTextureByKey(int32_t key) {
    mpToonTexture = key != 0 ? gBuiltInTextureHooks.GetToonTexture(key) : DefaultTexture();
}

// Copies four floats, so the caller's array must hold at least that many and may go away
// afterwards. The mode is left as it is.
void TextureParameterBlock::SetLightmapTransform(const float transform[4]) {
    std::copy(transform, transform + 4, mLightmapTransform);
}

void TextureParameterBlock::SetShadowmapTransform(const float transform[4]) {
    std::copy(transform, transform + 4, mShadowmapTransform);
}

void TextureParameterBlock::SetTextureTransform0(const TextureTransformParams& params) {
    Matrix4 m;
    ComposeTextureTransform(m, params);
    // Only the upper 2x2 part and the x and y of the translation row are kept; that is all a
    // two-dimensional coordinate needs from the matrix.
    const float rows[4] = {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]};
    std::copy(rows, rows + 4, mTransform0);
    mTranslations[0] = m.m[3][0];
    mTranslations[1] = m.m[3][1];
    mMode = eTexCoordMode_Transforms;
}

// Leaves the mode alone, unlike SetTextureTransform0: after SetScreenSpaceZoom, a call here does
// not bring the block back to transforms.
void TextureParameterBlock::SetTextureTransform1(const TextureTransformParams& params) {
    Matrix4 m;
    ComposeTextureTransform(m, params);
    const float rows[4] = {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]};
    std::copy(rows, rows + 4, mTransform1);
    mTranslations[2] = m.m[3][0];
    mTranslations[3] = m.m[3][1];
}

// Nothing is projected yet. The camera and object are kept as plain pointers and read when the
// block is applied, so both must still be alive then, and the zoom follows where they are at that
// moment.
void TextureParameterBlock::SetScreenSpaceZoom(RenderCamera* camera, RenderAgent* object, float aspectRatio,
                                               float zoomScaling, const Vector3& point, bool depthScaling) {
    mpCamera = camera;
    mpObject = object;
    mAspectRatio = aspectRatio;
    mZoomScaling = zoomScaling;
    mZoomPoint[0] = point.x;
    mZoomPoint[1] = point.y;
    mZoomPoint[2] = point.z;
    mZoomPoint[3] = 1.0f;
    mbDepthScaling = depthScaling;
    mMode = eTexCoordMode_ScreenSpaceZoom;
}

// Position matters in the hash: the same texture in the normal slot and in the specular slot gives
// different sequences of words. Any setter called afterwards leaves the key out of date.
void TextureParameterBlock::ComputeKey() {
    Fnv1Begin(mKey);
    for (const C3Texture* texture :
         {mpDiffuse, mpNormalMap, mpSpecularMap, mpReflectionMap, mpLightMap, mpDetailMap, mpDetailNormalMap})
        Fnv1AddWord(mKey, IdentityOf(texture));
    Fnv1AddWord(mKey, IdentityOf(mpMovie));
    Fnv1AddWord(mKey, uint32_t(mMode));
    for (const C3Texture* texture : {mpToonTexture, mpExtraTexture, mpSubsurfaceScatteringMap})
        Fnv1AddWord(mKey, IdentityOf(texture));
    // Only the values of the active mode are hashed, so leftover zoom values do not split blocks
    // that use transforms.
    if (mMode == eTexCoordMode_Transforms) {
        AddWords(mKey, mTransform0);
        AddWords(mKey, mTranslations);
        AddWords(mKey, mTransform1);
        AddWords(mKey, mLightmapTransform);
        AddWords(mKey, mShadowmapTransform);
    } else if (mMode == eTexCoordMode_ScreenSpaceZoom) {
        Fnv1AddWord(mKey, IdentityOf(mpCamera));
        Fnv1AddWord(mKey, IdentityOf(mpObject));
        Fnv1AddFloat(mKey, mAspectRatio);
        Fnv1AddFloat(mKey, mZoomScaling);
        Fnv1AddWord(mKey, mbDepthScaling ? 1u : 0u);
        Fnv1AddWord(mKey, mReserved);
        AddWords(mKey, mZoomPoint);
    }
    mVariantBits = 0;
}

// With row vectors the product reads left to right: scale, shear, rotate. Each pivot is moved to
// the origin and back, which keeps it fixed. With scale 2 about 0.5, a coordinate of 0.75 becomes
// 0.25 * 2 + 0.5 = 1.
Matrix4& ComposeTextureTransform(Matrix4& out, const TextureTransformParams& p) {
    Matrix4 scale;
    Matrix4::Scaling(scale, p.mScale.x, p.mScale.y, 1.0f);
    Matrix4 shear;
    // Only four cells are written, which relies on a new Matrix4 being the identity. The result is
    // x + shear.x * (y - pivot.y), and likewise for y. With shear.x 0.5 and pivot.y 0.5, the row y
    // = 0.5 stays put and y = 1 moves by 0.25.
    shear.m[0][1] = p.mShear.y;
    shear.m[1][0] = p.mShear.x;
    shear.m[3][0] = -(p.mShearPivot.y * p.mShear.x);
    shear.m[3][1] = -(p.mShearPivot.x * p.mShear.y);
    // A quaternion holds the sine and cosine of half the angle: 90 degrees gives 45, so z and w
    // are both about 0.707.
    const float half = p.mAngleDegrees * kDegToRad / 2.0f;
    Quaternion q(0.0f, 0.0f, std::sin(half), std::cos(half));
    q.Normalize();
    Matrix4 rotation;
    Matrix4::RotationQuaternion(rotation, q);
    out = Translation2D(-p.mScalePivot.x, -p.mScalePivot.y) * scale *
          Translation2D(p.mScalePivot.x, p.mScalePivot.y) * shear *
          Translation2D(-p.mRotationPivot.x, -p.mRotationPivot.y) * rotation *
          Translation2D(p.mRotationPivot.x, p.mRotationPivot.y);
    // Added after the product, so the translation is neither scaled, sheared nor rotated.
    out.m[3][0] += p.mTranslation.x;
    out.m[3][1] += p.mTranslation.y;
    return out;
}

void ApplyTextureParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                            const TextureParameterBlock& block, const TextureParameterBlock* previous) {
    // Without a previous block these flags are all false, so the first draw of a run sends its
    // transforms in full.
    const bool sameTransform0 = previous && Same(block.mTransform0, previous->mTransform0);
    const bool sameTranslations = previous && Same(block.mTranslations, previous->mTranslations);
    const bool sameTransform1 = previous && Same(block.mTransform1, previous->mTransform1);
    const bool sameLightmap = previous && Same(block.mLightmapTransform, previous->mLightmapTransform);
    const bool sameShadowmap = previous && Same(block.mShadowmapTransform, previous->mShadowmapTransform);

    if (block.mMode == eTexCoordMode_ScreenSpaceZoom)
        ApplyScreenSpaceZoom(sink, block);
    if (!sameTransform0)
        sink.SetVector(eParam_sTextureMatrix0, block.mTransform0);
    if (!sameTranslations)
        sink.SetVector(eParam_sTextureMatrix1, block.mTranslations);
    if (!sameTransform1)
        sink.SetVector(eParam_sTextureMatrix2, block.mTransform1);

    if (block.mpMovie) {
        const int32_t planes[RenderMoviePlayer::kPlaneCount] = {eParam_sMovieTex0, eParam_sMovieTex1,
                                                                eParam_sMovieTex2};
        for (int32_t i = 0; i < RenderMoviePlayer::kPlaneCount; ++i)
            BindTexture(sink, planes[i], block.mpMovie->GetPlaneTexture(i));
    }

    // A movie's pass has no diffuse texture: its size reads (0, 0).
    float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (used.Contains(eParam_sDiffuseMap) && block.mpDiffuse) {
        size[0] = float(block.mpDiffuse->mWidth);
        size[1] = float(block.mpDiffuse->mHeight);
        BindTexture(sink, eParam_sDiffuseMap, block.mpDiffuse);
    }
    sink.SetVector(eParam_sTextureSize0, size);

    BindTextureIfUsed(sink, used, eParam_sCartoonLightingMap, block.mpToonTexture);
    BindTextureIfUsed(sink, used, eParam_sSpecularMap, block.mpSpecularMap);
    BindTextureIfUsed(sink, used, eParam_sReflectionMap, block.mpReflectionMap);

    // The static shadow map and the bump lookup are considered only inside this branch: an effect
    // that uses them without the light map gets neither from here.
    if (used.Contains(eParam_sLightMap)) {
        BindTexture(sink, eParam_sLightMap, block.mpLightMap);
        if (!sameLightmap)
            sink.SetVector(eParam_sLightmapMatrix, block.mLightmapTransform);
        if (used.Contains(eParam_sStaticShadowMap)) {
            BindTexture(sink, eParam_sStaticShadowMap, block.mpStaticShadowMap);
            if (!sameShadowmap)
                sink.SetVector(eParam_sShadowmapMatrix, block.mShadowmapTransform);
        }
        if (used.Contains(eParam_sBumpLightmapLookup))
            BindTexture(sink, eParam_sBumpLightmapLookup,
                        gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_BumpLightmapLookup));
    }

    // The detail normal map likewise depends on the detail map being used.
    if (used.Contains(eParam_sDetailMap)) {
        BindTexture(sink, eParam_sDetailMap, block.mpDetailMap);
        BindTextureIfUsed(sink, used, eParam_sDetailNormalMap, block.mpDetailNormalMap);
    }
    BindTextureIfUsed(sink, used, eParam_sNormalMap, block.mpNormalMap);
    BindTextureIfUsed(sink, used, eParam_sSubsurfaceScatteringMap, block.mpSubsurfaceScatteringMap);
    if (used.Contains(eParam_sBeckmannLookup))
        BindTexture(sink, eParam_sBeckmannLookup,
                    gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_BeckmannLookup));
}

// The untyped entry point. The pointers are cast without a check, so both must come from
// TextureParameterBlock objects. A null effect or block does nothing, while a null previous block
// is valid and means a full set.
void ApplyTextureParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                            const void* previous) {
    if (!effect || !block)
        return;
    EffectSink sink(*effect);
    ApplyTextureParameters(sink, used, *static_cast<const TextureParameterBlock*>(block),
                           static_cast<const TextureParameterBlock*>(previous));
}
