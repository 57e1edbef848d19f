// EffectParameterSink: where a group handler writes its values. The effect runtime is one sink (its
// setters fill the shadow registers of the current pass); tests record what a handler sets.
//
//   EffectRuntimeSink sink(effect);
//   ApplyLightParameters(sink, used, block, previous);
#pragma once
#include <cstdint>

class C3HlslEffect_D3D;
class C3Texture;

class EffectParameterSink {
public:
    virtual ~EffectParameterSink() = default;
    virtual void SetFloat(int32_t parameter, float value) = 0;
    virtual void SetVector(int32_t parameter, const float value[4]) = 0;
    virtual void SetVectorArray(int32_t parameter, int32_t count, const float* values) = 0;
    virtual void SetTexture(int32_t parameter, C3Texture* texture) = 0;
};

// The effect runtime as a sink.
class EffectRuntimeSink final : public EffectParameterSink {
public:
    explicit EffectRuntimeSink(C3HlslEffect_D3D* effect) : mpEffect(effect) {}
    void SetFloat(int32_t parameter, float value) override;
    void SetVector(int32_t parameter, const float value[4]) override;
    void SetVectorArray(int32_t parameter, int32_t count, const float* values) override;
    void SetTexture(int32_t parameter, C3Texture* texture) override;

private:
    C3HlslEffect_D3D* mpEffect;
};
