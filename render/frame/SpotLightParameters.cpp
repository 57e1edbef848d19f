// The spot-light parameter block's handler.
#include "render/frame/SpotLightParameters.h"

#include "render/BuiltInTextures.h"
#include "render/C3Texture.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"

namespace {

// Sends a block of spot lights to an effect, slot by slot. The handler wraps the effect in a sink,
// and ApplySpotLightParameters looks up each slot's parameter ids in a table, so one loop serves
// all slots. Slots the block doesn't fill are still written, with zero intensity and a white map,
// so they keep nothing from an earlier draw that would light the scene.
struct SlotParameters {
    int32_t mMatrix, mViewMatrix, mTextureMatrix0, mTextureMatrix1, mIntensity, mMap;
};
// The row index is the slot index. The map ids count from 1 where the others count from 0, so slot
// 0 pairs LightSpot0 with SpotLight1Map.
const SlotParameters kSlots[kSpotLightSlots] = {
    {eParam_sLightSpot0Matrix, eParam_sLightSpot0ViewMatrix, eParam_sSpotTextureMatrix0_0,
     eParam_sSpotTextureMatrix1_0, eParam_sLightSpot0Intensity, eParam_sSpotLight1Map},
    {eParam_sLightSpot1Matrix, eParam_sLightSpot1ViewMatrix, eParam_sSpotTextureMatrix0_1,
     eParam_sSpotTextureMatrix1_1, eParam_sLightSpot1Intensity, eParam_sSpotLight2Map},
    {eParam_sLightSpot2Matrix, eParam_sLightSpot2ViewMatrix, eParam_sSpotTextureMatrix0_2,
     eParam_sSpotTextureMatrix1_2, eParam_sLightSpot2Intensity, eParam_sSpotLight3Map},
    {eParam_sLightSpot3Matrix, eParam_sLightSpot3ViewMatrix, eParam_sSpotTextureMatrix0_3,
     eParam_sSpotTextureMatrix1_3, eParam_sLightSpot3Intensity, eParam_sSpotLight4Map},
};

void SpotLightGroupHandler(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                           const void*) {
    if (!effect)
        return;
    EffectSink sink(*effect);
    ApplySpotLightParameters(sink, used, *static_cast<const SpotLightParameters*>(block));
}

} // namespace

void ApplySpotLightParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                              const SpotLightParameters& block) {
    // The loop runs over the table's slots rather than mCount, so a larger count can't read past
    // the table.
    for (int32_t i = 0; i < kSpotLightSlots; ++i) {
        const SlotParameters& p = kSlots[i];
        // With mCount = 2, slots 2 and 3 come here. Their matrices are left alone, as an intensity
        // of 0 is meant to cancel the light.
        if (i >= block.mCount) {
            SetFloatIfUsed(sink, used, p.mIntensity, 0.0f);
            if (used.Contains(p.mMap))
                sink.SetTexture(p.mMap, gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_White));
            continue;
        }
        const SpotLightParameters::Spot& spot = block.mSpots[i];
        // A matrix goes as four vector registers, row by row.
        SetVectorArrayIfUsed(sink, used, p.mMatrix, 4, &spot.mMatrix.m[0][0]);
        SetVectorArrayIfUsed(sink, used, p.mViewMatrix, 4, &spot.mViewMatrix.m[0][0]);
        SetVectorIfUsed(sink, used, p.mTextureMatrix0, spot.mTextureMatrix0);
        SetVectorIfUsed(sink, used, p.mTextureMatrix1, spot.mTextureMatrix1);
        SetFloatIfUsed(sink, used, p.mIntensity, spot.mIntensity);
        if (used.Contains(p.mMap)) {
            C3Texture* texture = spot.mpTexture;
            // The wrap modes are written into the texture's own sampler state before it is handed
            // to the sink, and they stay there after this draw. The built-in white texture is not
            // changed.
            if (texture) {
                // The spot's pattern repeats: its texture is sampled with wrapping whatever it was made with.
                C3SamplerStateBlock::SetField(texture->mSamplerState, eSS_AddressU, eAddress_Wrap);
                C3SamplerStateBlock::SetField(texture->mSamplerState, eSS_AddressV, eAddress_Wrap);
            } else {
                texture = gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_White);
            }
            sink.SetTexture(p.mMap, texture);
        }
    }
    // The mask is shared by all slots, so it is set once after the loop, even when mCount is 0. If
    // the hook returns null, the parameter is not touched.
    if (C3Texture* const mask = gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_SpotLight);
        mask && used.Contains(eParam_sSpotMaskTexture))
        sink.SetTexture(eParam_sSpotMaskTexture, mask);
}

void InstallSpotLightParameterHandler() {
    SetParameterGroupHandler(eParamGroup_SpotLights, &SpotLightGroupHandler);
}
