// PropertySet reads of the keys that hold a set of symbols or a map from symbol to symbol.
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

namespace {

// Replaces the destination's elements by the value's; reading a value into itself keeps it as it is.
template <class C> bool CopyContainerValue(const C* value, C& out) {
    if (!value)
        return false;
    if (value != &out) {
        out.clear();
        out.insert(value->begin(), value->end());
    }
    return true;
}

} // namespace

bool PropertySet::GetSymbolSetValue(const Symbol& key, Set<Symbol>& out, bool withParents) {
    return CopyContainerValue(GetKeyValuePtr<Set<Symbol>>(key, withParents), out);
}

bool PropertySet::GetSymbolMapValue(const Symbol& key, Map<Symbol, Symbol>& out, bool withParents) {
    return CopyContainerValue(GetKeyValuePtr<Map<Symbol, Symbol>>(key, withParents), out);
}
