// Folders of a Dlg resource: each holds folder children, and each folder child heads one top-level chain.
#pragma once
#include <cstdint>

#include "dialog/DlgChildSet.h"
#include "dialog/DlgNode.h"

class DlgFolder : public DlgObjIDOwner, public DlgChildSet, public TaskOwner {
public:
    DlgFolder() = default;
    DlgFolder(const DlgFolder&) = default;
    DlgFolder& operator=(const DlgFolder&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    // DlgFolderChild.
    MetaClassDescription* GetChildMetaClassDescription() override;

    Symbol mName;
};

class DlgFolderChild : public DlgChild {
public:
    static constexpr int32_t kTypeID = 105;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    int32_t GetTypeID() const override { return kTypeID; }
    // The folder child's own record ("Folder Child", 105), which the kind lists do not hold.
    DlgChildClassInfo* GetClassInfo() override;
    const char* GetExportLabel() const override { return "Chain:"; }
};

// "class DlgFolder": "Baseclass_DlgObjIDOwner", "Baseclass_DlgChildSet", "Baseclass_TaskOwner", "mName".
template <> MetaClassDescription* GetMetaClassDescription<DlgFolder>();
// "class DlgFolderChild": "Baseclass_DlgChild".
template <> MetaClassDescription* GetMetaClassDescription<DlgFolderChild>();
