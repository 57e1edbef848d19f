// Light selection of a light group: which of its lights light one object, ranked, and the spot lights the
// shadow passes project on their own.
#include "foundation/ScratchBuffer.h"
#include "render/LightGroup.h"
#include "render/RenderDevice.h"
#include "render/effects/RenderInputs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Perceived brightness of the light's colour.
constexpr float kLuminanceRed = 0.3f;
constexpr float kLuminanceGreen = 0.59f;
constexpr float kLuminanceBlue = 0.11f;
// The narrowest span between a point light's minimum and maximum distance.
constexpr float kMinPointRange = 0.001f;
// The light that already lights the object first keeps its place unless another one clearly wins.
constexpr float kPreferredLightFactor = 10.0f;
// A negative wrap-around scales the brightness term down this much.
constexpr float kNegativeWrapBrightnessScale = 0.01f;
// Up to this many entries the ranking keeps equal entries in the group's order.
constexpr int32_t kStableSortLimit = 32;
// The legacy limits of point and directional lights per object.
constexpr int32_t kLegacyPointLimit = 3;
constexpr int32_t kLegacyDirectionalLimit = 1;

const Color kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

using Entry = LightGroup::SortedLightEntry;

// A score that is not a number (a light key set to 0/0 by a script) ranks below every other, so the
// ranking stays a strict order and the sort never walks past its range.
float RankedScore(float score) {
    return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score;
}

// Key lights first; among equal flags the higher score first.
bool RanksBefore(const Entry& a, const Entry& b) {
    if (a.mbKeyLight != b.mbKeyLight)
        return a.mbKeyLight;
    return RankedScore(a.mScore) > RankedScore(b.mScore);
}

void Rank(Entry* entries, int32_t count) {
    if (count > kStableSortLimit) {
        std::sort(entries, entries + count, RanksBefore);
        return;
    }
    for (int32_t i = 1; i < count; ++i) {
        const Entry moving = entries[i];
        int32_t j = i;
        for (; j > 0 && RanksBefore(moving, entries[j - 1]); --j)
            entries[j] = entries[j - 1];
        entries[j] = moving;
    }
}

bool GivesLight(const RenderLight& light) {
    if (light.mColorCorrection > 0.0f)
        return true;
    return light.mIntensity > 0.0f && light.mDimmer > 0.0f && !(light.mKeyColor == kOpaqueBlack);
}

float PointScore(const RenderLight& light, float distance, float radius, float brightness) {
    float range = light.mFarDistance - light.mNearDistance;
    if (range <= kMinPointRange)
        range = kMinPointRange;
    const float half = 0.5f * radius;
    const float nearSide =
        std::max(0.0f, 1.0f - std::max(0.0f, distance - half - light.mNearDistance) / range);
    const float farSide =
        std::max(0.0f, 1.0f - std::max(0.0f, distance + half - light.mNearDistance) / range);
    const float falloff = (nearSide * nearSide + farSide * farSide) * 0.5f;
    const float wrap = light.mWrapAround;
    const float bias =
        (wrap >= 0.0f || std::isnan(wrap)) ? wrap + brightness : brightness * kNegativeWrapBrightnessScale;
    return falloff * ((light.mSpecularIntensity + 1.0f) * 0.5f + bias);
}

void Append(LightGroup::SortedLights& out, const Entry* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        out.push_back(entries[i]);
}

} // namespace

void LightGroup::SelectLights(const Vector3& centre, float radius, const RenderLight* preferred,
                              SortedLights& points, SortedLights& directionals, SortedLights& simples,
                              const RenderLight*& nearestAmbient) const {
    SelectLights(centre, radius, preferred, points, directionals, simples, nearestAmbient,
                 RenderDevice::GetSettings().mbLegacyLightLimits);
}

void LightGroup::SelectLights(const Vector3& centre, float radius, const RenderLight* preferred,
                              SortedLights& points, SortedLights& directionals, SortedLights& simples,
                              const RenderLight*& nearestAmbient, bool legacyLimits) const {
    nearestAmbient = nullptr;
    const int32_t capacity = mLights.GetSize() + 1;
    const int bytes = static_cast<int>(sizeof(Entry)) * capacity;
    ScopedTempBuffer pointBuffer(bytes, alignof(Entry));
    ScopedTempBuffer directionalBuffer(bytes, alignof(Entry));
    ScopedTempBuffer simpleBuffer(bytes, alignof(Entry));
    if (!pointBuffer.Get() || !directionalBuffer.Get() || !simpleBuffer.Get())
        return;
    Entry* const p = new (pointBuffer.Get()) Entry[capacity];
    Entry* const d = new (directionalBuffer.Get()) Entry[capacity];
    Entry* const s = new (simpleBuffer.Get()) Entry[capacity];
    int32_t pointCount = 0, directionalCount = 0, simpleCount = 0;
    float nearestSquared = 0.0f;

    for (const RenderLight* light : mLights) {
        if (!light || !light->mbTurnedOn || !GivesLight(*light))
            continue;
        const Color& c = light->mKeyColor;
        const float brightness = (kLuminanceRed * c.r + kLuminanceGreen * c.g + kLuminanceBlue * c.b) *
                                 light->mIntensity * light->mDimmer;
        switch (light->mLightType) {
        case eLightType_PointLight:
        case eLightType_PointLightSimple:
        case eLightType_LocalAmbientFalloff: {
            const float distance = (centre - light->mPosition).Length();
            // A NaN comparison keeps the light.
            if (distance - radius > light->mFarDistance)
                break;
            if (light->mLightType == eLightType_PointLight) {
                float score = PointScore(*light, distance, radius, brightness);
                if (light == preferred)
                    score *= kPreferredLightFactor;
                p[pointCount++] = {light, score, light->mbKeyLight};
            } else {
                s[simpleCount++] = {light, brightness, light->mbKeyLight};
            }
            break;
        }
        case eLightType_Directional:
            d[directionalCount++] = {light, brightness, light->mbKeyLight};
            break;
        case eLightType_LocalAmbient: {
            const Vector3 offset = centre - light->mPosition;
            const float squared = offset.Dot(offset);
            if (!nearestAmbient || squared < nearestSquared) {
                nearestAmbient = light;
                nearestSquared = squared;
            }
            break;
        }
        default:
            break;
        }
    }

    Rank(p, pointCount);
    Rank(d, directionalCount);
    Rank(s, simpleCount);
    if (legacyLimits) {
        pointCount = std::min(pointCount, kLegacyPointLimit);
        directionalCount = std::min(directionalCount, kLegacyDirectionalLimit);
        simpleCount = 0;
    }
    Append(points, p, pointCount);
    Append(directionals, d, directionalCount);
    Append(simples, s, simpleCount);
}

void LightGroup::GetSpotLights(DCArray<const RenderLight*>& out) const {
    out.Clear();
    for (const RenderLight* light : mLights)
        if (light &&
            (light->mLightType == eLightType_SpotLight || light->mLightType == eLightType_SpotLightMultiply))
            out.PushBack(light);
}
