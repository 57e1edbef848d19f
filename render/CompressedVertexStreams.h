// Compressed vertex and index streams of mesh files: the run-coded layout of normals, tangents, blend
// weights and texture coordinates, the delta-coded index stream, their bounded decoders and the
// encoders our tools write them with.
#pragma once
#include <cstdint>
#include <vector>

class MetaStream;

// What the entries of a run hold; every vertex value is a pair (a, b).
enum CompressedRunKind : int32_t {
    // Normals and tangents: spherical angles (theta, phi). An entry is a flag bit and both deltas; flag 1
    // adds them to the previous vertex's angles, flag 0 to the vertex's prediction.
    eCompressedRun_Directions = 0,
    // Blend weights (w0, w1): flag 1 repeats the previous vertex (no more bits), flag 0 adds both deltas.
    eCompressedRun_BlendWeights = 1,
    // Texture coordinates (u, v): both deltas, no flag.
    eCompressedRun_TexCoords = 2,
};

// The stored form after the buffer's members: four widths, the explicit range, vertex 0, and the bit
// stream of runs. A run: one bit (1: its range O is an R-bit value over [mRangeMin, mRangeMax], 0: a
// 32-bit float), an X-bit and a Y-bit delta width, an L-bit vertex count, then its entries.
struct CompressedRunStream {
    uint8_t mRangeBits = 0; // R
    uint8_t mXBits = 0;     // X
    uint8_t mYBits = 0;     // Y
    uint8_t mRunBits = 0;   // L
    float mRangeMin = 0.0f;
    float mRangeMax = 0.0f;
    float mFirstA = 0.0f;
    float mFirstB = 0.0f;
    std::vector<uint8_t> mBits;
};

// The stored index form: the first index, then groups of a 4-bit width w, a 7-bit count k and k entries
// of a sign bit and a w-bit magnitude, each entry the previous index plus or minus the magnitude.
struct CompressedIndexStream {
    uint16_t mFirst = 0;
    std::vector<uint8_t> mBits;
};

// Largest bit stream a reader accepts: its size in bits stays a 32-bit number.
inline constexpr uint32_t kMaxCompressedStreamBytes = 0x1FFFFFFF;

// Both directions. Reading refuses (false, stream error set, nothing kept) a bit stream of a negative
// size or larger than the stream holds; no byte is allocated for data the stream does not have.
bool SerializeCompressedRunStream(MetaStream& stream, CompressedRunStream& s);
bool SerializeCompressedIndexStream(MetaStream& stream, CompressedIndexStream& s);

// A decoder yields at least one bit per value after the first for these kinds, so a stream of N bytes
// holds at most 1 + 8 N of them: the bound a reader checks a stored count against before allocating.
uint64_t MaxValuesInBits(uint64_t bitStreamBytes);

// numVerts pairs into outPairs (2 floats a vertex). `predictions` (numVerts pairs) is needed by
// directions only. False on anything malformed: widths above 32, a run bit count of 0, a run covering
// no vertex, a read past the bit stream. Runs beyond the last vertex are never read.
bool DecodeCompressedRuns(const CompressedRunStream& s, CompressedRunKind kind, int32_t numVerts,
                          const float* predictions, float* outPairs);
// count 16-bit indices into out. False on an empty group, an index leaving 0..65535, or a read past the
// bit stream.
bool DecodeCompressedIndices(const CompressedIndexStream& s, int32_t count, uint16_t* out);

// Encoders: runs of up to 255 vertices with 16-bit deltas against the values a reader will rebuild, so
// errors never add up (at most the run's range / 65535 per component). False for numVerts < 1, values
// that are not finite, or steps between them that are beyond a float.
bool EncodeCompressedRuns(const float* pairs, int32_t numVerts, CompressedRunKind kind,
                          const float* predictions, CompressedRunStream& out);
// Exact. False when two neighbouring indices lie 32768 or more apart (the widest magnitude is 15 bits)
// or count < 1.
bool EncodeCompressedIndices(const uint16_t* indices, int32_t count, CompressedIndexStream& out);
