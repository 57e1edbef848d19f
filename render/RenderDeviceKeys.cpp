// The preference key callbacks the device binds at its first creation, each bound exactly once however
// often the device is made again: the window's and the render surface metrics' own setters, and the
// device's anti-aliasing switches.
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/PreferenceCallback.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "foundation/Color.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "render/RenderDeviceState.h"

namespace {

const Symbol kKeyFXAntiAliasing("FX anti-aliasing");
const Symbol kKeyFXAntiAliasingType("FX anti-aliasing Type");
const Symbol kKeyBackgroundColor("Background Color");
const Symbol kKeyTextureQuality("Texture Quality");

void SetFXAntiAliasing(bool on) {
    GetRenderDeviceState().mbFXAntiAliasing = on;
}

void SetFXAntiAliasingType(int32_t type) {
    GetRenderDeviceState().mFXAntiAliasingType = type;
}

// A key and a new callback for it (null when the heap is exhausted). Each callback reads only a value of
// its setter's own type: preference files are data, and a key that holds another type is not read as
// this one.
struct KeyBinding {
    const Symbol* mpKey;
    FunctionBase* (*mMake)();
};

template <class Arg, void (*Target)(Arg)> FunctionBase* Make() {
    return new PreferenceCallback<Arg>(Target);
}

const KeyBinding kWindowed{&kPropKeyWindowed, &Make<bool, &SetWindowed>};
const KeyBinding kAntiAliasing{&kKeyFXAntiAliasing, &Make<bool, &SetFXAntiAliasing>};
const KeyBinding kAntiAliasingType{&kKeyFXAntiAliasingType, &Make<int32_t, &SetFXAntiAliasingType>};
const KeyBinding kBackgroundColor{&kKeyBackgroundColor, &Make<const Color&, &SetClearColor>};
const KeyBinding kFullscreenSize{&kPropKeyFullscreenSize,
                                 &Make<const Vector2&, &SetFullscreenSizePreference>};
const KeyBinding kTextureQuality{&kKeyTextureQuality, &Make<int32_t, &SetTextureQuality>};

// The set owns the callback from now on.
void Add(PropertySet& prefs, const KeyBinding& binding) {
    prefs.AddKeyCallback(*binding.mpKey, binding.mMake());
}

void Remove(PropertySet& prefs, const KeyBinding& binding) {
    FunctionBase* const like = binding.mMake();
    if (!like)
        return;
    prefs.RemoveKeyCallback(*binding.mpKey, like);
    delete like;
}

} // namespace

void BindRenderKeyCallbacks() {
    // Without an engine there is no preference set to follow.
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    for (const KeyBinding* binding : {&kWindowed, &kAntiAliasing, &kAntiAliasingType, &kBackgroundColor,
                                      &kFullscreenSize, &kTextureQuality})
        Remove(*prefs, *binding);
    Add(*prefs, kAntiAliasing);
    Add(*prefs, kAntiAliasingType);
    Add(*prefs, kBackgroundColor);
    Add(*prefs, kTextureQuality);
    prefs->CallAllCallbacks(nullptr);
    // Bound after the current values were applied, so that applying them does not make the device again.
    Add(*prefs, kWindowed);
    Add(*prefs, kFullscreenSize);
}
