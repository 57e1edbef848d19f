// Operations of the intrinsic types: text forms, bools, interpolation, equivalence, comparison,
// arithmetic, conversion and the once-only reports of missing operations.
#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/MetaClassTable.h"
#include "object/MetaDebugString.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"

namespace {

int RunOpOrDefault(MetaClassDescription* d, int32_t id, void* obj, void* ud) {
    MetaOperationFn fn = d->GetOperation(id);
    if (!fn)
        fn = GetMetaOperationDefault(id);
    return fn ? fn(obj, d, nullptr, ud) : -1;
}

template <class T> String ToText(MetaClassDescription* d, T v) {
    String out = "untouched";
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_ToString, &v, &out), 1);
    return out;
}

} // namespace

class MetaOperationsIntrinsic : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaClassDescriptions(); }
};

// The C formats per type: unsigned 32-bit types print as signed numbers and parse back to the same bits.
TEST_F(MetaOperationsIntrinsic, ToStringForms) {
    EXPECT_EQ(ToText(GetMetaClassDescription<bool>(), true), "True");
    EXPECT_EQ(ToText(GetMetaClassDescription<bool>(), false), "False");
    EXPECT_EQ(ToText(GetMetaClassDescription<int32_t>(), int32_t(-42)), "-42");
    EXPECT_EQ(ToText(GetMetaClassDescription<uint32_t>(), uint32_t(3000000000u)), "-1294967296");
    EXPECT_EQ(ToText(GetMetaClassDescription<ULong32>(), uint32_t(4294967295u)), "-1");
    EXPECT_EQ(ToText(GetMetaClassDescription<Long32>(), int32_t(-5)), "-5");
    EXPECT_EQ(ToText(GetMetaClassDescription<uint8_t>(), uint8_t(200)), "200");
    EXPECT_EQ(ToText(GetMetaClassDescription<uint16_t>(), uint16_t(65535)), "65535");
    EXPECT_EQ(ToText(GetMetaClassDescription<uint64_t>(), uint64_t(18446744073709551615ull)),
              "18446744073709551615");
    EXPECT_EQ(ToText(GetMetaClassDescription<float>(), 1.5f), "1.500000");
    EXPECT_EQ(ToText(GetMetaClassDescription<String>(), String("copy")), "copy");
    EXPECT_EQ(ToText(GetMetaClassDescription<Vector3>(), Vector3(1, 2, 3)), "1.000000,2.000000,3.000000");
    EXPECT_EQ(ToText(GetMetaClassDescription<Quaternion>(), Quaternion()),
              "0.000000,0.000000,0.000000,1.000000");
    // No text form: the default answers 0 and leaves the output alone.
    String out = "untouched";
    double d = 1.0;
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<double>(), eMetaOp_ToString, &d, &out), 0);
    EXPECT_EQ(out, "untouched");

    uint32_t back = 0;
    String text = "-1294967296";
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<uint32_t>(), eMetaOp_FromString, &back, &text), 1);
    EXPECT_EQ(back, 3000000000u);
    text = "-1";
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<ULong32>(), eMetaOp_FromString, &back, &text), 1);
    EXPECT_EQ(back, 4294967295u);
}

// Only the six exact texts are true.
TEST_F(MetaOperationsIntrinsic, BoolFromText) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {{"true", true}, {"1", true},      {"True", true}, {"TRUE", true},
                          {"t", true},    {"T", true},      {"yes", false}, {"tRUE", false},
                          {"", false},    {"true ", false}, {"0", false}};
    for (const Case& c : cases) {
        bool v = !c.value;
        String text = c.text;
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<bool>(), eMetaOp_FromString, &v, &text), 1);
        EXPECT_EQ(v, c.value) << c.text;
    }
    struct NumCase {
        const char* text;
        int32_t i;
        float f;
        uint64_t u64;
    };
    const NumCase nums[] = {{"12abc", 12, 12.0f, 12},
                            {"garbage", 0, 0.0f, 0},
                            {"-7.5", -7, -7.5f, 0},
                            {"18446744073709551615", -1, 1.8446744e19f, 18446744073709551615ull}};
    for (const NumCase& c : nums) {
        String text = c.text;
        int32_t i = 99;
        float f = 99;
        uint64_t u = 99;
        RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_FromString, &i, &text);
        RunOpOrDefault(GetMetaClassDescription<float>(), eMetaOp_FromString, &f, &text);
        RunOpOrDefault(GetMetaClassDescription<uint64_t>(), eMetaOp_FromString, &u, &text);
        EXPECT_EQ(f, c.f) << c.text;
        if (c.u64 || std::strcmp(c.text, "garbage") == 0) {
            EXPECT_EQ(u, c.u64) << c.text;
        }
        if (c.i != -1) {
            EXPECT_EQ(i, c.i) << c.text;
        }
    }
}

// Bools are written as one character and read from the one-character and the older four-byte forms,
// through the type's serialise operation.
TEST_F(MetaOperationsIntrinsic, BoolSerialiseForms) {
    for (bool value : {true, false}) {
        std::vector<uint8_t> bytes;
        MetaStream w;
        ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Plain));
        bool v = value;
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<bool>(), eMetaOp_Serialize, &v, &w), 1);
        ASSERT_TRUE(w.Close());
        ASSERT_EQ(bytes.size(), 9u);
        EXPECT_EQ(bytes[8], value ? '1' : '0');
    }
    struct Case {
        std::vector<uint8_t> body;
        bool value;
    };
    const Case cases[] = {{{0, 0, 0, 0}, false}, {{1, 0, 0, 0}, true}, {{'1'}, true}, {{'0'}, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        for (uint8_t b : {uint8_t('E'), uint8_t('R'), uint8_t('T'), uint8_t('M'), uint8_t(0), uint8_t(0),
                          uint8_t(0), uint8_t(0)})
            bytes.push_back(b);
        for (uint8_t b : c.body)
            bytes.push_back(b);
        bytes.push_back('X');
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        bool v = !c.value;
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<bool>(), eMetaOp_Serialize, &v, &r), 1);
        char next = 0;
        r.Serialize(next);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(next, 'X') << "the old form consumes four bytes";
    }
}

// Strings through their serialise operation, in every format: texts of every width read back whole into
// Strings that held something else, and a stream cut inside a text fails the operation, the String kept.
TEST_F(MetaOperationsIntrinsic, StringSerialiseRoundTripAndCut) {
    const char* const texts[] = {
        "", "ab", "abcde", "agent_12345", "sixteen bytes!!!", "a text of more than 16 bytes"};
    MetaClassDescription* const d = GetMetaClassDescription<String>();
    for (cvtest::Format f : cvtest::kAllFormats) {
        std::vector<uint8_t> bytes;
        MetaStream w;
        ASSERT_TRUE(cvtest::OpenWrite(w, bytes, f));
        for (const char* t : texts) {
            String v = t;
            EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &v, &w), 1);
        }
        ASSERT_TRUE(w.Close());
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        for (const char* t : texts) {
            String v = "an earlier text in the String";
            EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &v, &r), 1) << cvtest::FormatName(f) << " " << t;
            // A stored length of 0 leaves the String as it was.
            EXPECT_EQ(v, *t ? t : "an earlier text in the String") << cvtest::FormatName(f);
        }
        EXPECT_EQ(r.GetRemaining(), 0u) << cvtest::FormatName(f);
    }
    // Plain: the last text cut short by one byte.
    std::vector<uint8_t> bytes;
    MetaStream w;
    ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Plain));
    String whole = "agent_12345";
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &whole, &w), 1);
    ASSERT_TRUE(w.Close());
    bytes.pop_back();
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    String v = "kept";
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &v, &r), 0);
    EXPECT_EQ(v, "kept");
}

// Texts of 8 to 16 bytes read in place through the String's serialise operation, into Strings shorter,
// as long and longer: each ends at its first zero byte wherever that lies (in the first 8 bytes, in the
// last 8 only, in both when they overlap), bytes from 0x80 up are kept, the value after the text is
// read from where the text ends, and a text ending the stream (fewer than 16 bytes after its length)
// reads as any other. A failed stream serves no text; an emptied String with a heap buffer takes it.
TEST_F(MetaOperationsIntrinsic, StringSerialiseShortTextsInPlace) {
    struct Case {
        std::vector<uint8_t> text; // the stored bytes, as many as the length says
        const char* expected;
    };
    const Case cases[] = {
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefgh"},
        {{0, 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, ""},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}, "abcdefg"},
        {{'a', 'g', 'e', 'n', 't', '_', '1', '2', '3', '4', '5'}, "agent_12345"},
        {{'a', 'g', 'e', 'n', 't', '_', '1', '2', 0, '4', '5'}, "agent_12"},
        {{'a', 'g', 'e', 'n', 't', '_', '1', '2', '3', '4', 0}, "agent_1234"},
        {{'a', 'g', 'e', 'n', 't', 0, '1', '2', '3', '4', '5'}, "agent"},
        {{'s', 'i', 'x', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!', '!'},
         "sixteen bytes!!!"},
        {{'s', 'i', 'x', 't', 'e', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!', '!', 0}, "sixteen bytes!!"},
        {{'s', 'i', 'x', 't', 'e', 'e', 'n', ' ', 0, 'y', 't', 'e', 's', '!', '!', '!'}, "sixteen "},
        // "café_naïve" in UTF-8, then bytes 0x80 and 0xFF beside ASCII at the same place in both halves.
        {{'c', 'a', 'f', 0xC3, 0xA9, '_', 'n', 'a', 0xC3, 0xAF, 'v', 'e'}, "caf\xC3\xA9_na\xC3\xAFve"},
        {{0x80, 'b', 0xFF, 'd', 'e', 'f', 'g', 'h', 'i', 0x81},
         "\x80"
         "b\xFF"
         "defghi\x81"},
    };
    MetaClassDescription* const d = GetMetaClassDescription<String>();
    const char* const before[] = {"", "short", "0123456789abcdef",
                                  "a text longer than every case, on the heap"};
    for (const Case& c : cases) {
        for (const bool last : {false, true}) {
            std::vector<uint8_t> bytes;
            cvtest::PutU32(bytes, MetaStream::kMagicERTM);
            cvtest::PutU32(bytes, 0);
            cvtest::PutU32(bytes, uint32_t(c.text.size()));
            bytes.insert(bytes.end(), c.text.begin(), c.text.end());
            if (!last)
                cvtest::PutU32(bytes, 0xCAFEF00D);
            for (const char* initial : before) {
                const std::string where = std::string(c.expected) + (last ? " ending the stream" : "") +
                                          " into \"" + initial + "\"";
                MetaStream r;
                ASSERT_TRUE(cvtest::OpenRead(r, bytes));
                String v = initial;
                EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &v, &r), 1) << where;
                EXPECT_EQ(v, c.expected) << where;
                EXPECT_EQ(std::strlen(v.c_str()), v.size()) << where;
                cvtest::ExpectSentinelThenEnd(r, last, where);

                MetaStream failed;
                ASSERT_TRUE(cvtest::OpenRead(failed, bytes));
                failed.SetError();
                String kept = initial;
                EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &kept, &failed), 0) << where;
                EXPECT_EQ(kept, initial) << where;
            }
            // An empty String that keeps the heap buffer of a longer text it held takes the text there.
            String emptied = "a text longer than every case, on the heap";
            emptied.clear();
            MetaStream again;
            ASSERT_TRUE(cvtest::OpenRead(again, bytes));
            EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &emptied, &again), 1) << c.expected;
            EXPECT_EQ(emptied, c.expected);
            EXPECT_EQ(std::strlen(emptied.c_str()), emptied.size()) << c.expected;
        }
    }
}

// Integer interpolation truncates the scaled difference; steps switch at 0.5.
TEST_F(MetaOperationsIntrinsic, Interpolation) {
    struct IntCase {
        int32_t a, b;
        float t;
        int32_t r;
    };
    const IntCase ints[] = {{10, 0, 0.25f, 8},
                            {0, 10, 0.25f, 2},
                            {-10, 10, 0.5f, 0},
                            {5, 5, 0.7f, 5},
                            {INT32_MIN, INT32_MAX, 0.0f, INT32_MIN},
                            // A step out of the int range truncates to the most negative int.
                            {0, 10, 1e30f, INT32_MIN},
                            {0, 10, std::nanf(""), INT32_MIN},
                            {7, 10, -1e30f, INT32_MIN + 7}};
    for (const IntCase& c : ints) {
        int32_t a = c.a;
        MetaInterpolate d{c.t, &c.b};
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_Interpolate, &a, &d), 1);
        EXPECT_EQ(a, c.r) << c.a << "->" << c.b << " by " << c.t;
    }
    struct ULongCase {
        uint32_t a, b;
        float t;
        uint32_t r;
    };
    const ULongCase ulongs[] = {{10, 5, 0.5f, 8},
                                {0, 4000000000u, 0.5f, 2000000000u},
                                {4000000000u, 0, 1.0f, 0},
                                {3, 10, 1e30f, 3},
                                {3, 10, std::nanf(""), 3}};
    for (const ULongCase& c : ulongs) {
        uint32_t a = c.a;
        MetaInterpolate d{c.t, &c.b};
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<ULong32>(), eMetaOp_Interpolate, &a, &d), 1);
        EXPECT_EQ(a, c.r) << c.a << "->" << c.b;
    }
    float f = 1.0f;
    const float fb = 3.0f;
    MetaInterpolate df{0.25f, &fb};
    RunOpOrDefault(GetMetaClassDescription<float>(), eMetaOp_Interpolate, &f, &df);
    EXPECT_FLOAT_EQ(f, 1.5f);

    for (float t : {0.49f, 0.5f}) {
        bool b = false;
        const bool other = true;
        MetaInterpolate db{t, &other};
        RunOpOrDefault(GetMetaClassDescription<bool>(), eMetaOp_Interpolate, &b, &db);
        EXPECT_EQ(b, t >= 0.5f);
        String s = "mine";
        const String os = "theirs";
        MetaInterpolate ds{t, &os};
        RunOpOrDefault(GetMetaClassDescription<String>(), eMetaOp_Interpolate, &s, &ds);
        EXPECT_EQ(s, t >= 0.5f ? "theirs" : "mine");
    }
    Vector3 v(0, 0, 0);
    const Vector3 vb(2, 4, -8);
    MetaInterpolate dv{0.25f, &vb};
    RunOpOrDefault(GetMetaClassDescription<Vector3>(), eMetaOp_Interpolate, &v, &dv);
    EXPECT_EQ(v, Vector3(0.5f, 1.0f, -2.0f));
    Quaternion q;
    Quaternion qb;
    qb.SetEuler(0, 1.0f, 0);
    MetaInterpolate dq{0.5f, &qb};
    RunOpOrDefault(GetMetaClassDescription<Quaternion>(), eMetaOp_Interpolate, &q, &dq);
    Quaternion expect;
    expect.SetEuler(0, 0.5f, 0);
    EXPECT_NEAR(q.y, expect.y, 1e-5f);
    EXPECT_NEAR(q.w, expect.w, 1e-5f);

    // A transform blends both halves: a quarter of the way from the identity at the origin to a half
    // turn about y at (4, 0, -8) is an eighth of a turn at (1, 0, -2).
    Transform t;
    const Transform tb(Quaternion(0, 1, 0, 0), Vector3(4, 0, -8));
    MetaInterpolate dt{0.25f, &tb};
    ASSERT_EQ(RunOpOrDefault(GetMetaClassDescription<Transform>(), eMetaOp_Interpolate, &t, &dt), 1);
    EXPECT_EQ(t.mTrans, Vector3(1, 0, -2));
    EXPECT_NEAR(t.mRot.y, std::sin(0.3926991f), 1e-5f);
    EXPECT_NEAR(t.mRot.w, std::cos(0.3926991f), 1e-5f);
    EXPECT_NEAR(t.mRot.x, 0.0f, 1e-6f);
}

// Scalars compare their bytes: 0.0 and -0.0 differ, the same NaN bits are equal; vectors use distance.
TEST_F(MetaOperationsIntrinsic, Equivalence) {
    const float nan = std::nanf("1");
    struct Case {
        float a, b;
        bool equal;
    };
    const Case cases[] = {
        {0.0f, -0.0f, false}, {nan, nan, true}, {1.0f, 1.0f, true}, {1.0f, 1.0000001f, false}};
    for (const Case& c : cases) {
        float a = c.a;
        MetaEquivalence e{!c.equal, &c.b};
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<float>(), eMetaOp_Equivalence, &a, &e), 1);
        EXPECT_EQ(e.mbEqual, c.equal) << c.a << " " << c.b;
    }
    String s1 = "abc", s2 = "abc", s3 = "abd";
    MetaEquivalence es{false, &s2};
    RunOpOrDefault(GetMetaClassDescription<String>(), eMetaOp_Equivalence, &s1, &es);
    EXPECT_TRUE(es.mbEqual);
    es = {true, &s3};
    RunOpOrDefault(GetMetaClassDescription<String>(), eMetaOp_Equivalence, &s1, &es);
    EXPECT_FALSE(es.mbEqual);
    Vector3 v(0, 0, 0);
    const Vector3 near(0.00005f, 0, 0), far(0.0002f, 0, 0);
    MetaEquivalence ev{false, &near};
    RunOpOrDefault(GetMetaClassDescription<Vector3>(), eMetaOp_Equivalence, &v, &ev);
    EXPECT_TRUE(ev.mbEqual);
    ev = {true, &far};
    RunOpOrDefault(GetMetaClassDescription<Vector3>(), eMetaOp_Equivalence, &v, &ev);
    EXPECT_FALSE(ev.mbEqual);
}

// Comparison by kind (NaN: all false) and arithmetic that wraps in the type's width.
TEST_F(MetaOperationsIntrinsic, ComparisonAndArithmetic) {
    const float nan = std::nanf("");
    float a = nan;
    MetaComparison c{true, true, true, &a};
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<float>(), eMetaOp_Comparison, &a, &c), 1);
    EXPECT_FALSE(c.mbEqual || c.mbGreater || c.mbLess);

    uint8_t u = 200;
    const uint8_t u2 = 100;
    uint8_t ur = 0;
    MetaArithmetic add{0, &u2, &ur};
    RunOpOrDefault(GetMetaClassDescription<uint8_t>(), eMetaOp_Arithmetic, &u, &add);
    EXPECT_EQ(ur, 44);
    int32_t i = INT32_MAX;
    const int32_t one = 1;
    int32_t ir = 0;
    MetaArithmetic iadd{0, &one, &ir};
    RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_Arithmetic, &i, &iadd);
    EXPECT_EQ(ir, INT32_MIN);
    MetaArithmetic isub{1, &one, &ir};
    RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_Arithmetic, &i, &isub);
    EXPECT_EQ(ir, INT32_MAX - 1);
    ir = 5;
    MetaArithmetic other{7, &one, &ir};
    RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_Arithmetic, &i, &other);
    EXPECT_EQ(ir, 5);
    uint8_t a8 = 250, b8 = 5;
    MetaComparison c8{false, false, false, &b8};
    RunOpOrDefault(GetMetaClassDescription<uint8_t>(), eMetaOp_Comparison, &a8, &c8);
    EXPECT_TRUE(c8.mbGreater) << "unsigned bytes compare unsigned";
}

// A missing comparison or arithmetic is reported once per type however often it runs.
TEST_F(MetaOperationsIntrinsic, MissingOperationReportedOnce) {
    // A fresh type each time the test runs (the report is once per process): made at run time, as
    // script enumerations are, and kept registered for good.
    static int run = 0;
    const std::string name = "reporttest::Thing" + std::to_string(run++);
    MetaClassDescription& d = *MetaClassDescription::CreateOnHeap(("struct " + name).c_str());
    d.Initialize(d.mpTypeInfoName);
    d.mClassSize = 4;
    int32_t value = 3, result = 11;
    MetaArithmetic a{0, &value, &result};
    MetaComparison c{};
    c.mpOther = &value;
    struct Case {
        int32_t id;
        void* data;
        std::string text;
    };
    const Case cases[] = {
        {eMetaOp_Arithmetic, &a, "Need to implement MetaOperation_Arithmetic for \"" + name + "\""},
        {eMetaOp_Comparison, &c, "Need to implement MetaOperation_Comparison for \"" + name + "\""},
    };
    for (const Case& k : cases) {
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(RunOpOrDefault(&d, k.id, &value, k.data), 0);
        EXPECT_EQ(ConsoleBase::Get().GetTotalLines() - before, 1u) << k.text;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mText, k.text);
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, 0);
    }
    EXPECT_EQ(result, 11);
}

// Scalar conversions: int from bool and unsigned int; unsigned long from int; String from nothing;
// the generic default takes short and long from int.
TEST_F(MetaOperationsIntrinsic, ConvertFrom) {
    int32_t i = 0;
    bool t = true;
    MetaConvertFrom fromBool{&t, GetMetaClassDescription<bool>()};
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_ConvertFrom, &i, &fromBool), 1);
    EXPECT_EQ(i, 1);
    uint32_t big = 0xFFFFFFFEu;
    MetaConvertFrom fromUInt{&big, GetMetaClassDescription<uint32_t>()};
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_ConvertFrom, &i, &fromUInt), 1);
    EXPECT_EQ(i, -2);
    float f = 2.0f;
    MetaConvertFrom fromFloat{&f, GetMetaClassDescription<float>()};
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_ConvertFrom, &i, &fromFloat), 0);
    int32_t src = 0x12345;
    MetaConvertFrom fromInt{&src, GetMetaClassDescription<int32_t>()};
    int16_t sh = 0;
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<int16_t>(), eMetaOp_ConvertFrom, &sh, &fromInt), 1);
    EXPECT_EQ(sh, 0x2345);
    uint32_t ul = 0;
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<ULong32>(), eMetaOp_ConvertFrom, &ul, &fromInt), 1);
    EXPECT_EQ(ul, 0x12345u);
    String s;
    EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<String>(), eMetaOp_ConvertFrom, &s, &fromInt), 0);
}

// Registration runs again without adding a second record for any id.
TEST_F(MetaOperationsIntrinsic, RegisteringTwiceIsHarmless) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* d = GetMetaClassDescription<int32_t>();
    bool seen[64] = {};
    for (const MetaOperation* o = d->mpFirstOperation; o; o = o->mpNext) {
        ASSERT_LT(o->id, 64);
        EXPECT_FALSE(seen[o->id]) << "id " << o->id << " twice";
        seen[o->id] = true;
    }
    EXPECT_TRUE(seen[eMetaOp_Serialize] && seen[eMetaOp_Interpolate] && seen[eMetaOp_ToString]);
}

namespace checktest {
struct Two {
    int32_t a;
    float b;
};
} // namespace checktest
namespace collecttest {
struct Holder {
    Vector3 a;
    int32_t n;
    Vector3 b;
};
} // namespace collecttest

template <> struct MetaTypeTable<checktest::Two> {
    static constexpr const char* kName = "checktest::Two";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&checktest::Two::a>("a"),
        MetaMember<&checktest::Two::b>("b"),
    };
};
template <> struct MetaTypeTable<collecttest::Holder> {
    static constexpr const char* kName = "collecttest::Holder";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&collecttest::Holder::a>("a"),
        MetaMember<&collecttest::Holder::n>("n"),
        MetaMember<&collecttest::Holder::b>("b"),
    };
};

// The state check folds each scalar's bytes and String's text with CRC-32 through the member walk.
TEST_F(MetaOperationsIntrinsic, CheckState) {
    MetaClassDescription* const d = GetMetaClassDescription<checktest::Two>();
    checktest::Two two{7, 2.5f};
    MetaCheckState c{0, false};
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_CheckState, &two, &c), 1);
    uint32_t expect = CRC32(0, &two.a, 4);
    expect = CRC32(expect, &two.b, 4);
    EXPECT_EQ(c.mChecksum, expect);
}

// Collecting by type walks members recursively and stops at a hit: the Vector3 members of an object,
// but not the floats inside them.
TEST_F(MetaOperationsIntrinsic, CollectTyped) {
    MetaClassDescription* const d = GetMetaClassDescription<collecttest::Holder>();
    collecttest::Holder h{};
    CollectTypedArray vectors(GetMetaClassDescription<Vector3>());
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_CollectTyped, &h, &vectors), 1);
    ASSERT_EQ(vectors.mpArray->mCount, 2);
    EXPECT_EQ(vectors.mpArray->mpItems[0], &h.a);
    EXPECT_EQ(vectors.mpArray->mpItems[1], &h.b);
    CollectTypedArray floats(GetMetaClassDescription<float>());
    RunOpOrDefault(d, eMetaOp_CollectTyped, &h, &floats);
    EXPECT_EQ(floats.mpArray->mCount, 6);
}

// A Symbol is written as its 8 bytes and an empty debug string, records its type in the class table,
// reads from text and has no text form of its own.
TEST_F(MetaOperationsIntrinsic, SymbolOperations) {
    MetaClassDescription* d = GetMetaClassDescription<Symbol>();
    Symbol sym(0x0123456789ABCDEFull);
    std::vector<uint8_t> bytes;
    MetaStream w;
    ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Plain));
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_Serialize, &sym, &w), 1);
    ASSERT_TRUE(w.Close());
    ASSERT_EQ(bytes.size(), 8u + 12u + 12u);
    const std::vector<uint8_t> tail(bytes.end() - 12, bytes.end());
    const std::vector<uint8_t> expect = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0, 0, 0, 0};
    EXPECT_EQ(tail, expect);
    EXPECT_EQ(bytes[4], 1) << "one class entry";

    Symbol fromText;
    String text = "ABC";
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_FromString, &fromText, &text), 1);
    EXPECT_EQ(fromText.GetCRC(), 0x66501A349A0E0855ull);
    String out = "x";
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_ToString, &fromText, &out), 1);
    EXPECT_TRUE(out.empty());
    Symbol converted;
    MetaConvertFrom c{&text, GetMetaClassDescription<String>()};
    EXPECT_EQ(RunOpOrDefault(d, eMetaOp_ConvertFrom, &converted, &c), 1);
    EXPECT_EQ(converted, fromText);
}

// Texts of numbers beyond 32 bits saturate as the platform's 32-bit conversions do; a minus sign
// before an unsigned long negates in 32 bits.
TEST_F(MetaOperationsIntrinsic, OutOfRangeNumberTexts) {
    struct Case {
        const char* text;
        int32_t asInt;
        uint32_t asULong;
    };
    const Case cases[] = {
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", INT32_MAX, 2147483648u},
        {"-2147483649", INT32_MIN, 2147483647u},
        {"99999999999", INT32_MAX, 0xFFFFFFFFu},
        {"-99999999999", INT32_MIN, 0xFFFFFFFFu},
        {"4294967295", INT32_MAX, 0xFFFFFFFFu},
        {"4294967296", INT32_MAX, 0xFFFFFFFFu},
        {"  -1", -1, 0xFFFFFFFFu},
        {"+12x", 12, 12u},
        {"-", 0, 0u},
        {"- 5", 0, 0u},
    };
    for (const Case& c : cases) {
        String text = c.text;
        int32_t i = 99;
        uint32_t ui = 99;
        uint32_t ul = 99;
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<int32_t>(), eMetaOp_FromString, &i, &text), 1);
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<uint32_t>(), eMetaOp_FromString, &ui, &text), 1);
        EXPECT_EQ(RunOpOrDefault(GetMetaClassDescription<ULong32>(), eMetaOp_FromString, &ul, &text), 1);
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_EQ(ui, uint32_t(c.asInt)) << c.text;
        EXPECT_EQ(ul, c.asULong) << c.text;
    }
}
