// Property sets in memory: the lookup through parents, typed values, the parent graph and its guards,
// children and the own record, copying, and values held inline or in a block.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Quaternion.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/CacheServices.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/PropertyKeyFunction.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

using Key = Symbol;

// Sets made on the pool, as the engine makes them, released at the end of the test.
struct Sets {
    std::vector<std::unique_ptr<PropertySet>> mOwned;
    PropertySet& Make() {
        mOwned.emplace_back(new PropertySet);
        return *mOwned.back();
    }
    ~Sets() {
        // Children first, so that no parent outlives the handles of its children.
        while (!mOwned.empty())
            mOwned.pop_back();
    }
};

int32_t IntOf(PropertySet& set, const char* key) {
    int32_t v = -1;
    set.GetKeyValue(Key(key), v);
    return v;
}

class PropertySetTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
};

} // namespace

// Depth first, first parent first: a key missing here and present in the second parent and in a
// grandparent through the first parent is found in the grandparent; own keys come first.
TEST_F(PropertySetTest, LookupIsDepthFirstFirstParentFirst) {
    Sets sets;
    PropertySet& grand = sets.Make();
    PropertySet& first = sets.Make();
    PropertySet& second = sets.Make();
    PropertySet& child = sets.Make();
    ASSERT_TRUE(first.AddParent(grand.GetHandle()));
    ASSERT_TRUE(child.AddParent(first.GetHandle()));
    ASSERT_TRUE(child.AddParent(second.GetHandle()));
    grand.SetKeyValue(Key("shared"), int32_t(1));
    second.SetKeyValue(Key("shared"), int32_t(2));
    second.SetKeyValue(Key("second only"), int32_t(3));
    child.SetKeyValue(Key("own"), int32_t(4));
    first.SetKeyValue(Key("own"), int32_t(5));
    struct Case {
        const char* key;
        int32_t value;
        PropertySet* owner;
    };
    const Case cases[] = {
        {"shared", 1, &grand}, {"second only", 3, &second}, {"own", 4, &child}, {"missing", -1, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(IntOf(child, c.key), c.value) << c.key;
        PropertySet* owner = nullptr;
        child.GetKeyInfo(Key(c.key), &owner, PropertySet::eLookup_WithParents);
        EXPECT_EQ(owner, c.owner) << c.key;
        EXPECT_EQ(child.GetKeyOwner(Key(c.key)).GetObject(), c.owner) << c.key;
    }
    EXPECT_FALSE(child.ExistKey(Key("shared"), false));
    EXPECT_TRUE(child.ExistKeyInParents(Key("shared")));
    EXPECT_EQ(child.GetKeyValuePtr(Key("shared"), false), nullptr);
}

// A typed read answers only for the key's own type; the output stays as it was otherwise.
TEST_F(PropertySetTest, TypedValues) {
    PropertySet parent, set;
    ASSERT_TRUE(set.AddParent(parent.GetHandle()));
    set.SetKeyValue(Key("int"), int32_t(7));
    set.SetKeyValue(Key("text"), String("hello"));
    set.SetKeyValue(Key("color"), Color(0.25f, 0.5f, 0.75f, 1.0f));
    set.AddKey(Key("empty"), nullptr);
    float f = 2.5f;
    EXPECT_FALSE(set.GetKeyValue(Key("int"), f));
    EXPECT_EQ(f, 2.5f);
    int32_t i = 0;
    EXPECT_TRUE(set.GetKeyValue(Key("int"), i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(set.GetKeyValue(Key("empty"), i));
    EXPECT_FALSE(set.GetKeyValue(Key("missing"), i));
    String text;
    EXPECT_TRUE(set.GetKeyValue(Key("text"), text));
    EXPECT_EQ(text, "hello");
    Color c;
    EXPECT_TRUE(set.GetKeyValue(Key("color"), c));
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(set.GetKeyType(Key("text")), GetMetaClassDescription<String>());

    // Without replace an inherited key is left alone; with replace the set gets its own.
    parent.SetKeyValue(Key("inherited"), int32_t(1));
    EXPECT_FALSE(set.SetKeyValue(Key("inherited"), int32_t(2), false));
    EXPECT_FALSE(set.ExistKey(Key("inherited"), false));
    EXPECT_TRUE(set.SetKeyValue(Key("inherited"), int32_t(3), true));
    EXPECT_EQ(IntOf(set, "inherited"), 3);
    EXPECT_EQ(IntOf(parent, "inherited"), 1);
}

// Typed reads of the scene's value types search the parents only when asked, never convert, and leave
// the output alone when they fail; an own key of another type hides a parent's key of the asked type.
TEST_F(PropertySetTest, TypedReadsOfSceneValues) {
    PropertySet parent, set;
    ASSERT_TRUE(set.AddParent(parent.GetHandle()));
    parent.SetKeyValue(Key("position"), Vector3(1.0f, 2.0f, 3.0f));
    parent.SetKeyValue(Key("node"), Symbol("hand"));
    parent.SetKeyValue(Key("turn"), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    set.SetKeyValue(Key("own turn"), Quaternion(0.0f, 0.0f, 1.0f, 0.0f));
    parent.SetKeyValue(Key("flag"), true);
    set.SetKeyValue(Key("flag"), int32_t(1));
    struct Case {
        const char* key;
        bool withParents;
        bool vector, symbol, quaternion;
    };
    const Case cases[] = {
        {"position", true, true, false, false}, {"position", false, false, false, false},
        {"node", true, false, true, false},     {"node", false, false, false, false},
        {"turn", true, false, false, true},     {"own turn", false, false, false, true},
        {"missing", true, false, false, false},
    };
    for (const Case& c : cases) {
        Vector3 v(9.0f, 9.0f, 9.0f);
        Symbol s("untouched");
        Quaternion q(9.0f, 9.0f, 9.0f, 9.0f);
        EXPECT_EQ(set.GetKeyValue(Key(c.key), v, c.withParents), c.vector) << c.key << c.withParents;
        EXPECT_EQ(set.GetKeyValue(Key(c.key), s, c.withParents), c.symbol) << c.key << c.withParents;
        EXPECT_EQ(set.GetKeyValue(Key(c.key), q, c.withParents), c.quaternion) << c.key << c.withParents;
        if (!c.vector) {
            EXPECT_EQ(v, Vector3(9.0f, 9.0f, 9.0f)) << c.key;
        }
        if (!c.symbol) {
            EXPECT_EQ(s, Symbol("untouched")) << c.key;
        }
    }
    EXPECT_EQ(set.GetKeyValuePtr<bool>(Key("flag"), true), nullptr);
    EXPECT_NE(parent.GetKeyValuePtr<bool>(Key("flag"), true), nullptr);

    // Without overwrite a key a parent holds is left alone in both sets; with it the set gets its own.
    set.SetKeyValue(Key("position"), Vector3(5.0f, 5.0f, 5.0f), false);
    EXPECT_FALSE(set.ExistKey(Key("position"), false));
    Vector3 v;
    parent.GetKeyValue(Key("position"), v, false);
    EXPECT_EQ(v, Vector3(1.0f, 2.0f, 3.0f));
    set.SetKeyValue(Key("position"), Vector3(5.0f, 5.0f, 5.0f), true);
    set.GetKeyValue(Key("position"), v, false);
    EXPECT_EQ(v, Vector3(5.0f, 5.0f, 5.0f));
    parent.GetKeyValue(Key("position"), v, false);
    EXPECT_EQ(v, Vector3(1.0f, 2.0f, 3.0f));
}

// Adding the set itself, an ancestor, or a set that descends from this one is refused (the last would
// close a cycle); a handle that names nothing changes nothing and answers true.
TEST_F(PropertySetTest, ParentsThatWouldMakeACycleAreRefused) {
    Sets sets;
    PropertySet& top = sets.Make();
    PropertySet& middle = sets.Make();
    PropertySet& bottom = sets.Make();
    ASSERT_TRUE(middle.AddParent(top.GetHandle()));
    ASSERT_TRUE(bottom.AddParent(middle.GetHandle()));
    EXPECT_FALSE(bottom.AddParent(bottom.GetHandle()));
    EXPECT_FALSE(bottom.AddParent(middle.GetHandle())); // already a parent
    EXPECT_FALSE(bottom.AddParent(top.GetHandle()));    // already an ancestor
    EXPECT_FALSE(top.AddParent(bottom.GetHandle()));    // would close a cycle
    EXPECT_TRUE(top.AddParent(Handle<PropertySet>()));
    EXPECT_EQ(top.GetParentList().size(), 0u);
    EXPECT_TRUE(bottom.IsMyParent(top.GetHandle(), true));
    EXPECT_FALSE(bottom.IsMyParent(top.GetHandle(), false));
    DCArray<Handle<PropertySet>> parents;
    bottom.GetParents(parents, true);
    EXPECT_EQ(parents.GetSize(), 2);
}

// Sets that share ancestors (a diamond, repeated level after level) are searched once per walk: a walk
// that followed every path would take 2^39 steps here. Depth first, first parent first still holds.
TEST_F(PropertySetTest, SharedAncestorsAreSearchedOncePerWalk) {
    constexpr int kLevels = 40;
    Sets sets;
    // Level l holds sets 2l and 2l+1; each lists both sets of the level above as its parents.
    for (int i = 0; i < 2 * kLevels; ++i)
        sets.Make();
    auto at = [&sets](int level, int which) -> PropertySet& { return *sets.mOwned[2 * level + which]; };
    for (int level = kLevels - 2; level >= 0; --level)
        for (int which = 0; which < 2; ++which)
            for (int above = 0; above < 2; ++above)
                ASSERT_TRUE(at(level, which).AddParent(at(level + 1, above).GetHandle()));
    PropertySet& bottom = at(0, 0);
    PropertySet& top = at(kLevels - 1, 1);
    at(1, 1).SetKeyValue(Key("near second"), int32_t(1));
    at(5, 0).SetKeyValue(Key("near second"), int32_t(5)); // reached first, through the first parent
    at(1, 1).SetKeyValue(Key("far second"), int32_t(2));
    at(30, 1).SetKeyValue(Key("far second"), int32_t(30)); // reached first, after many steps
    top.SetKeyValue(Key("top"), int32_t(7));

    EXPECT_FALSE(bottom.ExistKey(Key("missing"), true));
    struct Case {
        const char* key;
        PropertySet* owner;
    };
    const Case cases[] = {{"near second", &at(5, 0)}, {"far second", &at(30, 1)}, {"top", &top}};
    for (const Case& c : cases) {
        PropertySet* owner = nullptr;
        bottom.GetKeyInfo(Key(c.key), &owner, PropertySet::eLookup_WithParents);
        EXPECT_EQ(owner, c.owner) << c.key;
    }
    EXPECT_EQ(IntOf(bottom, "top"), 7);
    EXPECT_EQ(bottom.GetKeySource(Key("top")).GetObject(), &top);
    EXPECT_EQ(bottom.GetNumKeys(true), 3);
    EXPECT_TRUE(bottom.IsMyParent(top.GetHandle(), true));
    EXPECT_FALSE(top.AddParent(bottom.GetHandle()));
    DCArray<Handle<PropertySet>> parents;
    bottom.GetParents(parents, true);
    EXPECT_EQ(parents.GetSize(), 2 * (kLevels - 1));

    PropertySet flat;
    flat.ImportKeys(bottom, true, false, HandleBase());
    EXPECT_EQ(flat.GetNumKeys(false), 3);
    EXPECT_EQ(IntOf(flat, "near second"), 5);
    EXPECT_EQ(IntOf(flat, "far second"), 30);
    bottom.SetKeyValue(Key("top"), int32_t(7));
    bottom.RemoveKeysEqualToParents();
    EXPECT_FALSE(bottom.ExistKey(Key("top"), false));

    // Each parent's value is its own search: the second parent reaches the shared set too, and finds
    // the value that differs there before the equal one behind its second parent.
    PropertySet& shared = sets.Make();
    PropertySet& differs = sets.Make();
    PropertySet& equal = sets.Make();
    PropertySet& first = sets.Make();
    PropertySet& second = sets.Make();
    PropertySet& own = sets.Make();
    ASSERT_TRUE(shared.AddParent(differs.GetHandle()));
    ASSERT_TRUE(first.AddParent(shared.GetHandle()));
    ASSERT_TRUE(second.AddParent(shared.GetHandle()));
    ASSERT_TRUE(second.AddParent(equal.GetHandle()));
    ASSERT_TRUE(own.AddParent(first.GetHandle()));
    ASSERT_TRUE(own.AddParent(second.GetHandle()));
    differs.SetKeyValue(Key("k"), int32_t(2));
    equal.SetKeyValue(Key("k"), int32_t(1));
    own.SetKeyValue(Key("k"), int32_t(1));
    own.RemoveKeysEqualToParents();
    EXPECT_TRUE(own.ExistKey(Key("k"), false));

    // A change at the top reaches the bottom's callback once, down every path of children.
    struct Listener {
        int mRuns = 0;
        void OnValue(int32_t) { ++mRuns; }
    } listener;
    bottom.AddKeyCallback(Key("top"), NewCallback(&listener, &Listener::OnValue));
    top.SetKeyValue(Key("top"), int32_t(8));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(listener.mRuns, 1);
    bottom.ClearKeyCallbacks();
}

// Each key is counted once, however many paths reach the set that holds it.
TEST_F(PropertySetTest, KeysAreCountedOnce) {
    Sets sets;
    PropertySet& grand = sets.Make();
    PropertySet& left = sets.Make();
    PropertySet& right = sets.Make();
    PropertySet& set = sets.Make();
    grand.SetKeyValue(Key("g"), 1);
    left.SetKeyValue(Key("l"), 1);
    left.SetKeyValue(Key("both"), 1);
    right.SetKeyValue(Key("both"), 2);
    right.SetKeyValue(Key("r"), 1);
    set.SetKeyValue(Key("own"), 1);
    set.SetKeyValue(Key("l"), 2);
    ASSERT_TRUE(left.AddParent(grand.GetHandle()));
    ASSERT_TRUE(right.AddParent(grand.GetHandle()));
    ASSERT_TRUE(set.AddParent(left.GetHandle()));
    ASSERT_TRUE(set.AddParent(right.GetHandle()));
    EXPECT_EQ(set.GetNumKeys(false), 2);
    EXPECT_EQ(set.GetNumKeys(true), 5); // own, l, both, g, r
    Set<Symbol> keys;
    set.GetKeys(keys, true);
    EXPECT_EQ(keys.size(), 5u);
}

// A parent with children keeps its own record locked, so the cache cannot unload it; the last child to
// leave unlocks it. Removing a parent with mode 1 drops the overrides of what that parent supplies.
TEST_F(PropertySetTest, ChildrenLockTheirParentAndRemovalDropsOverrides) {
    Sets sets;
    PropertySet& parent = sets.Make();
    PropertySet& other = sets.Make();
    PropertySet& a = sets.Make();
    PropertySet& b = sets.Make();
    const Handle<PropertySet> handle = parent.GetHandle();
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mLockCount, 0);
    ASSERT_TRUE(a.AddParent(handle));
    ASSERT_TRUE(b.AddParent(handle));
    EXPECT_EQ(record->mLockCount, 1);
    EXPECT_EQ(parent.GetNumChildren(), 2);
    b.RemoveParent(handle);
    EXPECT_EQ(record->mLockCount, 1);

    parent.SetKeyValue(Key("supplied"), int32_t(1));
    other.SetKeyValue(Key("elsewhere"), int32_t(1));
    ASSERT_TRUE(a.AddParent(other.GetHandle()));
    a.SetKeyValue(Key("supplied"), int32_t(2));
    a.SetKeyValue(Key("elsewhere"), int32_t(2));
    a.SetKeyValue(Key("own"), int32_t(2));
    EXPECT_EQ(a.GetKeySource(Key("supplied")).GetObject(), &parent);
    EXPECT_EQ(a.GetKeySource(Key("own")).GetObject(), &a);
    a.RemoveParent(handle, 1);
    EXPECT_FALSE(a.ExistKey(Key("supplied"), false));
    EXPECT_TRUE(a.ExistKey(Key("elsewhere"), false));
    EXPECT_TRUE(a.ExistKey(Key("own"), false));
    EXPECT_EQ(record->mLockCount, 0);
    EXPECT_EQ(parent.GetNumChildren(), 0);
}

// A set that goes detaches its children (their handles stay, naming nothing) and its parents.
TEST_F(PropertySetTest, ASetThatGoesLeavesNoDanglingLinks) {
    auto parent = std::make_unique<PropertySet>();
    PropertySet child;
    const Handle<PropertySet> handle = parent->GetHandle();
    parent->SetKeyValue(Key("k"), int32_t(1));
    ASSERT_TRUE(child.AddParent(handle));
    EXPECT_EQ(IntOf(child, "k"), 1);
    parent.reset();
    EXPECT_EQ(handle.GetObject(), nullptr);
    EXPECT_EQ(child.GetParentList().size(), 0u);
    EXPECT_EQ(IntOf(child, "k"), -1);
}

// Copies take the own keys and the parents; an import can follow the parents' keys and be limited
// to what a filter set knows; keys equal to the parents' values go, except those kept local.
TEST_F(PropertySetTest, CopyingAndImport) {
    Sets sets;
    PropertySet& parent = sets.Make();
    PropertySet& source = sets.Make();
    parent.SetKeyValue(Key("from parent"), int32_t(1));
    source.SetKeyValue(Key("own"), String("text"));
    ASSERT_TRUE(source.AddParent(parent.GetHandle()));

    PropertySet copy(source);
    EXPECT_TRUE(copy.ExistKey(Key("own"), false));
    EXPECT_FALSE(copy.ExistKey(Key("from parent"), false));
    EXPECT_EQ(IntOf(copy, "from parent"), 1);
    EXPECT_EQ(parent.GetNumChildren(), 2);

    // Taken with its parents' keys, the source gives the values it shows: its own before its parents',
    // a nearer parent's before a farther one's.
    PropertySet& grand = sets.Make();
    ASSERT_TRUE(parent.AddParent(grand.GetHandle()));
    grand.SetKeyValue(Key("from parent"), int32_t(10));
    grand.SetKeyValue(Key("own"), String("grand's"));
    grand.SetKeyValue(Key("from grand"), int32_t(11));
    PropertySet flat;
    flat.SetKeyValue(Key("own"), String("replaced"));
    flat.ImportKeys(source, true, false, HandleBase());
    EXPECT_EQ(IntOf(flat, "from parent"), 1);
    EXPECT_EQ(IntOf(flat, "from grand"), 11);
    String own;
    EXPECT_TRUE(flat.GetKeyValue(Key("own"), own));
    EXPECT_EQ(own, "text");
    EXPECT_EQ(flat.GetParentList().size(), 0u);

    PropertySet& filter = sets.Make();
    filter.SetKeyValue(Key("own"), String());
    PropertySet filtered;
    filtered.ImportKeys(source, true, false, filter.GetHandle());
    EXPECT_TRUE(filtered.ExistKey(Key("own"), false));
    EXPECT_FALSE(filtered.ExistKey(Key("from parent"), false));

    PropertySet trimmed;
    ASSERT_TRUE(trimmed.AddParent(parent.GetHandle()));
    trimmed.SetKeyValue(Key("from parent"), int32_t(1));
    trimmed.SetKeyValue(Key("kept"), int32_t(1));
    trimmed.SetKeyValue(Key("different"), int32_t(2));
    trimmed.SetKeyValue(Key("other type"), 1.0f);
    parent.SetKeyValue(Key("kept"), int32_t(1));
    parent.SetKeyValue(Key("different"), int32_t(3));
    parent.SetKeyValue(Key("other type"), int32_t(0x3F800000)); // 1.0f's bits, but an int
    trimmed.GetKeyInfo(Key("kept"), nullptr, PropertySet::eLookup_Own)->mFlags |=
        PropertySet::eKeyFlag_KeepLocal;
    trimmed.RemoveKeysEqualToParents();
    EXPECT_FALSE(trimmed.ExistKey(Key("from parent"), false));
    EXPECT_TRUE(trimmed.ExistKey(Key("kept"), false));
    EXPECT_TRUE(trimmed.ExistKey(Key("different"), false));
    EXPECT_TRUE(trimmed.ExistKey(Key("other type"), false));
}

// While the redirect names a present set, making, adding and removing keys act there.
TEST_F(PropertySetTest, RedirectActsOnTheTarget) {
    PropertySet target, set;
    set.SetRedirect(target.GetHandle());
    set.SetKeyValue(Key("k"), int32_t(5));
    EXPECT_TRUE(target.ExistKey(Key("k"), false));
    EXPECT_FALSE(set.ExistKey(Key("k"), false));
    set.AddKey(Key("added"), GetMetaClassDescription<float>());
    EXPECT_EQ(target.GetKeyType(Key("added")), GetMetaClassDescription<float>());
    EXPECT_TRUE(set.RemoveKey(Key("k")));
    EXPECT_FALSE(target.ExistKey(Key("k"), false));
    // A redirect that comes back to the set ends where it would return to the set.
    target.SetRedirect(set.GetHandle());
    set.SetKeyValue(Key("loop"), int32_t(1));
    EXPECT_TRUE(target.ExistKey(Key("loop"), false));
    EXPECT_FALSE(set.ExistKey(Key("loop"), false));
    target.SetRedirect(Handle<PropertySet>());
}

// A key made local copies the inherited value; one that exists nowhere stays absent.
TEST_F(PropertySetTest, MakeKeyLocal) {
    PropertySet parent, set;
    ASSERT_TRUE(set.AddParent(parent.GetHandle()));
    parent.SetKeyValue(Key("k"), Vector3(1, 2, 3));
    PropertySet::KeyInfo* k = set.MakeKeyLocal(Key("k"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(*static_cast<Vector3*>(k->mValue.Get()), Vector3(1, 2, 3));
    EXPECT_EQ(set.MakeKeyLocal(Key("k")), k);
    EXPECT_EQ(set.MakeKeyLocal(Key("nowhere")), nullptr);
    EXPECT_FALSE(set.ExistKey(Key("nowhere"), true));
}

// Values up to the inline size need no block, larger ones get one; copies and self-assignment keep
// the value intact, and a type that cannot be made is refused.
TEST_F(PropertySetTest, ValuesInlineAndInBlocks) {
    using StringSet = Set<String>;
    EXPECT_TRUE(PropertyValue::FitsInline(GetMetaClassDescription<String>()));
    EXPECT_TRUE(PropertyValue::FitsInline(GetMetaClassDescription<StringSet>()));
    EXPECT_FALSE(PropertyValue::FitsInline(GetMetaClassDescription<PropertySet>()));

    StringSet names;
    names.insert(String("a long enough name to leave the small-string buffer"));
    PropertyValue v;
    ASSERT_TRUE(v.Set(&names, GetMetaClassDescription<StringSet>()));
    PropertyValue copy = v;
    ASSERT_TRUE(v.Set(v.Get(), v.GetType()));
    EXPECT_EQ(*static_cast<StringSet*>(copy.Get()), names);
    EXPECT_EQ(*static_cast<StringSet*>(v.Get()), names);

    PropertySet nested;
    nested.SetKeyValue(Key("inner"), int32_t(9));
    ASSERT_TRUE(v.Set(&nested, GetMetaClassDescription<PropertySet>()));
    EXPECT_EQ(IntOf(*static_cast<PropertySet*>(v.Get()), "inner"), 9);
    copy = v;
    EXPECT_EQ(IntOf(*static_cast<PropertySet*>(copy.Get()), "inner"), 9);

    // A refused value leaves the one there was: a type that cannot be made, and a block that cannot be had.
    EXPECT_FALSE(v.Set(nullptr, GetMetaClassDescription<ContainerInterface>()));
    ASSERT_EQ(v.GetType(), GetMetaClassDescription<PropertySet>());
    EXPECT_EQ(IntOf(*static_cast<PropertySet*>(v.Get()), "inner"), 9);
    nested.SetKeyValue(Key("inner"), int32_t(10));
    GlobalHeap::SetRefusalThresholdForTest(GetMetaClassDescription<PropertySet>()->mClassSize);
    const bool stored = v.Set(&nested, GetMetaClassDescription<PropertySet>());
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_FALSE(stored);
    ASSERT_EQ(v.GetType(), GetMetaClassDescription<PropertySet>());
    EXPECT_EQ(IntOf(*static_cast<PropertySet*>(v.Get()), "inner"), 9);
}

// What refers to a value from above hears that it goes before its memory is freed: when it is cleared,
// when another type takes its place, when its key is removed and when its set goes. A value replaced by
// one of its own type in the same place is still there and is not announced.
TEST_F(PropertySetTest, ValuesThatGoAreAnnounced) {
    static std::vector<void*> sGone;
    sGone.clear();
    struct Listening {
        const ScriptHostCalls mBefore = GetScriptHostCalls();
        Listening() {
            ScriptHostCalls calls = mBefore;
            calls.mValueReleased = [](void* value) { sGone.push_back(value); };
            SetScriptHostCalls(calls);
        }
        ~Listening() { SetScriptHostCalls(mBefore); }
    } listening;

    PropertyValue v;
    const Quaternion turn(0.0f, 0.0f, 0.6f, 0.8f);
    ASSERT_TRUE(v.Set(&turn, GetMetaClassDescription<Quaternion>()));
    void* const held = v.Get();
    ASSERT_TRUE(v.Set(&turn, GetMetaClassDescription<Quaternion>()));
    ASSERT_TRUE(v.Set(nullptr, GetMetaClassDescription<Quaternion>()));
    EXPECT_EQ(v.Get(), held);
    EXPECT_TRUE(sGone.empty());
    const String text("text");
    ASSERT_TRUE(v.Set(&text, GetMetaClassDescription<String>()));
    EXPECT_EQ(sGone, std::vector<void*>{held});
    v.Clear();
    EXPECT_EQ(sGone.size(), 2u);

    void* nameValue = nullptr;
    {
        PropertySet set;
        set.SetKeyValue(Key("turn"), turn);
        set.SetKeyValue(Key("name"), text);
        void* const turnValue = set.GetKeyValuePtr(Key("turn"), false);
        nameValue = set.GetKeyValuePtr(Key("name"), false);
        sGone.clear();
        set.SetKeyValue(Key("turn"), Quaternion());
        EXPECT_TRUE(sGone.empty());
        ASSERT_TRUE(set.RemoveKey(Key("turn")));
        EXPECT_EQ(sGone, std::vector<void*>{turnValue});
        sGone.clear();
    }
    ASSERT_NE(nameValue, nullptr);
    EXPECT_EQ(sGone, std::vector<void*>{nameValue});
}

// A plain value (number, flag) stored over one of its type replaces it in place; over another type, or
// into an empty value, it is made as Set makes it, the old value destroyed. Stored into a key, it clears
// the unset mark and the key's callback sees the new value at the drain, as any stored value.
TEST_F(PropertySetTest, PlainValuesStoredInPlaceOrMadeAnew) {
    PropertyValue v;
    ASSERT_TRUE(v.SetPlain(0.3f, GetMetaClassDescription<float>()));
    EXPECT_EQ(*static_cast<float*>(v.Get()), 0.3f);
    void* const held = v.Get();
    ASSERT_TRUE(v.SetPlain(-2.5f, GetMetaClassDescription<float>()));
    EXPECT_EQ(v.Get(), held);
    EXPECT_EQ(*static_cast<float*>(v.Get()), -2.5f);
    const String text("a long enough text to leave the small-string buffer behind");
    ASSERT_TRUE(v.Set(&text, GetMetaClassDescription<String>()));
    ASSERT_TRUE(v.SetPlain(int32_t(0), GetMetaClassDescription<int32_t>()));
    EXPECT_EQ(v.GetType(), GetMetaClassDescription<int32_t>());
    EXPECT_EQ(*static_cast<int32_t*>(v.Get()), 0);
    ASSERT_TRUE(v.SetPlain(true, GetMetaClassDescription<bool>()));
    EXPECT_EQ(v.GetType(), GetMetaClassDescription<bool>());
    EXPECT_TRUE(*static_cast<bool*>(v.Get()));

    PropertySet set;
    set.SetKeyValue(Key("count"), int32_t(4));
    std::vector<int32_t> seen;
    struct Seen {
        std::vector<int32_t>* mpValues;
        void OnValue(int32_t value) { mpValues->push_back(value); }
    } watcher{&seen};
    ASSERT_TRUE(set.AddKeyCallback(Key("count"), NewCallback(&watcher, &Seen::OnValue)));
    PropertySet* owner = nullptr;
    PropertySet::KeyInfo* const key = set.GetKeyInfo(Key("count"), &owner, PropertySet::eLookup_WithParents);
    ASSERT_NE(key, nullptr);
    key->mFlags |= PropertySet::eKeyFlag_Unset;
    ASSERT_TRUE(key->SetPlainValue(owner, int32_t(7), GetMetaClassDescription<int32_t>()));
    EXPECT_EQ(key->mFlags & PropertySet::eKeyFlag_Unset, 0u);
    EXPECT_EQ(IntOf(set, "count"), 7);
    EXPECT_EQ(PropertySet::ProcessModifiedSets(), 1);
    EXPECT_EQ(seen, (std::vector<int32_t>{7}));
}

// A value the key cannot take (a type reflection cannot make, as a script may name) is refused whole:
// no empty own key is left behind, which would hide the value a parent supplies, and a key that was
// there keeps its value.
TEST_F(PropertySetTest, RefusedValuesLeaveNoKeyBehind) {
    Sets sets;
    PropertySet& parent = sets.Make();
    PropertySet& child = sets.Make();
    parent.SetKeyValue(Key("inherited"), int32_t(5));
    ASSERT_TRUE(child.AddParent(parent.GetHandle()));
    child.SetKeyValue(Key("own"), int32_t(8));
    MetaClassDescription* const unmakeable = GetMetaClassDescription<ContainerInterface>();

    for (const char* key : {"inherited", "nowhere", "own"})
        EXPECT_EQ(child.AddKey(Key(key), unmakeable), nullptr) << key;
    EXPECT_FALSE(child.ExistKey(Key("inherited"), false));
    EXPECT_EQ(IntOf(child, "inherited"), 5);
    EXPECT_FALSE(child.ExistKey(Key("nowhere"), true));
    EXPECT_EQ(IntOf(child, "own"), 8);
    EXPECT_EQ(child.GetNumKeys(false), 1);

    PropertyKeyFunction* const write = child.CreateKeyFunction(Key("written"));
    const int32_t value = 3;
    write->Call(&value, unmakeable);
    EXPECT_FALSE(child.ExistKey(Key("written"), false));
    delete write;
}

// A set held as the value of one of this set's keys, imported here: storing its key of that name ended
// the source while its keys (and then its parents) were still being read, a use after free. The keys and
// parents it had all arrive, the key of its own name holding what the source held there.
TEST_F(PropertySetTest, ImportFromASetHeldInOneOfItsOwnKeys) {
    Sets sets;
    PropertySet& parent = sets.Make();
    parent.SetKeyValue(Key("from parent"), int32_t(7));
    for (const bool withParents : {false, true}) {
        PropertySet outer;
        PropertySet inner;
        inner.SetKeyValue(Key("K"), int32_t(5));
        inner.SetKeyValue(Key("L"), int32_t(6));
        ASSERT_TRUE(inner.AddParent(parent.GetHandle()));
        outer.SetKeyValue(Key("K"), inner);
        PropertySet* const held = outer.GetKeyValuePtr<PropertySet>(Key("K"), false);
        ASSERT_NE(held, nullptr);
        outer.ImportKeys(*held, withParents, withParents, HandleBase());
        EXPECT_EQ(IntOf(outer, "K"), 5) << withParents;
        EXPECT_EQ(IntOf(outer, "L"), 6) << withParents;
        EXPECT_EQ(outer.ExistKey(Key("from parent"), false), withParents) << withParents;
        EXPECT_EQ(outer.GetParentList().size(), withParents ? 1u : 0u) << withParents;
        outer.ClearParents();
        inner.ClearParents();
    }
}
