// Handles through type descriptions: the serialised form of a handle (and damaged ones), the
// descriptions of HandleObjectInfo, HandleBase and Handle<T>, and their numbered operations.
#include <gtest/gtest.h>

#include "foundation/CRC32.h"
#include "object/MetaHandle.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::CacheWorld;
using cvtest::TestResource;

namespace {

using CacheRecord = HandleObjectInfo;
using ResourceHandle = Handle<TestResource>;

MetaClassDescription* HandleType() {
    return GetMetaClassDescription<ResourceHandle>();
}

// Writes a handle through its type's operation 20 and answers the stream's bytes.
std::vector<uint8_t> Written(HandleBase& h, MetaClassDescription* type) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    cvtest::OpenWrite(s, bytes, cvtest::Format::Plain);
    EXPECT_TRUE(PerformMetaSerialize(s, &h, type));
    EXPECT_TRUE(s.Close());
    return bytes;
}

// The stream a handle of this name writes.
std::vector<uint8_t> StreamOfName(const char* name) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    cvtest::OpenWrite(s, bytes, cvtest::Format::Plain);
    String text(name);
    s.SerializeString(text);
    EXPECT_TRUE(s.Close());
    return bytes;
}

int RunOp(void* obj, MetaClassDescription* type, int32_t id, void* ud) {
    return RunMetaOperation(obj, type, nullptr, id, ud);
}

} // namespace

// The descriptions: names, kind flags and the base member that every Handle<T> carries.
TEST(HandleMeta, Descriptions) {
    CacheWorld w;
    MetaClassDescription* typed = HandleType();
    EXPECT_EQ(typed->GetTypeName(), "Handle<cvtest::TestResource>");
    EXPECT_EQ(typed->mFlags & 0x20004u, 0x20004u);
    ASSERT_NE(typed->mpFirstMember, nullptr);
    EXPECT_STREQ(typed->mpFirstMember->mpName, "Baseclass_HandleBase");
    EXPECT_EQ(typed->mpFirstMember->mFlags & ~uint32_t(eMemberFlag_TypeResolved),
              uint32_t(eMemberFlag_BaseClass));
    EXPECT_EQ(typed->mpFirstMember->GetMemberType(), GetMetaClassDescription<HandleBase>());
    EXPECT_EQ(typed->mpFirstMember->mpNextMember, nullptr);
    EXPECT_EQ(GetMetaClassDescription<HandleBase>()->GetTypeName(), "HandleBase");
    EXPECT_EQ(GetMetaClassDescription<HandleBase>()->mFlags & eMetaFlag_Handle, 0u);
    for (int32_t id : {20, 15, 9, 6, 13, 24, 10, 54}) {
        EXPECT_NE(typed->GetOperation(id), nullptr) << id;
        EXPECT_NE(GetMetaClassDescription<HandleBase>()->GetOperation(id), nullptr) << id;
    }
    EXPECT_NE(typed->GetOperation(eMetaOp_CreateComputedValue), nullptr);
    EXPECT_EQ(GetMetaClassDescription<HandleBase>()->GetOperation(eMetaOp_CreateComputedValue), nullptr);
    // The cache record's members: its name, its flag word (described as a Flags word) and its two counts.
    const std::pair<const char*, const char*> members[] = {
        {"mObjectName", "String"}, {"mFlags", "Flags"}, {"mHandleCount", "int"}, {"mLockCount", "int"}};
    MetaMemberDescription* m = GetMetaClassDescription<HandleObjectInfo>()->mpFirstMember;
    for (const auto& [name, type] : members) {
        ASSERT_NE(m, nullptr) << name;
        EXPECT_STREQ(m->mpName, name);
        EXPECT_EQ(m->GetMemberType()->GetTypeName(), type) << name;
        EXPECT_EQ(m->mFlags & ~uint32_t(eMemberFlag_TypeResolved), 0u) << name;
        m = m->mpNextMember;
    }
    EXPECT_EQ(m, nullptr);
}

// A handle writes its record's name when the record is registered and the empty string otherwise;
// reading binds the name (by extension for HandleBase, with T's type for Handle<T>), and an empty
// string leaves the handle as it was.
TEST(HandleMeta, SerialisedForm) {
    CacheWorld w;
    ResourceHandle registered(String("Some.TRES"));
    TestResource own;
    HandleBase outside(
        CacheRecord::Create("own.tres", GetMetaClassDescription<cvtest::TestResource>(), &own));

    std::vector<uint8_t> bytes = Written(registered, HandleType());
    ResourceHandle read;
    {
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        ASSERT_TRUE(PerformMetaSerialize(r, &read, HandleType()));
    }
    EXPECT_EQ(read.GetHandleObjectInfo(), registered.GetHandleObjectInfo());
    EXPECT_EQ(read.GetObjectName(), "some.tres");

    // The name a record outside the cache has cannot be found again: it is written empty, and an empty
    // name read over a set handle leaves it set.
    bytes = Written(outside, GetMetaClassDescription<HandleBase>());
    {
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        ASSERT_TRUE(PerformMetaSerialize(r, &read, HandleType()));
    }
    EXPECT_EQ(read.GetHandleObjectInfo(), registered.GetHandleObjectInfo());

    // HandleBase takes the type of the name's extension; a name of no known type binds the null record.
    struct Case {
        const char* name;
        bool typed;
    };
    for (const Case& c : {Case{"other.tres", true}, Case{"other.unknown", false}}) {
        bytes = StreamOfName(c.name);
        HandleBase base;
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        ASSERT_TRUE(PerformMetaSerialize(r, &base, GetMetaClassDescription<HandleBase>()));
        EXPECT_EQ(base.GetTypeDescription(),
                  c.typed ? GetMetaClassDescription<cvtest::TestResource>() : nullptr)
            << c.name;
        EXPECT_EQ(base.GetHandleObjectInfo() == w.mCache.GetNullObject(), !c.typed) << c.name;
    }
}

// Damaged handle streams fail cleanly and leave the handle untouched: every cut of a good stream, and
// a name length beyond the stream.
TEST(HandleMeta, DamagedStreams) {
    CacheWorld w;
    ResourceHandle named(String("damage.tres"));
    const std::vector<uint8_t> good = Written(named, HandleType());
    for (size_t cut = 1; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.end() - int(cut));
        ResourceHandle h;
        MetaStream r;
        if (!cvtest::OpenRead(r, bytes))
            continue;
        EXPECT_FALSE(PerformMetaSerialize(r, &h, HandleType())) << cut;
        EXPECT_TRUE(h.IsEmpty()) << cut;
    }
    std::vector<uint8_t> bytes = StreamOfName("x.tres");
    bytes[bytes.size() - 10] = 0xFF; // the name length's low byte: 255 bytes where 6 follow
    HandleBase h;
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    EXPECT_FALSE(PerformMetaSerialize(r, &h, GetMetaClassDescription<HandleBase>()));
    EXPECT_TRUE(h.IsEmpty());
}

// The record's own operations: script locks hold it, its text is its name, its object name is marked.
TEST(HandleMeta, RecordOperations) {
    CacheWorld w;
    CacheRecord* r = w.mCache.AddObject("ops.tres", nullptr, GetMetaClassDescription<cvtest::TestResource>());
    MetaClassDescription* d = GetMetaClassDescription<HandleObjectInfo>();
    EXPECT_EQ(RunOp(r, d, eMetaOp_ScriptLock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(r->mScriptLockCount, 1);
    EXPECT_EQ(r->mHandleCount, 2);
    EXPECT_EQ(RunOp(r, d, eMetaOp_ScriptUnlock, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(r->mScriptLockCount, 0);
    EXPECT_EQ(r->mHandleCount, 1);
    String text;
    RunOp(r, d, eMetaOp_ToString, &text);
    EXPECT_EQ(text, "ops.tres");
    RunOp(r, d, eMetaOp_GetObjectName, &text);
    EXPECT_EQ(text, "Cached Object: ops.tres");
}

// A script unlock without a script lock changes nothing: taking a holder's count away would free the
// record under the handles that still use it.
TEST(HandleMeta, ScriptUnlockNeedsAScriptLock) {
    CacheWorld w;
    Handle<TestResource> h(String("scripted.tres"));
    CacheRecord* r = h.GetHandleObjectInfo();
    MetaClassDescription* d = GetMetaClassDescription<HandleObjectInfo>();
    RunOp(r, d, eMetaOp_ScriptLock, nullptr);
    for (int i = 0; i < 3; ++i)
        RunOp(r, d, eMetaOp_ScriptUnlock, nullptr);
    EXPECT_EQ(r->mScriptLockCount, 0);
    EXPECT_EQ(r->mHandleCount, 2);
    EXPECT_EQ(w.mCache.FreeDeadRecords(), 0);
    EXPECT_TRUE(w.mCache.ExistObject("scripted.tres"));
}

// The handle operations shared by every handle type.
TEST(HandleMeta, HandleOperations) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("dep.tres", 6));
    MetaClassDescription* d = HandleType();
    ResourceHandle h(String("dep.tres"));

    MetaCheckState check;
    check.mChecksum = 0x1234;
    EXPECT_EQ(RunOp(&h, d, eMetaOp_CheckState, &check), eMetaOp_Succeed);
    EXPECT_EQ(check.mChecksum, CRC32(0x1234, "dep.tres", 8));

    String name("unchanged");
    ResourceHandle empty;
    RunOp(&empty, d, eMetaOp_GetObjectName, &name);
    EXPECT_EQ(name, "unchanged");
    RunOp(&h, d, eMetaOp_GetObjectName, &name);
    EXPECT_EQ(name, "dep.tres");

    MetaEquivalence eq;
    ResourceHandle same(String("DEP.tres"));
    eq.mpOther = &same;
    RunOp(&h, d, eMetaOp_Equivalence, &eq);
    EXPECT_TRUE(eq.mbEqual);
    eq.mpOther = &empty;
    RunOp(&h, d, eMetaOp_Equivalence, &eq);
    EXPECT_FALSE(eq.mbEqual);

    // Loading dependents loads the object and locks it meanwhile; the type has no operation 13 of its
    // own, so the answer is "not applicable".
    EXPECT_EQ(RunOp(&h, d, eMetaOp_LoadDependentResources, nullptr), eMetaOp_Invalid);
    EXPECT_TRUE(h.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_Loaded));
    EXPECT_EQ(cvtest::gResourceCalls.mLocks, 1);
    EXPECT_EQ(cvtest::gResourceCalls.mUnlocks, 1);
    ResourceHandle missing(String("gone.tres"));
    EXPECT_EQ(RunOp(&missing, d, eMetaOp_LoadDependentResources, nullptr), eMetaOp_Fail);

    String emptyText(" (empty)");
    EXPECT_EQ(RunOp(&h, d, eMetaOp_FromString, &emptyText), eMetaOp_Succeed);
    EXPECT_TRUE(h.IsEmpty());
    String named("Dep.TRES");
    RunOp(&h, d, eMetaOp_FromString, &named);
    EXPECT_EQ(h.GetHandleObjectInfo(), same.GetHandleObjectInfo());
    EXPECT_EQ(RunOp(&h, d, eMetaOp_VisitHandles, nullptr), eMetaOp_Fail);
}

// Converting into a Handle<T>: a String or another handle binds by name with T's type; anything else
// is not convertible. HandleBase takes another handle's record as it is.
TEST(HandleMeta, ConvertFrom) {
    CacheWorld w;
    MetaClassDescription* d = HandleType();
    ResourceHandle h;
    String name("conv.tres");
    MetaConvertFrom from{&name, GetMetaClassDescription<String>()};
    EXPECT_EQ(RunOp(&h, d, eMetaOp_ConvertFrom, &from), eMetaOp_Succeed);
    EXPECT_EQ(h.GetObjectName(), "conv.tres");
    EXPECT_EQ(h.GetTypeDescription(), GetMetaClassDescription<cvtest::TestResource>());

    ResourceHandle other;
    MetaConvertFrom fromHandle{&h, d};
    EXPECT_EQ(RunOp(&other, d, eMetaOp_ConvertFrom, &fromHandle), eMetaOp_Succeed);
    EXPECT_EQ(other.GetHandleObjectInfo(), h.GetHandleObjectInfo());

    HandleBase base;
    EXPECT_EQ(RunOp(&base, GetMetaClassDescription<HandleBase>(), eMetaOp_ConvertFrom, &fromHandle),
              eMetaOp_Succeed);
    EXPECT_EQ(base.GetHandleObjectInfo(), h.GetHandleObjectInfo());

    int32_t number = 5;
    MetaConvertFrom fromInt{&number, GetMetaClassDescription<int32_t>()};
    EXPECT_EQ(RunOp(&other, d, eMetaOp_ConvertFrom, &fromInt), eMetaOp_Fail);
    EXPECT_EQ(RunOp(&base, GetMetaClassDescription<HandleBase>(), eMetaOp_ConvertFrom, &fromInt),
              eMetaOp_Fail);
}

namespace {
MetaClassDescription* gMadeFor = nullptr;
int MakeComputedValue(void*, MetaClassDescription* handleType, void* out) {
    gMadeFor = handleType;
    *static_cast<int*>(out) = 1;
    return eMetaOp_Succeed;
}
} // namespace

// Computed values of handles are made by the animation mixers once they installed their maker.
TEST(HandleMeta, ComputedValueWaitsForTheMixers) {
    CacheWorld w;
    ResourceHandle h;
    int made = 0;
    EXPECT_EQ(RunOp(&h, HandleType(), eMetaOp_CreateComputedValue, &made), eMetaOp_Fail);
    SetHandleComputedValueMaker(&MakeComputedValue);
    EXPECT_EQ(RunOp(&h, HandleType(), eMetaOp_CreateComputedValue, &made), eMetaOp_Succeed);
    SetHandleComputedValueMaker(nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(gMadeFor, HandleType());
}
