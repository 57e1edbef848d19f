// Stand-in descriptions of the animation and sound resource types, until the animation and audio
// libraries describe them: a name and an extension, no object functions and no members, so that
// language resources can name their animation and voice files and find them again by name. A stand-in
// never loads (reflection cannot make its object); the owning library replaces its getter.
#pragma once
#include "object/MetaClassGetter.h"

class Animation;
class SoundData;

// "class Animation", extension "anm".
template <> MetaClassDescription* GetMetaClassDescription<Animation>();
// "class SoundData", no extension of its own: the sound extensions resolve to it by name.
template <> MetaClassDescription* GetMetaClassDescription<SoundData>();
