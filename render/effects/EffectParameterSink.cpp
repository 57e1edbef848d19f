// The effect's setters behind the parameter sink.
#include "render/effects/EffectParameterSink.h"

#include "foundation/Matrix4.h"
#include "render/effects/C3HlslEffect_D3D.h"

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
