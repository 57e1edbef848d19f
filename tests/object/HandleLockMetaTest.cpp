// Handle locks through their type descriptions: the description's shape, and every operation moving the
// lock with the record it takes (serialise, text, conversion) so that lock counts stay balanced.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/CRC32.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/MetaOperationTestSupport.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::CacheWorld;
using cvtest::TestResource;

namespace {

using ResourceLock = HandleLock<TestResource>;

MetaClassDescription* LockType() {
    return GetMetaClassDescription<ResourceLock>();
}

int RunOp(void* obj, int32_t id, void* ud) {
    return RunMetaOperation(obj, LockType(), nullptr, id, ud);
}

using cvtest::OperationIds;

std::vector<uint8_t> Written(ResourceLock& lock) {
    bool ok = false;
    std::vector<uint8_t> bytes = cvtest::WriteDescribed(lock, ok);
    EXPECT_TRUE(ok);
    return bytes;
}

// A lock on the record of `name`, held by a handle so the record outlives the test's locks.
struct NamedLock {
    explicit NamedLock(const char* name) : mHandle(String(name)) {}
    HandleObjectInfo* Record() const { return mHandle.GetHandleObjectInfo(); }
    int32_t Locks() const { return Record()->mLockCount; }
    Handle<TestResource> mHandle;
};

// Flag 0x4, no members, operations 20, 15, 23, 10, 9, 6 registered in that order (each pushed at the
// head of the list), named after the resource type.
TEST(HandleLockMeta, Descriptions) {
    CacheWorld w;
    struct Case {
        MetaClassDescription* d;
        const char* name;
    };
    const Case cases[] = {
        {GetMetaClassDescription<HandleLock<PropertySet>>(), "HandleLock<PropertySet>"},
        {LockType(), "HandleLock<cvtest::TestResource>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d->GetTypeName(), c.name);
        EXPECT_EQ(c.d->mFlags & ~uint32_t(eMetaFlag_Initialized), 0x4u) << c.name;
        EXPECT_EQ(c.d->mpFirstMember, nullptr) << c.name;
        EXPECT_EQ(OperationIds(c.d), (std::vector<int32_t>{6, 9, 10, 23, 15, 20})) << c.name;
        EXPECT_EQ(c.d->mClassSize, sizeof(HandleBase)) << c.name;
    }
}

// Reading a lock binds the stored name for T's type and locks that record; the lock leaves the record it
// held. Reading the record it already holds, or an empty name, changes no count.
TEST(HandleLockMeta, SerialiseMovesTheLock) {
    CacheWorld w;
    NamedLock held("held.tres");
    NamedLock other("other.tres");
    ResourceLock source(held.Record());
    const std::vector<uint8_t> bytes = Written(source);
    ASSERT_EQ(held.Locks(), 1);

    ResourceLock fresh;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, fresh));
    EXPECT_EQ(fresh.GetHandleObjectInfo(), held.Record());
    EXPECT_EQ(held.Locks(), 2);

    ASSERT_TRUE(cvtest::ReadDescribed(bytes, fresh));
    EXPECT_EQ(held.Locks(), 2);

    ResourceLock elsewhere(other.Record());
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, elsewhere));
    EXPECT_EQ(other.Locks(), 0);
    EXPECT_EQ(held.Locks(), 3);

    ResourceLock empty;
    const std::vector<uint8_t> emptyName = Written(empty);
    ASSERT_TRUE(cvtest::ReadDescribed(emptyName, elsewhere));
    EXPECT_EQ(elsewhere.GetHandleObjectInfo(), held.Record());
    EXPECT_EQ(held.Locks(), 3);
}

// From text: a name takes (and locks) the record of that name for T's type; the empty text and the empty
// handle's text let the record go. To text gives the name back.
TEST(HandleLockMeta, TextMovesTheLock) {
    CacheWorld w;
    NamedLock a("a.tres");
    NamedLock b("b.tres");
    ResourceLock lock;
    struct Case {
        const char* text;
        HandleObjectInfo* record;
        int32_t locksA;
        int32_t locksB;
    };
    const Case cases[] = {
        {"A.tres", a.Record(), 1, 0}, {"a.tres", a.Record(), 1, 0}, {"b.TRES", b.Record(), 0, 1},
        {" (empty)", nullptr, 0, 0},  {"b.tres", b.Record(), 0, 1}, {"", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        String text(c.text);
        EXPECT_EQ(RunOp(&lock, eMetaOp_FromString, &text), eMetaOp_Succeed) << c.text;
        EXPECT_EQ(lock.GetHandleObjectInfo(), c.record) << c.text;
        EXPECT_EQ(a.Locks(), c.locksA) << c.text;
        EXPECT_EQ(b.Locks(), c.locksB) << c.text;
        String back("kept");
        EXPECT_EQ(RunOp(&lock, eMetaOp_ToString, &back), eMetaOp_Succeed) << c.text;
        EXPECT_EQ(back, c.record ? c.record->mObjectName : String()) << c.text;
    }
    // Names are bound for T's type whatever their extension says.
    String foreign("notes.txt");
    RunOp(&lock, eMetaOp_FromString, &foreign);
    EXPECT_EQ(lock.GetTypeDescription(), GetMetaClassDescription<TestResource>());
    EXPECT_EQ(lock.GetHandleObjectInfo()->mLockCount, 1);
}

// Conversion: a String as from text; a handle or a lock of the same type gives its record; other types
// take the generic conversion, which refuses and keeps the lock where it was.
TEST(HandleLockMeta, ConvertFromMovesTheLock) {
    CacheWorld w;
    NamedLock a("a.tres");
    NamedLock b("b.tres");
    ResourceLock lock;

    String name("a.tres");
    MetaConvertFrom fromText{&name, GetMetaClassDescription<String>()};
    EXPECT_EQ(RunOp(&lock, eMetaOp_ConvertFrom, &fromText), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetHandleObjectInfo(), a.Record());
    EXPECT_EQ(a.Locks(), 1);

    MetaConvertFrom fromHandle{&b.mHandle, GetMetaClassDescription<Handle<TestResource>>()};
    EXPECT_EQ(RunOp(&lock, eMetaOp_ConvertFrom, &fromHandle), eMetaOp_Succeed);
    EXPECT_EQ(lock.GetHandleObjectInfo(), b.Record());
    EXPECT_EQ(a.Locks(), 0);
    EXPECT_EQ(b.Locks(), 1);

    ResourceLock other(a.Record());
    MetaConvertFrom fromLock{&other, LockType()};
    EXPECT_EQ(RunOp(&lock, eMetaOp_ConvertFrom, &fromLock), eMetaOp_Succeed);
    EXPECT_EQ(a.Locks(), 2);
    EXPECT_EQ(b.Locks(), 0);

    int32_t number = 3;
    MetaConvertFrom fromInt{&number, GetMetaClassDescription<int32_t>()};
    EXPECT_EQ(RunOp(&lock, eMetaOp_ConvertFrom, &fromInt), eMetaOp_Fail);
    EXPECT_EQ(lock.GetHandleObjectInfo(), a.Record());
    EXPECT_EQ(a.Locks(), 2);
}

// Equivalence and the state check are the handle's: same record or object, and the name's CRC-32.
TEST(HandleLockMeta, EquivalenceAndCheckState) {
    CacheWorld w;
    NamedLock a("a.tres");
    ResourceLock lock(a.Record());
    ResourceLock same(a.Record());
    ResourceLock empty;

    MetaEquivalence eq{false, &same};
    RunOp(&lock, eMetaOp_Equivalence, &eq);
    EXPECT_TRUE(eq.mbEqual);
    eq.mpOther = &empty;
    RunOp(&lock, eMetaOp_Equivalence, &eq);
    EXPECT_FALSE(eq.mbEqual);

    MetaCheckState check;
    check.mChecksum = 7;
    EXPECT_EQ(RunOp(&lock, eMetaOp_CheckState, &check), eMetaOp_Succeed);
    EXPECT_EQ(check.mChecksum, CRC32(7, "a.tres", 6));
    check.mChecksum = 7;
    RunOp(&empty, eMetaOp_CheckState, &check);
    EXPECT_EQ(check.mChecksum, 7u);
}

} // namespace
