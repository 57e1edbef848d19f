// The container and handle instances the records of the engine keep their lists and references in: the
// shape of each family's description, their stored forms with the order keys are written in, new
// elements, equivalence, text forms, and conversions between handle types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "audio/AudioData.h"
#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "foundation/Color.h"
#include "foundation/Transform.h"
#include "game/logic/Rules.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Scene.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "typereg/TypeRegistration.h"

namespace {

// An element whose equivalence counts how often it ran, to see where a container's comparison stops.
struct Counted {
    int32_t mValue = 0;
    static inline int sComparisons = 0;
};
int CountedEquivalence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto& e = *static_cast<MetaEquivalence*>(ud);
    ++Counted::sComparisons;
    e.mbEqual = static_cast<Counted*>(obj)->mValue == static_cast<const Counted*>(e.mpOther)->mValue;
    return eMetaOp_Succeed;
}

// An ordering of its own: keys from the largest down.
struct Descending {
    bool operator()(int32_t a, int32_t b) const { return a > b; }
};

} // namespace

template <> struct MetaTypeTable<Counted> {
    static constexpr const char* kName = "struct Counted";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Counted>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Equivalence, CountedEquivalence}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Counted::mValue>("mValue")};
};
template <> struct MetaComparatorName<Descending> {
    static constexpr const char* kName = "struct Descending";
};

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kKindFlags = ~uint32_t(eMetaFlag_Initialized);

class ContainerInstances : public ::testing::Test {
protected:
    void SetUp() override { RegisterTypeRegDescriptions(); }
    cvtest::CacheWorld mWorld;
};

template <class T> MetaClassDescription* Desc() {
    return GetMetaClassDescription<T>();
}

// The operation ids in the order they were added (each record goes to the head of the list).
std::vector<int32_t> OperationIds(MetaClassDescription* d) {
    std::vector<int32_t> ids;
    for (MetaOperation* o = d->mpFirstOperation; o; o = o->mpNext)
        ids.insert(ids.begin(), o->id);
    return ids;
}

// The members in link order as "name:flags".
std::vector<std::string> Members(MetaClassDescription* d) {
    std::vector<std::string> members;
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
        members.push_back(std::string(m->mpName) + ":" +
                          std::to_string(m->mFlags & ~uint32_t(eMemberFlag_TypeResolved)));
    return members;
}

template <class T> Bytes Body(T& object) {
    return cvtest::PlainBody(cvtest::WriteDescribedChecked(object));
}

template <class T> bool Equivalent(const T& a, const T& b) {
    MetaClassDescription* d = Desc<T>();
    MetaOperationFn fn = d->GetOperation(eMetaOp_Equivalence);
    if (!fn)
        fn = DefaultMetaOperation_Equivalence;
    MetaEquivalence e{false, &b};
    fn(const_cast<T*>(&a), d, nullptr, &e);
    return e.mbEqual;
}

template <class T> T RoundTrip(T& in) {
    T out;
    EXPECT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(in), out))
        << Desc<T>()->GetTypeName().c_str();
    return out;
}

// The bytes a String takes in a stream: its length, then its bytes.
void PutString(Bytes& bytes, const char* text) {
    const std::string s(text);
    cvtest::PutU32(bytes, uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
}

} // namespace

// Each family's description: kind flags, members in link order, operations in the order they were
// added. A missing operation sends the type to a default that reads or compares it as raw bytes.
TEST_F(ContainerInstances, DescriptionShapeOfEachFamily) {
    // A list keeps the order of adding only until a lookup moves the operation it finds to the front, as
    // the tests before this one do: the shapes are read from descriptions built anew.
    MetaClassDescription::ShutdownAll();
    RegisterMetaClassDescriptions();
    RegisterTypeRegDescriptions();
    const std::vector<std::string> arrayMembers = {"Baseclass_ContainerInterface:16", "mSize:0",
                                                   "mCapacity:0"};
    const std::vector<std::string> baseOnly = {"Baseclass_ContainerInterface:16"};
    struct Case {
        MetaClassDescription* mpDesc;
        const char* mpName;
        uint32_t mFlags;
        std::vector<std::string> mMembers;
        std::vector<int32_t> mOperations;
    };
    const Case cases[] = {
        {Desc<DCArray<Handle<Chore>>>(), "DCArray<Handle<Chore>>", 0x100, arrayMembers, {20, 15, 9, 10, 23}},
        {Desc<DCArray<Transform>>(), "DCArray<Transform>", 0x100, arrayMembers, {20, 15, 9, 10, 23}},
        {Desc<DCArray<Map<String, String>>>(),
         "DCArray<Map<String,String,less<String>>>",
         0x100,
         arrayMembers,
         {20, 15, 9, 10, 23}},
        {Desc<List<HandleLock<Scene>>>(), "List<HandleLock<Scene>>", 0x100, baseOnly, {20, 15}},
        {Desc<List<PropertySet>>(), "List<PropertySet>", 0x100, baseOnly, {20, 15}},
        {Desc<Map<String, StyleGuideRef>>(),
         "Map<String,StyleGuideRef,less<String>>",
         0x100,
         baseOnly,
         {20, 15, 9}},
        {Desc<Map<Symbol, int32_t>>(), "Map<Symbol,int,less<Symbol>>", 0x100, baseOnly, {20, 15, 9}},
        {Desc<Map<int32_t, int32_t, Descending>>(), "Map<int,int,Descending>", 0x100, baseOnly, {20, 15, 9}},
        {Desc<Set<Symbol>>(), "Set<Symbol,less<Symbol>>", 0x100, baseOnly, {20}},
        {Desc<Set<ULong32>>(), "Set<unsignedlong,less<unsignedlong>>", 0x100, baseOnly, {20}},
        {Desc<SArray<ULong32, 7>>(), "SArray<unsignedlong,7>", 0, {}, {20, 21}},
        {Desc<DArray<uint32_t>>(), "DArray<unsignedint>", 0, {"mSize:0", "mCapacity:0"}, {20, 15}},
        // Both are handles the animation mixers blend: the start-up adds operation 7 after the nine of
        // the handle's builder.
        {Desc<Handle<Rules>>(),
         "Handle<Rules>",
         0x20004,
         {"Baseclass_HandleBase:16"},
         {20, 15, 9, 6, 13, 24, 48, 10, 54, 7}},
        {Desc<Handle<AudioData>>(),
         "Handle<AudioData>",
         0x20004,
         {"Baseclass_HandleBase:16"},
         {20, 15, 9, 6, 13, 24, 48, 10, 54, 7}},
        {Desc<HandleLock<Animation>>(), "HandleLock<Animation>", 0x4, {}, {20, 15, 23, 10, 9, 6}},
    };
    for (const Case& c : cases) {
        const std::string name = c.mpDesc->GetTypeName().c_str();
        EXPECT_EQ(name, c.mpName);
        EXPECT_EQ(c.mpDesc->mFlags & kKindFlags, c.mFlags) << name;
        EXPECT_EQ(Members(c.mpDesc), c.mMembers) << name;
        EXPECT_EQ(OperationIds(c.mpDesc), c.mOperations) << name;
        ASSERT_NE(c.mpDesc->mpVTable, nullptr) << name;
        EXPECT_EQ(c.mpDesc->mpVTable->CastToConcrete, nullptr) << name;
    }
}

// A container's element type is its element's (a map's, its value's), which script listings and the
// generic conversion go by.
TEST_F(ContainerInstances, ElementTypes) {
    DCArray<Handle<Chore>> chores;
    Map<String, PropertySet> sets;
    Set<Symbol> symbols;
    EXPECT_EQ(chores.GetElementType(), Desc<Handle<Chore>>());
    EXPECT_EQ(sets.GetElementType(), Desc<PropertySet>());
    EXPECT_EQ(sets.GetKeyType(), Desc<String>());
    EXPECT_EQ(symbols.GetElementType(), Desc<Symbol>());
}

// New elements: an array element added without a value is the element type's default (opaque black,
// the identity, false, 0, the empty handle), and a reflection-made copy of an array keeps its capacity.
TEST_F(ContainerInstances, NewElementsAndCopies) {
    DCArray<Color> colors;
    colors.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(colors.GetSize(), 1);
    EXPECT_EQ(colors[0], Color(0, 0, 0, 1));
    DCArray<Transform> transforms;
    transforms.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(transforms[0].mRot, Quaternion(0, 0, 0, 1));
    EXPECT_EQ(transforms[0].mTrans, Vector3(0, 0, 0));
    DCArray<bool> flags;
    flags.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_FALSE(flags[0]);
    DCArray<float> numbers;
    numbers.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(numbers[0], 0.0f);
    DCArray<Handle<Chore>> chores;
    chores.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(chores[0].IsEmpty());

    MetaClassDescription* d = Desc<DCArray<Color>>();
    colors.Reserve(9);
    auto* copy = static_cast<DCArray<Color>*>(d->New());
    ASSERT_NE(copy, nullptr);
    d->Destroy(copy);
    d->CopyConstruct(copy, &colors);
    EXPECT_EQ(copy->GetCapacity(), 9);
    EXPECT_EQ(copy->GetSize(), 1);
    d->Delete(copy);
    // Null objects and destinations are ignored.
    d->Construct(nullptr);
    d->CopyConstruct(nullptr, &colors);
    d->Delete(nullptr);
}

// A sample of every kind comes back equal: arrays of handles, colours, string arrays and maps; lists;
// maps of arrays and of symbols; sets; fixed and plain arrays; a handle.
TEST_F(ContainerInstances, SamplesRoundTrip) {
    DCArray<Handle<Chore>> chores;
    chores.PushBack(Handle<Chore>("intro.chore"));
    chores.PushBack(Handle<Chore>());
    chores.PushBack(Handle<Chore>("outro.chore"));
    const DCArray<Handle<Chore>> choresBack = RoundTrip(chores);
    EXPECT_TRUE(Equivalent(choresBack, chores));
    ASSERT_EQ(choresBack.GetSize(), 3);
    EXPECT_EQ(choresBack[2].GetObjectName(), "outro.chore");
    EXPECT_TRUE(choresBack[1].IsEmpty());

    DCArray<Color> colors;
    colors.PushBack(Color(1, 0.5f, 0, 0.25f));
    EXPECT_TRUE(Equivalent(RoundTrip(colors), colors));

    DCArray<DCArray<String>> nested;
    nested.PushBackDefault().PushBack(String("a"));
    nested.PushBackDefault();
    nested[1].PushBack(String("b"));
    nested[1].PushBack(String("c"));
    const auto nestedBack = RoundTrip(nested);
    EXPECT_TRUE(Equivalent(nestedBack, nested));
    EXPECT_EQ(nestedBack[1][1], "c");

    DCArray<Map<String, String>> maps;
    maps.PushBackDefault()[String("key")] = String("value");
    EXPECT_TRUE(Equivalent(RoundTrip(maps), maps));

    List<Vector3> points;
    points.push_back(Vector3(1, 2, 3));
    points.push_back(Vector3(-1, 0, 0.5f));
    EXPECT_EQ(RoundTrip(points), points);

    Map<String, DCArray<String>> lists;
    lists[String("x")].PushBack(String("one"));
    lists[String("y")];
    EXPECT_TRUE(Equivalent(RoundTrip(lists), lists));

    Map<Symbol, bool> switches;
    switches[Symbol("on")] = true;
    switches[Symbol("off")] = false;
    EXPECT_TRUE(Equivalent(RoundTrip(switches), switches));

    Set<Symbol> groups;
    groups.insert(Symbol("default"));
    groups.insert(Symbol("hero"));
    EXPECT_EQ(RoundTrip(groups), groups);

    SArray<ULong32, 7> fixed{};
    for (int i = 0; i < 7; ++i)
        fixed[i] = ULong32(i * 1000 + 1);
    const auto fixedBack = RoundTrip(fixed);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fixedBack[i], fixed[i]);

    DArray<uint32_t> offsets;
    for (uint32_t v : {7u, 0u, 0xFFFFFFFFu})
        offsets.PushBack(v);
    const auto offsetsBack = RoundTrip(offsets);
    ASSERT_EQ(offsetsBack.GetSize(), 3);
    EXPECT_EQ(offsetsBack[2], 0xFFFFFFFFu);

    Handle<Rules> rules("world.rules");
    EXPECT_TRUE(Equivalent(RoundTrip(rules), rules));
}

// Stored forms: a count, then the elements; maps key by key in their ordering (String keys by their
// bytes, Symbols by their unsigned 64-bit value, ints signed, a custom ordering its own way); a fixed
// array its elements alone.
TEST_F(ContainerInstances, StoredFormsAndKeyOrder) {
    Map<String, bool> byText;
    for (const char* key : {"b", "A", "a"})
        byText[String(key)] = key[0] == 'a';
    Bytes text;
    cvtest::PutU32(text, 3);
    PutString(text, "A");
    text.push_back('0');
    PutString(text, "a");
    text.push_back('1');
    PutString(text, "b");
    text.push_back('0');
    EXPECT_EQ(Body(byText), text);

    Set<Symbol> bySymbol;
    bySymbol.insert(Symbol(0x8000000000000001ull));
    bySymbol.insert(Symbol(0x0000000000000002ull));
    const Bytes symbols = Body(bySymbol);
    ASSERT_GE(symbols.size(), 12u);
    EXPECT_EQ(symbols[4], 0x02); // the smaller value first: the order is unsigned
    EXPECT_EQ(symbols[4 + 7], 0x00);

    Map<int32_t, int32_t> byInt;
    byInt[5] = 50;
    byInt[-1] = 10;
    Map<int32_t, int32_t, Descending> descending;
    descending[5] = 50;
    descending[-1] = 10;
    Bytes ascendingForm, descendingForm;
    for (Bytes* form : {&ascendingForm, &descendingForm})
        cvtest::PutU32(*form, 2);
    for (uint32_t v : {0xFFFFFFFFu, 10u, 5u, 50u})
        cvtest::PutU32(ascendingForm, v);
    for (uint32_t v : {5u, 50u, 0xFFFFFFFFu, 10u})
        cvtest::PutU32(descendingForm, v);
    EXPECT_EQ(Body(byInt), ascendingForm);
    EXPECT_EQ(Body(descending), descendingForm);

    SArray<ULong32, 3> words{};
    words[0] = ULong32(1);
    words[2] = ULong32(3);
    EXPECT_EQ(Body(words), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
}

// Reading: a count of 0 reads nothing (the next value's bytes stay for it), a key stored twice keeps the
// later value, elements read go after those already held, and a handle stored as the empty name stays
// empty.
TEST_F(ContainerInstances, ReadingAppendsAndKeepsTheLaterKey) {
    Bytes stream = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    cvtest::PutU32(stream, 0); // an empty Set<Symbol>
    cvtest::PutU32(stream, 2); // a Map<String,float> holding "k" twice
    for (float v : {1.5f, -2.0f}) {
        PutString(stream, "k");
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        cvtest::PutU32(stream, bits);
    }
    cvtest::PutU32(stream, 1); // a DCArray<int> of one element, read into an array holding one
    cvtest::PutU32(stream, 42);
    cvtest::PutU32(stream, 0); // a Handle<Chore> stored as the empty name

    MetaStream s;
    ASSERT_TRUE(cvtest::OpenRead(s, stream));
    Set<Symbol> none;
    Map<String, float> twice;
    DCArray<int32_t> held;
    held.PushBack(7);
    Handle<Chore> chore;
    EXPECT_TRUE(PerformMetaSerialize(s, &none, Desc<Set<Symbol>>()));
    EXPECT_TRUE(PerformMetaSerialize(s, &twice, Desc<Map<String, float>>()));
    EXPECT_TRUE(PerformMetaSerialize(s, &held, Desc<DCArray<int32_t>>()));
    EXPECT_TRUE(PerformMetaSerialize(s, &chore, Desc<Handle<Chore>>()));
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[String("k")], -2.0f);
    ASSERT_EQ(held.GetSize(), 2);
    EXPECT_EQ(held[0], 7);
    EXPECT_EQ(held[1], 42);
    EXPECT_TRUE(chore.IsEmpty());
    EXPECT_EQ(s.GetRemaining(), 0u);
}

// Equivalence: arrays and maps of different sizes are unequal without comparing an element; equal sizes
// compare in order and stop at the first difference; a map compares key, then value.
TEST_F(ContainerInstances, EquivalenceStopsAtTheFirstDifference) {
    DCArray<Counted> a, b;
    for (int32_t v : {1, 2, 3})
        a.PushBack(Counted{v});
    b = a;
    b.PopBack();
    Counted::sComparisons = 0;
    EXPECT_FALSE(Equivalent(a, b));
    EXPECT_EQ(Counted::sComparisons, 0);

    b.PushBack(Counted{3});
    b[0].mValue = 9;
    Counted::sComparisons = 0;
    EXPECT_FALSE(Equivalent(a, b));
    EXPECT_EQ(Counted::sComparisons, 1);
    b[0].mValue = 1;
    Counted::sComparisons = 0;
    EXPECT_TRUE(Equivalent(a, b));
    EXPECT_EQ(Counted::sComparisons, 3);

    Map<String, Counted> m, n;
    m[String("a")] = Counted{1};
    m[String("b")] = Counted{2};
    n[String("a")] = Counted{1};
    n[String("c")] = Counted{2};
    Counted::sComparisons = 0;
    EXPECT_FALSE(Equivalent(m, n)); // the second keys differ: their values are never compared
    EXPECT_EQ(Counted::sComparisons, 1);
    n.erase(String("c"));
    EXPECT_FALSE(Equivalent(m, n));
    n[String("b")] = Counted{2};
    EXPECT_TRUE(Equivalent(m, n));
}

// Text forms: an array's to-text gives no text and succeeds; its from-text empties it first (the empty
// text leaves no element, each comma-separated name becomes one handle); a handle
// lock's text is its resource's name; a handle from the empty handle's text lets its resource go.
TEST_F(ContainerInstances, TextForms) {
    MetaClassDescription* d = Desc<DCArray<Handle<Chore>>>();
    DCArray<Handle<Chore>> chores;
    chores.PushBack(Handle<Chore>("intro.chore"));
    String text("untouched");
    EXPECT_EQ(RunMetaOperation(&chores, d, nullptr, eMetaOp_ToString, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, "untouched");
    String none;
    EXPECT_EQ(RunMetaOperation(&chores, d, nullptr, eMetaOp_FromString, &none), eMetaOp_Succeed);
    EXPECT_EQ(chores.GetSize(), 0);
    String two("a.chore,b.chore");
    EXPECT_EQ(RunMetaOperation(&chores, d, nullptr, eMetaOp_FromString, &two), eMetaOp_Succeed);
    ASSERT_EQ(chores.GetSize(), 2);
    EXPECT_EQ(chores[1].GetObjectName(), "b.chore");

    HandleLock<Animation> lock;
    MetaClassDescription* lockDesc = Desc<HandleLock<Animation>>();
    String name("wave.anm");
    EXPECT_EQ(RunMetaOperation(&lock, lockDesc, nullptr, eMetaOp_FromString, &name), eMetaOp_Succeed);
    String shown;
    EXPECT_EQ(RunMetaOperation(&lock, lockDesc, nullptr, eMetaOp_ToString, &shown), eMetaOp_Succeed);
    EXPECT_EQ(shown, "wave.anm");
    ASSERT_NE(lock.GetHandleObjectInfo(), nullptr);
    EXPECT_EQ(lock.GetHandleObjectInfo()->mpObjDescription, Desc<Animation>());

    Handle<Rules> rules("world.rules");
    String empty(" (empty)");
    EXPECT_EQ(RunMetaOperation(&rules, Desc<Handle<Rules>>(), nullptr, eMetaOp_FromString, &empty),
              eMetaOp_Succeed);
    EXPECT_TRUE(rules.IsEmpty());
}

// A typed handle from text binds the name with its own type, as a stream or a conversion does: a name the
// cache holds as a resource of another kind (a script writing "journal.prop" to a chore key) gives a
// handle whose object is no such resource, never that other resource's object.
TEST_F(ContainerInstances, HandleFromTextKeepsItsType) {
    ObjCacheManager::Get()->AddObject(String("journal.prop"), new PropertySet, Desc<PropertySet>());
    ASSERT_NE(Handle<PropertySet>(String("journal.prop")).GetObject(), nullptr);
    Handle<Chore> chore;
    String setName("journal.prop");
    EXPECT_EQ(RunMetaOperation(&chore, Desc<Handle<Chore>>(), nullptr, eMetaOp_FromString, &setName),
              eMetaOp_Succeed);
    EXPECT_NE(chore.GetTypeDescription(), Desc<PropertySet>());
    EXPECT_EQ(chore.GetObject(), nullptr);

    String choreName("walk.chore");
    EXPECT_EQ(RunMetaOperation(&chore, Desc<Handle<Chore>>(), nullptr, eMetaOp_FromString, &choreName),
              eMetaOp_Succeed);
    EXPECT_EQ(chore.GetObjectName(), "walk.chore");
    EXPECT_EQ(chore.GetTypeDescription(), Desc<Chore>());
}

// Converting one handle type into another takes the other handle's resource name, bound with the
// target's type: a name the cache holds as a resource of that type gives its handle, a name it holds as
// a resource of another type gives a handle that names nothing (a name names one resource). A String converts
// by name; a value of another kind is refused and leaves the handle as it was.
TEST_F(ContainerInstances, HandleConversions) {
    const Handle<Chore> chore("intro.chore");
    const Handle<AudioData> voice("line.aud");
    MetaConvertFrom fromChore{&chore, Desc<Handle<Chore>>()};
    MetaConvertFrom fromVoice{&voice, Desc<Handle<AudioData>>()};
    Handle<Chore> held("other.chore");
    EXPECT_EQ(RunMetaOperation(&held, Desc<Handle<Chore>>(), nullptr, eMetaOp_ConvertFrom, &fromChore),
              eMetaOp_Succeed);
    EXPECT_EQ(held.GetObjectName(), "intro.chore");
    EXPECT_EQ(RunMetaOperation(&held, Desc<Handle<Chore>>(), nullptr, eMetaOp_ConvertFrom, &fromVoice),
              eMetaOp_Succeed);
    EXPECT_TRUE(held.GetObjectName().empty());

    Handle<AnimOrChore> either;
    const String name("both.chore");
    MetaConvertFrom fromText{&name, Desc<String>()};
    EXPECT_EQ(RunMetaOperation(&either, Desc<Handle<AnimOrChore>>(), nullptr, eMetaOp_ConvertFrom, &fromText),
              eMetaOp_Succeed);
    EXPECT_EQ(either.GetObjectName(), "both.chore");

    const float number = 1.0f;
    MetaConvertFrom fromNumber{&number, Desc<float>()};
    EXPECT_EQ(
        RunMetaOperation(&either, Desc<Handle<AnimOrChore>>(), nullptr, eMetaOp_ConvertFrom, &fromNumber),
        eMetaOp_Fail);
    EXPECT_EQ(either.GetObjectName(), "both.chore");
}
