// Object-function kinds: what New, Construct, CopyConstruct, Delete, Destroy and CastToConcrete do for
// each kind of described type, and the small value types that use them.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/SArray.h"
#include "foundation/Sphere.h"
#include "foundation/Transform.h"
#include "foundation/TRange.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertyValue.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace kinds {

struct Defaults {
    int32_t mCount = 3;
    float mScale = 1.5f;
    int32_t mUnset;
};

struct Holder {
    int32_t mVal = 0;
};
constexpr MetaValueEntry kHolderValues[] = {{"eOne", 1}};

struct Owning {
    String mName = "fresh";
};

// A drawer whose answering part (Answerer) does not start the object, as a render object's interface
// part does not start a mesh object.
int gDestroyed = 0;
MetaClassDescription* ConcreteDescription();
struct Padding {
    virtual ~Padding() = default;
    int64_t mPad = 0;
};
struct Answerer {
    virtual ~Answerer() { ++gDestroyed; }
    virtual void* GetMetaObject() = 0;
    virtual MetaClassDescription* GetMetaClassDescription() = 0;
};
struct Drawer : Padding, Answerer {
    void* GetMetaObject() override { return this; }
    MetaClassDescription* GetMetaClassDescription() override { return ConcreteDescription(); }
    int32_t mLayer = 9;
};

struct Record {
    int32_t mId = 0;
};

// A value whose constructor fails while sFail is set, as one that runs out of memory for its members.
struct Refusing {
    static inline bool sFail = false;
    String mName;
    Refusing() {
        if (sFail)
            throw std::bad_alloc();
    }
};

} // namespace kinds

template <> struct MetaTypeTable<kinds::Defaults> {
    static constexpr const char* kName = "struct kinds::Defaults";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<kinds::Defaults>::kTable;
};
template <> struct MetaTypeTable<kinds::Holder> : MetaEnumWrapperTable<kinds::Holder, kinds::kHolderValues> {
    static constexpr const char* kName = "struct kinds::Holder";
};
template <> struct MetaTypeTable<kinds::Owning> {
    static constexpr const char* kName = "struct kinds::Owning";
};
template <> struct MetaTypeTable<kinds::Answerer> {
    static constexpr const char* kName = "struct kinds::Answerer";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<kinds::Answerer>::kTable;
};
template <> struct MetaTypeTable<kinds::Drawer> {
    static constexpr const char* kName = "struct kinds::Drawer";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<kinds::Drawer, kinds::Answerer>::kTable;
};
template <> struct MetaTypeTable<kinds::Refusing> {
    static constexpr const char* kName = "struct kinds::Refusing";
};
template <> struct MetaTypeTable<kinds::Record> {
    static constexpr const char* kName = "struct kinds::Record";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaNotCreatableFunctions;
};

MetaClassDescription* kinds::ConcreteDescription() {
    return GetMetaClassDescription<Drawer>();
}

namespace {

using cvtest::CacheWorld;
using cvtest::TestResource;
using ResourceLock = HandleLock<TestResource>;

struct Storage {
    alignas(16) unsigned char mBytes[64];
    Storage() { std::memset(mBytes, 0xEE, sizeof mBytes); }
    bool Untouched() const {
        for (unsigned char b : mBytes)
            if (b != 0xEE)
                return false;
        return true;
    }
};

int32_t Word(const void* p) {
    int32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// New of each kind yields what the kind gives: defaults, zero (enumeration holders too), a constructed
// object, an empty handle; nothing for objects only their owners make and for types reflection may not
// create. Construct and CopyConstruct into no memory do nothing in every kind.
TEST(MetaObjectFunctions, NewOfEachKind) {
    CacheWorld w;
    struct Case {
        const char* kind;
        MetaClassDescription* d;
        bool made;
        bool (*check)(const void*);
    };
    const Case cases[] = {
        {"plain value", GetMetaClassDescription<kinds::Defaults>(), true,
         [](const void* p) {
             const auto* v = static_cast<const kinds::Defaults*>(p);
             return v->mCount == 3 && v->mScale == 1.5f && v->mUnset == 0;
         }},
        {"4-byte value set to 0", GetMetaClassDescription<int32_t>(), true,
         [](const void* p) { return Word(p) == 0; }},
        {"enumeration holder", GetMetaClassDescription<kinds::Holder>(), true,
         [](const void* p) { return Word(p) == 0; }},
        {"value that owns members", GetMetaClassDescription<kinds::Owning>(), true,
         [](const void* p) { return static_cast<const kinds::Owning*>(p)->mName == "fresh"; }},
        {"Handle<T>", GetMetaClassDescription<Handle<TestResource>>(), true,
         [](const void* p) { return static_cast<const HandleBase*>(p)->IsEmpty(); }},
        {"HandleLock<T>", GetMetaClassDescription<ResourceLock>(), true,
         [](const void* p) { return static_cast<const HandleBase*>(p)->IsEmpty(); }},
        {"polymorphic object made by its owner", GetMetaClassDescription<kinds::Drawer>(), false, nullptr},
        {"its answering part", GetMetaClassDescription<kinds::Answerer>(), false, nullptr},
        {"not creatable", GetMetaClassDescription<kinds::Record>(), false, nullptr},
        {"cache record", GetMetaClassDescription<HandleObjectInfo>(), false, nullptr},
    };
    for (const Case& c : cases) {
        void* const made = c.d->New();
        EXPECT_EQ(made != nullptr, c.made) << c.kind;
        if (made && c.check) {
            EXPECT_TRUE(c.check(made)) << c.kind;
        }
        c.d->Delete(made);
        c.d->Construct(nullptr);
        Storage source;
        c.d->CopyConstruct(nullptr, source.mBytes);
        if (!c.made) {
            // Memory handed to a type reflection may not make stays as it was.
            Storage s;
            c.d->Construct(s.mBytes);
            c.d->CopyConstruct(s.mBytes, source.mBytes);
            EXPECT_TRUE(s.Untouched()) << c.kind;
        }
    }
}

// A constructor that throws makes New answer null and give its memory back: a caller of New must meet a
// null result, never an exception, and the heap keeps no block nobody holds.
TEST(MetaObjectFunctions, NewOfAThrowingConstructorAnswersNull) {
    MetaClassDescription* const d = GetMetaClassDescription<kinds::Refusing>();
    void* const made = d->New();
    ASSERT_NE(made, nullptr);
    d->Delete(made);
    const int32_t used = GlobalHeap::GetUsedBytes();
    kinds::Refusing::sFail = true;
    EXPECT_EQ(d->New(), nullptr);
    kinds::Refusing::sFail = false;
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), used);
}

// Plain values and enumeration holders are copied byte for byte; an enumeration holder or a zero word
// made in place is cleared, and only its own four bytes.
TEST(MetaObjectFunctions, PlainCopiesAndInPlaceConstruction) {
    const kinds::Defaults source{7, -2.0f, 99};
    Storage s;
    GetMetaClassDescription<kinds::Defaults>()->CopyConstruct(s.mBytes, &source);
    EXPECT_EQ(std::memcmp(s.mBytes, &source, sizeof source), 0);

    Storage holder;
    GetMetaClassDescription<kinds::Holder>()->Construct(holder.mBytes);
    EXPECT_EQ(Word(holder.mBytes), 0);
    EXPECT_EQ(holder.mBytes[4], 0xEE);
    const kinds::Holder one{1};
    GetMetaClassDescription<kinds::Holder>()->CopyConstruct(holder.mBytes, &one);
    EXPECT_EQ(Word(holder.mBytes), 1);
    EXPECT_EQ(holder.mBytes[4], 0xEE);

    Storage word;
    GetMetaClassDescription<uint32_t>()->Construct(word.mBytes);
    EXPECT_EQ(Word(word.mBytes), 0);
    EXPECT_EQ(word.mBytes[4], 0xEE);
    EXPECT_EQ(GetMetaClassDescription<uint32_t>()->mpVTable, GetMetaClassDescription<Flags>()->mpVTable);
}

// An enumeration holder made without a value starts at 0 wherever it is made: a key added by its type
// alone, in storage that held another value before, must not carry those bytes into a saved set.
TEST(MetaObjectFunctions, EnumerationHolderMadeWithoutAValueIsZero) {
    MetaClassDescription* const d = GetMetaClassDescription<kinds::Holder>();
    PropertyValue value;
    const int32_t earlier = 0x5A5A5A5A;
    ASSERT_TRUE(value.Set(&earlier, GetMetaClassDescription<int32_t>()));
    ASSERT_TRUE(value.Set(nullptr, d));
    EXPECT_EQ(Word(value.Get()), 0);

    void* const made = d->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Word(made), 0);
    d->Delete(made);
}

// An object its owner made: reflection finds the whole object from a pointer to it and answers the
// description the object gives; it ends the object through its virtual destructor.
TEST(MetaObjectFunctions, OwnerMadeObjectsCastToTheirConcreteObject) {
    kinds::Drawer* const drawer = new kinds::Drawer;
    kinds::Answerer* const part = drawer;
    ASSERT_NE(static_cast<void*>(part), static_cast<void*>(drawer));

    void* obj = part;
    MetaClassDescription* desc = nullptr;
    EXPECT_EQ(GetMetaClassDescription<kinds::Answerer>()->CastToConcrete(&obj, &desc),
              GetMetaClassDescription<kinds::Drawer>());
    EXPECT_EQ(obj, static_cast<void*>(drawer));
    EXPECT_EQ(desc, GetMetaClassDescription<kinds::Drawer>());

    obj = drawer;
    desc = nullptr;
    EXPECT_EQ(GetMetaClassDescription<kinds::Drawer>()->CastToConcrete(&obj, &desc),
              GetMetaClassDescription<kinds::Drawer>());
    EXPECT_EQ(obj, static_cast<void*>(drawer));

    kinds::gDestroyed = 0;
    alignas(kinds::Drawer) unsigned char place[sizeof(kinds::Drawer)];
    kinds::Drawer* const inPlace = new (place) kinds::Drawer;
    GetMetaClassDescription<kinds::Drawer>()->Destroy(inPlace);
    EXPECT_EQ(kinds::gDestroyed, 1);
    GetMetaClassDescription<kinds::Drawer>()->Delete(drawer);
    EXPECT_EQ(kinds::gDestroyed, 2);
    GetMetaClassDescription<kinds::Drawer>()->Delete(nullptr);
    EXPECT_EQ(kinds::gDestroyed, 2);
}

// Copies of a handle lock lock their record once more, and their end unlocks it once: a copy that did
// not lock would let the cache unload an object still held; an end that did not unlock would keep it
// forever. A lock on no record changes no count.
TEST(MetaObjectFunctions, HandleLockCopiesBalanceTheirLocks) {
    CacheWorld w;
    MetaClassDescription* const d = GetMetaClassDescription<ResourceLock>();
    Handle<TestResource> named(String("locked.tres"));
    HandleObjectInfo* const r = named.GetHandleObjectInfo();
    ResourceLock lock(r);
    ASSERT_EQ(r->mLockCount, 1);
    const int32_t handles = r->mHandleCount;

    Storage s;
    d->CopyConstruct(s.mBytes, &lock);
    EXPECT_EQ(r->mLockCount, 2);
    EXPECT_EQ(r->mHandleCount, handles + 1);
    d->Destroy(s.mBytes);
    EXPECT_EQ(r->mLockCount, 1);
    EXPECT_EQ(r->mHandleCount, handles);

    void* const made = d->New();
    ASSERT_NE(made, nullptr);
    d->Destroy(made);
    d->CopyConstruct(made, &lock);
    EXPECT_EQ(r->mLockCount, 2);
    d->Delete(made);
    EXPECT_EQ(r->mLockCount, 1);
    EXPECT_EQ(r->mHandleCount, handles);

    const ResourceLock none;
    void* const empty = d->New();
    d->Destroy(empty);
    d->CopyConstruct(empty, &none);
    d->Delete(empty);
    EXPECT_EQ(r->mLockCount, 1);
    EXPECT_EQ(w.mCache.GetNullObject()->mLockCount, 0);
}

// The small value types of the scene's records: a range and fixed arrays of numbers are plain values
// (no flag beyond the range's 0x6, no members for the arrays), with operations 20 and 21 for the arrays;
// DArray<int> owns its storage and registers 20 and 15.
TEST(MetaObjectFunctions, SmallValueTypes) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* const range = GetMetaClassDescription<TRange<float>>();
    EXPECT_EQ(range->GetTypeName(), "TRange<float>");
    EXPECT_EQ(range->mFlags & ~uint32_t(eMetaFlag_Initialized), 0x6u);
    EXPECT_EQ(range->mpVTable, &MetaPlainValueFunctions<TRange<float>>::kTable);
    auto* made = static_cast<TRange<float>*>(range->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->min, 0.0f);
    EXPECT_EQ(made->max, 0.0f);
    range->Delete(made);

    struct Case {
        MetaClassDescription* d;
        const char* name;
        const MetaObjectFunctionTable* functions;
    };
    const Case arrays[] = {
        {GetMetaClassDescription<SArray<int32_t, 3>>(), "SArray<int,3>",
         &MetaPlainValueFunctions<SArray<int32_t, 3>>::kTable},
        {GetMetaClassDescription<SArray<float, 3>>(), "SArray<float,3>",
         &MetaPlainValueFunctions<SArray<float, 3>>::kTable},
        {GetMetaClassDescription<SArray<int32_t, 4>>(), "SArray<int,4>",
         &MetaPlainValueFunctions<SArray<int32_t, 4>>::kTable},
        {GetMetaClassDescription<SArray<int32_t, 11>>(), "SArray<int,11>",
         &MetaPlainValueFunctions<SArray<int32_t, 11>>::kTable},
        {GetMetaClassDescription<SArray<uint16_t, 4>>(), "SArray<unsignedshort,4>",
         &MetaPlainValueFunctions<SArray<uint16_t, 4>>::kTable},
        {GetMetaClassDescription<SArray<TRange<float>, 3>>(), "SArray<TRange<float>,3>",
         &MetaPlainValueFunctions<SArray<TRange<float>, 3>>::kTable},
        {GetMetaClassDescription<SArray<DCArray<int32_t>, 2>>(), "SArray<DCArray<int>,2>",
         &MetaClassObjectFunctions<SArray<DCArray<int32_t>, 2>>::kTable},
    };
    for (const Case& c : arrays) {
        EXPECT_EQ(c.d->GetTypeName(), c.name);
        EXPECT_EQ(c.d->mFlags & ~uint32_t(eMetaFlag_Initialized), 0u) << c.name;
        EXPECT_EQ(c.d->mpFirstMember, nullptr) << c.name;
        EXPECT_EQ(c.d->mpVTable, c.functions) << c.name;
        EXPECT_NE(c.d->GetOperation(eMetaOp_Serialize), nullptr) << c.name;
        EXPECT_NE(c.d->GetOperation(eMetaOp_GetVersionInfo), nullptr) << c.name;
    }
    // A range array is its six floats, no count and no blocks; all zero when new.
    SArray<TRange<float>, 3> axes;
    axes[2].max = 3.0f;
    bool ok = false;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribed(axes, ok);
    ASSERT_TRUE(ok);
    const uint8_t three[] = {0, 0, 0x40, 0x40};
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 4], three, 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 24, bytes.end() - 4), std::vector<uint8_t>(20, 0));
    SArray<TRange<float>, 3> readBack;
    readBack[0].min = 5.0f;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, readBack));
    EXPECT_EQ(readBack[0].min, 0.0f);
    EXPECT_EQ(readBack[2].max, 3.0f);

    MetaClassDescription* const indices = GetMetaClassDescription<DArray<int32_t>>();
    EXPECT_EQ(indices->mFlags & ~uint32_t(eMetaFlag_Initialized), 0u);
    ASSERT_NE(indices->mpFirstMember, nullptr);
    EXPECT_STREQ(indices->mpFirstMember->mpName, "mSize");
    ASSERT_NE(indices->mpFirstMember->mpNextMember, nullptr);
    EXPECT_STREQ(indices->mpFirstMember->mpNextMember->mpName, "mCapacity");
    EXPECT_EQ(indices->mpFirstMember->mpNextMember->mpNextMember, nullptr);
    EXPECT_NE(indices->GetOperation(eMetaOp_Serialize), nullptr);
    EXPECT_NE(indices->GetOperation(eMetaOp_CheckState), nullptr);
    EXPECT_EQ(indices->mpVTable, &MetaClassObjectFunctions<DArray<int32_t>>::kTable);
}

// The math values of the scene's records are plain values: a new transform is the identity, a new box
// and sphere are all zero, and each is copied as its bytes. A transform's text operations succeed and
// leave both the text and the transform alone; the box alone is written without a size block.
TEST(MetaObjectFunctions, MathValuesArePlainValues) {
    struct Case {
        const char* name;
        MetaClassDescription* d;
        const MetaObjectFunctionTable* functions;
        uint32_t flags;
        std::vector<float> made; // the floats of a new one, in member order
    };
    const Case cases[] = {
        {"Transform",
         GetMetaClassDescription<Transform>(),
         &MetaPlainValueFunctions<Transform>::kTable,
         0,
         {0, 0, 0, 1, 0, 0, 0}},
        {"BoundingBox",
         GetMetaClassDescription<BoundingBox>(),
         &MetaPlainValueFunctions<BoundingBox>::kTable,
         0x2,
         {0, 0, 0, 0, 0, 0}},
        {"Sphere",
         GetMetaClassDescription<Sphere>(),
         &MetaPlainValueFunctions<Sphere>::kTable,
         0,
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d->GetTypeName(), c.name);
        EXPECT_EQ(c.d->mFlags & ~uint32_t(eMetaFlag_Initialized), c.flags) << c.name;
        EXPECT_EQ(c.d->mpVTable, c.functions) << c.name;
        ASSERT_EQ(c.d->mClassSize, c.made.size() * sizeof(float)) << c.name;
        void* const made = c.d->New();
        ASSERT_NE(made, nullptr) << c.name;
        std::vector<float> floats(c.made.size());
        std::memcpy(floats.data(), made, c.d->mClassSize);
        EXPECT_EQ(floats, c.made) << c.name;
        c.d->Delete(made);
    }
    MetaClassDescription* const transform = GetMetaClassDescription<Transform>();
    Transform t(Quaternion(0.0f, 0.6f, 0.0f, 0.8f), Vector3(1.0f, 2.0f, 3.0f));
    String text("1,2,3");
    EXPECT_EQ(RunMetaOperation(&t, transform, nullptr, eMetaOp_ToString, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "1,2,3");
    EXPECT_EQ(RunMetaOperation(&t, transform, nullptr, eMetaOp_FromString, &text), eMetaOp_Succeed);
    EXPECT_EQ(t.mRot, Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
    EXPECT_EQ(t.mTrans, Vector3(1.0f, 2.0f, 3.0f));
}

} // namespace
