// The quality state and the table from render quality level to shadow and effect quality.
#include "render/effects/RenderQuality.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "render/RenderCapabilities.h"
#include "render/effects/EffectFlags.h"

namespace {

// Keeps one quality level with the shadow and effect qualities derived from it.
// SetRenderQualityLevel is the only writer and stores the three values together, so the getters
// just read them and never derive anything. The device's shader capability is asked when a changed
// level is stored, and again when GetMaxOfferedRenderQualityLevel answers.
struct QualityState {
    int32_t mLevel = kMaxRenderQualityLevel;
    int32_t mEffectQuality = eEffectQuality_High;
    int32_t mShadowQuality = 0;
};

QualityState gQuality;

} // namespace

void SetRenderQualityLevel(int32_t level) {
    if (level == gQuality.mLevel)
        return;
    gQuality.mLevel = level;
    // The high-quality effects need shader model 3.
    const int32_t best =
        HasRenderCapability(eRenderCap_ShaderModel3) ? eEffectQuality_High : eEffectQuality_Low;
    // Shadow quality does not fall steadily with the level: 7 gives 1, while 6 gives 0 again but
    // with low effects. Without shader model 3, level 8 still gets shadow 1, with low effects. A
    // level outside 4 to 9 lands in the default branch, yet GetRenderQualityLevel returns it as it
    // was given.
    switch (level) {
    case 9:
        gQuality.mShadowQuality = 0;
        gQuality.mEffectQuality = best;
        break;
    case 7:
    case 8:
        gQuality.mShadowQuality = 1;
        gQuality.mEffectQuality = best;
        break;
    case 5:
    case 6:
        gQuality.mShadowQuality = 0;
        gQuality.mEffectQuality = eEffectQuality_Low;
        break;
    case 4:
        gQuality.mShadowQuality = 2;
        gQuality.mEffectQuality = eEffectQuality_Low;
        break;
    default:
        gQuality.mShadowQuality = kShadowQualityOff;
        gQuality.mEffectQuality = eEffectQuality_Low;
        break;
    }
}

int32_t GetRenderQualityLevel() {
    return gQuality.mLevel;
}

int32_t GetMaxOfferedRenderQualityLevel() {
    // The levels above 6 are offered only where their high-quality effects can run.
    constexpr int32_t kMaxLevelWithoutShaderModel3 = 6;
    return HasRenderCapability(eRenderCap_ShaderModel3) ? kMaxRenderQualityLevel
                                                        : kMaxLevelWithoutShaderModel3;
}

int32_t GetEffectQuality() {
    return gQuality.mEffectQuality;
}

int32_t GetShadowQuality() {
    return gQuality.mShadowQuality;
}

const char* GetEffectTechniqueName(int32_t quality) {
    switch (quality) {
    case eEffectQuality_High:
        return "DefaultTechnique";
    case eEffectQuality_Low:
        return "DefaultTechnique_Medium2";
    default:
        return "Unknown";
    }
}
