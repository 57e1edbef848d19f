// Dlg object ids, the owner bases and the id reset (operation 31).
#include "dialog/DlgObjID.h"

#include "foundation/String.h"
#include "object/MetaClassDescription.h"

namespace {

// The text whose id is the null id.
constexpr const char* kNullIDText = "_*_**_TheEnd_**_*_";

// The source of the texts fresh ids are made from: this engine gives every fresh id the empty text.
const char* FreshIDText() {
    return "";
}

} // namespace

DlgObjID::DlgObjID() : mID(Null().mID) {}

DlgObjID::DlgObjID(const String& text) : mID(text) {}

DlgObjID::DlgObjID(const char* text) : mID(text) {}

const DlgObjID& DlgObjID::Null() {
    static const DlgObjID sNull{Symbol(kNullIDText)};
    return sNull;
}

void DlgObjID::Generate(DlgObjID& id) {
    id.mID = Symbol(FreshIDText());
}

MetaClassDescription* DlgObjIDOwner::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgObjIDOwner>();
}

MetaClassDescription* TaskOwner::GetMetaClassDescription() {
    return ::GetMetaClassDescription<TaskOwner>();
}

int DlgResetMemberIDs(void* obj, MetaClassDescription* desc, MetaMemberDescription*, void* userData) {
    if (obj && desc)
        MetaClassDescription::PerformOperationOnMembers(obj, desc, nullptr, kMetaOp_DlgResetIDs,
                                                        &DlgResetMemberIDs, userData);
    return eMetaOp_Succeed;
}

int DlgResetIDs(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData) {
    if (obj)
        DlgObjID::Generate(static_cast<DlgObjIDOwner*>(obj)->mDlgObjID);
    return DlgResetMemberIDs(obj, desc, member, userData);
}

void DlgResetObjectIDs(void* obj, MetaClassDescription* desc) {
    if (!obj || !desc)
        return;
    MetaOperationFn fn = desc->GetOperation(kMetaOp_DlgResetIDs);
    (fn ? fn : &DlgResetMemberIDs)(obj, desc, nullptr, nullptr);
}
