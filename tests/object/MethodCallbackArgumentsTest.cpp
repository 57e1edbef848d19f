// Method callbacks bound to property keys, by the way their argument is passed: handles by value with a
// balanced reference, one-word enumeration holders by value, and the argument's description built on
// first use.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/Callbacks.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaHandle.h"
#include "tests/object/CacheTestSupport.h"

namespace callbackargs {

// A holder no one has described yet when the test starts.
struct Reverb {
    int32_t mVal = 0;
};
constexpr MetaValueEntry kReverbs[] = {{"eHall", 3}};

struct Setter {
    void SetMesh(Handle<cvtest::TestResource> mesh) {
        mHandlesDuringCall = mesh.GetHandleObjectInfo() ? mesh.GetHandleObjectInfo()->mHandleCount : -1;
        mHeld = mesh;
    }
    void SetReverb(Reverb reverb) { mReverb = reverb.mVal; }
    int32_t mHandlesDuringCall = 0;
    Handle<cvtest::TestResource> mHeld;
    int32_t mReverb = 0;
};

} // namespace callbackargs

template <>
struct MetaTypeTable<callbackargs::Reverb>
    : MetaEnumWrapperTable<callbackargs::Reverb, callbackargs::kReverbs> {
    static constexpr const char* kName = "struct callbackargs::Reverb";
};
// Its getter, kept in its owner's file as every engine type's is; nothing calls it before the test.
template <> MetaClassDescription* GetMetaClassDescription<callbackargs::Reverb>() {
    return MetaClassDescriptionFromTable<callbackargs::Reverb>();
}

namespace {

using callbackargs::Setter;

// The target gets its own copy of the handle: the record's count is above the caller's while the method
// runs and back where it was once the method let its copy go.
TEST(MethodCallbackArguments, HandleByValueKeepsTheCountBalanced) {
    cvtest::CacheWorld w;
    Handle<cvtest::TestResource> mesh(String("mesh.tres"));
    HandleObjectInfo* const r = mesh.GetHandleObjectInfo();
    const int32_t n = r->mHandleCount;
    Setter s;
    const std::unique_ptr<FunctionBase> callback(NewCallback(&s, &Setter::SetMesh));
    ASSERT_NE(callback, nullptr);
    callback->Call(&mesh, GetMetaClassDescription<Handle<cvtest::TestResource>>());
    EXPECT_GE(s.mHandlesDuringCall, n + 1);
    EXPECT_EQ(r->mHandleCount, n + 1); // the setter kept one
    s.mHeld.Clear();
    EXPECT_EQ(r->mHandleCount, n);
    EXPECT_EQ(callback->GetArg1Type(), GetMetaClassDescription<Handle<cvtest::TestResource>>());
}

// A one-word holder is passed as the word at the value; its description, asked of the callback, is built
// then if nothing built it before.
TEST(MethodCallbackArguments, EnumerationHolderByValue) {
    Setter s;
    const std::unique_ptr<FunctionBase> callback(NewCallback(&s, &Setter::SetReverb));
    ASSERT_NE(callback, nullptr);
    ASSERT_EQ(MetaClassDescription::FindByName("callbackargs::Reverb"), nullptr);
    MetaClassDescription* const type = callback->GetArg1Type();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, MetaClassDescription::FindByName("callbackargs::Reverb"));
    EXPECT_EQ(type->mFlags & ~uint32_t(eMetaFlag_Initialized), 0x8008u);

    const int32_t hall = 3;
    callback->Call(&hall, type);
    EXPECT_EQ(s.mReverb, 3);
}

} // namespace
