// The primitives of the compressed key streams: exact ends of every dequantiser, quantisers that give the
// smallest grid value not below the value, the range tables, the position and transform splines, the
// packed time stream (first key, zero-width steps, table and raw ranges, seeks forward, backward and past
// the ends agreeing with the full decode) and damaged streams failing cleanly.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/compressed/StreamSplines.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/Console.h"
#include "tests/anim/CompressedStreamBytes.h"

namespace {

using stream_bytes::BitWriter;
using stream_bytes::TimeHeader;

uint32_t PrimBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// A stream object over the packed bytes (kept alive by the caller), standing on key 0.
void PrimAttach(CompressedKeyTimeStream& stream, const std::vector<uint8_t>& bytes) {
    stream.AttachBytes(bytes.data(), uint32_t(bytes.size()));
}

} // namespace

// The ends are exact whatever the width: q = 0 gives the low end, q = mask the high end, n = 0 the range.
TEST(CompressedStreamPrimitives, DequantiserEnds) {
    EXPECT_EQ(PrimBits(DequantizeToRange(0, 8, 2.5f)), PrimBits(0.0f));
    EXPECT_EQ(PrimBits(DequantizeToRange(255, 8, 2.5f)), PrimBits(2.5f));
    EXPECT_EQ(PrimBits(DequantizeToRange(0, 0, 0.7f)), PrimBits(0.7f));
    EXPECT_EQ(PrimBits(DequantizeToRange(0x7FFFFFFF, 31, 1.0f / 3.0f)), 0x3EAAAAABu);
    EXPECT_EQ(DequantizeToRange(1, 1, 4.0f), 4.0f);
    EXPECT_EQ(DequantizeToRange(1, 2, 3.0f), 1.0f);

    EXPECT_EQ(DequantizeDelta(0, 0, 5.0f, true), 0.0f);
    EXPECT_EQ(DequantizeDelta(7, -3, 5.0f, false), 0.0f);
    EXPECT_EQ(DequantizeDelta(0, 4, 0.5f, true), -0.5f);
    EXPECT_EQ(DequantizeDelta(15, 4, 0.5f, true), 0.5f);
    EXPECT_EQ(DequantizeDelta(15, 4, 0.5f, false), 0.5f);
    EXPECT_EQ(DequantizeDelta(0, 4, 0.5f, false), 0.0f);
    // Bits above the width are not part of the field.
    EXPECT_EQ(DequantizeDelta(0xF0, 4, 0.5f, false), 0.0f);

    EXPECT_EQ(DequantizeBetween(0, 10, -3.0f, 7.0f), -3.0f);
    EXPECT_EQ(DequantizeBetween(1023, 10, -3.0f, 7.0f), 7.0f);
    EXPECT_EQ(DequantizeBetween(0, 0, -3.0f, 7.0f), 7.0f);

    const uint32_t q[4] = {0, 0xFFF, 0x800, 5};
    const Vector3 v = DequantizeVector3(q, 12, 12, 0, 2.0f);
    EXPECT_EQ(v.x, -2.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);
    const uint32_t widths[3] = {12, 0, 33};
    const Vector3 fromWidths = DequantizeVector3(q, widths, 2.0f);
    EXPECT_EQ(fromWidths.x, -2.0f);
    EXPECT_EQ(fromWidths.y, 0.0f);
    EXPECT_EQ(fromWidths.z, 0.0f); // no field is 33 bits wide
    const Vector2 pair = DequantizeVector2(q + 1, widths, 4.0f);
    EXPECT_EQ(pair.x, 4.0f);
    EXPECT_EQ(pair.y, 0.0f);
    const Quaternion r = DequantizeQuaternion(q, 1, 12, 12, 0, 1.0f);
    EXPECT_EQ(r.x, -1.0f);
    EXPECT_EQ(r.y, 1.0f);
    EXPECT_NEAR(r.z, 0.0f, 1e-3f);
    EXPECT_EQ(r.w, 0.0f);
}

// The tables' thirds and sixth are the nearest floats; the last index of each is the raw-float marker.
TEST(CompressedStreamPrimitives, RangeTables) {
    EXPECT_EQ(PrimBits(kTimeRanges[1]), 0x3E2AAAABu);
    EXPECT_EQ(PrimBits(kTimeRanges[2]), 0x3EAAAAABu);
    EXPECT_EQ(PrimBits(kTimeRanges[4]), 0x3F2AAAABu);
    EXPECT_EQ(kTimeRanges[6], 2.0f);
    EXPECT_EQ(kVectorRanges[14], 10.0f);
    EXPECT_EQ(kRotationRanges[0], 0.01f);
    EXPECT_EQ(kTransformRanges[11], 5.5f);
    EXPECT_EQ(kTimeRangeRaw, 7u);
    EXPECT_EQ(kVectorRangeRaw, 15u);
}

// A quantised value decodes to the smallest grid value not below it: the grid value below is smaller.
TEST(CompressedStreamPrimitives, QuantisersPickTheGridValueAtOrAbove) {
    std::mt19937 random(62);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const uint32_t n : {1u, 5u, 12u, 20u}) {
        for (int i = 0; i < 200; ++i) {
            const float range = 0.1f + 4.0f * unit(random);
            const float v = range * unit(random);
            const uint32_t q = QuantizeToRange(v, n, range);
            EXPECT_GE(DequantizeToRange(q, n, range), v) << n;
            if (q > 0) {
                EXPECT_LT(DequantizeToRange(q - 1, n, range), v) << n;
            }
            const float lo = -range;
            const uint32_t b = QuantizeBetween(v, n, lo, range);
            EXPECT_GE(DequantizeBetween(b, n, lo, range), v) << n;
            if (b > 0) {
                EXPECT_LT(DequantizeBetween(b - 1, n, lo, range), v) << n;
            }
        }
    }
    EXPECT_EQ(QuantizeToRange(9.0f, 8, 2.0f), 255u);
    EXPECT_EQ(QuantizeToRange(-1.0f, 8, 2.0f), 0u);
    EXPECT_EQ(QuantizeToRange(1.0f, 8, 0.0f), 0u);
}

// The position spline runs from P1 to P2 and clamps its parameter; the rotation of a transform spline is
// a unit quaternion from Q1 to Q2.
TEST(CompressedStreamPrimitives, Splines) {
    const Vector3 p0(-1.0f, 0.0f, 4.0f), p1(0.0f, 1.0f, 2.0f), p2(3.0f, -1.0f, 0.5f), p3(5.0f, 2.0f, 0.0f);
    const Vector3Spline spline(p0, p1, p2, p3);
    struct Case {
        float t;
        Vector3 expect;
    };
    for (const Case& c : {Case{0.0f, p1}, Case{-2.0f, p1}, Case{1.0f, p2}, Case{7.0f, p2}, Case{NAN, p2}}) {
        const Vector3 v = spline.Evaluate(c.t);
        EXPECT_EQ(v.x, c.expect.x) << c.t;
        EXPECT_EQ(v.y, c.expect.y) << c.t;
        EXPECT_EQ(v.z, c.expect.z) << c.t;
    }
    // Points on a line give the straight blend: (0, 1, 2) + t (1, 1, 1) from (-1, 0, 1) to (2, 3, 4).
    const Vector3Spline line(Vector3(-1.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 2.0f), Vector3(1.0f, 2.0f, 3.0f),
                             Vector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(line.Evaluate(0.5f).y, 1.5f);

    TransformSpline transform;
    const float h = std::sqrt(0.5f);
    const Quaternion quarter(0.0f, 0.0f, h, h);
    transform.Set(Transform(), Transform(), Transform(quarter, Vector3(2.0f, 0.0f, 0.0f)),
                  Transform(quarter, Vector3(2.0f, 0.0f, 0.0f)));
    const Transform start = transform.Evaluate(0.0f);
    EXPECT_EQ(start.mRot, Quaternion::Identity);
    EXPECT_EQ(start.mTrans.x, 0.0f);
    const Transform end = transform.Evaluate(1.0f);
    EXPECT_NEAR(end.mRot.z, h, 1e-6f);
    EXPECT_EQ(end.mTrans.x, 2.0f);
    EXPECT_NEAR(transform.EvaluateRotation(0.5f).LengthSquared(), 1.0f, 1e-6f);
    // Opposite control rotations that cancel give the identity, not a zero rotation.
    transform.SetRotations(quarter, -quarter, quarter, -quarter);
    EXPECT_NEAR(transform.EvaluateRotation(0.5f).LengthSquared(), 1.0f, 1e-6f);
}

// The first key: a relative block of zero-width steps repeats the start step 1/30 and lands on 0; an
// absolute one steps 0 and stays at -1/30; every later key repeats the step.
TEST(CompressedStreamPrimitives, TimeStreamFirstKey) {
    const TimeHeader h{3, 2, 0, 5};
    for (const bool relative : {true, false}) {
        BitWriter w;
        stream_bytes::PutHeader(w, h);
        stream_bytes::PutBlock(w, h, relative, 0, 3);
        const std::vector<uint8_t> bytes = w.Bytes();
        CompressedKeyTimeStream stream;
        PrimAttach(stream, bytes);
        EXPECT_EQ(stream.mIndex, 0);
        EXPECT_EQ(PrimBits(stream.mCurrentTime), relative ? PrimBits(0.0f) : 0xBD088889u) << relative;
        EXPECT_EQ(stream.mPreviousTime, stream.mCurrentTime);
        float times[3];
        stream.DecodeAll(times, 3);
        if (relative) {
            EXPECT_NEAR(times[1], 1.0f / 30.0f, 1e-6f);
            EXPECT_NEAR(times[2], 2.0f / 30.0f, 1e-6f);
        } else {
            EXPECT_EQ(times[2], times[0]);
        }
        EXPECT_TRUE(stream.Validate(3));
    }
}

// Ranges: zero range bits take the table value exactly; index 7 reads a raw float; a quantised range.
TEST(CompressedStreamPrimitives, TimeStreamRanges) {
    struct Case {
        TimeHeader header;
        float rawRange;
        uint32_t rangeField;
        float expectRange;
    };
    const Case cases[] = {
        {{3, 2, 0, 1}, 0.0f, 0, kTimeRanges[1]},
        {{3, 2, 0, 7}, 0.25f, 0, 0.25f},
        {{3, 2, 4, 6}, 0.0f, 5, 2.0f / 3.0f},
    };
    for (const Case& c : cases) {
        BitWriter w;
        stream_bytes::PutHeader(w, c.header);
        stream_bytes::PutBlock(w, c.header, false, 4, 2, c.rawRange, c.rangeField);
        w.Put(15, 4); // a full step: the range itself
        w.Put(0, 4);
        const std::vector<uint8_t> bytes = w.Bytes();
        CompressedKeyTimeStream stream;
        PrimAttach(stream, bytes);
        EXPECT_EQ(PrimBits(stream.mStepRange), PrimBits(c.expectRange)) << c.header.mRangeIndex;
        EXPECT_EQ(PrimBits(stream.mCurrentTime), PrimBits(-1.0f / 30.0f + c.expectRange));
        EXPECT_TRUE(stream.Validate(2));
    }
}

// Seeking agrees with the full decode wherever it lands: forward, backward (a rewind), before key 0,
// past the last key, and exactly on keys (forward play reports the interval ending there).
TEST(CompressedStreamPrimitives, TimeStreamSeekAgreesWithDecodeAll) {
    std::vector<float> stored;
    for (int i = 0; i < 300; ++i)
        stored.push_back(0.05f * float(i) + (i % 7 == 0 ? 0.01f : 0.0f));
    const std::vector<uint8_t> bytes = stream_bytes::EncodeTimes(stored);
    const int32_t count = int32_t(stored.size());
    CompressedKeyTimeStream stream;
    PrimAttach(stream, bytes);
    ASSERT_TRUE(stream.Validate(count));
    std::vector<float> decoded(stored.size());
    stream.DecodeAll(decoded.data(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_NEAR(decoded[i], stored[i], 2e-5f) << i;
    // Stored times are the decoded ones less 1e-6.
    auto keyTime = [&](int i) { return decoded[i] - 1e-6f; };

    PrimAttach(stream, bytes);
    float lo = 0.0f, hi = 0.0f;
    for (const float t : {0.5f, 3.3f, 14.9f, 1.0f, 0.02f, 7.77f}) {
        const int32_t index = stream.Seek(t, count, lo, hi);
        ASSERT_GE(index, 0);
        ASSERT_LT(index + 1, count) << t;
        EXPECT_NEAR(lo, keyTime(index), 1e-5f) << t;
        EXPECT_NEAR(hi, keyTime(index + 1), 1e-5f) << t;
        EXPECT_LE(lo, t);
        EXPECT_LE(t, hi);
    }
    EXPECT_EQ(stream.Seek(-4.0f, count, lo, hi), 0);
    EXPECT_EQ(lo, hi);
    EXPECT_NEAR(lo, keyTime(0), 1e-5f);
    EXPECT_EQ(stream.Seek(99.0f, count, lo, hi), count - 1);
    EXPECT_EQ(lo, hi);
    EXPECT_NEAR(lo, keyTime(count - 1), 1e-5f);

    PrimAttach(stream, bytes);
    const float onKey = stream.Seek(keyTime(10), count, lo, hi) == 9 ? hi : -1.0f;
    EXPECT_NEAR(onKey, keyTime(10), 1e-5f);
}

// Damaged streams: too few bits, a step wider than 31 bits, a block of no keys. Validation says so and
// decoding stays inside the bytes.
TEST(CompressedStreamPrimitives, DamagedTimeStreams) {
    std::vector<std::vector<uint8_t>> damaged;
    {
        std::vector<uint8_t> truncated = stream_bytes::EncodeTimes({0.0f, 0.5f, 1.0f, 1.5f});
        truncated.resize(truncated.size() - 3);
        damaged.push_back(truncated);
    }
    {
        const TimeHeader h{7, 2, 0, 7};
        BitWriter w;
        stream_bytes::PutHeader(w, h);
        stream_bytes::PutBlock(w, h, false, 90, 2, 1.0f);
        w.Put(0, 32);
        damaged.push_back(w.Bytes());
    }
    {
        const TimeHeader h{3, 2, 0, 5};
        BitWriter w;
        stream_bytes::PutHeader(w, h);
        stream_bytes::PutBlock(w, h, false, 2, 0);
        w.Put(0, 32);
        damaged.push_back(w.Bytes());
    }
    damaged.push_back({});
    for (size_t i = 0; i < damaged.size(); ++i) {
        CompressedKeyTimeStream stream;
        PrimAttach(stream, damaged[i]);
        EXPECT_FALSE(stream.Validate(4)) << i;
        float times[4];
        stream.DecodeAll(times, 4);
        EXPECT_TRUE(stream.IsDamaged()) << i;
    }
}

// The stored block: short and wide lengths read into the value buffer (an empty block is a stream of no
// keys); a length past the stream's bytes or past the buffer, or a first block wider than any field,
// fails with one console error and leaves the stream empty.
TEST(CompressedStreamPrimitives, StreamBlocks) {
    const std::vector<uint8_t> times = stream_bytes::EncodeTimes({0.0f, 0.25f, 0.5f});
    std::vector<uint8_t> wide(300, 0);
    std::copy(times.begin(), times.end(), wide.begin());
    struct Case {
        std::vector<uint8_t> body;
        uint32_t bufferSize;
        bool expectRead;
        uint32_t expectUsed;
    };
    const std::vector<uint8_t> shortBlock = stream_bytes::WithLength(times);
    std::vector<uint8_t> beyond = shortBlock;
    beyond[0] = uint8_t(times.size() + 1);
    std::vector<uint8_t> wideCut = stream_bytes::WithLength(wide);
    wideCut.resize(100);
    // A first block whose steps would be 90 bits wide.
    const TimeHeader h{7, 2, 0, 7};
    BitWriter w;
    stream_bytes::PutHeader(w, h);
    stream_bytes::PutBlock(w, h, false, 90, 2, 1.0f);
    w.Put(0, 32);
    const std::vector<uint8_t> tooWide = stream_bytes::WithLength(w.Bytes());
    const Case cases[] = {
        {shortBlock, 64, true, uint32_t((times.size() + 3) & ~size_t(3))},
        {stream_bytes::WithLength(wide), 400, true, 300},
        {beyond, 64, false, 0},
        {wideCut, 400, false, 0},
        {stream_bytes::WithLength(wide), 296, false, 0},
        {{kStreamBlockWideLength, 1}, 64, false, 0},
        {tooWide, 64, false, uint32_t((tooWide.size() - 1 + 3) & ~size_t(3))},
        {stream_bytes::WithLength({}), 64, true, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        MetaStream s;
        ASSERT_TRUE(stream_bytes::OpenRead(s, stream_bytes::StreamFile(c.body)));
        std::vector<uint8_t> buffer(c.bufferSize);
        AnimationSerializeContext context;
        context.mpStream = &s;
        context.mpBuffer = buffer.data();
        context.mBufferSize = c.bufferSize;
        CompressedKeyTimeStream stream;
        const uint64_t errorsBefore = ConsoleBase::Get().GetTotalLines();
        EXPECT_EQ(stream.Serialize(context), c.expectRead) << i;
        EXPECT_EQ(context.mBufferUsed, c.expectUsed) << i;
        if (c.expectRead && c.expectUsed == 0) {
            EXPECT_TRUE(stream.Validate(0)) << i;
        } else if (c.expectRead) {
            EXPECT_TRUE(stream.Validate(3)) << i;
            EXPECT_EQ(stream.mBits.GetData(), buffer.data()) << i;
            EXPECT_NEAR(stream.mCurrentTime, 0.0f, 1e-5f) << i;
        } else {
            EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), errorsBefore + 1) << i;
            EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError) << i;
            EXPECT_EQ(stream.mBits.GetSize(), 0u) << i;
            EXPECT_EQ(stream.mIndex, -1) << i;
        }
    }
}

// Streams are never written: writing puts the length 0 and nothing else.
TEST(CompressedStreamPrimitives, WritingPutsAnEmptyBlock) {
    const std::vector<uint8_t> file = stream_bytes::WrittenFile([](AnimationSerializeContext& context) {
        CompressedKeyTimeStream stream;
        EXPECT_TRUE(stream.Serialize(context));
    });
    EXPECT_EQ(file, stream_bytes::StreamFile({0}));
}
