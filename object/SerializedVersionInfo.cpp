// SerializedVersionInfo: a type's serialised layout summary and its 32-bit layout checksum.
#include "object/SerializedVersionInfo.h"

#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerializePlan.h"

namespace {

// Builds a type's layout record on first request and keeps it on the type's description.
// GetVersionInfo runs the type's own operation, or the default one, which walks the member list
// and calls GetVersionInfo on every member type it finds, so a change deep inside a nested type
// reaches the checksums of the types around it. Integers are folded as four bytes in a fixed
// order, to give the same checksum on any host.
uint32_t FoldU32(uint32_t crc, uint32_t value) {
    uint8_t raw[4];
    StoreLE32(raw, value);
    return CRC32(crc, raw, 4);
}

void ReleaseVersionInfo(SerializedVersionInfo* info) {
    delete info;
}

} // namespace

void InstallObjectShutdownHooks() {
    MetaClassDescription::SetShutdownHooks(ReleaseVersionInfo, ReleaseMetaSerializePlans);
}

SerializedVersionInfo* MetaClassDescription::GetVersionInfo() {
    if (mpCompiledVersionInfo)
        return mpCompiledVersionInfo;
    // Registered before the record is made, so the deleter is in place by the time a description
    // holds one.
    InstallObjectShutdownHooks();
    auto* info = new SerializedVersionInfo;
    info->mVersionCrc = 0;
    MetaOperationFn fn = GetOperation(eMetaOp_GetVersionInfo);
    if (!fn)
        fn = DefaultMetaOperation_GetVersionInfo;
    // The answer is not looked at: when the default operation declines a type marked not
    // serialised, the record is still stored, with checksum 0 and no members.
    fn(nullptr, this, nullptr, info);
    SetVersionInfo(info);
    return info;
}

int DefaultMetaOperation_GetVersionInfo(void*, MetaClassDescription* desc, MetaMemberDescription* member,
                                        void* userData) {
    auto* info = static_cast<SerializedVersionInfo*>(userData);
    if (!desc || !info)
        return eMetaOp_Fail;
    if ((desc->mFlags & eMetaFlag_NotSerialized) || (member && (member->mFlags & eMemberFlag_NotSerialized)))
        return eMetaOp_Invalid;
    info->mTypeSymbol = desc->GetTypeSymbol().GetCRC();
    info->mSize = desc->mClassSize;
    info->mbBlocked = (desc->mFlags & eMetaFlag_NoBlock) == 0;
    info->mVersionCrc = FoldU32(info->mVersionCrc, info->mbBlocked ? 0xFFFFFFFFu : 0u);
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) {
        MetaClassDescription* type = m->GetSerializedType();
        if (!type)
            continue;
        SerializedVersionInfo::MemberDesc e;
        e.mName = m->mpName;
        e.mTypeName = type->mpTypeInfoName;
        e.mTypeSymbol = type->GetTypeSymbol().GetCRC();
        e.mbBlocked = !(type->mFlags & eMetaFlag_NoBlock) && !(m->mFlags & eMemberFlag_NoBlock);
        e.mSize = type->mClassSize;
        e.mVersionCrc = type->GetVersionInfo()->mVersionCrc;
        const String& name = e.mName;
        // Names and member checksums are folded in list order, so renaming or reordering members
        // alters the result. A member's type name, size and blocked flag are recorded but not
        // folded.
        info->mVersionCrc = CRC32(info->mVersionCrc, name.data(), name.size());
        info->mVersionCrc = FoldU32(info->mVersionCrc, e.mVersionCrc);
        info->mMembers.push_back(std::move(e));
    }
    return eMetaOp_Succeed;
}

int SArrayMetaOperation_GetVersionInfo(void*, MetaClassDescription* desc, MetaMemberDescription* member,
                                       void* userData) {
    auto* info = static_cast<SerializedVersionInfo*>(userData);
    if (!desc || !info)
        return eMetaOp_Fail;
    if (member && (member->mFlags & eMemberFlag_NotSerialized))
        return eMetaOp_Invalid;
    info->mTypeSymbol = desc->GetTypeSymbol().GetCRC();
    info->mSize = desc->mClassSize;
    info->mbBlocked = true;
    const String name = desc->GetTypeName();
    // The name stands in for the member walk; the blocked flag, fixed to true here, is not folded.
    info->mVersionCrc = CRC32(info->mVersionCrc, name.data(), name.size());
    return eMetaOp_Succeed;
}
