// How many heap requests a piece of work makes: while it runs the heap refuses every request and counts
// it. Work that does allocate sees the refusal (a null or std::bad_alloc, which ends the work here), so
// only work expected to allocate nothing is measured this way.
#pragma once
#include <cstdint>
#include <new>

#include "foundation/GlobalHeap.h"

namespace cvtest {

template <class F> uint64_t HeapRequestsOf(const F& work) {
    const uint64_t refusedBefore = GlobalHeap::GetRefusalCountForTest();
    GlobalHeap::SetRefusalThresholdForTest(1);
    try {
        work();
    } catch (const std::bad_alloc&) {
    }
    GlobalHeap::SetRefusalThresholdForTest(0);
    return GlobalHeap::GetRefusalCountForTest() - refusedBefore;
}

} // namespace cvtest
