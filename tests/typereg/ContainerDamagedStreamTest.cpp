// Damaged container streams: a count beyond the bytes left or an element cut short fails the read with
// one console error, and the container read into keeps what it held (an empty one stays empty).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/typereg/ContainerSamples.h"
#include "typereg/TypeRegistration.h"

namespace {

// Where a plain stream's body starts: after the header and the class table of 12-byte entries.
size_t BodyStart(const std::vector<uint8_t>& stream) {
    uint32_t classes = 0;
    std::memcpy(&classes, stream.data() + 4, 4);
    return 8 + 12 * size_t(classes);
}

// A sample written into a plain stream.
std::vector<uint8_t> SampleStream(const cvtest::ContainerSample& sample) {
    MetaClassDescription* d = sample.mpType();
    void* object = d->New();
    sample.mpFill(object);
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(PerformMetaSerialize(s, object, d)) << sample.mpName;
    EXPECT_TRUE(s.Close());
    d->Delete(object);
    return bytes;
}

struct DamagedRead {
    bool mbRead = false;
    uint32_t mErrors = 0;
    int mElements = -1;
};

// Reads the bytes whole into a new container, filled with the sample first when asked.
DamagedRead ReadWhole(const cvtest::ContainerSample& sample, std::vector<uint8_t> bytes, bool filled) {
    MetaClassDescription* d = sample.mpType();
    void* object = d->New();
    if (filled)
        sample.mpFill(object);
    DamagedRead result;
    MetaStream s;
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    if (cvtest::OpenRead(s, bytes))
        result.mbRead = PerformMetaReadWhole(s, object, d);
    result.mErrors = ConsoleBase::Get().CountErrorsSince(mark);
    result.mElements = sample.mpCount(object);
    d->Delete(object);
    return result;
}

class ContainerDamagedStreams : public ::testing::Test {
protected:
    void SetUp() override { RegisterTypeRegDescriptions(); }
    cvtest::CacheWorld mWorld;
};

} // namespace

// The good stream reads back every element; a count beyond the bytes left, however far, fails at once.
TEST_F(ContainerDamagedStreams, CountBeyondTheBytes) {
    for (const cvtest::ContainerSample& sample : cvtest::ContainerSamples()) {
        const std::vector<uint8_t> good = SampleStream(sample);
        void* expected = sample.mpType()->New();
        sample.mpFill(expected);
        const int elements = sample.mpCount(expected);
        sample.mpType()->Delete(expected);
        const DamagedRead read = ReadWhole(sample, good, false);
        EXPECT_TRUE(read.mbRead) << sample.mpName;
        EXPECT_EQ(read.mErrors, 0u) << sample.mpName;
        EXPECT_EQ(read.mElements, elements) << sample.mpName;

        const size_t at = BodyStart(good);
        const uint32_t left = uint32_t(good.size() - at - 4);
        for (uint32_t count : {left + 1, 0x10000000u, 0x7FFFFFFFu}) {
            std::vector<uint8_t> damaged = good;
            std::memcpy(damaged.data() + at, &count, 4);
            for (bool filled : {false, true}) {
                const DamagedRead bad = ReadWhole(sample, damaged, filled);
                EXPECT_FALSE(bad.mbRead) << sample.mpName << " count " << count;
                EXPECT_EQ(bad.mErrors, 1u) << sample.mpName << " count " << count;
                EXPECT_EQ(bad.mElements, filled ? elements : 0) << sample.mpName << " count " << count;
            }
        }
    }
}

// Every cut of the elements, down to the count alone: the read fails with one error and the container
// keeps what it held.
TEST_F(ContainerDamagedStreams, ElementCutShort) {
    for (const cvtest::ContainerSample& sample : cvtest::ContainerSamples()) {
        const std::vector<uint8_t> good = SampleStream(sample);
        const size_t keep = BodyStart(good) + 4;
        ASSERT_GT(good.size(), keep) << sample.mpName;
        void* expected = sample.mpType()->New();
        sample.mpFill(expected);
        const int elements = sample.mpCount(expected);
        sample.mpType()->Delete(expected);
        for (size_t size = keep; size < good.size(); ++size) {
            const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
            for (bool filled : {false, true}) {
                const DamagedRead bad = ReadWhole(sample, cut, filled);
                EXPECT_FALSE(bad.mbRead) << sample.mpName << " cut to " << size;
                EXPECT_EQ(bad.mErrors, 1u) << sample.mpName << " cut to " << size;
                EXPECT_EQ(bad.mElements, filled ? elements : 0) << sample.mpName << " cut to " << size;
            }
        }
    }
}
