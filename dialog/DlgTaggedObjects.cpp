// Reading and writing polymorphic Dlg objects by class tag.
#include "dialog/DlgTaggedObjects.h"

#include <string>

#include "dialog/DlgObjID.h"
#include "foundation/Console.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"

namespace {

// The fewest bytes a stored object takes: its class tag's 8-byte value and 4-byte text length.
constexpr uint64_t kLeastBytesPerObject = 12;

// The null result lets a reader report, fail the stream and return in one statement;
// DlgReadTaggedCount compares it with null to get its false.
void* Refuse(MetaStream& s, const char* what, const std::string& why) {
    ConsoleLine(eConsoleError, kDlgChannel) << "a " << what << " in " << s.GetFileName() << ": " << why;
    s.SetError();
    return nullptr;
}

} // namespace

bool DlgWriteTagged(MetaStream& s, DlgObjIDOwner& object) {
    // The description and the address from GetObject() must belong to the same whole object,
    // because the operation below applies the one to the other.
    MetaClassDescription* const desc = object.GetMetaClassDescription();
    Symbol tag = desc->GetTypeSymbol();
    RunMetaOperation(&tag, GetMetaClassDescription<Symbol>(), nullptr, eMetaOp_Serialize, &s);
    return RunMetaOperation(object.GetObject(), desc, nullptr, eMetaOp_Serialize, &s) != eMetaOp_Fail &&
           !s.HasError();
}

bool DlgReadTaggedCount(MetaStream& s, uint32_t& count, const char* what) {
    s.Serialize(count);
    if (s.HasError())
        return Refuse(s, what, "the count passes the end") != nullptr;
    // A count of 100 needs at least 1200 bytes left. The product is 64-bit so that a large count
    // cannot wrap round and pass.
    if (uint64_t(count) * kLeastBytesPerObject > s.GetRemaining())
        return Refuse(s, what, "a count of " + std::to_string(count) + " cannot fit in the bytes left") !=
               nullptr;
    return true;
}

void* DlgReadTagged(MetaStream& s, MetaClassDescription* wantedBase, const char* what) {
    Symbol tag;
    RunMetaOperation(&tag, GetMetaClassDescription<Symbol>(), nullptr, eMetaOp_Serialize, &s);
    if (s.HasError())
        return Refuse(s, what, "its class tag passes the end");
    MetaClassDescription* const desc = MetaClassDescription::FindBySymbolRef(tag);
    if (!desc)
        return Refuse(s, what, "its class tag names no registered type");
    void* const obj = desc->New();
    // The wanted base may lie at another address than the object's start. Callers cast the
    // returned void pointer straight to that base, which adjusts nothing, so the address has to be
    // right here.
    void* const part = obj ? desc->FindBaseSubobject(obj, wantedBase) : nullptr;
    if (!part) {
        desc->Delete(obj);
        return Refuse(s, what, "the class " + desc->GetTypeName().StdString() + " is not of that kind");
    }
    // The whole object is read and, on failure, deleted through `obj` and its own description, not
    // through `part`.
    if (RunMetaOperation(obj, desc, nullptr, eMetaOp_Serialize, &s) == eMetaOp_Fail || s.HasError()) {
        desc->Delete(obj);
        return Refuse(s, what, "an object of class " + desc->GetTypeName().StdString() + " cannot be read");
    }
    return part;
}
