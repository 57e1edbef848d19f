// Compressed vertex and index streams: the worked values of the run coding (ranges, zero widths,
// predictions, repeated weights, repeated indices), encoder round trips, and damaged streams that fail
// instead of spinning or reading past their bits.
#include "tests/object/StreamTestSupport.h"

#include "foundation/BitBuffer.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "render/CompressedVertexStreams.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace cvtest {
namespace {

// Fields appended least significant bit first, as the decoders read them.
class Bits {
public:
    Bits() { mBuffer.Allocate(4096); }
    Bits& Put(uint32_t value, uint32_t width) {
        if (width)
            mBuffer.WriteBits(value, width);
        return *this;
    }
    Bits& PutFloat(float f) {
        uint32_t word;
        std::memcpy(&word, &f, sizeof word);
        return Put(word, 32);
    }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(mBuffer.GetData(), mBuffer.GetData() + (mBuffer.GetPosition() + 7) / 8);
    }

private:
    BitBuffer mBuffer;
};

CompressedRunStream Stream(uint8_t r, uint8_t x, uint8_t y, uint8_t l, float a, float b, const Bits& bits,
                           float min = 0.0f, float max = 0.0f) {
    CompressedRunStream s;
    s.mRangeBits = r;
    s.mXBits = x;
    s.mYBits = y;
    s.mRunBits = l;
    s.mRangeMin = min;
    s.mRangeMax = max;
    s.mFirstA = a;
    s.mFirstB = b;
    s.mBits = bits.Bytes();
    return s;
}

// A range field of all ones gives exactly the maximum, 0 the minimum: with one-bit deltas of 1 the
// texture coordinates step by exactly the run's range.
TEST(CompressedStreams, RangeFieldEnds) {
    struct Case {
        uint32_t field;
        float step;
    };
    const Case cases[] = {{0xF, 2.5f}, {0x0, 0.25f}};
    for (const Case& c : cases) {
        Bits bits;
        bits.Put(1, 1).Put(c.field, 4).Put(1, 6).Put(1, 6).Put(2, 4); // ranged run: x, y widths 1, 2 vertices
        bits.Put(1, 1).Put(1, 1).Put(1, 1).Put(1, 1);
        float out[6];
        ASSERT_TRUE(DecodeCompressedRuns(Stream(4, 6, 6, 4, 1.0f, 2.0f, bits, 0.25f, 2.5f),
                                         eCompressedRun_TexCoords, 3, nullptr, out));
        EXPECT_EQ(out[2], 1.0f + c.step) << c.field;
        EXPECT_EQ(out[5], 2.0f + 2 * c.step) << c.field;
    }
}

// A zero x width gives dx = 0 for every entry and reads no x bits.
TEST(CompressedStreams, ZeroWidthReadsNothing) {
    Bits bits;
    bits.Put(0, 1).PutFloat(1.0f).Put(0, 5).Put(1, 5).Put(2, 8);
    bits.Put(1, 1).Put(0, 1); // two entries of one y bit: +1, then -1
    float out[6];
    ASSERT_TRUE(DecodeCompressedRuns(Stream(0, 5, 5, 8, 0.5f, 0.5f, bits), eCompressedRun_TexCoords, 3,
                                     nullptr, out));
    const float expected[6] = {0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

// Flag 0 with both deltas 0 (the middle code of an odd range is not 0, so widths 0) reproduces the
// prediction exactly; flag 1 steps from the previous vertex.
TEST(CompressedStreams, DirectionsFromPredictionOrPrevious) {
    Bits bits;
    bits.Put(0, 1).PutFloat(0.5f).Put(0, 5).Put(0, 5).Put(1, 8).Put(0, 1); // vertex 1: prediction
    bits.Put(0, 1).PutFloat(0.5f).Put(1, 5).Put(0, 5).Put(1, 8).Put(1, 1).Put(1,
                                                                              1); // vertex 2: previous + 0.5
    const float predictions[6] = {9.0f, 9.0f, 0.125f, 2.0f, 7.0f, 7.0f};
    float out[6];
    ASSERT_TRUE(DecodeCompressedRuns(Stream(0, 5, 5, 8, 0.0f, 0.0f, bits), eCompressedRun_Directions, 3,
                                     predictions, out));
    EXPECT_EQ(out[2], 0.125f);
    EXPECT_EQ(out[3], 2.0f);
    EXPECT_EQ(out[4], 0.625f);
    EXPECT_EQ(out[5], 2.0f);
}

// A run of no vertices is allowed and covers none: the next run carries on from the same vertex. A
// one-vertex stream needs no run at all, whatever its run-length width.
TEST(CompressedStreams, EmptyRunCoversNone) {
    Bits bits;
    bits.Put(0, 1).PutFloat(1.0f).Put(0, 5).Put(0, 5).Put(0, 8); // a run of 0 vertices
    bits.Put(0, 1).PutFloat(1.0f).Put(1, 5).Put(1, 5).Put(2, 8); // two vertices of one-bit deltas
    bits.Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 1);
    float out[6];
    for (const CompressedRunKind kind : {eCompressedRun_BlendWeights, eCompressedRun_TexCoords}) {
        Bits withFlags;
        withFlags.Put(0, 1).PutFloat(1.0f).Put(0, 5).Put(0, 5).Put(0, 8);
        withFlags.Put(0, 1).PutFloat(1.0f).Put(1, 5).Put(1, 5).Put(2, 8);
        withFlags.Put(0, 1).Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 1).Put(0, 1);
        const Bits& used = kind == eCompressedRun_TexCoords ? bits : withFlags;
        ASSERT_TRUE(DecodeCompressedRuns(Stream(0, 5, 5, 8, 0.5f, 0.25f, used), kind, 3, nullptr, out))
            << kind;
        const float expected[6] = {0.5f, 0.25f, 1.5f, 1.25f, 0.5f, 0.25f};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], expected[i]) << kind << " " << i;
    }
    float one[2];
    ASSERT_TRUE(DecodeCompressedRuns(Stream(0, 5, 5, 0, 0.75f, 0.5f, Bits()), eCompressedRun_TexCoords, 1,
                                     nullptr, one));
    EXPECT_EQ(one[0], 0.75f);
    EXPECT_EQ(one[1], 0.5f);
}

// A weight run of n flag-1 entries takes n bits after its header and repeats one triple n times.
TEST(CompressedStreams, RepeatedWeights) {
    Bits bits;
    bits.Put(0, 1).PutFloat(1.0f).Put(8, 5).Put(8, 5).Put(4, 8).Put(0xF, 4);
    const CompressedRunStream s = Stream(0, 5, 5, 8, 0.25f, 0.5f, bits);
    ASSERT_EQ(s.mBits.size(), 7u); // 1 + 32 + 5 + 5 + 8 + 4 bits
    float out[10];
    ASSERT_TRUE(DecodeCompressedRuns(s, eCompressedRun_BlendWeights, 5, nullptr, out));
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(out[2 * v], 0.25f);
        EXPECT_EQ(out[2 * v + 1], 0.5f);
    }
}

// The indices a stream of first index `first` and these bits decodes to; empty when it fails.
std::vector<uint16_t> DecodedIndices(uint16_t first, const Bits& bits, int32_t count) {
    CompressedIndexStream s;
    s.mFirst = first;
    s.mBits = bits.Bytes();
    std::vector<uint16_t> out(static_cast<size_t>(count));
    if (!DecodeCompressedIndices(s, count, out.data()))
        out.clear();
    return out;
}

// A group of width 0 repeats the previous index k times; signs subtract.
TEST(CompressedStreams, IndexGroups) {
    Bits bits;
    bits.Put(0, 4).Put(3, 7).Put(0, 1).Put(0, 1).Put(0, 1);
    bits.Put(3, 4).Put(2, 7).Put(1, 1).Put(5, 3).Put(0, 1).Put(7, 3);
    EXPECT_EQ(DecodedIndices(40, bits, 6), (std::vector<uint16_t>{40, 40, 40, 40, 35, 42}));
}

// Each index is stored as 16 bits: a step past either end wraps around, so a jump wider than a 15-bit
// magnitude is coded as the shorter step the other way (30000 three times from 5 ends at 24469, and 9
// below 5 is 65532). Whether the indices name vertices the mesh holds is the mesh's check.
TEST(CompressedStreams, IndicesWrapAtSixteenBits) {
    Bits high;
    high.Put(15, 4).Put(3, 7).Put(0, 1).Put(30000, 15).Put(0, 1).Put(30000, 15).Put(0, 1).Put(30000, 15);
    high.Put(4, 4).Put(2, 7).Put(1, 1).Put(9, 4).Put(0, 1).Put(12, 4);
    EXPECT_EQ(DecodedIndices(5, high, 6), (std::vector<uint16_t>{5, 30005, 60005, 24469, 24460, 24472}));
    Bits low;
    low.Put(4, 4).Put(2, 7).Put(1, 1).Put(9, 4).Put(0, 1).Put(4, 4);
    EXPECT_EQ(DecodedIndices(5, low, 3), (std::vector<uint16_t>{5, 65532, 0}));
}

// Encoded streams decode to their sources: indices exactly, values within the run's quantisation.
TEST(CompressedStreams, EncoderRoundTrips) {
    const int32_t n = 600; // several runs
    std::vector<float> pairs(n * 2), predictions(n * 2);
    for (int v = 0; v < n; ++v) {
        pairs[2 * v] = std::sin(v * 0.37f) * 3.0f;
        pairs[2 * v + 1] = (v % 7 == 0 && v > 0) ? pairs[2 * v - 1] : std::cos(v * 0.11f);
        predictions[2 * v] = pairs[2 * v] + 0.01f * float(v % 5);
        predictions[2 * v + 1] = pairs[2 * v + 1] - 0.02f;
    }
    for (int v = 10; v < 20; ++v) { // repeated weights
        pairs[2 * v] = pairs[18];
        pairs[2 * v + 1] = pairs[19];
    }
    for (const CompressedRunKind kind :
         {eCompressedRun_Directions, eCompressedRun_BlendWeights, eCompressedRun_TexCoords}) {
        CompressedRunStream s;
        ASSERT_TRUE(EncodeCompressedRuns(pairs.data(), n, kind, predictions.data(), s));
        EXPECT_GE(MaxValuesInBits(s.mBits.size()), uint64_t(n));
        std::vector<float> out(n * 2);
        ASSERT_TRUE(DecodeCompressedRuns(s, kind, n, predictions.data(), out.data()));
        for (int i = 0; i < 2 * n; ++i)
            ASSERT_NEAR(out[i], pairs[i], 1e-3f) << kind << " " << i;
    }
    std::vector<uint16_t> indices(n);
    for (int i = 0; i < n; ++i)
        indices[i] = uint16_t((i * 7919) % 30000);
    CompressedIndexStream is;
    ASSERT_TRUE(EncodeCompressedIndices(indices.data(), n, is));
    std::vector<uint16_t> back(n);
    ASSERT_TRUE(DecodeCompressedIndices(is, n, back.data()));
    EXPECT_EQ(back, indices);
    const uint16_t far[2] = {0, 40000};
    EXPECT_FALSE(EncodeCompressedIndices(far, 2, is)); // a 16-bit magnitude has no width
}

// A run's error stays within its own quantisation even after a run of much larger steps: the error the
// previous run left in the rebuilt value is coded away, not carried on.
TEST(CompressedStreams, EncoderErrorsDoNotCarryAcrossRuns) {
    const int32_t n = 600;
    std::vector<float> pairs(n * 2);
    for (int v = 0; v < n; ++v) {
        const float x = v < 255 ? 100.0f * std::sin(v * 1.7f) : 0.25f + 1e-5f * float(v);
        pairs[2 * v] = x;
        pairs[2 * v + 1] = -x;
    }
    for (const CompressedRunKind kind : {eCompressedRun_BlendWeights, eCompressedRun_TexCoords}) {
        CompressedRunStream s;
        ASSERT_TRUE(EncodeCompressedRuns(pairs.data(), n, kind, nullptr, s));
        std::vector<float> out(n * 2);
        ASSERT_TRUE(DecodeCompressedRuns(s, kind, n, nullptr, out.data()));
        for (int i = 2 * 300; i < 2 * n; ++i)
            ASSERT_NEAR(out[i], pairs[i], 1e-5f) << kind << " " << i;
    }
}

// Finite values whose steps do not fit a float cannot be given a range: the encoder refuses them.
TEST(CompressedStreams, EncoderRefusesStepsBeyondFloats) {
    const float pairs[4] = {3e38f, 0.0f, -3e38f, 0.0f};
    const float predictions[4] = {0.0f, 0.0f, 3e38f, 0.0f}; // as far from vertex 1 as vertex 0
    for (const CompressedRunKind kind :
         {eCompressedRun_Directions, eCompressedRun_BlendWeights, eCompressedRun_TexCoords}) {
        CompressedRunStream s;
        EXPECT_FALSE(EncodeCompressedRuns(pairs, 2, kind, predictions, s)) << kind;
    }
}

// The stored forms read back as written; cut anywhere, or with a size beyond the stream or below zero,
// they fail and keep no bits.
TEST(CompressedStreams, StoredFormsRefuseDamage) {
    CompressedRunStream runs = Stream(3, 5, 5, 8, 0.5f, 0.25f, Bits().Put(0x2A5, 11), -1.0f, 2.0f);
    CompressedIndexStream indices;
    indices.mFirst = 7;
    indices.mBits = {1, 2, 3, 4, 5};
    std::vector<uint8_t> runBytes, indexBytes;
    {
        MetaStream s;
        ASSERT_TRUE(OpenWrite(s, runBytes, Format::Plain));
        ASSERT_TRUE(SerializeCompressedRunStream(s, runs));
        ASSERT_TRUE(s.Close());
        MetaStream t;
        ASSERT_TRUE(OpenWrite(t, indexBytes, Format::Plain));
        ASSERT_TRUE(SerializeCompressedIndexStream(t, indices));
        ASSERT_TRUE(t.Close());
    }
    const auto readRuns = [](std::vector<uint8_t> bytes, CompressedRunStream& out) {
        MetaStream s;
        return OpenRead(s, bytes) && SerializeCompressedRunStream(s, out);
    };
    const auto readIndices = [](std::vector<uint8_t> bytes, CompressedIndexStream& out) {
        MetaStream s;
        return OpenRead(s, bytes) && SerializeCompressedIndexStream(s, out);
    };
    CompressedRunStream runsBack;
    ASSERT_TRUE(readRuns(runBytes, runsBack));
    EXPECT_EQ(runsBack.mBits, runs.mBits);
    EXPECT_EQ(runsBack.mRangeMax, 2.0f);
    CompressedIndexStream indicesBack;
    ASSERT_TRUE(readIndices(indexBytes, indicesBack));
    EXPECT_EQ(indicesBack.mBits, indices.mBits);
    EXPECT_EQ(indicesBack.mFirst, 7);

    for (size_t cut = 0; cut < runBytes.size(); ++cut) {
        CompressedRunStream r;
        EXPECT_FALSE(readRuns(std::vector<uint8_t>(runBytes.begin(), runBytes.begin() + cut), r)) << cut;
        EXPECT_TRUE(r.mBits.empty()) << cut;
    }
    for (size_t cut = 0; cut < indexBytes.size(); ++cut) {
        CompressedIndexStream r;
        EXPECT_FALSE(readIndices(std::vector<uint8_t>(indexBytes.begin(), indexBytes.begin() + cut), r))
            << cut;
        EXPECT_TRUE(r.mBits.empty()) << cut;
    }
    // The size field sits just before the bits: make it negative, then too large.
    for (const int32_t size : {-1, 0x7FFFFFFF, int32_t(indices.mBits.size()) + 1}) {
        std::vector<uint8_t> damaged = indexBytes;
        std::memcpy(&damaged[damaged.size() - indices.mBits.size() - 4], &size, 4);
        CompressedIndexStream r;
        EXPECT_FALSE(readIndices(damaged, r)) << size;
        EXPECT_TRUE(r.mBits.empty()) << size;
    }
}

// Damaged streams end with a failure: bits that end after an empty run, impossible widths, too few
// bits, empty index groups and index groups cut short.
TEST(CompressedStreams, DamagedStreamsFail) {
    struct Case {
        const char* what;
        CompressedRunStream s;
    };
    Bits zeroRun;
    zeroRun.Put(0, 1).PutFloat(1.0f).Put(0, 5).Put(0, 5).Put(0, 8);
    Bits wideRun;
    wideRun.Put(0, 1).PutFloat(1.0f).Put(40, 6).Put(0, 6).Put(1, 8);
    Bits shortRun;
    shortRun.Put(0, 1).PutFloat(1.0f).Put(8, 5).Put(8, 5).Put(200, 8).Put(0x1234, 16);
    const Case cases[] = {
        {"run of no vertex, then no bits", Stream(0, 5, 5, 8, 0, 0, zeroRun)},
        {"width above 32", Stream(0, 6, 6, 8, 0, 0, wideRun)},
        {"field widths above 32", Stream(33, 5, 5, 8, 0, 0, shortRun)},
        {"run bits 0", Stream(0, 5, 5, 0, 0, 0, shortRun)},
        {"bits run out", Stream(0, 5, 5, 8, 0, 0, shortRun)},
        {"no bits", Stream(0, 5, 5, 8, 0, 0, Bits())},
    };
    std::vector<float> out(2 * 300);
    const std::vector<float> predictions(2 * 300, 0.0f);
    for (const Case& c : cases)
        for (const CompressedRunKind kind :
             {eCompressedRun_Directions, eCompressedRun_BlendWeights, eCompressedRun_TexCoords})
            EXPECT_FALSE(DecodeCompressedRuns(c.s, kind, 300, predictions.data(), out.data())) << c.what;

    Bits emptyGroup;
    emptyGroup.Put(3, 4).Put(0, 7);
    Bits below;
    below.Put(4, 4).Put(1, 7).Put(1, 1).Put(9, 4);
    const Bits* const indexCases[] = {&emptyGroup, &below, nullptr};
    for (const Bits* bits : indexCases) {
        CompressedIndexStream s;
        s.mFirst = 5;
        if (bits)
            s.mBits = bits->Bytes();
        uint16_t indices[4];
        EXPECT_FALSE(DecodeCompressedIndices(s, 4, indices));
    }
}

} // namespace
} // namespace cvtest
