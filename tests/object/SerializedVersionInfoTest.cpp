// Layout checksums: scalars share one value, the blocked-member formula, members left out, recursion.
#include <gtest/gtest.h>

#include "foundation/CRC32.h"
#include "object/MetaIntrinsics.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/DescribedTypes.h"

namespace {

uint32_t Crc(uint32_t crc, const void* data, size_t n) {
    return CRC32(crc, data, n);
}

const uint8_t kZero[4] = {0, 0, 0, 0};
const uint8_t kOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};

struct Named {
    String mName;
    int32_t mHidden = 0;
};

MetaClassDescription* NamedDesc(bool withHidden) {
    static MetaClassDescription plain, hidden;
    static MetaMemberDescription m1[1], m2[2];
    static const cvtest::MemberSpec one[1] = {
        {"mName", offsetof(Named, mName), 0, GetMetaClassDescription_String}};
    static const cvtest::MemberSpec two[2] = {
        {"mName", offsetof(Named, mName), 0, GetMetaClassDescription_String},
        {"mHidden", offsetof(Named, mHidden), 0x1, GetMetaClassDescription_int},
    };
    return withHidden ? cvtest::Describe(hidden, m2, "struct versiontest::NamedHidden", sizeof(Named), 0, two)
                      : cvtest::Describe(plain, m1, "struct versiontest::Named", sizeof(Named), 0, one);
}

} // namespace

// Types without serialisable members: unblocked ones (all scalars) share CRC32(0, 00 00 00 00), blocked
// ones get CRC32(0, FF FF FF FF).
TEST(SerializedVersionInfo, MemberlessTypes) {
    RegisterMetaClassDescriptions();
    const uint32_t scalar = Crc(0, kZero, 4);
    MetaClassDescription* scalars[] = {
        GetMetaClassDescription_bool(),         GetMetaClassDescription_int(),
        GetMetaClassDescription_float(),        GetMetaClassDescription_double(),
        GetMetaClassDescription_unsignedlong(), GetMetaClassDescription_unsigned__int64(),
    };
    for (MetaClassDescription* d : scalars) {
        SerializedVersionInfo* info = d->GetVersionInfo();
        EXPECT_EQ(info->mVersionCrc, scalar) << d->GetTypeName().View();
        EXPECT_FALSE(info->mbBlocked);
        EXPECT_EQ(info->mSize, d->mClassSize);
        EXPECT_EQ(info->mTypeSymbol, d->GetTypeSymbol().GetCRC());
    }
    EXPECT_EQ(GetMetaClassDescription_String()->GetVersionInfo()->mVersionCrc, Crc(0, kOnes, 4));
    EXPECT_TRUE(GetMetaClassDescription_String()->GetVersionInfo()->mbBlocked);
}

// A blocked type whose only member is "mName" (String): CRC32(CRC32(CRC32(0, FF*4), "mName"), C) with C
// String's checksum; a member marked not serialised changes neither the checksum nor the entries.
TEST(SerializedVersionInfo, BlockedTypeWithStringMember) {
    RegisterMetaClassDescriptions();
    const uint32_t c = Crc(0, kOnes, 4);
    uint8_t cBytes[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    const uint32_t expect = Crc(Crc(Crc(0, kOnes, 4), "mName", 5), cBytes, 4);

    SerializedVersionInfo* plain = NamedDesc(false)->GetVersionInfo();
    EXPECT_EQ(plain->mVersionCrc, expect);
    ASSERT_EQ(plain->mMembers.size(), 1u);
    EXPECT_EQ(plain->mMembers[0].mName, "mName");
    EXPECT_EQ(plain->mMembers[0].mTypeName, "class String");
    EXPECT_TRUE(plain->mMembers[0].mbBlocked);
    EXPECT_EQ(plain->mMembers[0].mVersionCrc, c);

    SerializedVersionInfo* hidden = NamedDesc(true)->GetVersionInfo();
    EXPECT_EQ(hidden->mVersionCrc, expect);
    EXPECT_EQ(hidden->mMembers.size(), 1u);

    // Asked again: the same record.
    EXPECT_EQ(NamedDesc(false)->GetVersionInfo(), plain);
}

// The checksum follows member names, order and member layouts, and nested types' changes propagate.
TEST(SerializedVersionInfo, LayoutChanges) {
    RegisterMetaClassDescriptions();
    struct Pair {
        int32_t a;
        float b;
    };
    static MetaClassDescription base, renamed, reordered, retyped, holderA, holderB;
    static MetaMemberDescription m0[2], m1[2], m2[2], m3[2], h0[1], h1[1];
    static const cvtest::MemberSpec s0[2] = {{"a", 0, 0, GetMetaClassDescription_int},
                                             {"b", 4, 0, GetMetaClassDescription_float}};
    static const cvtest::MemberSpec s1[2] = {{"a", 0, 0, GetMetaClassDescription_int},
                                             {"c", 4, 0, GetMetaClassDescription_float}};
    static const cvtest::MemberSpec s2[2] = {{"b", 4, 0, GetMetaClassDescription_float},
                                             {"a", 0, 0, GetMetaClassDescription_int}};
    static const cvtest::MemberSpec s3[2] = {{"a", 0, 0, GetMetaClassDescription_int},
                                             {"b", 4, 0, GetMetaClassDescription_String}};
    const uint32_t b0 =
        cvtest::Describe(base, m0, "versiontest::P0", sizeof(Pair), 0, s0)->GetVersionInfo()->mVersionCrc;
    const uint32_t b1 =
        cvtest::Describe(renamed, m1, "versiontest::P1", sizeof(Pair), 0, s1)->GetVersionInfo()->mVersionCrc;
    const uint32_t b2 = cvtest::Describe(reordered, m2, "versiontest::P2", sizeof(Pair), 0, s2)
                            ->GetVersionInfo()
                            ->mVersionCrc;
    const uint32_t b3 =
        cvtest::Describe(retyped, m3, "versiontest::P3", sizeof(Pair), 0, s3)->GetVersionInfo()->mVersionCrc;
    EXPECT_NE(b0, b1);
    EXPECT_NE(b0, b2);
    EXPECT_NE(b0, b3);
    // Offsets and the type's own name are not covered: the same members under another name match.
    static MetaClassDescription twin;
    static MetaMemberDescription mt[2];
    static const cvtest::MemberSpec st[2] = {{"a", 8, 0, GetMetaClassDescription_int},
                                             {"b", 12, 0, GetMetaClassDescription_float}};
    EXPECT_EQ(cvtest::Describe(twin, mt, "versiontest::Twin", 16, 0, st)->GetVersionInfo()->mVersionCrc, b0);

    static const cvtest::MemberSpec hs0[1] = {{"mPair", 0, 0, [] { return &base; }}};
    static const cvtest::MemberSpec hs1[1] = {{"mPair", 0, 0, [] { return &renamed; }}};
    EXPECT_NE(cvtest::Describe(holderA, h0, "versiontest::HA", 8, 0, hs0)->GetVersionInfo()->mVersionCrc,
              cvtest::Describe(holderB, h1, "versiontest::HB", 8, 0, hs1)->GetVersionInfo()->mVersionCrc);
}

// Fixed-size arrays checksum their normalised type name, always blocked, no members.
TEST(SerializedVersionInfo, FixedArrayVariant) {
    static MetaClassDescription d;
    if (!d.IsInitialized()) {
        d.Initialize("class SArray<int,3>");
        d.mClassSize = 12;
        d.mFlags |= eMetaFlag_NoBlock;
        static MetaOperation op;
        op.id = eMetaOp_GetVersionInfo;
        op.mpOpFn = SArrayMetaOperation_GetVersionInfo;
        d.AddOperation(&op);
    }
    SerializedVersionInfo* info = d.GetVersionInfo();
    EXPECT_EQ(info->mVersionCrc, CRC32(0, "SArray<int,3>", 13));
    EXPECT_TRUE(info->mbBlocked);
    EXPECT_TRUE(info->mMembers.empty());
}
