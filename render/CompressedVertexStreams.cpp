// Compressed vertex and index streams: reading and writing their stored forms, the bounded run and
// index decoders, and the encoders.
#include "render/CompressedVertexStreams.h"

#include "foundation/BitBuffer.h"
#include "foundation/Console.h"
#include "foundation/ScalarMath.h"
#include "object/MetaStream.h"
#include "render/RenderChannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kMaxFieldBits = 32;
// Index groups: a 4-bit magnitude width and a 7-bit entry count.
constexpr uint32_t kIndexWidthBits = 4;
constexpr uint32_t kIndexCountBits = 7;
constexpr uint32_t kMaxIndexGroup = (1u << kIndexCountBits) - 1;
constexpr uint32_t kMaxIndexMagnitudeBits = (1u << kIndexWidthBits) - 1;
// What our encoder writes: delta widths of 0 or 16 bits, each stored in 5 bits; runs of up to 255
// vertices; ranges as explicit floats.
constexpr uint8_t kEncodedWidthFieldBits = 5;
constexpr uint32_t kEncodedDeltaBits = 16;
constexpr uint8_t kEncodedRunBits = 8;
constexpr int32_t kEncodedMaxRun = (1 << kEncodedRunBits) - 1;
// The range a run is written with covers its largest delta with room for the rounding of the values
// before it (each at most range / 65535 away from its source).
constexpr float kRangeMargin = 1.001f;
constexpr float kMinRange = 1e-30f;

uint32_t LowMask(uint32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// A field of 0 to 32 bits; 0 bits read nothing.
uint32_t ReadField(BitBuffer& bits, uint32_t width) {
    return width == 0 ? 0u : bits.ReadBits(width);
}

// The range value of a run: the top code gives the maximum, 0 the minimum, the rest lie between.
float DequantizeRange(uint32_t v, uint32_t n, float min, float max) {
    if (v == LowMask(n))
        return max;
    if (v == 0)
        return min;
    return DequantizeFloat(v, n, min, max);
}

// A delta of n bits over [-range, range]; no bits give 0.
float DequantizeDelta(uint32_t q, uint32_t n, float range) {
    if (n == 0)
        return 0.0f;
    return float(double(-range) + 2.0 * double(range) * double(q) / double(LowMask(n)));
}

// The code whose delta comes closest to d (clamped into the range).
uint32_t QuantizeDelta(float d, uint32_t n, float range) {
    if (n == 0 || range <= 0.0f)
        return 0;
    const double m = double(LowMask(n));
    const double q = std::nearbyint((double(d) + double(range)) * m / (2.0 * double(range)));
    return uint32_t(std::clamp(q, 0.0, m));
}

bool ReadBitStream(MetaStream& stream, std::vector<uint8_t>& bits) {
    int32_t size = 0;
    stream.Serialize(size);
    if (stream.HasError() || size < 0 || uint32_t(size) > kMaxCompressedStreamBytes ||
        uint64_t(size) > stream.GetRemaining()) {
        stream.SetError();
        return false;
    }
    bits.assign(size_t(size), 0);
    if (stream.ReadData(bits.data(), bits.size()) != bits.size() || stream.HasError()) {
        bits.clear();
        stream.SetError();
        return false;
    }
    return true;
}

bool WriteBitStream(MetaStream& stream, std::vector<uint8_t>& bits) {
    if (bits.size() > kMaxCompressedStreamBytes)
        return false;
    int32_t size = int32_t(bits.size());
    stream.Serialize(size);
    return stream.WriteData(bits.data(), bits.size()) == bits.size() && !stream.HasError();
}

// The used bytes of an encoder's buffer, whole 32-bit words (readers may view the stream as words).
void TakeBits(const BitBuffer& bits, std::vector<uint8_t>& out) {
    const uint32_t bytes = (bits.GetPosition() + 31) / 32 * 4;
    out.assign(bits.GetData(), bits.GetData() + bytes);
}

bool IsFinitePair(const float* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

} // namespace

bool SerializeCompressedRunStream(MetaStream& stream, CompressedRunStream& s) {
    stream.Serialize(s.mRangeBits);
    stream.Serialize(s.mXBits);
    stream.Serialize(s.mYBits);
    stream.Serialize(s.mRunBits);
    stream.Serialize(s.mRangeMin);
    stream.Serialize(s.mRangeMax);
    stream.Serialize(s.mFirstA);
    stream.Serialize(s.mFirstB);
    if (stream.IsWrite())
        return WriteBitStream(stream, s.mBits);
    if (!ReadBitStream(stream, s.mBits)) {
        ConsoleLine(eConsoleError, kRenderChannel) << "compressed vertex stream cut short";
        return false;
    }
    return true;
}

bool SerializeCompressedIndexStream(MetaStream& stream, CompressedIndexStream& s) {
    stream.Serialize(s.mFirst);
    if (stream.IsWrite())
        return WriteBitStream(stream, s.mBits);
    if (!ReadBitStream(stream, s.mBits)) {
        ConsoleLine(eConsoleError, kRenderChannel) << "compressed index stream cut short";
        return false;
    }
    return true;
}

uint64_t MaxValuesInBits(uint64_t bitStreamBytes) {
    return 1 + 8 * bitStreamBytes;
}

bool DecodeCompressedRuns(const CompressedRunStream& s, CompressedRunKind kind, int32_t numVerts,
                          const float* predictions, float* outPairs) {
    if (numVerts <= 0)
        return numVerts == 0;
    if (!outPairs || (kind == eCompressedRun_Directions && !predictions))
        return false;
    if (s.mRangeBits > kMaxFieldBits || s.mXBits > kMaxFieldBits || s.mYBits > kMaxFieldBits ||
        s.mRunBits > kMaxFieldBits) {
        ConsoleLine(eConsoleError, kRenderChannel) << "compressed vertex stream with impossible field widths";
        return false;
    }
    BitBuffer bits;
    bits.Attach(s.mBits.data(), uint32_t(s.mBits.size()));
    float a = s.mFirstA;
    float b = s.mFirstB;
    outPairs[0] = a;
    outPairs[1] = b;
    int32_t done = 1;
    while (done < numVerts) {
        const bool ranged = bits.ReadBits(1) != 0;
        const float range =
            ranged ? DequantizeRange(ReadField(bits, s.mRangeBits), s.mRangeBits, s.mRangeMin, s.mRangeMax)
                   : bits.ReadFloat();
        const uint32_t xw = ReadField(bits, s.mXBits);
        const uint32_t yw = ReadField(bits, s.mYBits);
        const uint32_t n = ReadField(bits, s.mRunBits);
        // A run of no vertices covers none and the next run carries on; it cannot spin, as every run
        // header takes at least its flag bit and the stream's bits run out. A width beyond 32 cannot
        // be read.
        if (bits.HasOverrun() || xw > kMaxFieldBits || yw > kMaxFieldBits) {
            ConsoleLine(eConsoleError, kRenderChannel)
                << "compressed vertex stream damaged at vertex " << done;
            return false;
        }
        for (uint32_t i = 0; i < n && done < numVerts; ++i, ++done) {
            const bool flag = kind != eCompressedRun_TexCoords && bits.ReadBits(1) != 0;
            if (kind == eCompressedRun_BlendWeights && flag) {
                // a and b stay: the vertex repeats the previous weights
            } else {
                const float dx = DequantizeDelta(ReadField(bits, xw), xw, range);
                const float dy = DequantizeDelta(ReadField(bits, yw), yw, range);
                if (kind == eCompressedRun_Directions && !flag) {
                    a = predictions[2 * done] + dx;
                    b = predictions[2 * done + 1] + dy;
                } else {
                    a += dx;
                    b += dy;
                }
            }
            if (bits.HasOverrun()) {
                ConsoleLine(eConsoleError, kRenderChannel)
                    << "compressed vertex stream ends at vertex " << done;
                return false;
            }
            outPairs[2 * done] = a;
            outPairs[2 * done + 1] = b;
        }
    }
    return true;
}

bool DecodeCompressedIndices(const CompressedIndexStream& s, int32_t count, uint16_t* out) {
    if (count <= 0)
        return count == 0;
    if (!out)
        return false;
    BitBuffer bits;
    bits.Attach(s.mBits.data(), uint32_t(s.mBits.size()));
    uint16_t index = s.mFirst;
    out[0] = s.mFirst;
    int32_t done = 1;
    while (done < count) {
        const uint32_t w = bits.ReadBits(kIndexWidthBits);
        const uint32_t k = bits.ReadBits(kIndexCountBits);
        if (bits.HasOverrun() || k == 0) {
            ConsoleLine(eConsoleError, kRenderChannel) << "compressed index stream damaged at index " << done;
            return false;
        }
        for (uint32_t i = 0; i < k && done < count; ++i, ++done) {
            const bool negative = bits.ReadBits(1) != 0;
            const uint16_t m = uint16_t(ReadField(bits, w));
            // Each index is stored as 16 bits: a step past either end wraps around, which is how a jump
            // wider than the largest magnitude is coded. The mesh checks that its indices name vertices.
            index = uint16_t(negative ? index - m : index + m);
            if (bits.HasOverrun()) {
                ConsoleLine(eConsoleError, kRenderChannel)
                    << "compressed index stream damaged at index " << done;
                return false;
            }
            out[done] = uint16_t(index);
        }
    }
    return true;
}

bool EncodeCompressedRuns(const float* pairs, int32_t numVerts, CompressedRunKind kind,
                          const float* predictions, CompressedRunStream& out) {
    if (!pairs || numVerts < 1 || (kind == eCompressedRun_Directions && !predictions))
        return false;
    for (int32_t v = 0; v < numVerts; ++v)
        if (!IsFinitePair(pairs + 2 * v) || (predictions && !IsFinitePair(predictions + 2 * v)))
            return false;
    out = CompressedRunStream{};
    out.mXBits = out.mYBits = kEncodedWidthFieldBits;
    out.mRunBits = kEncodedRunBits;
    out.mFirstA = pairs[0];
    out.mFirstB = pairs[1];
    const uint64_t runs = uint64_t(numVerts) / kEncodedMaxRun + 1;
    const uint64_t bound = runs * (1 + 32 + 2 * kEncodedWidthFieldBits + kEncodedRunBits) +
                           uint64_t(numVerts) * (1 + 2 * kEncodedDeltaBits) + 64;
    BitBuffer bits;
    if (bound > UINT32_MAX || !bits.Allocate(uint32_t(bound)))
        return false;

    // The values a reader rebuilds: deltas are taken against them, not against the sources.
    float a = pairs[0];
    float b = pairs[1];
    std::vector<uint8_t> flags(static_cast<size_t>(kEncodedMaxRun));
    for (int32_t start = 1; start < numVerts; start += kEncodedMaxRun) {
        const int32_t n = std::min(kEncodedMaxRun, numVerts - start);
        // First pass on the sources: each entry's base and the largest delta per axis.
        float maxX = 0.0f, maxY = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float* const cur = pairs + 2 * (start + i);
            // The first entry steps from the rebuilt value, which the run before left up to its own
            // rounding away from the source: the range covers that too, or the error would carry on.
            const float prevA = i == 0 ? a : cur[-2];
            const float prevB = i == 0 ? b : cur[-1];
            float dx = cur[0] - prevA, dy = cur[1] - prevB;
            bool flag = false;
            if (kind == eCompressedRun_BlendWeights) {
                flag = dx == 0.0f && dy == 0.0f;
            } else if (kind == eCompressedRun_Directions) {
                const float* const p = predictions + 2 * (start + i);
                const float px = cur[0] - p[0], py = cur[1] - p[1];
                flag = std::max(std::fabs(dx), std::fabs(dy)) < std::max(std::fabs(px), std::fabs(py));
                if (!flag) {
                    dx = px;
                    dy = py;
                }
            }
            flags[size_t(i)] = flag;
            if (!(kind == eCompressedRun_BlendWeights && flag)) {
                maxX = std::max(maxX, std::fabs(dx));
                maxY = std::max(maxY, std::fabs(dy));
            }
        }
        const float largest = std::max(maxX, maxY);
        const float range = largest > 0.0f ? std::max(largest * kRangeMargin, kMinRange) : 0.0f;
        if (!std::isfinite(range))
            return false; // steps beyond a float: no range can code them
        const uint32_t xw = maxX > 0.0f ? kEncodedDeltaBits : 0;
        const uint32_t yw = maxY > 0.0f ? kEncodedDeltaBits : 0;
        bits.WriteBits(0, 1); // the range as a float
        uint32_t rangeWord;
        static_assert(sizeof rangeWord == sizeof range);
        std::memcpy(&rangeWord, &range, sizeof range);
        bits.WriteBits(rangeWord, 32);
        bits.WriteBits(xw, kEncodedWidthFieldBits);
        bits.WriteBits(yw, kEncodedWidthFieldBits);
        bits.WriteBits(uint32_t(n), kEncodedRunBits);
        // Second pass: the entries against the rebuilt values.
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = start + i;
            const float* const cur = pairs + 2 * v;
            const bool flag = flags[size_t(i)] != 0;
            if (kind != eCompressedRun_TexCoords)
                bits.WriteBits(flag ? 1u : 0u, 1);
            if (kind == eCompressedRun_BlendWeights && flag)
                continue;
            const bool fromPrediction = kind == eCompressedRun_Directions && !flag;
            const float baseA = fromPrediction ? predictions[2 * v] : a;
            const float baseB = fromPrediction ? predictions[2 * v + 1] : b;
            const uint32_t qx = QuantizeDelta(cur[0] - baseA, xw, range);
            const uint32_t qy = QuantizeDelta(cur[1] - baseB, yw, range);
            if (xw)
                bits.WriteBits(qx, xw);
            if (yw)
                bits.WriteBits(qy, yw);
            a = baseA + DequantizeDelta(qx, xw, range);
            b = baseB + DequantizeDelta(qy, yw, range);
        }
    }
    TakeBits(bits, out.mBits);
    return true;
}

bool EncodeCompressedIndices(const uint16_t* indices, int32_t count, CompressedIndexStream& out) {
    if (!indices || count < 1)
        return false;
    out = CompressedIndexStream{};
    out.mFirst = indices[0];
    const uint64_t bound = (uint64_t(count) / kMaxIndexGroup + 1) * (kIndexWidthBits + kIndexCountBits) +
                           uint64_t(count) * (1 + kMaxIndexMagnitudeBits) + 64;
    BitBuffer bits;
    if (bound > UINT32_MAX || !bits.Allocate(uint32_t(bound)))
        return false;
    for (int32_t start = 1; start < count; start += int32_t(kMaxIndexGroup)) {
        const int32_t k = std::min(int32_t(kMaxIndexGroup), count - start);
        uint32_t width = 0;
        for (int32_t i = start; i < start + k; ++i) {
            const uint32_t m = uint32_t(std::abs(int32_t(indices[i]) - int32_t(indices[i - 1])));
            while (width < 32 && (m >> width) != 0)
                ++width;
        }
        if (width > kMaxIndexMagnitudeBits)
            return false;
        bits.WriteBits(width, kIndexWidthBits);
        bits.WriteBits(uint32_t(k), kIndexCountBits);
        for (int32_t i = start; i < start + k; ++i) {
            const int32_t d = int32_t(indices[i]) - int32_t(indices[i - 1]);
            bits.WriteBits(d < 0 ? 1u : 0u, 1);
            if (width)
                bits.WriteBits(uint32_t(std::abs(d)), width);
        }
    }
    TakeBits(bits, out.mBits);
    return true;
}
