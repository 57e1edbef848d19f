// Making packed time and value streams for our writers.
#include "anim/compressed/PackedKeyEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "anim/compressed/CompressedStreamBlock.h"
#include "anim/compressed/KeyQuantization.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/BitBuffer.h"
#include "foundation/Quaternion.h"

namespace {

// Time streams: field widths of the header and the blocks.
constexpr uint32_t kTimeStepBitsWidth = 5;
// The header stores this width minus one, because 8 itself would not fit its 3-bit field.
constexpr uint32_t kTimeLengthWidth = 8;
constexpr uint32_t kTimeStepBits = 20;
// The largest count that an 8-bit block length holds; one more would be masked to zero by Put.
constexpr uint32_t kMaxBlockKeys = 255;
// Value streams: 5-bit width fields (widths up to 31), 8-bit block lengths, 16-bit components.
constexpr uint32_t kWidthFieldWidth = 5;
constexpr uint32_t kValueLengthWidth = 8;
constexpr uint32_t kComponentBits = 16;
// Ranges are widened a little so that rounding never leaves a delta outside them.
constexpr float kRangeMargin = 1.01f;
// Keeps a block of equal times from being written with a range of zero.
constexpr float kMinTimeRange = 1e-3f;

// The field nearest d in [-range, range] over n bits.
uint32_t QuantizeSymmetric(float d, uint32_t n, float range) {
    // Zero has no exact field: with a 16-bit mask of 65535 and range 1, d = 0 scales to 32767.5
    // and rounds to 32768, which decodes slightly above zero. The range must not be zero.
    const double scaled = (double(d) + double(range)) / (2.0 * double(range)) * double(QuantizedFieldMask(n));
    return uint32_t(std::clamp(std::llround(scaled), 0LL, (long long)QuantizedFieldMask(n)));
}

} // namespace

void PackedBitWriter::Put(uint32_t value, uint32_t w) {
    if (w == 0)
        return;
    // Shifting a 32-bit value by 32 is undefined, so full words skip the mask.
    if (w < 32)
        value &= (1u << w) - 1u;
    // The first term is the bytes needed so far, rounded up; the four extra are slack that Bytes
    // cuts off again.
    mBytes.resize((mBit + w + 7) / 8 + 4, 0);
    WriteBitsAt(mBytes.data(), value, mBit, w);
    mBit += w;
}

void PackedBitWriter::PutFloat(float f) {
    Put(std::bit_cast<uint32_t>(f), 32);
}

// A started byte counts as whole: 13 bits give (13 + 7) / 8 = 2 bytes.
std::vector<uint8_t> PackedBitWriter::Bytes() const {
    return std::vector<uint8_t>(mBytes.begin(), mBytes.begin() + (mBit + 7) / 8);
}

// Quantises each time against the time decoded so far, not against the previous input, so a
// rounding error is made good by the next step. Times must ascend, since the range is taken from
// the rising steps. An empty list yields just the 13-bit header, in two bytes.
std::vector<uint8_t> EncodeCompressedKeyTimes(const std::vector<float>& times) {
    PackedBitWriter w;
    w.Put(kTimeStepBitsWidth, 3);
    w.Put(kTimeLengthWidth - 1, 3);
    w.Put(0, 4);
    w.Put(kTimeRangeRaw, 3);
    // The stream does not record this starting time, so a reader has to begin from the same value.
    // A first key at 0 is then a step of 1/30.
    float current = -1.0f / 30.0f;
    // 600 keys become blocks of 255, 255 and 90; no block is empty.
    for (size_t start = 0; start < times.size(); start += kMaxBlockKeys) {
        const size_t end = std::min(start + kMaxBlockKeys, times.size());
        float range = kMinTimeRange;
        float previous = current;
        for (size_t i = start; i < end; ++i) {
            range = std::max(range, times[i] - previous);
            previous = times[i];
        }
        // The steps written below start from decoded times and may slightly exceed the measured
        // ones. The widened range is also the one stored, so both sides scale alike.
        range *= kRangeMargin;
        w.Put(0, 1);
        w.Put(kTimeStepBits, kTimeStepBitsWidth);
        w.Put(uint32_t(end - start), kTimeLengthWidth);
        w.PutFloat(range);
        for (size_t i = start; i < end; ++i) {
            const uint32_t q = QuantizeToRange(times[i] - current, kTimeStepBits, range);
            w.Put(q, kTimeStepBits);
            current += DequantizeDelta(q, kTimeStepBits, range, false);
        }
    }
    return w.Bytes();
}

// Works in two passes per block: the first finds the shared range and the components that change,
// the second writes the deltas and tracks what they decode to. The count must stay within 14 bits,
// at most 16383.
template <int N>
std::vector<uint8_t> EncodePackedKeys(const PackedKeyLayout& layout, const float* keys, const int32_t* modes,
                                      uint32_t count) {
    // An unknown tangent is stored as a knot. Subtracting one lets modes 1 to 4 fit the 2-bit
    // field as 0 to 3.
    auto code = [&](uint32_t k) {
        return uint32_t((modes[k] == eTangentUnknown ? eTangentKnot : modes[k]) - 1);
    };
    PackedBitWriter w;
    w.Put(count, 14);
    for (int i = 0; i < N; ++i)
        w.Put(kWidthFieldWidth, 3);
    w.Put(0, 4);
    w.Put(kValueRangeRaw, 4);
    w.Put(kValueLengthWidth - 1, 3);
    // With no keys there may be no mode to read, so zero is written.
    w.Put(count > 0 ? code(0) : 0, 2);
    w.Put(1, 1);
    // The previous key as the decoder will hold it.
    float decoded[N] = {};
    // Rotations start from the identity, whose w is the fourth component.
    if constexpr (N >= 4)
        if (layout.mbRotationFirst)
            decoded[3] = 1.0f;
    for (uint32_t start = 0; start < count;) {
        uint32_t end = start + 1;
        // Codes are compared, not modes, so unknown and knot keys share a block. Codes 0, 0, 2, 2,
        // 2 give blocks of two and three keys.
        while (end < count && end - start < kMaxBlockKeys && code(end) == code(start))
            ++end;
        float range = 0.0f;
        bool changes[N] = {};
        float previous[N];
        // Starting from the decoded key makes a leftover rounding error count as a change. A
        // component that holds still can therefore still get bits in this block, which correct it.
        std::copy(decoded, decoded + N, previous);
        for (uint32_t k = start; k < end; ++k)
            for (int i = 0; i < N; ++i) {
                const float d = keys[k * N + i] - previous[i];
                range = std::max(range, std::fabs(d));
                changes[i] = changes[i] || d != 0.0f;
                previous[i] = keys[k * N + i];
            }
        range *= kRangeMargin;
        uint32_t widths[N];
        bool anyWidth = false;
        for (int i = 0; i < N; ++i) {
            widths[i] = changes[i] ? kComponentBits : 0;
            anyWidth = anyWidth || widths[i] != 0;
        }
        w.Put(0, 1);
        for (int i = 0; i < N; ++i)
            w.Put(widths[i], kWidthFieldWidth);
        w.Put(end - start, kValueLengthWidth);
        // The range is left out when all widths are zero, so a reader must look at the widths
        // before expecting it.
        if (anyWidth)
            w.PutFloat(range);
        w.Put(code(start), 2);
        for (uint32_t k = start; k < end; ++k) {
            for (int i = 0; i < N; ++i) {
                if (widths[i] == 0)
                    continue;
                // Rounding and renormalising can push a delta past the measured range; what the
                // clamp cuts off is carried into the next key's delta.
                const float target = std::clamp(keys[k * N + i] - decoded[i], -range, range);
                const uint32_t q = QuantizeSymmetric(target, widths[i], range);
                w.Put(q, widths[i]);
                // Both forms are equal on paper but round differently in float, so the choice must
                // follow the layout's decoder or the tracked key drifts from the real one.
                decoded[i] +=
                    layout.mbReciprocalMasks
                        ? float(q) * (2.0f * range) * (1.0f / float(QuantizedFieldMask(widths[i]))) - range
                        : -range + 2.0f * range * float(q) / float(QuantizedFieldMask(widths[i]));
            }
            // Must come after the key's last component and before the next key, whose deltas start
            // from the normalised rotation.
            if constexpr (N >= 4)
                if (layout.mbRotationFirst)
                    NormaliseKeyRotation(decoded);
        }
        start = end;
    }
    return w.Bytes();
}

// The template body lives here and the header just declares it, so another key size needs its own
// instantiation.
template std::vector<uint8_t> EncodePackedKeys<3>(const PackedKeyLayout&, const float*, const int32_t*,
                                                  uint32_t);
template std::vector<uint8_t> EncodePackedKeys<4>(const PackedKeyLayout&, const float*, const int32_t*,
                                                  uint32_t);
template std::vector<uint8_t> EncodePackedKeys<7>(const PackedKeyLayout&, const float*, const int32_t*,
                                                  uint32_t);

// Lengths below the marker take one byte. Longer ones take the marker and a 16-bit length, low
// byte first: 1000 is stored as marker, 0xE8, 0x03. The length must not exceed 65535.
std::vector<uint8_t> CompressedStreamBlockBytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    if (bytes.size() < kStreamBlockWideLength) {
        out.push_back(uint8_t(bytes.size()));
    } else {
        out.push_back(kStreamBlockWideLength);
        out.push_back(uint8_t(bytes.size()));
        out.push_back(uint8_t(bytes.size() >> 8));
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The first block's length prefix is what tells a reader where the times begin.
std::vector<uint8_t> CompressedStreamForm(const std::vector<uint8_t>& values,
                                          const std::vector<uint8_t>& times) {
    std::vector<uint8_t> out = CompressedStreamBlockBytes(values);
    const std::vector<uint8_t> second = CompressedStreamBlockBytes(times);
    out.insert(out.end(), second.begin(), second.end());
    return out;
}
