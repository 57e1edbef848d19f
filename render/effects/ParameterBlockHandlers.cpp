// Installation of the view, texture and post-effect group handlers.
#include "render/effects/ParameterBlockHandlers.h"

#include "render/effects/EffectParameterGroups.h"
#include "render/effects/PostEffectParameters.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"

void InstallParameterBlockHandlers() {
    // The casts pick the effect forms among the overloads.
    SetParameterGroupHandler(eParamGroup_View, static_cast<ParameterGroupHandler>(&ApplyViewParameters));
    SetParameterGroupHandler(eParamGroup_Textures,
                             static_cast<ParameterGroupHandler>(&ApplyTextureParameters));
    SetParameterGroupHandler(eParamGroup_PostEffects,
                             static_cast<ParameterGroupHandler>(&ApplyPostEffectParameters));
    SetParameterBlockPrefetch(eParamGroup_View, &PrefetchWholeBlock<ViewParameterBlock>);
    SetParameterBlockPrefetch(eParamGroup_Textures, &PrefetchWholeBlock<TextureParameterBlock>);
}
