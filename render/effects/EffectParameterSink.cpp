// The effect's setters behind the parameter sink, and the setters handlers share.
#include "render/effects/EffectParameterSink.h"

#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "render/C3Texture.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameters.h"

// Forwards shader constants and textures to one effect and supplies the helper functions that
// handlers call on a sink. EffectSink passes each call unchanged to the effect it holds by
// reference, so that effect must outlive the sink, and hands back its answer. The free functions
// work on the abstract interface and drop that answer. The IfUsed variants test the caller's
// parameter set first and touch the sink only on a hit, either directly or through SetVector or
// BindTexture.
bool EffectSink::SetFloat(int32_t parameter, float value) {
    return mEffect.SetFloat(parameter, value);
}

bool EffectSink::SetVector(int32_t parameter, const float value[4]) {
    return mEffect.SetVector(parameter, value);
}

bool EffectSink::SetVectorArray(int32_t parameter, int32_t count, const float* values) {
    return mEffect.SetVectorArray(parameter, count, values);
}

bool EffectSink::SetMatrix(int32_t parameter, const Matrix4& value) {
    return mEffect.SetMatrix(parameter, value);
}

bool EffectSink::SetTexture(int32_t parameter, C3Texture* texture) {
    return mEffect.SetTexture(parameter, texture);
}

void SetVector(EffectParameterSink& sink, int32_t parameter, float x, float y, float z, float w) {
    // The array lives in this stack frame, so a sink must use or copy the four floats before its
    // SetVector returns.
    const float values[4] = {x, y, z, w};
    sink.SetVector(parameter, values);
}

void BindTexture(EffectParameterSink& sink, int32_t parameter, C3Texture* texture) {
    // Null leaves the sink untouched, so whatever was set for this parameter earlier is not
    // cleared here.
    if (!texture)
        return;
    texture->EnsureMipsLoaded();
    sink.SetTexture(parameter, texture);
}

void SetFloatIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                    float value) {
    if (used.Contains(parameter))
        sink.SetFloat(parameter, value);
}

void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const float value[4]) {
    if (used.Contains(parameter))
        sink.SetVector(parameter, value);
}

void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter, float x,
                     float y, float z, float w) {
    if (used.Contains(parameter))
        SetVector(sink, parameter, x, y, z, w);
}

void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const Vector4& value) {
    // The four-float overload makes the membership test, so it is not repeated here.
    SetVectorIfUsed(sink, used, parameter, value.x, value.y, value.z, value.w);
}

void SetVectorIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const Color& value) {
    SetVectorIfUsed(sink, used, parameter, value.r, value.g, value.b, value.a);
}

void SetVectorArrayIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                          int32_t count, const float* values) {
    if (used.Contains(parameter))
        sink.SetVectorArray(parameter, count, values);
}

void SetMatrixIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                     const Matrix4& value) {
    if (used.Contains(parameter))
        sink.SetMatrix(parameter, value);
}

void SetTextureIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                      C3Texture* texture) {
    // Unlike BindTextureIfUsed, this passes a null texture on to the sink and does not call
    // EnsureMipsLoaded.
    if (used.Contains(parameter))
        sink.SetTexture(parameter, texture);
}

void BindTextureIfUsed(EffectParameterSink& sink, const C3EffectParameters& used, int32_t parameter,
                       C3Texture* texture) {
    // The set is tested first, so mips are not requested for a texture the pass does not read.
    if (used.Contains(parameter))
        BindTexture(sink, parameter, texture);
}
