// A parameter sink that keeps the last values each parameter received, for the block handler tests.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"

namespace cvtest {

class ParameterSinkRecorder final : public EffectParameterSink {
public:
    void SetFloat(int32_t parameter, float value) override { mValues[parameter] = {value}; }
    void SetVector(int32_t parameter, const float value[4]) override {
        mValues[parameter] = std::vector<float>(value, value + 4);
    }
    void SetVectorArray(int32_t parameter, int32_t count, const float* values) override {
        mValues[parameter] = std::vector<float>(values, values + count * 4);
    }
    void SetTexture(int32_t parameter, C3Texture* texture) override { mTextures[parameter] = texture; }
    bool Has(int32_t parameter) const { return mValues.count(parameter) != 0; }
    const std::vector<float>& Get(int32_t parameter) const {
        static const std::vector<float> kNone;
        const auto it = mValues.find(parameter);
        return it == mValues.end() ? kNone : it->second;
    }

    std::map<int32_t, std::vector<float>> mValues;
    std::map<int32_t, C3Texture*> mTextures;
};

// Every parameter, as a pass that reads all of them.
inline C3EffectParameters AllParameters() {
    C3EffectParameters used;
    for (int32_t p = 0; p < kEffectParameterCount; ++p)
        used.Add(p);
    return used;
}

} // namespace cvtest
