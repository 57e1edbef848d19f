// The mixers a mesh render object keeps for its animated textures and vertices: made for the type of
// the first value that drives them.
#pragma once

class AnimationMixerBase;
class MetaClassDescription;

// A new mixer of values of the type (operation 7 of its description); null when the type has none.
AnimationMixerBase* NewMixerForValueType(MetaClassDescription* type);
