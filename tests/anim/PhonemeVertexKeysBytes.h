// Test helpers for the compressed phoneme and vertex streams: key streams written field by field, time
// streams one 30th of a second apart, and the stored forms around them. Shared with the fuzz targets and
// the benchmark.
#pragma once
#include <cstdint>
#include <vector>

#include "anim/compressed/PackedKeyEncoder.h"
#include "foundation/ByteOrder.h"

namespace lipvertex_bytes {

// ---- phoneme keys ----

struct PhonemeFields {
    uint32_t mIndex = 0;
    uint32_t mQ[4] = {}; // fade-in, hold, fade-out, contribution
};
struct PhonemeBlock {
    uint32_t mWidths[4] = {};
    float mRange = 0.0f;
    std::vector<PhonemeFields> mKeys;
};

// A key stream: `widthWidth`-bit width fields, an 8-bit block length, `indexWidth`-bit phoneme indices.
inline std::vector<uint8_t> PhonemeStream(const std::vector<PhonemeBlock>& blocks, uint32_t indexWidth = 4,
                                          uint32_t widthWidth = 5) {
    PackedBitWriter w;
    uint32_t count = 0;
    for (const PhonemeBlock& b : blocks)
        count += uint32_t(b.mKeys.size());
    w.Put(count, 14);
    for (int i = 0; i < 4; ++i)
        w.Put(widthWidth, 3);
    w.Put(7, 3); // block lengths take 8 bits
    w.Put(indexWidth, 3);
    for (const PhonemeBlock& b : blocks) {
        for (const uint32_t width : b.mWidths)
            w.Put(width, widthWidth);
        w.Put(uint32_t(b.mKeys.size()), 8);
        w.PutFloat(b.mRange);
        for (const PhonemeFields& k : b.mKeys) {
            w.Put(k.mIndex, indexWidth);
            for (int i = 0; i < 4; ++i)
                w.Put(k.mQ[i], b.mWidths[i]);
        }
    }
    return w.Bytes();
}

// `count` key times 0, 1/30, 2/30 ... (one relative block of steps that repeat the first, 1/30), at most
// 255 keys.
inline std::vector<uint8_t> FrameTimes(uint32_t count) {
    PackedBitWriter w;
    w.Put(5, 3); // step-bits width
    w.Put(7, 3); // block lengths take 8 bits
    w.Put(0, 4); // range bits
    w.Put(7, 3); // raw ranges
    w.Put(1, 1); // relative
    w.Put(0, 5); // no step bits: every step repeats the one before
    w.Put(count, 8);
    return w.Bytes();
}

// ---- vertex keys ----

// Writes vertex key headers, runs and samples.
struct VertexKeyWriter {
    PackedBitWriter mW;

    // `components` width-field widths of `widthWidth` bits each (3 for positions and later normal keys,
    // 2 for the first normal key).
    void KeyHeader(int components, uint32_t widthWidth, uint32_t runLengthWidth, float lowest = 0.0f,
                   float highest = 0.0f, uint32_t rangeBits = 0) {
        mW.Put(rangeBits, 4);
        for (int i = 0; i < components; ++i)
            mW.Put(widthWidth, 3);
        mW.Put(runLengthWidth, 4);
        mW.PutFloat(lowest);
        mW.PutFloat(highest);
    }
    // A run with a raw range.
    void Run(float range, const std::vector<uint32_t>& widths, uint32_t widthWidth, uint32_t length,
             uint32_t runLengthWidth) {
        mW.Put(0, 1);
        mW.PutFloat(range);
        for (const uint32_t width : widths)
            mW.Put(width, widthWidth);
        mW.Put(length, runLengthWidth);
    }
    void Put(uint32_t value, uint32_t width) { mW.Put(value, width); }
    std::vector<uint8_t> Bytes() const { return mW.Bytes(); }
};

// The stored form: byte count, bytes, key count, vertex count, the time stream's block.
inline std::vector<uint8_t> VertexKeysForm(const std::vector<uint8_t>& keys, uint16_t keyCount,
                                           uint16_t vertexCount, const std::vector<uint8_t>& times) {
    std::vector<uint8_t> out(2);
    StoreLE16(out.data(), uint16_t(keys.size()));
    out.insert(out.end(), keys.begin(), keys.end());
    uint8_t counts[4];
    StoreLE16(counts, keyCount);
    StoreLE16(counts + 2, vertexCount);
    out.insert(out.end(), counts, counts + 4);
    const std::vector<uint8_t> block = CompressedStreamBlockBytes(times);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// A position stream of `keys` keys over `vertices` vertices (one run a key, `width`-bit components over
// a range of 1, width 2 to 16): key 0 a chain of small steps, each later key moving every vertex by a
// pattern of steps. Every x step is positive and, after key 0, the same for all vertices of a key, so no
// two vertices ever meet (vertices that meet would share their data).
inline std::vector<uint8_t> WavePositionStream(uint32_t keys, uint32_t vertices, uint32_t width = 8) {
    VertexKeyWriter w;
    const uint32_t mask = (1u << width) - 1;
    const uint32_t half = 1u << (width - 1);
    for (uint32_t k = 0; k < keys; ++k) {
        w.KeyHeader(3, 5, 15);
        w.Run(1.0f, {width, width, width}, 5, vertices, 15);
        for (uint32_t v = 0; v < vertices; ++v) {
            if (k == 0)
                w.Put(0, 1); // no repeat
            w.Put(half + 1 + (k == 0 ? v * 7 : k * 13) % (half - 1), width);
            for (uint32_t c = 1; c < 3; ++c)
                w.Put((v * 7 + k * 13 + c * 29) % mask, width);
        }
    }
    return w.Bytes();
}

} // namespace lipvertex_bytes
