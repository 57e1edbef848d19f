// A comparable copy of what descriptions hold: name, symbol, kind flags, size, extension, members in link
// order with their flags, offsets and value names, the operations by id, and the layout checksum.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "object/MetaClassDescription.h"
#include "object/SerializedVersionInfo.h"

namespace cvtest {

struct MemberSnapshot {
    std::string mName;
    uint32_t mOffset = 0;
    uint32_t mFlags = 0;
    MetaClassDescriptionGetter mpType = nullptr;
    std::vector<std::pair<std::string, int32_t>> mValues;
    bool operator==(const MemberSnapshot&) const = default;
};

struct TypeSnapshot {
    std::string mName;
    uint64_t mSymbol = 0;
    uint32_t mFlags = 0;
    uint32_t mSize = 0;
    std::string mExtension;
    std::vector<MemberSnapshot> mMembers;
    std::map<int32_t, MetaOperationFn> mOperations;
    int mOperationRecords = 0; // a record linked twice would show here
    uint32_t mVersionCrc = 0;
    bool operator==(const TypeSnapshot&) const = default;
};

using DescriptionSnapshot = std::vector<TypeSnapshot>;

inline TypeSnapshot TakeTypeSnapshot(MetaClassDescription* d) {
    TypeSnapshot t;
    t.mName = d->GetTypeName().c_str();
    t.mSymbol = d->GetTypeSymbol().GetCRC();
    t.mFlags = d->mFlags;
    t.mSize = d->mClassSize;
    t.mExtension = d->mpExt ? d->mpExt : "";
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
        MemberSnapshot s{
            m->mpName, m->mOffset, m->mFlags & ~uint32_t(eMemberFlag_TypeResolved), m->mpGetMemberType, {}};
        for (MetaEnumDescription* e = m->mpEnumDescriptions; e && (m->mFlags & eMemberFlag_Enum);
             e = e->mpNext)
            s.mValues.emplace_back(e->mpEnumName ? e->mpEnumName : "", e->mEnumIntValue);
        t.mMembers.push_back(s);
    }
    for (MetaOperation* o = d->mpFirstOperation; o; o = o->mpNext) {
        t.mOperations[o->id] = o->mpOpFn;
        ++t.mOperationRecords;
    }
    if (const SerializedVersionInfo* info = d->GetVersionInfo())
        t.mVersionCrc = info->mVersionCrc;
    return t;
}

// One entry per recorded description, in order; a stand-in step leaves an empty entry.
inline DescriptionSnapshot TakeSnapshot(std::span<MetaClassDescription* const> record) {
    DescriptionSnapshot snapshot;
    for (MetaClassDescription* d : record)
        snapshot.push_back(d ? TakeTypeSnapshot(d) : TypeSnapshot{});
    return snapshot;
}

} // namespace cvtest
