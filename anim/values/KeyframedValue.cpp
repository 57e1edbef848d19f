// The keyframed values of the value types this library knows.
#include "anim/values/KeyframedValueImpl.h"

#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"

// Explicitly instantiates the keyframed value for each listed type, so the member definitions from
// KeyframedValueImpl.h are compiled here for other code to link against.
template class KeyframedValue<float>;
template class KeyframedValue<int32_t>;
template class KeyframedValue<bool>;
template class KeyframedValue<Vector3>;
template class KeyframedValue<Quaternion>;
template class KeyframedValue<Transform>;
template class KeyframedValue<Color>;
template class KeyframedValue<Polar>;
template class KeyframedValue<String>;
template class KeyframedValue<AnimOrChore>;
template class KeyframedValue<PhonemeKey>;
template class KeyframedValue<ScriptEnum>;
// Each handle target is a separate type with its own instantiation; listing one handle does not
// cover another.
template class KeyframedValue<Handle<PropertySet>>;
template class KeyframedValue<Handle<D3DMesh>>;
template class KeyframedValue<Handle<C3Texture>>;
template class KeyframedValue<C3PositionSamples>;
template class KeyframedValue<C3NormalSamples>;
