// A key callback that hands a preference's new value to a setter when the value has the setter's type.
#pragma once
#include "foundation/Callbacks.h"
#include "object/MetaClassGetter.h"

#include <type_traits>

// A preference file may hold any type under any key: a value of another type is no value for the
// setter and is passed over. Two callbacks are equal when they call the same setter, as the preference
// set's removal of an equal callback needs. `Arg` is the setter's parameter: a value (bool, int32_t) or a
// const reference (const Vector2&).
template <class Arg> class PreferenceCallback final : public FunctionBase {
    using Value = std::remove_cvref_t<Arg>;

public:
    using Setter = void (*)(Arg value);
    explicit PreferenceCallback(Setter setter) : mSetter(setter) {}

    bool Equals(const FunctionBase* other) const override {
        const PreferenceCallback* const o = dynamic_cast<const PreferenceCallback*>(other);
        return o && o->mSetter == mSetter;
    }
    MetaClassDescription* GetArg1Type() const override { return GetMetaClassDescription<Value>(); }
    // Key callbacks are called with one value; the longer forms pass on their first.
    void Call(const void* v1, MetaClassDescription* t1, const void*, MetaClassDescription*, const void*,
              MetaClassDescription*, const void*, MetaClassDescription*) override {
        Call(v1, t1);
    }
    void Call(const void* v1, MetaClassDescription* t1, const void*, MetaClassDescription*, const void*,
              MetaClassDescription*) override {
        Call(v1, t1);
    }
    void Call(const void* v1, MetaClassDescription* t1, const void*, MetaClassDescription*) override {
        Call(v1, t1);
    }
    void Call(const void* value, MetaClassDescription* type) override {
        if (value && type == GetArg1Type())
            mSetter(*static_cast<const Value*>(value));
    }

private:
    Setter mSetter;
};
