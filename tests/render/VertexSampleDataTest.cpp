// Vertex sample blocks: resizing keeps what it must, copy on write shares until a write, the sample
// arithmetic over four-sample passes and the remainder, normalising, equality, and the stored form with
// damaged counts, sizes and cut-short data.
#include "render/C3VertexSampleData.h"

#include "tests/object/StreamTestSupport.h"

#include "foundation/Vector.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

Ptr<C3VertexSampleDataBase> SampleBlock(const std::vector<Vector3>& samples) {
    Ptr<C3VertexSampleDataBase> block(new C3VertexSampleDataBase);
    EXPECT_TRUE(block->Resize(int32_t(samples.size())));
    for (size_t i = 0; i < samples.size(); ++i)
        *block->GetSample(int32_t(i)) = samples[i];
    return block;
}

std::vector<Vector3> SamplesOf(const C3VertexSampleDataBase& block) {
    std::vector<Vector3> out;
    for (int32_t i = 0; i < block.GetNumSamples(); ++i)
        out.push_back(*block.GetSampleConst(i));
    return out;
}

} // namespace

// Resizing to the same count must keep the block (a mixer resizes its result every frame); growing
// zero-fills the new samples behind the old ones; shrinking keeps the leading samples.
TEST(VertexSampleBlock, ResizeKeepsWhatItMust) {
    Ptr<C3VertexSampleDataBase> block = SampleBlock({{1, 2, 3}, {4, 5, 6}});
    const float* const before = block->GetFloats();
    ASSERT_TRUE(block->Resize(2));
    EXPECT_EQ(block->GetFloats(), before);

    ASSERT_TRUE(block->Resize(4));
    EXPECT_EQ(SamplesOf(*block), (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {0, 0, 0}}));
    ASSERT_TRUE(block->Resize(1));
    EXPECT_EQ(SamplesOf(*block), (std::vector<Vector3>{{1, 2, 3}}));
    EXPECT_FALSE(block->Resize(-1));
    EXPECT_EQ(block->GetNumSamples(), 1);
    ASSERT_TRUE(block->Resize(0));
    EXPECT_EQ(block->GetFloats(), nullptr);
    EXPECT_EQ(block->GetSample(0), nullptr);
}

// A shared block is cloned before a write and the other holder keeps the old samples; a block held once
// is written in place; a missing block is made empty with 12-byte samples.
TEST(VertexSampleBlock, CopyOnWrite) {
    Ptr<C3VertexSampleDataBase> a = SampleBlock({{1, 1, 1}, {2, 2, 2}});
    Ptr<C3VertexSampleDataBase> b = a;
    EXPECT_EQ(a->GetRefCount(), 2);

    C3VertexSampleDataBase* const unique = MakeUniqueVertexSampleData(b);
    ASSERT_NE(unique, nullptr);
    EXPECT_NE(unique, a.get());
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_TRUE(*a == *b);
    *b->GetSample(0) = Vector3(9, 9, 9);
    EXPECT_EQ(*a->GetSample(0), Vector3(1, 1, 1));

    EXPECT_EQ(MakeUniqueVertexSampleData(b), unique);

    Ptr<C3VertexSampleDataBase> none;
    C3VertexSampleDataBase* const made = MakeUniqueVertexSampleData(none);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNumSamples(), 0);
    EXPECT_EQ(made->GetSampleSize(), 12);
    EXPECT_EQ(made->GetRefCount(), 1);
    Ptr<C3VertexSampleDataBase> other;
    C3VertexSampleDataBase* const created = GetOrCreateVertexSampleData(other);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(other.get(), created);
    EXPECT_EQ(GetOrCreateVertexSampleData(other), created);

    C3PositionSamples copy;
    C3PositionSamples source;
    source.mpData = a;
    ASSERT_TRUE(copy.CopySamples(source));
    EXPECT_NE(copy.mpData.get(), a.get());
    EXPECT_EQ(SamplesOf(*copy.mpData), SamplesOf(*a));
}

// Every operation over five samples: one pass of four and one left over must give the same as float by
// float; a short destination grows to the source's count; a start offsets into the destination.
TEST(VertexSampleBlock, Arithmetic) {
    const std::vector<Vector3> d0 = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    const std::vector<Vector3> s0 = {{3, 2, 1}, {0, 0, 0}, {-7, 8, -9}, {2, 2, 2}, {1, 0, -1}};
    struct Case {
        const char* name;
        void (*op)(C3VertexSampleDataBase&, const C3VertexSampleDataBase&);
        std::vector<Vector3> expected;
    };
    const Case cases[] = {
        {"lerp 0.5",
         [](C3VertexSampleDataBase& d, const C3VertexSampleDataBase& s) {
             C3PositionSampleData::Lerp(d, s, 0.5f);
         },
         {{2, 2, 2}, {2, 2.5f, 3}, {0, 8, 0}, {6, 6.5f, 7}, {7, 7, 7}}},
        {"add scaled 2",
         [](C3VertexSampleDataBase& d, const C3VertexSampleDataBase& s) {
             C3NormalSampleData::AddScaled(d, s, 2.0f);
         },
         {{7, 6, 5}, {4, 5, 6}, {-7, 24, -9}, {14, 15, 16}, {15, 14, 13}}},
        {"add",
         [](C3VertexSampleDataBase& d, const C3VertexSampleDataBase& s) { C3PositionSampleData::Add(d, s); },
         {{4, 4, 4}, {4, 5, 6}, {0, 16, 0}, {12, 13, 14}, {14, 14, 14}}},
        {"subtract",
         [](C3VertexSampleDataBase& d, const C3VertexSampleDataBase& s) {
             C3PositionSampleData::Subtract(d, s);
         },
         {{-2, 0, 2}, {4, 5, 6}, {14, 0, 18}, {8, 9, 10}, {12, 14, 16}}},
    };
    for (const Case& c : cases) {
        Ptr<C3VertexSampleDataBase> d = SampleBlock(d0);
        const Ptr<C3VertexSampleDataBase> s = SampleBlock(s0);
        c.op(*d, *s);
        EXPECT_EQ(SamplesOf(*d), c.expected) << c.name;
    }

    Ptr<C3VertexSampleDataBase> shortBlock = SampleBlock({{1, 1, 1}});
    C3PositionSampleData::Add(*shortBlock, *SampleBlock(s0));
    EXPECT_EQ(SamplesOf(*shortBlock),
              (std::vector<Vector3>{{4, 3, 2}, {0, 0, 0}, {-7, 8, -9}, {2, 2, 2}, {1, 0, -1}}));

    Ptr<C3VertexSampleDataBase> offset = SampleBlock({{1, 1, 1}});
    C3PositionSampleData::Add(*offset, *SampleBlock({{5, 5, 5}}), 1);
    EXPECT_EQ(SamplesOf(*offset), (std::vector<Vector3>{{1, 1, 1}, {5, 5, 5}}));

    Ptr<C3VertexSampleDataBase> unchanged = SampleBlock(d0);
    C3PositionSampleData::Lerp(*unchanged, *SampleBlock({}), 1.0f);
    EXPECT_EQ(SamplesOf(*unchanged), d0);
}

// A zero normal has no direction: it stays (0, 0, 0) rather than turning into NaNs.
TEST(VertexSampleBlock, NormalizeLeavesZeroNormals) {
    Ptr<C3VertexSampleDataBase> normals = SampleBlock({{3, 4, 0}, {0, 0, 0}, {1e-11f, 0, 0}, {0, 0, -2}});
    C3NormalSampleData::Normalize(*normals);
    const std::vector<Vector3> got = SamplesOf(*normals);
    EXPECT_FLOAT_EQ(got[0].x, 0.6f);
    EXPECT_FLOAT_EQ(got[0].y, 0.8f);
    EXPECT_EQ(got[1], Vector3(0, 0, 0));
    EXPECT_EQ(got[2], Vector3(1e-11f, 0, 0));
    EXPECT_EQ(got[3], Vector3(0, 0, -1));
}

// Equal blocks need the same count and the same bytes.
TEST(VertexSampleBlock, Equality) {
    EXPECT_TRUE(*SampleBlock({{1, 2, 3}}) == *SampleBlock({{1, 2, 3}}));
    EXPECT_TRUE(*SampleBlock({{1, 2, 3}}) != *SampleBlock({{1, 2, 4}}));
    EXPECT_TRUE(*SampleBlock({{1, 2, 3}}) != *SampleBlock({{1, 2, 3}, {0, 0, 0}}));
    EXPECT_TRUE(*SampleBlock({}) == *SampleBlock({}));
}

namespace {

// Where the stored counts start: the sample count and the 12-byte size, right before the first sample.
size_t CountsAt(const std::vector<uint8_t>& bytes, int32_t count, float firstX) {
    uint8_t pattern[12];
    const int32_t size = 12;
    std::memcpy(pattern, &count, 4);
    std::memcpy(pattern + 4, &size, 4);
    std::memcpy(pattern + 8, &firstX, 4);
    const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof(pattern));
    EXPECT_NE(at, bytes.end());
    return size_t(at - bytes.begin());
}

} // namespace

// The stored form round-trips; damaged counts and sizes, and data cut short anywhere, fail the read and
// leave no samples (never a block larger than the data, never a short sample the loops would overrun).
TEST(VertexSampleBlock, StoredForm) {
    Ptr<C3VertexSampleDataBase> block = SampleBlock({{1.5f, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(*block);
    {
        Ptr<C3VertexSampleDataBase> read(new C3VertexSampleDataBase);
        ASSERT_TRUE(cvtest::ReadDescribed(bytes, *read));
        EXPECT_TRUE(*read == *block);
    }
    const size_t at = CountsAt(bytes, 3, 1.5f);
    struct Case {
        const char* mpName;
        int32_t mCount;
        int32_t mSize;
    };
    const Case cases[] = {
        {"negative count", -1, 12},
        {"count beyond the data", 4, 12},
        {"huge count", 0x7FFFFFFF, 12},
        {"short samples", 3, 4},
        {"zero size", 3, 0},
        {"huge size", 1, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[at], &c.mCount, 4);
        std::memcpy(&damaged[at + 4], &c.mSize, 4);
        Ptr<C3VertexSampleDataBase> read = SampleBlock({{9, 9, 9}});
        EXPECT_FALSE(cvtest::ReadDescribed(damaged, *read)) << c.mpName;
        EXPECT_EQ(read->GetNumSamples(), 0) << c.mpName;
        EXPECT_EQ(read->GetSampleSize(), 12) << c.mpName;
    }
    for (size_t length = at; length < bytes.size(); ++length) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        Ptr<C3VertexSampleDataBase> read(new C3VertexSampleDataBase);
        EXPECT_FALSE(cvtest::ReadDescribed(cut, *read)) << length;
        EXPECT_EQ(read->GetNumSamples(), 0) << length;
    }
}

// A block without samples stores its two ints (0 samples of 12 bytes) and nothing after them.
TEST(VertexSampleBlock, EmptyBlockStoresTwoInts) {
    Ptr<C3VertexSampleDataBase> empty(new C3VertexSampleDataBase);
    EXPECT_EQ(cvtest::PlainBody(cvtest::WriteDescribedChecked(*empty)),
              (std::vector<uint8_t>{0, 0, 0, 0, 12, 0, 0, 0}));
}
