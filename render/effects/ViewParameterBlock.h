// The view group's block (group 0: world, camera, fog, clip plane, 2D-shadow range, the previous frame's
// world-view-projection) with its handler, the small block of the variant bits a draw takes from the
// device and the running after effect, and the size of the skinning palette.
//
//   ViewParameterBlock block;                // defaults: identity world, no fog, no clip plane
//   block.SetFromAgent(agent, camera, false, 0);
//   block.SetFog(start, end, colour);
//   block.ComputeVariantBits();              // fog and clip-plane variants; before the item is queued
//
// The handler is installed for group 0 (InstallParameterBlockHandlers). Main thread only.
#pragma once
#include <cstdint>

#include "foundation/Matrix4.h"

class C3HlslEffect_D3D;
class EffectParameterSink;
struct C3EffectParameters;
class RenderAgent;
class RenderCamera;
struct Transform;

// Effect variant bits the view block asks for.
inline constexpr uint32_t kViewVariantFog = 0x400;
inline constexpr uint32_t kViewVariantClipPlane = 0x200000;

// How a billboard faces the camera (Matrix4's billboard rotations from the camera's world rotation).
enum BillboardKind : int32_t {
    eBillboard_HalfTurn = 0, // the camera's rotation turned about +y to face it
    eBillboard_Upright = 1,  // facing the camera, kept upright
    eBillboard_Axes = 2,     // the camera's forward with the object's own up
};

struct ViewParameterBlock {
    const ViewParameterBlock* mpSelf = nullptr; // the draw item's block reference
    uint32_t mVariantBits = 0;
    Matrix4 mWorld;
    RenderCamera* mpCamera = nullptr;
    float m2DShadowNear = 0.0f;
    float m2DShadowFar = 0.0f;
    uint32_t mUnused = 0; // kept with the layout; the handler reads nothing from it
    float mClipPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mFogColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The start above the end: no fog.
    float mFogStart = 1.0f;
    float mFogEnd = 0.0f;
    Matrix4 mPrevWorldViewProjection;

    // Self becomes this block; the fog variant when the fog ends at or after its start, the clip-plane
    // variant when any component of the plane is not 0.
    void ComputeVariantBits();
    // Rotation and translation of the transform; with a billboard of a known kind (and a camera), the
    // billboard rotation followed by the transform's translation. An unknown kind leaves `out` as given.
    static Matrix4& ComputeWorldMatrix(Matrix4& out, const Transform& transform, RenderCamera* camera,
                                       bool billboard, int32_t kind);
    void SetFromAgent(RenderAgent& agent, RenderCamera* camera, bool billboard, int32_t kind);
    void SetPreviousWorldViewProjection(const Transform& transform, RenderCamera* camera, bool billboard,
                                        int32_t kind, const Matrix4& previousViewProjection);
    void SetFog(float start, float end, const float colour[4]);
    // Scale, then rotation, then translation (text objects).
    void SetWorldScaled(const Vector3& translation, const Quaternion& rotation, const Vector3& scale);
};

// The group 0 handler (block and previous are ViewParameterBlocks): values shared with the previous
// block of the pass are not set again; without a camera nothing camera-dependent is set.
void ApplyViewParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                         const ViewParameterBlock& block, const ViewParameterBlock* previous);
void ApplyViewParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                         const void* previous);

// Effect variant bits a draw takes from the device and the running after effect.
inline constexpr uint32_t kDrawVariantDepthOfField = 0x20000;
inline constexpr uint32_t kDrawVariantHardwareShadows = 0x40000;
inline constexpr uint32_t kDrawVariantNoDepthReadback = 0x80000;
inline constexpr uint32_t kDrawVariantSharpShadows = 0x100000;

// Seven words: key, variant bits and five values whose meaning belongs to the parts that fill and read
// them (the shadow passes, mesh drawing).
struct DrawVariantBlock {
    static constexpr int32_t kValueCount = 5;

    uint32_t mKey = 0;
    uint32_t mVariantBits = 0;
    float mValues[kValueCount] = {1.0f, -1.0f, -1.0f, 1.0f, 1.0f};

    void Init() { *this = DrawVariantBlock(); }
    // The first value as a raw 32-bit word.
    void SetValue0(uint32_t bits);
    // Key = FNV-1 over the five values; variant bits from the running after effect, the device's
    // hardware shadow comparison and depth read-back, and the after-effect module's sharp switch.
    void ComputeKey();
};

// Matrices of the skinning palette: 28 on platform kind 7, else 64 (three vector registers each).
int32_t GetSkinningPaletteSize(int32_t platform);
