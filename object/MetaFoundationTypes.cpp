// Type descriptions of the foundation's colour, polar, unique-id and date-stamp types.
#include "object/MetaFoundationTypes.h"

#include <cstddef>

#include "foundation/Color.h"
#include "foundation/DateStamp.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/Polar.h"
#include "foundation/UID.h"
#include "object/MetaClassDescription.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperationData.h"

namespace {

struct MemberSpec {
    const char* mName;
    uint32_t mOffset;
    MetaClassDescriptionGetter mType;
};

// Fills the description's static member records in serialisation order; the last one ends the list.
template <size_t N>
void LinkMembers(MetaClassDescription& d, MetaMemberDescription (&members)[N], const MemberSpec (&specs)[N]) {
    for (size_t i = 0; i < N; ++i) {
        members[i] = MetaMemberDescription{};
        members[i].mpName = specs[i].mName;
        members[i].mOffset = specs[i].mOffset;
        members[i].mpHostClass = &d;
        members[i].mpGetMemberType = specs[i].mType;
        members[i].mpNextMember = i + 1 < N ? &members[i + 1] : nullptr;
    }
    d.mpFirstMember = &members[0];
}

template <class T> void Begin(MetaClassDescription& d, uint32_t flags, const char* name) {
    d.mFlags |= flags;
    d.Initialize(name);
    d.mClassSize = sizeof(T);
    d.mpVTable = &MetaClassObjectFunctions<T>::kTable;
}

constexpr uint32_t kPlainFloatRecord = eMetaFlag_NoBlock | eMetaFlag_PlainValue; // 6

} // namespace

MetaClassDescription* GetMetaClassDescription_Color() {
    static MetaClassDescription d;
    static MetaMemberDescription members[4];
    if (!d.IsInitialized()) {
        Begin<Color>(d, kPlainFloatRecord, "class Color");
        const MemberSpec specs[4] = {
            {"r", uint32_t(offsetof(Color, r)), GetMetaClassDescription_float},
            {"g", uint32_t(offsetof(Color, g)), GetMetaClassDescription_float},
            {"b", uint32_t(offsetof(Color, b)), GetMetaClassDescription_float},
            {"a", uint32_t(offsetof(Color, a)), GetMetaClassDescription_float},
        };
        LinkMembers(d, members, specs);
        AddBuilderOperations(&d, eMetaBuilder_Color);
    }
    MetaTypeSeam<Color>::spGetDescription = GetMetaClassDescription_Color;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_Polar() {
    static MetaClassDescription d;
    static MetaMemberDescription members[3];
    if (!d.IsInitialized()) {
        Begin<Polar>(d, 0, "class Polar");
        const MemberSpec specs[3] = {
            {"mR", uint32_t(offsetof(Polar, mR)), GetMetaClassDescription_float},
            {"mTheta", uint32_t(offsetof(Polar, mTheta)), GetMetaClassDescription_float},
            {"mPhi", uint32_t(offsetof(Polar, mPhi)), GetMetaClassDescription_float},
        };
        LinkMembers(d, members, specs);
        AddBuilderOperations(&d, eMetaBuilder_Polar);
    }
    MetaTypeSeam<Polar>::spGetDescription = GetMetaClassDescription_Polar;
    return &d;
}

// The counter travels with the container that embeds the generator: serialised and copied with it.
MetaClassDescription* GetMetaClassDescription_UIDGenerator() {
    static MetaClassDescription d;
    static MetaMemberDescription members[1];
    if (!d.IsInitialized()) {
        Begin<UID::Generator>(d, 0, "class UID::Generator");
        const MemberSpec specs[1] = {
            {"miNextUniqueID", MetaMemberOffset(&UID::Generator::miNextUniqueID),
             GetMetaClassDescription_int},
        };
        LinkMembers(d, members, specs);
    }
    MetaTypeSeam<UID::Generator>::spGetDescription = GetMetaClassDescription_UIDGenerator;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_UIDOwner() {
    static MetaClassDescription d;
    static MetaMemberDescription members[1];
    if (!d.IsInitialized()) {
        Begin<UID::Owner>(d, 0, "class UID::Owner");
        const MemberSpec specs[1] = {
            {"miUniqueID", MetaMemberOffset(&UID::Owner::miUniqueID), GetMetaClassDescription_int},
        };
        LinkMembers(d, members, specs);
    }
    MetaTypeSeam<UID::Owner>::spGetDescription = GetMetaClassDescription_UIDOwner;
    return &d;
}

MetaClassDescription* GetMetaClassDescription_DateStamp() {
    static MetaClassDescription d;
    static MetaMemberDescription members[9];
    if (!d.IsInitialized()) {
        Begin<DateStamp>(d, 0, "class DateStamp");
        const MetaClassDescriptionGetter byte = GetMetaClassDescription_unsignedchar;
        const MemberSpec specs[9] = {
            {"mSec", uint32_t(offsetof(DateStamp, mSec)), byte},
            {"mMin", uint32_t(offsetof(DateStamp, mMin)), byte},
            {"mHour", uint32_t(offsetof(DateStamp, mHour)), byte},
            {"mMday", uint32_t(offsetof(DateStamp, mMday)), byte},
            {"mMon", uint32_t(offsetof(DateStamp, mMon)), byte},
            {"mYear", uint32_t(offsetof(DateStamp, mYear)), byte},
            {"mWday", uint32_t(offsetof(DateStamp, mWday)), byte},
            {"mYday", uint32_t(offsetof(DateStamp, mYday)), GetMetaClassDescription_unsignedshort},
            {"mIsdst", uint32_t(offsetof(DateStamp, mIsdst)), byte},
        };
        LinkMembers(d, members, specs);
    }
    MetaTypeSeam<DateStamp>::spGetDescription = GetMetaClassDescription_DateStamp;
    return &d;
}
