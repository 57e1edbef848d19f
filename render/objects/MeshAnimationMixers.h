// The mixers a mesh render object keeps for its animated textures and vertices: made for the type of
// the first value that drives them.
#pragma once

class AnimationMixerBase;
class MetaClassDescription;

// Every value joins a mesh's mixers at full weight and is computed with a whole contribution; both are
// handed over by address, so they outlive the entries.
inline constexpr float kMeshMixerFullWeight = 1.0f;
inline constexpr float kMeshMixerWholeContribution = 1.0f;

// A new mixer of values of the type (operation 7 of its description); null when the type has none.
AnimationMixerBase* NewMixerForValueType(MetaClassDescription* type);
