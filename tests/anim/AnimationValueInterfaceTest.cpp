// The animated-value interfaces: a fresh value, the kind in the top byte, names collected once, flags
// taken over from another value, the root answers of both interfaces, and the concrete object and
// description reflection finds behind an interface pointer.
#include <gtest/gtest.h>

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/Set.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"

namespace {

// A value of the root class's answers, with a float value type.
struct PlainValue : AnimatedValueInterface<float> {};

// A value whose interface part does not start the object: the described object is the whole.
struct Prefix {
    virtual ~Prefix() = default;
    int mPadding = 0;
};
struct OffsetValue : Prefix, AnimatedValueInterface<float> {
    void* GetDescribedObject() override { return static_cast<Prefix*>(this); }
};

struct PlainView : KeyframedValueInterface {};

} // namespace

// A fresh value has the empty name, no flags and kind 0, and its name is collected.
TEST(AnimationValueInterface, FreshValue) {
    PlainValue value;
    EXPECT_EQ(value.mName, Symbol());
    EXPECT_EQ(value.mFlags, 0u);
    EXPECT_EQ(value.GetKind(), 0);
    Set<Symbol> names;
    value.CollectNames(names);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.Contains(Symbol()));
}

// The kind lives in bits 24 to 31: replacing it keeps the flags below; a kind can be as large as a byte.
TEST(AnimationValueInterface, KindInTheTopByte) {
    struct Case {
        uint32_t flags;
        int32_t kind;
        uint32_t expectFlags;
    };
    const Case cases[] = {
        {0x03000200u, 8, 0x08000200u},
        {0x00010001u, 3, 0x03010001u},
        {0xFF00FFFFu, 0, 0x0000FFFFu},
        {0u, 255, 0xFF000000u},
    };
    for (const Case& c : cases) {
        PlainValue value;
        value.mFlags = c.flags;
        value.SetFlagsTopByte(c.kind);
        EXPECT_EQ(value.mFlags, c.expectFlags) << c.kind;
        EXPECT_EQ(value.GetKind(), c.kind);
    }
}

// Names are collected once however many values carry them; a value marked not to be collected adds none.
TEST(AnimationValueInterface, NamesCollectedOnce) {
    PlainValue a, b, hidden;
    a.mName = Symbol("Head");
    b.mName = Symbol("head");
    hidden.mName = Symbol("Spine");
    hidden.mFlags = eValueNameNotCollected;
    Set<Symbol> names;
    a.CollectNames(names);
    b.CollectNames(names);
    hidden.CollectNames(names);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.Contains(Symbol("HEAD")));
}

// A value taking over another's flags gets its kind and flags but never the bits that belong to the
// other's holder: ownership by a mixer entry and a pending sort.
TEST(AnimationValueInterface, FlagsTakenOver) {
    PlainValue source;
    source.mFlags =
        eValueInactive | eValueNameNotCollected | eValueOwnedByMixer | eValueNeedsSort | eValueAdditive;
    source.SetFlagsTopByte(eValueKind_SkeletonNode);
    PlainValue taker;
    taker.mFlags = eValueForceApply;
    taker.TakeOverFlags(source);
    EXPECT_EQ(taker.GetKind(), eValueKind_SkeletonNode);
    EXPECT_EQ(taker.mFlags & 0x00FFFFFFu, uint32_t(eValueInactive | eValueNameNotCollected | eValueAdditive));
}

// The root class's answers: no keys (first key 10000, last key 0), not constant, not empty, no mixer, and
// a keyframed view without samples or flags.
TEST(AnimationValueInterface, RootAnswers) {
    PlainValue value;
    EXPECT_EQ(value.GetFirstKeyTime(), 10000.0f);
    EXPECT_EQ(value.GetLastKeyTime(), 0.0f);
    EXPECT_FALSE(value.IsConstant());
    EXPECT_FALSE(value.IsEmpty());
    EXPECT_EQ(value.AsMixer(), nullptr);
    EXPECT_EQ(value.GetKeys(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(value.AddValue(nullptr, &value, nullptr, 0), nullptr);
    EXPECT_FALSE(value.RemoveController(nullptr));
    EXPECT_EQ(value.GetValueDescription(), GetMetaClassDescription<float>());

    PlainView view;
    view.SetFlags(eValueAdditive);
    EXPECT_FALSE(view.TestFlags(eValueAdditive));
    EXPECT_EQ(view.GetNumSamples(), 0);
    EXPECT_EQ(view.GetSample(0), nullptr);
    EXPECT_EQ(view.GetSampleValue(0), nullptr);
    EXPECT_EQ(view.GetValueDescription(), nullptr);
    EXPECT_EQ(view.GetKind(), 0);
    EXPECT_EQ(view.GetName(), Symbol());
}

// Reflection reaches the described object and its description through either interface.
TEST(AnimationValueInterface, CastToConcrete) {
    MetaClassDescription* const base = GetMetaClassDescription<AnimationValueInterfaceBase>();
    EXPECT_EQ(base->GetTypeName(), "AnimationValueInterfaceBase");
    ASSERT_NE(base->mpFirstMember, nullptr);
    EXPECT_STREQ(base->mpFirstMember->mpName, "mName");
    ASSERT_NE(base->mpFirstMember->mpNextMember, nullptr);
    EXPECT_STREQ(base->mpFirstMember->mpNextMember->mpName, "mFlags");

    OffsetValue value;
    void* object = static_cast<AnimationValueInterfaceBase*>(&value);
    MetaClassDescription* found = nullptr;
    EXPECT_EQ(base->CastToConcrete(&object, &found), base);
    EXPECT_EQ(found, base);
    EXPECT_EQ(object, static_cast<void*>(static_cast<Prefix*>(&value)));

    MetaClassDescription* const keyed = GetMetaClassDescription<KeyframedValueInterface>();
    EXPECT_EQ(keyed->mpFirstMember, nullptr);
    PlainView view;
    void* viewObject = static_cast<KeyframedValueInterface*>(&view);
    EXPECT_EQ(keyed->CastToConcrete(&viewObject, nullptr), keyed);
    EXPECT_EQ(viewObject, static_cast<void*>(&view));
}

// Reflection makes and ends bare keyframed views: New gives a view with the root answers (reached through
// its own description), Construct and CopyConstruct make bare views in place, and Delete ends what New
// made. The root value class has no New: it is never made bare.
TEST(AnimationValueInterface, KeyframedViewMadeByItsDescription) {
    MetaClassDescription* const keyed = GetMetaClassDescription<KeyframedValueInterface>();
    void* const made = keyed->New();
    ASSERT_NE(made, nullptr);
    auto* const view = static_cast<KeyframedValueInterface*>(made);
    EXPECT_EQ(view->GetNumSamples(), 0);
    EXPECT_EQ(view->GetName(), Symbol());
    EXPECT_EQ(view->GetMetaClassDescription(), keyed);
    void* object = made;
    EXPECT_EQ(keyed->CastToConcrete(&object, nullptr), keyed);
    EXPECT_EQ(object, made);

    alignas(KeyframedValueInterface) unsigned char storage[sizeof(KeyframedValueInterface)] = {};
    keyed->Construct(storage);
    EXPECT_EQ(reinterpret_cast<KeyframedValueInterface*>(storage)->GetMetaClassDescription(), keyed);
    keyed->Destroy(storage);
    alignas(KeyframedValueInterface) unsigned char copy[sizeof(KeyframedValueInterface)] = {};
    keyed->CopyConstruct(copy, made);
    EXPECT_EQ(reinterpret_cast<KeyframedValueInterface*>(copy)->GetKind(), 0);
    keyed->Destroy(copy);
    keyed->Delete(made);

    EXPECT_EQ(GetMetaClassDescription<AnimationValueInterfaceBase>()->New(), nullptr);
}
