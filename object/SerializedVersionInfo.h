// SerializedVersionInfo: a type's serialised layout summary and its 32-bit layout checksum.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/String.h"

class MetaClassDescription;
class MetaMemberDescription;

struct SerializedVersionInfo {
    struct MemberDesc {
        String mName;
        String mTypeName; // the member type's registered (platform) name
        uint64_t mTypeSymbol = 0;
        bool mbBlocked = false; // neither the member type nor the member record has flag 0x2
        uint32_t mSize = 0;
        uint32_t mVersionCrc = 0; // the member type's layout checksum
    };

    String mFileName; // never filled; kept for the record's shape
    uint64_t mTypeSymbol = 0;
    uint32_t mVersionCrc = 0;
    uint32_t mSize = 0;
    bool mbBlocked = false;
    std::vector<MemberDesc> mMembers;
};

// Default of operation 21: fills the record from the member list (recursively through the member types);
// answers 2 without filling for a type or member marked not serialised.
int DefaultMetaOperation_GetVersionInfo(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                        void* userData);
// Operation 21 of fixed-size array types: the checksum folds the normalised type name, no members.
int SArrayMetaOperation_GetVersionInfo(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                       void* userData);
