// Building every animated-value description at start-up.
#include "anim/values/AnimatedValueDescriptions.h"

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/KeyframedValueImpl.h"
#include "anim/values/SingleValue.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"

namespace {

template <class T> void BuildFamily() {
    GetMetaClassDescription<AnimatedValueInterface<T>>();
    GetMetaClassDescription<KeyframedValue<T>>();
    GetMetaClassDescription<KeyframedSample<T>>();
    GetMetaClassDescription<DCArray<KeyframedSample<T>>>();
    GetSingleValueDescription<T>();
}

} // namespace

void RegisterAllAnimatedValueDescriptions() {
    GetMetaClassDescription<AnimationValueInterfaceBase>();
    GetMetaClassDescription<KeyframedValueInterface>();
    BuildFamily<AnimOrChore>();
    BuildFamily<bool>();
    BuildFamily<Color>();
    BuildFamily<float>();
    BuildFamily<Handle<D3DMesh>>();
    BuildFamily<Handle<PropertySet>>();
    BuildFamily<Handle<C3Texture>>();
    BuildFamily<int32_t>();
    BuildFamily<PhonemeKey>();
    BuildFamily<Quaternion>();
    BuildFamily<ScriptEnum>();
    BuildFamily<String>();
    BuildFamily<C3PositionSamples>();
    BuildFamily<C3NormalSamples>();
    BuildFamily<Transform>();
    BuildFamily<Vector3>();
    BuildFamily<Polar>();
    GetMetaClassDescription<SingleVector3Value>();
    GetMetaClassDescription<SingleQuaternionValue>();
    GetMetaClassDescription<Animation>();
    GetMetaClassDescription<AnimationManager>();
}
