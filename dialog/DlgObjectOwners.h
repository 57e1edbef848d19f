// The owner bases every Dlg node and child carries beside its id: object property sets, visibility
// conditions (DlgObjectProps.h, DlgVisibilityConditions.h) and the names of its runtime state keys.
#pragma once
#include <cstdint>

#include "foundation/Map.h"
#include "foundation/Symbol.h"
#include "dialog/DlgObjectProps.h"
#include "dialog/DlgVisibilityConditions.h"
#include "object/MetaClassGetter.h"

class String;

// The keys of a node's or child's runtime state in a dialog's state set, by key id.
class DlgStatePropKeyOwner {
public:
    DlgStatePropKeyOwner() = default;
    DlgStatePropKeyOwner(const DlgStatePropKeyOwner&) = default;
    DlgStatePropKeyOwner& operator=(const DlgStatePropKeyOwner&) = default;
    virtual ~DlgStatePropKeyOwner() = default;

    // The first registration of a key id stays: the object id continued over the key name.
    void RegisterStateKey(const Symbol& objectID, int32_t keyID, const String& keyName);
    // The key of the id; the empty Symbol when it was never registered.
    Symbol GetStateKey(int32_t keyID) const;
    const Map<int32_t, Symbol>& GetStateKeys() const { return mStateKeys; }

private:
    Map<int32_t, Symbol> mStateKeys;
};
