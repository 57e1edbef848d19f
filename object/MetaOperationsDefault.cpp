// Default operations run for types without a callback of their own: equivalence, state check, text,
// conversion, and the reported fallbacks of comparison and arithmetic.
#include <cstring>
#include <set>

#include "foundation/Console.h"
#include "foundation/CRC32.h"
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaSerializePlan.h"
#include "object/SerializedVersionInfo.h"

namespace {

// Reports a missing operation once per type name; later calls stay quiet.
void ReportMissingOnce(const char* prefix, MetaClassDescription* desc) {
    // The set is allocated and never deleted, so a report made while static objects are being
    // destroyed still finds it usable.
    static std::set<std::string>* reported = new std::set<std::string>; // lives until exit
    // The whole message is the key, so a type missing both comparison and arithmetic is reported
    // once for each. A null description gives an empty pair of quotes, and such calls share one
    // report per prefix.
    std::string text = prefix;
    text += '"';
    if (desc)
        text += desc->GetTypeName().View();
    text += '"';
    if (reported->insert(text).second)
        ConsoleBase::Get().Report(eConsoleError, "", text);
}

} // namespace

// Compares the first mClassSize bytes of both objects, so padding and stored pointers count as
// well as member values. A null operand or description is an answer, not an error: mbEqual becomes
// false and the operation still succeeds.
int DefaultMetaOperation_Equivalence(void* obj, MetaClassDescription* desc, MetaMemberDescription*,
                                     void* ud) {
    auto* e = static_cast<MetaEquivalence*>(ud);
    if (!e)
        return eMetaOp_Fail;
    e->mbEqual = obj && e->mpOther && desc && std::memcmp(obj, e->mpOther, desc->mClassSize) == 0;
    return eMetaOp_Succeed;
}

// Walks the member list and hands every member the same user data, so one checksum builds up
// across the whole object tree. A type without members adds nothing and succeeds.
int DefaultMetaOperation_CheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                    void* ud) {
    auto* c = static_cast<MetaCheckState*>(ud);
    if (!desc || !c)
        return eMetaOp_Fail;
    bool result = true;
    // A skipped object answers success, so that the && in the parent's loop is not turned to
    // failure by it.
    if ((desc->mFlags & eMetaFlag_SkipStateCheck) ||
        (member && (member->mFlags & eMemberFlag_SkipStateCheck)))
        return eMetaOp_Succeed;
    if (c->mbReport)
        ConsoleLine(eConsoleError, "") << "state check of " << desc->GetTypeName().View();
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetMemberType();
        if (!type || (type->mFlags & eMetaFlag_SkipStateCheck) || (m->mFlags & eMemberFlag_SkipStateCheck))
            continue;
        // Falls back to this function directly, not through the operation table, so a default
        // installed later with SetMetaOperationDefault does not reach nested members.
        MetaOperationFn fn = type->GetOperation(eMetaOp_CheckState);
        if (!fn)
            fn = DefaultMetaOperation_CheckState;
        // The call stands left of && so that members after a failed one are still visited; the
        // other way round, the first failure would leave the rest out of the checksum. An answer
        // of 2 does not count as failure.
        result = fn(static_cast<char*>(obj) + m->mOffset, type, m, ud) != eMetaOp_Fail && result;
    }
    return result ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Leaves the user's String untouched, which is why MetaKeyToText returns empty text for such key
// types.
int DefaultMetaOperation_ToString(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

// The scalar conversions of the generic default; containers add their element-wise conversion later.
int DefaultMetaOperation_ConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription*,
                                     void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    if (!obj || !desc || !c || !c->mpFromObject || !c->mpFromDesc)
        return eMetaOp_Fail;
    // Only -1 lets the scalar conversions below run. An answer of 0 is a failed container
    // conversion and is final.
    const int containers = ContainerConvertFrom(obj, desc, *c);
    if (containers >= 0)
        return containers;
    if (desc == GetMetaClassDescription<int32_t>()) {
        // An enumeration holds its value where its empty base sits.
        const char* from = static_cast<const char*>(c->mpFromObject);
        const char* e = static_cast<const char*>(
            c->mpFromDesc->FindBaseSubobject(const_cast<char*>(from), GetMetaClassDescription<EnumBase>()));
        // Keeps the four-byte copy inside the source: a base at offset 0 of a 4-byte type passes
        // (0 + 4 <= 4), one at offset 4 does not.
        if (e && uint64_t(e - from) + 4 <= c->mpFromDesc->mClassSize) {
            std::memcpy(obj, e, 4);
            return eMetaOp_Succeed;
        }
    }
    if (c->mpFromDesc != GetMetaClassDescription<int32_t>())
        return eMetaOp_Fail;
    const int32_t v = *static_cast<const int32_t*>(c->mpFromObject);
    // Keeps the low 16 bits: 70000 is stored as 4464 and 40000 as -25536.
    if (desc == GetMetaClassDescription<int16_t>()) {
        *static_cast<int16_t*>(obj) = int16_t(uint16_t(uint32_t(v)));
        return eMetaOp_Succeed;
    }
    // Long32 has a description of its own although it holds the same 32 bits as int, so the pair
    // needs its own case.
    if (desc == GetMetaClassDescription<Long32>()) {
        *static_cast<int32_t*>(obj) = v;
        return eMetaOp_Succeed;
    }
    return eMetaOp_Fail;
}

// Sets none of the result flags, so a caller must look at the answer before reading them.
int DefaultMetaOperation_Comparison(void*, MetaClassDescription* desc, MetaMemberDescription*, void*) {
    ReportMissingOnce("Need to implement MetaOperation_Comparison for ", desc);
    return eMetaOp_Fail;
}

int DefaultMetaOperation_Arithmetic(void*, MetaClassDescription* desc, MetaMemberDescription*, void*) {
    ReportMissingOnce("Need to implement MetaOperation_Arithmetic for ", desc);
    return eMetaOp_Fail;
}

// Until this has run, the ids whose table entry starts null have no default and RunMetaOperation
// answers 0 for types without a callback. Running it again just stores the same functions.
void InstallObjectOperationDefaults() {
    SetMetaOperationDefault(eMetaOp_Serialize, DefaultMetaOperation_Serialize);
    SetMetaOperationDefault(eMetaOp_GetVersionInfo, DefaultMetaOperation_GetVersionInfo);
    SetMetaOperationDefault(eMetaOp_Equivalence, DefaultMetaOperation_Equivalence);
    SetMetaOperationDefault(eMetaOp_CheckState, DefaultMetaOperation_CheckState);
    SetMetaOperationDefault(eMetaOp_ToString, DefaultMetaOperation_ToString);
    SetMetaOperationDefault(eMetaOp_ConvertFrom, DefaultMetaOperation_ConvertFrom);
    SetMetaOperationDefault(eMetaOp_Comparison, DefaultMetaOperation_Comparison);
    SetMetaOperationDefault(eMetaOp_Arithmetic, DefaultMetaOperation_Arithmetic);
    SetMetaOperationDefault(eMetaOp_CollectTyped, DefaultMetaOperation_CollectTyped);
    SetMetaOperationDefault(eMetaOp_Load, DefaultMetaOperation_Load);
    SetMetaOperationDefault(eMetaOp_Locate, DefaultMetaOperation_Locate);
    InstallObjectShutdownHooks();
}
