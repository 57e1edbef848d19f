// Stand-in description of the animation resource type, until the animation library describes it: a
// name and an extension, no object functions and no members, so that language resources can name their
// animation files and find them again by name. A stand-in never loads (reflection cannot make its
// object); the owning library replaces its getter.
#pragma once
#include "object/MetaClassGetter.h"

class Animation;

// "class Animation", extension "anm".
template <> MetaClassDescription* GetMetaClassDescription<Animation>();
