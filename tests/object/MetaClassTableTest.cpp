// Type tables: what a getter fills from a table (flags, name, size, functions, extension, operations,
// members with their places and value names), once, and again after the registry's shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace tabletest {

int Answer1(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 1;
}
int Answer2(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 2;
}

struct FirstBase {
    int32_t mFirst = 1;
};
struct SecondBase {
    virtual ~SecondBase() = default;
    int32_t mSecond = 2;
};
// Not standard-layout: two bases, one of them polymorphic, so the members' places are the compiler's.
struct Record : FirstBase, SecondBase {
    int32_t mCount = 3;
    uint32_t mFlags = 0;
    String mName;
    int32_t mMode = 0;
};

constexpr MetaValueEntry kFlagNames[] = {
    {"Synthesized", 1}, {"Lipsync ignore text", 2}, {"Hide Subtitles", 4},
    {"Is Voiced", 8},   {"Is Silent", 16},
};
constexpr MetaValueEntry kModeNames[] = {{"Normal", 0}, {"Fast", 1}, {"Negative", -5}};

} // namespace tabletest

using tabletest::Record;

template <> struct MetaTypeTable<tabletest::FirstBase> {
    static constexpr const char* kName = "struct tabletest::FirstBase";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&tabletest::FirstBase::mFirst>("mFirst")};
};
template <> struct MetaTypeTable<tabletest::SecondBase> {
    static constexpr const char* kName = "struct tabletest::SecondBase";
    static constexpr const MetaObjectFunctionTable* kFunctions = nullptr;
};
template <> struct MetaTypeTable<Record> {
    static constexpr const char* kName = "struct tabletest::Record";
    static constexpr uint32_t kFlags = eMetaFlag_SkipStateCheck;
    static constexpr const char* kExtension = "trec";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, tabletest::Answer1},
        {eMetaOp_Equivalence, tabletest::Answer2},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Record, tabletest::FirstBase>("Baseclass_tabletest::FirstBase"),
        MetaBaseClass<Record, tabletest::SecondBase>("Baseclass_tabletest::SecondBase"),
        MetaMember<&Record::mCount>("mCount").With(eMemberFlag_NoBlock),
        MetaMember<&Record::mFlags, ULong32>("mFlags").FlagValues(tabletest::kFlagNames),
        MetaMember<&Record::mName>("mName").With(eMemberFlag_NotSerialized),
        MetaMember<&Record::mMode>("mMode").EnumValues(tabletest::kModeNames),
    };
};

namespace {

std::vector<int32_t> TableOperationIds(const MetaClassDescription* d) {
    std::vector<int32_t> ids;
    for (const MetaOperation* o = d->mpFirstOperation; o && ids.size() < 100; o = o->mpNext)
        ids.push_back(o->id);
    return ids;
}

std::vector<const MetaMemberDescription*> Members(const MetaClassDescription* d) {
    std::vector<const MetaMemberDescription*> members;
    for (const MetaMemberDescription* m = d->mpFirstMember; m && members.size() < 100; m = m->mpNextMember)
        members.push_back(m);
    return members;
}

uint32_t PlaceIn(const Record& r, const void* part) {
    return uint32_t(static_cast<const char*>(part) - reinterpret_cast<const char*>(&r));
}

// Everything the table lists, as the getter filled it: a wrong offset would read another field, a
// member walk that did not end at the last member would run into other records.
void ExpectRecordDescription(MetaClassDescription* d) {
    ASSERT_TRUE(d->IsInitialized());
    EXPECT_EQ(d->GetTypeName(), "tabletest::Record");
    EXPECT_EQ(d->mFlags, uint32_t(eMetaFlag_SkipStateCheck | eMetaFlag_Initialized));
    EXPECT_EQ(d->mClassSize, sizeof(Record));
    EXPECT_STREQ(d->mpExt, "trec");
    EXPECT_EQ(d->mpVTable, &MetaClassObjectFunctions<Record>::kTable);
    // Each record is linked at the head, so the list runs from the last operation listed.
    EXPECT_EQ(TableOperationIds(d), (std::vector<int32_t>{eMetaOp_Equivalence, eMetaOp_Serialize}));

    const Record probe;
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t flags;
        MetaClassDescription* type;
    };
    const Case cases[] = {
        {"Baseclass_tabletest::FirstBase", PlaceIn(probe, static_cast<const tabletest::FirstBase*>(&probe)),
         eMemberFlag_BaseClass, GetMetaClassDescription<tabletest::FirstBase>()},
        {"Baseclass_tabletest::SecondBase", PlaceIn(probe, static_cast<const tabletest::SecondBase*>(&probe)),
         eMemberFlag_BaseClass, GetMetaClassDescription<tabletest::SecondBase>()},
        {"mCount", PlaceIn(probe, &probe.mCount), eMemberFlag_NoBlock, GetMetaClassDescription<int32_t>()},
        {"mFlags", PlaceIn(probe, &probe.mFlags), eMemberFlag_FlagWord, GetMetaClassDescription<ULong32>()},
        {"mName", PlaceIn(probe, &probe.mName), eMemberFlag_NotSerialized, GetMetaClassDescription<String>()},
        {"mMode", PlaceIn(probe, &probe.mMode), eMemberFlag_Enum, GetMetaClassDescription<int32_t>()},
    };
    const std::vector<const MetaMemberDescription*> members = Members(d);
    ASSERT_EQ(members.size(), std::size(cases));
    for (size_t i = 0; i < members.size(); ++i) {
        MetaMemberDescription* m = const_cast<MetaMemberDescription*>(members[i]);
        EXPECT_STREQ(m->mpName, cases[i].name);
        EXPECT_EQ(m->mOffset, cases[i].offset) << cases[i].name;
        EXPECT_EQ(m->mFlags & ~uint32_t(eMemberFlag_TypeResolved), cases[i].flags) << cases[i].name;
        EXPECT_EQ(m->mpHostClass, d);
        EXPECT_EQ(m->GetMemberType(), cases[i].type) << cases[i].name;
    }
    EXPECT_EQ(members.back()->mpNextMember, nullptr);

    // Value names are linked at the head: the flag names run from "Is Silent" down to "Synthesized".
    std::vector<std::string> flagNames;
    for (const MetaFlagDescription* f = members[3]->mpFlagDescriptions; f && flagNames.size() < 10;
         f = f->mpNext)
        flagNames.push_back(f->mpFlagName);
    EXPECT_EQ(flagNames, (std::vector<std::string>{"Is Silent", "Is Voiced", "Hide Subtitles",
                                                   "Lipsync ignore text", "Synthesized"}));
    EXPECT_STREQ(members[3]->FindFlagName(16), "Is Silent");
    EXPECT_STREQ(members[5]->FindEnumName(-5), "Negative");
    EXPECT_STREQ(members[5]->mpEnumDescriptions->mpEnumName, "Negative");
    EXPECT_EQ(members[5]->mpFlagDescriptions, nullptr);
}

} // namespace

// A getter called twice returns the same description and adds no second copy of anything.
TEST(MetaClassTable, FillsOnceFromTheTable) {
    MetaClassDescription* d = GetMetaClassDescription<Record>();
    ExpectRecordDescription(d);
    EXPECT_EQ(GetMetaClassDescription<Record>(), d);
    ExpectRecordDescription(d);
    EXPECT_EQ(MetaClassDescription::FindByExtension("TREC"), d);
    EXPECT_EQ(GetMetaClassDescription<tabletest::SecondBase>()->mpVTable, nullptr);
}

// The described type of a member may differ from its C++ type only in name: long and unsigned long
// share int's and unsigned int's representation but are types of their own in streams.
TEST(MetaClassTable, RepresentationTypesAreDistinct) {
    EXPECT_NE(GetMetaClassDescription<ULong32>(), GetMetaClassDescription<uint32_t>());
    EXPECT_EQ(GetMetaClassDescription<ULong32>()->GetTypeName(), "unsignedlong");
    EXPECT_EQ(GetMetaClassDescription<Long32>()->GetTypeName(), "long");
    EXPECT_EQ(GetMetaClassDescription<Long32>()->mClassSize, 4u);
}

// The registry's shutdown clears every static record; the getter then fills them again from the table,
// with no link left over from before (checked in a child process: it empties the shared registry).
TEST(MetaClassTableDeathTest, RebuiltAfterShutdown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MetaClassDescription* d = GetMetaClassDescription<Record>();
            MetaClassDescription::ShutdownAll();
            const bool cleared =
                d->mFlags == 0 && d->mpFirstOperation == nullptr && d->mpFirstMember == nullptr;
            const bool same = GetMetaClassDescription<Record>() == d;
            ExpectRecordDescription(d);
            std::exit(cleared && same && !::testing::Test::HasFailure() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Start-up registration builds the object model's own types, so that streams naming them find them:
// the records reflection only holds have a size and object functions but no members or operations.
TEST(MetaClassTable, RegisteredAtStartUp) {
    RegisterMetaClassDescriptions();
    const char* const registered[] = {
        "PropertySet",
        "PropertySet::KeyInfo",
        "Handle<PropertySet>",
        "HandleLock<PropertySet>",
        "List<Handle<PropertySet>>",
        "Set<String,less<String>>",
        "Map<unsignedlong,SerializedVersionInfo,less<unsignedlong>>",
        "ContainerInterface",
        "ToolProps",
        "AsyncFileResult",
        "ThreadPool_Default::WorkItem",
        "PerfCounter",
        "PerfCounter::ChildCallInfo",
        "SerializedVersionInfo",
        "PropertyValue",
        "Ptr<PtrBase>",
        "FileSys_Directory*",
        "PerfCounter*",
        "void*",
    };
    for (const char* name : registered)
        EXPECT_NE(MetaClassDescription::FindByName(name), nullptr) << name;
    for (const char* name : {"AsyncFileResult", "PerfCounter::ChildCallInfo", "void*", "PropertyValue"}) {
        const MetaClassDescription* d = MetaClassDescription::FindByName(name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mpFirstMember, nullptr) << name;
        EXPECT_EQ(d->mpFirstOperation, nullptr) << name;
        EXPECT_NE(d->mpVTable, nullptr) << name;
    }
    // Reflection makes no counter; and a Ptr is never written.
    EXPECT_EQ(MetaClassDescription::FindByName("PerfCounter")->New(), nullptr);
    EXPECT_EQ(MetaClassDescription::FindByName("Ptr<PtrBase>")->mFlags & eMetaFlag_NotSerialized,
              uint32_t(eMetaFlag_NotSerialized));
}
