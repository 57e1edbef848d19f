// Fuzz target: a ".prop" file whose keys drive a light's setters, as a light agent's set does when the
// light is made (any key may hold any type there), and the same bytes read as a light type's name.
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/RenderMetaTypes.h"
#include "scene/LightInstance.h"
#include "scene/LightInstanceMeta.h"
#include "scene/LightType.h"

#include <string>

namespace {
void RegisterLightKeyTypes() {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    RegisterLightMetaClassDescriptions();
}
constexpr float kLowestWrapAround = -0.999999f;
constexpr int32_t kLastLightType = 9;
} // namespace

// Whatever the set holds, every setter runs safely; the cascades stay within 1..10, the wrap-around at
// least its lowest value, and the renderer's view agrees with the light. A name read as a light type
// gives one of the ten kinds or leaves the value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterLightKeyTypes();
    int32_t type = -1;
    if (LightType::FromString(type, String(std::string(reinterpret_cast<const char*>(data), size).c_str())) &&
        (type < 0 || type > kLastLightType))
        FuzzFail("a light type's name gave an unknown kind");
    ObjCacheManager cache;
    {
        PropertySet set;
        FuzzReadObject(data, size, "fuzz.prop", set);
        LightInstance* const light = new LightInstance(nullptr);
        if (!light)
            FuzzFail("no light could be made");
        light->BindKeys(set);
        set.RemoveCallbacksOf(light);
        if (light->mShadowCascades < 1 || light->mShadowCascades > 10)
            FuzzFail("the shadow cascades left 1..10");
        if (!(light->mWrapAround >= kLowestWrapAround))
            FuzzFail("the wrap-around went below its lowest value");
        if (light->GetRenderLight().mShadowCascades != light->mShadowCascades ||
            light->GetRenderLight().mLightType != light->mLightType.mLightType)
            FuzzFail("the renderer's view differs from the light");
        delete light;
    }
    cache.Shutdown();
    return 0;
}

// The module's keys with their types, and some with the wrong ones.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterLightKeyTypes();
    ObjCacheManager cache;
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        PropertySet set;
        set.SetKeyValue(Symbol("Light Color"), Color(0.5f, 0.25f, 1.0f, 1.0f));
        set.SetKeyValue(Symbol("Light Intensity"), 2.0f);
        set.SetKeyValue(Symbol("Light Type"), LightType{9});
        set.SetKeyValue(Symbol("Light Shadow Cascades"), int32_t(25));
        set.SetKeyValue(Symbol("Light Wrap Around"), -5.0f);
        Set<Symbol> groups;
        groups.insert(Symbol("rim"));
        set.SetKeyValue(Symbol("Light Groups"), groups);
        set.SetKeyValue(Symbol("Light Spot Texture Scale"), Vector2(2.0f, 3.0f));
        set.SetKeyValue(Symbol("Light Turned On"), String("yes"));
        set.SetKeyValue(Symbol("Light Min Distance"), int32_t(4));
        FuzzAppendSeed(set, form, "seed.prop", out);
    }
    cache.Shutdown();
}
