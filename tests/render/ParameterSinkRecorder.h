// Test stand-ins for the parameter-block tests: a sink that records what a handler sets (and answers
// "used" for the parameters of its set), a camera with fixed matrices and values, an agent at a fixed
// transform, and built-in textures installed for the test's life.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/Matrix4.h"
#include "render/BuiltInTextures.h"
#include "render/RenderSceneInputs.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"

namespace cvtest {

class ParameterSinkRecorder final : public EffectParameterSink {
public:
    explicit ParameterSinkRecorder(const C3EffectParameters& used) : mUsed(used) {}

    bool SetFloat(int32_t parameter, float value) override { return Record(parameter, {value}); }
    bool SetVector(int32_t parameter, const float value[4]) override {
        return Record(parameter, {value[0], value[1], value[2], value[3]});
    }
    bool SetVectorArray(int32_t parameter, int32_t count, const float* values) override {
        return Record(parameter, std::vector<float>(values, values + 4 * count));
    }
    bool SetMatrix(int32_t parameter, const Matrix4& value) override {
        return Record(parameter, std::vector<float>(&value.m[0][0], &value.m[0][0] + 16));
    }
    bool SetTexture(int32_t parameter, C3Texture* texture) override {
        mTextures[parameter] = texture;
        mOrder.push_back(parameter);
        return mUsed.Contains(parameter);
    }

    // Every parameter set, in order (repeats included).
    const std::vector<int32_t>& Order() const { return mOrder; }
    bool WasSet(int32_t parameter) const { return mValues.count(parameter) || mTextures.count(parameter); }
    // The last values set; empty when none.
    std::vector<float> Values(int32_t parameter) const {
        const auto it = mValues.find(parameter);
        return it == mValues.end() ? std::vector<float>() : it->second;
    }
    C3Texture* Texture(int32_t parameter) const {
        const auto it = mTextures.find(parameter);
        return it == mTextures.end() ? nullptr : it->second;
    }
    void Clear() {
        mValues.clear();
        mTextures.clear();
        mOrder.clear();
    }

private:
    bool Record(int32_t parameter, std::vector<float> values) {
        mValues[parameter] = std::move(values);
        mOrder.push_back(parameter);
        return mUsed.Contains(parameter);
    }

    C3EffectParameters mUsed;
    std::map<int32_t, std::vector<float>> mValues;
    std::map<int32_t, C3Texture*> mTextures;
    std::vector<int32_t> mOrder;
};

// A set of the listed parameters.
C3EffectParameters ParameterSet(std::initializer_list<int32_t> parameters);
// Every parameter.
C3EffectParameters AllParameters();

class FixedCamera final : public RenderCamera {
public:
    Matrix4 mView;
    Matrix4 mProjection;
    Transform mWorld;
    float mNear = 1.0f;
    float mFar = 101.0f;
    Vector2 mFov{1.0f, 0.5f};
    Vector3 mCorners[kFrustumCornerCount];
    CameraPostEffectValues mPostEffects;

    const Matrix4& GetViewMatrix() override { return mView; }
    const Matrix4& GetProjectionMatrix() override { return mProjection; }
    Transform GetWorldTransform() override { return mWorld; }
    float GetNearClip() const override { return mNear; }
    float GetFarClip() const override { return mFar; }
    Vector2 GetFOVRadians() override { return mFov; }
    void GetFrustumCorners(Vector3 corners[kFrustumCornerCount]) override {
        for (int32_t i = 0; i < kFrustumCornerCount; ++i)
            corners[i] = mCorners[i];
    }
    CameraPostEffectValues GetPostEffectValues() const override { return mPostEffects; }
};

class FixedAgent final : public RenderAgent {
public:
    Transform mWorld;
    float mShadowNear = 0.0f;
    float mShadowFar = 0.0f;

    Transform GetWorldTransform() override { return mWorld; }
    void Get2DShadowDistances(float& nearDistance, float& farDistance) override {
        nearDistance = mShadowNear;
        farDistance = mShadowFar;
    }
};

// Installs built-in textures (each kind its own texture object, made on the device when one exists) and
// toon textures by band count; puts the empty hooks back when it goes.
class InstalledBuiltInTextures {
public:
    InstalledBuiltInTextures();
    ~InstalledBuiltInTextures();
    static C3Texture* Get(int32_t kind);
    static C3Texture* Toon(int32_t bands);
};

} // namespace cvtest
