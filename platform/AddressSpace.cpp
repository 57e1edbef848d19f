// Large stretches of address space through anonymous mappings without a reservation of memory.
#include "platform/AddressSpace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// The share of a finite address-space limit a sparse stretch may take.
constexpr rlim_t kLimitShareDivisor = 4;
// The system's memory accounting mode; strict accounting is '2'.
constexpr const char* kOvercommitFile = "/proc/sys/vm/overcommit_memory";
constexpr char kStrictOvercommit = '2';

// Under strict accounting a writable private mapping is charged in full whatever its flags: a large
// stretch would take the allowance the process's real allocations need, even when the system grants it.
bool AccountsStrictly() {
    const int fd = open(kOvercommitFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char mode = 0;
    const bool read1 = read(fd, &mode, 1) == 1;
    close(fd);
    return read1 && mode == kStrictOvercommit;
}

// Whether a stretch of `bytes` would take more than its share of a finite limit of the process. Both the
// address-space limit and the data limit count a writable private mapping whole, reserved or not.
bool ExceedsLimitShare(decltype(RLIMIT_AS) resource, size_t bytes) {
    rlimit limit{};
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           rlim_t(bytes) > limit.rlim_cur / kLimitShareDivisor;
}

} // namespace

void* ReserveSparseSpace(size_t bytes) {
    if (bytes == 0 || AccountsStrictly() || ExceedsLimitShare(RLIMIT_AS, bytes) ||
        ExceedsLimitShare(RLIMIT_DATA, bytes))
        return nullptr;
    void* const memory =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    // A system that backs anonymous memory with huge pages would make each first write take megabytes:
    // sparse use wants small pages. And a core file would grow by the whole stretch. Only advice: the
    // stretch is usable whatever the answers.
    madvise(memory, bytes, MADV_NOHUGEPAGE);
    madvise(memory, bytes, MADV_DONTDUMP);
    return memory;
}

} // namespace platform
