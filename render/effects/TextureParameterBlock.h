// The texture group's block (group 3): a draw's material textures (borrowed), its movie, and either its
// texture-coordinate transforms or a screen-space zoom; its key for batching, and the handler that binds
// the textures and sets the transforms. The owner (a triangle-set instance, a text object, debug drawing)
// fills the block, then computes the key before the block goes to draw items:
//
//   TextureParameterBlock block;
//   block.SetDiffuseTexture(texture);        // the white default when it has no device texture
//   block.SetTextureTransform0(scale, ...);  // mode 0: transforms
//   block.ComputeKey();
//
// Installed for group 3 (InstallParameterBlockHandlers). Main thread only.
#pragma once
#include <cstdint>

#include "foundation/Vector.h"

class C3HlslEffect_D3D;
class C3Texture;
class EffectParameterSink;
class RenderAgent;
class RenderCamera;
class RenderMoviePlayer;
struct C3EffectParameters;
struct Matrix4;

enum TextureCoordinateMode : int32_t {
    eTexCoordMode_Transforms = 0,
    eTexCoordMode_ScreenSpaceZoom = 1,
};

// The pieces of a texture-coordinate transform; the composition is TextureParameterBlock's.
struct TextureTransformParams {
    Vector2 mScale{1.0f, 1.0f};
    Vector2 mRotationPivot;
    Vector2 mTranslation;
    Vector2 mScalePivot;
    Vector2 mShear;
    Vector2 mShearPivot;
    float mAngleDegrees = 0.0f;
};

struct TextureParameterBlock {
    uint32_t mKey = 0;
    uint32_t mVariantBits = 0; // the block asks for no effect variant
    C3Texture* mpDiffuse = nullptr;
    C3Texture* mpNormalMap = nullptr;
    C3Texture* mpSpecularMap = nullptr;
    C3Texture* mpReflectionMap = nullptr;
    C3Texture* mpLightMap = nullptr;
    C3Texture* mpStaticShadowMap = nullptr;
    C3Texture* mpDetailMap = nullptr;
    C3Texture* mpDetailNormalMap = nullptr;
    C3Texture* mpToonTexture = nullptr;
    C3Texture* mpExtraTexture = nullptr; // keyed; no parameter reads it
    C3Texture* mpSubsurfaceScatteringMap = nullptr;
    RenderMoviePlayer* mpMovie = nullptr;
    int32_t mMode = eTexCoordMode_Transforms;
    float mTransform0[4] = {1.0f, 0.0f, 0.0f, 1.0f};   // m00, m01, m10, m11
    float mTranslations[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // t0.x, t0.y, t1.x, t1.y
    float mTransform1[4] = {1.0f, 0.0f, 0.0f, 1.0f};   // m00, m01, m10, m11
    float mLightmapTransform[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float mShadowmapTransform[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The screen-space zoom (mode 1).
    RenderCamera* mpCamera = nullptr;
    RenderAgent* mpObject = nullptr; // whose node places the zoom
    float mAspectRatio = 0.0f;
    float mZoomScaling = 0.0f;
    bool mbDepthScaling = false;
    uint32_t mReserved = 0;
    float mZoomPoint[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void Init() { *this = TextureParameterBlock(); }

    // Each stores the texture, or the white default when it is null or has no device texture. Setting the
    // diffuse texture clears the movie.
    void SetDiffuseTexture(C3Texture* texture);
    void SetSpecularMap(C3Texture* texture);
    void SetReflectionMap(C3Texture* texture);
    void SetLightMap(C3Texture* texture);
    void SetStaticShadowMap(C3Texture* texture);
    void SetDetailMap(C3Texture* texture);
    void SetToonTexture(C3Texture* texture);
    void SetExtraTexture(C3Texture* texture);
    void SetSubsurfaceScatteringMap(C3Texture* texture);
    // These take the default only for null: a normal map still loading keeps its slot.
    void SetNormalMap(C3Texture* texture);
    void SetDetailNormalMap(C3Texture* texture);
    // Stores the movie and clears the diffuse texture.
    void SetMovie(RenderMoviePlayer* movie);
    // The toon gradient of `key` bands, or the default for 0.
    void SetToonTextureByKey(int32_t key);
    void SetLightmapTransform(const float transform[4]);
    void SetShadowmapTransform(const float transform[4]);
    // Transform 0 and t0 (and mode 0); transform 1 and t1.
    void SetTextureTransform0(const TextureTransformParams& params);
    void SetTextureTransform1(const TextureTransformParams& params);
    // Stores the zoom (the point with w = 1) and sets mode 1.
    void SetScreenSpaceZoom(RenderCamera* camera, RenderAgent* object, float aspectRatio, float zoomScaling,
                            const Vector3& point, bool depthScaling);

    // FNV-1 over the texture identities (the static shadow map left out), the mode, and the transforms
    // (mode 0) or the zoom (mode 1); clears the variant bits.
    void ComputeKey();
};

// The texture-coordinate matrix of the transform pieces: scale about its pivot, shear about its pivot,
// rotation about z round its pivot, then the translation added to the translation row.
Matrix4& ComposeTextureTransform(Matrix4& out, const TextureTransformParams& params);

// The group 3 handler: transforms equal to the previous block's are not set again.
void ApplyTextureParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                            const TextureParameterBlock& block, const TextureParameterBlock* previous);
void ApplyTextureParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                            const void* previous);
