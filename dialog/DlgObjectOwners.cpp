// The state-key names of Dlg nodes and children.
#include "dialog/DlgObjectOwners.h"

#include "foundation/String.h"

void DlgStatePropKeyOwner::RegisterStateKey(const Symbol& objectID, int32_t keyID, const String& keyName) {
    // A repeated registration returns before any key is built, so a node can register its keys on
    // each visit without changing names already in use.
    if (mStateKeys.find(keyID) != mStateKeys.end())
        return;
    Symbol key = objectID;
    mStateKeys[keyID] = key.Concat(keyName);
}

Symbol DlgStatePropKeyOwner::GetStateKey(int32_t keyID) const {
    const auto hit = mStateKeys.find(keyID);
    return hit == mStateKeys.end() ? Symbol() : hit->second;
}
