// The handlers of the light and material parameter groups: a block into effect parameters, skipping
// the parameters the pass does not read and the values the pass's previous block already set.
#pragma once
#include <cstdint>

class EffectParameterSink;
struct C3EffectParameters;
struct LightParameterBlock;
struct MaterialParameterBlock;

// Group 4. `previous` null: everything the pass reads is set.
void ApplyLightParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                          const LightParameterBlock& block, const LightParameterBlock* previous);
// Group 2; the reflectivity reaches a low-quality effect (quality 1) scaled by 0.6.
void ApplyMaterialParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                             const MaterialParameterBlock& block, const MaterialParameterBlock* previous,
                             int32_t effectQuality);
// Installs both on the effect runtime (SetParameterGroupHandler).
void InstallLightAndMaterialHandlers();
