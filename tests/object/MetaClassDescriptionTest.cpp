// Type registry: names and symbols, lookups by symbol and extension, operation lists, members.
#include "foundation/String.h"
#include "object/MetaClassTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Test types: a base with an int, a second base, and a class deriving from both.
struct TBase {
    int32_t mA = 1;
};
struct TOther {
    float mF = 2.0f;
};
// Two bases of one 4-byte field each put TOther after TBase inside the object, so a base lookup
// that forgot to add the member's offset would return the wrong address for TOther.
struct TDerived : TBase, TOther {
    int32_t mB = 3;
};

// Stand-ins for int and float, so that operations the tests add stay out of the shared descriptions.
enum class RegistryInt : int32_t {};
// The underlying type has float's size but not its representation, so callbacks reached through
// this description must not read the object as a number; the tests here pair it with a callback
// that ignores its object.
enum class RegistryFloat : uint32_t {};
// Types named as the lookups expect: a resource type with an extension, the sound type the sound
// extensions resolve to, and the phoneme map under its current name.
struct PropLike {};
struct SoundDataStandIn {};
struct PhonemeMapStandIn {};
} // namespace

template <> struct MetaTypeTable<RegistryInt> { static constexpr const char* kName = "registrytest::int"; };
template <> struct MetaTypeTable<RegistryFloat> {
    static constexpr const char* kName = "registrytest::float";
};
// The name keeps its "struct " prefix on purpose: lookups below ask for "registrytest::TBase",
// which matches only if filling the description normalises the name first.
template <> struct MetaTypeTable<TBase> {
    static constexpr const char* kName = "struct registrytest::TBase";
    // The member is described as RegistryInt although its C++ type is int32_t. An operation added
    // to IntDesc() therefore reaches mA without changing what plain int32_t members do elsewhere.
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&TBase::mA, RegistryInt>("mA")};
};
template <> struct MetaTypeTable<TOther> {
    static constexpr const char* kName = "struct registrytest::TOther";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&TOther::mF, RegistryFloat>("mF")};
};
template <> struct MetaTypeTable<TDerived> {
    static constexpr const char* kName = "struct registrytest::TDerived";
    // Bases are entries in the same list as the data members, told apart by how they are made.
    // FindBaseSubobject must follow the first two entries and pass over mB.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<TDerived, TBase>("Baseclass_registrytest::TBase"),
        MetaBaseClass<TDerived, TOther>("Baseclass_registrytest::TOther"),
        MetaMember<&TDerived::mB, RegistryInt>("mB"),
    };
};

template <> struct MetaTypeTable<PropLike> {
    static constexpr const char* kName = "registrytest::PropLike";
    static constexpr const char* kExtension = "tstprop";
};
// The plain name "SoundData" is what the sound extensions resolve to. FindByExtension builds this
// description only when no type of that name is registered yet.
template <> struct MetaTypeTable<SoundDataStandIn> { static constexpr const char* kName = "SoundData"; };
// Written in the long platform spelling, this normalises to
// Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>, the name that PhonemeMapAlias expects to
// get back.
template <> struct MetaTypeTable<PhonemeMapStandIn> {
    static constexpr const char* kName =
        "class Map<class Symbol,struct PhonemeTable::PhonemeEntry,struct std::less<class Symbol> >";
};

namespace {
// The getter fills and registers the description on first use and returns the same one afterwards,
// so a test that looks a type up by name or symbol has to call its accessor first.
MetaClassDescription* IntDesc() {
    return GetMetaClassDescription<RegistryInt>();
}
MetaClassDescription* BaseDesc() {
    return GetMetaClassDescription<TBase>();
}
MetaClassDescription* OtherDesc() {
    return GetMetaClassDescription<TOther>();
}
// Asked again after ShutdownAll, this refills the same record, which the last test relies on when
// it compares the pointer from before with the one found after.
MetaClassDescription* DerivedDesc() {
    return GetMetaClassDescription<TDerived>();
}

// Lists ids from head to tail, so the result shows the order of the links as well as which
// operations are present. The walk has no bound: a list linked into a cycle would not end.
std::vector<int32_t> OperationIds(const MetaClassDescription& d) {
    std::vector<int32_t> ids;
    for (const MetaOperation* o = d.mpFirstOperation; o; o = o->mpNext)
        ids.push_back(o->id);
    return ids;
}

// Answer1 and Answer0 differ in address and result, so a test can tell which of two records with
// the same id was kept, or whether a table default ran instead.
int Answer1(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 1;
}
int Answer0(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return 0;
}

// Adds the int it reaches to the running sum in the user data.
int SumInt(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    *static_cast<int64_t*>(userData) += *static_cast<int32_t*>(obj);
    // Nonzero counts as success, which lets PerformOperationOnMembers report true once the sum has
    // been updated.
    return 1;
}
} // namespace

// Stored data names types only by the symbols of these spellings: any drift breaks every load.
TEST(MetaTypeName, Normalisation) {
    struct Case {
        const char* platform;
        const char* normalised;
    };
    // The rows cover dropping class, struct and std:: at any nesting depth and removing spaces,
    // including the one in "> >". Words that are part of the type stay and are joined, as in
    // "unsigned int" to "unsignedint". A name already normalised must come back unchanged, and
    // null gives an empty string.
    const Case cases[] = {
        {"class Map<class Symbol,struct PhonemeTable::PhonemeEntry,struct std::less<class Symbol> >",
         "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"},
        {"struct std::less<class Symbol>", "less<Symbol>"},
        {"unsigned __int64", "unsigned__int64"},
        {"unsigned int", "unsignedint"},
        {"class Handle<class Animation>", "Handle<Animation>"},
        {"Map<unsignedlong,SerializedVersionInfo,less<unsignedlong>>",
         "Map<unsignedlong,SerializedVersionInfo,less<unsignedlong>>"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetaClassDescription::NormalizeTypeName(c.platform).View(), c.normalised)
            << (c.platform ? c.platform : "(null)");
}

TEST(MetaTypeName, LegacyTranslation) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Several pairs may apply to one name: the Map row has both its index buffer and its pixel
    // shader renamed. The sample row gains a second template argument instead of a new name, and a
    // name with no legacy part passes through untouched.
    const Case cases[] = {
        {"Handle<D3DTexture>", "Handle<C3Texture>"},
        {"D3DTexture,D3DTexture", "C3Texture,D3DTexture"}, // only the first occurrence per pair
        {"DCArray<C3VertexBufferSample<C3NormalSampleData>>",
         "DCArray<C3VertexBufferSample<C3NormalSampleData,C3HeapAllocator>>"},
        {"Map<D3DIndexBuffer,D3DPixelShader>", "Map<C3IndexBuffer,C3PixelShader>"},
        {"Symbol", "Symbol"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetaClassDescription::TranslateLegacyTypeName(String(c.in)).View(), c.out) << c.in;
}

TEST(MetaClassDescription, InitializeLinksOnceAndSymbolIsOfNormalisedName) {
    // Static because Initialize links the record into the shared registry, where it stays after
    // this test returns; a local would leave the list pointing at a dead stack frame.
    static MetaClassDescription d;
    d.Initialize("class registrytest::Once< class registrytest::X >");
    d.Initialize("class registrytest::Once< class registrytest::X >"); // must not link a cycle
    EXPECT_EQ(d.GetTypeName(), "registrytest::Once<registrytest::X>");
    // The upper-case spelling gives the same symbol, so symbols ignore case while GetTypeName
    // keeps the case it was given.
    EXPECT_EQ(d.GetTypeSymbol(), Symbol("REGISTRYTEST::ONCE<REGISTRYTEST::X>"));
    EXPECT_TRUE(d.MatchesSymbol(Symbol("registrytest::once<registrytest::x>").GetCRC()));
    EXPECT_TRUE(d.mFlags & eMetaFlag_Initialized);
    int seen = 0;
    size_t walked = 0;
    // The step limit turns a cycle into a failed expectation instead of an endless loop: going
    // round again would meet d more than once, and seen would exceed 1.
    for (const MetaClassDescription* r = MetaClassDescription::GetRegistryHead(); r && walked < 100000;
         r = r->mpNext, ++walked)
        seen += (r == &d);
    EXPECT_EQ(seen, 1);
}

// A hit moves the description to the head; a miss finds nothing and changes nothing.
TEST(MetaClassDescription, FindBySymbolMovesToFront) {
    // Both descriptions are fetched before the first lookup, because building one links it into
    // the registry and would disturb the head that the checks below compare.
    MetaClassDescription* base = BaseDesc();
    MetaClassDescription* other = OtherDesc();
    ASSERT_EQ(MetaClassDescription::FindBySymbolRef(Symbol("registrytest::TBase")), base);
    EXPECT_EQ(MetaClassDescription::GetRegistryHead(), base);
    ASSERT_EQ(MetaClassDescription::FindBySymbol(Symbol("REGISTRYTEST::TOTHER").GetCRC()), other);
    EXPECT_EQ(MetaClassDescription::GetRegistryHead(), other);
    // Base was moved to the head first and other after it, so the two must now be neighbours. This
    // shows that the second move kept the rest of the list linked behind the new head.
    EXPECT_EQ(other->mpNext, base);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("registrytest::Missing").GetCRC()), nullptr);
    EXPECT_EQ(MetaClassDescription::GetRegistryHead(), other);
}

TEST(MetaClassDescription, FindByName) {
    MetaClassDescription* derived = DerivedDesc();
    struct Case {
        const char* name;
        MetaClassDescription* want;
    };
    // The name is normalised and compared without case, so the prefixed and the upper-case
    // spellings find the same description. A longer name that merely starts with a registered one
    // is a miss, as are empty and null.
    const Case cases[] = {
        {"registrytest::TDerived", derived},
        {"struct registrytest::TDerived", derived},
        {"REGISTRYTEST::TDERIVED", derived},
        {"registrytest::TDerived2", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetaClassDescription::FindByName(c.name), c.want) << (c.name ? c.name : "(null)");
}

TEST(MetaClassDescription, PhonemeMapAlias) {
    // This symbol differs from that of the map's current name, yet looking it up must lead to the
    // map's description.
    const uint64_t alias = Symbol::FromHalves(0x58A0278Bu, 0x864794AAu).GetCRC();
    // Whether the map is already registered depends on what ran earlier in the process. Only when
    // it is absent can the test check that the alias alone yields null; it then registers the type
    // itself so that the second half can run either way.
    if (!MetaClassDescription::FindBySymbolRef(
            Symbol("Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>"))) {
        EXPECT_EQ(MetaClassDescription::FindBySymbol(alias), nullptr);
        GetMetaClassDescription<PhonemeMapStandIn>();
    }
    MetaClassDescription* found = MetaClassDescription::FindBySymbol(alias);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetTypeName(), "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>");
}

// Extensions match without case; the sound fallback matches lower case only.
TEST(MetaClassDescription, FindByExtension) {
    MetaClassDescription* const prop = GetMetaClassDescription<PropLike>();
    // An existing SoundData is preferred, since registering a second description under the same
    // name would leave it unclear which of the two the fallback should return.
    MetaClassDescription* soundData = MetaClassDescription::FindBySymbolRef(Symbol("SoundData"));
    if (!soundData)
        soundData = GetMetaClassDescription<SoundDataStandIn>();
    struct Case {
        const char* ext;
        MetaClassDescription* want;
    };
    // "tstpro" guards against prefix matching. "WAV" and "Ogg" miss because no registered type
    // carries them as its extension and the sound fallback compares exact lower case. The empty
    // string must not match types that have no extension.
    const Case cases[] = {
        {"tstprop", prop},  {"TSTPROP", prop},  {"TstProp", prop}, {"tstpro", nullptr}, {"wav", soundData},
        {"ogg", soundData}, {"mod", soundData}, {"WAV", nullptr},  {"Ogg", nullptr},    {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetaClassDescription::FindByExtension(c.ext), c.want) << c.ext;
    EXPECT_EQ(MetaClassDescription::FindByExtension(String("TSTPROP")), prop);
    const char* none = nullptr;
    EXPECT_EQ(MetaClassDescription::FindByExtension(none), nullptr);
    // The length of 9 takes in the seven letters, the embedded zero and the x. A comparison that
    // stopped at the zero would wrongly find PropLike.
    EXPECT_EQ(MetaClassDescription::FindByExtension(String("tstprop\0x", 9)), nullptr);
}

// The first registration of an id wins; lookups move hits to the head and leave misses alone.
TEST(MetaClassDescription, OperationsMoveToFront) {
    MetaClassDescription d;
    // Each record holds its own mpNext link, so it can sit in one list at a time and must outlive
    // its use there.
    static MetaOperation op20{eMetaOp_Serialize, Answer1, nullptr};
    static MetaOperation op9{eMetaOp_Equivalence, Answer1, nullptr};
    static MetaOperation op23{eMetaOp_ToString, Answer1, nullptr};
    static MetaOperation dup20{eMetaOp_Serialize, Answer0, nullptr};
    d.AddOperation(&op20);
    d.AddOperation(&op9);
    d.AddOperation(&op23);
    // An id already present is refused: dup20 would answer with Answer0, but the lookup below
    // still gives Answer1. Adding op9 again must not relink it either, as that would cut or loop
    // the list.
    d.AddOperation(&dup20);
    d.AddOperation(&op9);
    // Each new record goes to the head, so adding 20, 9, 23 reads back as 23, 9, 20.
    EXPECT_EQ(OperationIds(d), (std::vector<int32_t>{23, 9, 20}));
    EXPECT_EQ(d.GetOperation(eMetaOp_Serialize), &Answer1);
    // Serialize was last in 23, 9, 20. The hit unlinks it and puts it first, while 23 and 9 keep
    // their order.
    EXPECT_EQ(OperationIds(d), (std::vector<int32_t>{20, 23, 9}));
    EXPECT_EQ(d.GetOperation(eMetaOp_Serialize), &Answer1);
    EXPECT_EQ(OperationIds(d), (std::vector<int32_t>{20, 23, 9}));
    d.GetOperation(eMetaOp_ToString);
    // A hit in the middle of the list: 23 leaves 20, 23, 9 and goes to the front, giving 23, 20,
    // 9.
    EXPECT_EQ(OperationIds(d), (std::vector<int32_t>{23, 20, 9}));
    EXPECT_EQ(d.GetOperation(eMetaOp_Load), nullptr);
    EXPECT_EQ(OperationIds(d), (std::vector<int32_t>{23, 20, 9}));
}

// A type asked again and again for an operation it lacks keeps answering none, and an operation added
// after such a lookup is found from then on; ids past the remembered range behave alike.
TEST(MetaClassDescription, OperationAddedAfterAMissIsFound) {
    MetaClassDescription d;
    static MetaOperation serialize{eMetaOp_Serialize, Answer1, nullptr};
    static MetaOperation far{70, Answer1, nullptr};
    d.AddOperation(&serialize);
    // Repeating the lookups matters because a miss can be remembered: the first pass and the later
    // ones may take different paths and must still agree. Ids 70 and -1 probe beyond both ends of
    // the remembered range.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.GetOperation(eMetaOp_Load), nullptr);
        EXPECT_EQ(d.GetOperation(70), nullptr);
        EXPECT_EQ(d.GetOperation(-1), nullptr);
    }
    EXPECT_EQ(d.GetOperation(eMetaOp_Serialize), &Answer1);
    static MetaOperation load{eMetaOp_Load, Answer0, nullptr};
    // Adding the operation must also drop any remembered miss for its id; otherwise the next
    // lookup of eMetaOp_Load would go on answering null.
    d.AddOperation(&load);
    d.AddOperation(&far);
    EXPECT_EQ(d.GetOperation(eMetaOp_Load), &Answer0);
    EXPECT_EQ(d.GetOperation(70), &Answer1);
    EXPECT_EQ(d.GetOperation(eMetaOp_ToString), nullptr);
    EXPECT_EQ(d.GetOperation(eMetaOp_Serialize), &Answer1);
}

TEST(MetaClassDescription, PerformOperationOnMembers) {
    static MetaOperation sumOp{eMetaOp_CheckState, SumInt, nullptr};
    // The callback goes on the member's type, not on TBase, because the operation is run on each
    // member through that member's own description. The record is static since the shared
    // description keeps it after the test.
    IntDesc()->AddOperation(&sumOp);
    TBase base;
    base.mA = 41;
    // Must be an int64_t, as SumInt casts the untyped user data to exactly that.
    int64_t sum = 0;
    EXPECT_TRUE(MetaClassDescription::PerformOperationOnMembers(&base, BaseDesc(), nullptr,
                                                                eMetaOp_CheckState, nullptr, &sum));
    EXPECT_EQ(sum, 41);
    // TOther's float lacks the operation: with no fallback it counts as not applicable (success).
    TOther other;
    EXPECT_TRUE(MetaClassDescription::PerformOperationOnMembers(&other, OtherDesc(), nullptr,
                                                                eMetaOp_CheckState, nullptr, &sum));
    // Now the missing operation falls back to Answer0, whose 0 makes the whole call report
    // failure.
    EXPECT_FALSE(MetaClassDescription::PerformOperationOnMembers(&other, OtherDesc(), nullptr,
                                                                 eMetaOp_CheckState, Answer0, &sum));
    // With no members there is nothing to run on, so even a fallback that fails is not consulted
    // and the result is success.
    MetaClassDescription empty;
    EXPECT_TRUE(MetaClassDescription::PerformOperationOnMembers(&other, &empty, nullptr, eMetaOp_CheckState,
                                                                Answer0, &sum));
}

// Base sub-objects are found at their offsets, depth-first, and unrelated types give null.
TEST(MetaClassDescription, BaseClassesAndMembers) {
    TDerived obj;
    MetaClassDescription* derived = DerivedDesc();
    EXPECT_EQ(derived->FindBaseSubobject(&obj, derived), &obj);
    EXPECT_EQ(derived->FindBaseSubobject(&obj, BaseDesc()), static_cast<TBase*>(&obj));
    // static_cast gives the address the compiler uses for the second base, so this checks that the
    // offset recorded in the table was applied.
    EXPECT_EQ(derived->FindBaseSubobject(&obj, OtherDesc()), static_cast<TOther*>(&obj));
    EXPECT_EQ(derived->FindBaseSubobject(&obj, IntDesc()), nullptr); // a member, not a base
    EXPECT_TRUE(derived->IsDerivedFrom(OtherDesc()));
    EXPECT_TRUE(derived->IsDerivedFrom(derived));
    EXPECT_FALSE(derived->IsDerivedFrom(nullptr));
    // Derivation runs one way: a base is not derived from the class that lists it.
    EXPECT_FALSE(BaseDesc()->IsDerivedFrom(derived));

    MetaMemberDescription* mb = derived->GetMemberDescription(String("mB"));
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->GetMemberType(), IntDesc());
    // Checked after GetMemberType, so the type has been resolved by now, whichever step did it.
    EXPECT_TRUE(mb->mFlags & eMemberFlag_TypeResolved);
    EXPECT_EQ(derived->GetMemberDescription("mb"), nullptr);  // exact bytes
    EXPECT_EQ(derived->GetMemberDescription("mB "), nullptr); // length included
}

TEST(MetaClassDescription, ObjectFunctions) {
    MetaClassDescription* derived = DerivedDesc();
    void* p = derived->New();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<TDerived*>(p)->mB, 3);
    // Raw aligned bytes, because CopyConstruct builds an object in memory the caller provides.
    // Destroy ends that object without freeing, whereas Delete below also releases what New
    // allocated.
    alignas(TDerived) unsigned char storage[sizeof(TDerived)];
    // Changed from the default 3 so that the copy can be told from a freshly constructed object.
    static_cast<TDerived*>(p)->mB = 9;
    derived->CopyConstruct(storage, p);
    EXPECT_EQ(reinterpret_cast<TDerived*>(storage)->mB, 9);
    derived->Destroy(storage);
    derived->Delete(p);
    derived->Delete(nullptr);
    void* obj = p;
    MetaClassDescription* out = nullptr;
    EXPECT_EQ(derived->CastToConcrete(&obj, &out), nullptr);
    // A description without a function table cannot make objects, so New answers null, and
    // Construct and Destroy leave the storage alone.
    MetaClassDescription bare;
    EXPECT_EQ(bare.New(), nullptr);
    bare.Construct(storage); // no table: nothing happens
    bare.Destroy(storage);
}

// Value lists run from the last-declared value to the first, as builders link them at the head.
TEST(MetaMemberDescription, EnumAndFlagNames) {
    MetaMemberDescription m;
    MetaEnumDescription normal{"Normal", 0, 0, nullptr}, fast{"Fast", 0, 1, nullptr};
    m.AddEnumValue(&normal);
    m.AddEnumValue(&fast);
    // The head is the very record passed in last: values are linked, not copied, so they must live
    // as long as the member description uses them.
    EXPECT_EQ(m.mpEnumDescriptions, &fast);
    EXPECT_STREQ(m.FindEnumName(0), "Normal");
    EXPECT_EQ(m.FindEnumName(7), nullptr);
    // Starts at -1, a value neither entry has, so the 1 read below proves that the lookup wrote
    // its result.
    int32_t v = -1;
    EXPECT_TRUE(m.FindEnumValue("Fast", &v));
    EXPECT_EQ(v, 1);
    // Value names compare with case, unlike type names and extensions.
    EXPECT_FALSE(m.FindEnumValue("fast", &v));
    MetaFlagDescription silent{"Is Silent", 16, nullptr}, synth{"Synthesized", 1, nullptr};
    m.AddFlagValue(&synth);
    m.AddFlagValue(&silent);
    EXPECT_STREQ(m.mpFlagDescriptions->mpFlagName, "Is Silent");
    EXPECT_STREQ(m.FindFlagName(1), "Synthesized");
}

// Callers without a callback run the table's default; unknown ids have none.
TEST(MetaOperation, Defaults) {
    MetaClassDescription d;
    String name("x");
    // The default handler treats the user data as a String and overwrites it, replacing "x" with
    // the generic object name.
    EXPECT_EQ(RunMetaOperation(nullptr, &d, nullptr, eMetaOp_GetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(name, "C3 Object");
    struct Case {
        int32_t id;
        int answer;
    };
    // Default answers by id when d has no callback of its own. An id outside the table, such as
    // 999, gives 0 instead of reaching a handler.
    const Case cases[] = {
        {eMetaOp_SetObjectInfo, 2},
        {eMetaOp_PlayOnController, 0},
        {eMetaOp_FromString, 0},
        {eMetaOp_LoadDependentResources, 2},
        {eMetaOp_ScriptLock, 2},
        {eMetaOp_Unlock, 2},
        {eMetaOp_Lock, 2},
        {eMetaOp_ToString, 0},
        {eMetaOp_SetObjectName, 2},
        {eMetaOp_VisitHandles, 2},
        {999, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunMetaOperation(nullptr, &d, nullptr, c.id, nullptr), c.answer) << c.id;
    // A registered callback takes precedence: Lock answered 2 by default above and answers 1 once
    // this record is added.
    static MetaOperation own{eMetaOp_Lock, Answer1, nullptr};
    d.AddOperation(&own);
    EXPECT_EQ(RunMetaOperation(nullptr, &d, nullptr, eMetaOp_Lock, nullptr), 1);
    EXPECT_STREQ(GetMetaOperationName(eMetaOp_Serialize), "MetaOperation_Serialize");
    EXPECT_EQ(GetMetaOperationName(999), nullptr);
}

// Shutdown frees run-time records and clears static ones; checked in a child process because it
// empties the registry that the other tests share.
TEST(MetaClassDescriptionDeathTest, ShutdownAllReleasesEverything) {
    // In this style the child starts the test binary afresh and runs just this test, so its
    // registry does not depend on what earlier tests registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child builds one static description and one heap description with a member and an enum
    // value, then shuts the registry down. The heap records are not touched after that, while
    // derived is static and can still be read. Its cleared state has to be captured before
    // DerivedDesc() is called again, since that call refills the record. Exit code 0 requires both
    // the clearing and the rebuild to hold.
    EXPECT_EXIT(
        {
            MetaClassDescription* derived = DerivedDesc();
            MetaClassDescription* script = MetaClassDescription::CreateOnHeap("registrytest::ScriptEnum");
            script->mFlags |= 0x860C;
            script->Initialize(script->mpTypeInfoName);
            MetaMemberDescription* value = MetaMemberDescription::CreateOnHeap("Value");
            value->mFlags |= eMemberFlag_ScriptEnumValues;
            value->AddEnumValue(MetaMemberDescription::CreateEnumOnHeap("First", 0));
            value->mpHostClass = script;
            script->mpFirstMember = value;
            MetaClassDescription::ShutdownAll();
            const bool ok = MetaClassDescription::GetRegistryHead() == nullptr && derived->mFlags == 0 &&
                            derived->mpFirstMember == nullptr && derived->mpNext == nullptr &&
                            !derived->GetTypeSymbol().GetCRC();
            // A getter finds the cleared record and builds it again.
            const bool rebuilt =
                DerivedDesc()->IsInitialized() &&
                MetaClassDescription::FindBySymbolRef(Symbol("registrytest::TDerived")) == derived &&
                derived->GetMemberDescription("mB") != nullptr;
            std::exit(ok && rebuilt ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
