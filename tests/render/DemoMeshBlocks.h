// The parameter blocks a draw of the demo's mesh effect carries in tests, each applied by its group's
// handler the way the parts owning the groups will: the view (the world-view-projection matrix), the
// textures (the diffuse map) and the lights (the first light's colour, and no ambient term).
//
//   SetParameterGroupHandler(eParamGroup_View, &ApplyDemoView);   // and the other two
//   item.mBlocks[eParamGroup_View] = {&viewBlock, version};
#pragma once
#include "foundation/Matrix4.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameters.h"

class C3Texture;

namespace cvtest {

struct DemoViewBlock {
    Matrix4 mWorldViewProjection; // rows dotted with the position
};
struct DemoTextureBlock {
    C3Texture* mpDiffuse = nullptr;
};
struct DemoLightBlock {
    float mColor[4] = {};
};

inline void ApplyDemoView(C3HlslEffect_D3D* effect, const C3EffectParameters&, const void* block,
                          const void*) {
    effect->SetMatrix(eParam_sWorldViewProjectionMatrix,
                      static_cast<const DemoViewBlock*>(block)->mWorldViewProjection);
}
inline void ApplyDemoTextures(C3HlslEffect_D3D* effect, const C3EffectParameters&, const void* block,
                              const void*) {
    effect->SetTexture(eParam_sDiffuseMap, static_cast<const DemoTextureBlock*>(block)->mpDiffuse);
}
inline void ApplyDemoLights(C3HlslEffect_D3D* effect, const C3EffectParameters&, const void* block,
                            const void*) {
    effect->SetVector(eParam_sLight0Color, static_cast<const DemoLightBlock*>(block)->mColor);
    // The demo's mesh effect adds the ambient term; these draws have none.
    const float noAmbient[4] = {};
    effect->SetVector(eParam_sSHParam0, noAmbient);
}

} // namespace cvtest
