// What every Dlg node, child and child-set kind answers the same way (its description, its whole object,
// its class flags, type id and registry record), and the factory that makes a new node of a kind.
#pragma once
#include <cstdint>

#include "dialog/DlgChildSet.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNode.h"
#include "object/MetaClassGetter.h"

// A node kind derives from DlgNodeKind<itself, its type id>; its class flags come from the kind table.
template <class Kind, int32_t kTypeID> class DlgNodeKind : public DlgNode {
public:
    DlgNodeKind() = default;
    DlgNodeKind(const DlgNodeKind&) = default;

    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<Kind>(); }
    void* GetObject() override { return static_cast<Kind*>(this); }
    uint32_t& GetClassFlags() override {
        static uint32_t sFlags = 0;
        return DlgKindClassFlags(sFlags, DlgNodeKindFlags(kTypeID));
    }
    int32_t GetTypeID() const override { return kTypeID; }
    DlgNodeClassInfo* GetClassInfo() override { return GetDlgNodeKindRecord(kTypeID); }
};

// A child kind derives from DlgChildKind<itself, its type id> and names its label as kExportLabel.
template <class Kind, int32_t kTypeID> class DlgChildKind : public DlgChild {
public:
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<Kind>(); }
    void* GetObject() override { return static_cast<Kind*>(this); }
    int32_t GetTypeID() const override { return kTypeID; }
    DlgChildClassInfo* GetClassInfo() override { return GetDlgChildKindRecord(kTypeID); }
    const char* GetExportLabel() const override { return Kind::kExportLabel; }
};

// A child-set class: its own description and the description of the child kind it holds.
template <class SetClass, class Child> class DlgChildSetOf : public DlgChildSet {
public:
    MetaClassDescription* GetChildMetaClassDescription() override {
        return ::GetMetaClassDescription<Child>();
    }
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<SetClass>(); }
};

// A new node of the kind, OnCreated already run.
template <class Kind> class DlgNodeFactoryOf final : public DlgNodeFactory {
public:
    DlgNode* Create() override {
        Kind* const node = new Kind;
        node->OnCreated();
        return node;
    }
};
