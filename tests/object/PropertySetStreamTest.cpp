// The ".prop" form: round trips through every stream format, the old form with names as strings, the
// flags a reader honours, damaged and hostile streams, and sets loaded through the cache in batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Callbacks.h"
#include "foundation/Color.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/PropertySet.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Key = Symbol;
using StringSet = Set<String>;
using SymbolMap = Map<Symbol, Symbol>;
using cvtest::Format;

MetaClassDescription* SetType() {
    return GetMetaClassDescription<PropertySet>();
}

Bytes WriteSet(PropertySet& set, Format f) {
    Bytes bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, f));
    EXPECT_TRUE(PerformMetaSerialize(s, &set, SetType()));
    EXPECT_TRUE(s.Close());
    return bytes;
}

bool ReadSet(Bytes& bytes, PropertySet& out) {
    MetaStream s;
    if (!cvtest::OpenRead(s, bytes))
        return false;
    return PerformMetaSerialize(s, &out, SetType()) && !s.HasError();
}

// A set with a value of most kinds a preference file holds, and a parent.
void FillSample(PropertySet& set, const Handle<PropertySet>& parent) {
    set.SetKeyValue(Key("Int"), int32_t(-17));
    set.SetKeyValue(Key("Other Int"), int32_t(4));
    set.SetKeyValue(Key("Float"), 2.5f);
    set.SetKeyValue(Key("Bool"), true);
    set.SetKeyValue(Key("Text"), String("a value that is long enough to leave the small buffer"));
    set.SetKeyValue(Key("Symbol"), Symbol("walk"));
    set.SetKeyValue(Key("Position"), Vector3(1.0f, -2.0f, 3.5f));
    set.SetKeyValue(Key("Tint"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    set.SetKeyValue(Key("Flags"), ULong32(0x80000001u));
    StringSet names;
    names.insert(String("b"));
    names.insert(String("a"));
    set.SetKeyValue(Key("Names"), names);
    SymbolMap map;
    map[Symbol("from")] = Symbol("to");
    set.SetKeyValue(Key("Map"), map);
    set.SetKeyValue(Key("Parent Handle"), parent);
    ASSERT_TRUE(set.AddParent(parent));
}

template <class T> T ValueOf(PropertySet& set, const char* key) {
    T v{};
    EXPECT_TRUE(set.GetKeyValue(Key(key), v, false)) << key;
    return v;
}

void ExpectSample(PropertySet& set, const HandleBase& parent) {
    EXPECT_EQ(set.GetNumKeys(false), 12);
    EXPECT_EQ(ValueOf<int32_t>(set, "Int"), -17);
    EXPECT_EQ(ValueOf<int32_t>(set, "Other Int"), 4);
    EXPECT_EQ(ValueOf<float>(set, "Float"), 2.5f);
    EXPECT_TRUE(ValueOf<bool>(set, "Bool"));
    EXPECT_EQ(ValueOf<String>(set, "Text"), "a value that is long enough to leave the small buffer");
    EXPECT_EQ(ValueOf<Symbol>(set, "Symbol"), Symbol("walk"));
    EXPECT_EQ(ValueOf<Vector3>(set, "Position"), Vector3(1.0f, -2.0f, 3.5f));
    EXPECT_EQ(ValueOf<Color>(set, "Tint").a, 0.4f);
    EXPECT_EQ(uint32_t(ValueOf<ULong32>(set, "Flags")), 0x80000001u);
    EXPECT_EQ(ValueOf<StringSet>(set, "Names").size(), 2u);
    EXPECT_EQ(ValueOf<SymbolMap>(set, "Map")[Symbol("from")], Symbol("to"));
    EXPECT_EQ(ValueOf<Handle<PropertySet>>(set, "Parent Handle").GetObjectName(), parent.GetObjectName());
    ASSERT_EQ(set.GetParentList().size(), 1u);
    EXPECT_EQ(set.GetParentList().front().GetObjectName(), parent.GetObjectName());
    EXPECT_EQ(set.GetPropVersion(), PropertySet::kCurrentPropVersion);
}

class PropertySetStream : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
    void TearDown() override {
        EXPECT_EQ(PropertySet::GetLoadBatchDepth(), 0);
        PropertySet::ProcessModifiedSets();
    }
};

} // namespace

// Writing then reading a set reproduces its keys, values and parents, in every stream format; an
// embedded parent (owned by another resource) is not written.
TEST_F(PropertySetStream, RoundTripsThroughEveryFormat) {
    cvtest::CacheWorld world;
    const Handle<PropertySet> parent(world.mCache.AddObject("base.prop", new PropertySet, SetType()));
    auto* embeddedSet = new PropertySet;
    embeddedSet->SetPropertyFlags(PropertySet::ePropFlag_Embedded);
    const Handle<PropertySet> embedded(world.mCache.AddObject("mesh.prop", embeddedSet, SetType()));
    for (Format f : cvtest::kAllFormats) {
        PropertySet set;
        FillSample(set, parent);
        ASSERT_TRUE(set.AddParent(embedded));
        Bytes bytes = WriteSet(set, f);
        PropertySet back;
        ASSERT_TRUE(ReadSet(bytes, back)) << cvtest::FormatName(f);
        ExpectSample(back, parent);
    }
}

namespace {
// The old form, written by hand: the members (version 0), then groups named by type name.
Bytes OldFormStream(Format f) {
    Bytes bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, f));
    PropertySet empty; // version 0, no flags, no parents
    EXPECT_EQ(DefaultMetaOperation_Serialize(&empty, SetType(), nullptr, &s), 1);
    s.BeginBlock();
    uint32_t groups = 3;
    s.Serialize(groups);
    struct Group {
        const char* type;
        const char* key;
        MetaClassDescription* desc;
        void* value;
    };
    int32_t count = 3;
    float scale = 0.5f;
    String label("text");
    const Group written[] = {
        {"int", "count", GetMetaClassDescription<int32_t>(), &count}, // key names fold case
        {"float", "Scale", GetMetaClassDescription<float>(), &scale},
        {"class String", "Label", GetMetaClassDescription<String>(), &label},
    };
    for (const Group& g : written) {
        String type(g.type), key(g.key);
        uint32_t one = 1;
        s.SerializeString(type);
        s.Serialize(one);
        s.SerializeString(key);
        RunMetaOperation(g.value, g.desc, nullptr, eMetaOp_Serialize, &s);
    }
    s.EndBlock();
    EXPECT_TRUE(s.Close());
    return bytes;
}

void ExpectOldFormKeys(PropertySet& set) {
    EXPECT_EQ(set.GetNumKeys(false), 3);
    EXPECT_EQ(ValueOf<int32_t>(set, "Count"), 3);
    EXPECT_EQ(ValueOf<float>(set, "Scale"), 0.5f);
    EXPECT_EQ(ValueOf<String>(set, "Label"), "text");
}
} // namespace

// The old form names types and keys by their text; it reads into the same keys and values as the
// current one, which names them by symbol.
TEST_F(PropertySetStream, OldAndCurrentFormsReadTheSame) {
    PropertySet current;
    current.SetKeyValue(Key("Count"), int32_t(3));
    current.SetKeyValue(Key("Scale"), 0.5f);
    current.SetKeyValue(Key("Label"), String("text"));
    Bytes currentBytes = WriteSet(current, Format::Plain);
    Bytes oldBytes = OldFormStream(Format::Enciphered);
    PropertySet fromOld, fromCurrent;
    ASSERT_TRUE(ReadSet(oldBytes, fromOld));
    ASSERT_TRUE(ReadSet(currentBytes, fromCurrent));
    EXPECT_EQ(fromOld.GetPropVersion(), 0);
    for (PropertySet* set : {&fromOld, &fromCurrent})
        ExpectOldFormKeys(*set);
}

// What a set writes, its reader reads: a set read from the old form with a version below 0 is written
// as the current form with a version that says so; a key holding a set that is never serialised (which
// would write nothing where its reader expects a set) is left out.
TEST_F(PropertySetStream, WhatIsWrittenIsWhatTheReaderExpects) {
    Bytes old = OldFormStream(Format::Plain);
    // A plain stream: magic, class count, 12 bytes per class, then the version.
    uint32_t classes = 0;
    std::memcpy(&classes, &old[4], 4);
    const size_t at = 8 + 12 * size_t(classes);
    ASSERT_LE(at + 4, old.size());
    const int32_t below = -1;
    std::memcpy(&old[at], &below, 4);
    PropertySet fromOld;
    ASSERT_TRUE(ReadSet(old, fromOld));
    EXPECT_EQ(fromOld.GetPropVersion(), -1);

    fromOld.SetKeyValue(Key("Never"), PropertySet());
    PropertySet* const never = fromOld.GetKeyValuePtr<PropertySet>(Key("Never"));
    ASSERT_NE(never, nullptr);
    never->SetPropertyFlags(PropertySet::ePropFlag_NeverSerialized);
    Bytes again = WriteSet(fromOld, Format::Enciphered);
    PropertySet back;
    ASSERT_TRUE(ReadSet(again, back));
    EXPECT_EQ(back.GetPropVersion(), PropertySet::kCurrentPropVersion);
    ExpectOldFormKeys(back);
}

// Flags: a set never serialised refuses (2); bits of the set in memory (waiting, kept) survive a read;
// a set flagged to carry an extra set is written so that its reader finds what the flag promises.
TEST_F(PropertySetStream, FlagsAReaderHonours) {
    PropertySet never;
    never.SetPropertyFlags(PropertySet::ePropFlag_NeverSerialized);
    Bytes bytes;
    {
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, bytes, Format::Plain));
        EXPECT_EQ(RunMetaOperation(&never, SetType(), nullptr, eMetaOp_Serialize, &s), 2);
    }

    PropertySet flagged;
    flagged.SetPropertyFlags(PropertySet::ePropFlag_ExtraSetFollows | PropertySet::ePropFlag_KeptFromMemory);
    flagged.SetKeyValue(Key("k"), int32_t(1));
    bytes = WriteSet(flagged, Format::Enciphered);
    EXPECT_TRUE(flagged.GetPropertyFlags() & PropertySet::ePropFlag_ExtraSetFollows); // kept in memory
    PropertySet back;
    ASSERT_TRUE(ReadSet(bytes, back));
    EXPECT_FALSE(back.GetPropertyFlags() & PropertySet::ePropFlag_ExtraSetFollows);
    EXPECT_FALSE(back.GetPropertyFlags() & PropertySet::ePropFlag_KeptFromMemory);
    PropertySet keeps;
    keeps.SetPropertyFlags(PropertySet::ePropFlag_KeptFromMemory);
    ASSERT_TRUE(ReadSet(bytes, keeps));
    EXPECT_TRUE(keeps.GetPropertyFlags() & PropertySet::ePropFlag_KeptFromMemory);
    EXPECT_EQ(ValueOf<int32_t>(keeps, "k"), 1);
}

// A set read again in place (its keys already there) reports the values read: its callbacks, and those
// of the children that inherit the keys, see them at the next drain.
TEST_F(PropertySetStream, ReadingIntoALiveSetRunsItsCallbacks) {
    PropertySet stored;
    stored.SetKeyValue(Key("Volume"), int32_t(5));
    Bytes bytes = WriteSet(stored, Format::Enciphered);

    PropertySet live, child;
    live.SetKeyValue(Key("Volume"), int32_t(1));
    ASSERT_TRUE(child.AddParent(live.GetHandle()));
    std::vector<int32_t> seen;
    struct Listener {
        std::vector<int32_t>* mpSeen;
        void OnValue(int32_t value) { mpSeen->push_back(value); }
    } listener{&seen};
    live.AddKeyCallback(Key("Volume"), NewCallback(&listener, &Listener::OnValue));
    child.AddKeyCallback(Key("Volume"), NewCallback(&listener, &Listener::OnValue));
    PropertySet::ProcessModifiedSets();
    ASSERT_TRUE(ReadSet(bytes, live));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(seen, (std::vector<int32_t>{5, 5}));
    live.ClearKeyCallbacks();
    child.ClearKeyCallbacks();
}

namespace {
// A stream of one set whose flag word says an extra set follows, with that set or without it.
Bytes FlaggedStream(bool withExtraSet) {
    Bytes bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, Format::Plain));
    PropertySet outer;
    outer.SetPropertyFlags(PropertySet::ePropFlag_ExtraSetFollows);
    // The members by the default walk keep the flag; the keys follow as the set writes them.
    EXPECT_EQ(DefaultMetaOperation_Serialize(&outer, GetMetaClassDescription<PropertySet>(), nullptr, &s), 1);
    s.BeginBlock();
    uint32_t groups = 0;
    s.Serialize(groups);
    if (withExtraSet) {
        PropertySet extra;
        extra.SetKeyValue(Key("authoring"), int32_t(1));
        EXPECT_TRUE(PerformMetaSerialize(s, &extra, GetMetaClassDescription<PropertySet>()));
    }
    s.EndBlock();
    int32_t after = 99;
    s.Serialize(after);
    EXPECT_TRUE(s.Close());
    return bytes;
}
} // namespace

// A stream that promises an extra set reads past it; one that promises it without carrying it fails.
TEST_F(PropertySetStream, ExtraSetIsReadPastOrFailsCleanly) {
    for (bool withExtra : {true, false}) {
        Bytes bytes = FlaggedStream(withExtra);
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        PropertySet back;
        const bool ok = PerformMetaSerialize(s, &back, SetType());
        EXPECT_EQ(ok, withExtra);
        EXPECT_EQ(back.GetNumKeys(false), 0);
        if (withExtra) {
            int32_t after = 0;
            s.Serialize(after);
            EXPECT_EQ(after, 99);
        }
    }
}

// Damaged copies of a valid stream: every truncation fails, corruption never crashes, leaks or keeps a
// half-read key; a type nobody knows ends the read.
TEST_F(PropertySetStream, DamagedStreamsFailCleanly) {
    cvtest::CacheWorld world;
    const Handle<PropertySet> parent(world.mCache.AddObject("base.prop", new PropertySet, SetType()));
    for (Format f : cvtest::kAllFormats) {
        PropertySet set;
        FillSample(set, parent);
        const Bytes good = WriteSet(set, f);
        for (size_t len = 0; len < good.size(); len += (len < 400 ? 1 : 37)) {
            Bytes cut(good.begin(), good.begin() + len);
            PropertySet out;
            EXPECT_FALSE(ReadSet(cut, out)) << cvtest::FormatName(f) << " cut at " << len;
        }
        uint32_t seed = 777;
        for (int trial = 0; trial < 300; ++trial) {
            Bytes bad = good;
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] ^= uint8_t(1u << (seed % 8)) | 0x80;
            PropertySet out;
            ReadSet(bad, out); // may succeed with other values: nothing checks the body's bytes
        }
    }

    // A group whose type symbol names no description.
    PropertySet one;
    one.SetKeyValue(Key("k"), int32_t(1));
    Bytes bytes = WriteSet(one, Format::Plain);
    const uint64_t intSymbol = GetMetaClassDescription<int32_t>()->GetTypeSymbol().GetCRC();
    size_t at = 0;
    while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], &intSymbol, 8) != 0)
        ++at;
    ASSERT_LT(at + 8, bytes.size());
    bytes[at] ^= 0x5A;
    PropertySet out;
    EXPECT_FALSE(ReadSet(bytes, out));
    EXPECT_EQ(out.GetNumKeys(false), 0);
}

// Counts that promise more than the stream holds fail before anything is made for them.
TEST_F(PropertySetStream, CountsPastTheDataFail) {
    for (uint32_t groups : {1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes bytes;
        {
            MetaStream s;
            ASSERT_TRUE(cvtest::OpenWrite(s, bytes, Format::Plain));
            PropertySet empty;
            ASSERT_EQ(DefaultMetaOperation_Serialize(&empty, SetType(), nullptr, &s), 1);
            s.BeginBlock();
            s.Serialize(groups);
            s.EndBlock();
            ASSERT_TRUE(s.Close());
        }
        PropertySet out;
        EXPECT_FALSE(ReadSet(bytes, out)) << groups;
    }
}

namespace {
// Writes name as a set holding one int key named after the file, with the named parents (which must
// be loadable now); the cache keeps nothing of it afterwards.
void WriteSetFile(cvtest::CacheWorld& world, const char* name, std::initializer_list<const char*> parents) {
    {
        PropertySet set;
        set.SetKeyValue(Key(name), int32_t(1));
        for (const char* parent : parents)
            ASSERT_TRUE(set.AddParent(Handle<PropertySet>(String(parent))));
        ASSERT_EQ(set.GetParentList().size(), parents.size());
        ASSERT_TRUE(cvtest::CacheWorld::WriteObject(name, &set, SetType()));
    }
    world.mCache.FlushUnused();
    ASSERT_EQ(world.mCache.GetObjectCount(), 0);
}
} // namespace

// Sets loaded through the cache: a child read in a batch joins its parent (loaded meanwhile) when the
// batch ends, and the parent's record stays locked while it has children.
TEST_F(PropertySetStream, LoadedSetsJoinTheirParents) {
    cvtest::CacheWorld world;
    WriteSetFile(world, "base.prop", {});
    WriteSetFile(world, "child.prop", {"base.prop"});
    {
        Handle<PropertySet> child(String("child.prop"));
        PropertySet* const set = child.GetObject();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(PropertySet::GetLoadBatchDepth(), 0);
        Handle<PropertySet> base(String("base.prop"));
        ASSERT_TRUE(base.IsLoaded());
        ASSERT_NE(base.GetObject(), nullptr);
        EXPECT_EQ(base.GetObject()->GetNumChildren(), 1);
        EXPECT_EQ(base.GetHandleObjectInfo()->mLockCount, 1);
        EXPECT_EQ(child.GetHandleObjectInfo()->mLockCount, 0);
        EXPECT_TRUE(set->ExistKey(Key("base.prop"), true));
        // A set changed in memory would lose the change if the cache unloaded it: its record stays.
        EXPECT_FALSE(child.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
        set->SetKeyValue(Key("changed"), int32_t(1));
        EXPECT_TRUE(child.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
        child.GetHandleObjectInfo()->SetNonPurgeable(false);
        // The parent cannot be unloaded under its child; once the child went, it can.
        EXPECT_FALSE(base.GetHandleObjectInfo()->Unload());
        EXPECT_TRUE(child.GetHandleObjectInfo()->Unload());
        EXPECT_EQ(base.GetHandleObjectInfo()->mLockCount, 0);
        EXPECT_TRUE(base.GetHandleObjectInfo()->Unload());
    }
    world.mCache.FlushUnused();
    EXPECT_EQ(world.mCache.GetObjectCount(), 0);
}

// A parent read again while it has children (its record is locked for them): the set it replaces stays
// alive until the lock goes, and its children move to the new set, so they inherit the file's new keys.
TEST_F(PropertySetStream, ParentReadAgainKeepsItsChildren) {
    cvtest::CacheWorld world;
    WriteSetFile(world, "base.prop", {});
    WriteSetFile(world, "child.prop", {"base.prop"});
    {
        Handle<PropertySet> child(String("child.prop"));
        PropertySet* const set = child.GetObject();
        ASSERT_NE(set, nullptr);
        Handle<PropertySet> base(String("base.prop"));
        PropertySet* const first = base.GetObject();
        ASSERT_NE(first, nullptr);
        PropertySet fresh;
        fresh.SetKeyValue(Key("fresh"), int32_t(2));
        ASSERT_TRUE(cvtest::CacheWorld::WriteObject("base.prop", &fresh, SetType()));

        ASSERT_TRUE(base.Reload());
        PropertySet* const second = base.GetObject();
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first);
        HandleObjectInfo* const record = base.GetHandleObjectInfo();
        EXPECT_EQ(second->GetNumChildren(), 1);
        EXPECT_EQ(record->mLockCount, 1);      // the new set's lock for its child; the old one let go
        EXPECT_EQ(first->GetNumChildren(), 0); // alive until then
        int32_t value = 0;
        EXPECT_TRUE(set->GetKeyValue(Key("fresh"), value, true));
        EXPECT_EQ(value, 2);
        EXPECT_FALSE(set->ExistKey(Key("base.prop"), true));

        // The child going unlocks the record, and the old set goes with the lock.
        EXPECT_TRUE(child.GetHandleObjectInfo()->Unload());
        EXPECT_EQ(record->mLockCount, 0);
        EXPECT_EQ(second->GetNumChildren(), 0);
    }
    world.mCache.FlushUnused();
    EXPECT_EQ(world.mCache.GetObjectCount(), 0);
}

// A parent whose read-again fails (its file gone) keeps its old set retired, with the child still listed
// there, and the record then holds no set: the child that goes must leave the retired set too, which
// lets go of the record's lock and is freed. A child left listed would be walked after it was freed.
TEST_F(PropertySetStream, ChildLeavesAParentWhoseReadAgainFailed) {
    cvtest::CacheWorld world;
    WriteSetFile(world, "base.prop", {});
    WriteSetFile(world, "child.prop", {"base.prop"});
    {
        Handle<PropertySet> child(String("child.prop"));
        ASSERT_NE(child.GetObject(), nullptr);
        Handle<PropertySet> base(String("base.prop"));
        ASSERT_NE(base.GetObject(), nullptr);
        HandleObjectInfo* const record = base.GetHandleObjectInfo();
        ASSERT_EQ(record->mLockCount, 1);

        EXPECT_FALSE(base.Reload(String("missing.prop")));
        EXPECT_EQ(record->mpObject, nullptr);
        EXPECT_EQ(record->GetRetiredCount(), 1);
        EXPECT_EQ(record->mLockCount, 1);

        EXPECT_TRUE(child.GetHandleObjectInfo()->Unload());
        EXPECT_EQ(record->mLockCount, 0);
        EXPECT_EQ(record->GetRetiredCount(), 0);
    }
    world.mCache.FlushUnused();
    EXPECT_EQ(world.mCache.GetObjectCount(), 0);
}

// Files whose parent lists name each other load, and no walk over their parents or children runs for
// ever: lookups, key counts and change reports all end.
TEST_F(PropertySetStream, ParentCyclesInFilesAreSurvived) {
    cvtest::CacheWorld world;
    WriteSetFile(world, "b.prop", {});
    WriteSetFile(world, "a.prop", {"b.prop"});
    WriteSetFile(world, "b.prop", {"a.prop"});
    Handle<PropertySet> a(String("a.prop"));
    Handle<PropertySet> b(String("b.prop"));
    ASSERT_NE(a.GetObject(), nullptr);
    ASSERT_NE(b.GetObject(), nullptr);
    EXPECT_EQ(a.GetObject()->GetNumKeys(true), 2);
    EXPECT_EQ(b.GetObject()->GetNumKeys(true), 2);
    EXPECT_FALSE(a.GetObject()->ExistKey(Key("missing"), true));
    int calls = 0;
    struct Counter {
        int* mpCalls;
        void OnValue(int32_t) { ++*mpCalls; }
    } counter{&calls};
    a.GetObject()->AddKeyCallback(Key("b.prop"), NewCallback(&counter, &Counter::OnValue));
    b.GetObject()->AddKeyCallback(Key("b.prop"), NewCallback(&counter, &Counter::OnValue));
    b.GetObject()->SetKeyValue(Key("b.prop"), int32_t(5));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(calls, 2);
    a.GetObject()->ClearKeyCallbacks();
    b.GetObject()->ClearKeyCallbacks();
}

// A stored parent that would close a cycle (the set itself, or a set that descends from it) is dropped
// when the set joins its parents, as adding it would be refused: the sets then no longer hold each other
// loaded, and they are freed once nothing else holds them. Files without cycles keep every parent.
TEST_F(PropertySetStream, ParentCyclesInFilesAreBrokenAndFreed) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<const char*>>> files; // written in this order
        size_t links; // parent links kept in a batch, counted over every set
    };
    const Case cases[] = {
        {"two", {{"b.prop", {}}, {"a.prop", {"b.prop"}}, {"b.prop", {"a.prop"}}}, 1},
        {"three",
         {{"c.prop", {}}, {"b.prop", {"c.prop"}}, {"a.prop", {"b.prop"}}, {"c.prop", {"a.prop"}}},
         2},
        {"itself", {{"a.prop", {}}, {"a.prop", {"a.prop"}}}, 0},
        {"no cycle",
         {{"c.prop", {}}, {"b.prop", {"c.prop"}}, {"d.prop", {"c.prop"}}, {"a.prop", {"b.prop", "d.prop"}}},
         4},
    };
    for (const Case& c : cases) {
        for (const bool batch : {false, true}) {
            const std::string what = std::string(c.what) + (batch ? " in a batch" : "");
            cvtest::CacheWorld world;
            std::vector<String> names;
            for (const auto& [name, parents] : c.files) {
                {
                    PropertySet set;
                    set.SetKeyValue(Key(name), int32_t(1));
                    for (const char* parent : parents)
                        ASSERT_TRUE(set.AddParent(Handle<PropertySet>(String(parent)))) << what;
                    ASSERT_EQ(set.GetParentList().size(), parents.size()) << what;
                    ASSERT_TRUE(cvtest::CacheWorld::WriteObject(name, &set, SetType())) << what;
                }
                world.mCache.FlushUnused();
                ASSERT_EQ(world.mCache.GetObjectCount(), 0) << what;
                if (std::find(names.begin(), names.end(), String(name)) == names.end())
                    names.push_back(String(name));
            }
            {
                // One at a time, or in one load batch (as a scene's load runs them), where every set joins
                // its parents once all are loaded. One at a time, a parent loaded for a set still loading
                // cannot see that set, so a cycle stays in the lists but locks nothing.
                if (batch)
                    PropertySet::BeginLoadBatch();
                std::vector<Handle<PropertySet>> held;
                for (const String& name : names) {
                    held.emplace_back(name);
                    ASSERT_NE(held.back().GetObject(), nullptr) << what << " " << name.c_str();
                }
                if (batch)
                    PropertySet::EndLoadBatch();
                size_t links = 0;
                for (const Handle<PropertySet>& h : held)
                    links += h.GetObject()->GetParentList().size();
                EXPECT_TRUE(!batch || links == c.links) << what << ": " << links;
            }
            world.mCache.FlushUnused();
            EXPECT_EQ(world.mCache.GetObjectCount(), 0) << what;
            // Out of the cache is not yet freed: sets holding each other would keep their records alive.
            int records = 0;
            for (const HandleObjectInfo* r = HandleObjectInfo::GetList().GetHead(); r;
                 r = LinkedList<HandleObjectInfo>::GetNext(r))
                records += std::find(names.begin(), names.end(), r->mObjectName) != names.end() ? 1 : 0;
            EXPECT_EQ(records, 0) << what;
        }
    }
}

// A scratch read (a file checked before anything acts on it) leaves the cache as it was: a handle value
// or a parent naming a set nobody has made gets no record, where an ordinary read makes one. The scratch
// set still learns that it names a parent.
TEST_F(PropertySetStream, ScratchReadMakesNoCacheRecords) {
    cvtest::CacheWorld world;
    Bytes bytes;
    {
        const Handle<PropertySet> parent(
            world.mCache.AddObject("scratch_parent.prop", new PropertySet, SetType()));
        PropertySet set;
        set.SetKeyValue(Key("Other"), Handle<PropertySet>(parent));
        ASSERT_TRUE(set.AddParent(parent));
        bytes = WriteSet(set, Format::Plain);
    }
    world.mCache.RemoveObject(world.mCache.FindObject(String("scratch_parent.prop")));
    ASSERT_FALSE(world.mCache.ExistObject(String("scratch_parent.prop")));
    for (const bool scratch : {true, false}) {
        MetaStream s;
        s.SetScratchRead(scratch);
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        PropertySet back;
        PropertySet::BeginLoadBatch();
        EXPECT_TRUE(PerformMetaSerialize(s, &back, SetType()));
        PropertySet::RemoveFromPendingList(&back);
        PropertySet::EndLoadBatch();
        EXPECT_EQ(back.GetParentList().size(), 1u) << scratch;
        EXPECT_EQ(world.mCache.ExistObject(String("scratch_parent.prop")), !scratch) << scratch;
    }
}

// A parent removed from the cache while a child inherits from it stays readable through the child, and
// is freed once the child lets go of it.
TEST_F(PropertySetStream, ParentRemovedFromTheCacheIsFreedWithItsLastChild) {
    cvtest::CacheWorld world;
    {
        PropertySet base;
        cvtest::TestResource held;
        held.mValue = 6;
        ASSERT_NE(base.StoreValue(Key("held"), &held, GetMetaClassDescription<cvtest::TestResource>()),
                  nullptr);
        ASSERT_TRUE(cvtest::CacheWorld::WriteObject("base.prop", &base, SetType()));
    }
    WriteSetFile(world, "child.prop", {"base.prop"});
    const int live = cvtest::TestResource::sLive;
    {
        Handle<PropertySet> child(String("child.prop"));
        ASSERT_NE(child.GetObject(), nullptr);
        Handle<PropertySet> base(String("base.prop"));
        ASSERT_NE(base.GetObject(), nullptr);
        EXPECT_EQ(cvtest::TestResource::sLive, live + 1);
        EXPECT_TRUE(world.mCache.RemoveObject(base.GetHandleObjectInfo()));
        auto* const value = child.GetObject()->GetKeyValuePtr<cvtest::TestResource>(Key("held"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->mValue, 6);
        EXPECT_TRUE(child.GetHandleObjectInfo()->Unload());
    }
    world.mCache.FlushUnused();
    world.mCache.FreeDeadRecords();
    EXPECT_EQ(cvtest::TestResource::sLive, live);
}
