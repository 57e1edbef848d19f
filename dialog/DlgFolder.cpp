// Folders and folder children: the descriptions they answer and the folder child's own kind record.
#include "dialog/DlgFolder.h"

#include "dialog/DlgClassInfo.h"

namespace {

constexpr const char* kFolderChildName = "Folder Child";
// The node type id folder children are listed under: no node kind holds them.
constexpr int32_t kFolderChildParentTypeID = 19;

} // namespace

MetaClassDescription* DlgFolder::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgFolder>();
}

MetaClassDescription* DlgFolder::GetChildMetaClassDescription() {
    return ::GetMetaClassDescription<DlgFolderChild>();
}

MetaClassDescription* DlgFolderChild::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgFolderChild>();
}

// Filled on first use and never listed: the kind lists hold the six children of container nodes.
DlgChildClassInfo* DlgFolderChild::GetClassInfo() {
    static DlgChildClassInfo sInfo;
    if (sInfo.mTypeID == 0) {
        sInfo.mName = Symbol(kFolderChildName);
        sInfo.mTypeID = kTypeID;
        sInfo.mParentTypeID = kFolderChildParentTypeID;
    }
    return &sInfo;
}
