// The three chain-context objects and their registry.
#include "dialog/DlgNodeChainContext.h"

#include "foundation/Map.h"

namespace {

// Keeps one function-local static object per chain context and a map from type id to them; Find
// and GetRegistry see only what RegisterAll has put in, so it must run before either is of use.
Map<int32_t, Ptr<DlgNodeChainContext>>& Registry() {
    static Map<int32_t, Ptr<DlgNodeChainContext>> sRegistry;
    return sRegistry;
}

} // namespace

DlgNodeChainContextUnspecified& GetDlgNodeChainContextUnspecified() {
    static DlgNodeChainContextUnspecified sContext;
    return sContext;
}

DlgNodeChainContextAction& GetDlgNodeChainContextAction() {
    static DlgNodeChainContextAction sContext;
    return sContext;
}

DlgNodeChainContextData& GetDlgNodeChainContextData() {
    static DlgNodeChainContextData sContext;
    return sContext;
}

void DlgNodeChainContext::RegisterAll() {
    Map<int32_t, Ptr<DlgNodeChainContext>>& registry = Registry();
    // Clearing first lets a repeated call end with the same three entries.
    registry.clear();
    registry[eDlgCC_Unspecified] = &GetDlgNodeChainContextUnspecified();
    registry[eDlgCC_Action] = &GetDlgNodeChainContextAction();
    registry[eDlgCC_Data] = &GetDlgNodeChainContextData();
}

const Map<int32_t, Ptr<DlgNodeChainContext>>& DlgNodeChainContext::GetRegistry() {
    return Registry();
}

DlgNodeChainContext* DlgNodeChainContext::Find(int32_t typeID) {
    // Looks up with find rather than operator[], so an unregistered id such as 4 answers null and
    // adds no empty entry.
    const auto found = Registry().find(typeID);
    return found == Registry().end() ? nullptr : found->second.get();
}
