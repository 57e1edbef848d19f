// Building every animated-value description at start-up.
#include "anim/values/AnimatedValueDescriptions.h"

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/values/AnimatedValueFamily.h"
#include "anim/values/DiscreteValueTypes.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"

// Each getter is called only for its side effect, building the description on first request, so
// the returned pointers are dropped. A value type left out stays unknown by name until other code
// asks for it.
void RegisterAllAnimatedValueDescriptions() {
    GetMetaClassDescription<AnimationValueInterfaceBase>();
    GetMetaClassDescription<KeyframedValueInterface>();
    // One call requests six descriptions: the typed interface, the keyframed value, its sample,
    // the sample array, the compressed keys and the single value. The templates are instantiated
    // here, so a type added needs its full definition included above.
    RegisterAnimatedValueDescriptions<AnimOrChore>();
    RegisterAnimatedValueDescriptions<bool>();
    RegisterAnimatedValueDescriptions<Color>();
    RegisterAnimatedValueDescriptions<float>();
    RegisterAnimatedValueDescriptions<Handle<D3DMesh>>();
    RegisterAnimatedValueDescriptions<Handle<PropertySet>>();
    RegisterAnimatedValueDescriptions<Handle<C3Texture>>();
    RegisterAnimatedValueDescriptions<int32_t>();
    RegisterAnimatedValueDescriptions<PhonemeKey>();
    RegisterAnimatedValueDescriptions<Quaternion>();
    RegisterAnimatedValueDescriptions<ScriptEnum>();
    RegisterAnimatedValueDescriptions<String>();
    RegisterAnimatedValueDescriptions<C3PositionSamples>();
    RegisterAnimatedValueDescriptions<C3NormalSamples>();
    RegisterAnimatedValueDescriptions<Transform>();
    RegisterAnimatedValueDescriptions<Vector3>();
    RegisterAnimatedValueDescriptions<Polar>();
    // These two are classes apart from the SingleValue<Vector3> and SingleQuaternion counterparts
    // the family calls request, so they need calls of their own.
    GetMetaClassDescription<SingleVector3Value>();
    GetMetaClassDescription<SingleQuaternionValue>();
    GetMetaClassDescription<Animation>();
    GetMetaClassDescription<AnimationManager>();
}
