// The preference key callbacks the device binds at its first creation, each bound exactly once however
// often the device is made again: the window's and the render surface metrics' own setters, and the
// device's anti-aliasing switches.
#include "app/seams/LowerSeams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "render/RenderDeviceState.h"

#include <type_traits>

namespace {

// A key callback that calls its function only with a value of the function's own type: preference
// files are data, and a key that holds another type must not be read as this one. Two are equal when
// they call the same function, as the preference set's removal of an equal callback needs.
template <class Arg> class PreferenceKeyCallback final : public FunctionBase {
    using Value = std::remove_cvref_t<Arg>;

public:
    using Function = void (*)(Arg);
    explicit PreferenceKeyCallback(Function function) : mpFunction(function) {}

    bool Equals(const FunctionBase* other) const override {
        const auto* const o = dynamic_cast<const PreferenceKeyCallback*>(other);
        return o && o->mpFunction == mpFunction;
    }
    MetaClassDescription* GetArg1Type() const override { return GetMetaClassDescription<Value>(); }
    using FunctionBase::Call;
    void Call(const void* value, MetaClassDescription* type) override {
        if (value && type == GetArg1Type())
            mpFunction(*static_cast<const Value*>(value));
    }

private:
    Function mpFunction;
};

void SetFXAntiAliasing(bool on) {
    GetRenderDeviceState().mbFXAntiAliasing = on;
}

void SetFXAntiAliasingType(int32_t type) {
    GetRenderDeviceState().mFXAntiAliasingType = type;
}

// A key and a new callback for it (null when the heap is exhausted).
struct KeyBinding {
    const char* mpKey;
    FunctionBase* (*mMake)();
};

template <class Arg, void (*Target)(Arg)> FunctionBase* Make() {
    return new PreferenceKeyCallback<Arg>(Target);
}

const KeyBinding kWindowed{"Windowed", &Make<bool, &SetWindowed>};
const KeyBinding kAntiAliasing{"FX anti-aliasing", &Make<bool, &SetFXAntiAliasing>};
const KeyBinding kAntiAliasingType{"FX anti-aliasing Type", &Make<int32_t, &SetFXAntiAliasingType>};
const KeyBinding kBackgroundColor{"Background Color", &Make<const Color&, &SetClearColor>};
const KeyBinding kFullscreenSize{"Fullscreen Size", &Make<const Vector2&, &SetFullscreenSizePreference>};
const KeyBinding kTextureQuality{"Texture Quality", &Make<int32_t, &SetTextureQuality>};

void Add(const KeyBinding& binding) {
    if (FunctionBase* const callback = binding.mMake())
        gPreferenceSeams.AddKeyCallback(Symbol(binding.mpKey), callback);
}

void Remove(const KeyBinding& binding) {
    FunctionBase* const like = binding.mMake();
    if (!like)
        return;
    gPreferenceSeams.RemoveKeyCallback(Symbol(binding.mpKey), like);
    delete like;
}

} // namespace

void BindRenderKeyCallbacks() {
    for (const KeyBinding* binding : {&kWindowed, &kAntiAliasing, &kAntiAliasingType, &kBackgroundColor,
                                      &kFullscreenSize, &kTextureQuality})
        Remove(*binding);
    Add(kAntiAliasing);
    Add(kAntiAliasingType);
    Add(kBackgroundColor);
    Add(kTextureQuality);
    gPreferenceSeams.CallAllKeyCallbacks();
    // Bound after the current values were applied, so that applying them does not make the device again.
    Add(kWindowed);
    Add(kFullscreenSize);
}
