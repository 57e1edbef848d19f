// Links and chain heads: construction and the descriptions they answer.
#include "dialog/DlgNodeLink.h"

DlgChainHead::DlgChainHead(bool newID) {
    if (newID)
        DlgObjID::Generate(mDlgObjID);
}

MetaClassDescription* DlgNodeLink::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNodeLink>();
}

MetaClassDescription* DlgChainHead::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChainHead>();
}
