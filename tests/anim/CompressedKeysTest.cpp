// Generic compressed keys: the stored form our writer makes read back into the value buffer (plain types)
// or a heap block (the others), sampling per type (no keys, one key, the ends, interior key times, tiny
// gaps, additive scaling, discrete switches, phoneme segments), copies that never free what their source
// frees, and damaged forms failing the read (through an animation with one console line).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "anim/Animation.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/Console.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/CompressedKeysBytes.h"

namespace {

using keys_bytes::KeysFile;
using keys_bytes::LoadedKeys;

template <class T> ComputedValue<T> CkSample(CompressedKeys<T>& keys, float time, float contribution = 1.0f) {
    ComputedValue<T> record;
    keys.ComputeValue(&record, nullptr, time, &contribution);
    return record;
}

// Three keys at 0, 1 and 2 of the given modes.
template <class T>
std::vector<uint8_t> CkThree(const T& a, const T& b, const T& c, int32_t m0, int32_t m1,
                             int32_t m2 = eTangentKnot) {
    return KeysFile<T>({a, b, c}, {0.0f, 1.0f, 2.0f}, {m0, m1, m2});
}

class CompressedKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

} // namespace

// The stored form: count, then value and time per key, then ceil(n / 4) mode bytes; key 4's mode lies in
// the low two bits of the second byte. The plain values, times and modes come from the value buffer in
// that order, each share rounded up to 4 bytes.
TEST_F(CompressedKeysTest, FiveKeysTakeTwoModeBytes) {
    const std::vector<uint8_t> file =
        KeysFile<float>({0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f},
                        {eTangentKnot, eTangentKnot, eTangentSmooth, eTangentKnot, eTangentFlat});
    LoadedKeys<float> loaded(file);
    ASSERT_TRUE(loaded.mbRead);
    EXPECT_EQ(loaded.mStream.GetRemaining(), 0u);
    EXPECT_EQ(loaded.mKeys.mKeyCount, 5);
    EXPECT_EQ(loaded.mContext.mBufferUsed, 20u + 20u + 4u);
    EXPECT_EQ(loaded.mKeys.mpKeyModes[0], 0x65); // codes knot 1, knot 1, smooth 2, knot 1
    EXPECT_EQ(loaded.mKeys.mpKeyModes[1], 0x03); // flat 3
    EXPECT_EQ(loaded.mKeys.GetKeyMode(4), eTangentFlat);
    EXPECT_EQ(loaded.mKeys.mOwnedArrays, 0);
    EXPECT_EQ(static_cast<void*>(loaded.mKeys.mpKeyValues), loaded.mBuffer.data());
    // 2 + 5 x (4 + 4) + 2 bytes after the stream's own header.
    EXPECT_EQ(loaded.mKeys.mpKeyTimes[4], 4.0f);
    EXPECT_EQ(CkSample(loaded.mKeys, 0.5f).mValue, 0.5f);
}

// No keys: the two count bytes alone, nothing from the buffer, the empty value with contribution 0; an
// additive rotation is the identity.
TEST_F(CompressedKeysTest, NoKeys) {
    const std::vector<uint8_t> file = KeysFile<Quaternion>({}, {}, {});
    LoadedKeys<Quaternion> loaded(file);
    ASSERT_TRUE(loaded.mbRead);
    EXPECT_EQ(loaded.mContext.mBufferUsed, 0u);
    EXPECT_EQ(loaded.mKeys.mpKeyValues, nullptr);
    ComputedValue<Quaternion> record;
    record.mContribution = 0.7f;
    float c = 1.0f;
    loaded.mKeys.ComputeValue(&record, nullptr, 1.0f, &c);
    EXPECT_EQ(record.mValue, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(record.mContribution, 0.0f);
    loaded.mKeys.mFlags |= eValueAdditive;
    loaded.mKeys.ComputeValue(&record, nullptr, 1.0f, &c);
    EXPECT_EQ(record.mAdditiveValue, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));

    LoadedKeys<float> none(KeysFile<float>({}, {}, {}));
    ASSERT_TRUE(none.mbRead);
    ComputedValue<float> f;
    f.mValue = 5.0f;
    f.mContribution = 0.3f;
    none.mKeys.ComputeValue(&f, nullptr, 0.0f, &c);
    EXPECT_EQ(f.mValue, 0.0f);
    EXPECT_EQ(f.mContribution, 0.0f);

    LoadedKeys<Transform> transform(KeysFile<Transform>({}, {}, {}));
    transform.mKeys.mFlags |= eValueAdditive;
    const ComputedValue<Transform> t = CkSample(transform.mKeys, 0.0f);
    EXPECT_EQ(t.mAdditiveValue.mRot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(t.mRotationContribution, 0.0f);
    EXPECT_EQ(t.mTranslationContribution, 0.0f);
}

// One key answers at every time; before the first key the first, at and after the last the last; an
// interior key's own time samples the segment that starts there at u = 0.
TEST_F(CompressedKeysTest, EndsAndInteriorKeys) {
    LoadedKeys<Vector3> one(KeysFile<Vector3>({Vector3(1.0f, 2.0f, 3.0f)}, {0.5f}, {eTangentSmooth}));
    ASSERT_TRUE(one.mbRead);
    for (const float time : {-10.0f, 0.5f, 0.6f, 100.0f})
        EXPECT_EQ(CkSample(one.mKeys, time, 0.3f).mValue, Vector3(1.0f, 2.0f, 3.0f)) << time;
    EXPECT_EQ(CkSample(one.mKeys, 0.0f, 0.3f).mContribution, 0.3f);

    LoadedKeys<float> three(CkThree(10.0f, 20.0f, 40.0f, eTangentKnot, eTangentKnot));
    ASSERT_TRUE(three.mbRead);
    struct Case {
        float time;
        float expect;
    };
    const Case cases[] = {{-1.0f, 10.0f}, {0.0f, 10.0f}, {0.25f, 12.5f}, {1.0f, 20.0f},
                          {1.5f, 30.0f},  {2.0f, 40.0f}, {3.0f, 40.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(CkSample(three.mKeys, c.time).mValue, c.expect) << c.time;

    // A handle switches to the upper key at the start of a knot segment: the interior key's own time
    // already gives the key after it.
    ObjCacheManager cache;
    MetaClassDescription* const type = GetMetaClassDescription<PropertySet>();
    cache.AddObject(String("first.prop"), type->New(), type);
    cache.AddObject(String("second.prop"), type->New(), type);
    cache.AddObject(String("third.prop"), type->New(), type);
    LoadedKeys<Handle<PropertySet>> handles(
        CkThree(Handle<PropertySet>(String("first.prop")), Handle<PropertySet>(String("second.prop")),
                Handle<PropertySet>(String("third.prop")), eTangentKnot, eTangentKnot));
    ASSERT_TRUE(handles.mbRead);
    EXPECT_EQ(handles.mKeys.mOwnedArrays, eCompressedKeysOwnValues);
    EXPECT_EQ(CkSample(handles.mKeys, -1.0f).mValue.GetObjectName(), "first.prop");
    EXPECT_EQ(CkSample(handles.mKeys, 0.0f).mValue.GetObjectName(), "second.prop");
    EXPECT_EQ(CkSample(handles.mKeys, 1.0f).mValue.GetObjectName(), "third.prop");
}

// Keys 1e-4 apart give u = 0 across their segment; 1.5e-4 apart they interpolate.
TEST_F(CompressedKeysTest, TinyGaps) {
    LoadedKeys<float> tight(KeysFile<float>({0.0f, 1.0f}, {0.0f, 1e-4f}, {eTangentKnot, eTangentKnot}));
    EXPECT_EQ(CkSample(tight.mKeys, 0.5e-4f).mValue, 0.0f);
    EXPECT_EQ(CkSample(tight.mKeys, 0.99e-4f).mValue, 0.0f);
    LoadedKeys<float> apart(KeysFile<float>({0.0f, 1.0f}, {0.0f, 1.5e-4f}, {eTangentKnot, eTangentKnot}));
    EXPECT_NEAR(CkSample(apart.mKeys, 0.75e-4f).mValue, 0.5f, 1e-3f);
}

// An additive vector is scaled by a contribution below 0.99999 and reports contribution 0; at 0.99999 it
// is written whole. The value field is left as it was.
TEST_F(CompressedKeysTest, AdditiveVector) {
    LoadedKeys<Vector3> keys(KeysFile<Vector3>({Vector3(2.0f, -4.0f, 8.0f)}, {0.0f}, {eTangentKnot}));
    keys.mKeys.mFlags |= eValueAdditive;
    ComputedValue<Vector3> half = CkSample(keys.mKeys, 0.0f, 0.5f);
    EXPECT_EQ(half.mAdditiveValue, Vector3(1.0f, -2.0f, 4.0f));
    EXPECT_EQ(half.mValue, Vector3());
    EXPECT_EQ(half.mContribution, 0.0f);
    EXPECT_EQ(CkSample(keys.mKeys, 0.0f, 0.99999f).mAdditiveValue, Vector3(2.0f, -4.0f, 8.0f));
    EXPECT_EQ(CkSample(keys.mKeys, 0.0f, 0.3f).mAdditiveValue.x, 2.0f * 0.3f);
}

// int: the blend truncates toward zero (0 to 3 and 0 to -3 at 0.5 give 1 and -1); bool: a knot segment
// switches at 0.5, a smooth one from false to true is true for every u > 0.
TEST_F(CompressedKeysTest, IntAndBool) {
    LoadedKeys<int32_t> up(KeysFile<int32_t>({0, 3}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot}));
    LoadedKeys<int32_t> down(KeysFile<int32_t>({0, -3}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot}));
    EXPECT_EQ(CkSample(up.mKeys, 0.5f).mValue, 1);
    EXPECT_EQ(CkSample(down.mKeys, 0.5f).mValue, -1);
    EXPECT_EQ(CkSample(up.mKeys, 0.7f).mValue, 2);

    LoadedKeys<bool> knot(KeysFile<bool>({false, true}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot}));
    ASSERT_TRUE(knot.mbRead);
    EXPECT_EQ(knot.mContext.mBufferUsed, 4u + 8u + 4u);
    EXPECT_FALSE(CkSample(knot.mKeys, 0.49f).mValue);
    EXPECT_TRUE(CkSample(knot.mKeys, 0.5f).mValue);
    LoadedKeys<bool> smooth(KeysFile<bool>({false, true}, {0.0f, 1.0f}, {eTangentSmooth, eTangentSmooth}));
    EXPECT_FALSE(CkSample(smooth.mKeys, 0.0f).mValue);
    EXPECT_TRUE(CkSample(smooth.mKeys, 0.01f).mValue);
}

// Strings switch at 0.5 between knots but hold after a stepped key; phoneme keys give the lower key
// between knots and the neutral key on any four-point segment.
TEST_F(CompressedKeysTest, StringsAndPhonemes) {
    LoadedKeys<String> knot(CkThree(String("a"), String("b"), String("c"), eTangentKnot, eTangentKnot));
    ASSERT_TRUE(knot.mbRead);
    EXPECT_EQ(CkSample(knot.mKeys, 0.49f).mValue, "a");
    EXPECT_EQ(CkSample(knot.mKeys, 0.5f).mValue, "b");
    LoadedKeys<String> stepped(CkThree(String("a"), String("b"), String("c"), eTangentStepped, eTangentKnot));
    EXPECT_EQ(CkSample(stepped.mKeys, 0.9f).mValue, "a");
    EXPECT_EQ(CkSample(stepped.mKeys, 1.5f).mValue, "c");

    PhonemeKey open;
    open.mPhoneme = Symbol("A");
    open.mHoldTime = 0.25f;
    PhonemeKey closed;
    closed.mPhoneme = Symbol("M");
    LoadedKeys<PhonemeKey> lerp(CkThree(open, closed, open, eTangentKnot, eTangentKnot));
    ASSERT_TRUE(lerp.mbRead);
    EXPECT_EQ(CkSample(lerp.mKeys, 0.9f).mValue, open);
    LoadedKeys<PhonemeKey> curve(CkThree(open, closed, open, eTangentSmooth, eTangentKnot));
    EXPECT_EQ(CkSample(curve.mKeys, 0.5f).mValue, PhonemeKey());
    EXPECT_EQ(CkSample(curve.mKeys, 0.5f).mValue.mPhoneme, Symbol("Neutral"));
}

// A copy of keys in a heap block holds a block of its own; a copy of keys in the value buffer shares
// them. Either is destroyed without freeing what its source frees (the sanitizer build checks it).
TEST_F(CompressedKeysTest, CopiesOwnNothingOfTheirSource) {
    LoadedKeys<String> heap(CkThree(String("a"), String("b"), String("c"), eTangentKnot, eTangentKnot));
    ASSERT_TRUE(heap.mbRead);
    {
        CompressedKeys<String> copy(heap.mKeys);
        EXPECT_NE(copy.mpKeyValues, heap.mKeys.mpKeyValues);
        EXPECT_EQ(copy.mpKeyTimes, heap.mKeys.mpKeyTimes);
        EXPECT_EQ(copy.mOwnedArrays, eCompressedKeysOwnValues);
        EXPECT_EQ(CkSample(copy, 1.5f).mValue, "c");
    }
    EXPECT_EQ(CkSample(heap.mKeys, 1.5f).mValue, "c");
    LoadedKeys<float> plain(CkThree(1.0f, 2.0f, 3.0f, eTangentKnot, eTangentKnot));
    MetaClassDescription* const type = GetMetaClassDescription<CompressedKeys<float>>();
    alignas(16) unsigned char storage[sizeof(CompressedKeys<float>)];
    type->CopyConstruct(storage, &plain.mKeys);
    auto* const copy = reinterpret_cast<CompressedKeys<float>*>(storage);
    EXPECT_EQ(copy->mpKeyValues, plain.mKeys.mpKeyValues);
    EXPECT_EQ(copy->mOwnedArrays, 0);
    type->Destroy(storage);
}

// The description: its name, one base-class member, and the base answers for the other slots.
TEST_F(CompressedKeysTest, Description) {
    MetaClassDescription* const type = GetMetaClassDescription<CompressedKeys<Vector3>>();
    EXPECT_EQ(type->GetTypeName(), "CompressedKeys<Vector3>");
    EXPECT_TRUE(type->IsDerivedFrom(GetMetaClassDescription<AnimationValueInterfaceBase>()));
    CompressedKeys<Vector3> keys;
    EXPECT_EQ(keys.GetMetaClassDescription(), type);
    EXPECT_EQ(keys.GetValueDescription(), GetMetaClassDescription<Vector3>());
    EXPECT_EQ(keys.GetFirstKeyTime(), 10000.0f);
    EXPECT_EQ(keys.GetLastKeyTime(), 0.0f);
    EXPECT_FALSE(keys.IsEmpty());
}

// Damaged forms: a count past the bytes, a value buffer too small for the arrays (or none, as older
// animations give), a form cut short; each fails the read and leaves no keys.
TEST_F(CompressedKeysTest, DamagedForms) {
    const std::vector<uint8_t> two =
        KeysFile<float>({1.0f, 2.0f}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot});
    std::vector<uint8_t> counted = two;
    counted[counted.size() - 18] = 0xFF; // the count's high byte: 65282 keys in 17 bytes
    std::vector<uint8_t> cut = two;
    cut.resize(cut.size() - 1);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* file;
        uint32_t buffer;
        bool withBuffer;
    };
    const Case cases[] = {
        {"count past the bytes", &counted, 4096, true},
        {"buffer too small", &two, 16, true},
        {"no buffer", &two, 0, false},
        {"cut short", &cut, 4096, true},
    };
    for (const Case& c : cases) {
        LoadedKeys<float> f(*c.file, c.buffer, c.withBuffer);
        ASSERT_TRUE(f.mbOpened) << c.what;
        EXPECT_FALSE(f.mbRead) << c.what;
        EXPECT_TRUE(f.mStream.HasError()) << c.what;
        EXPECT_EQ(f.mKeys.mKeyCount, 0) << c.what;
        EXPECT_EQ(f.mKeys.mpKeyValues, nullptr) << c.what;
    }
    // 8 bytes of values, 8 of times, 4 for the one mode byte.
    LoadedKeys<float> fits(two, 20);
    EXPECT_TRUE(fits.mbRead);

    const std::vector<uint8_t> words =
        CkThree(String("a"), String("b"), String("c"), eTangentKnot, eTangentKnot);
    std::vector<uint8_t> wordsCut = words;
    wordsCut.resize(wordsCut.size() - 3);
    LoadedKeys<String> noBuffer(words, 0, false);
    EXPECT_FALSE(noBuffer.mbRead);
    LoadedKeys<String> shortWords(wordsCut);
    EXPECT_FALSE(shortWords.mbRead);
    EXPECT_EQ(shortWords.mKeys.mKeyCount, 0);
}

namespace {

// The body of a stored form: the file's bytes after its stream header.
std::vector<uint8_t> CkBody(const std::vector<uint8_t>& file, size_t bodySize) {
    return std::vector<uint8_t>(file.end() - std::ptrdiff_t(bodySize), file.end());
}

} // namespace

// Inside an animation: a sound form loads and samples; arrays that do not fit the declared value buffer,
// or an older layout without one, fail the whole load with one console error.
TEST_F(CompressedKeysTest, InsideAnAnimation) {
    const std::vector<uint8_t> two =
        KeysFile<float>({1.0f, 3.0f}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot});
    animtest::RawStoredForm form(GetMetaClassDescription<CompressedKeys<float>>(), CkBody(two, 2 + 16 + 1));
    form.mName = Symbol("Alpha");
    // An older layout gives the values no buffer: compressed keys in it fail the load too.
    for (const uint32_t buffer : {64u, 12u, 0u}) {
        animtest::LayoutKnobs knobs;
        knobs.mSampleStorage = buffer;
        knobs.mVersion = buffer == 0 ? 3 : Animation::kCurrentVersion;
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        Animation animation;
        const bool read = animtest::ReadAnimation(animtest::LayAnimation({&form}, knobs), animation);
        if (buffer == 64u) {
            ASSERT_TRUE(read);
            ASSERT_EQ(animation.GetValueCount(), 1);
            auto* const keys = static_cast<CompressedKeys<float>*>(animation.GetValue(0));
            EXPECT_EQ(keys->GetMetaClassDescription(), GetMetaClassDescription<CompressedKeys<float>>());
            EXPECT_EQ(CkSample(*keys, 0.5f).mValue, 2.0f);
            EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 0u);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(animation.GetValueCount(), 0);
            EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 1u);
        }
    }
}
