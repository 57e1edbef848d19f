// The light and material blocks as the handlers of parameter groups 4 and 2 on the effect runtime.
#include "render/effects/LightParameterHandler.h"

#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/MaterialParameterBlock.h"
#include "render/effects/RenderQuality.h"

namespace {

// The block arrives untyped and its cast is unchecked, so this handler must stay registered for
// the group that carries a LightParameterBlock. The block is dereferenced and must not be null,
// while previous is passed on as a pointer and a null stays null.
void LightGroupHandler(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                       const void* previous) {
    if (!effect)
        return;
    EffectSink sink(*effect);
    ApplyLightParameters(sink, used, *static_cast<const LightParameterBlock*>(block),
                         static_cast<const LightParameterBlock*>(previous));
}

// Works as the light handler does, but also passes the effect quality, read anew on each call
// rather than stored at installation.
void MaterialGroupHandler(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                          const void* previous) {
    if (!effect)
        return;
    EffectSink sink(*effect);
    ApplyMaterialParameters(sink, used, *static_cast<const MaterialParameterBlock*>(block),
                            static_cast<const MaterialParameterBlock*>(previous), GetEffectQuality());
}

} // namespace

// Handler and prefetch of a group must name the same block type; change them together if a group's
// block changes.
void InstallLightAndMaterialHandlers() {
    SetParameterGroupHandler(eParamGroup_Lights, &LightGroupHandler);
    SetParameterGroupHandler(eParamGroup_Material, &MaterialGroupHandler);
    SetParameterBlockPrefetch(eParamGroup_Lights, &PrefetchWholeBlock<LightParameterBlock>);
    SetParameterBlockPrefetch(eParamGroup_Material, &PrefetchWholeBlock<MaterialParameterBlock>);
}
