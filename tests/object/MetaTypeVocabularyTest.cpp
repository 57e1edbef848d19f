// The rules every described type follows: layout checksums without sizes, getters that build once and
// answer while they build, the first registration of an operation id, enumeration names, and members
// that never reach a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "object/MetaClassTable.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaIntrinsics.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/MetaOperationTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace vocab {

// One record as two builds see it: the same members, in a 32-bit and a 64-bit object size.
struct Narrow {
    int32_t mCount = 0;
    float mScale = 0.0f;
};
struct Wide {
    int32_t mCount = 0;
    float mScale = 0.0f;
    void* mpTransient = nullptr; // a pointer the described layout never names
};

int gNameCalls = 0;
struct CountedBuild {
    int32_t mValue = 0;
};

// A getter reached again while its own description is being filled (here from a member's place).
MetaClassDescription* gSeenWhileBuilding = nullptr;
bool gSeenInitialized = false;
struct Reentrant {
    int32_t mValue = 0;
};
uint32_t ReentrantPlace();

int FirstSerialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 1;
}
int SecondSerialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 2;
}
int AnyEquivalence(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 1;
}
struct RepeatedId {
    int32_t mValue = 0;
};

struct Mode {
    int32_t mVal = 0;
};
constexpr MetaValueEntry kModes[] = {{"eModeOff", 0}, {"eModeOn", 1}, {"eModeAuto", 2}};

// A member flagged 0x1 between two stored ones, and the same record without it.
struct WithTransient {
    int32_t mFirst = 0;
    int32_t mTransient = 0;
    int32_t mLast = 0;
};
struct WithoutTransient {
    int32_t mFirst = 0;
    int32_t mLast = 0;
};

} // namespace vocab

template <> struct MetaTypeTable<vocab::Narrow> {
    static constexpr const char* kName = "struct vocab::Sized";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&vocab::Narrow::mCount>("mCount"),
        MetaMember<&vocab::Narrow::mScale>("mScale"),
    };
};
template <> struct MetaTypeTable<vocab::Wide> {
    static constexpr const char* kName = "struct vocab::Sized";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&vocab::Wide::mCount>("mCount"),
        MetaMember<&vocab::Wide::mScale>("mScale"),
    };
};
template <> struct MetaTypeTable<vocab::CountedBuild> {
    static const char* Name() {
        ++vocab::gNameCalls;
        return "struct vocab::CountedBuild";
    }
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&vocab::CountedBuild::mValue>("mValue")};
};
template <> struct MetaTypeTable<vocab::Reentrant> {
    static constexpr const char* kName = "struct vocab::Reentrant";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMemberEntry{"mValue", &vocab::ReentrantPlace, 0, &GetMetaClassDescription<int32_t>, nullptr, 0,
                        &meta_table::kHost<vocab::Reentrant>},
    };
};
template <> struct MetaTypeTable<vocab::RepeatedId> {
    static constexpr const char* kName = "struct vocab::RepeatedId";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, vocab::FirstSerialize},
        {eMetaOp_Equivalence, vocab::AnyEquivalence},
        {eMetaOp_Serialize, vocab::SecondSerialize},
    };
};
template <> struct MetaTypeTable<vocab::Mode> : MetaEnumWrapperTable<vocab::Mode, vocab::kModes> {
    static constexpr const char* kName = "vocab::Mode";
};
template <> struct MetaTypeTable<vocab::WithTransient> {
    static constexpr const char* kName = "struct vocab::WithTransient";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&vocab::WithTransient::mFirst>("mFirst"),
        MetaMember<&vocab::WithTransient::mTransient>("mTransient").With(eMemberFlag_NotSerialized),
        MetaMember<&vocab::WithTransient::mLast>("mLast"),
    };
};
template <> struct MetaTypeTable<vocab::WithoutTransient> {
    static constexpr const char* kName = "struct vocab::WithoutTransient";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&vocab::WithoutTransient::mFirst>("mFirst"),
        MetaMember<&vocab::WithoutTransient::mLast>("mLast"),
    };
};

uint32_t vocab::ReentrantPlace() {
    MetaClassDescription* const d = GetMetaClassDescription<Reentrant>();
    gSeenWhileBuilding = d;
    gSeenInitialized = d->IsInitialized();
    return 0;
}

namespace {

class MetaTypeVocabulary : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
};

using cvtest::OperationIds;

// The 32-bit build's files must read in this build, whose objects are larger: a checksum that took the
// size in, or a class table that kept it, would refuse every one of them.
TEST_F(MetaTypeVocabulary, SizeEntersNeitherChecksumNorStream) {
    MetaClassDescription* const narrow = GetMetaClassDescription<vocab::Narrow>();
    MetaClassDescription* const wide = GetMetaClassDescription<vocab::Wide>();
    ASSERT_NE(narrow->mClassSize, wide->mClassSize);
    EXPECT_EQ(narrow->GetVersionInfo()->mSize, narrow->mClassSize); // kept in the record all the same
    EXPECT_EQ(wide->GetVersionInfo()->mSize, wide->mClassSize);
    EXPECT_EQ(narrow->GetVersionInfo()->mVersionCrc, wide->GetVersionInfo()->mVersionCrc);

    vocab::Narrow written{7, 2.5f};
    bool ok = false;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribed(written, ok);
    ASSERT_TRUE(ok);
    vocab::Wide read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    EXPECT_EQ(read.mCount, 7);
    EXPECT_EQ(read.mScale, 2.5f);
    // And the wide form writes the very same bytes.
    vocab::Wide wideWritten{7, 2.5f, &read};
    EXPECT_EQ(cvtest::WriteDescribed(wideWritten, ok), bytes);
}

// A getter builds its description once, however often it is asked.
TEST_F(MetaTypeVocabulary, GetterBuildsOnce) {
    MetaClassDescription* const first = GetMetaClassDescription<vocab::CountedBuild>();
    MetaClassDescription* const second = GetMetaClassDescription<vocab::CountedBuild>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(vocab::gNameCalls, 1);
    ASSERT_NE(first->mpFirstMember, nullptr);
    EXPECT_EQ(first->mpFirstMember->mpNextMember, nullptr);
}

// Types that refer to each other build without recursion: a getter reached while its own builder runs
// answers the description being built, already marked initialised.
TEST_F(MetaTypeVocabulary, ReenteredGetterAnswersTheDescriptionBeingBuilt) {
    MetaClassDescription* const d = GetMetaClassDescription<vocab::Reentrant>();
    EXPECT_EQ(vocab::gSeenWhileBuilding, d);
    EXPECT_TRUE(vocab::gSeenInitialized);
    ASSERT_NE(d->mpFirstMember, nullptr);
    EXPECT_STREQ(d->mpFirstMember->mpName, "mValue");
}

// An id registered twice keeps its first callback and one record.
TEST_F(MetaTypeVocabulary, RepeatedOperationIdKeepsTheFirst) {
    MetaClassDescription* const d = GetMetaClassDescription<vocab::RepeatedId>();
    EXPECT_EQ(OperationIds(d), (std::vector<int32_t>{eMetaOp_Equivalence, eMetaOp_Serialize}));
    EXPECT_EQ(d->GetOperation(eMetaOp_Serialize), &vocab::FirstSerialize);
    static MetaOperation late{eMetaOp_Equivalence, vocab::SecondSerialize, nullptr};
    d->AddOperation(&late);
    EXPECT_EQ(d->GetOperation(eMetaOp_Equivalence), &vocab::AnyEquivalence);
    EXPECT_EQ(OperationIds(d).size(), 2u);
}

// Enumeration names: a name not in the list keeps the value and fails; a value without a name has no
// text; the holder is stored as its 32-bit value alone.
TEST_F(MetaTypeVocabulary, EnumerationNames) {
    MetaClassDescription* const d = GetMetaClassDescription<vocab::Mode>();
    EXPECT_EQ(d->mFlags & ~uint32_t(eMetaFlag_Initialized), 0x8008u);
    struct Case {
        const char* text;
        int result;
        int32_t value;
    };
    const Case cases[] = {
        {"eModeAuto", 1, 2}, {"eModeOff", 1, 0}, {"eModeNever", 0, 1}, {"emodeauto", 0, 1}, {"", 0, 1}};
    for (const Case& c : cases) {
        vocab::Mode m{1};
        String text(c.text);
        EXPECT_EQ(RunMetaOperation(&m, d, nullptr, eMetaOp_FromString, &text), c.result) << c.text;
        EXPECT_EQ(m.mVal, c.value) << c.text;
    }
    vocab::Mode unnamed{5};
    String text("kept");
    EXPECT_EQ(RunMetaOperation(&unnamed, d, nullptr, eMetaOp_ToString, &text), eMetaOp_Fail);
    EXPECT_EQ(text, "kept");

    vocab::Mode stored{2};
    bool ok = false;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribed(stored, ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{2, 0, 0, 0}));
    vocab::WithoutTransient twoInts{2, 9};
    EXPECT_EQ(cvtest::WriteDescribed(twoInts, ok).size(), bytes.size() + 4); // one int more, nothing else
}

// A member flagged 0x1 is absent from the stream (the bytes are those of the record without it) and
// keeps its default when the record is read back.
TEST_F(MetaTypeVocabulary, UnserialisedMemberNeverReachesAStream) {
    vocab::WithTransient with{11, 0x5A5A5A5A, 22};
    vocab::WithoutTransient without{11, 22};
    bool ok = false;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribed(with, ok);
    ASSERT_TRUE(ok);
    const std::vector<uint8_t> reference = cvtest::WriteDescribed(without, ok);
    ASSERT_TRUE(ok);
    // The streams differ only in the type's symbol: same length, same body.
    ASSERT_EQ(bytes.size(), reference.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()),
              std::vector<uint8_t>(reference.end() - 8, reference.end()));
    const uint8_t pattern[] = {0x5A, 0x5A, 0x5A, 0x5A};
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern)), bytes.end());
    EXPECT_EQ(GetMetaClassDescription<vocab::WithTransient>()->GetVersionInfo()->mVersionCrc,
              GetMetaClassDescription<vocab::WithoutTransient>()->GetVersionInfo()->mVersionCrc);

    vocab::WithTransient read{0, -3, 0};
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    EXPECT_EQ(read.mFirst, 11);
    EXPECT_EQ(read.mTransient, -3);
    EXPECT_EQ(read.mLast, 22);
}

} // namespace
