// C3HlslEffect_D3D: a compiled effect on the device: per pass its vertex and pixel shaders, the register
// of each effect parameter in each stage, the group register ranges, the render states it imposes and
// the parameters and groups it reads; per texture parameter the sampler states it imposes. It draws
// items pass by pass:
//
//   for (int32_t p = 0; p < effect->GetPassCount(); ++p) {
//       effect->BeginPass(p);
//       for (DrawItem& item : items) effect->Draw(item);
//       ResetParameterGroupCache();
//   }
//   effect->EndPass();
//
// Textures, sampler states, the vertex declaration, streams and the index buffer reach the device only
// when they differ from what the process-wide device caches hold; constants only per parameter group
// (EffectParameterGroups.h). Main thread only.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "render/C3RenderStateBlock.h"
#include "render/C3SamplerStateBlock.h"
#include "render/effects/C3Effect.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameters.h"

class C3EffectBinary;
class C3EffectBinaryDataCg;
class C3Texture;
struct Matrix4;
struct DrawItem;

namespace platform {
class GraphicsPixelShader;
class GraphicsVertexShader;
} // namespace platform

class C3HlslEffect_D3D final : public C3Effect {
public:
    // Samplers the device caches cover.
    static constexpr int32_t kSamplerCount = 16;

    struct Pass {
        platform::GraphicsVertexShader* mpVertexShader = nullptr; // owned; may be absent
        platform::GraphicsPixelShader* mpPixelShader = nullptr;   // owned; may be absent
        uint32_t mStreamFlags = 0;
        int32_t mVertexRegisters[kEffectParameterCount]; // -1: the stage does not read the parameter
        int32_t mPixelRegisters[kEffectParameterCount];
        EffectPassGroupRanges mGroupRanges{};
        C3RenderStateBlock mStateBlock = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock mStateMask = C3RenderStateBlock::GetDefault();
        C3EffectParameters mParameters;
        uint32_t mNeededGroups = 0;

        Pass();
        void ReleaseShaders();
    };

    // Makes the passes of a payload for a binary. A shader model above the device's or a shader the
    // device refuses leaves the effect without passes (it draws nothing), with a "Render" line.
    static C3HlslEffect_D3D* Create(const C3EffectBinary& binary, const C3EffectBinaryDataCg& payload);
    ~C3HlslEffect_D3D() override;

    int32_t GetPassCount() const { return mPasses.GetSize(); }
    const Pass* GetPass(int32_t index) const;
    // Ignored for an index outside the passes.
    void BeginPass(int32_t index);
    void EndPass();

    // Each answers whether the current pass reads the parameter in either stage; the values go to the
    // shadow registers, which reach the device when their group is committed.
    bool SetFloat(int32_t parameter, float value);
    bool SetVector(int32_t parameter, const float value[4]);
    bool SetVectorArray(int32_t parameter, int32_t count, const float* values);
    bool SetMatrix(int32_t parameter, const Matrix4& value);
    bool SetTexture(int32_t parameter, C3Texture* texture);

    // Nothing without a current pass.
    void Draw(const DrawItem& item);

    // The process-wide device caches back to nothing known (a new or reset device).
    static void ResetDeviceCaches();

private:
    C3HlslEffect_D3D(int32_t effectType, uint32_t variance, uint32_t features);
    bool CreateStage(Pass& pass, const C3EffectBinaryDataCg& payload, int32_t passIndex, bool vertex);
    bool SetRegisters(int32_t parameter, const float* values, int32_t count);
    void BindSampler(int32_t parameter, int32_t sampler, C3Texture* texture);

    DCArray<Pass> mPasses;
    C3SamplerStateBlock mSamplerBlocks[kTextureParameterCount] = {};
    C3SamplerStateBlock mSamplerMasks[kTextureParameterCount] = {};
    int32_t mCurrentPass = -1;
    uint32_t mBoundSamplers = 0;
    uint32_t mHighestStreamCount = 0;
};

// Profiler markers of the render passes: the formatted name (at most 1024 characters) in the colour of
// its kind (RenderEventColor). Names that come from data go through "%s", never as the format. The
// bracket closes with EndRenderEvent (app/window/RenderSurfaceMetrics.h).
void BeginRenderEvent(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
