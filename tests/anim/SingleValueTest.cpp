// Constant animated values: what they compute for every type and additive flag, their stored form (the
// held value alone) and the packed forms of the two compact classes.
#include <gtest/gtest.h>

#include <vector>

#include "anim/Animation.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/SingleValue.h"
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Transform.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/object/StreamTestSupport.h"

namespace cvtest {
namespace {

template <class T>
ComputedValue<T> ComputeSingle(const T& held, bool additive, float contribution,
                               const ComputedValue<T>& start = ComputedValue<T>()) {
    SingleValue<T> value;
    value.mValue = held;
    if (additive)
        value.mFlags |= eValueAdditive;
    ComputedValue<T> record = start;
    value.ComputeValue(&record, nullptr, 3.0f, &contribution);
    return record;
}

// Additive values are scaled below full contribution only for numbers, vectors and rotations; a plain
// value passes its contribution through, also 0. A value that scaled a colour or an int would darken or
// truncate what an additive track adds.
TEST(SingleValue, ComputeByTypeAndAdditiveFlag) {
    ComputedValue<float> untouched;
    untouched.mValue = 7.0f;
    const ComputedValue<float> half = ComputeSingle(4.0f, true, 0.5f, untouched);
    EXPECT_EQ(half.mAdditiveValue, 2.0f);
    EXPECT_EQ(half.mContribution, 0.0f);
    EXPECT_EQ(half.mValue, 7.0f);
    EXPECT_EQ(ComputeSingle(4.0f, true, 1.0f).mAdditiveValue, 4.0f);
    const ComputedValue<float> plain = ComputeSingle(4.0f, false, 0.0f);
    EXPECT_EQ(plain.mValue, 4.0f);
    EXPECT_EQ(plain.mContribution, 0.0f);
    EXPECT_EQ(ComputeSingle(4.0f, false, 0.25f).mContribution, 0.25f);

    const Quaternion turn(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    EXPECT_EQ(ComputeSingle(turn, true, 0.0f).mAdditiveValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ComputeSingle(turn, true, 1.0f).mAdditiveValue, turn);

    const ComputedValue<Vector3> vector = ComputeSingle(Vector3(2.0f, -4.0f, 6.0f), true, 0.5f);
    EXPECT_EQ(vector.mAdditiveValue, Vector3(1.0f, -2.0f, 3.0f));

    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(ComputeSingle(red, true, 0.25f).mAdditiveValue, red);
    EXPECT_EQ(ComputeSingle(int32_t(9), true, 0.25f).mAdditiveValue, 9);

    Transform moved;
    moved.mTrans = Vector3(2.0f, 0.0f, 0.0f);
    const ComputedValue<Transform> additive = ComputeSingle(moved, true, 0.5f);
    EXPECT_EQ(additive.mAdditiveValue.mTrans, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(additive.mTranslationContribution, 0.0f);
    EXPECT_EQ(additive.mRotationContribution, 0.0f);
    const ComputedValue<Transform> whole = ComputeSingle(moved, false, 0.75f);
    EXPECT_EQ(whole.mValue.mTrans, Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(whole.mTranslationContribution, 0.75f);
    EXPECT_EQ(whole.mRotationContribution, 0.75f);
}

// Defaults a freshly made value holds, and a copy keeps name, flags and value.
TEST(SingleValue, DefaultsAndCopies) {
    EXPECT_EQ(SingleValue<Quaternion>().mValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SingleValue<Color>().mValue.a, 1.0f);
    EXPECT_EQ(SingleValue<Polar>().mValue.mR, 1.0f);
    EXPECT_TRUE(SingleValue<float>().IsConstant());
    SingleValue<String> text;
    text.mName = Symbol("caption");
    text.mFlags = eValueAdditive | 0x03000000u;
    text.mValue = "hello";
    const SingleValue<String> copy(text);
    EXPECT_EQ(copy.mName, Symbol("caption"));
    EXPECT_EQ(copy.mFlags, text.mFlags);
    EXPECT_EQ(copy.mValue, String("hello"));
}

std::vector<uint8_t> WriteWith(MetaClassDescription* description, void* object) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(OpenWrite(s, bytes, Format::Plain));
    EXPECT_TRUE(PerformMetaSerialize(s, object, description));
    EXPECT_TRUE(s.Close());
    return bytes;
}

// The held value alone is stored: the same bytes as the value by itself, and reading leaves the name and
// flags as they were.
TEST(SingleValue, StoredAsTheHeldValueAlone) {
    RegisterMetaClassDescriptions();
    SingleValue<String> held;
    held.mName = Symbol("line");
    held.mFlags = 0x10;
    held.mValue = "wave";
    String alone("wave");
    EXPECT_EQ(PlainBody(WriteWith(GetSingleValueDescription<String>(), &held)),
              PlainBody(WriteWith(GetMetaClassDescription<String>(), &alone)));

    std::vector<uint8_t> bytes = WriteWith(GetSingleValueDescription<String>(), &held);
    SingleValue<String> read;
    read.mName = Symbol("kept");
    read.mFlags = 0x20000;
    MetaStream s;
    ASSERT_TRUE(OpenRead(s, bytes));
    EXPECT_TRUE(PerformMetaSerialize(s, &read, GetSingleValueDescription<String>()));
    EXPECT_EQ(read.mValue, String("wave"));
    EXPECT_EQ(read.mName, Symbol("kept"));
    EXPECT_EQ(read.mFlags, 0x20000u);
}

// A held value that cannot be read is not reported as read.
TEST(SingleValue, FailedReadIsReported) {
    RegisterMetaClassDescriptions();
    SingleValue<Vector3> held;
    std::vector<uint8_t> bytes = WriteWith(GetSingleValueDescription<Vector3>(), &held);
    bytes.resize(bytes.size() - 4);
    MetaStream s;
    ASSERT_TRUE(OpenRead(s, bytes));
    SingleValue<Vector3> read;
    EXPECT_EQ(RunMetaOperation(&read, GetSingleValueDescription<Vector3>(), nullptr, eMetaOp_Serialize, &s),
              eMetaOp_Fail);
}

// A stream holding one 32-bit word, optionally followed by three floats.
std::vector<uint8_t> CodeStream(uint32_t code, const float* full = nullptr) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(OpenWrite(s, bytes, Format::Plain));
    s.Serialize(code);
    for (int i = 0; full && i < 3; ++i) {
        float f = full[i];
        s.Serialize(f);
    }
    EXPECT_TRUE(s.Close());
    return bytes;
}

// The packed vector code: three 10-bit levels over the range picked by the top two bits; range 3 is the
// zero vector whatever the levels, and only the all-ones code escapes to a full vector.
TEST(SingleVector3Value, ReadsPackedCodes) {
    RegisterMetaClassDescriptions();
    const float full[3] = {0.125f, -7.5f, 1000.0f};
    struct Case {
        uint32_t code;
        Vector3 expected;
        const float* follow;
    };
    const Case cases[] = {
        {0x00000000u, Vector3(-1.0f, -1.0f, -1.0f), nullptr},
        {0x80000000u | 0x3FFFFFFFu, Vector3(2.0f, 2.0f, 2.0f), nullptr},
        {0xC0000000u | 0x12345u, Vector3(0.0f, 0.0f, 0.0f), nullptr},
        {0xFFFFFFFEu, Vector3(0.0f, 0.0f, 0.0f), nullptr},
        {0x40000000u | (1023u << 10), Vector3(-1.5f, 1.5f, -1.5f), nullptr},
        {0xFFFFFFFFu, Vector3(0.125f, -7.5f, 1000.0f), full},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = CodeStream(c.code, c.follow);
        MetaStream s;
        ASSERT_TRUE(OpenRead(s, bytes));
        SingleVector3Value value;
        EXPECT_TRUE(PerformMetaSerialize(s, &value, GetMetaClassDescription<SingleVector3Value>()));
        EXPECT_EQ(value.mValue, c.expected) << std::hex << c.code;
        EXPECT_EQ(s.GetRemaining(), 0u) << std::hex << c.code;
    }
}

// A packed constant whose bytes run out is not reported as read: the escape without its full vector, and a
// rotation word cut short.
TEST(SingleVector3Value, CutShortReadsFail) {
    RegisterMetaClassDescriptions();
    const float full[3] = {1.0f, 2.0f, 3.0f};
    std::vector<uint8_t> vector = CodeStream(0xFFFFFFFFu, full);
    vector.resize(vector.size() - 4);
    MetaStream vs;
    ASSERT_TRUE(OpenRead(vs, vector));
    SingleVector3Value v;
    EXPECT_EQ(
        RunMetaOperation(&v, GetMetaClassDescription<SingleVector3Value>(), nullptr, eMetaOp_Serialize, &vs),
        eMetaOp_Fail);
    std::vector<uint8_t> word = CodeStream(0x12345678u);
    word.resize(word.size() - 2);
    MetaStream qs;
    ASSERT_TRUE(OpenRead(qs, word));
    SingleQuaternionValue q;
    EXPECT_EQ(RunMetaOperation(&q, GetMetaClassDescription<SingleQuaternionValue>(), nullptr,
                               eMetaOp_Serialize, &qs),
              eMetaOp_Fail);
}

// The engine writes no packed levels: the escape code, then the full vector (three floats).
TEST(SingleVector3Value, WritingStoresTheEscapedFullVector) {
    RegisterMetaClassDescriptions();
    SingleVector3Value value;
    value.mValue = Vector3(1.0f, 2.0f, 3.0f);
    const std::vector<uint8_t> body =
        PlainBody(WriteWith(GetMetaClassDescription<SingleVector3Value>(), &value));
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                                           0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40};
    EXPECT_EQ(body, expected);
}

// An animation saved with a packed constant vector reads back whole: the vector is kept, and the value
// saved after it is read from its own bytes.
TEST(SingleVector3Value, ASavedAnimationKeepsTheVector) {
    RegisterMetaClassDescriptions();
    Animation animation;
    auto* const vector = new SingleVector3Value;
    vector->mName = Symbol("offset");
    vector->mValue = Vector3(0.125f, -7.5f, 1000.0f);
    animation.AddValue(vector);
    auto* const alpha = new SingleValue<float>;
    alpha->mName = Symbol("alpha");
    alpha->mValue = 0.75f;
    animation.AddValue(alpha);
    Animation saved;
    ASSERT_TRUE(animtest::ReadAnimation(animtest::WriteAnimation(animation), saved));
    ASSERT_EQ(saved.GetValueCount(), 2);
    ASSERT_EQ(saved.GetValue(0)->GetMetaClassDescription(), GetMetaClassDescription<SingleVector3Value>());
    EXPECT_EQ(static_cast<SingleVector3Value*>(saved.GetValue(0))->mValue, Vector3(0.125f, -7.5f, 1000.0f));
    EXPECT_EQ(saved.GetValue(0)->mName, Symbol("offset"));
    EXPECT_EQ(static_cast<SingleValue<float>*>(saved.GetValue(1))->mValue, 0.75f);
    EXPECT_EQ(saved.GetValue(1)->mName, Symbol("alpha"));
}

// One packed word each way: what is written is the rotation's packed word, and reading unpacks it.
TEST(SingleQuaternionValue, PackedWordBothWays) {
    RegisterMetaClassDescriptions();
    SingleQuaternionValue value;
    value.mValue = Quaternion(0.0f, 0.6f, 0.0f, 0.8f);
    const uint32_t word = Quaternion(value.mValue).Pack32();
    std::vector<uint8_t> bytes = WriteWith(GetMetaClassDescription<SingleQuaternionValue>(), &value);
    const std::vector<uint8_t> body = PlainBody(bytes);
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(uint32_t(body[0]) | uint32_t(body[1]) << 8 | uint32_t(body[2]) << 16 | uint32_t(body[3]) << 24,
              word);
    MetaStream s;
    ASSERT_TRUE(OpenRead(s, bytes));
    SingleQuaternionValue read;
    EXPECT_TRUE(PerformMetaSerialize(s, &read, GetMetaClassDescription<SingleQuaternionValue>()));
    EXPECT_EQ(read.mValue, Quaternion().Unpack32(word));
}

} // namespace
} // namespace cvtest
