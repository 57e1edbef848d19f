// Large stretches of address space through anonymous mappings without a reservation of memory.
#include "platform/AddressSpace.h"

#include <sys/mman.h>
#include <sys/resource.h>

namespace platform {

namespace {

// The share of a finite address-space limit a sparse stretch may take.
constexpr rlim_t kLimitShareDivisor = 4;

} // namespace

void* ReserveSparseSpace(size_t bytes) {
    if (bytes == 0)
        return nullptr;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(bytes) > limit.rlim_cur / kLimitShareDivisor)
        return nullptr;
    void* const memory =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // A system that backs anonymous memory with huge pages would make each first write take megabytes:
    // sparse use wants small pages. Only advice: the stretch is usable whatever the answer.
    madvise(memory, bytes, MADV_NOHUGEPAGE);
    return memory;
}

} // namespace platform
