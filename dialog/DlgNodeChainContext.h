// The chain contexts that a node's mChainContextTypeID and a link's mRequiredCCType name: unspecified (1),
// action (2) and data (3), one process-wide object each, and the registry from type id to object that the
// Dlg manager fills when it is created.
#pragma once
#include <cstdint>

#include "dialog/DlgNodeLink.h"
#include "foundation/ContainersFwd.h"
#include "foundation/Ptr.h"

class DlgNodeChainContext {
public:
    virtual ~DlgNodeChainContext() = default;
    // The node-kind class flag of the context's category; 0 for none.
    virtual uint32_t GetCategoryFlag() const { return 0; }

    // Empties the registry, then maps 1, 2 and 3 to their objects.
    static void RegisterAll();
    // The registry; its pointers do not own the objects.
    static const Map<int32_t, Ptr<DlgNodeChainContext>>& GetRegistry();
    // The registered object of the type id; null when none.
    static DlgNodeChainContext* Find(int32_t typeID);
};

template <uint32_t kCategoryFlag> class DlgNodeChainContextCatTyped : public DlgNodeChainContext {
public:
    uint32_t GetCategoryFlag() const override { return kCategoryFlag; }
};

class DlgNodeChainContextUnspecified final : public DlgNodeChainContext {};
class DlgNodeChainContextAction final : public DlgNodeChainContextCatTyped<1> {};
class DlgNodeChainContextData final : public DlgNodeChainContextCatTyped<4> {};

DlgNodeChainContextUnspecified& GetDlgNodeChainContextUnspecified();
DlgNodeChainContextAction& GetDlgNodeChainContextAction();
DlgNodeChainContextData& GetDlgNodeChainContextData();
