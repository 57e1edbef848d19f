// Type tables: filling a description's static records from its table.
#include "object/MetaClassTable.h"

// Turns a type's constant table into linked description records. The storage in `records` must be
// sized for the table and outlive the description, since the description links straight into it.
// Flags and registration come first, then operations, then members with their value names.
void meta_table::Fill(MetaClassDescription& d, const Header& header, const MetaOperationEntry* operations,
                      size_t operationCount, const MetaMemberEntry* members, size_t memberCount,
                      const Records& records) {
    d.mFlags |= header.mFlags;
    d.Initialize(header.mpName);
    d.mClassSize = header.mSize;
    d.mpVTable = header.mpFunctions;
    d.mpExt = header.mpExtension;
    for (size_t i = 0; i < operationCount; ++i) {
        // A record cleared by the registry's shutdown may still hold an old link.
        records.mpOperations[i] = MetaOperation{operations[i].mId, operations[i].mpFn, nullptr};
        d.AddOperation(&records.mpOperations[i]);
    }
    // Both cursors run on across all members, because the arrays are shared: enumeration members
    // with 3 and 2 names take slots 0-2 and 3-4.
    MetaEnumDescription* nextEnum = records.mpEnums;
    MetaFlagDescription* nextFlag = records.mpFlags;
    for (size_t i = 0; i < memberCount; ++i) {
        const MetaMemberEntry& entry = members[i];
        MetaMemberDescription& m = records.mpMembers[i];
        m = MetaMemberDescription{};
        m.mpName = entry.mpName;
        m.mOffset = entry.mpOffset ? entry.mpOffset() : 0;
        m.mFlags = entry.mFlags;
        m.mpHostClass = &d;
        // The getter is stored, not called, so types that refer to each other can be filled
        // without recursion.
        m.mpGetMemberType = entry.mpType;
        m.mpNextMember = i + 1 < memberCount ? &records.mpMembers[i + 1] : nullptr;
        for (uint32_t v = 0; v < entry.mValueCount; ++v) {
            const MetaValueEntry& value = entry.mpValues[v];
            if (entry.mFlags & eMemberFlag_Enum) {
                *nextEnum = MetaEnumDescription{value.mpName, 0, int32_t(value.mValue), nullptr};
                m.AddEnumValue(nextEnum++);
            } else if (entry.mFlags & eMemberFlag_FlagWord) {
                *nextFlag = MetaFlagDescription{value.mpName, uint32_t(value.mValue), nullptr};
                m.AddFlagValue(nextFlag++);
            }
        }
    }
    d.mpFirstMember = memberCount ? &records.mpMembers[0] : nullptr;
}
