// The descriptions of the filter records: each made by its own constructor, copied member-wise and
// released by its destructor, and serialised member by member.
#include "audio/FilterArea.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "typereg/FilterRecords.h"

template <> struct MetaTypeTable<FilterArea> {
    static constexpr const char* kName = "class FilterArea";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&FilterArea::mText>("mText")};
};

template <> struct MetaTypeTable<StringFilter> {
    static constexpr const char* kName = "class StringFilter";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&StringFilter::mFilterStrings>("mFilterStrings")};
};

template <> MetaClassDescription* GetMetaClassDescription<FilterArea>() {
    return MetaClassDescriptionFromTable<FilterArea>();
}
template <> MetaClassDescription* GetMetaClassDescription<StringFilter>() {
    return MetaClassDescriptionFromTable<StringFilter>();
}
