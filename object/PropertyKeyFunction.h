// PropertyKeyFunction: a callback that writes the value it is called with into a key of a property set.
#pragma once
#include "foundation/Callbacks.h"
#include "foundation/Symbol.h"

class PropertySet;

// The animation manager binds animated values to property keys this way. Equal to another for the same
// set and key; it answers only the one-argument call. From the global heap (FunctionBase).
class PropertyKeyFunction final : public FunctionBase {
public:
    PropertyKeyFunction(PropertySet* target, const Symbol& key) : mpTarget(target), mKey(key) {}
    bool Equals(const FunctionBase* other) const override;
    using FunctionBase::Call;
    // The key is found or made in the target set and a copy of the value stored there.
    void Call(const void* value, MetaClassDescription* type) override;

    PropertySet* mpTarget;
    Symbol mKey;
};
