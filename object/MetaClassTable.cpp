// Type tables: filling a description's static records from its table.
#include "object/MetaClassTable.h"

void meta_table::Fill(MetaClassDescription& d, const Header& header, const MetaOperationSpec* operations,
                      size_t operationCount, const MetaMemberSpec* members, size_t memberCount,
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
    MetaEnumDescription* nextEnum = records.mpEnums;
    MetaFlagDescription* nextFlag = records.mpFlags;
    for (size_t i = 0; i < memberCount; ++i) {
        const MetaMemberSpec& spec = members[i];
        MetaMemberDescription& m = records.mpMembers[i];
        m = MetaMemberDescription{};
        m.mpName = spec.mpName;
        m.mOffset = spec.mpOffset ? spec.mpOffset() : 0;
        m.mFlags = spec.mFlags;
        m.mpHostClass = &d;
        m.mpGetMemberType = spec.mpType;
        m.mpNextMember = i + 1 < memberCount ? &records.mpMembers[i + 1] : nullptr;
        for (uint32_t v = 0; v < spec.mValueCount; ++v) {
            const MetaValueSpec& value = spec.mpValues[v];
            if (spec.mFlags & eMemberFlag_Enum) {
                *nextEnum = MetaEnumDescription{value.mpName, 0, int32_t(value.mValue), nullptr};
                m.AddEnumValue(nextEnum++);
            } else if (spec.mFlags & eMemberFlag_FlagWord) {
                *nextFlag = MetaFlagDescription{value.mpName, uint32_t(value.mValue), nullptr};
                m.AddFlagValue(nextFlag++);
            }
        }
    }
    d.mpFirstMember = memberCount ? &records.mpMembers[0] : nullptr;
}
