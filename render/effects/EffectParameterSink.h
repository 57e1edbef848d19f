// Where a parameter-group handler writes its values: the effect being drawn (EffectParameterSinkOf), or
// a test's recorder. Each setter answers whether the current pass reads the parameter, as the effect's
// own setters do.
#pragma once
#include <cstdint>

class C3HlslEffect_D3D;
class C3Texture;
struct C3EffectParameters;
struct Color;
struct Matrix4;
struct Vector4;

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

// Four values as one vector register.
void SetVector(EffectParameterSink& sink, int32_t parameter, float x, float y, float z, float w);
// A texture's mips are made resident before it is bound; no texture binds nothing.
void BindTexture(EffectParameterSink& sink, int32_t parameter, C3Texture* texture);

// The setters a handler uses for values that are cheap to compute: each writes only when the pass reads
// the parameter (`used` holds it), so no effect is handed a constant it has no register for.
void SetFloatIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                    float value);
void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const float value[4]);
void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter, float x,
                     float y, float z, float w);
void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const Vector4& value);
void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const Color& value);
void SetVectorArrayIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                          int32_t count, const float* values);
void SetMatrixIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const Matrix4& value);
void SetTextureIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                      C3Texture* texture);
void BindTextureIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                       C3Texture* texture);
