// Member records: type resolution on first use, value-name lookups and run-time records.
#include "object/MetaMemberDescription.h"

#include "object/MetaClassDescription.h"

#include <cstring>

// Not const, because the first successful call stores the type and sets the flag. A getter that
// answers null leaves the flag clear, so the next call asks it again.
MetaClassDescription* MetaMemberDescription::GetMemberType() {
    if (!(mFlags & eMemberFlag_TypeResolved)) {
        mpMemberDesc = mpGetMemberType ? mpGetMemberType() : nullptr;
        // A missing getter stays unresolved; a later builder may still fill it in.
        if (mpMemberDesc)
            mFlags |= eMemberFlag_TypeResolved;
    }
    return mpMemberDesc;
}

MetaClassDescription* MetaMemberDescription::GetSerializedType() {
    // The member's own flag is tested first, so an excluded member never has its type resolved
    // from here.
    if (mFlags & eMemberFlag_NotSerialized)
        return nullptr;
    MetaClassDescription* const type = GetMemberType();
    return type && !(type->mFlags & eMetaFlag_NotSerialized) ? type : nullptr;
}

// The list is searched from the head, where AddEnumValue puts the newest record. If "A" and then
// "B" are added with value 1, FindEnumName(1) returns "B".
const char* MetaMemberDescription::FindEnumName(int32_t value) const {
    for (const MetaEnumDescription* e = mpEnumDescriptions; e; e = e->mpNext)
        if (e->mEnumIntValue == value)
            return e->mpEnumName;
    return nullptr;
}

bool MetaMemberDescription::FindEnumValue(const char* name, int32_t* outValue) const {
    return name && FindEnumValue(std::string_view(name), outValue);
}

// Records without a name are skipped, and the first match from the head wins. On failure *outValue
// keeps its old content.
bool MetaMemberDescription::FindEnumValue(std::string_view name, int32_t* outValue) const {
    for (const MetaEnumDescription* e = mpEnumDescriptions; e; e = e->mpNext)
        if (e->mpEnumName && name == std::string_view(e->mpEnumName)) {
            // A null outValue turns the lookup into a plain test of whether the name exists.
            if (outValue)
                *outValue = e->mEnumIntValue;
            return true;
        }
    return false;
}

// The whole mask must match one record; it is not split into bits. With records for 1 and 2 only,
// a mask of 3 gives null.
const char* MetaMemberDescription::FindFlagName(uint32_t mask) const {
    for (const MetaFlagDescription* f = mpFlagDescriptions; f; f = f->mpNext)
        if (f->mFlagValue == mask)
            return f->mpFlagName;
    return nullptr;
}

// The record is linked, not copied, so it must outlive its use in the list. Its mpNext is
// overwritten: link a record once only, because adding the current head again would make it point
// to itself and a search without a match would never end.
void MetaMemberDescription::AddEnumValue(MetaEnumDescription* value) {
    if (!value)
        return;
    value->mpNext = mpEnumDescriptions;
    mpEnumDescriptions = value;
}

void MetaMemberDescription::AddFlagValue(MetaFlagDescription* value) {
    if (!value)
        return;
    value->mpNext = mpFlagDescriptions;
    mpFlagDescriptions = value;
}

namespace {
// A null name becomes an empty string, so the result is never null. "abc" gives n = 3 and takes 4
// bytes. The array comes from new[] and needs delete[].
char* CopyName(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    char* copy = new char[n + 1];
    if (n)
        std::memcpy(copy, name, n);
    copy[n] = '\0';
    return copy;
}
} // namespace

// The flag marks both the record and its copied name as heap memory. Later flags must be OR-ed in,
// since a plain assignment would lose that mark.
MetaMemberDescription* MetaMemberDescription::CreateOnHeap(const char* name) {
    auto* m = new MetaMemberDescription;
    m->mpName = CopyName(name);
    m->mFlags = eMemberFlag_HeapAllocated;
    return m;
}

// The new record belongs to no list yet; AddEnumValue links it to a member.
MetaEnumDescription* MetaMemberDescription::CreateEnumOnHeap(const char* name, int32_t value) {
    auto* e = new MetaEnumDescription;
    e->mpEnumName = CopyName(name);
    e->mFlags = eMemberFlag_HeapAllocated;
    e->mEnumIntValue = value;
    return e;
}
