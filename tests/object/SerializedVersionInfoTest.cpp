// Layout checksums: scalars share one value, the blocked-member formula, members left out, recursion.
#include <gtest/gtest.h>

#include "foundation/CRC32.h"
#include "object/MetaClassTable.h"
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
};
struct NamedHidden {
    String mName;
    int32_t mHidden = 0;
};

// One layout described several ways: renamed, reordered and retyped members change the checksum; the
// same members at other offsets under another name do not.
struct P0 {
    int32_t a;
    float b;
};
struct P1 {
    int32_t a;
    float c;
};
struct P2 {
    float b;
    int32_t a;
};
struct P3 {
    int32_t a;
    String b;
};
struct Twin {
    int32_t pad[2];
    int32_t a;
    float b;
};
struct HA {
    P0 mPair;
};
struct HB {
    P1 mPair;
};

// Described as a fixed-size array of three ints.
struct FixedInts {
    int32_t mValues[3];
};

} // namespace

template <> struct MetaTypeTable<Named> {
    static constexpr const char* kName = "struct versiontest::Named";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Named::mName>("mName")};
};
template <> struct MetaTypeTable<NamedHidden> {
    static constexpr const char* kName = "struct versiontest::NamedHidden";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&NamedHidden::mName>("mName"),
        MetaMember<&NamedHidden::mHidden>("mHidden").With(eMemberFlag_NotSerialized),
    };
};
template <> struct MetaTypeTable<P0> {
    static constexpr const char* kName = "versiontest::P0";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&P0::a>("a"), MetaMember<&P0::b>("b")};
};
template <> struct MetaTypeTable<P1> {
    static constexpr const char* kName = "versiontest::P1";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&P1::a>("a"), MetaMember<&P1::c>("c")};
};
template <> struct MetaTypeTable<P2> {
    static constexpr const char* kName = "versiontest::P2";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&P2::b>("b"), MetaMember<&P2::a>("a")};
};
template <> struct MetaTypeTable<P3> {
    static constexpr const char* kName = "versiontest::P3";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&P3::a>("a"), MetaMember<&P3::b>("b")};
};
template <> struct MetaTypeTable<Twin> {
    static constexpr const char* kName = "versiontest::Twin";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Twin::a>("a"), MetaMember<&Twin::b>("b")};
};
template <> struct MetaTypeTable<HA> {
    static constexpr const char* kName = "versiontest::HA";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&HA::mPair>("mPair")};
};
template <> struct MetaTypeTable<HB> {
    static constexpr const char* kName = "versiontest::HB";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&HB::mPair>("mPair")};
};
template <> struct MetaTypeTable<FixedInts> {
    static constexpr const char* kName = "class SArray<int,3>";
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_GetVersionInfo, SArrayMetaOperation_GetVersionInfo}};
};

// Types without serialisable members: unblocked ones (all scalars) share CRC32(0, 00 00 00 00), blocked
// ones get CRC32(0, FF FF FF FF).
TEST(SerializedVersionInfo, MemberlessTypes) {
    RegisterMetaClassDescriptions();
    const uint32_t scalar = Crc(0, kZero, 4);
    MetaClassDescription* scalars[] = {
        GetMetaClassDescription<bool>(),    GetMetaClassDescription<int32_t>(),
        GetMetaClassDescription<float>(),   GetMetaClassDescription<double>(),
        GetMetaClassDescription<ULong32>(), GetMetaClassDescription<uint64_t>(),
    };
    for (MetaClassDescription* d : scalars) {
        SerializedVersionInfo* info = d->GetVersionInfo();
        EXPECT_EQ(info->mVersionCrc, scalar) << d->GetTypeName().View();
        EXPECT_FALSE(info->mbBlocked);
        EXPECT_EQ(info->mSize, d->mClassSize);
        EXPECT_EQ(info->mTypeSymbol, d->GetTypeSymbol().GetCRC());
    }
    EXPECT_EQ(GetMetaClassDescription<String>()->GetVersionInfo()->mVersionCrc, Crc(0, kOnes, 4));
    EXPECT_TRUE(GetMetaClassDescription<String>()->GetVersionInfo()->mbBlocked);
}

// A blocked type whose only member is "mName" (String): CRC32(CRC32(CRC32(0, FF*4), "mName"), C) with C
// String's checksum; a member marked not serialised changes neither the checksum nor the entries.
TEST(SerializedVersionInfo, BlockedTypeWithStringMember) {
    RegisterMetaClassDescriptions();
    const uint32_t c = Crc(0, kOnes, 4);
    uint8_t cBytes[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    const uint32_t expect = Crc(Crc(Crc(0, kOnes, 4), "mName", 5), cBytes, 4);

    SerializedVersionInfo* plain = GetMetaClassDescription<Named>()->GetVersionInfo();
    EXPECT_EQ(plain->mVersionCrc, expect);
    ASSERT_EQ(plain->mMembers.size(), 1u);
    EXPECT_EQ(plain->mMembers[0].mName, "mName");
    EXPECT_EQ(plain->mMembers[0].mTypeName, "class String");
    EXPECT_TRUE(plain->mMembers[0].mbBlocked);
    EXPECT_EQ(plain->mMembers[0].mVersionCrc, c);

    SerializedVersionInfo* hidden = GetMetaClassDescription<NamedHidden>()->GetVersionInfo();
    EXPECT_EQ(hidden->mVersionCrc, expect);
    EXPECT_EQ(hidden->mMembers.size(), 1u);

    // Asked again: the same record.
    EXPECT_EQ(GetMetaClassDescription<Named>()->GetVersionInfo(), plain);
}

// The checksum follows member names, order and member layouts, and nested types' changes propagate.
TEST(SerializedVersionInfo, LayoutChanges) {
    RegisterMetaClassDescriptions();
    const uint32_t b0 = GetMetaClassDescription<P0>()->GetVersionInfo()->mVersionCrc;
    const uint32_t b1 = GetMetaClassDescription<P1>()->GetVersionInfo()->mVersionCrc;
    const uint32_t b2 = GetMetaClassDescription<P2>()->GetVersionInfo()->mVersionCrc;
    const uint32_t b3 = GetMetaClassDescription<P3>()->GetVersionInfo()->mVersionCrc;
    EXPECT_NE(b0, b1);
    EXPECT_NE(b0, b2);
    EXPECT_NE(b0, b3);
    // Offsets and the type's own name are not covered: the same members under another name match.
    EXPECT_EQ(GetMetaClassDescription<Twin>()->GetVersionInfo()->mVersionCrc, b0);
    EXPECT_NE(GetMetaClassDescription<HA>()->GetVersionInfo()->mVersionCrc,
              GetMetaClassDescription<HB>()->GetVersionInfo()->mVersionCrc);
}

// Fixed-size arrays checksum their normalised type name, always blocked, no members.
TEST(SerializedVersionInfo, FixedArrayVariant) {
    SerializedVersionInfo* info = GetMetaClassDescription<FixedInts>()->GetVersionInfo();
    EXPECT_EQ(info->mVersionCrc, CRC32(0, "SArray<int,3>", 13));
    EXPECT_TRUE(info->mbBlocked);
    EXPECT_TRUE(info->mMembers.empty());
}
