// Machine queries over POSIX sysconf.
#include "platform/SystemInfo.h"

#include <unistd.h>

namespace platform {

// Asks sysconf for machine figures and turns its failure value of -1 into 0 bytes for the memory
// and 1 for the processor count.
uint64_t GetPhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint32_t GetProcessorCount() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<uint32_t>(n) : 1u;
}

} // namespace platform
