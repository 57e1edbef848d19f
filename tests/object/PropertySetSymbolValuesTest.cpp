// Reading symbol-set and symbol-map keys: own keys and parents, other types, and what the destination keeps.
#include <gtest/gtest.h>

#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

using SymbolSet = Set<Symbol>;
using SymbolMap = Map<Symbol, Symbol>;

// The fixture links mChild to mParent and fills both with keys. The two table tests then read the
// same kCases rows from mChild, once as sets and once as maps, and the last test reads stored
// values into themselves.
class PropertySetSymbolValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        // A failed assertion here ends SetUp and gtest skips the test body, so no row runs against
        // an unlinked pair.
        ASSERT_TRUE(mChild.AddParent(mParent.GetHandle()));
        mChild.SetKeyValue(Symbol("own set"), SymbolSet{Symbol("a"), Symbol("b")});
        mParent.SetKeyValue(Symbol("parent set"), SymbolSet{Symbol("p")});
        mChild.SetKeyValue(Symbol("own map"), SymbolMap{{Symbol("group"), Symbol("lit")}});
        mParent.SetKeyValue(Symbol("parent map"), SymbolMap{{Symbol("k"), Symbol("v")}});
        // Holds the same text as an own symbol, but in a set of String: the element type must
        // match too.
        mChild.SetKeyValue(Symbol("strings"), Set<String>{String("a")});
        mChild.SetKeyValue(Symbol("number"), 3.0f);
        // The key exists but has no type or value, so finding it is not enough for a read to
        // succeed.
        mChild.AddKey(Symbol("no value"), nullptr);
        // An own key of another type hides the parent's symbol set and map of the same name.
        mParent.SetKeyValue(Symbol("hidden"), SymbolSet{Symbol("p")});
        mChild.SetKeyValue(Symbol("hidden"), String("x"));
    }
    // Members are destroyed in reverse order, so mChild goes before the parent it is linked to.
    PropertySet mParent, mChild;
};

struct ReadCase {
    const char* key;
    bool withParents;
    bool found;
};

const ReadCase kCases[] = {
    {"own", false, true},    {"own", true, true},       {"parent", false, false},
    {"parent", true, true},  {"missing", true, false},  {"strings", true, false},
    {"number", true, false}, {"no value", true, false}, {"hidden", true, false},
};

// Only "own" and "parent" have a key for each kind: "own" with "map" gives "own map", while
// "number" stays "number" in both tests.
std::string KeyName(const char* key, const char* kind) {
    const std::string k(key);
    return k == "own" || k == "parent" ? k + " " + kind : k;
}

} // namespace

// A found key replaces everything the destination held; a failed read leaves the destination alone.
TEST_F(PropertySetSymbolValuesTest, SetReads) {
    const SymbolSet expectOwn{Symbol("a"), Symbol("b")};
    const SymbolSet expectParent{Symbol("p")};
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + (c.withParents ? " with parents" : " own only"));
        // No stored set holds "stale", so merging instead of replacing would show up as {stale, a,
        // b}.
        SymbolSet out{Symbol("stale")};
        EXPECT_EQ(mChild.GetSymbolSetValue(Symbol(KeyName(c.key, "set").c_str()), out, c.withParents),
                  c.found);
        // The rows found are "own" and "parent" only; a found row with another key would need its
        // own expected value.
        if (!c.found)
            EXPECT_EQ(out, SymbolSet{Symbol("stale")});
        else
            EXPECT_EQ(out, std::string(c.key) == "own" ? expectOwn : expectParent);
    }
}

TEST_F(PropertySetSymbolValuesTest, MapReads) {
    const SymbolMap expectOwn{{Symbol("group"), Symbol("lit")}};
    const SymbolMap expectParent{{Symbol("k"), Symbol("v")}};
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + (c.withParents ? " with parents" : " own only"));
        SymbolMap out{{Symbol("stale"), Symbol("old")}};
        EXPECT_EQ(mChild.GetSymbolMapValue(Symbol(KeyName(c.key, "map").c_str()), out, c.withParents),
                  c.found);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        if (!c.found)
            EXPECT_EQ(out, (SymbolMap{{Symbol("stale"), Symbol("old")}}));
        else
            EXPECT_EQ(out, std::string(c.key) == "own" ? expectOwn : expectParent);
    }
}

// Reading a key's value into the value itself keeps it whole.
TEST_F(PropertySetSymbolValuesTest, ReadingAValueIntoItselfKeepsIt) {
    // The pointer leads to the key's own storage, so source and destination are one object;
    // clearing the destination before copying would lose both elements.
    SymbolSet* const set = mChild.GetKeyValuePtr<SymbolSet>(Symbol("own set"));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(mChild.GetSymbolSetValue(Symbol("own set"), *set, false));
    EXPECT_EQ(*set, (SymbolSet{Symbol("a"), Symbol("b")}));
    // Here the shared map belongs to the parent and is reached from mChild through the parent
    // search.
    SymbolMap* const map = mParent.GetKeyValuePtr<SymbolMap>(Symbol("parent map"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(mChild.GetSymbolMapValue(Symbol("parent map"), *map, true));
    EXPECT_EQ(*map, (SymbolMap{{Symbol("k"), Symbol("v")}}));
}
