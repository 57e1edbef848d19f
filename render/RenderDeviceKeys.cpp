// The preference key callbacks the device binds at its first creation, each bound exactly once however
// often the device is made again.
#include "app/seams/AppSeams.h"
#include "foundation/Symbol.h"
#include "render/RenderDeviceState.h"
#include "render/RenderPreferences.h"
#include "render/RenderSurfaceLink.h"
#include "render/RenderWindowLink.h"

namespace {

void OnWindowed(const PrefValue& value) {
    if (value.mKind == PrefValue::eBool)
        gWindowSeams.SetWindowed(value.mBool);
}

void OnFullscreenSize(const PrefValue& value) {
    if (value.mKind == PrefValue::eVector2)
        gRenderWindowSeams.SetFullscreenSizePreference(value.mVector2);
}

void OnBackgroundColor(const PrefValue& value) {
    if (value.mKind == PrefValue::eColor)
        gRenderSurfaceSeams.SetClearColor(value.mColor);
}

void OnTextureQuality(const PrefValue& value) {
    if (value.mKind == PrefValue::eInt)
        gRenderSurfaceSeams.SetTextureQuality(value.mInt);
}

void OnAntiAliasing(const PrefValue& value) {
    if (value.mKind == PrefValue::eBool)
        GetRenderDeviceState().mbFXAntiAliasing = value.mBool;
}

void OnAntiAliasingType(const PrefValue& value) {
    if (value.mKind == PrefValue::eInt)
        GetRenderDeviceState().mFXAntiAliasingType = value.mInt;
}

struct KeyBinding {
    const char* mpKey;
    PrefKeyCallback mCallback;
};

const KeyBinding kWindowed{"Windowed", &OnWindowed};
const KeyBinding kAntiAliasing{"FX anti-aliasing", &OnAntiAliasing};
const KeyBinding kAntiAliasingType{"FX anti-aliasing Type", &OnAntiAliasingType};
const KeyBinding kBackgroundColor{"Background Color", &OnBackgroundColor};
const KeyBinding kFullscreenSize{"Fullscreen Size", &OnFullscreenSize};
const KeyBinding kTextureQuality{"Texture Quality", &OnTextureQuality};

void Add(const KeyBinding& binding) {
    gRenderPreferenceSeams.AddKeyCallback(Symbol(binding.mpKey), binding.mCallback);
}

} // namespace

void BindRenderKeyCallbacks() {
    for (const KeyBinding* binding : {&kWindowed, &kAntiAliasing, &kAntiAliasingType, &kBackgroundColor,
                                      &kFullscreenSize, &kTextureQuality})
        gRenderPreferenceSeams.RemoveKeyCallback(Symbol(binding->mpKey), binding->mCallback);
    Add(kAntiAliasing);
    Add(kAntiAliasingType);
    Add(kBackgroundColor);
    Add(kTextureQuality);
    gRenderPreferenceSeams.CallAllKeyCallbacks();
    // Bound after the current values were applied, so that applying them does not make the device again.
    Add(kWindowed);
    Add(kFullscreenSize);
}
