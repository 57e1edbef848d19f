// Test helper: pose blocks of compressed skeleton keys built field by field (tests, fuzz seeds, benchmarks).
#pragma once
#include <bit>
#include <cstdint>
#include <vector>

namespace cvtest {

// One bone's quantised fields of a key: translation x (20 bits full, 10 delta), y and z (22 / 11),
// rotation likewise.
struct PoseKeyFields {
    uint32_t tx = 0, ty = 0, tz = 0, rx = 0, ry = 0, rz = 0;
};

// Each inner key vector needs an entry for every bone, in the order of `boneNames`, because the
// writer indexes them without checking sizes.
struct PoseBlockContents {
    float deltaTMin[3] = {0, 0, 0}, deltaTExtent[3] = {0, 0, 0};
    float deltaRMin[3] = {0, 0, 0}, deltaRExtent[3] = {0, 0, 0};
    float fullTMin[3] = {0, 0, 0}, fullTExtent[3] = {0, 0, 0};
    std::vector<uint64_t> boneNames;                   // a multiple of four
    std::vector<std::vector<PoseKeyFields>> fullKeys;  // per key, one per bone
    std::vector<std::vector<PoseKeyFields>> deltaKeys; // per key, one per bone
    std::vector<float> times;
    std::vector<int32_t> runs;
};

// Shifting out the lowest byte first gives little-endian output on any host: 0x11223344 becomes 44
// 33 22 11.
inline void PosePut32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// The trailing zero word pads three floats to 16 bytes, so the six range vectors fill bytes 0 to
// 95.
inline void PosePutVector(std::vector<uint8_t>& b, const float (&v)[3]) {
    for (float f : v)
        PosePut32(b, std::bit_cast<uint32_t>(f));
    PosePut32(b, 0);
}

inline std::vector<uint8_t> MakePoseBlock(const PoseBlockContents& s) {
    std::vector<uint8_t> b;
    for (const auto* v :
         {&s.deltaTMin, &s.deltaTExtent, &s.deltaRMin, &s.deltaRExtent, &s.fullTMin, &s.fullTExtent})
        PosePutVector(b, *v);
    const size_t bones = s.boneNames.size();
    PosePut32(b, uint32_t(bones));
    // The total covers both kinds of key; no separate count is written for `times`.
    PosePut32(b, uint32_t(s.fullKeys.size() + s.deltaKeys.size()));
    PosePut32(b, uint32_t(s.fullKeys.size()));
    PosePut32(b, uint32_t(s.runs.size()));
    // The counts end at byte 112, and zero fill moves the names to offset 128.
    b.resize(128, 0);
    for (uint64_t name : s.boneNames) {
        PosePut32(b, uint32_t(name));
        PosePut32(b, uint32_t(name >> 32));
    }
    // Packs the low 10, 11 and 11 bits into one word, with x lowest. For x = 0x12345 this keeps
    // 0x345, and `high` stores the remaining 0x48.
    const auto low = [](uint32_t x, uint32_t y, uint32_t z) {
        return (x & 0x3FF) | (y & 0x7FF) << 10 | (z & 0x7FF) << 21;
    };
    const auto high = [](uint32_t x, uint32_t y, uint32_t z) {
        return (x >> 10 & 0x3FF) | (y >> 11 & 0x7FF) << 10 | (z >> 11 & 0x7FF) << 21;
    };
    // Lanes are interleaved by four bones: four low words, then four high words, translation
    // before rotation, making 64 bytes per group.
    for (const auto& key : s.fullKeys)
        for (size_t g = 0; g < bones / 4; ++g) {
            for (size_t l = 0; l < 4; ++l)
                PosePut32(b, low(key[4 * g + l].tx, key[4 * g + l].ty, key[4 * g + l].tz));
            for (size_t l = 0; l < 4; ++l)
                PosePut32(b, high(key[4 * g + l].tx, key[4 * g + l].ty, key[4 * g + l].tz));
            for (size_t l = 0; l < 4; ++l)
                PosePut32(b, low(key[4 * g + l].rx, key[4 * g + l].ry, key[4 * g + l].rz));
            for (size_t l = 0; l < 4; ++l)
                PosePut32(b, high(key[4 * g + l].rx, key[4 * g + l].ry, key[4 * g + l].rz));
        }
    // Delta keys have no high words, so a group takes 32 bytes and bits beyond 10 / 11 / 11 are
    // dropped: tx = 0x400 is written as 0.
    for (const auto& key : s.deltaKeys)
        for (size_t g = 0; g < bones / 4; ++g) {
            for (size_t l = 0; l < 4; ++l)
                PosePut32(b, low(key[4 * g + l].tx, key[4 * g + l].ty, key[4 * g + l].tz));
            for (size_t l = 0; l < 4; ++l)
                PosePut32(b, low(key[4 * g + l].rx, key[4 * g + l].ry, key[4 * g + l].rz));
        }
    // Times and runs follow the last key without padding, four bytes per entry.
    for (float t : s.times)
        PosePut32(b, std::bit_cast<uint32_t>(t));
    for (int32_t r : s.runs)
        PosePut32(b, uint32_t(r));
    return b;
}

} // namespace cvtest
