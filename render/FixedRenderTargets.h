// FixedRenderTargets: the 27 numbered images the frame passes and the post effects hand each other (the
// main colour image, the scene depth, the blur chain, linear depth, occlusion, anti-aliasing edges...):
// per id a size from the game area, a creation kind, a pooled target borrowed on first write in a frame,
// an optional ping-pong partner, and whether the id holds this frame's image.
//
//   FixedRenderTargets::AllocatePingPong(id, passes);      // odd: pass 0 writes the primary
//   for (pass 0 .. passes-1) { bind GetWriteTarget(id); draw; if (not last) Swap(id); }
//   FixedRenderTargets::MarkValid(id, true);             // the last pass wrote the primary
//   FixedRenderTargets::ReleasePingPong(id);
//
// Targets go back to the pool at the end of every frame (EndFrame); the pool keeps them for its idle
// frames, so the same textures come back next frame. Entries hold their targets weakly: a target the
// pool destroys (device re-creation) reads as absent. Main thread only.
#pragma once
#include <cstdint>

class C3RenderTarget;

// The ids with a role of their own (the others are sized and typed, and nothing renders into them).
enum FixedRenderTargetId : int32_t {
    eFixedTarget_MainColor = 0,
    eFixedTarget_SceneDepth = 1,
    eFixedTarget_GaussX1 = 2,
    eFixedTarget_GaussX2 = 3,
    eFixedTarget_GaussX3 = 4,
    eFixedTarget_GaussX4 = 5,
    eFixedTarget_GlowSource = 7,
    eFixedTarget_2DShadow = 8,
    eFixedTarget_2DShadowMask = 9,
    eFixedTarget_Normal = 10,
    eFixedTarget_Outline = 11,
    eFixedTarget_Depth = 12,
    eFixedTarget_GBuffer0 = 13,
    eFixedTarget_LinearDepth = 14,
    eFixedTarget_LinearDepthQuarter = 15,
    eFixedTarget_BlurredLinearDepth = 16,
    eFixedTarget_SMAAEdges = 19,
    eFixedTarget_SMAABlend = 20,
    eFixedTarget_DynamicLight = 21,
    eFixedTarget_HalfFloatSpare = 22, // a half-float image kept beside the dynamic light map
    eFixedTarget_Occlusion = 23,
    eFixedTarget_OcclusionQuarter = 24,
    eFixedTarget_Velocity = 25,
    eFixedTarget_VelocityPrev = 26,
    // An input slot that reads no target; never checked.
    eFixedTarget_None = 28,
};

class FixedRenderTargets {
public:
    static constexpr int32_t kCount = 27;

    // Empties every entry (targets held go back to the pool) and sizes the 27 ids from the letterboxed
    // game area W x H: most ids W x H; 15 and 24 W/2 x H/2; 2 to 5 a square S, S/2, S/4, S/8 with S = 512
    // when max(W, H) / 4 > 256, 256 when it is > 128, else 128.
    static void UpdateSizes();
    // Borrows the primary from the pool when the id has none: the id's creation kind at its size (id 11
    // twice the size in high and medium shadow quality, falling back to its size). False when the id is
    // out of range, the sizes were never set or the pool made nothing.
    static bool Ensure(int32_t id);
    // The target passes render into (the ping-pong write target while a second exists, else the
    // primary), borrowed first when needed; null out of range or when nothing could be borrowed.
    static C3RenderTarget* GetWriteTarget(int32_t id);
    // What effects sample: id 0 reads as id 7 under the glow switch and as id 8 under the 2D-shadow
    // switch; then the ping-pong read target when set, else the write side. Borrows nothing.
    static C3RenderTarget* GetReadTexture(int32_t id);
    // Ignored out of range.
    static void MarkValid(int32_t id, bool valid);
    static bool IsValid(int32_t id);
    static void InvalidateAll();

    // Borrows a second target for `passCount` passes with a swap between passes, arranged so that the
    // last pass writes the primary: odd counts write the primary first, even counts the second (which
    // the primary is then read beside). A second held before goes back first. Nothing without a primary.
    static void AllocatePingPong(int32_t id, int32_t passCount);
    // With a second only: the written target becomes the read one, the write goes to the other.
    static void Swap(int32_t id);
    static void ReleasePingPong(int32_t id);
    // Second and primary back to the pool.
    static void Release(int32_t id);
    // After a chained post effect: id 0's ping-pong turns when the effect wrote it, then every id the
    // scene does not produce is given back and becomes invalid (InvalidateDerived).
    static void SwapMainAndInvalidate(bool mainWritten);
    static void InvalidateDerived();
    // Every id gives back what it holds.
    static void ReleaseAll();
    // Once per frame: ReleasePingPong(0), ReleaseAll.
    static void EndFrame();
    // ReleaseAll, every pooled target destroyed, no entries (device re-creation and shutdown).
    static void Destroy();

    // The texel size post effects read ("sDeltaU", "sDeltaV"): 1 / width and 1 / height of the id's
    // write-side target (its entry size while it has none); the square blur ids 2 to 5 use 1 / width for
    // both. A zero size gives 0, not infinity. Ignored out of range.
    static void SetTexelSize(int32_t id);
    static void GetTexelSize(float& deltaU, float& deltaV);

    // Set by the post effects for the first pass of the first blur node.
    static void SetGlowSwitch(bool on);
    static void Set2DShadowSwitch(bool on);
    // The id the running post effect writes ("sTempTextureMap" reads its read side); -1 when none.
    static void SetTempTextureId(int32_t id);
    static int32_t GetTempTextureId();

    // The id whose read side a texture parameter samples (the parameter list's index); -1 for a
    // parameter that names no fixed target ("sTempTextureMap" included: it follows SetTempTextureId).
    static int32_t GetTargetIdOfParameter(int32_t parameter);

    // The size an id is borrowed at; 0 x 0 out of range or before UpdateSizes.
    static void GetSize(int32_t id, int32_t& width, int32_t& height);
    // The primary and the ping-pong partner as held; null when absent.
    static C3RenderTarget* GetPrimary(int32_t id);
    static C3RenderTarget* GetSecond(int32_t id);

    // The render device's hooks: Destroy on release, UpdateSizes after creation, GetReadTexture for what
    // effects sample.
    static void InstallHooks();
};
