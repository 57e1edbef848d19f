// Containers through type descriptions: names, layout checksums, serialise in every kind, equivalence,
// state check, text, and counts from damaged streams.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Ptr.h"
#include "foundation/Vector.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaSerialize.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/StreamTestSupport.h"

namespace {

using StringArray = DCArray<String>;
using StringIntMap = Map<String, int32_t>;
using NestedMap = Map<int32_t, DCArray<String>>;
using SymbolMap = Map<Symbol, Symbol>;

// A row its owner keeps: containers hold pointers to it, and the pointers are never stored.
struct HeldRow {
    int32_t mValue = 0;
};

template <class C> bool RoundTrip(C& in, C& out, cvtest::Format f) {
    std::vector<uint8_t> bytes;
    MetaClassDescription* d = GetMetaClassDescription<C>();
    {
        MetaStream w;
        cvtest::OpenWrite(w, bytes, f);
        if (!PerformMetaSerialize(w, &in, d) || !w.Close())
            return false;
    }
    MetaStream r;
    return cvtest::OpenRead(r, bytes) && PerformMetaSerialize(r, &out, d);
}

} // namespace

template <> struct MetaTypeTable<Ptr<HeldRow>> {
    static constexpr const char* kName = "class Ptr<struct HeldRow>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};
template <> MetaClassDescription* GetMetaClassDescription<Ptr<HeldRow>>() {
    return MetaClassDescriptionFromTable<Ptr<HeldRow>>();
}

class MetaContainers : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
};

// Names normalise to the spellings stored data refers to.
TEST_F(MetaContainers, NormalisedNames) {
    struct Case {
        MetaClassDescription* d;
        const char* name;
    };
    const Case cases[] = {
        {GetMetaClassDescription<StringArray>(), "DCArray<String>"},
        {GetMetaClassDescription<DArray<int32_t>>(), "DArray<int>"},
        {GetMetaClassDescription<List<String>>(), "List<String>"},
        {GetMetaClassDescription<Set<String>>(), "Set<String,less<String>>"},
        {GetMetaClassDescription<StringIntMap>(), "Map<String,int,less<String>>"},
        {GetMetaClassDescription<NestedMap>(), "Map<int,DCArray<String>,less<int>>"},
        {GetMetaClassDescription<SymbolMap>(), "Map<Symbol,Symbol,less<Symbol>>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.d->GetTypeName(), c.name);
    EXPECT_EQ(GetMetaClassDescription<StringArray>(), GetMetaClassDescription<StringArray>());
    EXPECT_TRUE(GetMetaClassDescription<StringArray>()->mFlags & eMetaFlag_Container);
}

// A container's checksum depends on its members, not its element type.
TEST_F(MetaContainers, ChecksumIgnoresElementType) {
    EXPECT_EQ(GetMetaClassDescription<DCArray<int32_t>>()->GetVersionInfo()->mVersionCrc,
              GetMetaClassDescription<StringArray>()->GetVersionInfo()->mVersionCrc);
    using IntFloatMap = Map<int32_t, float>;
    EXPECT_EQ(GetMetaClassDescription<StringIntMap>()->GetVersionInfo()->mVersionCrc,
              GetMetaClassDescription<IntFloatMap>()->GetVersionInfo()->mVersionCrc);
    EXPECT_NE(GetMetaClassDescription<DCArray<int32_t>>()->GetVersionInfo()->mVersionCrc,
              GetMetaClassDescription<StringIntMap>()->GetVersionInfo()->mVersionCrc);
}

// Every container kind comes back equal through every stream format.
TEST_F(MetaContainers, RoundTrips) {
    for (cvtest::Format f : cvtest::kAllFormats) {
        const char* fn = cvtest::FormatName(f);
        StringArray a, a2;
        for (int i = 0; i < 300; ++i)
            a.PushBack(String("item ") + String(i));
        ASSERT_TRUE(RoundTrip(a, a2, f)) << fn;
        ASSERT_EQ(a2.GetSize(), 300);
        EXPECT_EQ(a2[299], "item 299");

        DArray<int32_t> da, da2;
        for (int i = 0; i < 20; ++i)
            da.PushBack(i * i);
        ASSERT_TRUE(RoundTrip(da, da2, f)) << fn;
        ASSERT_EQ(da2.GetSize(), 20);
        EXPECT_EQ(da2[19], 361);

        List<String> l, l2;
        l.push_back("one");
        l.push_back("");
        l.push_back("three");
        ASSERT_TRUE(RoundTrip(l, l2, f)) << fn;
        EXPECT_TRUE(std::equal(l.begin(), l.end(), l2.begin(), l2.end())) << fn;

        Set<String> s, s2;
        s.insert("b");
        s.insert("a");
        ASSERT_TRUE(RoundTrip(s, s2, f)) << fn;
        EXPECT_TRUE(std::equal(s.begin(), s.end(), s2.begin(), s2.end())) << fn;

        NestedMap m, m2;
        m[3].PushBack("x");
        m[-1];
        m[7].PushBack("y");
        m[7].PushBack("z");
        ASSERT_TRUE(RoundTrip(m, m2, f)) << fn;
        ASSERT_EQ(m2.size(), 3u);
        EXPECT_EQ(m2[7].GetSize(), 2);
        EXPECT_EQ(m2[7][1], "z");
        EXPECT_EQ(m2[-1].GetSize(), 0);

        DCArray<Vector3> v, v2;
        v.PushBack(Vector3(1, 2, 3));
        v.PushBack(Vector3(-4, 5.5f, 0));
        ASSERT_TRUE(RoundTrip(v, v2, f)) << fn;
        EXPECT_EQ(v2[1], Vector3(-4, 5.5f, 0));
    }
}

// Wire form: an empty container is one count of 0; a map writes count, then key, value in key order.
TEST_F(MetaContainers, WireForm) {
    Map<int32_t, int32_t> m;
    m[5] = 50;
    m[2] = 20;
    std::vector<uint8_t> bytes;
    MetaStream w;
    ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Plain));
    ASSERT_TRUE(PerformMetaSerialize(w, &m, GetMetaClassDescription<Map<int32_t, int32_t>>()));
    DCArray<int32_t> empty;
    ASSERT_TRUE(PerformMetaSerialize(w, &empty, GetMetaClassDescription<DCArray<int32_t>>()));
    ASSERT_TRUE(w.Close());
    const std::vector<uint8_t> body(bytes.begin() + 8, bytes.end());
    const std::vector<uint8_t> expect = {2, 0, 0, 0, 2,  0, 0, 0, 20, 0, 0, 0,
                                         5, 0, 0, 0, 50, 0, 0, 0, 0,  0, 0, 0};
    EXPECT_EQ(body, expect);
}

// Counts a stream cannot hold fail at once, without growing the container.
TEST_F(MetaContainers, DamagedCounts) {
    for (uint32_t count : {0x7FFFFFFFu, 1000u, 2u}) {
        std::vector<uint8_t> bytes = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(count >> (8 * i)));
        bytes.push_back(1);
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        StringArray a;
        EXPECT_FALSE(PerformMetaSerialize(r, &a, GetMetaClassDescription<StringArray>())) << count;
        EXPECT_EQ(a.GetCapacity(), 0) << count;
        EXPECT_TRUE(r.HasError());
    }
}

// A negative count, as stored files may hold for an empty container, reads as empty and succeeds; the
// bytes after it are the next value's, for every container kind.
TEST_F(MetaContainers, NegativeCountsReadAsEmpty) {
    for (uint32_t count : {0xFFFFFFFFu, 0x80000000u}) {
        std::vector<uint8_t> bytes = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
        for (int copy = 0; copy < 2; ++copy)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(count >> (8 * i)));
        for (const uint8_t b : {1, 0, 0, 0, 7, 0, 0, 0})
            bytes.push_back(b);
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        StringArray strings;
        Map<int32_t, int32_t> map;
        DCArray<int32_t> after;
        EXPECT_TRUE(PerformMetaSerialize(r, &strings, GetMetaClassDescription<StringArray>())) << count;
        EXPECT_TRUE(PerformMetaSerialize(r, &map, GetMetaClassDescription<Map<int32_t, int32_t>>())) << count;
        EXPECT_TRUE(PerformMetaSerialize(r, &after, GetMetaClassDescription<DCArray<int32_t>>())) << count;
        EXPECT_EQ(strings.GetSize(), 0);
        EXPECT_TRUE(map.empty());
        ASSERT_EQ(after.GetSize(), 1);
        EXPECT_EQ(after[0], 7);
        EXPECT_FALSE(r.HasError());
    }
}

// A damaged count that the file's size still allows must not reserve (bytes left x element size) at
// once: 100,000 zero bytes hold only 25,000 empty strings, so an array of 100,000 is a lie.
TEST_F(MetaContainers, DamagedCountWithinFileSizeReservesOnlyWhatTheBytesHold) {
    const uint32_t count = 100000;
    std::vector<uint8_t> bytes = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(count >> (8 * i)));
    bytes.resize(bytes.size() + count, 0);
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    StringArray a;
    EXPECT_FALSE(PerformMetaSerialize(r, &a, GetMetaClassDescription<StringArray>()));
    EXPECT_TRUE(r.HasError());
    EXPECT_LT(a.GetCapacity(), int(count));
}

// An array of Strings reads each stored text as the String's own operation does, whatever its length
// or bytes: empty, short, 8 to 16 bytes (a zero byte in the first or the last 8 ends the text early;
// bytes 0x80 and up kept), and longer. The array keeps the elements it held before, the value after the
// array is read from where the last text ends, and so it goes when the array ends the stream (fewer
// than 16 bytes after a text's length), when the stream reads through its file (enciphered, not
// compressed) and in every other format.
TEST_F(MetaContainers, StringArrayReadsEveryKindOfText) {
    const std::vector<std::vector<uint8_t>> stored = {
        {},
        {'a'},
        {'a', 'g', 'e', 'n', 't', '_', '7'},
        {'a', 'g', 'e', 'n', 't', '_', '1', '2'},
        {'a', 'g', 'e', 'n', 't', '_', 0, '2', '3', '4', '5'},
        {'a', 'g', 'e', 'n', 't', '_', '1', '2', '3', 0, '5'},
        {'w', 'a', 'l', 'k', 'b', 'o', 'x', '_', '1', '2', '3', '4', '5', '6', '7'},
        {'s', 'i', 'x', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!', '!'},
        {'s', 'e', 'v', 'e', 'n', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!'},
        {'c', 'a', 'f', 0xC3, 0xA9, '_', 0x80, 0xFF, 'x'},
        {'m', 'e', 's', 'h', '_', '9', '9', '9'},
    };
    const char* const expected[] = {"before",
                                    "",
                                    "a",
                                    "agent_7",
                                    "agent_12",
                                    "agent_",
                                    "agent_123",
                                    "walkbox_1234567",
                                    "sixteen bytes!!!",
                                    "seventeen bytes!!",
                                    "caf\xC3\xA9_\x80\xFFx",
                                    "mesh_999"};
    std::vector<uint8_t> body;
    cvtest::PutU32(body, uint32_t(stored.size()));
    for (const std::vector<uint8_t>& text : stored) {
        cvtest::PutU32(body, uint32_t(text.size()));
        body.insert(body.end(), text.begin(), text.end());
    }
    for (const bool last : {false, true}) {
        std::vector<uint8_t> plain = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
        plain.insert(plain.end(), body.begin(), body.end());
        if (!last)
            cvtest::PutU32(plain, 0xCAFEF00D);
        // The same body in every format, through the raw bytes' own array read back in turn.
        std::vector<std::vector<uint8_t>> streams = {plain};
        for (cvtest::Format f : cvtest::kAllFormats) {
            MetaStream r;
            ASSERT_TRUE(cvtest::OpenRead(r, plain));
            std::vector<uint8_t> rest(size_t(r.GetRemaining()));
            r.ReadData(rest.data(), rest.size());
            MetaStream w;
            ASSERT_TRUE(cvtest::OpenWrite(w, streams.emplace_back(), f));
            w.WriteData(rest.data(), rest.size());
            ASSERT_TRUE(w.Close());
        }
        for (size_t k = 0; k < streams.size(); ++k) {
            const std::string where =
                std::string(k == 0 ? "plain by hand" : cvtest::FormatName(cvtest::kAllFormats[k - 1])) +
                (last ? ", ending the stream" : "");
            MetaStream r;
            ASSERT_TRUE(cvtest::OpenRead(r, streams[k]));
            StringArray a;
            a.PushBack("before");
            ASSERT_TRUE(PerformMetaSerialize(r, &a, GetMetaClassDescription<StringArray>())) << where;
            ASSERT_EQ(a.GetSize(), 12) << where;
            for (int i = 0; i < 12; ++i) {
                EXPECT_EQ(a[i], expected[i]) << where << ", text " << i;
                EXPECT_EQ(std::strlen(a[i].c_str()), a[i].size()) << where << ", text " << i;
            }
            cvtest::ExpectSentinelThenEnd(r, last, where);
        }
    }
}

// An array of Strings cut inside a text, or holding a length past the stream's end, fails the read: the
// texts before it are read whole, and the stream has failed.
TEST_F(MetaContainers, StringArrayCutInsideATextFails) {
    const char* const texts[] = {"agent_12", "walkbox_1234567", "light_99", "sixteen bytes!!!"};
    std::vector<uint8_t> whole = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    cvtest::PutU32(whole, 4);
    for (const char* text : texts) {
        cvtest::PutU32(whole, uint32_t(std::strlen(text)));
        whole.insert(whole.end(), text, text + std::strlen(text));
    }
    // Header 8, count 4, then 4 + 8, 4 + 15, 4 + 8, 4 + 16 bytes: the third length at 43, 75 bytes in all.
    ASSERT_EQ(whole.size(), 75u);
    struct Cut {
        size_t size;     // bytes kept
        uint32_t length; // stored over the third text's length when not 0
        int wholeTexts;  // texts read before the failure
    };
    const Cut cuts[] = {{74, 0, 3}, {60, 0, 3}, {55, 0, 3}, {45, 0, 2}, {75, 200, 2}, {75, 0xFFFFFFFFu, 2}};
    for (const Cut& c : cuts) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.size));
        if (c.length != 0)
            for (int i = 0; i < 4; ++i)
                bytes[43 + i] = uint8_t(c.length >> (8 * i));
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        StringArray back;
        EXPECT_FALSE(PerformMetaSerialize(r, &back, GetMetaClassDescription<StringArray>()))
            << c.size << " " << c.length;
        EXPECT_TRUE(r.HasError()) << c.size << " " << c.length;
        ASSERT_GE(back.GetSize(), c.wholeTexts) << c.size << " " << c.length;
        for (int i = 0; i < c.wholeTexts; ++i)
            EXPECT_EQ(back[i], texts[i]) << c.size << " " << c.length << ", text " << i;
    }
}

// An array of Strings takes room for all the texts its bytes hold whole in one go, and no more: 1,000
// texts make a capacity of 1,000, where growing as it read left it at 1,068. A count of 1,000
// over bytes that hold one long text whole, then a length past the end, reserves less than 1,000 though
// the bytes could hold 1,000 lengths.
TEST_F(MetaContainers, StringArrayReservesTheTextsItsBytesHold) {
    std::vector<uint8_t> bytes = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    cvtest::PutU32(bytes, 1000);
    for (int i = 0; i < 1000; ++i) {
        const std::string text = "text_" + std::to_string(1000 + i);
        cvtest::PutU32(bytes, uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    StringArray a;
    ASSERT_TRUE(PerformMetaSerialize(r, &a, GetMetaClassDescription<StringArray>()));
    ASSERT_EQ(a.GetSize(), 1000);
    EXPECT_EQ(a[999], "text_1999");
    EXPECT_EQ(a.GetCapacity(), 1000);

    std::vector<uint8_t> damaged = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    cvtest::PutU32(damaged, 1000);
    cvtest::PutU32(damaged, 4000);
    damaged.resize(damaged.size() + 4000, 'x');
    cvtest::PutU32(damaged, 5000);
    damaged.resize(damaged.size() + 1000, 'y');
    MetaStream d;
    ASSERT_TRUE(cvtest::OpenRead(d, damaged));
    StringArray b;
    EXPECT_FALSE(PerformMetaSerialize(d, &b, GetMetaClassDescription<StringArray>()));
    EXPECT_TRUE(d.HasError());
    ASSERT_GE(b.GetSize(), 1);
    EXPECT_EQ(b[0].size(), 4000u);
    EXPECT_LT(b.GetCapacity(), 1000);
}

// Arrays and maps compare element-wise; arrays add 1 per element to the state checksum.
TEST_F(MetaContainers, EquivalenceAndCheckState) {
    MetaClassDescription* d = GetMetaClassDescription<DCArray<float>>();
    DCArray<float> a, b;
    a.PushBack(1.0f);
    a.PushBack(0.0f);
    b.PushBack(1.0f);
    b.PushBack(-0.0f);
    MetaEquivalence e{true, &b};
    d->GetOperation(eMetaOp_Equivalence)(&a, d, nullptr, &e);
    EXPECT_FALSE(e.mbEqual);
    b[1] = 0.0f;
    e = {false, &b};
    d->GetOperation(eMetaOp_Equivalence)(&a, d, nullptr, &e);
    EXPECT_TRUE(e.mbEqual);
    b.PushBack(2.0f);
    e = {true, &b};
    d->GetOperation(eMetaOp_Equivalence)(&a, d, nullptr, &e);
    EXPECT_FALSE(e.mbEqual);

    MetaCheckState c{0, false};
    d->GetOperation(eMetaOp_CheckState)(&a, d, nullptr, &c);
    uint32_t expect = CRC32(0, &a[0], 4) + 1;
    expect = CRC32(expect, &a[1], 4) + 1;
    EXPECT_EQ(c.mChecksum, expect);
}

// Arrays from text: one element per comma-separated piece; the split ends for any text.
TEST_F(MetaContainers, ArrayFromText) {
    MetaClassDescription* d = GetMetaClassDescription<DCArray<int32_t>>();
    DCArray<int32_t> a;
    a.PushBack(99);
    String text = "1,2,,30";
    EXPECT_EQ(d->GetOperation(eMetaOp_FromString)(&a, d, nullptr, &text), 1);
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[3], 30);
    EXPECT_EQ(a[2], 0);
    String none = ",,,";
    d->GetOperation(eMetaOp_FromString)(&a, d, nullptr, &none);
    EXPECT_EQ(a.GetSize(), 4);
}

// Converting between containers goes element by element: values converted where the types differ,
// keys made from indices for a keyed destination, keys dropped for an unkeyed one.
TEST_F(MetaContainers, ConvertBetweenContainers) {
    DCArray<int32_t> ints;
    for (int32_t v : {0x10005, -2, 7})
        ints.PushBack(v);
    MetaConvertFrom fromInts{&ints, GetMetaClassDescription<DCArray<int32_t>>()};

    DCArray<int16_t> shorts;
    MetaClassDescription* shortsDesc = GetMetaClassDescription<DCArray<int16_t>>();
    EXPECT_EQ(DefaultMetaOperation_ConvertFrom(&shorts, shortsDesc, nullptr, &fromInts), 1);
    ASSERT_EQ(shorts.GetSize(), 3);
    EXPECT_EQ(shorts[0], 5);
    EXPECT_EQ(shorts[1], -2);

    Map<int32_t, int32_t> byIndex;
    MetaClassDescription* mapDesc = GetMetaClassDescription<Map<int32_t, int32_t>>();
    EXPECT_EQ(DefaultMetaOperation_ConvertFrom(&byIndex, mapDesc, nullptr, &fromInts), 1);
    ASSERT_EQ(byIndex.size(), 3u);
    EXPECT_EQ(byIndex[2], 7);

    MetaConvertFrom fromMap{&byIndex, mapDesc};
    DCArray<int32_t> back;
    EXPECT_EQ(DefaultMetaOperation_ConvertFrom(&back, GetMetaClassDescription<DCArray<int32_t>>(), nullptr,
                                               &fromMap),
              1);
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[0], 0x10005);

    int32_t notContainer = 0;
    EXPECT_EQ(
        DefaultMetaOperation_ConvertFrom(&notContainer, GetMetaClassDescription<float>(), nullptr, &fromInts),
        0);
}

// A container converted into itself stays as it is (adding while walking it must not run forever).
TEST_F(MetaContainers, ConvertIntoItself) {
    DCArray<int32_t> ints;
    ints.PushBack(1);
    ints.PushBack(2);
    MetaClassDescription* d = GetMetaClassDescription<DCArray<int32_t>>();
    MetaConvertFrom self{&ints, d};
    EXPECT_EQ(DefaultMetaOperation_ConvertFrom(&ints, d, nullptr, &self), 1);
    EXPECT_EQ(ints.GetSize(), 2);
}

// A plain array whose growth the heap refuses part-way (here: any block of 2,000 bytes or more, so the
// 1,000 stored ints never fit) has not read what the stream holds: the read fails, as for the arrays
// whose refused growth throws, instead of passing with the first elements only.
TEST_F(MetaContainers, PlainArrayReadFailsWhenTheHeapRefusesItsGrowth) {
    const uint32_t count = 1000;
    std::vector<uint8_t> bytes = {'E', 'R', 'T', 'M', 0, 0, 0, 0};
    for (uint32_t word = 0; word <= count; ++word) // the count, then the elements 1 ... 1000
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t((word == 0 ? count : word) >> (8 * i)));
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    DArray<int32_t> a;
    GlobalHeap::SetRefusalThresholdForTest(2000);
    const bool read = PerformMetaSerialize(r, &a, GetMetaClassDescription<DArray<int32_t>>());
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_FALSE(read);
    EXPECT_TRUE(r.HasError());
    EXPECT_LT(a.GetSize(), int(count));

    // With room, the same bytes read whole.
    MetaStream again;
    ASSERT_TRUE(cvtest::OpenRead(again, bytes));
    DArray<int32_t> b;
    EXPECT_TRUE(PerformMetaSerialize(again, &b, GetMetaClassDescription<DArray<int32_t>>()));
    ASSERT_EQ(b.GetSize(), int(count));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[999], 1000);
}

// A container of pointers that are never stored wrote a bare count (a map only its keys) and reported
// success: the pointers came back as that many empty ones, and the rows they named were lost without a
// word. Writing one fails instead, and the stream refuses to produce the file.
TEST_F(MetaContainers, ElementsThatAreNeverStoredFailTheWrite) {
    HeldRow row;
    List<Ptr<HeldRow>> list;
    list.push_back(Ptr<HeldRow>(&row));
    Map<int32_t, Ptr<HeldRow>> map;
    map[7] = Ptr<HeldRow>(&row);
    DCArray<Ptr<HeldRow>> array;
    array.PushBack(Ptr<HeldRow>(&row));
    struct Case {
        const char* what;
        void* object;
        MetaClassDescription* type;
    };
    const Case cases[] = {
        {"list", &list, GetMetaClassDescription<List<Ptr<HeldRow>>>()},
        {"map", &map, GetMetaClassDescription<Map<int32_t, Ptr<HeldRow>>>()},
        {"array", &array, GetMetaClassDescription<DCArray<Ptr<HeldRow>>>()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        MetaStream w;
        ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Plain)) << c.what;
        EXPECT_FALSE(PerformMetaSerialize(w, c.object, c.type)) << c.what;
        EXPECT_TRUE(w.HasError()) << c.what;
        EXPECT_FALSE(w.Close()) << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }

    // Empty, there is nothing to lose: the count of 0 is written and reads back empty.
    List<Ptr<HeldRow>> none, back;
    std::vector<uint8_t> bytes;
    {
        MetaStream w;
        ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Plain));
        EXPECT_TRUE(PerformMetaSerialize(w, &none, GetMetaClassDescription<List<Ptr<HeldRow>>>()));
        EXPECT_TRUE(w.Close());
    }
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    EXPECT_TRUE(PerformMetaSerialize(r, &back, GetMetaClassDescription<List<Ptr<HeldRow>>>()));
    EXPECT_TRUE(back.empty());
}
