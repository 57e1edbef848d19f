// The free-form property sets of a Dlg node or child (user, production, third kind), the parents their
// user and production sets take from the settings' property groups, and the owner base that holds them.
#pragma once
#include <cstdint>

#include "foundation/ContainersFwd.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"

class LanguageResProxy;
class PropertySet;
class DlgObjectPropsOwner;

class DlgObjectProps {
public:
    // The kinds, each also its presence bit in mFlags.
    enum Kind : uint32_t { eUserProps = 0x1, eProductionProps = 0x2, eThirdProps = 0x4 };
    static constexpr uint32_t kAllKinds[] = {eUserProps, eProductionProps, eThirdProps};

    DlgObjectProps() = default;
    // A copy has its own sets with the same keys and values.
    DlgObjectProps(const DlgObjectProps& other);
    DlgObjectProps& operator=(const DlgObjectProps& other);
    ~DlgObjectProps();

    // The set of the kind, made empty when absent; null for a value that names no kind.
    PropertySet* GetOrCreateProps(uint32_t kind);
    PropertySet* GetProps(uint32_t kind) const;
    bool HasProps(uint32_t kind) const { return (mFlags.mFlags & kind) != 0 && IsKind(kind); }
    void ClearProps(uint32_t kind);
    void ClearAll();
    // With replace everything goes first; then each kind the other has takes the other's keys and values.
    void CopyFrom(const DlgObjectProps& other, bool replace);
    // Removes the own keys holding language-resource proxies; with runCallbacks, the set's pending key
    // callbacks run at once when any went.
    void RemoveLanguageResKeys(uint32_t kind, bool runCallbacks);
    void RemoveLanguageResKeys(bool runCallbacks);
    // Every proxy the set of the kind holds, its parents' included.
    void CollectLanguageResProxies(uint32_t kind, Set<LanguageResProxy*>& out) const;
    void CollectLanguageResProxies(Set<LanguageResProxy*>& out) const;
    // The set of the kind takes as parents exactly the groups' sets the owner collects for that kind (an
    // object without the set gets one only when there is a parent to give it).
    void RebuildParents(DlgObjectPropsOwner& owner, uint32_t kind);
    // Kinds 1 and 2.
    void RebuildParents(DlgObjectPropsOwner& owner);

    static bool IsKind(uint32_t kind) {
        return kind == eUserProps || kind == eProductionProps || kind == eThirdProps;
    }

    Flags mFlags;

private:
    PropertySet*& Slot(uint32_t kind);
    PropertySet* mpUserProps = nullptr;
    PropertySet* mpProductionProps = nullptr;
    PropertySet* mpThirdProps = nullptr;
    friend struct DlgObjectPropsAccess;
};

// A base of every Dlg node and child; each answers the parent sets of a kind from the Dlg system settings.
class DlgObjectPropsOwner {
public:
    DlgObjectPropsOwner() = default;
    DlgObjectPropsOwner(const DlgObjectPropsOwner&) = default;
    DlgObjectPropsOwner& operator=(const DlgObjectPropsOwner&) = default;
    virtual ~DlgObjectPropsOwner() = default;
    virtual void CollectParentProps(uint32_t kind, Set<Handle<PropertySet>>& out) = 0;

    DlgObjectProps mDlgObjectProps;
};

// "class DlgObjectProps": "mFlags" (flag 0x20); its own operations 20 and 15 (the sets with own keys after
// the member, in kind order) and 4.
template <> MetaClassDescription* GetMetaClassDescription<DlgObjectProps>();
// "class DlgObjectPropsOwner": "mDlgObjectProps"; operation 20 rebuilds the parents after reading.
template <> MetaClassDescription* GetMetaClassDescription<DlgObjectPropsOwner>();
