// Fuzz target: a block of compressed skeleton pose keys checked, then sampled forward, backward and
// outside its keys for every group of four bones.
#include <vector>

#include "anim/compressed/SkeletonPoseBlock.h"
#include "fuzz/support/FuzzTarget.h"
#include "tests/anim/SkeletonPoseBlockBytes.h"

namespace {
// Enough groups to sample everything a small block holds without a huge decode.
constexpr int kMaxFuzzGroups = 64;
} // namespace

// Whatever the bytes, checking and sampling stay inside the block (the sanitizers watch the reads) and end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    // A private copy of exactly the given size, so that a read past the block is caught.
    std::vector<uint8_t> bytes(data, data + size);
    SkeletonPoseBlock block;
    if (!block.Open(bytes.data(), uint32_t(bytes.size()), "fuzz"))
        return 0;
    const int groups = block.GetBoneCount() / SkeletonPoseBlock::kLanes;
    std::vector<uint16_t> asked;
    for (int g = 0; g < groups && g < kMaxFuzzGroups; ++g)
        asked.push_back(uint16_t(g));
    SkeletonPoseDecoder decoder;
    decoder.SetGroups(asked);
    std::vector<SkeletonPoseLanes> out(asked.size());
    const float last = block.GetKeyCount() > 0 ? block.GetKeyTime(block.GetKeyCount() - 1) : 0.0f;
    for (const float time : {0.0f, last, last + 1.0f, last * 0.5f, -1.0f})
        decoder.Sample(block, time, out.data());
    return 0;
}

// Blocks built field by field: one full key, full and delta keys, a delta key first.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using cvtest::PoseKeyFields;
    const PoseKeyFields a{1, 2, 3, 0x80000, 0x1FFFFF, 0x1FFFFF}, d{1023, 5, 6, 600, 7, 8};
    cvtest::PoseBlockContents s;
    s.boneNames = {1, 2, 3, 4};
    s.fullTExtent[0] = s.fullTExtent[1] = s.fullTExtent[2] = 2.0f;
    s.deltaTExtent[0] = s.deltaRExtent[0] = 1.0f;
    s.fullKeys = {{a, a, a, a}};
    s.times = {0.0f};
    out.push_back(cvtest::MakePoseBlock(s));
    s.deltaKeys = {{d, d, d, d}, {d, d, d, d}};
    s.fullKeys.push_back({a, d, a, d});
    s.times = {0.0f, 0.5f, 1.0f, 2.0f};
    s.runs = {0, 2};
    out.push_back(cvtest::MakePoseBlock(s));
    s.runs = {1, 1};
    out.push_back(cvtest::MakePoseBlock(s));
}
