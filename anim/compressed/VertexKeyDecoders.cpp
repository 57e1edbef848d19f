// The four key decoders of the compressed vertex streams.
#include "anim/compressed/VertexKeyDecoders.h"

#include <cmath>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/compressed/KeyQuantization.h"
#include "foundation/BitBuffer.h"

namespace {

// A 4-bit field holds at most 15, so a range field is at most 15 bits wide and one run covers at
// most 32767 vertices. A width field is up to 7 bits wide and can name widths up to 127, hence the
// limit below.
constexpr uint32_t kVertexRangeBitsBits = 4;
constexpr uint32_t kVertexWidthFieldWidthBits = 3;
constexpr uint32_t kRunLengthWidthBits = 4;
// The widest component a run may name.
constexpr uint32_t kMaxComponentBits = 31;
// Vertices this close in the key before move together in a later position key.
constexpr float kSharedDistanceSquared = 1e-8f;
constexpr float kNormalizeFloor = 1e-20f;

// Sound needs both tests: the flag takes the bad widths WalkKey finds, and the buffer's overrun
// state also covers the raw floats, which are read past Field.
struct KeyReader {
    BitBuffer& mBits;
    bool mbValid = true;

    uint32_t Field(uint32_t n) { return CompressedKeyBitReader(mBits, n, mbValid); }
    bool Sound() const { return mbValid && !mBits.HasOverrun(); }
};

struct KeyHeader {
    uint32_t mRangeBits = 0;
    uint32_t mWidthWidths[3] = {};
    uint32_t mRunLengthWidth = 0;
    float mLowest = 0.0f;
    float mHighest = 0.0f;
};

struct Run {
    float mRange = 0.0f;
    uint32_t mWidths[3] = {};
};

// The reads must keep the stream's order. With two components the third width stays 0.
KeyHeader ReadKeyHeader(KeyReader& r, int components) {
    KeyHeader h;
    h.mRangeBits = r.Field(kVertexRangeBitsBits);
    for (int i = 0; i < components; ++i)
        h.mWidthWidths[i] = r.Field(kVertexWidthFieldWidthBits);
    h.mRunLengthWidth = r.Field(kRunLengthWidthBits);
    h.mLowest = r.mBits.ReadFloat();
    h.mHighest = r.mBits.ReadFloat();
    return h;
}

// Walks one key: sample(i, run) reads vertex i's fields (if any) and stores it.
template <class F> bool WalkKey(KeyReader& r, int components, int32_t count, F&& sample) {
    const KeyHeader h = ReadKeyHeader(r, components);
    int32_t covered = 0;
    // Every run spends at least its range-mode bit, so a stream of empty runs ends at the bits' end.
    while (covered < count && r.Sound()) {
        // A fresh run each time, so nothing carries over from the run before.
        Run run;
        run.mRange = r.Field(1)
                         ? DequantizeBetween(r.Field(h.mRangeBits), h.mRangeBits, h.mLowest, h.mHighest)
                         : r.mBits.ReadFloat();
        for (int i = 0; i < components; ++i) {
            // A width of 40, say, fits a 6-bit field but marks the key invalid; the test below
            // then ends the walk before any sample reads with it.
            run.mWidths[i] = r.Field(h.mWidthWidths[i]);
            if (run.mWidths[i] > kMaxComponentBits)
                r.mbValid = false;
        }
        const uint32_t length = r.Field(h.mRunLengthWidth);
        if (!r.Sound())
            break;
        // With 10 vertices, 8 of them covered, a length of 5 gives n = 2. A length of 0 stores
        // nothing and the next run follows.
        const int32_t n = length < uint32_t(count - covered) ? int32_t(length) : count - covered;
        for (int32_t j = 0; j < n; ++j)
            sample(covered + j, run);
        covered += n;
    }
    // Checked again because the last run's samples may have passed the end of the bits after its
    // own check.
    return r.Sound();
}

// One statement per component fixes the order x, y, z; reads placed in one argument list could run
// in any order.
Vector3 ReadDelta(KeyReader& r, const Run& run) {
    uint32_t q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = r.Field(run.mWidths[i]);
    return DequantizeVector3(q, run.mWidths, run.mRange);
}

Vector3 Load(const float* at) {
    return {at[0], at[1], at[2]};
}
void Store(float* at, const Vector3& v) {
    at[0] = v.x;
    at[1] = v.y;
    at[2] = v.z;
}

} // namespace

bool DecodeFirstPositionKey(float* samples, int32_t count, int32_t stride, BitBuffer& bits) {
    KeyReader r{bits};
    // Kept outside the lambda so that the chain of differences goes on across run boundaries.
    Vector3 previous;
    return WalkKey(r, 3, count, [&](int32_t i, const Run& run) {
        if (r.Field(1) == 0)
            previous = previous + ReadDelta(r, run);
        // The bits are read before this test, so a walk without samples ends at the same position.
        if (samples)
            Store(samples + size_t(i) * size_t(stride), previous);
    });
}

bool DecodeNextPositionKey(float* samples, const float* previous, int32_t count, int32_t stride,
                           int32_t previousStride, BitBuffer& bits) {
    KeyReader r{bits};
    Vector3 referenceBefore;
    Vector3 referenceAfter;
    return WalkKey(r, 3, count, [&](int32_t i, const Run& run) {
        // These positions decide which vertices read fields, so they must be the ones the encoder
        // compared; other values would shift every later read.
        const Vector3 before = Load(previous + size_t(i) * size_t(previousStride));
        const Vector3 gap = before - referenceBefore;
        Vector3 after = referenceAfter;
        // The limit is a distance of 0.0001: a gap of 0.00005 squares to 2.5e-9 and shares. The
        // reference moves only when fields are read, so a row of slowly drifting vertices is
        // measured against the last reader, not against its neighbour.
        if (gap.x * gap.x + gap.y * gap.y + gap.z * gap.z >= kSharedDistanceSquared) {
            after = before + ReadDelta(r, run);
            referenceBefore = before;
            referenceAfter = after;
        }
        Store(samples + size_t(i) * size_t(stride), after);
    });
}

bool DecodeFirstNormalKey(float* samples, int32_t count, int32_t stride, BitBuffer& bits) {
    KeyReader r{bits};
    // The sums may grow past a full turn; sine and cosine repeat, so no wrapping is needed.
    float azimuth = 0.0f;
    float polar = 0.0f;
    return WalkKey(r, 2, count, [&](int32_t i, const Run& run) {
        uint32_t q[2];
        q[0] = r.Field(run.mWidths[0]);
        q[1] = r.Field(run.mWidths[1]);
        const Vector2 d = DequantizeVector2(q, run.mWidths, run.mRange);
        azimuth += d.x;
        polar += d.y;
        if (samples)
            Store(
                samples + size_t(i) * size_t(stride),
                {std::cos(azimuth) * std::sin(polar), std::sin(azimuth) * std::sin(polar), std::cos(polar)});
    });
}

bool DecodeNextNormalKey(float* samples, const float* previous, int32_t count, int32_t stride,
                         int32_t previousStride, BitBuffer& bits) {
    KeyReader r{bits};
    return WalkKey(r, 3, count, [&](int32_t i, const Run& run) {
        Vector3 n = Load(previous + size_t(i) * size_t(previousStride)) + ReadDelta(r, run);
        const float squared = n.x * n.x + n.y * n.y + n.z * n.z;
        // A sum close to zero is stored as it is, which keeps the division away from a zero
        // length.
        if (squared >= kNormalizeFloor) {
            const float length = std::sqrt(squared);
            n = {n.x / length, n.y / length, n.z / length};
        }
        Store(samples + size_t(i) * size_t(stride), n);
    });
}
