// What the machine is: physical memory and processor count, read from the operating system.
#pragma once
#include <cstdint>

namespace platform {

// Total physical memory in bytes.
uint64_t GetPhysicalMemoryBytes();
// Number of processors available to the process (at least 1).
uint32_t GetProcessorCount();

} // namespace platform
