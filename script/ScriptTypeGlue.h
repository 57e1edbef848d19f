// Type descriptions the script host builds for types the scripts reach: Handle<DialogResource> (the
// legacy dialog system above describes DialogResource itself) and, through its operation 48, the
// computed value of that handle. Polar's and TRange<float>'s are the object layer's.
#pragma once
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class DialogResource;

// The pattern of every typed handle: flags 0x20004, the member "Baseclass_HandleBase", operations 20,
// 15, 9, 6, 13, 24, 48, 10 and 54. Names read from streams (20) or converted from a String or another
// handle (6) bind with the type named "DialogResource", whatever their extension. Operation 48 is every
// handle's: the computed value the animation library's maker makes.
template <> MetaClassDescription* GetMetaClassDescription<Handle<DialogResource>>();
