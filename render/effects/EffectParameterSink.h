// Where a parameter-group handler writes its values: the effect being drawn (EffectParameterSinkOf), or
// a test's recorder. Each setter answers whether the current pass reads the parameter, as the effect's
// own setters do.
#pragma once
#include <cstdint>

class C3HlslEffect_D3D;
class C3Texture;
struct Matrix4;

class EffectParameterSink {
public:
    virtual ~EffectParameterSink() = default;
    virtual bool SetFloat(int32_t parameter, float value) = 0;
    virtual bool SetVector(int32_t parameter, const float value[4]) = 0;
    virtual bool SetVectorArray(int32_t parameter, int32_t count, const float* values) = 0;
    virtual bool SetMatrix(int32_t parameter, const Matrix4& value) = 0;
    virtual bool SetTexture(int32_t parameter, C3Texture* texture) = 0;
};

// The effect's setters behind the sink.
class EffectSink final : public EffectParameterSink {
public:
    explicit EffectSink(C3HlslEffect_D3D& effect) : mEffect(effect) {}
    bool SetFloat(int32_t parameter, float value) override;
    bool SetVector(int32_t parameter, const float value[4]) override;
    bool SetVectorArray(int32_t parameter, int32_t count, const float* values) override;
    bool SetMatrix(int32_t parameter, const Matrix4& value) override;
    bool SetTexture(int32_t parameter, C3Texture* texture) override;

private:
    C3HlslEffect_D3D& mEffect;
};
