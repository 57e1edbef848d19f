// Prefetch hints: they never fault and never change memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/Prefetch.h"

namespace {

// A hint never faults and never changes memory: ranges of no bytes, one byte across a line's end, an
// address no process maps, and the null address.
TEST(PrefetchHints, HintsLeaveMemoryAsItWas) {
    std::vector<unsigned char> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    const std::vector<unsigned char> before = bytes;
    PrefetchBytesForRead(bytes.data(), 0);
    PrefetchBytesForRead(bytes.data() + 63, 2);
    PrefetchBytesForRead(bytes.data(), bytes.size());
    PrefetchBytesForWrite(bytes.data() + 1, bytes.size() - 1);
    PrefetchForRead(nullptr);
    // The first page past the null one: no process maps it.
    const void* const unmapped = reinterpret_cast<const void*>(uintptr_t(4096));
    PrefetchBytesForRead(unmapped, 4096);
    PrefetchForWrite(unmapped);
    EXPECT_EQ(bytes, before);
}

} // namespace
