// Compressed skeleton pose keys: full and delta keys decoded four bones at a time, sampling between and
// outside the keys, rewinding, only the groups asked for, and damaged blocks refused with one report.
#include <gtest/gtest.h>

#include <vector>

#include "anim/compressed/CompressedSkeletonPoseContext.h"
#include "anim/compressed/SkeletonPoseBlock.h"
#include "scene/ObjOwner.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/anim/SkeletonPoseBlockBytes.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

constexpr uint32_t kPoseMid20 = 0x80000;  // rotation x field nearest 0
constexpr uint32_t kPoseMid22 = 0x1FFFFF; // rotation y/z field nearest 0

// A full key whose rotation is (very nearly) the identity and whose translation fields are given.
PoseKeyFields PoseAt(uint32_t tx, uint32_t ty, uint32_t tz) {
    return PoseKeyFields{tx, ty, tz, kPoseMid20, kPoseMid22, kPoseMid22};
}

// Four bones; full translations in x from -1 over 2, y from 0 over 4, z from 0 over 8.
PoseBlockContents PoseBaseContents() {
    PoseBlockContents s;
    s.boneNames = {11, 12, 13, 14};
    s.fullTMin[0] = -1.0f;
    s.fullTExtent[0] = 2.0f;
    s.fullTExtent[1] = 4.0f;
    s.fullTExtent[2] = 8.0f;
    s.deltaTMin[0] = 0.5f;
    s.deltaTExtent[0] = 1.0f;
    return s;
}

struct PoseSampled {
    SkeletonPoseLanes lanes;
    float At(SkeletonPoseLanes::Row row, int lane) const { return lanes.mRows[row][lane]; }
};

PoseSampled PoseSample(const std::vector<uint8_t>& bytes, float time) {
    SkeletonPoseBlock block;
    EXPECT_TRUE(block.Open(bytes.data(), uint32_t(bytes.size()), "test"));
    SkeletonPoseDecoder decoder;
    decoder.SetGroups({0});
    PoseSampled out{};
    decoder.Sample(block, time, &out.lanes);
    return out;
}

// A full key's fields: the ends of each translation range and rotations from the 20- and 22-bit fields,
// w made up to unit length.
TEST(SkeletonPoseKeys, FullKeyFields) {
    float lane[SkeletonPoseLanes::eRowCount];
    DecodeFullKeyLane(0, 0, 0, 0, Vector3(-1.0f, 0.0f, 0.0f), Vector3(2.0f, 4.0f, 8.0f), lane);
    EXPECT_EQ(lane[SkeletonPoseLanes::eTx], -1.0f);
    EXPECT_EQ(lane[SkeletonPoseLanes::eRx], -1.0f);
    EXPECT_EQ(lane[SkeletonPoseLanes::eRw], 0.0f);
    // All ones: the top of each range, exactly, rotation x = y = z = 1 (w clamps to 0).
    DecodeFullKeyLane(~0u, ~0u, ~0u, ~0u, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), lane);
    for (int row = SkeletonPoseLanes::eTx; row <= SkeletonPoseLanes::eRz; ++row)
        EXPECT_EQ(lane[row], 1.0f) << row;
    EXPECT_EQ(lane[SkeletonPoseLanes::eRw], 0.0f);
}

// Sampling, as a table: a full key, a delta key after it, extrapolation on both sides, one key only, a
// block that starts with a delta key on the identity pose.
TEST(SkeletonPoseKeys, DecodeCases) {
    struct Case {
        const char* what;
        std::vector<std::vector<PoseKeyFields>> full, delta;
        std::vector<float> times;
        std::vector<int32_t> runs;
        float time;
        // Bone 0's translation x and y, bone 1's rotation x and w. Past the keys, rotations extrapolate
        // as (1 - w) A + w B normalised: w = 2 from (0.6, 0, 0, 0.8) to the identity gives (-0.6, 0, 0,
        // 1.2) / |1.34|.
        float x0, y0, rx1, rw1;
    };
    const PoseKeyFields half = PoseAt(0x80000, 0x200000, 0);
    const PoseKeyFields zero = PoseAt(0, 0, 0);
    // Delta: +1.5 in x; bone 1 turns by (0.6, 0, 0, 0.8).
    const PoseKeyFields step{1023, 0, 0, 0, 0, 0};
    const PoseKeyFields turn{0, 0, 0, 600, 0, 0};
    const std::vector<PoseKeyFields> fullKey = {half, zero, zero, zero};
    const std::vector<PoseKeyFields> deltaKey = {step, turn, step, step};
    const Case cases[] = {
        {"full key", {fullKey}, {}, {0.0f}, {}, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f},
        {"one key, any time", {fullKey}, {}, {3.0f}, {}, 9.0f, 0.0f, 2.0f, 0.0f, 1.0f},
        {"delta key", {fullKey}, {deltaKey}, {0.0f, 1.0f}, {0, 1}, 1.0f, 1.5f, 2.0f, 0.6f, 0.8f},
        {"halfway", {fullKey}, {deltaKey}, {0.0f, 1.0f}, {0, 1}, 0.5f, 0.75f, 2.0f, 0.31622776f, 0.9486833f},
        {"after the last key",
         {fullKey, fullKey},
         {deltaKey},
         {0.0f, 1.0f, 2.0f},
         {0, 1},
         3.0f,
         -1.5f,
         2.0f,
         -0.4472136f,
         0.8944272f},
        {"before the first key",
         {fullKey},
         {deltaKey, deltaKey},
         {0.0f, 1.0f, 2.0f},
         {0, 2},
         -1.0f,
         -1.5f,
         2.0f,
         -0.4472136f,
         0.8944272f},
        {"delta key first", {fullKey}, {deltaKey}, {0.0f, 1.0f}, {1}, 0.0f, 1.5f, 0.0f, 0.6f, 0.8f},
    };
    for (const Case& c : cases) {
        PoseBlockContents s = PoseBaseContents();
        s.fullKeys = c.full;
        s.deltaKeys = c.delta;
        s.times = c.times;
        s.runs = c.runs;
        s.deltaRExtent[0] = 1.023f;
        const PoseSampled p = PoseSample(MakePoseBlock(s), c.time);
        EXPECT_NEAR(p.At(SkeletonPoseLanes::eTx, 0), c.x0, 2e-5f) << c.what;
        EXPECT_NEAR(p.At(SkeletonPoseLanes::eTy, 0), c.y0, 2e-5f) << c.what;
        EXPECT_NEAR(p.At(SkeletonPoseLanes::eRx, 1), c.rx1, 2e-5f) << c.what;
        EXPECT_NEAR(p.At(SkeletonPoseLanes::eRw, 1), c.rw1, 2e-5f) << c.what;
    }
}

// Playing forward then back: the decoder rewinds to the start of the block and gives the first key again.
TEST(SkeletonPoseKeys, RewindsWhenTimeGoesBack) {
    PoseBlockContents s = PoseBaseContents();
    const PoseKeyFields zero = PoseAt(0, 0, 0);
    const PoseKeyFields step{1023, 0, 0, 0, 0, 0};
    s.fullKeys = {{zero, zero, zero, zero}};
    s.deltaKeys = {{step, step, step, step}, {step, step, step, step}, {step, step, step, step}};
    s.times = {0.0f, 1.0f, 2.0f, 3.0f};
    s.runs = {0, 3};
    const std::vector<uint8_t> bytes = MakePoseBlock(s);
    SkeletonPoseBlock block;
    ASSERT_TRUE(block.Open(bytes.data(), uint32_t(bytes.size()), "test"));
    SkeletonPoseDecoder decoder;
    decoder.SetGroups({0});
    SkeletonPoseLanes out{};
    for (const float time : {0.0f, 1.0f, 2.5f, 3.0f, 0.0f, 2.0f}) {
        decoder.Sample(block, time, &out);
        EXPECT_NEAR(out.mRows[SkeletonPoseLanes::eTx][2], -1.0f + 1.5f * time, 2e-5f) << time;
    }
}

// Only the groups asked for are decoded; the others' rows are not touched.
TEST(SkeletonPoseKeys, DecodesOnlyTheGroupsAsked) {
    PoseBlockContents s = PoseBaseContents();
    s.boneNames = {1, 2, 3, 4, 5, 6, 7, 8};
    const PoseKeyFields a = PoseAt(0, 0, 0), b = PoseAt(0xFFFFF, 0, 0);
    s.fullKeys = {{a, a, a, a, b, b, b, b}};
    s.times = {0.0f};
    const std::vector<uint8_t> bytes = MakePoseBlock(s);
    SkeletonPoseBlock block;
    ASSERT_TRUE(block.Open(bytes.data(), uint32_t(bytes.size()), "test"));
    EXPECT_EQ(block.GetBoneName(5), 6u);
    SkeletonPoseDecoder decoder;
    decoder.SetGroups({1});
    SkeletonPoseLanes out[2]{};
    out[1].mRows[SkeletonPoseLanes::eTx][0] = 42.0f;
    decoder.Sample(block, 0.0f, out);
    EXPECT_EQ(out[0].mRows[SkeletonPoseLanes::eTx][3], 1.0f);
    EXPECT_EQ(out[1].mRows[SkeletonPoseLanes::eTx][0], 42.0f);
}

// Damaged blocks: each refused before anything is decoded, with one console error.
TEST(SkeletonPoseKeys, DamagedBlocksAreRefused) {
    PoseBlockContents s = PoseBaseContents();
    const PoseKeyFields z = PoseAt(0, 0, 0);
    s.fullKeys = {{z, z, z, z}};
    s.deltaKeys = {{z, z, z, z}};
    s.times = {0.0f, 1.0f};
    s.runs = {0, 1};
    const std::vector<uint8_t> good = MakePoseBlock(s);
    const auto with = [&good](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"cut by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"bones not a multiple of four", with(96, 3)},
        {"negative bones", with(96, 0xFFFFFFFC)},
        {"negative keys", with(100, 0xFFFFFFFF)},
        {"more full keys than keys", with(104, 3)},
        {"huge key count", with(100, 0x7FFFFFFF)},
        {"huge bone count", with(96, 0x7FFFFFFC)},
        {"huge run count", with(108, 0x7FFFFFFF)},
        {"runs asking for more delta keys", with(good.size() - 8, 2)},
    };
    for (const Case& c : cases) {
        const ConsoleErrorCount errors;
        SkeletonPoseBlock block;
        EXPECT_FALSE(block.Open(c.bytes.data(), uint32_t(c.bytes.size()), "test")) << c.what;
        EXPECT_FALSE(block.IsOpen()) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        // A refused block samples nothing.
        SkeletonPoseDecoder decoder;
        decoder.SetGroups({0});
        SkeletonPoseLanes out{};
        decoder.Sample(block, 0.5f, &out);
        EXPECT_EQ(out.mRows[SkeletonPoseLanes::eRw][0], 0.0f) << c.what;
    }
    SkeletonPoseBlock block;
    EXPECT_TRUE(block.Open(good.data(), uint32_t(good.size()), "test"));
}

// Two skeletons with the bones in different orders: each context maps the block's bones to its own
// skeleton's indices; a bone of weight 0 and a bone the skeleton lacks stay unmapped, and a group with no
// mapped bone is not decoded. A controller keeps one context per key.
TEST(SkeletonPoseKeys, ContextsKeepTheirOwnMapping) {
    const Skeleton forward = MakeChainSkeleton(6);
    Skeleton reversed;
    for (int i = 5; i >= 0; --i)
        reversed.mEntries.PushBack(forward.GetEntry(i));
    PoseBlockContents s = PoseBaseContents();
    s.boneNames = {Symbol("bone2").GetCRC(), Symbol("bone0").GetCRC(), Symbol("tail").GetCRC(),
                   Symbol("bone5").GetCRC(), Symbol("ear").GetCRC(),   Symbol("ear2").GetCRC(),
                   Symbol("ear3").GetCRC(),  Symbol("ear4").GetCRC()};
    const PoseKeyFields z = PoseAt(0, 0, 0);
    s.fullKeys = {std::vector<PoseKeyFields>(8, z)};
    s.times = {0.0f};
    const std::vector<uint8_t> bytes = MakePoseBlock(s);
    SkeletonPoseBlock block;
    ASSERT_TRUE(block.Open(bytes.data(), uint32_t(bytes.size()), "test"));

    ObjOwner controller;
    CompressedSkeletonPoseContext* const a =
        CompressedSkeletonPoseContext::FindOrCreate(controller, Symbol(1u));
    CompressedSkeletonPoseContext* const b =
        CompressedSkeletonPoseContext::FindOrCreate(controller, Symbol(2u));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    EXPECT_EQ(CompressedSkeletonPoseContext::FindOrCreate(controller, Symbol(1u)), a);
    const float weights[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    a->Build(block, forward, weights);
    b->Build(block, reversed, weights);
    EXPECT_EQ(a->GetLaneBones(), (std::vector<int16_t>{2, 0, -1, -1}));
    EXPECT_EQ(b->GetLaneBones(), (std::vector<int16_t>{3, -1, -1, 0}));
    EXPECT_EQ(a->GetGroupStarts(), (std::vector<uint16_t>{0}));
    EXPECT_EQ(a->GetDecoder().GetGroupCount(), 1);
}

} // namespace
} // namespace cvtest
