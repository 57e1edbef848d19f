// The effect runtime as a parameter sink.
#include "render/effects/EffectParameterSink.h"

#include "render/effects/C3HlslEffect_D3D.h"

void EffectRuntimeSink::SetFloat(int32_t parameter, float value) {
    if (mpEffect)
        mpEffect->SetFloat(parameter, value);
}

void EffectRuntimeSink::SetVector(int32_t parameter, const float value[4]) {
    if (mpEffect)
        mpEffect->SetVector(parameter, value);
}

void EffectRuntimeSink::SetVectorArray(int32_t parameter, int32_t count, const float* values) {
    if (mpEffect)
        mpEffect->SetVectorArray(parameter, count, values);
}

void EffectRuntimeSink::SetTexture(int32_t parameter, C3Texture* texture) {
    if (mpEffect)
        mpEffect->SetTexture(parameter, texture);
}
